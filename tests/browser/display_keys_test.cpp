// The main window's keyboard map: what each release, press and typed character does in a given
// state, which keys the focused control still gets, and the grid's moves at its edges.

#include "display_keys.h"

#include <gtest/gtest.h>

namespace {

using C = TKeyCommand;
using M = TGridMove;

// Pad marks keypad keys: keypad zero reloads or cancels a load, while the main-row zero does
// nothing.
constexpr Qt::KeyboardModifiers NoMods = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers Pad = Qt::KeypadModifier;

// A release with no character and the auto-repeat flag clear.
TKeyEvent Release(int key, Qt::KeyboardModifiers modifiers = NoMods) {
    return {TKeyEventKind::Release, key, modifiers, false, {}};
}

TKeyEvent Press(int key, Qt::KeyboardModifiers modifiers = NoMods) {
    return {TKeyEventKind::Press, key, modifiers, false, {}};
}

// Tab and Backtab both arrive as '\t', so the key is what tells them apart.
TKeyEvent Typed(char16_t character, int key, Qt::KeyboardModifiers modifiers = NoMods) {
    return {TKeyEventKind::Character, key, modifiers, false, QChar(character)};
}

// One row: the name for the failure trace, the event, the window state, the expected command and
// whether the event is eaten; false means the focused control still gets the key.
struct TKeyCase {
    const char* Name;
    TKeyEvent Event;
    TKeyState State;
    TKeyCommand Command;
    bool Consumed;
};

// SCOPED_TRACE adds the row's name to any failure inside the loop. Only Command and Consumed are
// compared; tests that care about Scroll, Step or Move check those fields themselves.
void ExpectCases(std::initializer_list<TKeyCase> cases) {
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKeyAction action = KeyCommand(c.Event, c.State);
        EXPECT_EQ(action.Command, c.Command);
        EXPECT_EQ(action.Consumed, c.Consumed);
    }
}

// Each row clears the state that the previous row's command ended: thumbnails, then the slideshow,
// then hide-all, then full screen, so one release ends one state. With nothing to end, plain
// Escape does nothing and Shift+Escape asks to reset the settings. Ctrl+Escape is eaten in full
// screen but does nothing.
TEST(DisplayKeys, EscapeEndsOneStateAtATime) {
    ExpectCases({
        {"ThumbsFirst",
         Release(Qt::Key_Escape),
         {.FullScreen = true, .FullScreenThumbs = true, .SlideshowRunning = true},
         C::CloseFullScreenThumbs,
         true},
        {"ThenSlideshow",
         Release(Qt::Key_Escape),
         {.FullScreen = true, .SlideshowRunning = true, .HideAll = true},
         C::StopSlideshow,
         true},
        {"ThenHideAll",
         Release(Qt::Key_Escape),
         {.FullScreen = true, .HideAll = true},
         C::EndHideAll,
         true},
        {"ThenFullScreen", Release(Qt::Key_Escape), {.FullScreen = true}, C::LeaveFullScreen, true},
        {"ShiftInFullScreenLeavesIt",
         Release(Qt::Key_Escape, Shift),
         {.FullScreen = true},
         C::LeaveFullScreen,
         true},
        {"ShiftOtherwiseAsks", Release(Qt::Key_Escape, Shift), {}, C::AskResetSettings, true},
        {"PlainOtherwiseNothing", Release(Qt::Key_Escape), {}, C::None, true},
        {"CtrlIsACtrlKey", Release(Qt::Key_Escape, Ctrl), {.FullScreen = true}, C::None, true},
    });
}

