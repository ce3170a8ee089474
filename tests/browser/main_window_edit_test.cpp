// The main window's editing commands end to end, offscreen in a temporary home: the quick
// rotations and the crop dialog on the shown picture, Ctrl+S, Ctrl+Z, save as and the question
// before a changed picture is left, on temporary files.

#include "main_window_fixture.h"

#include "dlg_crop.h"
#include "edit_model.h"
#include "filter_dialog_form.h"
#include "format_registry.h"
#include "main_editing.h"
#include "path_text.h"
#include "thumb_grid.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// A writer that gives up half-way, as one meeting a full disk does.
class TFailingWriter : public TFileFormatWriter {
public:
    TFailingWriter()
        : TFileFormatWriter("TFailingWriter", "fail", "Failing", PGAllResolutions, false) {}
    // Writes four bytes and then throws. AFailedSaveKeepsTheFileAndTheChanges then expects the
    // original file to be unchanged byte for byte and no other file left in the folder.
    void WriteImage(TStream& stream, TPixelGraphic&) const override {
        stream.WriteBuffer("half", 4);
        throw EPixelGraphic("FAIL: no space left on the device");
    }
};

// Registered before the registry is first used, which is after main starts.
const bool failingWriterRegistered = [] {
    // The lambda runs during static initialisation of this file and only hands a callback to
    // AddFormatRegistration. The bool exists only to give that call a place to run.
    AddFormatRegistration(
        [](TPGRegistry& registry) { registry.AddWriter(std::make_unique<TFailingWriter>()); });
    return true;
}();

// Colours are packed as 0x00BBGGRR, as the fixture's WriteColoured states, so Red fills the low
// byte and Blue the high one.
constexpr uint32_t Red = 0x0000FF, Blue = 0xFF0000;

// Encodes the path with Qt's file-name encoding, so the pixel-graphic load and save calls use the
// bytes the file system uses for that name.
std::filesystem::path FileOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A blue picture with a red top left corner of 4 x 4, so a turn shows where it went.
void WriteMarked(const QString& path, int w, int h) {
    // For a 40 x 30 picture the red block covers x 0..3, y 0..3. After the quarter turn in the
    // test the picture is 30 x 40, and the block lies at x 26..29, y 0..3; (29, 0) checks that.
    TPixelGraphic image;
    image.SetSizeAndFormat(w, h, pf24Bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixelColor(x, y, x < 4 && y < 4 ? Red : Blue);
    image.SaveToFile(FileOf(path));
}

// Whether the colour is within the tolerance of JPEG's loss.
bool Near(uint32_t colour, uint32_t expected) {
    // Each of the three 8-bit channels, at shifts 0, 8 and 16, is compared on its own, and a
    // difference above 40 in any one fails. For example, 0x0A10F0 is near Red 0x0000FF: the
    // differences are 15, 16 and 10.
    for (int shift : {0, 8, 16})
        if (std::abs(int(colour >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 40)
            return false;
    return true;
}

// These settings are stored before any window starts, so start-up shows no getting-started window,
// tip or mode hint. Prompter.Shown() then stays empty unless an edit asks something.
class MainWindowEdit : public MainWindow {
protected:
    MainWindowEdit() {
        Store("GetStarted", "False");
        Store("TipsOnStart", "False");
        SilenceModeHints();
        QDir().mkpath(Pics);
    }
    // LastDir must be stored before Start so that the window opens the pictures folder. The wait
    // ends only once loading is over and a picture has been shown, so the first listed file is
    // current.
    void StartIn() {
        Store("LastDir", Pics);
        Start();
        ASSERT_TRUE(RunUntil([&] { return Idle() && !State().Display.LastShown.isEmpty(); }));
    }
    const TMainState& State() const { return Window->State(); }
    TEditModel& Model() { return Window->Editing().Model(); }
    // Loads and edits can still be running when the call that started them returns. That is why
    // every wait checks Idle together with the expected result.
    bool Idle() { return !State().Display.Loading && !Model().Running(); }
    // Dereferences the pane's picture without a check, so a picture must already be shown.
    const TPixelGraphic& Shown() const { return *Child<TPGImage>("PGImage")->PixelGraphic(); }
    bool Enabled(const char* command) const { return Child<QAction>(command)->isEnabled(); }
    void Trigger(const char* command) { Child<QAction>(command)->trigger(); }
    // Moves the grid's cursor and then asks the window to show that item. If the picture was
    // changed, this is where the leave question comes up, so callers queue its answer first. The
    // wait ends when the current file is the path listed at that index.
    void ShowItem(int index) {
        Child<TlbxThumbGrid>("FileBox")->MoveTo(index);
        Window->ShowImage(true, false);
        ASSERT_TRUE(RunUntil([&] { return Idle() && State().CurrentFile == Listed(index); }));
    }
    QString Listed(int index) const {
        return Child<TlbxThumbGrid>("FileBox")->AttachedListbox()->PathAt(index);
    }
    // Waits until the width equals the height before the turn. For example, 40 x 30 is done at
    // width 30. The pictures used here are never square, so this condition is met only once the
    // turned picture is shown.
    void Rotate() {
        const int height = Shown().Height();
        Trigger("btnrotate90");
        ASSERT_TRUE(RunUntil([&] { return Idle() && Shown().Width() == height; }));
    }
    // A key as the keyboard gives it to the picture.
    void Key(int key, Qt::KeyboardModifiers modifiers) {
        // The key is sent through an active window and a focused picture, as typed keys arrive.
        // The wait ensures the focus has really moved before the events are sent.
        QApplication::setActiveWindow(Window.get());
        QWidget* image = Child<TPGImage>("PGImage");
        image->setFocus();
        ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == image; }));
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, modifiers);
            QApplication::sendEvent(image, &event);
        }
        // The application takes the modifiers from the last key pressed, a modifier key's own
        // bit toggled: a Ctrl press with Ctrl held leaves none, as letting Ctrl go would.
        QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(image, &control);
    }
    // Reads the file from disk again, so the checks see what was saved rather than the window's
    // copy in memory.
    static std::unique_ptr<TPixelGraphic> Decode(const QString& path) {
        auto image = std::make_unique<TPixelGraphic>();
        image->LoadFromFile(FileOf(path));
        return image;
    }

    // Lies inside the temporary home; the constructor creates it with mkpath.
    const QString Pics = Home.Path() + "pics/";
};

