/*
 * Turns one key event, with a snapshot of the window's state in TKeyState, into a TKeyAction: a
 * command, whether the event is consumed, a picture scroll offset, a step count and a grid move.
 * KeyCommand routes by event kind: a press can only move the grid (KeyDown), a typed character can
 * only scroll by digits (KeyPress), and a release goes through KeyUp. KeyUp tries the full-screen
 * thumbnail view, then Alt keys, Ctrl keys, direction keys and finally the main command table,
 * stopping at the first that answers. GridCellMove separately turns a grid move into a new cell
 * index. No function keeps state between calls.
 */
#include "display_keys.h"

#include <algorithm>
#include <optional>

namespace {

using C = TKeyCommand;

// PageScroll and LineScroll are the offsets put into ScrollPicture actions; FullScreenPage is the
// step count of PgUp and PgDn in full screen.
constexpr int PageScroll = 80;
constexpr int LineScroll = 8;
constexpr int FullScreenPage = 20;

// Home only fills the move field here; KeyDown is the one place that sets the move to anything
// else, and only for MoveGridCell.
TKeyAction Consumed(TKeyCommand command) {
    return {command, true, {}, 0, TGridMove::Home};
}

// Not consumed, so the event carries on to whatever else handles it.
TKeyAction Passed(TKeyCommand command) {
    return {command, false, {}, 0, TGridMove::Home};
}

TKeyAction Scroll(int dx, int dy) {
    return {C::ScrollPicture, true, QPoint(dx, dy), 0, TGridMove::Home};
}

// The eight keys listed here are the direction keys, since IsDirectionKey is defined by this same
// switch.
std::optional<TGridMove> GridMoveOf(int key) {
    switch (key) {
    case Qt::Key_PageUp:
        return TGridMove::PageUp;
    case Qt::Key_PageDown:
        return TGridMove::PageDown;
    case Qt::Key_Home:
        return TGridMove::Home;
    case Qt::Key_End:
        return TGridMove::End;
    case Qt::Key_Left:
        return TGridMove::Left;
    case Qt::Key_Right:
        return TGridMove::Right;
    case Qt::Key_Up:
        return TGridMove::Up;
    case Qt::Key_Down:
        return TGridMove::Down;
    default:
        return std::nullopt;
    }
}

// Up, Down, PgUp, PgDn, Home and End go on to the focused control.
bool ConsumesDirection(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right;
}

// Example: in full screen without the thumbnail view, FullScreen is true and FullScreenThumbs
// false, so this is false and the direction keys go to FullScreenDirection instead of the grid.
bool MovesGrid(const TKeyState& state) {
    return (state.FullScreenThumbs || !state.FullScreen) && state.GridOrImageFocus;
}

// With Alt, PgUp/PgDn scroll vertically and Home/End horizontally by PageScroll, the arrows by
// LineScroll. For any other key nullopt lets KeyUp go on: Alt+B misses here and at Ctrl, then
// reaches LetterCommand, where Alt makes it RemoveFavorite.
std::optional<TKeyAction> AltRelease(int key) {
    switch (key) {
    case Qt::Key_F4:
        return Consumed(C::Close);
    case Qt::Key_PageUp:
        return Scroll(0, -PageScroll);
    case Qt::Key_PageDown:
        return Scroll(0, PageScroll);
    case Qt::Key_End:
        return Scroll(PageScroll, 0);
    case Qt::Key_Home:
        return Scroll(-PageScroll, 0);
    case Qt::Key_Left:
        return Scroll(-LineScroll, 0);
    case Qt::Key_Right:
        return Scroll(LineScroll, 0);
    case Qt::Key_Up:
        return Scroll(0, -LineScroll);
    case Qt::Key_Down:
        return Scroll(0, LineScroll);
    case Qt::Key_C:
        return Consumed(C::Crop);
    case Qt::Key_R:
        return Consumed(C::RotateFlip);
    case Qt::Key_S:
        return Consumed(C::Resize);
    default:
        return std::nullopt;
    }
}

// A bar toggle first ends the hide-all state.
TKeyAction BarToggle(TKeyCommand toggle, const TKeyState& state) {
    return Consumed(state.HideAll ? C::EndHideAll : toggle);
}

// Nothing for the Ctrl keys that the table handles.
std::optional<TKeyAction> CtrlRelease(int key, bool keypad, const TKeyState& state) {
    // Ctrl+E, Ctrl+X and Ctrl+W fall through to the table (Ctrl+W becomes CloseImageWindows), and
    // so do keypad plus and minus, which KeypadCommand turns into the stretch and shrink toggles.
    // Every other Ctrl key, arrows included, is consumed here with no command, so it never reaches
    // the table.
    switch (key) {
    case Qt::Key_A:
        return Consumed(C::SelectAll);
    case Qt::Key_B:
        return BarToggle(C::ToggleStatusBar, state);
    case Qt::Key_C:
        return Consumed(state.HasCurrentFile ? C::CopyToClipboard : C::None);
    case Qt::Key_M:
        return state.FullScreen ? Consumed(C::None) : BarToggle(C::ToggleMenu, state);
    case Qt::Key_P:
        return Consumed(C::Print);
    case Qt::Key_S:
        return Consumed(C::Save);
    case Qt::Key_T:
        return BarToggle(C::ToggleMainToolbar, state);
    case Qt::Key_Z:
        return Consumed(C::Undo);
    case Qt::Key_O: // File Open is the command table's own shortcut
        return Passed(C::None);
    case Qt::Key_E:
    case Qt::Key_X:
    case Qt::Key_W:
        return std::nullopt;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        return keypad ? std::nullopt : std::optional(Consumed(C::None));
    default:
        return Consumed(C::None);
    }
}

TKeyAction GridRelease(int key, const TKeyState& state) {
    // In folders mode, when the current item is a list item, nothing is shown again; otherwise the
    // grid selection is shown.
    const bool alreadyShown = state.FoldersMode && state.CurrentIsListItem;
    const TKeyCommand command = alreadyShown ? C::None : C::GridSelectCurrentAndShow;
    return {command, ConsumesDirection(key), {}, 0, TGridMove::Home};
}

TKeyAction StepBy(int step) {
    return {C::Step, true, {}, step, TGridMove::Home};
}

// Outside full screen (and the grid) the direction keys of the table do nothing.
TKeyAction FullScreenDirection(int key, const TKeyState& state) {
    // Called only with direction keys, so the default branch covers Right and Down, each a step of
    // +1.
    TKeyAction action = Passed(C::None);
    if (state.FullScreen) {
        switch (key) {
        case Qt::Key_PageUp:
            action = StepBy(-FullScreenPage);
            break;
        case Qt::Key_PageDown:
            action = StepBy(FullScreenPage);
            break;
        case Qt::Key_Home:
            action = Consumed(C::GoFirst);
            break;
        case Qt::Key_End:
            action = Consumed(C::GoLast);
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            action = StepBy(-1);
            break;
        default:
            action = StepBy(1);
            break;
        }
    }
    // The consumed flag comes from the key alone: PgDn in full screen steps 20 files yet stays
    // unconsumed and goes on to the focused control, while Left outside full screen is consumed
    // with no command.
    action.Consumed = ConsumesDirection(key);
    return action;
}

// Order decides which state Escape ends: during a slideshow in full screen it only stops the
// slideshow; Shift+Escape asks to reset settings only when none of the three states is active.
TKeyCommand EscapeCommand(Qt::KeyboardModifiers modifiers, const TKeyState& state) {
    if (state.SlideshowRunning) return C::StopSlideshow;
    if (state.HideAll) return C::EndHideAll;
    if (state.FullScreen) return C::LeaveFullScreen;
    if (modifiers.testFlag(Qt::ShiftModifier)) return C::AskResetSettings;
    return C::None;
}

// A running slideshow takes the comma and period keys ahead of an animation; with neither running
// they do nothing.
TKeyCommand DelayCommand(TKeyCommand slideshow, TKeyCommand animation, const TKeyState& state) {
    if (state.SlideshowRunning) return slideshow;
    return state.AnimationRunning ? animation : C::None;
}

// Numeric-pad keys; nothing for the others.
TKeyCommand KeypadCommand(int key, bool ctrl, const TKeyState& state) {
    switch (key) {
    case Qt::Key_0:
        // Keypad 0 cancels a load in progress and otherwise reloads.
        return state.LoadRunning ? C::CancelLoad : C::Reload;
    case Qt::Key_Asterisk:
    case Qt::Key_Slash:
        return C::Random;
    case Qt::Key_Plus:
        return ctrl ? C::ToggleStretch : C::ZoomIn;
    case Qt::Key_Minus:
        return ctrl ? C::ToggleShrink : C::ZoomOut;
    default:
        return C::None;
    }
}

// The modifiers matter only for B and W; every other letter gives its command with any modifiers
// that reach this far.
TKeyCommand LetterCommand(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
    case Qt::Key_A:
        return C::ToggleHideAll;
    case Qt::Key_B:
        return modifiers.testFlag(Qt::AltModifier) ? C::RemoveFavorite : C::AddFavorite;
    case Qt::Key_C:
        return C::CopyToFolder;
    case Qt::Key_E:
    case Qt::Key_L:
        return C::OpenInEditor;
    case Qt::Key_F:
        return C::ToggleFast;
    case Qt::Key_I:
        return C::FileInfo;
    case Qt::Key_M:
    case Qt::Key_X:
        return C::MoveToFolder;
    case Qt::Key_N:
        return C::OpenNewWindow;
    case Qt::Key_R:
        return C::Rename;
    case Qt::Key_S:
        return C::ToggleSlideshow;
    case Qt::Key_W:
        return modifiers.testFlag(Qt::ControlModifier) ? C::CloseImageWindows : C::NextImageWindow;
    default:
        return C::None;
    }
}

