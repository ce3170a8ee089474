// The main window sees every key first: an application event filter maps the keys of its
// widgets to commands, except while a modal window is open or a text field has the focus.

#include "frm_main.h"

#include "display_keys.h"
#include "display_math.h"
#include "pg_image.h"
#include "prompter.h"
#include "thumb_grid.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>

namespace {

bool IsTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

// Commands that are the window's own commands, run as their menu item or button would.
const char* ActionOf(TKeyCommand command) {
    // Each command listed here runs through the QAction stored in FActions under this object name.
    // Any other command gives null and is handled by the switch in RunKey. A name with no action
    // behind it is skipped there.
    switch (command) {
    case TKeyCommand::Crop:
        return "mkCrop";
    case TKeyCommand::RotateFlip:
        return "mkRotate";
    case TKeyCommand::Resize:
        return "mkResize";
    case TKeyCommand::ToggleStatusBar:
        return "mkStatusBar";
    case TKeyCommand::CopyToClipboard:
        return "mkClipboard";
    case TKeyCommand::ToggleMenu:
        return "mkMenu";
    case TKeyCommand::Print:
        return "mkPrint";
    case TKeyCommand::Save:
        return "mkSave";
    case TKeyCommand::ToggleMainToolbar:
        return "mkmaintoolbar";
    case TKeyCommand::Undo:
        return "mkUndo";
    case TKeyCommand::ToggleFullScreen:
        return "mkFullScreen";
    case TKeyCommand::Delete:
        return "mkDelete";
    case TKeyCommand::AddFavorite:
        return "mkAddtoFavorites";
    case TKeyCommand::RemoveFavorite:
        return "btnRemoveBookmark";
    case TKeyCommand::CopyToFolder:
        return "mkCopy";
    case TKeyCommand::OpenInEditor:
        return "mkOpenInEditor";
    case TKeyCommand::ToggleFast:
        return "mkfast";
    case TKeyCommand::FileInfo:
        return "mkFileInfo";
    case TKeyCommand::MoveToFolder:
        return "mkMove";
    case TKeyCommand::OpenNewWindow:
        return "mkNewWindow";
    case TKeyCommand::Rename:
        return "mkRename";
    case TKeyCommand::ToggleSlideshow:
        return "mkSlideshow";
    default:
        return nullptr;
    }
}

} // namespace

// Keys typed into an edit or a spin box stay with that field, so FilterKey lets them through
// untouched. A null widget matches none of the casts and gives false.
TKeyState TfrmMain::KeyState() const {
    // A fresh snapshot is built for every KeyCommand call, because the command a key maps to
    // depends on these flags.
    TKeyState state;
    const QWidget* focus = QApplication::focusWidget();
    // The grid, the image area or any child of either counts as focused. With no focus widget at
    // all, the value is false.
    state.GridOrImageFocus = focus && (focus == FFileBox || FFileBox->isAncestorOf(focus) ||
                                       focus == FImage || FImage->isAncestorOf(focus));
    state.FoldersMode = FState.BrowseMode == BrowseFolders;
    // The const_cast is needed only because CurrentList is not a const method.
    const TFileListModel& list = const_cast<TfrmMain*>(this)->CurrentList();
    // The grid's current cell follows the keys at once; the item shown follows on release.
    state.CurrentIsListItem =
        list.CurrentIndex() >= 0 && list.CurrentPath() == FState.Display.LastShown;
    state.AnimationRunning = FGif != nullptr;
    state.FullScreen = FScreenModel.FullScreen();
    state.FullScreenThumbs = FSThumbs();
    state.HideAll = FScreenModel.HideAll();
    state.SlideshowRunning = FSlideRunning;
    state.LoadRunning = FState.Display.Loading;
    state.HasCurrentFile = !FState.CurrentFile.isEmpty();
    return state;
}