TEST_F(MainWindowEdit, RotateSaveWithCtrlSAndComeBack) {
    // Two pictures, so the test can leave the first and come back to it.
    for (const char* name : {"a.png", "b.png"}) WriteMarked(Pics + name, 40, 30);
    StartIn();
    const QString a = Pics + "a.png";
    EXPECT_FALSE(Enabled("mkSave"));
    EXPECT_FALSE(Enabled("mkUndo"));
    auto& producer = Child<TlbxThumbGrid>("FileBox")->Producer();
    // Waits until the thumbnail of a.png exists, so its removal after the save can be observed.
    ASSERT_TRUE(RunUntil([&] { return producer.Thumb(a).has_value(); }));

    ASSERT_NO_FATAL_FAILURE(Rotate());
    EXPECT_EQ(Shown().GetPixelColor(29, 0), Red) << "the top left corner went top right";
    EXPECT_TRUE(Enabled("mkSave"));
    EXPECT_TRUE(Enabled("mkUndo"));
    ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_S, Qt::ControlModifier));
    EXPECT_FALSE(Enabled("mkSave"));
    EXPECT_FALSE(producer.Thumb(a).has_value()) << "the old thumbnail is dropped";
    const auto saved = Decode(a);
    EXPECT_EQ(saved->Width(), 30);
    EXPECT_EQ(saved->GetPixelColor(29, 0), Red);

    // Leaving and coming back reloads the file. A width of 30 with the red corner at top right
    // therefore proves that the turn reached the disk, and no question is asked because nothing is
    // left unsaved.
    ShowItem(1);
    ShowItem(0);
    EXPECT_EQ(Shown().Width(), 30);
    EXPECT_EQ(Shown().GetPixelColor(29, 0), Red);
    EXPECT_TRUE(Prompter.Shown().empty());
    Close();
}

