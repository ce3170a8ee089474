// The image area of the main window: loads on the worker with their labels and failures,
// cancelling, stale results, the fast reduction, fitting, zooming and moving through the list.

#include "main_window_fixture.h"

#include "background_worker.h"
#include "folder_tree_model.h"
#include "main_commands.h"
#include "path_text.h"
#include "single_instance.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QTreeView>

#include <atomic>

namespace {

class MainWindowDisplay : public MainWindow {
protected:
    // Runs before each test body, so these stored values and the silenced hints are in place
    // before any Start reads them.
    MainWindowDisplay() {
        Store("GetStarted", "False");
        Store("TipsOnStart", "False");
        SilenceModeHints();
    }
    // LastDir is stored before Start so the window opens in the folder. The helper returns only
    // once no load runs and some file has been shown. An ASSERT in a void helper ends only the
    // helper, not the calling test.
    void StartIn(const QString& folder) {
        Store("LastDir", folder);
        Start();
        ASSERT_TRUE(
            RunUntil([&] { return Loaded() && !Window->State().Display.LastShown.isEmpty(); }));
    }
    // True while no display load runs. Tests pair it with a LastShown or label check because a
    // load can also end in a failure or a stop.
    bool Loaded() const { return !Window->State().Display.Loading; }
    QString FileLabel() const { return Child<QLabel>("lblFile")->text(); }
    QString ZoomLabel() const { return Child<QLabel>("lblZoom")->text(); }
    // Looks up child widgets by object name, as do the other lookups here.
    TPGImage* Image() const { return Child<TPGImage>("PGImage"); }
    // Shows the list's item at the index as a click on its cell does.
    void ShowItem(int index) {
        auto* grid = Child<TlbxThumbGrid>("FileBox");
        // The grid is moved first, so ShowImage finds the wanted index already current.
        grid->MoveTo(index);
        Window->ShowImage(true, false);
    }
    // Fires the action with the given object name, as its menu entry or toolbar button would.
    void Trigger(const char* command) { Child<QAction>(command)->trigger(); }
};

// Reports a tenth done and waits to be opened or stopped, then loads as the program does.
class TGate {
public:
    // The lambda captures this, so the gate must outlive every job started with it. Started counts
    // calls, and Open lets them through. RunDisplayLoad still runs after a stop, so the window
    // sees the load end as it normally would.
    TDisplayLoader Loader() {
        return [this](const TDisplayLoadRequest& request, TJobContext& context) {
            ++Started;
            context.Progress(0, 10);
            // Also checking StopRequested lets Stop or Close end a job whose gate is never opened.
            // The 2 ms sleep keeps the poll from spinning.
            while (!Open && !context.StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return RunDisplayLoad(request, context);
        };
    }
    // Atomic because the worker thread reads Open and writes Started while the test thread does
    // the reverse.
    std::atomic<bool> Open = false;
    std::atomic<int> Started = 0;
};

TEST_F(MainWindowDisplay, ShowsThePictureWithItsLabelsAndMovesThroughTheList) {
    WriteColoured("a.bmp", 40, 30, 0x0000FF);
    const QString b = WriteColoured("b.bmp", 40, 30, 0x00FF00);
    WriteColoured("c.bmp", 40, 30, 0xFF0000);
    StartIn(Home.Path() + "pics/");
    // StartIn showed the first listed name, a.bmp. The title is "Glimmet - " followed by the file
    // name alone.
    EXPECT_EQ(Window->windowTitle(), "Glimmet - a.bmp");

    ShowItem(1);
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->State().Display.LastShown == b; }));
    EXPECT_EQ(Window->windowTitle(), "Glimmet - b.bmp");
    // Label layout: a leading space, the full path, two spaces, then "(WxHxbits, size)". For this
    // file that is 40x30x24bit and bytestostr of its size on disk.
    EXPECT_EQ(FileLabel(),
              " " + b + "  (40x30x24bit, " + bytestostr(QFileInfo(b).size(), true) + ")");
    EXPECT_EQ(Child<QLabel>("lblFile")->toolTip(),
              b + "\n40x30x24bit, " + bytestostr(QFileInfo(b).size(), true));
    EXPECT_EQ(Child<QLabel>("lblSelect")->text(), "Selected: 1 of 3");
    // The whole image widget is grabbed, and its centre pixel must be the colour b was written
    // with.
    const QImage grab = Image()->grab().toImage();
    EXPECT_EQ(grab.pixelColor(grab.rect().center()), QColor(0, 255, 0));

    Trigger("btnnext");
    // The wait is on the title because the load of c starts on the worker.
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->windowTitle() == "Glimmet - c.bmp"; }));
    // Next on the last item stays there outside a slideshow; First goes to the top.
    Trigger("btnnext");
    // Checked at once, with no wait: at the last item Next starts nothing, so CurrentFile is still
    // c.
    EXPECT_EQ(Window->State().CurrentFile, Home.Path() + "pics/c.bmp");
    Trigger("btnfirst");
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->windowTitle() == "Glimmet - a.bmp"; }));
    Close();
}