// The keys of the window's own widgets, and of the grid in the full-screen thumbnails, once each:
// at the widget that has the focus.
bool TfrmMain::FilterKey(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Only presses, releases and shortcut overrides are looked at. Every other event passes on.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const QWidget* own = FThumbView ? static_cast<QWidget*>(FThumbView) : this;
    // Keys count only when they reach widgets of the main window, or of the thumbnail window while
    // it is open. That window must then be the active modal widget, and otherwise no modal widget
    // may be open.
    if (!FKeysOn || !widget || widget->window() != own ||
        QApplication::activeModalWidget() != (FThumbView ? own : nullptr))
        return false;
    const QWidget* focus = QApplication::focusWidget();
    // The filter sees one key at several watched objects. Only the copy at the focus widget (or at
    // the window when nothing has focus) is handled, so each key runs once. Text fields keep their
    // typing.
    if (widget != (focus ? focus : static_cast<QWidget*>(this)) || IsTextField(widget))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The event is mapped as a release first; the kind is switched further down for a press or a
    // typed character.
    TKeyEvent mapped{TKeyEventKind::Release, key->key(), key->modifiers(), key->isAutoRepeat(), {}};
    // Accepting a ShortcutOverride keeps Qt from matching a menu shortcut and sends the key on as
    // a normal KeyPress, which reaches the branches below.
    if (type == QEvent::ShortcutOverride) {
        // A key the map takes on its release is not a menu shortcut too, except the menu bar's
        // own Alt+letter, which opens its menu on the press.
        if (!KeyCommand(mapped, KeyState()).Consumed || OpensMenu(*key)) return false;
        event->accept();
        return true;
    }
    // A release maps straight to its command.
    if (type == QEvent::KeyRelease) return RunKey(KeyCommand(mapped, KeyState()));
    mapped.Kind = TKeyEventKind::Press;
    const TKeyAction press = KeyCommand(mapped, KeyState());
    // Keys with no text, such as arrows or function keys, and keys whose press is itself consumed
    // run as a press. Returning true when the release would be consumed keeps the focused control
    // from also acting on the press.
    if (press.Consumed || key->text().isEmpty()) return RunKey(press) || releaseConsumes(mapped);
    mapped.Kind = TKeyEventKind::Character;
    mapped.Character = key->text().front();
    // Any other key is mapped by the character it types, so its command follows the keyboard
    // layout rather than the key code.
    return RunKey(KeyCommand(mapped, KeyState())) || releaseConsumes(mapped);
}

bool TfrmMain::OpensMenu(const QKeyEvent& key) const {
    // The menu bar sits in a toolbar of its own, not in the main window's menu bar place.
    const auto* bar = findChild<QMenuBar*>("mnuMain");
    if (!key.modifiers().testFlag(Qt::AltModifier) || !bar || !bar->isVisible()) return false;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    const QList<QAction*> menus = bar->actions();
    // Example: Alt+F matches a visible menu titled "&File", whose mnemonic is Alt+F.
    return std::any_of(menus.begin(), menus.end(), [&](const QAction* menu) {
        return menu->isVisible() && QKeySequence::mnemonic(menu->text()) == pressed;
    });
}

// A key the window acts on when it is released goes to no control when it is pressed.
bool TfrmMain::releaseConsumes(TKeyEvent event) const {
    // The question is asked as for a plain release, with auto-repeat cleared, whatever the press
    // looked like.
    event.Kind = TKeyEventKind::Release;
    event.AutoRepeat = false;
    // Direction keys still reach the focused control on their press, even when their release is
    // mapped.
    return KeyCommand(event, KeyState()).Consumed && !IsDirectionKey(event.Key);
}

