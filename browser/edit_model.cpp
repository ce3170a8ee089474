/*
 * TEditModel runs each edit on a copy of the shown picture (FEditImage), and the display gets the
 * copy back only when the command changed it. FRemembered keeps the changed flag found at the
 * start, so a command that changes nothing restores it. Rotation and effects run on after the call
 * with FWorking set, and they end through WorkEnded or abandon; these are what release the
 * display's command state. The save paths ask the overwrite warnings first, then write a fresh
 * copy of the display's picture through displayconvertdlg.
 */
#include "edit_model.h"

#include "format_registry.h"
#include "prompter.h"
#include "safe_file.h"

#include <QFileInfo>
#include <QStringList>

#include <exception>

namespace {

// Keys, pointer and gauge come back on every way out of a command.
class TCommandScope {
public:
    // Begins the command on construction; the destructor ends it unless Release was called.
    explicit TCommandScope(TEditDisplay& display) : FDisplay(display) { FDisplay.BeginCommand(); }
    ~TCommandScope() {
        if (FActive) FDisplay.EndCommand();
    }
    TCommandScope(const TCommandScope&) = delete;
    TCommandScope& operator=(const TCommandScope&) = delete;
    // The command goes on after the call: its end restores them.
    void Release() { FActive = false; }

private:
    TEditDisplay& FDisplay;
    bool FActive = true;
};

// Compared with the suffix upper-cased and without its dot.
bool IsJpegExtension(const QString& extension) {
    return extension == "JPG" || extension == "JPE" || extension == "JPEG";
}

} // namespace

namespace EditMessages {

QString HasChanged(const QString& path) {
    return "The image, " + path + " has changed.  Do you want to save your changes?";
}

QString CannotSave(const QString& path) {
    return "The image, " + path +
           " has changed.  However the file is of a format which Glimmet cannot save to.  Would "
           "you like to save your changes to a new file type?";
}

QString SeveralImages(const QString& path, int count) {
    return "The file, " + path + " holds " + QString::number(count) +
           " images.  If you save it now only the image shown will be kept!  Are you sure you "
           "want to continue?";
}

QString SaveFailed(const QString& path) {
    return "The image, " + path +
           " could not be saved.  Do you want to save your changes to another file?";
}

QString Replace(const QString& path) {
    return "Are you sure you want to replace the file:" + path;
}

} // namespace EditMessages

// The never list wins over any registered writer, and JPEG is accepted without the registry:
// "a.gif" gives false, "a.jpe" true, and a file with no suffix false.
bool CanSaveInPlace(const QString& path) {
    // Formats that load but that the program never writes back.
    static const QStringList never{"PCX", "GIF", "WMF", "ICO", "EMF",
                                   "GLM", "PIX", "QTE", "X",   "XXX"};
    const QString extension = QFileInfo(path).suffix().toUpper();
    if (extension.isEmpty() || never.contains(extension)) return false;
    if (IsJpegExtension(extension)) return true;
    for (const auto& writer : PGRegistry().Writers())
        if (QString::fromStdString(writer->Extension).toUpper() == extension) return true;
    return false;
}

TEditModel::TEditModel(TEditDisplay& display, TEditTools& tools, TPrompter& prompter)
    : FDisplay(display), FTools(tools), FPrompter(prompter) {}

void TEditModel::SetImageChanged(bool changed) {
    FChanged = changed;
    FDisplay.ShowImageChanged(changed);
}

// The flag is cleared so that only this command's change sets it. Any exception drops the copy and
// restores the earlier flag.
void TEditModel::imageeditbtnclick(const TEditRequest& request) {
    if (Running() || !FDisplay.Editable()) return;
    TCommandScope scope(FDisplay);
    FRemembered = FChanged;
    SetImageChanged(false);
    try {
        FEditImage = FDisplay.CopyPicture();
        runCommand(request);
    } catch (const std::exception&) {
        FEditImage.reset();
        FWorking = false;
        SetImageChanged(FRemembered);
        FPrompter.Message(TPromptKind::Error, EditMessages::CommandError);
        return;
    }
    // A command still working keeps the keys, pointer and gauge in command state until WorkEnded
    // or abandon.
    if (FWorking) return scope.Release();
    endCommand();
}

