// The editing concern without widgets: the image-changed flag across the commands, errors on
// every way out, undo, save with its warnings, save as and the question before the picture is
// left, driven with a fake display, fake tools and a scripted prompter.

#include "edit_model.h"

#include "dlg_crop.h"
#include "platform_test_support.h"
#include "scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// A picture whose pixel (x, y) holds x in red and y in green, so a crop shows where it began.
std::unique_ptr<TPixelGraphic> Gradient(int w, int h) {
    auto image = std::make_unique<TPixelGraphic>();
    image->SetSizeAndFormat(w, h, pf24Bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->SetPixelColor(x, y, uint32_t(x & 0xFF) | (y & 0xFF) << 8);
    return image;
}

// Stands in for the display: tests set the public fields before a command and read them after, and
// the counters let ExpectBalanced pair every BeginCommand with an EndCommand.
class TFakeDisplay : public TEditDisplay {
public:
    bool Editable() const override { return CanEdit; }
    QString CurrentFile() const override { return File; }
    int FastFactor() const override { return Fast; }
    bool PaletteScreen() const override { return Palette; }
    // Throws before copying when CopyFails is set, which is how the error tests make the edit
    // image impossible to create; otherwise it returns a new graphic assigned from Shown.
    std::unique_ptr<TPixelGraphic> CopyPicture() override {
        if (CopyFails) throw std::runtime_error("no memory");
        auto copy = std::make_unique<TPixelGraphic>();
        copy->Assign(Shown.get());
        return copy;
    }
    // The throw comes before the move, so a failing install leaves Shown at the original 400-wide
    // picture the error tests check; Installed counts only installs that got through.
    void InstallPicture(std::unique_ptr<TPixelGraphic> picture) override {
        if (InstallFails) throw std::runtime_error("no memory");
        Shown = std::move(picture);
        ++Installed;
    }
    // ButtonsOn mirrors the last value pushed, and ExpectBalanced requires it to equal the model's
    // flag after each command.
    void ShowImageChanged(bool changed) override { ButtonsOn = changed; }
    void BeginCommand() override { ++Begun; }
    void EndCommand() override { ++Ended; }
    void ReloadCurrent() override { ++Reloads; }
    // Dropped thumbnails are kept in order, so the save tests can see one drop before a save and
    // another after a success.
    void deletethumb(const QString& path) override { Dropped << path; }
    void RereadFolder() override { ++Rereads; }

    bool CanEdit = true;
    QString File = "/pics/a.png";
    int Fast = 1;
    bool Palette = false;
    bool CopyFails = false, InstallFails = false;
    // The 400 by 300 gradient is the picture every command starts on; the crop and error tests
    // rest on these sizes.
    std::unique_ptr<TPixelGraphic> Shown = Gradient(400, 300);
    int Installed = 0, Begun = 0, Ended = 0, Reloads = 0, Rereads = 0;
    bool ButtonsOn = false;
    QStringList Dropped;
};

// Stands in for the dialogs, the worker and the file writer, with each answer taken from a public
// field and each call recorded for the tests.
class TFakeTools : public TEditTools {
public:
    void CopyToClipboard(TPixelGraphic& image) override { Clipboard = image.Width(); }
    // Every dialog command ends here, not only crop: the command is recorded first, even when it
    // then raises; without Margins the dialog counts as cancelled, and with them the image is
    // replaced by a crop of itself.
    bool RunDialog(TEditCommand command, TPixelGraphic& image) override {
        Dialogs.push_back(command);
        if (DialogRaises) throw std::runtime_error("broken");
        if (!Margins) return false;
        image.Assign(CroppedCopy(image, *Margins).get());
        return true;
    }
    std::optional<TPGRect> PickRedEyeArea(TPixelGraphic&) override { return RedEyeArea; }
    // A null result is a refused correction; a working one returns a gradient as large as the
    // area, so {0, 0, 7, 5} gives a 7 by 5 picture.
    std::unique_ptr<TPixelGraphic> RemoveRedEye(const TPixelGraphic&, TPGRect area) override {
        if (!RedEyeWorks) return nullptr;
        return Gradient(area.Right - area.Left, area.Bottom - area.Top);
    }
    // Always reports a start, so rotations leave the model running until the test calls WorkEnded.
    bool StartRotation(TPixelGraphic&, int angle) override {
        Angle = angle;
        return true;
    }
    // With EffectConfirmed left false, as in the flag cases, the effect dialog counts as
    // cancelled.
    bool StartEffect(TFilterEffect effect, const TPixelGraphic&) override {
        Effect = effect;
        return EffectConfirmed;
    }
    void CancelWork() override { ++Cancelled; }
    // The proposed name is kept for checking; an empty SaveAsChoice means the save-as dialog was
    // cancelled.
    std::optional<QString> AskSaveFile(const QString& proposed) override {
        Proposed = proposed;
        return SaveAsChoice;
    }
    // Writes nothing to disk: every attempt is recorded, and only paths listed in Failing report
    // failure.
    bool saveimage(TPixelGraphic&, const QString& path) override {
        Saved << path;
        return !Failing.contains(path);
    }
    // Paths without an entry report a single image, so the several-images warning appears only
    // where a test sets a count.
    int ImageCount(const QString& path) override { return Images.value(path, 1); }

    std::optional<TCropMargins> Margins; // the crop dialog's OK; Cancel when empty
    bool DialogRaises = false;
    std::optional<TPGRect> RedEyeArea;
    bool RedEyeWorks = false;
    bool EffectConfirmed = false;
    std::optional<TFilterEffect> Effect;
    int Angle = 0, Clipboard = 0, Cancelled = 0;
    std::vector<TEditCommand> Dialogs;
    std::optional<QString> SaveAsChoice, Proposed;
    QStringList Saved, Failing;
    QMap<QString, int> Images;
};

// Model keeps references to the three fakes declared above it, so they are built first; the tests
// reset them by assigning a fresh fake into the same object, never by replacing it.
class EditModel : public ::testing::Test {
protected:
    TFakeDisplay Display;
    TFakeTools Tools;
    TScriptedPrompter Prompter;
    TEditModel Model{Display, Tools, Prompter};

    void Changed(bool changed) { Model.SetImageChanged(changed); }
    // Every command restores the keys and the pointer it took.
    void ExpectBalanced() {
        EXPECT_FALSE(Model.Running());
        EXPECT_EQ(Display.Begun, Display.Ended);
        EXPECT_EQ(Display.ButtonsOn, Model.ImageChanged()) << "Undo and Save follow the flag";
    }
};

// A null Script leaves the tools at their defaults: no margins, no red-eye area and no confirmed
// effect, so each dialog counts as cancelled.
struct TFlagCase {
    const char* Name;
    TEditCommand Command;
    bool ChangedBefore;
    std::function<void(TFakeTools&)> Script;
    bool ChangedAfter;
    int Installed;
};

TEST_F(EditModel, TheFlagFollowsWhatTheCommandDid) {
    // Five pixels off each side turn the 400 by 300 picture into 390 by 290.
    const TCropMargins some{5, 5, 5, 5};
    const TFlagCase cases[] = {
        {"clipboard on an unchanged picture", TEditCommand::Clipboard, false, {}, false, 0},
        {"clipboard on a changed picture", TEditCommand::Clipboard, true, {}, true, 0},
        {"crop OK", TEditCommand::Crop, false, [&](TFakeTools& t) { t.Margins = some; }, true, 1},
        {"resize cancelled on a changed picture", TEditCommand::Resize, true, {}, true, 0},
        {"rotate and flip cancelled", TEditCommand::RotateFlip, false, {}, false, 0},
        {"red-eye area cancelled", TEditCommand::RedEye, false, {}, false, 0},
        {"red-eye correction refused", TEditCommand::RedEye, false,
         [](TFakeTools& t) {
             // An area is picked but RedEyeWorks stays false, so RemoveRedEye returns null; the
             // case still expects one install and the flag set.
             t.RedEyeArea = TPGRect{1, 1, 9, 9};
         },
         true, 1},
        {"effect dialog cancelled on a changed picture", TEditCommand::Effect, true, {}, true, 0},
    };
    // The prompter is not reset between cases; none of them may show anything, which is checked
    // once after the loop.
    for (const TFlagCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Display = {};
        Tools = {};
        Changed(c.ChangedBefore);
        if (c.Script) c.Script(Tools);
        Model.imageeditbtnclick({c.Command, feHSV});
        EXPECT_EQ(Model.ImageChanged(), c.ChangedAfter);
        EXPECT_EQ(Display.Installed, c.Installed);
        // Even a cancelled command begins exactly one command, and ExpectBalanced checks that it
        // also ended.
        EXPECT_EQ(Display.Begun, 1);
        ExpectBalanced();
    }
    EXPECT_TRUE(Prompter.Shown().empty());
}

TEST_F(EditModel, CropTakesTheRectangleTheMarginsLeave) {
    // From 400 by 300 these margins leave 400 - 10 - 30 = 360 by 300 - 20 - 40 = 240, and the new
    // origin is the old pixel (10, 20).
    Tools.Margins = TCropMargins{.Top = 20, .Left = 10, .Right = 30, .Bottom = 40};
    Model.imageeditbtnclick({TEditCommand::Crop});
    ASSERT_EQ(Display.Installed, 1);
    EXPECT_EQ(Display.Shown->Width(), 360);
    EXPECT_EQ(Display.Shown->Height(), 240);
    EXPECT_EQ(Display.Shown->GetPixelColor(0, 0), 10u | 20u << 8);
    EXPECT_EQ(Display.Shown->GetPixelColor(359, 239), 113u | 3u << 8) << "(369, 259) mod 256";
    EXPECT_TRUE(Model.ImageChanged());
    ExpectBalanced();
}

TEST_F(EditModel, ACorrectedRedEyeReplacesTheEditImage) {
    // The area is 7 wide, so the shown width proves the corrected image, not the 400-wide
    // original, was installed.
    Tools.RedEyeArea = TPGRect{0, 0, 7, 5};
    Tools.RedEyeWorks = true;
    Model.imageeditbtnclick({TEditCommand::RedEye});
    EXPECT_EQ(Display.Shown->Width(), 7);
    EXPECT_TRUE(Model.ImageChanged());
}

TEST_F(EditModel, WorkOnTheWorkerHoldsTheEditImageUntilItEnds) {
    struct TCase {
        const char* Name;
        TEditRequest Request;
        bool Result; // a replacement arrives, or the work is cancelled
    };
    // Rotations and effects hand work to the worker: the command returns with the model running
    // and ends only when the test calls WorkEnded.
    for (const TCase& c : {TCase{"rotate 90", {TEditCommand::Rotate90}, true},
                           TCase{"rotate 270 cancelled", {TEditCommand::Rotate270}, false},
                           TCase{"effect applied", {TEditCommand::Effect, feBCG}, true},
                           TCase{"effect apply cancelled", {TEditCommand::Effect, feBCG}, false}}) {
        SCOPED_TRACE(c.Name);
        Display = {};
        Tools = {};
        // Confirms the effect dialog so the effect cases start work instead of ending as
        // cancelled.
        Tools.EffectConfirmed = true;
        Changed(false);
        Model.imageeditbtnclick(c.Request);
        ASSERT_TRUE(Model.Running());
        EXPECT_EQ(Display.Ended, 0) << "the keys stay off while it runs";
        // Another command waits for it.
        Model.imageeditbtnclick({TEditCommand::Crop});
        EXPECT_TRUE(Tools.Dialogs.empty());
        const bool effect = c.Request.Command == TEditCommand::Effect;
        // An effect's result arrives through ReplaceEditImage before WorkEnded, which is then
        // given false, so for effects the replacement alone decides the install; rotations pass
        // their outcome straight to WorkEnded.
        if (effect && c.Result) Model.ReplaceEditImage(Gradient(12, 13));
        Model.WorkEnded(!effect && c.Result);
        EXPECT_EQ(Model.ImageChanged(), c.Result);
        EXPECT_EQ(Display.Installed, c.Result ? 1 : 0);
        if (effect && c.Result) {
            EXPECT_EQ(Display.Shown->Width(), 12);
        }
        ExpectBalanced();
    }
    // Tools is reset on each pass, so only the last case's calls remain: an effect, which never
    // set an angle.
    EXPECT_EQ(Tools.Angle, 0) << "the last case was an effect";
    EXPECT_EQ(Tools.Effect, feBCG);
}

TEST_F(EditModel, LeavingThePictureGivesUpWorkStillRunning) {
    // The picture is already changed before the rotation starts, so leaving has unsaved changes to
    // offer while work is still running.
    Changed(true);
    Model.imageeditbtnclick({TEditCommand::Rotate90});
    ASSERT_TRUE(Model.Running());
    Prompter.QueueAnswer(TPromptAnswer::No);
    // Leaving cancels the running work once and asks the has-changed question; No discards the
    // changes.
    Model.checksavechanges(Display.File);
    EXPECT_EQ(Tools.Cancelled, 1);
    EXPECT_EQ(Prompter.ShownTexts(), QStringList{EditMessages::HasChanged(Display.File)})
        << "the changes from before the rotation are offered";
    Model.WorkEnded(true); // a late end changes nothing
    EXPECT_EQ(Display.Installed, 0);
    EXPECT_FALSE(Model.ImageChanged());
    ExpectBalanced();
}

TEST_F(EditModel, ErrorsSayErAndKeepTheFlag) {
    struct TCase {
        const char* Name;
        std::function<void(TFakeDisplay&, TFakeTools&)> Break;
    };
    // Three ways to break a crop, each tried on an unchanged and a changed picture: every run must
    // show the single message er, keep the flag as it was and leave the original 400-wide picture
    // shown.
    for (const TCase& c :
         {TCase{"the edit image cannot be made",
                [](TFakeDisplay&d, TFakeTools&) { d.CopyFails = true; }},
          TCase{"it cannot be put back",
                [](TFakeDisplay&d, TFakeTools&t) {
                    d.InstallFails = true;
                    // The dialog must succeed for the failing install to be reached, hence the
                    // margins.
                    t.Margins = TCropMargins{1, 1, 1, 1};
                }},
          TCase{"the dialog raises", [](TFakeDisplay&, TFakeTools&t) { t.DialogRaises = true; }}}) {
        for (const bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (before ? ", changed before" : ""));
            Display = {};
            Tools = {};
            // The prompter is reset too, since each run checks the whole list of shown texts.
            Prompter = {};
            Changed(before);
            c.Break(Display, Tools);
            Model.imageeditbtnclick({TEditCommand::Crop});
            EXPECT_EQ(Prompter.ShownTexts(), QStringList{"er"});
            EXPECT_EQ(Model.ImageChanged(), before);
            EXPECT_EQ(Display.Shown->Width(), 400);
            ExpectBalanced();
        }
    }
}