// Metafiles are listed with the other pictures and shown at the size their header gives, their
// red rectangle where the independent players draw it.
TEST_F(MainWindowDisplay, AFolderOfMetafilesListsAndShowsThem) {
    const QString pics = Home.Path() + "pics/";
    QDir().mkpath(pics);
    // Each case gives a fixture path, the name it is copied to, the size the picture must have and
    // a point that must be red.
    const struct {
        const char* Fixture;
        const char* Name;
        QSize Size;
        QPoint Red;
    } cases[] = {{"wmf/libuemf-shapes.wmf", "shapes.wmf", {160, 100}, {40, 30}},
                 {"emf/fig2dev-shapes.emf", "shapes.emf", {441, 297}, {100, 60}}};
    // ASSERT, because a failed copy would leave nothing to list and the index lookups would fail
    // later.
    for (const auto& c : cases)
        ASSERT_TRUE(QFile::copy(QString(GLIMMET_TEST_DATA) + "/" + c.Fixture, pics + c.Name));
    StartIn(pics);
    for (const auto& c : cases) {
        // Tags every failure inside this loop pass with the case's file name.
        SCOPED_TRACE(c.Name);
        const QString file = pics + c.Name;
        // A negative index means the file was not listed. The ASSERT stops ShowItem from getting
        // it.
        const int index = Window->CurrentList().IndexOf(file);
        ASSERT_GE(index, 0);
        ShowItem(index);
        ASSERT_TRUE(
            RunUntil([&] { return Loaded() && Window->State().Display.LastShown == file; }));
        const TPixelGraphic* picture = Image()->PixelGraphic();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(QSize(picture->Width(), picture->Height()), c.Size);
        EXPECT_TRUE(FileLabel().contains(
            QStringLiteral("(%1x%2x24bit").arg(c.Size.width()).arg(c.Size.height())))
            << FileLabel().toStdString();
        EXPECT_EQ(picture->GetPixelColor(c.Red.x(), c.Red.y()), PGColor(255, 0, 0));
    }
    Close();
}