// Red-eye marks the image changed once an area is picked, even when RemoveRedEye returns no
// picture. The clipboard copy never changes it.
void TEditModel::runCommand(const TEditRequest& request) {
    TPixelGraphic& image = *FEditImage;
    switch (request.Command) {
    case TEditCommand::Clipboard:
        FTools.CopyToClipboard(image);
        break;
    case TEditCommand::RotateFlip:
    case TEditCommand::Resize:
    case TEditCommand::Crop:
        if (FTools.RunDialog(request.Command, image)) SetImageChanged(true);
        break;
    case TEditCommand::RedEye:
        if (const std::optional<TPGRect> area = FTools.PickRedEyeArea(image)) {
            SetImageChanged(true);
            if (auto corrected = FTools.RemoveRedEye(image, *area))
                FEditImage = std::move(corrected);
        }
        break;
    case TEditCommand::Rotate90:
    case TEditCommand::Rotate270:
        FWorking =
            FTools.StartRotation(image, request.Command == TEditCommand::Rotate90 ? 90 : 270);
        break;
    case TEditCommand::Effect:
        FWorking = FTools.StartEffect(request.Effect, image);
        break;
    }
}

// Ignored once abandon has cleared FWorking, so a late result changes nothing. Calling EndCommand
// here matches the scope released in imageeditbtnclick.
void TEditModel::WorkEnded(bool changed) {
    if (!FWorking) return;
    FWorking = false;
    if (changed) SetImageChanged(true);
    endCommand();
    FDisplay.EndCommand();
}

// Only accepted while a command is working; a null picture is ignored.
void TEditModel::ReplaceEditImage(std::unique_ptr<TPixelGraphic> picture) {
    if (!FWorking || !picture) return;
    FEditImage = std::move(picture);
    SetImageChanged(true);
}

// Puts a changed edit image back into the display, or restores the flag the command found.
void TEditModel::endCommand() {
    // The edit image is moved out first, so it is empty afterwards on every path. With earlier
    // unsaved changes and no change now, the flag goes back to true.
    std::unique_ptr<TPixelGraphic> image = std::move(FEditImage);
    if (!FChanged) return SetImageChanged(FRemembered);
    try {
        FDisplay.InstallPicture(std::move(image));
    } catch (const std::exception&) {
        SetImageChanged(FRemembered);
        FPrompter.Message(TPromptKind::Error, EditMessages::CommandError);
    }
}

// The picture is about to be left: the work's result would land on another one.
void TEditModel::abandon() {
    // Cancels the tools' work, drops the copy and restores the flag, then ends the command state
    // that the released scope left open.
    if (!FWorking) return;
    FWorking = false;
    FTools.CancelWork();
    FEditImage.reset();
    SetImageChanged(FRemembered);
    FDisplay.EndCommand();
}

// The flag is cleared before the reload, so the reloaded picture counts as unchanged.
void TEditModel::mkUndoClick() {
    if (Running() || !FChanged) return;
    SetImageChanged(false);
    FDisplay.ReloadCurrent();
}

// The thumbnail is deleted once the warnings are accepted, and deleted again after a successful
// save.
void TEditModel::mkSaveClick() {
    if (Running() || !FChanged || !FDisplay.Editable()) return;
    const TCommandScope scope(FDisplay);
    const QString file = FDisplay.CurrentFile();
    if (!warnBeforeOverwrite(file)) return;
    FDisplay.deletethumb(file);
    if (!displayconvertdlg(file)) return;
    SetImageChanged(false);
    FDisplay.deletethumb(file);
}