// With no editable picture, crop, save and save-as all return before touching a tool or beginning
// a command, even though the flag is set and margins are ready.
TEST_F(EditModel, NothingRunsWithoutAPictureToEdit) {
    Display.CanEdit = false;
    Tools.Margins = TCropMargins{1, 1, 1, 1};
    Model.imageeditbtnclick({TEditCommand::Crop});
    Changed(true);
    Model.mkSaveClick();
    EXPECT_EQ(Model.convertbtnClick(), TSaveResult::Cancelled);
    EXPECT_TRUE(Tools.Dialogs.empty());
    EXPECT_TRUE(Tools.Saved.isEmpty());
    EXPECT_FALSE(Tools.Proposed);
    EXPECT_EQ(Display.Begun, 0);
}

TEST_F(EditModel, UndoReloadsTheFileAndTurnsUndoAndSaveOff) {
    Model.mkUndoClick();
    EXPECT_EQ(Display.Reloads, 0) << "nothing to undo";
    Changed(true);
    // A changed picture is undone by reloading the file, which also clears the flag and turns the
    // buttons off.
    Model.mkUndoClick();
    EXPECT_EQ(Display.Reloads, 1);
    EXPECT_FALSE(Model.ImageChanged());
    EXPECT_FALSE(Display.ButtonsOn);
}