// As a user gets there: a click on a folder in the tree, a click on a cell, Next; then a later
// start of the program in another folder hands over a path relative to that folder.
TEST_F(MainWindowDisplay, TreeClickCellClickAndAPathHandedOverByALaterStart) {
    WriteColoured("a.bmp", 40, 30, 0);
    for (const auto& [name, colour] :
         {std::pair{"1.bmp", 0x0000FF}, {"2.bmp", 0x00FF00}, {"3.bmp", 0xFF0000}})
        WriteColoured(name, 40, 30, colour, "trip/");
    const QString shown = WriteColoured("pic.bmp", 40, 30, 0xFFFFFF, "elsewhere/");
    StartIn(Home.Path() + "pics/");

    auto* tree = Child<QTreeView>("directorylist");
    // The static_cast relies on the tree's model being a TFolderTreeModel.
    const QModelIndex trip =
        static_cast<TFolderTreeModel*>(tree->model())->IndexOf(Home.Path() + "trip");
    ASSERT_TRUE(trip.isValid());
    // Scrolls the folder into view first, so its visualRect lies inside the viewport where the
    // click lands.
    tree->scrollTo(trip);
    const QPointF at = tree->visualRect(trip).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, {});
    // Press and release go to the viewport, since the tree view takes its mouse events there.
    QCoreApplication::sendEvent(tree->viewport(), &press);
    QCoreApplication::sendEvent(tree->viewport(), &release);
    auto* grid = Child<TlbxThumbGrid>("FileBox");
    // The wait ends once the grid lists exactly the three trip files in name order, which proves
    // the tree click changed folder.
    ASSERT_TRUE(RunUntil([&] { return Listed(grid) == QStringList({"1.bmp", "2.bmp", "3.bmp"}); }));

    ClickCell(*grid, 1);
    const QString second = Home.Path() + "trip/2.bmp";
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->State().Display.LastShown == second; }));
    EXPECT_EQ(Window->windowTitle(), "Glimmet - 2.bmp");
    EXPECT_EQ(FileLabel(),
              " " + second + "  (40x30x24bit, " + bytestostr(QFileInfo(second).size(), true) + ")");
    EXPECT_EQ(Child<QLabel>("lblSelect")->text(), "Selected: 1 of 3");
    QImage grab = Image()->grab().toImage();
    // The centre pixel must be the colour 2.bmp was written with, the second of the three.
    EXPECT_EQ(grab.pixelColor(grab.rect().center()), QColor(0, 255, 0));
    Trigger("btnnext");
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->windowTitle() == "Glimmet - 3.bmp"; }));

    // The temporary home has a runtime folder of its own, which the later start inherits.
    TSingleInstance instance(RuntimeFolder());
    // First means this test process holds the instance, so the later start hands its arguments
    // over instead of running on.
    ASSERT_EQ(instance.Start({}), TInstanceRole::First);
    // Set after Start succeeds, so arguments from the later process reach InstanceStarted on this
    // window.
    instance.OnInstanceStarted = [&](const QStringList& later) { Window->InstanceStarted(later); };
    QProcess later;
    // The working directory is elsewhere, so the bare name pic.bmp can only resolve to the file
    // written there.
    later.setWorkingDirectory(Home.Path() + "elsewhere");
    later.start(GLIMMET_BINARY, {"pic.bmp"});
    // Up to 30000 ms for the separate process to finish.
    ASSERT_TRUE(RunUntil([&] { return later.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(later.exitCode(), 0);
    // shown is the absolute path under elsewhere/, so reaching it proves the relative name was
    // resolved against the later start's folder.
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->State().Display.LastShown == shown; }));
    EXPECT_EQ(Window->windowTitle(), "Glimmet - pic.bmp");
    grab = Image()->grab().toImage();
    EXPECT_EQ(grab.pixelColor(grab.rect().center()), QColor(255, 255, 255));
    Close();
}

TEST_F(MainWindowDisplay, FailuresAreToldInTheFileLabel) {
    WriteColoured("a.bmp", 8, 8, 0);
    WriteWholeFile(Home.Path() + "pics/broken.png", "not a picture");
    WriteWholeFile(Home.Path() + "pics/broken.jpg", "not a picture either");
    StartIn(Home.Path() + "pics/");
    struct TCase {
        int Index;
        QString Label;
    };
    // Listed by name: a.bmp, broken.jpg, broken.png.
    for (const TCase& c :
         {TCase{1, "Error encountered loading file, " + Home.Path() + "pics/broken.jpg"},
          TCase{2, "Error encountered whilst loading this file."}}) {
        ShowItem(c.Index);
        ASSERT_TRUE(RunUntil([&] { return Loaded() && FileLabel() == c.Label; }))
            << FileLabel().toStdString();
        // A failed load leaves NoImage set and LastShown empty, not the earlier picture.
        EXPECT_TRUE(Window->State().Display.NoImage);
        EXPECT_TRUE(Window->State().Display.LastShown.isEmpty());
    }
    // A file gone since it was listed.
    QFile::remove(Home.Path() + "pics/a.bmp");
    // a.bmp is still in the list, though its file has just been removed.
    ShowItem(0);
    // Checked with no wait: the missing file is reported before any load is queued. Loaded is
    // true, no prompt is shown, and CurrentFile is cleared.
    EXPECT_EQ(FileLabel(), "Unable to locate file " + Home.Path() + "pics/a.bmp.");
    EXPECT_EQ(Child<QLabel>("lblFile")->toolTip(), "No Image");
    EXPECT_TRUE(Window->State().CurrentFile.isEmpty());
    EXPECT_TRUE(Loaded());
    EXPECT_TRUE(Prompter.Shown().empty());
    Close();
}

