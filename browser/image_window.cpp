/*
 * Works out an image window's opening, size, display mode, zoom steps, captions and keys from
 * plain inputs, so widget code only applies the results. PlanNewWindow picks how a window is made,
 * ImageWindowSize gives its client area, ImageWindowDisplay its stretch mode, and ImageWindowKey
 * maps a key press to a command.
 */
#include "image_window.h"

#include "display_math.h"

#include <algorithm>
#include <cstdint>

// The checks run in order: no picture, then an already open window, then the beep cases. Example:
// the main window is loading, has a current file and threads are on, which gives LoadAtIdle with
// CancelMainLoad set.
TNewWindowPlan PlanNewWindow(const TNewWindowRequest& r) {
    if (!r.ImageShown) return {};
    if (r.AlreadyOpen) return {TNewWindowAction::FrontExisting, false};
    // In any of these cases the window is filled from the file instead of from the displayed
    // picture, which needs a current file.
    const bool fromFile = r.MainLoading || r.FastFactor > 1 || r.AnimationRunning;
    if ((fromFile && !r.HasCurrentFile) || (r.OtherWindowLoading && !r.UseThreads))
        return {TNewWindowAction::Beep, false};
    return {fromFile ? TNewWindowAction::LoadAtIdle : TNewWindowAction::Copy, r.MainLoading};
}

namespace {

// The side is multiplied in 64 bits and capped at MaxControlSide, so a large side times the factor
// cannot overflow int.
int Scaled(int side, int factor) {
    return static_cast<int>(std::min<int64_t>(int64_t{side} * factor, MaxControlSide));
}

// Each side ends between 1 and the room; a room side of zero or less still allows 1 pixel.
QSize CutTo(QSize size, QSize room) {
    return {std::clamp(size.width(), 1, std::max(room.width(), 1)),
            std::clamp(size.height(), 1, std::max(room.height(), 1))};
}

} // namespace

TImageWindowSize ImageWindowSize(const TImageWindowSizeInput& in) {
    const int fullHeight = Scaled(in.Picture.height(), in.FastFactor);
    const int fullWidth = Scaled(in.Picture.width(), in.FastFactor);
    if (fullHeight < 30 || fullWidth < 49 || in.LoadFromFile || in.FullSize) {
        if (in.NewWindowHeight == -1) return {TImageWindowSizeKind::Maximised, {}};
        if (in.NewWindowHeight > 100 && in.NewWindowWidth > 100)
            return {TImageWindowSizeKind::Sized,
                    CutTo({in.NewWindowWidth, in.NewWindowHeight}, in.Room)};
        return {};
    }
    const int toolbar = in.ThinBorder ? 0 : in.ToolbarHeight;
    // Example: a 400x300 picture at factor 2 with a 24-pixel toolbar asks for 801x625, which is
    // then cut to the room.
    return {TImageWindowSizeKind::Sized, CutTo({fullWidth + 1, fullHeight + 1 + toolbar}, in.Room)};
}

TImageWindowDisplay ImageWindowDisplay(bool stretch, bool shrink) {
    // Scroll bars appear only when the picture is not shrunk to fit. The zoom factor goes back to
    // 1 only when neither option is on.
    const bool scrollBars = !shrink;
    if (stretch && shrink) return {sAlwaysKAR, false, scrollBars};
    if (stretch) return {sEnlargeKAR, false, scrollBars};
    if (shrink) return {sShrinkKAR, false, scrollBars};
    return {sZoomKAR, true, scrollBars};
}

std::optional<int> ImageWindowZoomIn(int percent, int cap) {
    if (percent >= ImageWindowMaxZoom) return std::nullopt;
    return ZoomIn(percent, cap);
}

std::optional<int> ImageWindowZoomOut(int percent) {
    if (percent < ImageWindowMinZoom) return std::nullopt;
    return ZoomOut(percent);
}

namespace ImageWindowTexts {

QString Caption(const QString& fileName) {
    return "Glimmet - " + fileName;
}

QString ZoomCaption(const QString& fileName, int percent) {
    return Caption(fileName) + QStringLiteral(" (%1%)").arg(percent);
}

QString LoadingCaption(int percent) {
    return QStringLiteral("Loading: %1%").arg(percent);
}

QString LoadErrorCaption(const QString& path) {
    return path + " - Load Error!";
}

QString MissingFile(const QString& path) {
    return "The file, " + path + " cannot be located.  It may have been moved or deleted!";
}

QString SizeHint() {
    return "Your new image window will use your default settings for toolbar, Shrink-to-Fit and "
           "window size.  To change your defaults, click the 'Save Settings' button.\nNB: If the "
           "\"Resize new window to image size\" option is on, your default window size settings "
           "are ignored.";
}

} // namespace ImageWindowTexts

namespace {

using C = TImageWindowCommand;

TImageWindowKey Cmd(C command) {
    return {command, {}};
}

// Any key outside this switch returns None, which lets ImageWindowKey try its main table for the
// same key.
TImageWindowKey KeypadKey(int key, bool control) {
    switch (key) {
    case Qt::Key_0:
        return Cmd(C::CancelLoad);
    case Qt::Key_Asterisk:
    case Qt::Key_Slash:
        return Cmd(C::RandomWindow);
    case Qt::Key_Plus:
        return Cmd(control ? C::ToggleStretch : C::ZoomIn);
    case Qt::Key_Minus:
        return Cmd(control ? C::ToggleShrink : C::ZoomOut);
    default:
        return {};
    }
}

// The number keys scroll by 8 along their keypad arrows, with y counted downward: 2 down, 8 up, 4
// left, 6 right. They scroll with or without the keypad modifier.
TImageWindowKey ScrollKey(int key) {
    constexpr int step = 8;
    switch (key) {
    case Qt::Key_2:
        return {C::Scroll, {0, step}};
    case Qt::Key_8:
        return {C::Scroll, {0, -step}};
    case Qt::Key_4:
        return {C::Scroll, {-step, 0}};
    case Qt::Key_6:
        return {C::Scroll, {step, 0}};
    default:
        return {};
    }
}

} // namespace

// Control wins over Shift for W. A key that no branch maps, such as P without Control, gives None.
// Keypad keys that KeypadKey leaves out, such as keypad 2, still reach ScrollKey.
TImageWindowKey ImageWindowKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        const TImageWindowKey keypad = KeypadKey(key, control);
        if (keypad.Command != C::None) return keypad;
    }
    switch (key) {
    case Qt::Key_Up:
        return Cmd(C::PreviousImageWindow);
    case Qt::Key_Down:
        return Cmd(C::NextImageWindow);
    case Qt::Key_B:
        return Cmd(C::AddToFavorites);
    case Qt::Key_I:
        return Cmd(C::FileInfo);
    case Qt::Key_P:
        return Cmd(control ? C::Print : C::None);
    case Qt::Key_T:
        return Cmd(control ? C::SimpleWindow : C::FullScreenThumbs);
    case Qt::Key_W:
        return Cmd(control ? C::CloseAll : shift ? C::MainWindow : C::NextWindow);
    case Qt::Key_F8:
        return Cmd(C::CancelLoad);
    case Qt::Key_F4:
        return Cmd(C::Close);
    case Qt::Key_F10:
        return Cmd(C::MinimiseAll);
    default:
        return ScrollKey(key);
    }
}