TEST(CanSaveInPlace, MeansAWriterForTheExactExtension) {
    struct TCase {
        const char* Path;
        bool Saveable;
    };
    // Extensions match without regard to case (JPE, TIFF), and only exact extensions count: ppm is
    // saveable but pnm is not, nor is a path without an extension.
    for (const TCase& c : {TCase{"/p/a.jpg", true},
                           {"/p/a.JPE", true},
                           {"/p/a.jpeg", true},
                           {"/p/a.png", true},
                           {"/p/a.tif", true},
                           {"/p/a.TIFF", true},
                           {"/p/a.bmp", true},
                           {"/p/a.ppm", true},
                           {"/p/a.tga", true},
                           {"/p/a.gif", false},
                           {"/p/a.pcx", false},
                           {"/p/a.ico", false},
                           {"/p/a.wmf", false},
                           {"/p/a.x", false},
                           {"/p/a.rle", false},
                           {"/p/a.pnm", false},
                           {"/p/noextension", false}}) {
        EXPECT_EQ(CanSaveInPlace(c.Path), c.Saveable) << c.Path;
    }
}

// One visit to checksavechanges on a changed picture: the display and tool setup, the answers in
// the order the prompts consume them, and the expected prompts, save attempts (failed ones
// included) and dropped thumbnails.
struct TLeaveCase {
    const char* Name;
    QString File;
    int Fast;
    bool Palette;
    int Images;
    QStringList Failing; // the saves that fail
    std::vector<TPromptAnswer> Answers;
    std::optional<QString> SaveAs; // Save as's dialog
    QStringList Shown;
    QStringList Saved;
    QStringList Dropped;
};