TEST_F(MainWindowDisplay, StopCancelsALoadAndANewSelectionWaitsForTheRunningOne) {
    const QString a = WriteColoured("a.bmp", 8, 8, 0x0000FF);
    WriteColoured("b.bmp", 8, 8, 0x00FF00);
    const QString c = WriteColoured("c.bmp", 8, 8, 0xFF0000);
    StartIn(Home.Path() + "pics/");
    TGate gate;
    // From here on, loads go through the gate. c is not the item after a, so no decoded-ahead copy
    // stands in for it.
    Window->SetDisplayLoader(gate.Loader());

    ShowItem(2);
    // One start means the job for c is inside the gate, waiting, with progress reported.
    ASSERT_TRUE(RunUntil([&] { return gate.Started == 1; }));
    EXPECT_TRUE(Child<QAction>("btnstop")->isEnabled());
    EXPECT_FALSE(Loaded());
    // Stop makes StopRequested true, which ends the gate's wait. The load then ends with no
    // picture, and the stop action is disabled again.
    Trigger("btnstop");
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    EXPECT_TRUE(Window->State().Display.NoImage);
    EXPECT_EQ(Image()->PixelGraphic(), nullptr);
    EXPECT_FALSE(Child<QAction>("btnstop")->isEnabled());

    // Without cancel-on-select the running load ends first, then the new item shows.
    ShowItem(2);
    ASSERT_TRUE(RunUntil([&] { return gate.Started == 2; }));
    ShowItem(0);
    // A load is still running, so the new selection is only marked pending, not started.
    EXPECT_TRUE(Window->State().PendingDisplay);
    // Opening the gate lets the job for c finish. The pending a is shown after it.
    gate.Open = true;
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->State().Display.LastShown == a; }));
    // The pixel must be the value a was written with, as an unsigned number.
    EXPECT_EQ(Image()->PixelGraphic()->GetPixelColor(0, 0), 0x0000FFu);
    // c's finished result was not left on screen once a was pending.
    EXPECT_NE(Window->State().Display.LastShown, c);
    Close();
}

// Pictures wider than the area, so each is drawn from a smoothed copy at its fitted size.
TEST_F(MainWindowDisplay, TheNextItemIsDecodedAheadUntilItsFileChanges) {
    // Both are 2000 pixels wide, wider than the area, so each is shown fitted from a smoothed
    // copy.
    WriteColoured("a.bmp", 2000, 100, 0x0000FF);
    const QString b = WriteColoured("b.bmp", 2000, 100, 0x00FF00);
    StartIn(Home.Path() + "pics/");
    // A condition that is never true just spins the event loop for 200 ms.
    RunUntil([] { return false; }, 200); // the step ahead is decoded meanwhile
    TGate gate;
    // Open, so any job would pass straight through. The gate is used only to count starts.
    gate.Open = true;
    Window->SetDisplayLoader(gate.Loader());
    Trigger("btnnext");
    // Checked with no wait. With Started still 0, b was shown from the copy decoded ahead, with no
    // job.
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(Window->State().Display.LastShown, b);
    EXPECT_EQ(gate.Started, 0);
    // Its smoothed copy came with it: the first paint needs no job.
    const TPixelGraphic* copy = Image()->PaintPixelGraphic();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(Image()->PaintOutdated());
    // The smoothed copy already has the picture box's size, so painting needs no new scaling.
    EXPECT_EQ(QSize(copy->Width(), copy->Height()), Image()->PicBox().size());
    EXPECT_EQ(copy->GetPixelColor(copy->Width() / 2, copy->Height() / 2), PGColor(0, 255, 0));
    // Back, the file of b rewritten, forward again: decoded anew.
    Trigger("btnprevious");
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    // Writing b again, one pixel wider, changes its file, so the copy decoded ahead must not be
    // reused.
    WriteColoured("b.bmp", 2001, 100, 0x00FF00);
    Trigger("btnnext");
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->State().Display.LastShown == b; }));
    // A width of 2001 proves b was decoded anew from the changed file.
    EXPECT_EQ(Image()->PixelGraphic()->Width(), 2001);
    Close();
}

