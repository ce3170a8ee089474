#pragma once
// The image area's arithmetic without a widget: fitting, the JPEG reduction of fast loading,
// zoom steps, centring, stepping through the list and the mouse wheel. Sizes are multiplied in
// 64-bit, so no picture or area size overflows or divides by zero.

#include <QPoint>
#include <QSize>

#include <optional>
#include <random>

// The largest side a widget may take (QWIDGETSIZE_MAX); this file needs no widget header.
constexpr int MaxControlSide = 16777215;
// The largest zoom percent, as the custom zoom window allows.
constexpr int MaxZoom = 10000;

enum class TFit { ByHeight, ByWidth, Actual };

struct TImageFit {
    TFit Fit = TFit::Actual;
    QSize Size; // of the picture control
    int Zoom = 100;
};

// The bound side is the one whose picture-to-area ratio is larger (height on a tie). A picture
// larger than the area along it fits when shrinking for this load; a smaller one when
// stretching; otherwise, or with an empty area or picture, it shows at 100 %. A fitted side is
// at least 1 pixel.
TImageFit imagesize(QSize picture, QSize area, bool shrinkThisLoad, bool stretchToWindow);
// A fitted picture shown smaller than it is is drawn from a smoothed display copy.
inline bool SmoothedFit(const TImageFit& fit, QSize picture) {
    return fit.Fit != TFit::Actual && fit.Size.width() < picture.width();
}

struct TFastLoad {
    int Factor = 1; // the JPEG reduction 1, 2 or 4
    bool Shrink = false;
};

// Methods: 1 intelligent (better quality), 2 intelligent (better speed), 3 half, 4 quarter;
// any other method decodes at full size. Method 1 shrinks when the area is smaller than the
// reduced picture along either side, the reduced side rounded up as the decoder rounds it, so a
// picture one pixel too large is not shown with scroll bars. The other methods leave the
// shrinking to ShrinkToWindow.
TFastLoad calculatefast(int method, QSize picture, QSize area, bool shrinkToWindow);

// The next zoom step up: z + 1 rounded up to the next multiple of 5 (up to 25), of 100 (from
// 300) or of 25, never above the cap and never below z.
int ZoomIn(int zoom, int cap);
// The next zoom step down: nothing below 6; else z - 1 rounded down to a multiple of 5 (up to
// 25), of 100 (from 300) or of 25.
int ZoomOut(int zoom);
// The highest percent at which neither displayed side exceeds MaxControlSide, at most MaxZoom
// and at least 1.
int ZoomCap(QSize picture);
// The picture at a percent: each side truncated, at least 1 and at most MaxControlSide.
QSize ZoomedSize(QSize picture, int zoom);

struct TCentring {
    QPoint Position; // of the picture control in the scroll box
    // Set only when asked, along a side where the control does not fit in the area.
    std::optional<int> ScrollX, ScrollY;
};

// The control is centred; along a side where it does not fit it sits at 0 and the scroll
// position becomes the offset that centres it.
TCentring centreimage(QSize area, QSize control, bool setScroll);

// The step of the first and last buttons: it always reaches the end, even in a looping
// slideshow.
constexpr int StepToEnd = 10000000;

struct TStepContext {
    int Count = 0;
    bool LoopingSlideshow = false;
    bool FavoritesMode = false;
};

struct TStepResult {
    int Index = 0;
    bool BoundReached = false; // the step went past the first or last item
};

// A step past either end stops there, or wraps in a looping slideshow. Favorites with fewer
// than two items, or an empty list, do not move.
TStepResult StepIndex(int current, int step, const TStepContext& context);
// A uniformly random index of the list; nothing for an empty one.
std::optional<int> RandomIndex(int count, std::mt19937& random);

// Collects the wheel's angle deltas into notches of 120 units, so that high-resolution wheels
// and touch pads step once per notch.
class TWheelNotches {
public:
    // The notches completed by this delta: positive when turned away from the user.
    int Add(int angleDelta);

private:
    int FRest = 0;
};

// The list step of wheel notches: turning away from the user goes back.
constexpr int WheelStep(int notches) {
    return -notches;
}