TKeyCommand TableCommand(int key, Qt::KeyboardModifiers modifiers, const TKeyState& state) {
    // A keypad key that KeypadCommand leaves as None still goes through the switch below, where
    // keypad digits end as None in LetterCommand.
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (keypad) {
        const TKeyCommand command =
            KeypadCommand(key, modifiers.testFlag(Qt::ControlModifier), state);
        if (command != C::None) return command;
    }
    switch (key) {
    case Qt::Key_Backspace:
        return state.FoldersMode ? C::ParentFolder : C::None;
    case Qt::Key_Escape:
        return EscapeCommand(modifiers, state);
    case Qt::Key_Space:
        return C::ToggleFullScreen;
    case Qt::Key_Delete:
        return C::Delete;
    case Qt::Key_F2:
        return C::Rename;
    case Qt::Key_F5:
        return state.FoldersMode ? C::Refresh : C::None;
    case Qt::Key_F10:
        return C::Minimise;
    // The numeric pad's decimal point is no speed key.
    case Qt::Key_Comma:
        return keypad ? C::None : DelayCommand(C::SlideshowDelayDown, C::GifIntervalShorter, state);
    case Qt::Key_Period:
        return keypad ? C::None : DelayCommand(C::SlideshowDelayUp, C::GifIntervalLonger, state);
    default:
        return LetterCommand(key, modifiers);
    }
}