// Over the thumbnails the window's own keys are off: what would step, toggle or close the
// program there only moves in, shows from or closes the grid.
TEST(DisplayKeys, FullScreenThumbnailsKnowOnlyTheirOwnKeys) {
    // Grid focus is set as well, so direction releases act on the grid here. In these rows Down
    // passes on to the grid while Right is eaten.
    const TKeyState thumbs{.FullScreen = true, .FullScreenThumbs = true, .GridOrImageFocus = true};
    ExpectCases({
        {"EnterCloses", Release(Qt::Key_Return), thumbs, C::CloseFullScreenThumbs, true},
        {"PadEnterCloses", Release(Qt::Key_Enter, Pad), thumbs, C::CloseFullScreenThumbs, true},
        {"SpaceShowsInsteadOfLeavingFullScreen", Release(Qt::Key_Space), thumbs,
         C::GridSelectCurrentAndShow, true},
        {"DownShowsTheCellInsteadOfStepping", Release(Qt::Key_Down), thumbs,
         C::GridSelectCurrentAndShow, false},
        {"RightIsConsumed", Release(Qt::Key_Right), thumbs, C::GridSelectCurrentAndShow, true},
        {"PressMovesTheCellInFullScreen", Press(Qt::Key_PageDown), thumbs, C::MoveGridCell, true},
        {"AltF4DoesNotCloseTheProgram", Release(Qt::Key_F4, Alt), thumbs, C::None, true},
        {"LettersDoNothing", Release(Qt::Key_S), thumbs, C::None, true},
        {"CtrlKeysDoNothing", Release(Qt::Key_B, Ctrl), thumbs, C::None, true},
        {"DigitsDoNotScrollThePicture", Typed(u'2', Qt::Key_2), thumbs, C::None, true},
        {"TabStaysWithTheFocusChain", Typed(u'\t', Qt::Key_Tab), thumbs, C::None, false},
    });
}

// The grid has focus, yet Alt+arrows scroll the picture. Alt+C with Ctrl still crops, so Alt is
// checked before Ctrl. The keys that plainly rename or start a slideshow rotate or resize with
// Alt. Alt+B falls through to the plain table, which removes a favorite. Page keys and Home/End
// scroll 80 pixels, with Home and End going sideways; arrows scroll 8.
TEST(DisplayKeys, AltKeysComeFirst) {
    const struct {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        TKeyCommand Command;
        QPoint Scroll;
    } cases[] = {
        {"Close", Qt::Key_F4, Alt, C::Close, {}},
        {"PageUp", Qt::Key_PageUp, Alt, C::ScrollPicture, {0, -80}},
        {"PageDown", Qt::Key_PageDown, Alt, C::ScrollPicture, {0, 80}},
        {"EndGoesRight", Qt::Key_End, Alt, C::ScrollPicture, {80, 0}},
        {"HomeGoesLeft", Qt::Key_Home, Alt, C::ScrollPicture, {-80, 0}},
        {"Left", Qt::Key_Left, Alt, C::ScrollPicture, {-8, 0}},
        {"Right", Qt::Key_Right, Alt, C::ScrollPicture, {8, 0}},
        {"Up", Qt::Key_Up, Alt, C::ScrollPicture, {0, -8}},
        {"Down", Qt::Key_Down, Alt, C::ScrollPicture, {0, 8}},
        {"Crop", Qt::Key_C, Alt, C::Crop, {}},
        {"CropBeforeCtrl", Qt::Key_C, Alt | Ctrl, C::Crop, {}},
        {"RotateNotRename", Qt::Key_R, Alt, C::RotateFlip, {}},
        {"ResizeNotSlideshow", Qt::Key_S, Alt, C::Resize, {}},
        {"OthersGoOn", Qt::Key_B, Alt, C::RemoveFavorite, {}},
    };
    // The grid's focus does not turn Alt+arrows into grid moves.
    const TKeyState state{.GridOrImageFocus = true};
    // Every Alt row expects the event to be eaten, whatever its command.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKeyAction action = KeyCommand(Release(c.Key, c.Modifiers), state);
        EXPECT_EQ(action.Command, c.Command);
        EXPECT_TRUE(action.Consumed);
        EXPECT_EQ(action.Scroll, c.Scroll);
    }
}