TEST_F(MainWindowEdit, SaveWritesTheEditedPictureInItsOwnFormat) {
    for (const char* name : {"a.jpg", "b.png", "c.tif"}) WriteMarked(Pics + name, 40, 32);
    StartIn();
    // Uses the list's own order through Listed rather than assuming how the three names are
    // sorted.
    for (int index : {0, 1, 2}) {
        const QString file = Listed(index);
        SCOPED_TRACE(file.toStdString());
        ShowItem(index);
        ASSERT_NO_FATAL_FAILURE(Rotate());
        ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_S, Qt::ControlModifier));
        EXPECT_FALSE(Model().ImageChanged());
        const auto saved = Decode(file);
        EXPECT_EQ(saved->Width(), 32);
        EXPECT_EQ(saved->Height(), 40);
        // The turned picture is 32 wide, so the red block lies at x 28..31. Points one pixel in
        // from the edges, together with Near, allow for JPEG's loss.
        EXPECT_TRUE(Near(saved->GetPixelColor(30, 1), Red));
        EXPECT_TRUE(Near(saved->GetPixelColor(1, 1), Blue));
    }
    EXPECT_TRUE(Prompter.Shown().empty()) << "the JPEG quality is the remembered one";
    Close();
}

TEST_F(MainWindowEdit, AnEditedJpegIsSavedWithItsExifUprightAndItsProfile) {
    const QString a = Pics + "a.jpg";
    ASSERT_TRUE(QFile::copy(QStringLiteral(GLIMMET_TEST_DATA "/jpeg/exif-little-6-icc.jpg"), a));
    const auto source = Decode(a);
    ASSERT_EQ(source->Width(), 16) << "stored sideways, shown upright";
    ASSERT_NE(source->JPEGSegments(), nullptr);
    StartIn();
    ASSERT_NO_FATAL_FAILURE(Rotate());
    ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_S, Qt::ControlModifier));
    EXPECT_FALSE(Model().ImageChanged());

    const auto saved = Decode(a);
    EXPECT_EQ(saved->Width(), 24) << "the turned picture is stored as shown";
    EXPECT_EQ(saved->Height(), 16);
    ASSERT_NE(saved->JPEGSegments(), nullptr);
    // The expected Exif is the source's, byte for byte, except for the orientation. The saved
    // pixels are already turned, so the orientation must read as upright.
    std::vector<uint8_t> upright = source->JPEGSegments()->Exif;
    // The size check guarantees that indices 36 and 37 exist before they are written.
    ASSERT_GT(upright.size(), 38u);
    upright[36] = 1; // the orientation value, little-endian
    upright[37] = 0;
    EXPECT_EQ(saved->JPEGSegments()->Exif, upright);
    EXPECT_EQ(saved->JPEGSegments()->ColorProfile, source->JPEGSegments()->ColorProfile);
    EXPECT_TRUE(Prompter.Shown().empty());
    Close();
}

TEST_F(MainWindowEdit, TheFileLabelTellsTheEditedPictureAndTheSavedSize) {
    const QString a = Pics + "a.bmp";
    WriteMarked(a, 12, 5); // rows of 36 bytes; turned, of 15 padded to 16: the file grows
    const int64_t stored = QFileInfo(a).size();
    StartIn();
    const auto* label = Child<QLabel>("lblFile");
    // Builds the label text: a space, the path, two spaces, then width x height x bits and the
    // size from bytestostr, in parentheses.
    const auto text = [&](const char* dimensions, int64_t size) {
        return " " + a + "  (" + dimensions + ", " + bytestostr(size, true) + ")";
    };
    EXPECT_EQ(label->text(), text("12x5x24bit", stored));
    ASSERT_NO_FATAL_FAILURE(Rotate());
    // After the turn the dimensions are the new ones, but the size is still that of the file on
    // disk.
    EXPECT_EQ(label->text(), text("5x12x24bit", stored));
    ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_S, Qt::ControlModifier));
    const int64_t saved = QFileInfo(a).size();
    // Makes sure the sizes differ, so the label check below can tell the old size from the new
    // one.
    ASSERT_NE(saved, stored);
    EXPECT_EQ(label->text(), text("5x12x24bit", saved));
    EXPECT_EQ(label->toolTip(), a + "\n5x12x24bit, " + bytestostr(saved, true));
    Close();
}

