// The main window's editing commands, undo, save and save as: the edit model acting on the
// image area, the Edit menu's enabling and the editing drop-downs.

#include "frm_main.h"

#include "convert_dlg.h"
#include "dlg_crop.h"
#include "dlg_resize.h"
#include "dlg_rotate.h"
#include "effect_pane_preview.h"
#include "format_registry.h"
#include "main_commands.h"
#include "pg_clipboard.h"
#include "pg_image.h"
#include "prompter.h"
#include "red_eye.h"
#include "safe_file.h"
#include "save_as_dialog.h"
#include "thumb_dimensions.h"
#include "thumb_grid.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

#include <cstring>
#include <stdexcept>

namespace {

struct TEditName {
    const char* Name;
    TEditRequest Request;
};

// Every command routed through imageeditbtnclick needs an entry here, or EditRequestOf throws; the
// effect entries also name the filter the request carries.
constexpr TEditName EditCommands[] = {
    {"mkClipboard", {TEditCommand::Clipboard}},
    {"btnrotate90", {TEditCommand::Rotate90}},
    {"btnrotate270", {TEditCommand::Rotate270}},
    {"mkRotate", {TEditCommand::RotateFlip}},
    {"mkResize", {TEditCommand::Resize}},
    {"mkCrop", {TEditCommand::Crop}},
    {"mkRedEye", {TEditCommand::RedEye}},
    {"mkBCG", {TEditCommand::Effect, feBCG}},
    {"mkHSV", {TEditCommand::Effect, feHSV}},
    {"mkRGB", {TEditCommand::Effect, feRGB}},
    {"mkGreyScale", {TEditCommand::Effect, feGrayScale}},
    {"mkSharpen", {TEditCommand::Effect, feSharpen}},
    {"mkSmooth", {TEditCommand::Effect, feSmooth}},
    {"mkContour", {TEditCommand::Effect, feContour}},
};

// A linear search by string comparison; an unknown name counts as a programming error and throws a
// logic_error rather than returning some default request.
TEditRequest EditRequestOf(const char* name) {
    for (const TEditName& command : EditCommands)
        if (std::strcmp(command.Name, name) == 0) return command.Request;
    throw std::logic_error(std::string("not an editing command: ") + name);
}

// The items of the Edit menu and the editing drop-down that need a picture to work on.
constexpr const char* PictureCommands[] = {
    "mkOpenInEditor", "mkClipboard", "mkRotate",    "mkCrop",    "mkResize", "mkRedEye", "mkBCG",
    "mkHSV",          "mkRGB",       "mkGreyScale", "mkSharpen", "mkSmooth", "mkContour"};

// True only when the name is found in MainCommands and its Handler is set; a name missing from
// that list gives false, so mnuEditClick keeps its action disabled.
bool HasHandler(const char* name) {
    for (const TCommand& command : MainCommands())
        if (std::strcmp(command.Name, name) == 0) return command.Handler != nullptr;
    return false;
}

// Matches the action's visible text, ampersand included, so callers pass titles such as "&Edit";
// throws when the "mnuMain" menu bar has no such submenu.
QMenu* MenuTitled(QMainWindow& window, const QString& title) {
    for (QAction* action : window.findChild<QMenuBar*>("mnuMain")->actions())
        if (action->menu() && action->text() == title) return action->menu();
    throw std::logic_error("no menu " + title.toStdString());
}

} // namespace

TMainEditing::TMainEditing(TfrmMain& window)
    : FWindow(window), FModel(*this, *this, window.Prompter()), FEffects(*this) {}

TMainEditing::~TMainEditing() = default;

// The picture commands of mnuEditClick are enabled only when no load is running, a picture is
// shown and the name of its file is known.
bool TMainEditing::Editable() const {
    const TDisplayState& d = FWindow.FState.Display;
    return !d.Loading && !d.NoImage && !d.LastShown.isEmpty();
}

// The file of the picture shown: the list's current item may already be another one.
QString TMainEditing::CurrentFile() const {
    return FWindow.FState.Display.LastShown;
}