// While hide-all is on, toggling the status bar, the menu or the toolbar ends hide-all instead.
// Copy needs a current file, and the menu is off in full screen. Ctrl+E, Ctrl+X, Ctrl+W and keypad
// Ctrl+plus or minus go on to their commands, but main-row Ctrl+plus stops with nothing. Ctrl+O is
// the only row left unconsumed, so its own command still receives it.
TEST(DisplayKeys, CtrlKeysAndTheOnesThatGoOn) {
    const TKeyState none{.HasCurrentFile = true};
    const TKeyState hidden{.HideAll = true, .HasCurrentFile = true};
    const TKeyState full{.FullScreen = true, .HasCurrentFile = true};
    ExpectCases({
        {"SelectAll", Release(Qt::Key_A, Ctrl), none, C::SelectAll, true},
        {"StatusBar", Release(Qt::Key_B, Ctrl), none, C::ToggleStatusBar, true},
        {"StatusBarEndsHideAll", Release(Qt::Key_B, Ctrl), hidden, C::EndHideAll, true},
        {"Copy", Release(Qt::Key_C, Ctrl), none, C::CopyToClipboard, true},
        {"CopyWithoutFile", Release(Qt::Key_C, Ctrl), {}, C::None, true},
        {"Menu", Release(Qt::Key_M, Ctrl), none, C::ToggleMenu, true},
        {"MenuEndsHideAll", Release(Qt::Key_M, Ctrl), hidden, C::EndHideAll, true},
        {"NoMenuInFullScreen", Release(Qt::Key_M, Ctrl), full, C::None, true},
        {"Print", Release(Qt::Key_P, Ctrl), none, C::Print, true},
        {"Save", Release(Qt::Key_S, Ctrl | Shift), none, C::Save, true},
        {"Toolbar", Release(Qt::Key_T, Ctrl), none, C::ToggleMainToolbar, true},
        {"ToolbarEndsHideAll", Release(Qt::Key_T, Ctrl), hidden, C::EndHideAll, true},
        {"Undo", Release(Qt::Key_Z, Ctrl), none, C::Undo, true},
        {"OthersStopHere", Release(Qt::Key_Q, Ctrl), none, C::None, true},
        {"DeleteStopsHere", Release(Qt::Key_Delete, Ctrl), none, C::None, true},
        {"PadStarStopsHere", Release(Qt::Key_Asterisk, Ctrl | Pad), none, C::None, true},
        {"MainRowPlusStopsHere", Release(Qt::Key_Plus, Ctrl), none, C::None, true},
        {"OpenGoesToItsCommand", Release(Qt::Key_O, Ctrl), none, C::None, false},
        {"EditorGoesOn", Release(Qt::Key_E, Ctrl), none, C::OpenInEditor, true},
        {"MoveGoesOn", Release(Qt::Key_X, Ctrl), none, C::MoveToFolder, true},
        {"WindowsGoOn", Release(Qt::Key_W, Ctrl), none, C::CloseImageWindows, true},
        {"PadPlusGoesOn", Release(Qt::Key_Plus, Ctrl | Pad), none, C::ToggleStretch, true},
        {"PadMinusGoesOn", Release(Qt::Key_Minus, Ctrl | Pad), none, C::ToggleShrink, true},
    });
}

