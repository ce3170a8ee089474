// The image area's arithmetic: fitting, fast loading, zoom steps and their cap, centring,
// stepping through the list, random items and the wheel.

#include "display_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// imagesize bounds the picture by the side with the larger picture-to-area ratio; on a tie it
// bounds by height. Wide: 1200/600 = 2 beats 300/400, so 600 x 150 at 50 %. Zoom is truncated: 400
// * 100 / 3000 = 13, and 400 / 100000 of 100 gives 0. A side that scales below one pixel is kept
// at 1. A width or height of zero or less, or an empty picture, gives the actual size at 100.
TEST(DisplayMath, FittingPerBoundSideAndSettings) {
    constexpr TFit H = TFit::ByHeight, W = TFit::ByWidth, A = TFit::Actual;
    const struct {
        const char* Name;
        QSize Picture, Area;
        bool Shrink, Stretch;
        TFit Fit;
        QSize Size;
        int Zoom;
    } cases[] = {
        // 3000 / 400 beats 4000 / 600: bound by height; 4000 * 400 / 3000 = 533.3
        {"LargeShrunk", {4000, 3000}, {600, 400}, true, false, H, {533, 400}, 13},
        {"LargeNotShrunk", {4000, 3000}, {600, 400}, false, true, A, {4000, 3000}, 100},
        {"WideShrunk", {1200, 300}, {600, 400}, true, false, W, {600, 150}, 50},
        {"SmallStretched", {100, 50}, {600, 400}, false, true, W, {600, 300}, 600},
        {"SmallNotStretched", {100, 50}, {600, 400}, true, false, A, {100, 50}, 100},
        {"TieIsHeightBound", {600, 400}, {300, 200}, true, false, H, {300, 200}, 50},
        {"EqualHeightStretched", {300, 400}, {600, 400}, false, true, H, {300, 400}, 100},
        {"SideAtLeastOnePixel", {10000, 1}, {100, 100}, true, false, W, {100, 1}, 1},
        {"ZoomTruncatesToZero", {10, 100000}, {400, 400}, true, false, H, {1, 400}, 0},
        // 80000 * 50000 and 100000 * 50000 overflow 32 bits.
        {"ProductsIn64Bit", {100000, 80000}, {50000, 50000}, true, false, W, {50000, 40000}, 50},
        {"NoAreaWidth", {4000, 3000}, {0, 400}, true, true, A, {4000, 3000}, 100},
        {"NoAreaHeight", {4000, 3000}, {600, 0}, true, true, A, {4000, 3000}, 100},
        {"NegativeArea", {40, 30}, {-5, -5}, true, true, A, {40, 30}, 100},
        {"EmptyPicture", {0, 0}, {600, 400}, true, true, A, {0, 0}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TImageFit fit = imagesize(c.Picture, c.Area, c.Shrink, c.Stretch);
        EXPECT_EQ(fit.Fit, c.Fit);
        EXPECT_EQ(fit.Size, c.Size);
        EXPECT_EQ(fit.Zoom, c.Zoom);
    }
}

// Method 3 always halves and 4 always quarters; 0 gives full size and no shrink. In these rows the
// shrink flag for methods 2 to 4 equals the setting passed in. Method 1 sets it from whether the
// reduced picture is larger than the area, whatever the setting: 1600 x 1200 halved is 800 x 600,
// larger than 600 x 400, so shrink.
TEST(DisplayMath, FastLoadingFactorAndShrink) {
    const struct {
        const char* Name;
        int Method;
        QSize Picture, Area;
        bool ShrinkToWindow;
        int Factor;
        bool Shrink;
    } cases[] = {
        // 83 % of 400 is 330, below 3000 / 4; the quarter (1000 x 750) is larger than the area.
        {"QualityQuarterShrunk", 1, {4000, 3000}, {600, 400}, false, 4, true},
        {"QualityQuarterFits", 1, {4000, 3000}, {1100, 800}, true, 4, false},
        {"QualityQuarterByWidth", 1, {4000, 100}, {600, 400}, false, 4, true},
        {"QualityHalf", 1, {1600, 1200}, {600, 400}, false, 2, true},
        {"QualityFull", 1, {800, 600}, {1280, 800}, true, 1, false},
        // 83 % of 1200 is 1000 (not 996): 1000 < 4000 / 4 fails, so half.
        {"QualityEightyThreePercentTruncates", 1, {1000, 4000}, {2000, 1200}, false, 2, true},
        // The decoder gives 751 rows for 3001 / 4: one row more than the area.
        {"QualityShrinkCountsRoundedUpRows", 1, {400, 3001}, {2000, 750}, false, 4, true},
        {"SpeedFull", 2, {500, 300}, {600, 400}, true, 1, true},
        {"SpeedHalfAtTenPixelsMargin", 2, {500, 390}, {600, 400}, false, 2, false},
        {"SpeedHalf", 2, {1000, 700}, {600, 400}, false, 2, false},
        {"SpeedQuarter", 2, {4000, 3000}, {600, 400}, true, 4, true},
        {"SpeedQuarterByWidth", 2, {1200, 300}, {600, 400}, false, 4, false},
        {"Half", 3, {100, 100}, {600, 400}, false, 2, false},
        {"Quarter", 4, {100, 100}, {600, 400}, true, 4, true},
        {"UnknownMethod", 0, {4000, 3000}, {600, 400}, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFastLoad fast = calculatefast(c.Method, c.Picture, c.Area, c.ShrinkToWindow);
        EXPECT_EQ(fast.Factor, c.Factor);
        EXPECT_EQ(fast.Shrink, c.Shrink);
    }
}

// From a value between steps, ZoomIn goes to the next step above and ZoomOut to the next one
// below: 99 gives 125 and 75. Zooming out never goes below 5 from 5 or more, and 0 goes in to 5.
TEST(DisplayMath, ZoomSteps) {
    const struct {
        int From, In, Out;
    } cases[] = {
        {100, 125, 75},  {25, 50, 20},    {20, 25, 15},    {275, 300, 250}, {300, 400, 275},
        {400, 500, 300}, {30, 50, 25},    {5, 10, 5},      {6, 10, 5},      {24, 30, 20},
        {99, 125, 75},   {299, 400, 275}, {301, 400, 300}, {26, 50, 25},    {0, 5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomIn(c.From, MaxZoom), c.In) << c.From;
        EXPECT_EQ(ZoomOut(c.From), c.Out) << c.From;
    }
}

// ZoomIn stops at the cap even when the next step lies beyond it, such as 400 to 450 rather than
// 500. A zoom already above the cap is left as it is rather than lowered.
TEST(DisplayMath, ZoomInStopsAtTheCap) {
    const struct {
        const char* Name;
        int From, Cap, In;
    } cases[] = {
        {"StepReachesTheCap", 9900, MaxZoom, 10000},
        {"StepPastTheCap", 9990, MaxZoom, 10000},
        {"AtTheCap", 10000, MaxZoom, 10000},
        {"CapBetweenTwoSteps", 400, 450, 450},
        {"FitAboveTheCapIsNotMadeSmaller", 12000, MaxZoom, 12000},
    };
    for (const auto& c : cases) EXPECT_EQ(ZoomIn(c.From, c.Cap), c.In) << c.Name;
}

// ZoomCap gives the largest zoom at which the longer side, times zoom / 100, stays within
// MaxControlSide, but never more than 10000 and never below 1. Worked: 1000000 * 1677 / 100 =
// 16770000 px.
TEST(DisplayMath, ZoomCapKeepsSidesWithinAWidget) {
    const struct {
        QSize Picture;
        int Cap;
    } cases[] = {
        {{6000, 4000}, 10000}, {{0, 0}, 10000},
        {{167772, 10}, 10000}, // 16777200 px at 10000 %
        {{10, 167773}, 9999},  // 10000 % would give 16777300 px
        {{1000000, 20}, 1677}, {{2000000000, 1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Picture.width());
        EXPECT_EQ(ZoomCap(c.Picture), c.Cap);
        const int64_t side = std::max(c.Picture.width(), c.Picture.height());
        // The floor of 1 is not held to the widget limit, so rows with a cap of 1 skip the size
        // check.
        if (c.Cap > 1) {
            EXPECT_LE(side * c.Cap / 100, MaxControlSide);
        }
    }
}

// Sides are truncated but kept at least 1: 3 * 10 / 100 rounds down to 0 and becomes 1, while 333
// * 10 / 100 gives 33.
TEST(DisplayMath, ZoomedSize) {
    const struct {
        QSize Picture;
        int Zoom;
        QSize Size;
    } cases[] = {
        {{6000, 4000}, 300, {18000, 12000}},
        {{6000, 4000}, 33, {1980, 1320}},
        {{3, 333}, 10, {1, 33}},
        // 500000 * 5000 overflows 32 bits; the side is held at the widget limit.
        {{500000, 20}, 5000, {MaxControlSide, 1000}},
    };
    for (const auto& c : cases) EXPECT_EQ(ZoomedSize(c.Picture, c.Zoom), c.Size) << c.Zoom;
}

// On each axis where the control is smaller, the position is half the spare space: (800 - 400) / 2
// = 200. Where the control is as large or larger, the position is 0 and, only when asked, the
// scroll is half the overflow: (1000 - 800) / 2 = 100. Odd sizes truncate: 5 / 2 = 2 and 3 / 2 =
// 1. An equal width still gives a scroll of 0 rather than none.
TEST(DisplayMath, Centring) {
    const struct {
        const char* Name;
        QSize Area, Control;
        bool SetScroll;
        QPoint Position;
        std::optional<int> ScrollX, ScrollY;
    } cases[] = {
        {"Fits", {800, 600}, {400, 300}, true, {200, 150}, std::nullopt, std::nullopt},
        {"WiderScrolled", {800, 600}, {1000, 300}, true, {0, 150}, 100, std::nullopt},
        {"WiderNotAsked", {800, 600}, {1000, 300}, false, {0, 150}, std::nullopt, std::nullopt},
        {"OddOffsetsTruncate", {100, 100}, {105, 97}, true, {0, 1}, 2, std::nullopt},
        {"EqualSizeScrollsToZero", {100, 100}, {100, 101}, true, {0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCentring centring = centreimage(c.Area, c.Control, c.SetScroll);
        EXPECT_EQ(centring.Position, c.Position);
        EXPECT_EQ(centring.ScrollX, c.ScrollX);
        EXPECT_EQ(centring.ScrollY, c.ScrollY);
    }
}

// A step past either end stops there or, when looping, wraps to the other end. StepToEnd goes to
// the first or last item and never wraps. BoundReached is set only when the step was cut short or
// wrapped, so 8 + 1 landing exactly on 9 leaves it false. A single folder item reports the bound;
// a single favorite does not move and does not report it. With nothing current yet, the first item
// is taken.
TEST(DisplayMath, Steps) {
    const struct {
        const char* Name;
        int Current, Step, Count;
        bool Loop, Favorites;
        int Index;
        bool Bound;
    } cases[] = {
        {"Next", 5, 1, 10, false, false, 6, false},
        {"NextOnLastStays", 9, 1, 10, false, false, 9, true},
        {"NextOnLastWrapsWhenLooping", 9, 1, 10, true, false, 0, true},
        {"PreviousOnFirstStays", 0, -1, 10, false, false, 0, true},
        {"PreviousOnFirstWrapsWhenLooping", 0, -1, 10, true, false, 9, true},
        {"PageBeyondLast", 3, 20, 10, false, false, 9, true},
        {"PageBeyondLastWraps", 3, 20, 10, true, false, 0, true},
        {"PageBeforeFirst", 3, -20, 10, false, false, 0, true},
        {"LandsOnLast", 8, 1, 10, false, false, 9, false},
        {"FirstButton", 3, -StepToEnd, 10, false, false, 0, true},
        {"LastButton", 3, StepToEnd, 10, false, false, 9, true},
        {"FirstButtonLoopingDoesNotWrap", 3, -StepToEnd, 10, true, false, 0, true},
        {"LastButtonLoopingDoesNotWrap", 3, StepToEnd, 10, true, false, 9, true},
        {"NothingCurrentYet", -1, 1, 10, false, false, 0, false},
        {"OneFolderItem", 0, 1, 1, false, false, 0, true},
        {"OneFavoriteDoesNotMove", 0, 1, 1, true, true, 0, false},
        {"TwoFavoritesMove", 0, 1, 2, false, true, 1, false},
        {"EmptyList", 0, 1, 0, false, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStepResult r = StepIndex(c.Current, c.Step, {c.Count, c.Loop, c.Favorites});
        EXPECT_EQ(r.Index, c.Index);
        EXPECT_EQ(r.BoundReached, c.Bound);
    }
}

// The fixed seed makes each run draw the same numbers. 7000 draws over 7 slots expect 1000 each,
// and the band from 800 to 1200 allows for chance.
TEST(DisplayMath, RandomIndexCoversTheListEvenly) {
    std::mt19937 random(19);
    EXPECT_EQ(RandomIndex(0, random), std::nullopt);
    EXPECT_EQ(RandomIndex(1, random), 0);
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 7000; ++i) {
        const std::optional<int> index = RandomIndex(7, random);
        ASSERT_TRUE(index.has_value());
        ASSERT_GE(*index, 0);
        ASSERT_LT(*index, 7);
        ++seen[*index];
    }
    for (int count : seen) {
        EXPECT_GT(count, 800);
        EXPECT_LT(count, 1200);
    }
}

// One notch is 120, and turning away steps back. Rests carry over: 100 and 100 make 200, one step
// with 80 left, and the next 100 makes 180, one more step. Turning the other way drops the rest,
// so after 60 a -120 still steps exactly once.
TEST(DisplayMath, WheelStepsOncePerNotch) {
    const struct {
        const char* Name;
        std::vector<int> Deltas;
        std::vector<int> Steps;
    } cases[] = {
        {"AwayGoesBack", {120}, {-1}},
        {"TowardGoesOn", {-120}, {1}},
        {"TwoNotchesAtOnce", {240}, {-2}},
        {"FineDeltasAddUp", {40, 40, 40, 40}, {0, 0, -1, 0}},
        {"RestCarries", {100, 100, 100}, {0, -1, -1}},
        {"TurningBackDropsTheRest", {60, -120, -60}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWheelNotches wheel;
        std::vector<int> steps;
        for (int delta : c.Deltas) steps.push_back(WheelStep(wheel.Add(delta)));
        EXPECT_EQ(steps, c.Steps);
    }
}

} // namespace