TEST_F(MainWindowEdit, AFailedSaveKeepsTheFileAndTheChanges) {
    WriteMarked(Pics + "a.bmp", 40, 30); // a picture the failing writer is asked to write
    // With the .fail name, saving goes to TFailingWriter.
    ASSERT_TRUE(QFile::rename(Pics + "a.bmp", Pics + "a.fail"));
    const QByteArray before = ReadWholeFile(Pics + "a.fail");
    // The filter "*.*" is stored so that a.fail is listed despite its extension.
    Store("CurrentFilter", "*.*");
    StartIn();
    ASSERT_EQ(State().CurrentFile, Pics + "a.fail");
    ASSERT_NO_FATAL_FAILURE(Rotate());
    ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_S, Qt::ControlModifier));
    EXPECT_EQ(Prompter.ShownTexts(),
              QStringList{"Error encountered saving the file, " + Pics + "a.fail!"});
    EXPECT_EQ(ReadWholeFile(Pics + "a.fail"), before);
    EXPECT_TRUE(Model().ImageChanged());
    EXPECT_TRUE(Enabled("mkSave"));
    // Exactly one file remains, so the failed save left nothing else in the folder.
    EXPECT_EQ(QDir(Pics).entryList(QDir::Files), QStringList{"a.fail"}) << "no temporary file";
    Prompter.QueueAnswer(TPromptAnswer::No); // closing offers the changes once more
    Close();
    // The error is message 0. Message 1 is the changed-picture question asked on close, answered
    // No by the queued answer.
    EXPECT_EQ(Prompter.ShownTexts().value(1), EditMessages::HasChanged(Pics + "a.fail"));
}

TEST_F(MainWindowEdit, LeavingAChangedPictureAsksFirst) {
    using A = TPromptAnswer;
    // Each round writes fresh pictures and opens a new window. No must leave a.png as it was; Yes
    // must save it, so its bytes differ.
    for (const A answer : {A::No, A::Yes}) {
        SCOPED_TRACE(AnswerText(answer).toStdString());
        for (const char* name : {"a.png", "b.png"}) WriteMarked(Pics + name, 40, 30);
        const QByteArray before = ReadWholeFile(Pics + "a.png");
        StartIn();
        ASSERT_NO_FATAL_FAILURE(Rotate());
        Prompter.QueueAnswer(answer);
        ShowItem(1);
        EXPECT_EQ(Prompter.ShownTexts().value(0), EditMessages::HasChanged(Pics + "a.png"));
        EXPECT_EQ(ReadWholeFile(Pics + "a.png") == before, answer == A::No);
        // After either answer the model holds no change, because leaving either dropped or saved
        // it.
        EXPECT_FALSE(Model().ImageChanged());
        EXPECT_FALSE(Enabled("mkSave"));
        Close();
        // Clears the prompter so that the next round's message list starts empty.
        Prompter = {};
    }
}

TEST_F(MainWindowEdit, CancelledSaveAsLeavesTheShortcutsWorkingAndUndoShowsTheFile) {
    WriteMarked(Pics + "a.jpg", 40, 30);
    StartIn();
    ASSERT_NO_FATAL_FAILURE(Rotate());
    int asked = 0;
    // Takes the place of the file dialog. The proposed name is the current file, and returning
    // nullopt acts as a cancel.
    Window->Editing().OnAskSaveFile = [&](const QString& proposed) -> std::optional<QString> {
        EXPECT_EQ(proposed, Pics + "a.jpg");
        ++asked;
        return std::nullopt;
    };
    Trigger("mkSaveAs");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Model().ImageChanged());
    // Ctrl+Z must still reach the picture after the cancelled dialog; this is the shortcut check.
    ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_Z, Qt::ControlModifier));
    // Undo restores the 40-wide picture as it is stored.
    ASSERT_TRUE(RunUntil([&] { return Idle() && Shown().Width() == 40; }));
    EXPECT_FALSE(Enabled("mkSave"));
    EXPECT_FALSE(Enabled("mkUndo"));
    EXPECT_TRUE(Near(Shown().GetPixelColor(1, 1), Red)) << "as stored";
    EXPECT_TRUE(Prompter.Shown().empty());
    Close();
}

TEST_F(MainWindowEdit, SaveAsOntoAnotherFileReplacesItOnlyWhenAgreed) {
    for (const char* name : {"a.png", "b.png"}) WriteMarked(Pics + name, 40, 30);
    StartIn();
    const QByteArray before = ReadWholeFile(Pics + "b.png");
    // Always answers with b.png, so each save-as targets the existing file and asks before
    // replacing it.
    Window->Editing().OnAskSaveFile = [&](const QString&) { return Pics + "b.png"; };
    ASSERT_NO_FATAL_FAILURE(Rotate());
    Prompter.QueueAnswer(TPromptAnswer::No);
    Trigger("mkSaveAs");
    // After No, b.png is unchanged and the edit is still pending.
    EXPECT_EQ(ReadWholeFile(Pics + "b.png"), before);
    EXPECT_TRUE(Model().ImageChanged());
    Prompter.QueueAnswer(TPromptAnswer::Yes);
    Trigger("mkSaveAs");
    EXPECT_EQ(Decode(Pics + "b.png")->Width(), 30);
    EXPECT_FALSE(Model().ImageChanged());
    // The replace question was shown on both tries, with the same text.
    EXPECT_EQ(Prompter.ShownTexts(), QStringList(2, EditMessages::Replace(Pics + "b.png")));
    Close();
}

