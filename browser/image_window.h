#pragma once
// The image window's rules without a widget: when and how a window opens, its size, how it
// shows its picture, its zoom steps, captions, keys and the cancel counter of its load.

#include "pg_image_types.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// What the main window knows when the user asks for a new image window.
struct TNewWindowRequest {
    bool ImageShown = false;       // a picture is displayed
    bool AlreadyOpen = false;      // an image window shows the current file
    bool MainLoading = false;      // the main window is loading
    int FastFactor = 1;            // of the displayed picture
    bool AnimationRunning = false; // a GIF animation runs
    bool HasCurrentFile = false;
    bool OtherWindowLoading = false;
    bool UseThreads = true;
};

enum class TNewWindowAction {
    Nothing,       // no image is displayed
    FrontExisting, // bring the window that shows the file forward
    Beep,
    Copy,       // create the window at once with a copy of the displayed picture
    LoadAtIdle, // ask for it at the next idle, once the main load has ended
};

struct TNewWindowPlan {
    TNewWindowAction Action = TNewWindowAction::Nothing;
    bool CancelMainLoad = false;
};

TNewWindowPlan PlanNewWindow(const TNewWindowRequest& request);

struct TImageWindowSizeInput {
    QSize Picture;      // as decoded; empty when the window loads from file
    int FastFactor = 1; // the reduction the picture was decoded at
    bool LoadFromFile = false;
    bool FullSize = true; // NewWindowFullSize
    int NewWindowHeight = 400;
    int NewWindowWidth = 500;
    int ToolbarHeight = 0; // counted unless the border is thin
    bool ThinBorder = false;
    QSize Room; // the screen's available area less the window frame
};

enum class TImageWindowSizeKind { Default, Maximised, Sized };

struct TImageWindowSize {
    TImageWindowSizeKind Kind = TImageWindowSizeKind::Default;
    QSize Client; // of a sized window
};

// Tiny pictures, loads from file and NewWindowFullSize take the stored window size (-1 height:
// maximised; either side 100 or less: the window's default). Otherwise the client area fits the
// picture at full scale plus one pixel and the toolbar. Every size is cut to the room.
TImageWindowSize ImageWindowSize(const TImageWindowSizeInput& input);

struct TImageWindowDisplay {
    TStretch Stretch = sZoomKAR;
    bool ZoomOne = false; // the zoom factor goes back to 1
    bool ScrollBars = false;
};

TImageWindowDisplay ImageWindowDisplay(bool stretch, bool shrink);

constexpr int ImageWindowMaxZoom = 500;
constexpr int ImageWindowMinZoom = 6;

// The next step, or nothing when refused: in at 500 % or more, out below 6 %. The cap keeps the
// displayed picture within a control's largest side.
std::optional<int> ImageWindowZoomIn(int percent, int cap);
std::optional<int> ImageWindowZoomOut(int percent);

namespace ImageWindowTexts {
QString Caption(const QString& fileName);
QString ZoomCaption(const QString& fileName, int percent);
QString LoadingCaption(int percent);
QString LoadErrorCaption(const QString& path);
QString MissingFile(const QString& path);
QString SizeHint();
inline const QString Pending = QStringLiteral("Pending..");
inline const QString SizeHintHeading = QStringLiteral("Image Display Size");
inline const QString CreateFailed = QStringLiteral("Error encountered creating new image window!");
inline const QString LoadFailed = QStringLiteral("Error loading image into new window.");
inline const QString AssignFailed = QStringLiteral("Error assigning image");
inline const QString StartFailed = QStringLiteral("Error displaying new window!");
inline const QString ThreadFailed = QStringLiteral("Thread error whilst creating new window");
inline const QString CloseAllFailed =
    QStringLiteral("Error encountered closing image windows some may still be open");
} // namespace ImageWindowTexts

enum class TImageWindowCommand {
    None,
    PreviousImageWindow,
    NextImageWindow,
    AddToFavorites,
    FileInfo,
    Print,
    FullScreenThumbs,
    SimpleWindow,
    NextWindow,
    MainWindow,
    CloseAll,
    CancelLoad,
    RandomWindow,
    ZoomIn,
    ZoomOut,
    ToggleStretch,
    ToggleShrink,
    Close,
    MinimiseAll,
    Scroll, // by TImageWindowKey::Scroll
};

struct TImageWindowKey {
    TImageWindowCommand Command = TImageWindowCommand::None;
    QPoint Scroll;
};

// A key pressed in an image window (a Qt::Key with its modifiers, the keypad one included).
TImageWindowKey ImageWindowKey(int key, Qt::KeyboardModifiers modifiers);

// Cancel requests of one load: each sets the cancelled state; the third in a row also ends the
// loading state, so that the window may close while its job stops.
class TLoadCancel {
public:
    void Start() { FRequests = 0; }
    // Answers whether the loading state ends with this request.
    bool Request() { return ++FRequests == 3; }
    bool Cancelled() const { return FRequests > 0; }

private:
    int FRequests = 0;
};