TEST_F(MainWindowDisplay, FastLoadingHalvesAJpegAndSaysSo) {
    const QString jpeg = WriteColoured("photo.jpg", 64, 48, 0x808080);
    const QString png = WriteColoured("plain.png", 64, 48, 0x808080);
    TOptions options;
    options.SetValue(TOptionField::FastMethod, 3);
    // The options are stored before StartIn, so the first load already uses them.
    Store("Options", options.Encoded());
    StartIn(Home.Path() + "pics/");
    for (const QString& file : {jpeg, png}) {
        ShowItem(Window->CurrentList().IndexOf(file));
        ASSERT_TRUE(
            RunUntil([&] { return Loaded() && Window->State().Display.LastShown == file; }));
        // Only the JPEG is reduced: its 64-pixel width becomes 32, with FastFactor 2 and the
        // "Fast=Halved." suffix. The PNG keeps 64 and factor 1.
        const bool halved = file == jpeg;
        EXPECT_EQ(FileLabel().endsWith("  Fast=Halved."), halved) << FileLabel().toStdString();
        EXPECT_EQ(Window->State().Display.FastFactor, halved ? 2 : 1);
        EXPECT_EQ(Image()->PixelGraphic()->Width(), halved ? 32 : 64);
    }
    // Switching fast loading off reloads the JPEG at full size.
    ShowItem(Window->CurrentList().IndexOf(jpeg));
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->State().Display.LastShown == jpeg; }));
    // Toggles fast loading off. The shown JPEG then reloads at factor 1 and full width.
    Trigger("mkfast");
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->State().Display.FastFactor == 1; }));
    EXPECT_EQ(Image()->PixelGraphic()->Width(), 64);
    EXPECT_FALSE(FileLabel().contains("Fast="));
    Close();
}

TEST_F(MainWindowDisplay, ZoomStepsAndTheFitOfALargePicture) {
    WriteColoured("wide.bmp", 3000, 200, 0x336699);
    StartIn(Home.Path() + "pics/");
    // Shrunk to the area by its width.
    const QSize area = Image()->contentsRect().size();
    // The percentage is the area width times 100 over 3000, with integer division. An area 600
    // wide gives 600*100/3000 = 20.
    EXPECT_EQ(ZoomLabel(), QStringLiteral("Zoom: %1%").arg(area.width() * 100 / 3000));
    EXPECT_EQ(Image()->Stretch(), sAlwaysKAR);
    Trigger("mkZoom100");
    EXPECT_EQ(ZoomLabel(), "Zoom: 100%");
    // Zoom steps are 25 points: 100 goes to 125, and two steps out give 75.
    Trigger("btnzoomin");
    EXPECT_EQ(ZoomLabel(), "Zoom: 125%");
    Trigger("btnzoomout");
    Trigger("btnzoomout");
    EXPECT_EQ(ZoomLabel(), "Zoom: 75%");
    // A manual zoom changes the stretch mode from fitting to zoom, keeping the aspect ratio.
    EXPECT_EQ(Image()->Stretch(), sZoomKAR);
    // A zoom survives a resize of the area; a new picture fits anew.
    Window->resize(Window->size() + QSize(40, 0));
    EXPECT_EQ(ZoomLabel(), "Zoom: 75%");
    // Shows the picture again. The load puts the stretch back to fitting.
    Window->ShowImage(true, true);
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    EXPECT_EQ(Image()->Stretch(), sAlwaysKAR);
    Close();
}

} // namespace