TEST_F(MainWindowEdit, TheCropDialogCutsTheShownPicture) {
    TPixelGraphic image;
    image.SetSizeAndFormat(400, 300, pf24Bit);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) image.SetPixelColor(x, y, (x & 0xFF) | (y & 0xFF) << 8);
    image.SaveToFile(FileOf(Pics + "a.bmp"));
    StartIn();
    // The single shot fires only once the dialog's modal loop runs. Trigger does not return until
    // the lambda has closed the dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<Tdlgcrop*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Cutting 10 from the left and 30 from the right of 400 leaves 360; cutting 20 and 40 from
        // 300 leaves 240. The new (0, 0) is the old (10, 20), which reads 10 | 20 << 8.
        dialog->SpnCropleft->setValue(10);
        dialog->SpnCroptop->setValue(20);
        dialog->SpnCropright->setValue(30);
        dialog->SpnCropbottom->setValue(40);
        dialog->accept();
    });
    Trigger("mkCrop");
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_EQ(Shown().Width(), 360);
    EXPECT_EQ(Shown().Height(), 240);
    EXPECT_EQ(Shown().GetPixelColor(0, 0), 10u | 20u << 8);
    EXPECT_TRUE(Model().ImageChanged());
    Prompter.QueueAnswer(TPromptAnswer::No);
    Close();
    EXPECT_EQ(Prompter.ShownTexts(), QStringList{EditMessages::HasChanged(Pics + "a.bmp")})
        << "asked at shutdown";
}

TEST_F(MainWindowEdit, TheBCGFilterBrightensTheShownPicture) {
    TPixelGraphic grey;
    grey.SetSizeAndFormat(30, 20, pf24Bit);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) grey.SetPixelColor(x, y, 0x646464);
    grey.SaveToFile(FileOf(Pics + "a.bmp"));
    StartIn();
    EXPECT_TRUE(Enabled("btnEffects"));
    QTimer::singleShot(0, [] {
        auto* form = dynamic_cast<TFilterDialogForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->Slider(0)->setValue(40); // Brightness
        form->OKButton()->click();
    });
    Trigger("mkBCG");
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    // The expected colour comes from the dialog's own filter at slider 40, so the test does not
    // restate the formula. The next check only makes sure that it brightens.
    const uint32_t brighter =
        Window->Editing().Effects().Dialog(feBCG).Filter().FilterColor(0x646464);
    ASSERT_GT(brighter & 0xFF, 0x64u);
    EXPECT_EQ(Shown().GetPixelColor(0, 0), brighter);
    EXPECT_EQ(Shown().GetPixelColor(29, 19), brighter);
    EXPECT_TRUE(Model().ImageChanged());
    EXPECT_TRUE(Enabled("mkUndo"));
    Prompter.QueueAnswer(TPromptAnswer::No);
    Close();
}

TEST_F(MainWindowEdit, ACancelledFilterLeavesSaveAndUndoOff) {
    WriteMarked(Pics + "a.png", 30, 20);
    StartIn();
    QTimer::singleShot(0, [] {
        auto* form = dynamic_cast<TFilterDialogForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->Slider(0)->setValue(40);
        // The form is rejected after the slider has been moved, so the moved slider must not reach
        // the picture.
        form->reject();
    });
    Trigger("mkBCG");
    // Checked straight after Trigger, which returns once the modal form has closed; nothing should
    // be running.
    EXPECT_TRUE(Idle());
    // (10, 10) lies outside the red block, so it must still be the original blue.
    EXPECT_EQ(Shown().GetPixelColor(10, 10), Blue);
    EXPECT_FALSE(Enabled("mkSave"));
    EXPECT_FALSE(Enabled("mkUndo"));
    Close();
}

} // namespace
