/*
 * Every function here works on plain sizes and counts, and only TWheelNotches keeps state between
 * calls. Products of sizes are taken in int64_t and brought back to int through ClampToInt, and
 * imagesize compares ratios by cross-multiplying. The zoom steps pair ZoomUnit with RoundDown, and
 * ZoomIn takes its upper limit from ZoomCap.
 */
#include "display_math.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

int ClampToInt(int64_t value, int low, int high) {
    return static_cast<int>(std::clamp<int64_t>(value, low, high));
}

// How one side is fitted: "bound" is the side with the larger ratio of picture to area.
bool FitsAlong(int pictureSide, int areaSide, bool shrinkThisLoad, bool stretchToWindow) {
    return pictureSide > areaSide ? shrinkThisLoad : stretchToWindow;
}

// The other side scaled as the bound side: other * area / bound, at least 1.
int ScaledSide(int other, int areaSide, int boundSide) {
    return ClampToInt(int64_t{other} * areaSide / boundSide, 1, std::numeric_limits<int>::max());
}

int FitZoom(int areaSide, int boundSide) {
    return ClampToInt(int64_t{areaSide} * 100 / boundSide, 0, std::numeric_limits<int>::max());
}

// 83 % of a size, as the fast loading rules count it.
int Part83(int size) {
    // Truncates before multiplying: 600 gives 50 * 10 = 500 and 800 gives 66 * 10 = 660.
    return size / 12 * 10;
}

int CeilDiv(int value, int divisor) {
    return (value + divisor - 1) / divisor;
}

// Picture 4000x3000 in area 800x600: aw 660, ah 500, and 500 < 3000 / 4 gives factor 4; 600 <
// ceil(3000 / 4) = 750, so it still shrinks. In area 1600x1200: ah 1000 is not below 750 but is
// below 1500, so factor 2, and 1200 < 1500 shrinks.
TFastLoad IntelligentQuality(QSize picture, QSize area) {
    const int w = picture.width(), h = picture.height();
    const int aw = Part83(area.width()), ah = Part83(area.height());
    int factor = 1;
    if (ah < h / 4 || aw < w / 4) {
        factor = 4;
    } else if (ah < h / 2 || aw < w / 2) {
        factor = 2;
    }
    const bool shrink = area.height() < CeilDiv(h, factor) || area.width() < CeilDiv(w, factor);
    return {factor, shrink};
}

// Keeps a 10-pixel margin: 1000x700 in 800x600 fails the full-size test (700 is not below 590),
// but 500x350 fits, so factor 2.
int IntelligentSpeedFactor(QSize picture, QSize area) {
    const int w = picture.width(), h = picture.height();
    const int aw = area.width(), ah = area.height();
    if (h < ah - 10 && w < aw) return 1;
    if (h / 2 < ah - 10 && w / 2 < aw - 10) return 2;
    return 4;
}

// The multiple of `unit` at or below `value`.
int RoundDown(int value, int unit) {
    return value / unit * unit;
}

// Callers pass z + 1 or z - 1, so 25 and 300 themselves pick the unit of the step that leaves
// them.
int ZoomUnit(int zoom) {
    if (zoom <= 25) return 5;
    if (zoom >= 300) return 100;
    return 25;
}

int CentredOffset(int area, int control) {
    return (area - control) / 2;
}

} // namespace

// Picture 1600x1200 in area 800x800: 960000 < 1280000, so width is bound; 1600 > 800 with
// shrinking gives ByWidth, 800x600, zoom 50.
TImageFit imagesize(QSize picture, QSize area, bool shrinkThisLoad, bool stretchToWindow) {
    const int w = picture.width(), h = picture.height();
    const int aw = area.width(), ah = area.height();
    const TImageFit actual{TFit::Actual, picture, 100};
    if (w <= 0 || h <= 0 || aw <= 0 || ah <= 0) return actual;
    // h / ah >= w / aw without dividing.
    if (int64_t{h} * aw >= int64_t{w} * ah) {
        if (!FitsAlong(h, ah, shrinkThisLoad, stretchToWindow)) return actual;
        return {TFit::ByHeight, QSize(ScaledSide(w, ah, h), ah), FitZoom(ah, h)};
    }
    if (!FitsAlong(w, aw, shrinkThisLoad, stretchToWindow)) return actual;
    return {TFit::ByWidth, QSize(aw, ScaledSide(h, aw, w)), FitZoom(aw, w)};
}