// Refusing any question gives Cancelled; only a failed write gives Failed. The folder is reread
// because the chosen file may be new to it.
TSaveResult TEditModel::convertbtnClick() {
    if (Running() || !FDisplay.Editable()) return TSaveResult::Cancelled;
    const TCommandScope scope(FDisplay);
    const QString current = FDisplay.CurrentFile();
    const std::optional<QString> chosen = FTools.AskSaveFile(current);
    if (!chosen) return TSaveResult::Cancelled;
    // Nothing is deleted first: the save replaces the file only once it is completely written.
    if (IsSameFile(*chosen, current)) {
        if (!warnBeforeOverwrite(*chosen)) return TSaveResult::Cancelled;
    } else if (QFileInfo::exists(*chosen) &&
               FPrompter.Question(TPromptKind::Confirmation, EditMessages::Replace(*chosen),
                                  {TPromptAnswer::Yes, TPromptAnswer::No}) != TPromptAnswer::Yes) {
        return TSaveResult::Cancelled;
    }
    if (!displayconvertdlg(*chosen)) return TSaveResult::Failed;
    SetImageChanged(false);
    FDisplay.deletethumb(*chosen);
    FDisplay.RereadFolder();
    return TSaveResult::Saved;
}

// For a format that cannot be saved in place, the user is offered a new file type; a failed save
// there is reported with DatabaseError.
void TEditModel::checksavechanges(const QString& path) {
    abandon();
    if (!FChanged || Running()) return;
    // The picture is left whatever the answers; what it shows stays until it is saved or gone.
    SetImageChanged(false);
    const std::vector<TPromptAnswer> yesNo{TPromptAnswer::Yes, TPromptAnswer::No};
    if (!CanSaveInPlace(path)) {
        if (FPrompter.Question(TPromptKind::Confirmation, EditMessages::CannotSave(path), yesNo) ==
                TPromptAnswer::Yes &&
            convertbtnClick() == TSaveResult::Failed)
            FPrompter.Message(TPromptKind::Error, EditMessages::DatabaseError);
        return;
    }
    if (FPrompter.Question(TPromptKind::Confirmation, EditMessages::HasChanged(path), yesNo) !=
            TPromptAnswer::Yes ||
        !warnBeforeOverwrite(path))
        return;
    if (displayconvertdlg(path)) return FDisplay.deletethumb(path);
    // The error is told; the changes get a second chance in another file.
    if (FPrompter.Question(TPromptKind::Confirmation, EditMessages::SaveFailed(path), yesNo) ==
        TPromptAnswer::Yes)
        convertbtnClick();
}

// When the copy throws or comes back empty, ConvertError is shown and nothing is written.
bool TEditModel::displayconvertdlg(const QString& path) {
    std::unique_ptr<TPixelGraphic> image;
    try {
        image = FDisplay.CopyPicture();
    } catch (const std::exception&) {
        image.reset();
    }
    if (!image) {
        FPrompter.Message(TPromptKind::Error, EditMessages::ConvertError);
        return false;
    }
    return FTools.saveimage(*image, path);
}

// What writing over the shown file loses: the colours of a palette screen, the size of a fast
// load, the other images of the file. Each is asked; Cancel saves nothing.
bool TEditModel::warnBeforeOverwrite(const QString& path) {
    // A FastFactor of 2 or more means the picture was decoded reduced, so saving would keep only
    // the smaller size.
    if (FDisplay.PaletteScreen() && !ask(EditMessages::PaletteScreen)) return false;
    if (FDisplay.FastFactor() >= 2 && !ask(EditMessages::FastDisplay)) return false;
    // A count of 0 or 1 asks nothing.
    const int count = FTools.ImageCount(path);
    return count <= 1 || ask(EditMessages::SeveralImages(path, count));
}

// Only OK counts as consent; Cancel or any other answer refuses.
bool TEditModel::ask(const QString& text) {
    return FPrompter.Question(TPromptKind::Warning, text,
                              {TPromptAnswer::OK, TPromptAnswer::Cancel}) == TPromptAnswer::OK;
}
