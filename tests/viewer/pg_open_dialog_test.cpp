/*
 * Tests the picture open and save dialogs, which are QFileDialog subclasses with an added panel
 * holding a preview pane and an information pane. Each fixture owns a scripted prompter that
 * records shown messages, a two-thread background worker for preview loads and a temporary folder
 * for test files. Modal runs go through whileRunning, which queues the checks to run once Execute
 * enters its event loop and then rejects the dialog. The helpers reach Qt's own widgets by object
 * name. Preview tests swap the file readers through TPGPreviewReaders to count, delay or fail
 * reads, then poll the panes with waitFor.
 */
#include "pg_dialog_panes.h"
#include "pg_open_dialog.h"
#include "scripted_prompter.h"
#include "test_support.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

// Lets gtest show QString and QSize values readably in failure messages instead of as raw bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << " x " << size.height();
}

namespace {

// Packed colours written into pictures and compared with pixels read back from previews.
constexpr uint32_t Red = PGColor(255, 0, 0), Blue = PGColor(0, 0, 255);

// Writes a w x h 24-bit picture filled with one colour, as a preview source.
void writePicture(const std::filesystem::path& file, int w, int h, uint32_t color) {
    TPixelGraphic image;
    image.SetSizeAndFormat(w, h, pf24Bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixelColor(x, y, color);
    image.SaveToFile(file);
}

// Converts through std::string, which QString::fromStdString reads as UTF-8.
QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Waits until the condition holds, at most five seconds.
bool waitFor(const std::function<bool()>& condition) {
    // qWaitFor processes events while it polls, so queued signals and job results are delivered
    // meanwhile; the result says whether the condition came true.
    return QTest::qWaitFor(condition, 5000);
}

// Runs the action once the dialog runs, then closes it unless the action did.
void whileRunning(QDialog& dialog, std::function<void()> action) {
    // Fires once the event loop runs, that is inside Execute. The dialog is the context object, so
    // the call is dropped if the dialog is gone first. Rejecting makes Execute return false unless
    // the action ended the run itself.
    QTimer::singleShot(0, &dialog, [&dialog, action = std::move(action)] {
        action();
        if (dialog.isVisible()) dialog.reject();
    });
}

// The names the dialog lists in its folder, once the folder has been read.
QStringList listedNames(QFileDialog& dialog, int expected) {
    // Only Qt's widget-based dialog has this model; without it the list is empty.
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model) return {};
    const QModelIndex folder = model->index(dialog.directory().absolutePath());
    // Folders load asynchronously. A timeout is not a failure here, since the caller's comparison
    // then shows what was found.
    waitFor([&] { return model->rowCount(folder) >= expected; });
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex entry = model->index(row, 0, folder);
        // Entries that the filter disables rather than hides are left out, so only names the
        // filter admits are returned.
        if (model->flags(entry) & Qt::ItemIsEnabled) names << entry.data().toString();
    }
    // Sorted, so comparisons do not depend on the model's row order.
    names.sort();
    return names;
}