// An empty state means favorites, not folders, so Backspace and F5 do nothing there. The slideshow
// state also has an animation running, so comma and period change the slideshow delay before the
// animation's interval. Keypad zero cancels a load that is running and reloads otherwise. Return,
// with no entry here, is still eaten.
TEST(DisplayKeys, TableKeys) {
    const TKeyState folders{.FoldersMode = true};
    const TKeyState favorites{};
    const TKeyState loading{.LoadRunning = true};
    const TKeyState slideshow{.SlideshowRunning = true, .AnimationRunning = true};
    const TKeyState animation{.AnimationRunning = true};
    ExpectCases({
        {"ParentFolder", Release(Qt::Key_Backspace), folders, C::ParentFolder, true},
        {"NoParentOfFavorites", Release(Qt::Key_Backspace), favorites, C::None, true},
        {"FullScreen", Release(Qt::Key_Space), favorites, C::ToggleFullScreen, true},
        {"Delete", Release(Qt::Key_Delete), favorites, C::Delete, true},
        {"HideAll", Release(Qt::Key_A), favorites, C::ToggleHideAll, true},
        {"AddFavorite", Release(Qt::Key_B, Shift), favorites, C::AddFavorite, true},
        {"RemoveFavorite", Release(Qt::Key_B, Alt), favorites, C::RemoveFavorite, true},
        {"CopyToFolder", Release(Qt::Key_C), favorites, C::CopyToFolder, true},
        {"EditorE", Release(Qt::Key_E), favorites, C::OpenInEditor, true},
        {"EditorL", Release(Qt::Key_L), favorites, C::OpenInEditor, true},
        {"Fast", Release(Qt::Key_F), favorites, C::ToggleFast, true},
        {"Info", Release(Qt::Key_I), favorites, C::FileInfo, true},
        {"MoveM", Release(Qt::Key_M), favorites, C::MoveToFolder, true},
        {"MoveX", Release(Qt::Key_X), favorites, C::MoveToFolder, true},
        {"NewWindow", Release(Qt::Key_N), favorites, C::OpenNewWindow, true},
        {"RenameR", Release(Qt::Key_R), favorites, C::Rename, true},
        {"RenameF2", Release(Qt::Key_F2), favorites, C::Rename, true},
        {"Slideshow", Release(Qt::Key_S), favorites, C::ToggleSlideshow, true},
        {"NextWindow", Release(Qt::Key_W), favorites, C::NextImageWindow, true},
        {"CancelLoad", Release(Qt::Key_0, Pad), loading, C::CancelLoad, true},
        {"Reload", Release(Qt::Key_0, Pad), favorites, C::Reload, true},
        {"MainRowZeroIsNothing", Release(Qt::Key_0), loading, C::None, true},
        {"RandomStar", Release(Qt::Key_Asterisk, Pad), favorites, C::Random, true},
        {"RandomSlash", Release(Qt::Key_Slash, Pad), favorites, C::Random, true},
        {"MainRowSlashIsNothing", Release(Qt::Key_Slash), favorites, C::None, true},
        {"ZoomIn", Release(Qt::Key_Plus, Pad), favorites, C::ZoomIn, true},
        {"ZoomOut", Release(Qt::Key_Minus, Pad), favorites, C::ZoomOut, true},
        {"MainRowMinusIsNothing", Release(Qt::Key_Minus), favorites, C::None, true},
        {"Refresh", Release(Qt::Key_F5), folders, C::Refresh, true},
        {"NoRefreshOfFavorites", Release(Qt::Key_F5), favorites, C::None, true},
        {"Minimise", Release(Qt::Key_F10), favorites, C::Minimise, true},
        {"SlideshowQuicker", Release(Qt::Key_Comma), slideshow, C::SlideshowDelayDown, true},
        {"SlideshowSlower", Release(Qt::Key_Period), slideshow, C::SlideshowDelayUp, true},
        {"GifQuicker", Release(Qt::Key_Comma), animation, C::GifIntervalShorter, true},
        {"GifSlower", Release(Qt::Key_Period), animation, C::GifIntervalLonger, true},
        {"NoSpeedWithoutEither", Release(Qt::Key_Period), favorites, C::None, true},
        {"PadPointIsNoSpeed", Release(Qt::Key_Period, Pad), animation, C::None, true},
        {"UnknownKeysAreEaten", Release(Qt::Key_Return), favorites, C::None, true},
    });
}

// With the grid focused, a release shows the current cell. Up, Down and End pass on to the focused
// control; Left and Right are eaten, even with focus elsewhere. In folders mode a list item that
// is already current is not shown again, while a favorite is. Ctrl releases do nothing because the
// press already moved the cell.
TEST(DisplayKeys, DirectionReleasesByFocusAndFullScreen) {
    const TKeyState grid{.GridOrImageFocus = true};
    const TKeyState elsewhere{};
    const TKeyState shown{.GridOrImageFocus = true, .FoldersMode = true, .CurrentIsListItem = true};
    const TKeyState favoriteShown{.GridOrImageFocus = true, .CurrentIsListItem = true};
    const TKeyState full{.FullScreen = true, .GridOrImageFocus = true, .CurrentIsListItem = true};
    ExpectCases({
        {"GridShowsItsCell", Release(Qt::Key_Down), grid, C::GridSelectCurrentAndShow, false},
        {"GridLeftIsEaten", Release(Qt::Key_Left), grid, C::GridSelectCurrentAndShow, true},
        {"ShiftExtends", Release(Qt::Key_End, Shift), grid, C::GridSelectCurrentAndShow, false},
        {"CtrlOnlyMoves", Release(Qt::Key_Down, Ctrl), grid, C::None, true},
        {"FolderItemAlreadyShown", Release(Qt::Key_Right), shown, C::None, true},
        {"FavoriteShownAgain", Release(Qt::Key_Up), favoriteShown, C::GridSelectCurrentAndShow,
         false},
        {"OtherFocusDoesNothing", Release(Qt::Key_Down), elsewhere, C::None, false},
        {"OtherFocusLeftIsEaten", Release(Qt::Key_Left), elsewhere, C::None, true},
        {"FullScreenFirst", Release(Qt::Key_Home), full, C::GoFirst, false},
        {"FullScreenLast", Release(Qt::Key_End), full, C::GoLast, false},
    });

    // In full screen the page keys step 20 items and the arrows step 1; Home and End go to the
    // first and last item instead.
    const struct {
        int Key;
        int Step;
    } steps[] = {
        {Qt::Key_PageUp, -20}, {Qt::Key_PageDown, 20}, {Qt::Key_Left, -1},
        {Qt::Key_Up, -1},      {Qt::Key_Right, 1},     {Qt::Key_Down, 1},
    };
    for (const auto& s : steps) {
        const TKeyAction action = KeyCommand(Release(s.Key), full);
        EXPECT_EQ(action.Command, C::Step) << s.Key;
        EXPECT_EQ(action.Step, s.Step) << s.Key;
    }
}