// The full-screen thumbnails know the direction keys, the two closing keys and Space, which shows
// the current item without reading it again when it is the one shown.
TKeyAction ThumbViewRelease(int key, const TKeyState& state) {
    // Every key not named here is consumed as None, so in this view the main table never sees a
    // release.
    if (IsDirectionKey(key)) return GridRelease(key, state);
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Consumed(C::CloseFullScreenThumbs);
    case Qt::Key_Space:
        return Consumed(C::GridSelectCurrentAndShow);
    default:
        return Consumed(C::None);
    }
}

// Auto-repeated releases are ignored, so holding a key runs its command once. The order counts:
// Alt+Ctrl+C is answered by AltRelease as Crop before CtrlRelease can see it.
TKeyAction KeyUp(const TKeyEvent& event, const TKeyState& state) {
    if (event.AutoRepeat) return Passed(C::None);
    if (state.FullScreenThumbs) return ThumbViewRelease(event.Key, state);
    const int key = event.Key;
    const Qt::KeyboardModifiers modifiers = event.Modifiers;
    if (modifiers.testFlag(Qt::AltModifier)) {
        if (const auto action = AltRelease(key)) return *action;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
        if (const auto action = CtrlRelease(key, keypad, state)) return *action;
    }
    if (IsDirectionKey(key)) {
        return MovesGrid(state) ? GridRelease(key, state) : FullScreenDirection(key, state);
    }
    return Consumed(TableCommand(key, modifiers, state));
}

