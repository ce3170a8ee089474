#pragma once
// The main window's keyboard map without a widget: what a key press, a key release or a typed
// character does in the window's present state, and whether the focused control still gets it.
// A Qt key press is first mapped as a press; when that does not consume it and it carries text,
// its first character is mapped as a character.

#include <QChar>
#include <QPoint>

enum class TKeyEventKind { Press, Release, Character };

struct TKeyEvent {
    TKeyEventKind Kind = TKeyEventKind::Release;
    int Key = 0; // a Qt::Key
    Qt::KeyboardModifiers Modifiers;
    bool AutoRepeat = false;
    QChar Character; // of a Character event
};

struct TKeyState {
    bool FullScreen = false;
    bool FullScreenThumbs = false; // the full-screen thumbnails are open
    bool SlideshowRunning = false;
    bool HideAll = false;
    bool GridOrImageFocus = false; // the grid or the image area has the focus
    bool FoldersMode = false;
    bool CurrentIsListItem = false; // the current file equals the list's current item
    bool AnimationRunning = false;  // a GIF animation
    bool LoadRunning = false;
    bool HasCurrentFile = false;
};

enum class TKeyCommand {
    None,
    Close,
    ScrollPicture, // by TKeyAction::Scroll
    Crop,
    RotateFlip,
    Resize,
    SelectAll,
    ToggleStatusBar,
    EndHideAll,
    CopyToClipboard,
    ToggleMenu,
    Print,
    Save,
    ToggleMainToolbar,
    Undo,
    GridSelectCurrentAndShow,
    ParentFolder,
    CloseFullScreenThumbs,
    StopSlideshow,
    LeaveFullScreen,
    AskResetSettings,
    ToggleFullScreen,
    Step, // by TKeyAction::Step
    GoFirst,
    GoLast,
    Delete,
    ToggleHideAll,
    AddFavorite,
    RemoveFavorite,
    CopyToFolder,
    OpenInEditor,
    ToggleFast,
    FileInfo,
    MoveToFolder,
    OpenNewWindow,
    Rename,
    ToggleSlideshow,
    NextImageWindow,
    CloseImageWindows,
    CancelLoad,
    Reload,
    Random,
    ZoomIn,
    ZoomOut,
    ToggleStretch,
    ToggleShrink,
    Refresh,
    Minimise,
    SlideshowDelayDown, // one second less
    SlideshowDelayUp,   // one second more
    GifIntervalShorter, // 90 %
    GifIntervalLonger,  // 110 %
    MoveGridCell        // by TKeyAction::Move
};

enum class TGridMove { PageUp, PageDown, Home, End, Left, Right, Up, Down };

struct TKeyAction {
    TKeyCommand Command = TKeyCommand::None;
    bool Consumed = false; // the focused control does not get the key
    QPoint Scroll;         // added to the scroll positions
    int Step = 0;
    TGridMove Move = TGridMove::Home;
};

// PgUp, PgDn, End, Home and the four arrows.
bool IsDirectionKey(int key);

// Releases act (Alt keys, then Ctrl keys, then direction keys in the grid, then the table);
// a release that comes from auto-repeat does nothing, so holding a key does not repeat a
// command. Presses of direction keys move the grid's current cell, and repeat; with Alt held
// they only scroll the picture, on release. Typed digits 2, 4, 6 and 8 scroll the picture.
TKeyAction KeyCommand(const TKeyEvent& event, const TKeyState& state);

// The grid's current cell after a direction key: PgUp/PgDn by the visible rows less one (at
// least one row), Up/Down by a row, all staying in their column within the first and last
// rows (the last item where the last row is short); Left/Right to the previous/next item
// across rows; Home/End to the first/last item. Without a current cell (an index outside the
// grid) the nearest item; -1 for an empty grid.
int GridCellMove(TGridMove move, int index, int count, int columns, int visibleRows);