namespace {

class MainWindowKeys : public MainWindowDisplay {
protected:
    void Focus(QWidget* widget) {
        // The window is made active first, since setFocus on an inactive window does not move the
        // focus. The wait then confirms the focus arrived.
        QApplication::setActiveWindow(Window.get());
        widget->setFocus();
        ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == widget; }));
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {},
             bool autoRepeat = false) {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        // Sent straight to the focused widget, so no shortcut handling by the window system takes
        // part.
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    }
    void Click(int key, Qt::KeyboardModifiers modifiers = {}) {
        Key(QEvent::KeyPress, key, modifiers);
        Key(QEvent::KeyRelease, key, modifiers);
        // The application keeps the last event's keys: let go of them, as the user does.
        if (modifiers) Key(QEvent::KeyRelease, Qt::Key_Control);
    }
};

TEST_F(MainWindowKeys, DirectionKeysMoveTheGridAndShowTheItem) {
    WriteColoured("a.bmp", 8, 8, 0x0000FF);
    WriteColoured("b.bmp", 8, 8, 0x00FF00);
    const QString c = WriteColoured("c.bmp", 8, 8, 0xFF0000);
    StartIn(Home.Path() + "pics/");
    Focus(Child<TlbxThumbGrid>("FileBox"));
    // End moves the grid to the last item, index 2, and shows c.
    Click(Qt::Key_End);
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->State().Display.LastShown == c; }));
    EXPECT_EQ(Window->CurrentList().CurrentIndex(), 2);
    // Held down: the presses repeat, the releases of the repeat do nothing.
    Key(QEvent::KeyPress, Qt::Key_Left);
    Key(QEvent::KeyRelease, Qt::Key_Left, {}, true);
    Key(QEvent::KeyPress, Qt::Key_Left, {}, true);
    EXPECT_EQ(Window->CurrentList().CurrentIndex(), 0);
    // Moving by repeat does not show the item. c stays shown until the final, real release.
    EXPECT_EQ(Window->State().Display.LastShown, c);
    Key(QEvent::KeyRelease, Qt::Key_Left);
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->windowTitle() == "Glimmet - a.bmp"; }));
    Close();
}