TFastLoad calculatefast(int method, QSize picture, QSize area, bool shrinkToWindow) {
    switch (method) {
    case 1:
        return IntelligentQuality(picture, area);
    case 2:
        return {IntelligentSpeedFactor(picture, area), shrinkToWindow};
    case 3:
        return {2, shrinkToWindow};
    case 4:
        return {4, shrinkToWindow};
    default:
        return {1, shrinkToWindow};
    }
}

// 100 goes to RoundDown(101, 25) + 25 = 125, 24 to 25 + 5 = 30, and 299 to 300 + 100 = 400;
// std::max keeps z when the cap is below it.
int ZoomIn(int zoom, int cap) {
    const int next = zoom + 1;
    const int unit = ZoomUnit(next);
    return std::max(zoom, std::min(RoundDown(next, unit) + unit, cap));
}

// 125 goes to 100, 26 to 25, 6 to 5, and 400 to 300.
int ZoomOut(int zoom) {
    if (zoom < 6) return zoom;
    const int next = zoom - 1;
    return RoundDown(next, ZoomUnit(next));
}

// A 200000-pixel side gives (16777216 * 100 - 1) / 200000 = 8388, and 200000 * 8388 / 100 =
// 16776000 stays within MaxControlSide.
int ZoomCap(QSize picture) {
    const int64_t side = std::max(picture.width(), picture.height());
    if (side <= 0) return MaxZoom;
    // trunc(side * z / 100) <= MaxControlSide  <=>  side * z < (MaxControlSide + 1) * 100
    const int64_t highest = ((int64_t{MaxControlSide} + 1) * 100 - 1) / side;
    return ClampToInt(highest, 1, MaxZoom);
}

QSize ZoomedSize(QSize picture, int zoom) {
    const auto side = [zoom](int size) {
        return ClampToInt(int64_t{size} * zoom / 100, 1, MaxControlSide);
    };
    return QSize(side(picture.width()), side(picture.height()));
}

// Area 800 with control 1000: x is -100, so the position is 0 and the scroll is 100. An exact fit
// (x = 0) also sets the scroll, to 0.
TCentring centreimage(QSize area, QSize control, bool setScroll) {
    const int x = CentredOffset(area.width(), control.width());
    const int y = CentredOffset(area.height(), control.height());
    TCentring result{QPoint(std::max(x, 0), std::max(y, 0)), std::nullopt, std::nullopt};
    if (setScroll && x <= 0) result.ScrollX = -x;
    if (setScroll && y <= 0) result.ScrollY = -y;
    return result;
}

// The StepToEnd tests come before the sum, so they report a bound even from the end itself. The
// int64_t sum keeps current + step from overflowing. With 5 items, 3 + 4 = 7 ends at 4, or at 0
// when looping.
TStepResult StepIndex(int current, int step, const TStepContext& context) {
    const int count = context.Count;
    if (count <= 0 || (context.FavoritesMode && count < 2)) return {current, false};
    const int last = count - 1;
    if (step <= -StepToEnd) return {0, true};
    if (step >= StepToEnd) return {last, true};
    const int64_t target = int64_t{current} + step;
    const bool loop = context.LoopingSlideshow;
    if (target < 0) return {loop ? last : 0, true};
    if (target > last) return {loop ? 0 : last, true};
    return {static_cast<int>(target), false};
}

std::optional<int> RandomIndex(int count, std::mt19937& random) {
    if (count <= 0) return std::nullopt;
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

// Deltas +90 and +90 give 0 notches and then 1, leaving a rest of 60; a following -30 clears that
// rest first. Division truncates toward zero, so a negative rest stays negative.
int TWheelNotches::Add(int angleDelta) {
    // Turning back drops the part of a notch collected the other way.
    if ((angleDelta < 0 && FRest > 0) || (angleDelta > 0 && FRest < 0)) FRest = 0;
    FRest += angleDelta;
    const int notches = FRest / 120;
    FRest -= notches * 120;
    return notches;
}