// Holding a key must not repeat a delete, a rename, a scroll, a copy or a show. Each held key is
// first shown to do something without the flag, so the None comes only from auto-repeat.
TEST(DisplayKeys, AutoRepeatReleasesDoNothing) {
    const TKeyState state{.GridOrImageFocus = true, .HasCurrentFile = true};
    for (const TKeyEvent& held :
         {Release(Qt::Key_Delete), Release(Qt::Key_R), Release(Qt::Key_Down, Alt),
          Release(Qt::Key_C, Ctrl), Release(Qt::Key_Down)}) {
        // Only the flag differs between the two events.
        TKeyEvent repeated = held;
        repeated.AutoRepeat = true;
        EXPECT_NE(KeyCommand(held, state).Command, C::None) << held.Key;
        EXPECT_EQ(KeyCommand(repeated, state).Command, C::None) << held.Key;
    }
    // Auto-repeated presses still move the cell, so holding an arrow keeps moving through the
    // grid.
    TKeyEvent press = Press(Qt::Key_Down);
    press.AutoRepeat = true;
    EXPECT_EQ(KeyCommand(press, state).Command, C::MoveGridCell);
}

// Presses, not releases, move the grid cell. Shift still moves, which lets a selection grow. Ctrl
// moves as well, and Alt does not.
TEST(DisplayKeys, PressesMoveTheGridCell) {
    const TKeyState grid{.GridOrImageFocus = true};
    const struct {
        int Key;
        TGridMove Move;
    } moves[] = {
        {Qt::Key_PageUp, M::PageUp}, {Qt::Key_PageDown, M::PageDown}, {Qt::Key_Home, M::Home},
        {Qt::Key_End, M::End},       {Qt::Key_Left, M::Left},         {Qt::Key_Right, M::Right},
        {Qt::Key_Up, M::Up},         {Qt::Key_Down, M::Down},
    };
    for (const auto& m : moves) {
        const TKeyAction action = KeyCommand(Press(m.Key, Shift), grid);
        EXPECT_EQ(action.Command, C::MoveGridCell) << m.Key;
        EXPECT_TRUE(action.Consumed) << m.Key;
        EXPECT_EQ(action.Move, m.Move) << m.Key;
    }
    // Without the thumbnail view, full screen ignores presses; there the release steps through the
    // list.
    ExpectCases({
        {"NotInFullScreen",
         Press(Qt::Key_Down),
         {.FullScreen = true, .GridOrImageFocus = true},
         C::None,
         false},
        {"NotWithOtherFocus", Press(Qt::Key_Down), {}, C::None, false},
        {"NotWithAlt", Press(Qt::Key_Down, Alt), grid, C::None, false},
        {"CtrlMoves", Press(Qt::Key_Down, Ctrl), grid, C::MoveGridCell, true},
        {"OtherKeysActOnRelease", Press(Qt::Key_Delete), grid, C::None, false},
    });
}