TEST_F(EditModel, LeavingAChangedPictureOffersToSaveIt) {
    using A = TPromptAnswer;
    namespace M = EditMessages;
    const QString png = "/pics/a.png", gif = "/pics/a.gif", jpg = "/pics/a.jpg",
                  tif = "/pics/a.tif", other = "/pics/b.png";
    // The questions come in a fixed order: first whether to save (for a GIF, that it cannot be
    // saved in place), then one warning for a fast load, a palette screen, several images or a
    // failed save; only a completed save drops a thumbnail.
    const TLeaveCase cases[] = {
        {"saved", png, 1, false, 1, {}, {A::Yes}, {}, {M::HasChanged(png)}, {png}, {png}},
        {"discarded", png, 1, false, 1, {}, {A::No}, {}, {M::HasChanged(png)}, {}, {}},
        {"GIF, No discards", gif, 1, false, 1, {}, {A::No}, {}, {M::CannotSave(gif)}, {}, {}},
        {"GIF saved to a new type",
         gif,
         1,
         false,
         1,
         {},
         {A::Yes},
         other,
         {M::CannotSave(gif)},
         {other},
         {other}},
        {"GIF, the new file fails",
         gif,
         1,
         false,
         1,
         {other},
         {A::Yes},
         other,
         {M::CannotSave(gif), M::DatabaseError},
         {other},
         {}},
        {"fast load, Cancel",
         jpg,
         2,
         false,
         1,
         {},
         {A::Yes, A::Cancel},
         {},
         {M::HasChanged(jpg), M::FastDisplay},
         {},
         {}},
        {"fast load, OK",
         jpg,
         4,
         false,
         1,
         {},
         {A::Yes, A::OK},
         {},
         {M::HasChanged(jpg), M::FastDisplay},
         {jpg},
         {jpg}},
        {"palette screen, Cancel",
         png,
         1,
         true,
         1,
         {},
         {A::Yes, A::Cancel},
         {},
         {M::HasChanged(png), M::PaletteScreen},
         {},
         {}},
        {"three images, Cancel",
         tif,
         1,
         false,
         3,
         {},
         {A::Yes, A::Cancel},
         {},
         {M::HasChanged(tif), M::SeveralImages(tif, 3)},
         {},
         {}},
        {"failed, No",
         png,
         1,
         false,
         1,
         {png},
         {A::Yes, A::No},
         {},
         {M::HasChanged(png), M::SaveFailed(png)},
         {png},
         {}},
        {"failed, saved to another file",
         png,
         1,
         false,
         1,
         {png},
         {A::Yes, A::Yes},
         other,
         {M::HasChanged(png), M::SaveFailed(png)},
         {png, other},
         {other}},
        {"failed, another file cancelled",
         png,
         1,
         false,
         1,
         {png},
         {A::Yes, A::Yes},
         {},
         {M::HasChanged(png), M::SaveFailed(png)},
         {png},
         {}},
    };
    for (const TLeaveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Display = {};
        Tools = {};
        Prompter = {};
        Display.File = c.File;
        Display.Fast = c.Fast;
        Display.Palette = c.Palette;
        Tools.Images[c.File] = c.Images;
        Tools.Failing = c.Failing;
        Tools.SaveAsChoice = c.SaveAs;
        // Pending must reach zero, so every case consumes exactly the answers it queues.
        for (A answer : c.Answers) Prompter.QueueAnswer(answer);
        Changed(true);
        Model.checksavechanges(c.File);
        EXPECT_EQ(Prompter.ShownTexts(), c.Shown);
        EXPECT_EQ(Tools.Saved, c.Saved);
        EXPECT_EQ(Display.Dropped, c.Dropped);
        EXPECT_EQ(Prompter.Pending(), 0u);
        // Whatever was answered, leaving the picture clears the flag, even after a cancelled
        // warning or a failed save.
        EXPECT_FALSE(Model.ImageChanged());
        ExpectBalanced();
    }
}