// Grid moves act on the press, so auto-repeat repeats them. Alt is excluded because AltRelease
// scrolls the picture with the same keys on release.
TKeyAction KeyDown(const TKeyEvent& event, const TKeyState& state) {
    const std::optional<TGridMove> move = GridMoveOf(event.Key);
    if (!move || !MovesGrid(state) || event.Modifiers.testFlag(Qt::AltModifier)) {
        return Passed(C::None);
    }
    return {C::MoveGridCell, true, {}, 0, *move};
}

// Digits scroll as the numeric pad's arrows would. Tab stays with the focus chain.
TKeyAction KeyPress(const TKeyEvent& event, const TKeyState& state) {
    if (event.Key == Qt::Key_Tab || event.Key == Qt::Key_Backtab) return Passed(C::None);
    if (state.FullScreenThumbs || event.Modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return Consumed(C::None);
    // The switch is on the typed character, so a digit scrolls whether it came from the main row
    // or the numeric pad.
    switch (event.Character.unicode()) {
    case u'2':
        return Scroll(0, LineScroll);
    case u'4':
        return Scroll(-LineScroll, 0);
    case u'6':
        return Scroll(LineScroll, 0);
    case u'8':
        return Scroll(0, -LineScroll);
    default:
        return Consumed(C::None);
    }
}

} // namespace

bool IsDirectionKey(int key) {
    return GridMoveOf(key).has_value();
}

// Release breaks out of the switch so that KeyUp also serves any kind value not listed.
TKeyAction KeyCommand(const TKeyEvent& event, const TKeyState& state) {
    switch (event.Kind) {
    case TKeyEventKind::Press:
        return KeyDown(event, state);
    case TKeyEventKind::Character:
        return KeyPress(event, state);
    case TKeyEventKind::Release:
        break;
    }
    return KeyUp(event, state);
}

// Returns -1 for an empty list. An index outside 0..count-1 is only clamped: -1 gives 0, and 12
// with count 10 gives 9. columns below 1 count as 1.
int GridCellMove(TGridMove move, int index, int count, int columns, int visibleRows) {
    if (count <= 0) return -1;
    const int last = count - 1;
    // Without a current cell the first move only makes one.
    if (index < 0 || index > last) return std::clamp(index, 0, last);
    const int cols = std::max(columns, 1);
    const int current = index;
    const auto byRows = [&](int rows) {
        // The row is clamped to the last row and the column kept, then capped at the last item for
        // a short final row: count 10, 4 columns, index 6 moved Down gives row 2, cell 10, capped
        // to 9.
        const int row = std::clamp(current / cols + rows, 0, last / cols);
        return std::min(row * cols + current % cols, last);
    };
    // A page is one row fewer than the visible rows, at least 1: 5 visible rows move 4.
    const int page = std::max(visibleRows - 1, 1);
    switch (move) {
    case TGridMove::PageUp:
        return byRows(-page);
    case TGridMove::PageDown:
        return byRows(page);
    case TGridMove::Home:
        return 0;
    case TGridMove::End:
        return last;
    case TGridMove::Left:
        return std::max(current - 1, 0);
    case TGridMove::Right:
        return std::min(current + 1, last);
    case TGridMove::Up:
        return byRows(-1);
    case TGridMove::Down:
        return byRows(1);
    }
    // Reached only for a move value outside the ones listed.
    return current;
}