// Selects a file of the dialog's folder in its list, as a click does.
bool selectInList(QFileDialog& dialog, const QString& name) {
    // "listView" is the object name of the list in Qt's widget file dialog.
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!list) return false;
    const QString path = dialog.directory().absoluteFilePath(name);
    QModelIndex index;
    waitFor([&] {
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            const QModelIndex i = list->model()->index(row, 0, list->rootIndex());
            // Rows are matched by full path, because the view's model may hold other folders'
            // rows.
            if (i.data(QFileSystemModel::FilePathRole).toString() == path) index = i;
        }
        return index.isValid();
    });
    if (!index.isValid()) return false;
    // Selecting through the selection model lets the dialog react as it does to a click.
    list->selectionModel()->select(index,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

// Object names of the type box and name box in Qt's widget file dialog.
QComboBox* typeBox(QFileDialog& dialog) {
    return dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

QLineEdit* nameBox(QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// gtest builds a fresh fixture for each test, so every dialog gets its own prompter, worker pool
// and empty folder.
class FileDialogs : public ::testing::Test {
protected:
    TScriptedPrompter Prompter;
    // Two threads, so one hung preview load still leaves a thread for the next one.
    TBackgroundWorker Pool{2};
    TTempDir Dir;
};

// Run by its own test entry with QT_SCALE_FACTOR set: a desktop scaled that much.
class ScaledDesktop : public FileDialogs {};

} // namespace

TEST_F(FileDialogs, PanelIsInTheDialogsLayoutRightOfItsControls) {
    TPGOpenDialog dialog(Prompter, nullptr, Pool);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    ASSERT_NE(grid, nullptr) << "Qt's dialog no longer lays out on a grid";
    // indexOf returns -1 when the panel is not in the grid.
    ASSERT_GE(grid->indexOf(dialog.Panel()), 0);
    ASSERT_NE(nameBox(dialog), nullptr);
    ASSERT_NE(typeBox(dialog), nullptr);
    ASSERT_NE(dialog.findChild<QListView*>(QStringLiteral("listView")), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect panel = dialog.Panel()->geometry();
    const QRect name(nameBox(dialog)->mapTo(&dialog, QPoint(0, 0)), nameBox(dialog)->size());
    EXPECT_GT(panel.left(), name.right());
    EXPECT_GE(dialog.PreviewPane()->width(), 92) << "at least a dialog unit per pixel";
    EXPECT_GT(dialog.InfoPane()->geometry().top(), dialog.PreviewPane()->geometry().bottom());
    // The dialog is placed where PGDialogPosition puts a frame of its size in the screen's
    // available area.
    EXPECT_EQ(
        dialog.frameGeometry().topLeft(),
        PGDialogPosition(dialog.screen()->availableGeometry(), dialog.frameGeometry().size()));
}

TEST_F(FileDialogs, OptionsAlwaysKeepShareAware) {
    TPGOpenDialog dialog(Prompter, nullptr, Pool);
    // Leaving out ofShareAware shows one message and adds the option back.
    EXPECT_EQ(dialog.Options(), PGOpenOptions({ofHideReadOnly, ofShareAware}));
    dialog.SetOptions(PGOpenOptions({ofFileMustExist}));
    EXPECT_EQ(Prompter.ShownTexts(),
              QStringList({"TPGOpenDialog.Options and TPGSaveDialog.Options must include "
                           "ofShareAware!"}));
    EXPECT_EQ(dialog.Options(), PGOpenOptions({ofFileMustExist, ofShareAware}));

    struct Case {
        TOpenOptions Options;
        QFileDialog::FileMode Mode;
        bool ConfirmOverwrite;
    };
    // ofFileMustExist maps to ExistingFile and with ofAllowMultiSelect to ExistingFiles; only
    // ofOverwritePrompt turns on the overwrite question.
    const std::vector<Case> cases{
        {PGOpenOptions({ofShareAware}), QFileDialog::AnyFile, false},
        {PGOpenOptions({ofShareAware, ofFileMustExist}), QFileDialog::ExistingFile, false},
        {PGOpenOptions({ofShareAware, ofFileMustExist, ofAllowMultiSelect}),
         QFileDialog::ExistingFiles, false},
        {PGOpenOptions({ofShareAware, ofOverwritePrompt}), QFileDialog::AnyFile, true},
    };
    for (const Case& c : cases) {
        dialog.SetOptions(c.Options);
        // The Qt settings are read while the dialog runs; whileRunning then rejects it, so Execute
        // returns false.
        whileRunning(dialog, [&] {
            EXPECT_EQ(dialog.fileMode(), c.Mode) << c.Options;
            EXPECT_EQ(!dialog.testOption(QFileDialog::DontConfirmOverwrite), c.ConfirmOverwrite);
        });
        EXPECT_FALSE(dialog.Execute());
    }
    // Every case includes ofShareAware, so only the first SetOptions produced a message.
    EXPECT_EQ(Prompter.ShownTexts().size(), 1) << "no message for options that keep it";
}

TEST_F(FileDialogs, DefaultFilterReplacesTheCallersAtEveryExecute) {
    WriteFileBytes(Dir / "IMG_0001.JPG", ReadFileBytes(TestData("jpeg/baseline.jpg")));
    WriteFileBytes(Dir / "notes.txt", {'x'});
    TPGOpenDialog dialog(Prompter, nullptr, Pool);
    const QStringList registry = PGNameFilters(dialog.DefaultFilter());
    // Filter indexes are 1-based; a missing entry gives -1 + 1 = 0, which the assertion rejects,
    // as it does the first entry.
    const int jpg = int(registry.indexOf("JPG - JPEG (JFIF compliant) (*.jpg)")) + 1;
    ASSERT_GT(jpg, 1);
    dialog.SetInitialDir(qpath(Dir.Path()));
    for (int round = 0; round < 2; ++round) {
        // Each round sets a caller filter again; Execute replaces it with the default but keeps
        // the chosen index.
        dialog.SetFilter("Text|*.txt");
        dialog.SetFilterIndex(jpg);
        whileRunning(dialog, [&] {
            EXPECT_EQ(dialog.nameFilters(), registry);
            EXPECT_EQ(dialog.selectedNameFilter(), registry[jpg - 1]);
            // Lower-case *.jpg lists IMG_0001.JPG, so matching ignores case, while notes.txt is
            // left out.
            EXPECT_EQ(listedNames(dialog, 1), QStringList({"IMG_0001.JPG"}))
                << "camera names are upper case";
        });
        dialog.Execute();
        EXPECT_EQ(dialog.Filter(), dialog.DefaultFilter());
    }
    // Counted while the default filter is on.
    EXPECT_EQ(dialog.FilterFormatCount(), int(registry.size()) - 2);
    EXPECT_EQ(dialog.FilterExtension(jpg), "jpg");
    // With the default filter off, the dialog has no format entries, and the caller's filter is
    // shown as given.
    dialog.SetUseDefaultFilter(false);
    EXPECT_EQ(dialog.FilterFormatCount(), 0);
    EXPECT_EQ(dialog.FilterExtension(jpg), "");
    dialog.SetFilter("Text|*.txt|All files|*.*");
    dialog.SetFilterIndex(2);
    whileRunning(dialog, [&] {
        // Pipe-separated pairs become Qt name filters: "Text|*.txt" becomes "Text (*.txt)", and
        // "*.*" becomes "*".
        EXPECT_EQ(dialog.nameFilters(), QStringList({"Text (*.txt)", "All files (*)"}));
        EXPECT_EQ(listedNames(dialog, 2), QStringList({"IMG_0001.JPG", "notes.txt"}));
    });
    dialog.Execute();
}

TEST_F(FileDialogs, SaveTypeProposedFromTheFileName) {
    TPGSaveDialog dialog(Prompter, nullptr, Pool);
    dialog.SetInitialDir(qpath(Dir.Path()));
    struct Case {
        QString Name;
        QString Type;
    };
    // The extension selects the type regardless of case; .gif has no save entry, so the type stays
    // on JPG.
    const std::vector<Case> cases{{"photo.tga", "TGA - Truevision Targa (*.tga)"},
                                  {"PHOTO.JPG", "JPG - JPEG (JFIF compliant) (*.jpg)"},
                                  {"photo.gif", "JPG - JPEG (JFIF compliant) (*.jpg)"}};
    for (const Case& c : cases) {
        dialog.SetFileName(c.Name);
        whileRunning(dialog, [&] {
            EXPECT_EQ(dialog.selectedNameFilter(), c.Type) << c.Name.toStdString();
            EXPECT_EQ(nameBox(dialog)->text(), c.Name);
        });
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(dialog.FileName(), c.Name) << "a name with an extension is kept";
    }
    dialog.SetFileName("photo");
    whileRunning(dialog, [] {});
    dialog.Execute();
    EXPECT_EQ(dialog.FileName(), "photo.jpg") << "the filter index as it stands, also after Cancel";
}

TEST_F(FileDialogs, TypeChangeRewritesTheNameBox) {
    std::filesystem::create_directory(Dir / "2023.07 Trip");
    TPGSaveDialog dialog(Prompter, nullptr, Pool);
    dialog.SetInitialDir(qpath(Dir.Path()));
    dialog.SetFileName("photo.pgm");
    struct Case {
        QString Typed, Shown;
    };
    // The old extension is replaced by the new type's. A path in the dialog's own folder becomes
    // the bare name, while other paths stay whole. The existing folder "2023.07 Trip" is left as
    // it is, and a leading dot counts as part of the name, not as an extension.
    const std::vector<Case> cases{
        {"/other/photo.jpg", "/other/photo.png"}, {"photo.jpg", "photo.png"},
        {qpath(Dir / "photo.bmp"), "photo.png"},  {"photo", "photo.png"},
        {"2023.07 Trip", "2023.07 Trip"},         {".hidden", ".hidden.png"}};
    whileRunning(dialog, [&] {
        QComboBox* types = typeBox(dialog);
        for (const Case& c : cases) {
            // Entry 3 is PGM, so one Down press reaches PNG.
            types->setCurrentIndex(3); // PGM
            nameBox(dialog)->setText(c.Typed);
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down); // to PNG, as the user does
            EXPECT_EQ(dialog.selectedNameFilter(), "PNG - Portable Network Graphics (*.png)");
            EXPECT_EQ(nameBox(dialog)->text(), c.Shown) << c.Typed.toStdString();
        }
    });
    dialog.Execute();
}

TEST_F(FileDialogs, SaveAsTypingPhotoAndChoosingPngWritesPhotoPng) {
    // Covers both orders: typing before choosing the type and choosing before typing.
    for (bool typeFirst : {true, false}) {
        TPGSaveDialog dialog(Prompter, nullptr, Pool);
        dialog.SetInitialDir(qpath(Dir.Path()));
        auto type = [&] { QTest::keyClicks(nameBox(dialog), "photo"); };
        whileRunning(dialog, [&] {
            if (typeFirst) type();
            typeBox(dialog)->setFocus();
            // From the first entry, four Down presses reach entry 4, PNG, one past PGM at entry 3.
            for (int i = 0; i < 4; ++i) QTest::keyClick(typeBox(dialog), Qt::Key_Down);
            if (!typeFirst) type();
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        });
        ASSERT_TRUE(dialog.Execute()) << typeFirst;
        EXPECT_EQ(dialog.FileName(), qpath(Dir / "photo.png")) << typeFirst;
        TPixelGraphic image;
        image.SetSizeAndFormat(3, 2, pf24Bit);
        // encodeName gives the local 8-bit file name for the path the dialog returned.
        image.SaveToFile(QFile::encodeName(dialog.FileName()).toStdString());
        EXPECT_EQ(InfoOf(Dir / "photo.png").FormatName, "Portable Network Graphics");
        // Removed, so the second round starts from the same folder as the first.
        std::filesystem::remove(Dir / "photo.png");
    }
}

TEST_F(FileDialogs, PreviewStartsOnce150msAfterTheLastSelection) {
    writePicture(Dir / "a.bmp", 20, 10, Blue);
    writePicture(Dir / "b.bmp", 20, 10, Red);
    TPGOpenDialog dialog(Prompter, nullptr, Pool);
    std::atomic<int> reads = 0;
    QStringList read;
    std::mutex lock;
    TPGPreviewReaders readers = TPGPreviewReaders::Files();
    // Wraps the stock Info reader to record each file read. The mutex and the atomic are needed
    // because readers run on the pool's threads.
    readers.Info = [&, info = readers.Info](const std::filesystem::path& file, TPGImageInfo& i) {
        std::lock_guard guard(lock);
        read << qpath(file.filename());
        ++reads;
        return info(file, i);
    };
    dialog.SetPreviewReaders(readers);
    dialog.setDirectory(qpath(Dir.Path()));
    dialog.show();
    ASSERT_TRUE(selectInList(dialog, "a.bmp"));
    // 100 ms is under the 150 ms delay, so a.bmp's preview must never start.
    QTest::qWait(100);
    QElapsedTimer sinceSecond;
    ASSERT_TRUE(selectInList(dialog, "b.bmp"));
    sinceSecond.start();
    ASSERT_TRUE(waitFor([&] { return dialog.PreviewPane()->Picture() != nullptr; }));
    // The timer starts right after the second selection, so the preview may not appear before 150
    // ms have passed.
    EXPECT_GE(sinceSecond.elapsed(), 150);
    // Waits on, so any late read of a.bmp would still show up in read.
    QTest::qWait(200);
    std::lock_guard guard(lock);
    EXPECT_EQ(read, QStringList({"b.bmp"}));
    EXPECT_EQ(dialog.PreviewsStarted(), 1);
}

TEST_F(FileDialogs, PaneShowsThePictureCentredBesideItsInformation) {
    writePicture(Dir / "red.bmp", 20, 10, Red);
    TPGOpenDialog dialog(Prompter, nullptr, Pool);
    dialog.setDirectory(qpath(Dir.Path()));
    dialog.show();
    ASSERT_TRUE(selectInList(dialog, "red.bmp"));
    ASSERT_TRUE(waitFor([&] { return dialog.PreviewPane()->Picture() != nullptr; }));
    EXPECT_EQ(dialog.InfoPane()->Lines().back(), "20x10x16.7M 24 bit");
    const QImage panel = dialog.Panel()->grab().toImage();
    const QRect pane = dialog.PreviewPane()->geometry();
    // A 20 x 10 picture centred on this point covers -10..9 horizontally and -5..4 vertically, so
    // the checks at -11, 10 and 5 fall just outside it and show the button face.
    const QPoint centre = pane.topLeft() + QPoint(pane.width() / 2, pane.height() / 2);
    const QColor face = dialog.PreviewPane()->palette().color(QPalette::Button);
    EXPECT_EQ(panel.pixelColor(centre), QColor(Qt::red));
    EXPECT_EQ(panel.pixelColor(centre + QPoint(-10, -5)), QColor(Qt::red));
    EXPECT_EQ(panel.pixelColor(centre + QPoint(9, 4)), QColor(Qt::red));
    EXPECT_EQ(panel.pixelColor(centre + QPoint(-11, 0)), face);
    EXPECT_EQ(panel.pixelColor(centre + QPoint(10, 0)), face);
    EXPECT_EQ(panel.pixelColor(centre + QPoint(0, 5)), face);
    // Some text is drawn in the information pane.
    const QRect info = dialog.InfoPane()->geometry();
    // The bottom-right corner is taken as background; more than 20 differing pixels means text was
    // drawn.
    const QColor background = panel.pixelColor(info.bottomRight());
    int inked = 0;
    for (int y = info.top(); y <= info.bottom(); ++y)
        for (int x = info.left(); x <= info.right(); ++x)
            inked += panel.pixelColor(x, y) != background;
    EXPECT_GT(inked, 20);
}

TEST_F(FileDialogs, HungReaderKeepsTheDialogAndStaleResultsAreDropped) {
    writePicture(Dir / "hung.bmp", 30, 10, Blue);
    writePicture(Dir / "next.bmp", 20, 10, Red);
    TPGOpenDialog dialog(Prompter, nullptr, Pool);
    std::atomic<bool> hungStarted = false, release = false;
    TPGPreviewReaders readers = TPGPreviewReaders::Files();
    // Loading hung.bmp blocks until release is set, ignoring abort; every other file loads
    // normally.
    readers.Load = [&, load = readers.Load](TPixelGraphic& image,
                                            const std::filesystem::path& file) {
        if (file.filename() == "hung.bmp") {
            hungStarted = true;
            // A read on a hung mount: it ignores every request to stop.
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        load(image, file);
    };
    dialog.SetPreviewReaders(readers);
    dialog.setDirectory(qpath(Dir.Path()));
    dialog.show();
    ASSERT_TRUE(selectInList(dialog, "hung.bmp"));
    ASSERT_TRUE(waitFor([&] { return hungStarted.load(); }));
    // The hung load still holds one of the pool's two threads, so the next preview must run on the
    // other.
    ASSERT_TRUE(selectInList(dialog, "next.bmp"));
    ASSERT_TRUE(waitFor([&] { return dialog.PreviewPane()->Picture() != nullptr; }))
        << "the window went on while the other load hung";
    const QStringList nextInfo = dialog.InfoPane()->Lines();
    // Releases the hung load; its result arrives after next.bmp's and must be dropped: the width
    // stays 20, where hung.bmp is 30, and the information is unchanged.
    release = true;
    QTest::qWait(300);
    ASSERT_NE(dialog.PreviewPane()->Picture(), nullptr);
    EXPECT_EQ(dialog.PreviewPane()->Picture()->Width(), 20) << "the hung file's picture came late";
    EXPECT_EQ(dialog.InfoPane()->Lines(), nextInfo);
}

TEST_F(FileDialogs, FailedPreviewLeavesNoClock) {
    writePicture(Dir / "broken.bmp", 20, 10, Red);
    TPGOpenDialog dialog(Prompter, nullptr, Pool);
    std::atomic<bool> go = false;
    TPGPreviewReaders readers = TPGPreviewReaders::Files();
    // Reports 50 percent and then fails, after at most 1000 * 5 ms = 5 s or as soon as go is set.
    readers.Load = [&](TPixelGraphic& image, const std::filesystem::path&) {
        bool abort = false;
        image.OnProgress(image, 50, 100, abort);
        for (int i = 0; i < 1000 && !go; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        throw EPixelGraphic("BMP: damaged");
    };
    dialog.SetPreviewReaders(readers);
    dialog.setDirectory(qpath(Dir.Path()));
    dialog.show();
    ASSERT_TRUE(selectInList(dialog, "broken.bmp"));
    ASSERT_TRUE(waitFor([&] { return dialog.PreviewPane()->Clock().has_value(); }));
    // The progress reported by the reader is shown on the clock.
    EXPECT_EQ(dialog.PreviewPane()->Clock()->Percent, 50);
    go = true;
    // After the failure the clock is removed and no picture is set, while the lines from the Info
    // reader remain.
    EXPECT_TRUE(waitFor([&] { return !dialog.PreviewPane()->Clock().has_value(); }))
        << "the clock stayed after the load failed";
    EXPECT_EQ(dialog.PreviewPane()->Picture(), nullptr);
    EXPECT_FALSE(dialog.InfoPane()->Lines().isEmpty()) << "the information stays valid";
}

TEST_F(FileDialogs, PreviewOfAPathLongerThan256Characters) {
    // Folders of 120 characters each plus a 64-character name put the full path well over 300
    // characters.
    const auto folder = Dir / std::string(120, 'f') / std::string(120, 'g');
    std::filesystem::create_directories(folder);
    const std::string name = std::string(60, 'n') + ".bmp";
    writePicture(folder / name, 20, 10, Red);
    ASSERT_GT((folder / name).string().size(), 300u);
    TPGOpenDialog dialog(Prompter, nullptr, Pool);
    dialog.setDirectory(qpath(folder));
    dialog.show();
    ASSERT_TRUE(selectInList(dialog, QString::fromStdString(name)));
    ASSERT_TRUE(waitFor([&] { return dialog.PreviewPane()->Picture() != nullptr; }));
    EXPECT_EQ(dialog.PreviewPane()->Picture()->GetPixelColor(0, 0), Red);
}

// The preview is made at the pane's device pixels and drawn 1:1: a picture of one-pixel stripes
// larger than the pane in logical pixels keeps every stripe in the grab.
TEST_F(ScaledDesktop, PreviewIsMadeAtDevicePixelsAndDrawnOneToOne) {
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    // Without a scale factor of at least 2, device and logical pixels would not differ enough for
    // the test.
    if (scale < 2) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2 or more";
    TPGOpenDialog dialog(Prompter, nullptr, Pool);
    dialog.setDirectory(qpath(Dir.Path()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    TPGPreviewPane& pane = *dialog.PreviewPane();
    ASSERT_EQ(pane.devicePixelRatioF(), scale);
    // The pane keeps a 2-pixel frame on each side, so its inner area is 4 pixels smaller each way.
    const QSize logical = pane.size() - QSize(4, 4);
    const QSize device = logical * scale;
    EXPECT_EQ(pane.AreaInDevicePixels(), device);
    // Even sides, so that the picture's logical size is exact; wider than the logical area.
    const int w = (device.width() - 10) & ~1, h = (device.height() - 10) & ~1;
    ASSERT_GT(w, logical.width());
    TPixelGraphic stripes;
    stripes.SetSizeAndFormat(w, h, pf24Bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            stripes.SetPixelColor(x, y, x % 2 ? PGColor(255, 255, 255) : PGColor(0, 0, 0));
    stripes.SaveToFile(Dir / "stripes.bmp");
    ASSERT_TRUE(selectInList(dialog, "stripes.bmp"));
    ASSERT_TRUE(waitFor([&] { return pane.Picture() != nullptr; }));
    EXPECT_EQ(QSize(pane.Picture()->Width(), pane.Picture()->Height()), QSize(w, h))
        << "made for a logical area of " << logical.width() << " x " << logical.height();

    const QImage grab = pane.grab().toImage();
    ASSERT_EQ(grab.width(), int(pane.width() * scale));
    const int row = grab.height() / 2;
    const QColor face = pane.palette().color(QPalette::Button);
    // Inside the frame, whose dark and light lines may be black and white.
    const int inner = int(2 * scale);
    int left = -1, right = -1, alternations = 0;
    // Scans the middle row inside the frame, noting the first and last black or white pixel and
    // counting colour changes between neighbours.
    for (int x = inner; x < grab.width() - inner; ++x) {
        const QColor c = grab.pixelColor(x, row);
        if (c != QColor(Qt::black) && c != QColor(Qt::white)) continue;
        if (left < 0)
            left = x;
        else
            alternations += c != grab.pixelColor(x - 1, row);
        right = x;
    }
    ASSERT_GE(left, 0) << "no stripe drawn";
    // One stripe per device pixel gives w stripe pixels with w - 1 changes between them.
    EXPECT_EQ(right - left + 1, w);
    EXPECT_EQ(alternations, w - 1) << "each stripe one device pixel wide";
    EXPECT_LE(std::abs(left - (grab.width() - 1 - right)), int(scale)) << "centred";
    // Just left of the stripes the pane shows its button face, not part of the picture.
    EXPECT_EQ(grab.pixelColor(left - 1, row), face);
}