TEST_F(EditModel, SaveAsksTheWarningsFirstAndKeepsTheChangesOnCancelOrFailure) {
    using A = TPromptAnswer;
    struct TCase {
        const char* Name;
        int Fast;
        bool Fails;
        std::vector<A> Answers;
        bool Saved, ChangedAfter;
        QStringList Dropped;
    };
    const QString file = "/pics/a.jpg";
    // A plain save drops the thumbnail before and after; Cancel at the fast-display warning saves
    // nothing and keeps the changes; a failed save drops only before and keeps the flag set.
    for (const TCase& c : {TCase{"plain", 1, false, {}, true, false, {file, file}},
                           TCase{"fast, Cancel", 2, false, {A::Cancel}, false, true, {}},
                           TCase{"fast, OK", 2, false, {A::OK}, true, false, {file, file}},
                           TCase{"the save fails", 1, true, {}, true, true, {file}}}) {
        SCOPED_TRACE(c.Name);
        Display = {};
        Tools = {};
        Prompter = {};
        Display.File = file;
        Display.Fast = c.Fast;
        if (c.Fails) Tools.Failing << file;
        for (A answer : c.Answers) Prompter.QueueAnswer(answer);
        Changed(true);
        Model.mkSaveClick();
        EXPECT_EQ(Tools.Saved.contains(file), c.Saved);
        EXPECT_EQ(Model.ImageChanged(), c.ChangedAfter);
        EXPECT_EQ(Display.Dropped, c.Dropped) << "before the save, and after a success";
        EXPECT_EQ(Prompter.Pending(), 0u);
        ExpectBalanced();
    }
}