int TMainEditing::FastFactor() const {
    return FWindow.FState.Display.FastFactor;
}

// A screen of 8 bits per pixel or fewer counts as a palette screen.
bool TMainEditing::PaletteScreen() const {
    return FWindow.FScreen.Depth <= 8;
}

// The model edits an independent copy, so the display keeps the old picture until InstallPicture;
// throws when no picture, or an empty one, is shown.
std::unique_ptr<TPixelGraphic> TMainEditing::CopyPicture() {
    const TPixelGraphic* shown = FWindow.FImage->PixelGraphic();
    if (!shown || shown->Empty()) throw std::runtime_error("no picture is shown");
    auto copy = std::make_unique<TPixelGraphic>();
    copy->Assign(shown);
    return copy;
}

void TMainEditing::InstallPicture(std::unique_ptr<TPixelGraphic> picture) {
    if (!picture || picture->Empty()) throw std::runtime_error("no picture to show");
    // The edit's result still belongs to the shown file: a JPEG save hands on its segments,
    // whichever command made the picture.
    if (const TPixelGraphic* shown = FWindow.FImage->PixelGraphic())
        picture->SetJPEGSegments(shown->JPEGSegments());
    // The stored size is set before adopting the picture, and relabel then reads the newly adopted
    // picture, so both tell the new dimensions.
    FWindow.FPictureSize = {picture->Width(), picture->Height()};
    FWindow.FImage->AdoptPixelGraphic(std::move(picture));
    relabel();
}

// The file label tells the shown picture's dimensions, as after a load.
void TMainEditing::relabel() {
    // Dereferenced without a check: here it is reached only after a non-empty picture was adopted
    // or after a save of the shown picture.
    const TPixelGraphic& shown = *FWindow.FImage->PixelGraphic();
    TPGImageInfo info;
    info.Width = shown.Width();
    info.Height = shown.Height();
    info.BitCount = shown.BitCount();
    FWindow.showLabels(CurrentFile(), DimensionText(info));
}

// Undo and Save are enabled and disabled together, both following the model's changed flag.
void TMainEditing::ShowImageChanged(bool changed) {
    for (const char* name : {"mkUndo", "mkSave"}) FWindow.FActions.value(name)->setEnabled(changed);
}

