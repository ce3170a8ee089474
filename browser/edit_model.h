#pragma once
// The editing concern of the main window without widgets: the image-changed flag, the one
// dispatcher of the editing commands over an edit image that lives for one command, undo, save,
// save as and the question that protects unsaved changes. The window answers through the two
// small interfaces below; tests pass fakes and a scripted prompter.

#include "filter_effects.h"
#include "pg_image_types.h"
#include "pixel_graphic.h"

#include <QString>

#include <memory>
#include <optional>

class TPrompter;

enum class TEditCommand {
    Clipboard,
    Rotate90,
    Rotate270,
    RotateFlip,
    Resize,
    Crop,
    RedEye,
    Effect
};

struct TEditRequest {
    TEditCommand Command = TEditCommand::Clipboard;
    TFilterEffect Effect = feBCG; // for TEditCommand::Effect
};

// What the editing commands read and change of the image area.
class TEditDisplay {
public:
    virtual ~TEditDisplay() = default;
    // No load runs, an image is shown and there is a current file.
    virtual bool Editable() const = 0;
    virtual QString CurrentFile() const = 0;
    // The JPEG reduction of the shown picture, and whether the screen shows 256 colours or fewer.
    virtual int FastFactor() const = 0;
    virtual bool PaletteScreen() const = 0;
    // A copy of the shown picture; raises when it cannot be made.
    virtual std::unique_ptr<TPixelGraphic> CopyPicture() = 0;
    // Shows the picture in place of the shown one; raises when it cannot.
    virtual void InstallPicture(std::unique_ptr<TPixelGraphic> picture) = 0;
    // Enables or disables Undo and Save.
    virtual void ShowImageChanged(bool changed) = 0;
    // Around a command: the keys go off and the pointer is busy; afterwards the gauge is hidden,
    // the pointer and the keys come back and the picture is fitted or zoomed again.
    virtual void BeginCommand() = 0;
    virtual void EndCommand() = 0;
    // Shows the current file again from disk.
    virtual void ReloadCurrent() = 0;
    // Every thumbnail cache forgets the file.
    virtual void deletethumb(const QString& path) = 0;
    // A file was written beside the listed ones: the list is read again, keeping its position.
    virtual void RereadFolder() = 0;
};

// The dialogs, jobs and files behind the commands.
class TEditTools {
public:
    virtual ~TEditTools() = default;
    virtual void CopyToClipboard(TPixelGraphic& image) = 0;
    // The modal rotate-and-flip, resize and crop dialogs; true when they changed image.
    virtual bool RunDialog(TEditCommand command, TPixelGraphic& image) = 0;
    virtual std::optional<TPGRect> PickRedEyeArea(TPixelGraphic& image) = 0;
    // The corrected picture; nothing when the correction did not succeed (already told).
    virtual std::unique_ptr<TPixelGraphic> RemoveRedEye(const TPixelGraphic& image,
                                                        TPGRect area) = 0;
    // Work that goes on after the call returns; it ends with TEditModel::WorkEnded. False when
    // none started (a cancelled dialog).
    virtual bool StartRotation(TPixelGraphic& image, int angle) = 0;
    virtual bool StartEffect(TFilterEffect effect, const TPixelGraphic& image) = 0;
    // Stops that work and waits for it; its end is not reported.
    virtual void CancelWork() = 0;
    // Save as's file dialog with the proposed name; nothing after Cancel.
    virtual std::optional<QString> AskSaveFile(const QString& proposed) = 0;
    // Saves image to path by its extension; false when it failed, already told.
    virtual bool saveimage(TPixelGraphic& image, const QString& path) = 0;
    // The number of images the file holds; 0 when it cannot be read.
    virtual int ImageCount(const QString& path) = 0;
};

enum class TSaveResult { Saved, Cancelled, Failed };

namespace EditMessages {
inline const QString CommandError = QStringLiteral("er");
inline const QString ConvertError =
    QStringLiteral("Error converting this file into an saveable format");
inline const QString DatabaseError =
    QStringLiteral("Error encountered updating your database image");
inline const QString PaletteScreen = QStringLiteral(
    "You are currently in 256 color mode.  If you save your image now it will be reduced to this "
    "color depth!  Are you sure you want to continue?");
inline const QString FastDisplay = QStringLiteral(
    "You have the Fast display option enabled.  If you save this file it will be of lower "
    "quality than the original!  Are you sure you want to continue?");
QString HasChanged(const QString& path);
QString CannotSave(const QString& path);
QString SeveralImages(const QString& path, int count);
QString SaveFailed(const QString& path);
QString Replace(const QString& path);
} // namespace EditMessages

// Whether saveimage writes the file's own format: a writer or the JPEG branch for its exact
// extension, and none of the formats the program never saves to.
bool CanSaveInPlace(const QString& path);

class TEditModel {
public:
    TEditModel(TEditDisplay& display, TEditTools& tools, TPrompter& prompter);

    bool ImageChanged() const { return FChanged; }
    void SetImageChanged(bool changed);
    // A command holds the edit image: its work is still running.
    bool Running() const { return static_cast<bool>(FEditImage); }
    const TPixelGraphic* EditImage() const { return FEditImage.get(); }

    void imageeditbtnclick(const TEditRequest& request);
    // The end of work started by StartRotation or StartEffect; changed when it changed the edit
    // image.
    void WorkEnded(bool changed);
    // An effect's result takes the edit image's place.
    void ReplaceEditImage(std::unique_ptr<TPixelGraphic> picture);

    void mkUndoClick();
    void mkSaveClick();
    TSaveResult convertbtnClick();
    // Offers to save the changes before the picture is left; the image counts as unchanged after.
    // Work still running on the picture is given up first.
    void checksavechanges(const QString& path);
    bool displayconvertdlg(const QString& path);

private:
    void runCommand(const TEditRequest& request);
    void endCommand();
    void abandon();
    bool warnBeforeOverwrite(const QString& path);
    bool ask(const QString& text);

    TEditDisplay& FDisplay;
    TEditTools& FTools;
    TPrompter& FPrompter;
    bool FChanged = false;
    bool FRemembered = false;
    bool FWorking = false; // work started by the command goes on after it returned
    std::unique_ptr<TPixelGraphic> FEditImage;
};