TEST_F(MainWindowKeys, LettersRunTheirCommandsOnceAndTextFieldsKeepTheirKeys) {
    WriteColoured("a.bmp", 8, 8, 0x0000FF);
    StartIn(Home.Path() + "pics/");
    Focus(Child<TlbxThumbGrid>("FileBox"));
    const bool fast = Window->State().Settings.Fast;
    // A release marked as auto-repeat leaves fast loading as it was.
    Key(QEvent::KeyRelease, Qt::Key_F, {}, true);
    EXPECT_EQ(Window->State().Settings.Fast, fast);
    Click(Qt::Key_F);
    EXPECT_EQ(Window->State().Settings.Fast, !fast);
    // Ctrl+M is the key map's alone: the menu bar toggles once.
    const bool menu = Window->State().Settings.MenuViz;
    // One press and release of Ctrl+M toggles the menu bar exactly once.
    Click(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(Window->State().Settings.MenuViz, !menu);
    // Shift+Esc asks before resetting the view settings; plain Esc does nothing here.
    Click(Qt::Key_Escape);
    EXPECT_TRUE(Prompter.Shown().empty());
    // The queued No answers the reset prompt, so the view settings stay as they were.
    Prompter.QueueAnswer(TPromptAnswer::No);
    Click(Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(Prompter.ShownTexts(),
              QStringList{"Are you sure you want to reset all your view settings?"});

    // The field has the window as parent, so it is destroyed with the window.
    auto* field = new QLineEdit(Window.get());
    field->show();
    Focus(field);
    // Typed into a text field, F leaves fast loading as it was.
    Click(Qt::Key_F);
    EXPECT_EQ(Window->State().Settings.Fast, !fast);
    Close();
}

// The key map never eats the menu bar's Alt+letter: Alt+F opens the File menu and leaves fast
// loading as it was, while F alone toggles it.
TEST_F(MainWindowKeys, AltAndALetterOpensItsMenu) {
    WriteColoured("a.bmp", 8, 8, 0x0000FF);
    StartIn(Home.Path() + "pics/");
    Focus(Child<TlbxThumbGrid>("FileBox"));
    const bool fast = Window->State().Settings.Fast;
    // Unlike Key, QTest::keyClick goes through the window handle, where the menu bar's Alt
    // shortcuts are handled.
    QTest::keyClick(Window->windowHandle(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(RunUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "&File");
    menu->close();
    // Releases Alt, as Click does with Control, so the next plain F is seen without it.
    Key(QEvent::KeyRelease, Qt::Key_Alt);
    EXPECT_EQ(Window->State().Settings.Fast, fast);
    QTest::keyClick(Window->windowHandle(), Qt::Key_F);
    EXPECT_EQ(Window->State().Settings.Fast, !fast);
    Close();
}

} // namespace

namespace {

// A size mismatch returns false at once. Otherwise every pixel is compared in row order until the
// first difference.
bool SamePixels(const TPixelGraphic& a, const TPixelGraphic& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.GetPixelColor(x, y) != b.GetPixelColor(x, y)) return false;
    return true;
}

// Loads a reference picture from the test data folder. The caller owns the result.
std::unique_ptr<TPixelGraphic> Fixture(const QString& name) {
    auto image = std::make_unique<TPixelGraphic>();
    image->LoadFromFile(QFile::encodeName(QString(GLIMMET_TEST_DATA) + "/" + name).toStdString());
    return image;
}

TEST_F(MainWindowDisplay, AnAnimatedGifPlaysItsFramesComposedOnTheScreen) {
    Store("AnimGIFDefault", "50");
    QDir().mkpath(Home.Path() + "pics");
    const QString gif = Home.Path() + "pics/optimized.gif";
    QFile::copy(QString(GLIMMET_TEST_DATA) + "/gif/coalesce/optimized.gif", gif);
    // The hint on the animation speed appears once during start. It is answered here so it does
    // not block.
    Prompter.QueueHintAnswer(false); // the hint on the animation speed, once
    StartIn(Home.Path() + "pics/");
    EXPECT_EQ(Window->State().Display.GifFrameCount, 3);
    // The first frame shown must match the reference composition of frame 0 pixel by pixel.
    EXPECT_TRUE(SamePixels(*Image()->PixelGraphic(), *Fixture("gif/coalesce/optimized-0.ppm")));
    const auto second = Fixture("gif/coalesce/optimized-1.ppm");
    // Waits for the animation timer to move on to the composed second frame.
    ASSERT_TRUE(RunUntil([&] { return SamePixels(*Image()->PixelGraphic(), *second); }));
    // Stop is enabled while the animation plays and disabled once it is stopped.
    EXPECT_TRUE(Child<QAction>("btnstop")->isEnabled());
    Trigger("btnstop");
    EXPECT_FALSE(Child<QAction>("btnstop")->isEnabled());
    Close();
}

// The same display path plays an animated WebP: its frames reach the compositor in the GIF form.
TEST_F(MainWindowDisplay, AnAnimatedWebPPlaysThroughTheSameCompositor) {
    Store("AnimGIFDefault", "50");
    QDir().mkpath(Home.Path() + "pics");
    QFile::copy(QString(GLIMMET_TEST_DATA) + "/webp/img2webp.webp",
                Home.Path() + "pics/moving.webp");
    Prompter.QueueHintAnswer(false);
    StartIn(Home.Path() + "pics/");
    EXPECT_EQ(Window->State().Display.GifFrameCount, 3);
    // The shown frame must match the reference for frame 0. The wait below is for frame 2.
    EXPECT_TRUE(SamePixels(*Image()->PixelGraphic(), *Fixture("webp/img2webp-0.ppm")));
    const auto third = Fixture("webp/img2webp-2.ppm");
    ASSERT_TRUE(RunUntil([&] { return SamePixels(*Image()->PixelGraphic(), *third); }));
    Trigger("btnstop");
    Close();
}

} // namespace

namespace {

TEST_F(MainWindowDisplay, FileOpenShowsTheChosenPictureInItsFolder) {
    WriteColoured("a.bmp", 8, 8, 0x0000FF);
    const QString other = Home.Path() + "other/";
    QDir().mkpath(other);
    const QString chosen = other + "chosen.bmp";
    TPixelGraphic picture;
    // A 12x8 24-bit picture is saved as the only file in other/.
    picture.SetSizeAndFormat(12, 8, pf24Bit);
    picture.SaveToFile(QFile::encodeName(chosen).toStdString());
    StartIn(Home.Path() + "pics/");
    // Queued before the trigger, so it runs inside the dialog's event loop once the dialog is
    // open. ASSERT_NE there leaves only the lambda.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Trigger("mkOpen");
    ASSERT_TRUE(RunUntil([&] { return Loaded() && Window->State().Display.LastShown == chosen; }));
    EXPECT_EQ(Window->windowTitle(), "Glimmet - chosen.bmp");
    // The list becomes the chosen file's folder, which holds that one file alone.
    EXPECT_EQ(Window->CurrentList().Paths(), QStringList{chosen});
    Close();
}

} // namespace

namespace {

TEST_F(MainWindowDisplay, ZoomLabelOpensTheZoomMenuTickedAsShown) {
    WriteColoured("a.bmp", 40, 30, 0x336699);
    StartIn(Home.Path() + "pics/");
    QStringList ticked;
    // The hook gets the zoom menu before it is shown. It collects the ticked items, including
    // those one submenu deep.
    Window->OnZoomPopup = [&](QMenu& menu) {
        for (QAction* item : menu.actions()) {
            if (item->isChecked()) ticked << item->text();
            if (item->menu())
                for (QAction* zoom : item->menu()->actions())
                    if (zoom->isChecked()) ticked << zoom->text();
        }
    };
    Trigger("mkZoom150");
    // The press lands at (2,2), inside the zoom label.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(Child<QLabel>("lblZoom"), &press);
    // Both the fit option and the 150% preset are ticked. The preset's text keeps its three
    // leading spaces.
    EXPECT_EQ(ticked, QStringList({"Shrink to window size", "   150%"}));
    // A percent of no preset ticks Custom.
    ticked.clear();
    Trigger("btnzoomin");
    // One step from 150 gives 175. Two more give 225, which has no preset, so Custom is ticked.
    EXPECT_EQ(ZoomLabel(), "Zoom: 175%");
    Trigger("btnzoomin");
    Trigger("btnzoomin");
    EXPECT_EQ(ZoomLabel(), "Zoom: 225%");
    QApplication::sendEvent(Child<QLabel>("lblZoom"), &press);
    EXPECT_EQ(ticked, QStringList({"Shrink to window size", "   Custom..."}));
    Close();
}

} // namespace

namespace {

TEST_F(MainWindowDisplay, IncrementalDisplayShowsThePictureWhileItIsDecoded) {
    WriteColoured("a.bmp", 8, 8, 0x0000FF);
    WriteColoured("b.bmp", 8, 8, 0x00FF00); // decoded ahead: c is not
    WriteColoured("c.bmp", 8, 8, 0xFF0000);
    TOptions options;
    options.SetValue(TOptionField::IncrementalDisplay, 2);
    Store("Options", options.Encoded());
    StartIn(Home.Path() + "pics/");
    // Atomic because the loader writes asked and reads open on the worker thread.
    std::atomic<bool> asked = false, open = false;
    Window->SetDisplayLoader([&](const TDisplayLoadRequest& request, TJobContext& context) {
        // Records whether the window asked for an incremental load.
        asked = request.Incremental;
        auto part = std::make_unique<TPixelGraphic>();
        part->SetSizeAndFormat(3, 2, pf24Bit);
        // A 3x2 partial picture goes out with the progress report, before the real decode.
        context.Progress(0, 50, std::move(part));
        while (!open && !context.StopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return RunDisplayLoad(request, context);
    });
    ShowItem(2);
    ASSERT_TRUE(RunUntil([&] {
        const TPixelGraphic* shown = Image()->PixelGraphic();
        // A shown width of 3 means the partial picture is on screen while the load still runs.
        return shown && shown->Width() == 3;
    }));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(Loaded());
    open = true;
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    // Once the gate opens, the fully decoded 8-pixel picture replaces the partial one.
    EXPECT_EQ(Image()->PixelGraphic()->Width(), 8);
    Close();
}

} // namespace