// Typed 2, 4, 6 and 8 scroll the picture 8 pixels down, left, right and up, keypad or not. Every
// other character is eaten with no command, even with Ctrl. Tab and Backtab pass on so the focus
// chain still moves.
TEST(DisplayKeys, TypedCharacters) {
    const struct {
        const char* Name;
        TKeyEvent Event;
        TKeyCommand Command;
        bool Consumed;
        QPoint Scroll;
    } cases[] = {
        {"TwoDown", Typed(u'2', Qt::Key_2), C::ScrollPicture, true, {0, 8}},
        {"FourLeft", Typed(u'4', Qt::Key_4), C::ScrollPicture, true, {-8, 0}},
        {"SixRight", Typed(u'6', Qt::Key_6, Pad), C::ScrollPicture, true, {8, 0}},
        {"EightUp", Typed(u'8', Qt::Key_8), C::ScrollPicture, true, {0, -8}},
        {"OtherDigitsAreEaten", Typed(u'5', Qt::Key_5), C::None, true, {}},
        {"LettersAreEaten", Typed(u'a', Qt::Key_A), C::None, true, {}},
        {"SpaceIsEaten", Typed(u' ', Qt::Key_Space), C::None, true, {}},
        {"CtrlDigitIsEaten", Typed(u'2', Qt::Key_2, Ctrl), C::None, true, {}},
        {"TabMovesTheFocus", Typed(u'\t', Qt::Key_Tab), C::None, false, {}},
        {"BacktabMovesTheFocus", Typed(u'\t', Qt::Key_Backtab, Shift), C::None, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKeyAction action = KeyCommand(c.Event, {});
        EXPECT_EQ(action.Command, c.Command);
        EXPECT_EQ(action.Consumed, c.Consumed);
        EXPECT_EQ(action.Scroll, c.Scroll);
    }
}

// GridCellMove takes the move, the index, the item count, the column count and the visible rows. A
// page moves by the visible rows less one, but at least one row: from 1 with 2 rows it lands on 5,
// and with 1 row from 0 it lands on 4. From 0 with 5 rows, four rows down is past the end, so it
// stops in the last row's column: 8. From 2 with 3 rows it would land on 10, which is past 9, so
// it takes 9. An index of -1 or 12 gives the first or last item without then making the move.
TEST(DisplayKeys, GridMovesStopAtTheEdges) {
    // Ten items in four columns: rows 0-3, 4-7 and a short last row 8-9.
    const struct {
        const char* Name;
        TGridMove Move;
        int Index, VisibleRows, Expected;
    } cases[] = {
        {"LeftAtFirstStays", M::Left, 0, 2, 0},
        {"LeftWrapsToRowAbove", M::Left, 4, 2, 3},
        {"RightWrapsToRowBelow", M::Right, 3, 2, 4},
        {"RightAtLastStays", M::Right, 9, 2, 9},
        {"UpInFirstRowStays", M::Up, 2, 2, 2},
        {"UpKeepsColumn", M::Up, 6, 2, 2},
        {"DownKeepsColumn", M::Down, 4, 2, 8},
        {"DownIntoShortRowTakesLast", M::Down, 7, 2, 9},
        {"DownInLastRowStays", M::Down, 8, 2, 8},
        {"Home", M::Home, 6, 2, 0},
        {"End", M::End, 1, 2, 9},
        {"PageDownByVisibleRowsLessOne", M::PageDown, 1, 2, 5},
        {"PageDownStopsInLastRow", M::PageDown, 0, 5, 8},
        {"PageDownIntoShortRowTakesLast", M::PageDown, 2, 3, 9},
        {"PageUpStopsInFirstRow", M::PageUp, 9, 5, 1},
        {"PageUpOneRow", M::PageUp, 8, 2, 4},
        {"PageOfOneVisibleRowStillMoves", M::PageDown, 0, 1, 4},
        {"NoCurrentCellTakesFirst", M::Down, -1, 2, 0},
        {"StaleCellTakesLast", M::Up, 12, 2, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GridCellMove(c.Move, c.Index, 10, 4, c.VisibleRows), c.Expected) << c.Name;
    }
    // An empty list gives -1.
    EXPECT_EQ(GridCellMove(M::Down, 0, 0, 4, 2), -1);
    EXPECT_EQ(GridCellMove(M::Down, 0, 3, 0, 2), 1); // no columns counts as one
}

} // namespace