bool TfrmMain::RunKey(const TKeyAction& action) {
    if (const char* name = ActionOf(action.Command)) {
        QAction* command = FActions.value(name);
        // A disabled action is not triggered, yet the key is still reported as consumed and goes
        // nowhere else.
        if (command && command->isEnabled()) command->trigger();
        return action.Consumed;
    }
    switch (action.Command) {
    case TKeyCommand::Close:
        close();
        break;
    case TKeyCommand::ScrollPicture:
        // The scroll offset is added to each bar's value, and QScrollBar::setValue keeps the
        // result within the bar's range.
        FImage->horizontalScrollBar()->setValue(FImage->horizontalScrollBar()->value() +
                                                action.Scroll.x());
        FImage->verticalScrollBar()->setValue(FImage->verticalScrollBar()->value() +
                                              action.Scroll.y());
        break;
    case TKeyCommand::SelectAll:
        FFileBox->SelectAll();
        doselectstatus();
        break;
    case TKeyCommand::GridSelectCurrentAndShow:
        ShowImage(true, false);
        break;
    case TKeyCommand::ParentFolder:
        GoToParentFolder();
        break;
    case TKeyCommand::AskResetSettings:
        AskResetSettings();
        break;
    case TKeyCommand::Step:
        MoveBy(action.Step);
        break;
    case TKeyCommand::GoFirst:
        MoveBy(-StepToEnd);
        break;
    case TKeyCommand::GoLast:
        MoveBy(StepToEnd);
        break;
    case TKeyCommand::CancelLoad:
        FLoadJob.Cancel();
        break;
    case TKeyCommand::Reload:
        ShowImage(true, true);
        break;
    case TKeyCommand::Random:
        moverandom(true);
        break;
    case TKeyCommand::ZoomIn:
        ZoomInStep();
        break;
    case TKeyCommand::ZoomOut:
        ZoomOutStep();
        break;
    case TKeyCommand::ToggleStretch:
        ToggleFit(TOptionField::Stretch);
        break;
    case TKeyCommand::ToggleShrink:
        ToggleFit(TOptionField::Shrink);
        break;
    case TKeyCommand::Refresh:
        // Refresh does nothing outside Folders mode.
        if (FState.BrowseMode == BrowseFolders) Refresh1Click();
        break;
    case TKeyCommand::GifIntervalShorter:
        // ChangeGifInterval returns at once when no animation runs.
        ChangeGifInterval(true);
        break;
    case TKeyCommand::GifIntervalLonger:
        ChangeGifInterval(false);
        break;
    case TKeyCommand::StopSlideshow:
        StopSlideshow();
        break;
    case TKeyCommand::EndHideAll:
        dohideall(false);
        break;
    case TKeyCommand::ToggleHideAll:
        dohideall(!FScreenModel.HideAll());
        break;
    case TKeyCommand::LeaveFullScreen:
        dofullscreen(false);
        break;
    case TKeyCommand::SlideshowDelayDown:
        ChangeSlideshowDelay(-1);
        break;
    case TKeyCommand::SlideshowDelayUp:
        ChangeSlideshowDelay(1);
        break;
    case TKeyCommand::MoveGridCell:
        MoveGridCell(action.Move);
        break;
    case TKeyCommand::CloseFullScreenThumbs:
        setFSThumbs(false);
        break;
    case TKeyCommand::NextImageWindow:
        nextwindow();
        break;
    case TKeyCommand::CloseImageWindows:
        closeallimagewindows();
        break;
    case TKeyCommand::Minimise:
        minimizeAll();
        break;
    default:
        break;
    }
    // The return value is Consumed, whether or not the switch had a case for the command. It
    // decides whether the event stops here.
    return action.Consumed;
}

void TfrmMain::AskResetSettings() {
    TPrompt prompt;
    prompt.Kind = TPromptKind::Confirmation;
    prompt.Text = "Are you sure you want to reset all your view settings?";
    prompt.Buttons = {TPromptAnswer::Yes, TPromptAnswer::No};
    // Only an explicit Yes resets the settings. Any other answer leaves them as they are.
    if (FPrompter.Ask(prompt) == TPromptAnswer::Yes) reseteverything();
}

void TfrmMain::MoveGridCell(TGridMove move) {
    const TFileListModel& list = CurrentList();
    // GridCellMove works out the target index from the move, the current index, the count, the
    // column count and the visible rows. A negative result means no move.
    const int index = GridCellMove(move, list.CurrentIndex(), list.Count(),
                                   FFileBox->Shape().Columns, FFileBox->VisibleRows());
    // The live modifiers are passed on, so Shift or Ctrl extend the selection as a mouse press
    // would.
    if (index >= 0) FFileBox->PressItem(index, QApplication::keyboardModifiers());
}

// Backspace in Folders mode: the parent folder, listed.
void TfrmMain::GoToParentFolder() {
    if (FState.BrowseMode != BrowseFolders) return;
    QDir folder(TreeFolder());
    // At a root, or when the parent cannot be entered, cdUp fails and the folder stays.
    if (folder.path().isEmpty() || !folder.cdUp()) return;
    // The parent is stored with a trailing slash, and the list is rebuilt for it.
    SetTreeFolder(folder.absolutePath() + u'/');
    SetDirectory({}, true, true);
}

// With the wheel setting on, the wheel over the grid or the image area steps through the list.
bool TfrmMain::FilterWheel(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !FState.Settings.UseMouseWheel) return false;
    // Only wheel events at the grid viewport, the image viewport or the picture box are taken.
    if (watched != FFileBox->viewport() && watched != FImage->viewport() &&
        watched != &FImage->PicBox())
        return false;
    // FWheel.Add accumulates deltas and returns whole notches. Until a notch completes, the event
    // is still consumed, so the views do not scroll meanwhile.
    const int notches = FWheel.Add(static_cast<QWheelEvent*>(event)->angleDelta().y());
    if (notches == 0) return true;
    // During a slideshow, each notch moves the delay track by one position instead of moving
    // through the list.
    if (FSlideRunning)
        ChangeSlideshowDelay(notches);
    else
        MoveBy(WheelStep(notches));
    return true;
}