TEST_F(EditModel, SaveAsReplacesOnlyWhatTheUserAgreedTo) {
    // Real files are used here, since whether the replace question comes depends on what exists on
    // disk.
    QTemporaryDir folder;
    const QString current = folder.filePath("a.png"), existing = folder.filePath("b.png");
    WriteWholeFile(current, "a");
    WriteWholeFile(existing, "b");
    // The sub folder must exist so that the spelling sub/../a.png names an existing path leading
    // back to a.png.
    QDir().mkdir(folder.filePath("sub"));
    const QString sameFile = folder.filePath("sub/../a.png");
    using A = TPromptAnswer;
    struct TCase {
        const char* Name;
        std::optional<QString> Chosen;
        std::vector<A> Answers;
        TSaveResult Result;
        QStringList Shown;
    };
    for (const TCase& c :
         {TCase{"cancelled", {}, {}, TSaveResult::Cancelled, {}},
          TCase{"a new file", folder.filePath("c.png"), {}, TSaveResult::Saved, {}},
          TCase{"replace refused",
                existing,
                {A::No},
                TSaveResult::Cancelled,
                {EditMessages::Replace(existing)}},
          TCase{"replace agreed",
                existing,
                {A::Yes},
                TSaveResult::Saved,
                {EditMessages::Replace(existing)}},
          TCase{"the current file under another spelling",
                sameFile,
                {A::Cancel},
                TSaveResult::Cancelled,
                {EditMessages::FastDisplay}}}) {
        SCOPED_TRACE(c.Name);
        Display = {};
        Tools = {};
        Prompter = {};
        Display.File = current;
        // Fast is 2 in every case, yet only the current file under another spelling brings the
        // fast-display warning, as a save in place; the other names get the replace question or
        // none.
        Display.Fast = 2;
        Tools.SaveAsChoice = c.Chosen;
        for (A answer : c.Answers) Prompter.QueueAnswer(answer);
        Changed(true);
        EXPECT_EQ(Model.convertbtnClick(), c.Result);
        // The dialog always proposes the current file's name, even when a case then cancels it.
        EXPECT_EQ(Tools.Proposed, current);
        EXPECT_EQ(Prompter.ShownTexts(), c.Shown);
        const bool saved = c.Result == TSaveResult::Saved;
        EXPECT_EQ(Tools.Saved, saved ? QStringList{*c.Chosen} : QStringList{});
        EXPECT_EQ(Model.ImageChanged(), !saved);
        // A completed save-as rereads the folder once and clears the flag; a cancelled one keeps
        // the changes.
        EXPECT_EQ(Display.Rereads, saved ? 1 : 0);
        EXPECT_EQ(ReadWholeFile(existing), "b") << "the fake writes nothing, so nothing may";
        ExpectBalanced();
    }
}

} // namespace