// Must pair one to one with EndCommand: the wait cursor pushed here is popped there, and keys
// taken by Keypreparation come back through KeysBack.
void TMainEditing::BeginCommand() {
    FWindow.Keypreparation();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TMainEditing::EndCommand() {
    FWindow.FGauge->hide();
    QApplication::restoreOverrideCursor();
    // The repaint and the resize handling come after the gauge is hidden, so the image area is
    // fitted to a picture whose size an edit may have changed.
    FWindow.FImage->viewport()->update();
    FWindow.ImagePanelResized();
    FWindow.KeysBack();
}

void TMainEditing::ReloadCurrent() {
    FWindow.ShowImage(true, true);
}

// The thumbnail of a file that was written over is dropped from the producer, and the grid
// repaints so that it shows a fresh one.
void TMainEditing::deletethumb(const QString& path) {
    FWindow.FFileBox->Producer().deletethumb(path);
    FWindow.RepaintGrid();
}

void TMainEditing::RereadFolder() {
    // Only folder browsing has a folder listing to re-read; in favorites mode nothing happens.
    if (FWindow.FState.BrowseMode == BrowseFolders) FWindow.FolderChangedOnDisk();
}

void TMainEditing::CopyToClipboard(TPixelGraphic& image) {
    ::CopyToClipboard(image);
}

// The callbacks capture the gauge pointer, not the window: each percentage sets the bar and shows
// it, and the finishing callback hides it again; the empty braces leave that member at its
// default.
TEditCall TMainEditing::Call(TPixelGraphic& image) {
    QProgressBar* gauge = FWindow.FGauge;
    return {image,
            FWindow.Prompter(),
            {[gauge](int percent) {
                 gauge->setValue(percent);
                 gauge->show();
             },
             [gauge] { gauge->hide(); }},
            {},
            &FWindow};
}

bool TMainEditing::RunDialog(TEditCommand command, TPixelGraphic& image) {
    // Only rotate/flip, resize and crop have a dialog here; every other command returns false.
    switch (command) {
    case TEditCommand::RotateFlip:
        return RunRotateDialog(Call(image));
    case TEditCommand::Resize:
        return RunResizeDialog(Call(image));
    case TEditCommand::Crop:
        return RunCropDialog(Call(image));
    default:
        return false;
    }
}

std::optional<TPGRect> TMainEditing::PickRedEyeArea(TPixelGraphic& image) {
    return ::PickRedEyeArea(Call(image));
}

std::unique_ptr<TPixelGraphic> TMainEditing::RemoveRedEye(const TPixelGraphic& image,
                                                          TPGRect area) {
    auto corrected = std::make_unique<TPixelGraphic>();
    // A failure reported by ::RemoveRedEye gives nullptr and leaves image as it was; otherwise the
    // caller gets the corrected copy.
    if (!::RemoveRedEye(image, area, *corrected, FWindow.Prompter())) return nullptr;
    return corrected;
}

bool TMainEditing::StartRotation(TPixelGraphic& image, int angle) {
    // The job is kept in FRotation until CancelWork or the next rotation replaces it; every
    // outcome ends with FModel.WorkEnded, which gets true only through OnDone.
    FRotation = std::make_unique<TEditJob>(image, Call(image).Gauge);
    // The turned picture takes the edit image's place instead of being copied into it.
    FRotation->OnResult = [this](std::unique_ptr<TPixelGraphic> turned) {
        FModel.ReplaceEditImage(std::move(turned));
    };
    FRotation->OnDone = [this] { FModel.WorkEnded(true); };
    FRotation->OnCancelled = [this] { FModel.WorkEnded(false); };
    // A failure shows its message before the model is told that the work ended without a result.
    FRotation->OnFailed = [this](const QString& message) {
        FWindow.Prompter().Message(TPromptKind::Error, message);
        FModel.WorkEnded(false);
    };
    return dorotate(*FRotation, angle);
}

bool TMainEditing::StartEffect(TFilterEffect effect, const TPixelGraphic& image) {
    // The preview on the image pane is made on the first effect and kept for every later one.
    if (!FPanePreview) FPanePreview = std::make_unique<TEffectPanePreview>(*FWindow.FImage);
    return FEffects.Run(effect, image, &FWindow, FPanePreview.get());
}

void TMainEditing::CancelWork() {
    FRotation.reset(); // stops its job and waits for it
    // The rotation job is stopped first, then any running effect apply, so that neither keeps
    // working on the edit image afterwards.
    FEffects.Apply().Stop();
}

std::optional<QString> TMainEditing::AskSaveFile(const QString& proposed) {
    // When OnAskSaveFile is set it replaces the save-as dialog completely.
    if (OnAskSaveFile) return OnAskSaveFile(proposed);
    return AskSaveAsFile(FWindow.Prompter(), &FWindow, proposed);
}

bool TMainEditing::saveimage(TPixelGraphic& image, const QString& path) {
    TSettings& s = FWindow.FState.Settings;
    TConvertdlg convert(image, {s.DefaultJPEGQuality, s.AlwaysUseDefaultJPEGQuality},
                        FWindow.Prompter(), &FWindow);
    // A failed save returns false at once, leaving the stored file size and the label as they
    // were.
    if (!convert.saveimage(path)) return false;
    // Written over the shown file: the label tells its new size.
    if (IsSameFile(path, CurrentFile())) {
        FWindow.FShownFileSize = QFileInfo(path).size();
        relabel();
    }
    return true;
}

int TMainEditing::ImageCount(const QString& path) {
    TPGImageInfo info;
    // The path is passed in the file system's 8-bit encoding; a file whose information can't be
    // read counts as holding 0 images.
    if (!GetImageInfo(QFile::encodeName(path).toStdString(), 0, info)) return 0;
    return info.ImageCount;
}

void TMainEditing::InstallFiltered(std::unique_ptr<TPixelGraphic> picture) {
    // A filtered result takes the edit image's place, the same way a turned picture does in
    // StartRotation.
    FModel.ReplaceEditImage(std::move(picture));
}

void TMainEditing::ShowApplyProgress(int percent) {
    // A negative percent hides the gauge instead of setting a value.
    if (percent < 0) return FWindow.FGauge->hide();
    FWindow.FGauge->setValue(percent);
    FWindow.FGauge->show();
}

void TMainEditing::ApplyRunning(bool running) {
    // Only the end of an apply run reaches the model, always as WorkEnded(false), the same as a
    // cancelled rotation; the start of a run changes nothing here.
    if (!running) FModel.WorkEnded(false);
}

void TMainEditing::ApplyFailed(const QString& message) {
    FWindow.Prompter().Message(TPromptKind::Error, message);
}

void TfrmMain::ConnectEditing() {
    // Undo and Save start disabled because no picture has been changed yet.
    FEditing.ShowImageChanged(false);
    QMenu* edit = MenuTitled(*this, "&Edit");
    // The editing drop-down's own menu: an action takes over the menu it is given.
    auto* functions = new QMenu(this);
    for (const char* name : {"mkOpenInEditor", "mkRotate", "mkResize", "mkCrop"})
        functions->addAction(FActions.value(name));
    // The Effects drop-down shares the very QAction objects of the Edit menu's "Effects" submenu,
    // so enabling one enables the other.
    auto* effects = new QMenu(this);
    for (QAction* action : edit->actions())
        if (action->menu() && action->text() == "Effects")
            effects->addActions(action->menu()->actions());
    const std::pair<const char*, QMenu*> dropDowns[] = {{"btnEditFunctions", functions},
                                                        {"btnEffects", effects}};
    for (const auto& [name, menu] : dropDowns) {
        QAction* button = FActions.value(name);
        button->setMenu(menu);
        // InstantPopup opens the menu on a plain click instead of only through the arrow; an
        // action without a tool button on EditingToolbar keeps just its menu.
        if (auto* tool =
                qobject_cast<QToolButton*>(Toolbar("EditingToolbar")->widgetForAction(button)))
            tool->setPopupMode(QToolButton::InstantPopup);
    }
    // All three menus recompute their enabling when opening and hand it back to the list status
    // when closing.
    for (QMenu* menu : {edit, functions, effects}) {
        connect(menu, &QMenu::aboutToShow, this, [this] { mnuEditClick(true); });
        connect(menu, &QMenu::aboutToHide, this, [this] { mnuEditClick(false); });
    }
}

// While a menu is open its items say what can be done now; afterwards the list's status decides
// again, so that keys and buttons keep working.
void TfrmMain::mnuEditClick(bool opening) {
    if (!opening) return doselectstatus();
    // A picture command also needs a handler; Undo needs unsaved changes and no load in progress.
    const bool picture = FEditing.Editable();
    for (const char* name : PictureCommands)
        FActions.value(name)->setEnabled(picture && HasHandler(name));
    FActions.value("mkUndo")->setEnabled(FEditing.Model().ImageChanged() &&
                                         !FState.Display.Loading);
}

void TfrmMain::PopEditPopup(const TCommand& sender) {
    // The action named by sender must already have the menu that ConnectEditing gave it.
    FActions.value(sender.Name)->menu()->popup(QCursor::pos());
}

void TfrmMain::imageeditbtnclick(const TCommand& sender) {
    // sender.Name must appear in EditCommands, or EditRequestOf throws.
    FEditing.Model().imageeditbtnclick(EditRequestOf(sender.Name));
}

void TfrmMain::mkUndoClick(const TCommand&) {
    FEditing.Model().mkUndoClick();
}

void TfrmMain::mkSaveClick(const TCommand&) {
    FEditing.Model().mkSaveClick();
}

void TfrmMain::convertbtnClick(const TCommand&) {
    FEditing.Model().convertbtnClick();
}

void TfrmMain::checksavechanges() {
    // Unsaved changes are checked for the shown file, not for the list's current item.
    FEditing.Model().checksavechanges(FEditing.CurrentFile());
}
