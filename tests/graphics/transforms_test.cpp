/*
 * Tests for TPixelGraphic's flips, quarter and free-angle rotations and stretch copies. Results
 * are checked against hand-worked pixel values, against a second route from identical pixels, and
 * between one thread and four. The helpers build sources whose pixels show where they came from:
 * position-numbered values, or random palette pictures with a 24-bit twin of the same colours, so
 * a true-colour route and the palette route can be compared byte for byte. Several tests hook
 * OnProgress to abort part-way and check which rows survive. The thread test changes the shared
 * thread count and resets it with SetPGThreadCount(0) before it ends.
 */
#include "pixel_graphic.h"
#include "row_bands.h"
#include "test_support.h"

#include <functional>
#include <random>

namespace {

// Equal channels, so rowValues, which reads only red, gives the grey level back unchanged.
uint32_t grey(int v) {
    return PGColor(v, v, v);
}

// A w x h image in the given format whose pixel (x, y) holds a value unique to its position.
void numbered(TPixelGraphic& image, uint8_t format, int w, int h) {
    // Any earlier contents are replaced by SetSizeAndFormat before the palette and pixels are set.
    image.SetSizeAndFormat(w, h, format);
    // 1 bit gets black and white and 8 bits a 256-step grey; 4 bits first gets the 256 greys here
    // and then pGray16 on the next line, which is the palette it keeps.
    if (format != pf24Bit) image.SetPaletteIdent(format == pf1Bit ? pBlackWhite : pGray256);
    if (format == pf4Bit) image.SetPaletteIdent(pGray16);
    // Index values wrap at the number of palette entries (2, 16 or 256), so at low depths
    // neighbouring values repeat rather than stay unique.
    const uint32_t modulus = format == pf1Bit ? 2 : format == pf4Bit ? 16 : 256;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Counting starts at 1, so pixel (0, 0) never holds 0, the value of untouched memory;
            // e.g. (2, 1) in an 11-wide image gets n = 14.
            const uint32_t n = static_cast<uint32_t>(y * w + x + 1);
            // At 24 bits the three channels use different multiples of n, so swapped channels also
            // show.
            image.SetPixel(x, y, format == pf24Bit ? PGColor(n, n * 7, n * 13) : n % modulus);
        }
}

std::vector<uint32_t> rowValues(const TPixelGraphic& image, int y) {
    std::vector<uint32_t> v;
    // GetPixelColor resolves palette indices to colours, so this works for any format; only the
    // red channel is collected.
    for (int x = 0; x < image.Width(); ++x) v.push_back(PGRed(image.GetPixelColor(x, y)));
    return v;
}

// The values are taken by copy; the image is returned by reference, but every caller ignores it.
TPixelGraphic& greyRow(TPixelGraphic& image, std::vector<int> values) {
    image.SetSizeAndFormat(static_cast<int>(values.size()), 1, pf24Bit);
    for (size_t x = 0; x < values.size(); ++x)
        image.SetPixel(static_cast<int>(x), 0, grey(values[x]));
    return image;
}

// A palette picture of random colours, and the same colours at 24 bits: the general route and
// the true-colour one start from the same pixels. Channels are at least `floor`.
void randomTwins(int w, int h, std::mt19937& random, TPixelGraphic& palette,
                 TPixelGraphic& trueColour, int floor = 0) {
    // All 256 palette entries are filled before any pixel is drawn, and all random draws come from
    // the caller's generator, so a fixed seed gives the same pair of pictures.
    palette.SetSizeAndFormat(w, h, pf8Bit);
    palette.SetPaletteCount(256);
    // Each channel lies in [floor, 255]; e.g. floor = 200 gives 200 + random() % 56, i.e.
    // 200..255.
    auto channel = [&] { return floor + int(random() % (256 - floor)); };
    for (int i = 0; i < 256; ++i)
        palette.SetPaletteEntry(i, PGColor(channel(), channel(), channel()));
    trueColour.SetSizeAndFormat(w, h, pf24Bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel indices are drawn after the palette, one per pixel in row order.
            palette.SetPixel(x, y, random() % 256);
            // The true-colour twin stores the resolved colour, so both images show identical
            // colours at every position.
            trueColour.SetPixel(x, y, palette.GetPixelColor(x, y));
        }
}

} // namespace

// The 11 x 3 image has odd sizes, so a middle column and a middle row map onto themselves, and
// every flip is undone before the next one is checked.
TEST(Transforms, FlipsMirrorEveryFormatAndUndoThemselves) {
    for (uint8_t format : {pf1Bit, pf4Bit, pf8Bit, pf24Bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        TPixelGraphic image, original;
        numbered(image, format, 11, 3);
        // Assign makes a separate copy, so later flips of image leave original untouched.
        original.Assign(&image);
        image.FlipHorizontal();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(image.GetPixel(x, y), original.GetPixel(10 - x, y));
        image.FlipHorizontal();
        image.FlipVertical();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(image.GetPixel(x, y), original.GetPixel(x, 2 - y));
        image.FlipVertical();
        // After two pairs of flips the image must equal the starting pixels exactly.
        EXPECT_TRUE(SamePixels(image, ToReference(original)));
    }
    // A 1-wide flip horizontal and a 1-high flip vertical must leave the image as it was.
    TPixelGraphic column, row;
    numbered(column, pf24Bit, 1, 4);
    numbered(row, pf24Bit, 4, 1);
    const TRefImage columnBefore = ToReference(column), rowBefore = ToReference(row);
    column.FlipHorizontal();
    row.FlipVertical();
    EXPECT_TRUE(SamePixels(column, columnBefore));
    EXPECT_TRUE(SamePixels(row, rowBefore));
}

// Each case stretches one grey row into a row of the expected length; the table shows smPrecise
// averaging areas when shrinking but interpolating between two points when enlarging, and smMedium
// averaging two points when shrinking but repeating pixels when doubling.
TEST(Transforms, ResamplingRules) {
    struct Case {
        const char* Name;
        TStretchMode Mode;
        std::vector<int> Source;
        std::vector<uint32_t> Expected;
    } cases[] = {
        {"halve, area", smPrecise, {0, 100, 200, 250}, {50, 225}},
        {"halve, nearest", smFast, {0, 100, 200, 250}, {0, 200}},
        {"halve, two-point", smMedium, {0, 100, 200, 250}, {50, 225}},
        {"double, two-point", smPrecise, {0, 200}, {0, 50, 150, 200}},
        {"double, area", smMedium, {0, 200}, {0, 0, 200, 200}},
        {"three to two, area", smPrecise, {0, 90, 180}, {30, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic source, dest;
        greyRow(source, c.Source);
        // The destination's size decides the output length; CopyFrom then stretches the whole
        // source into the whole destination.
        dest.SetSizeAndFormat(static_cast<int>(c.Expected.size()), 1, pf24Bit);
        dest.SetStretchMode(c.Mode);
        dest.CopyFrom(source);
        EXPECT_EQ(rowValues(dest, 0), c.Expected);
    }
}

TEST(Transforms, LargeResizesDoNotOverflow) {
    TPixelGraphic source, dest;
    source.SetSizeAndFormat(50000, 1, pf24Bit);
    // A ramp from 0 at x = 0 to 255 at x = 49999; x * 255 stays below 12.8 million, well inside
    // int.
    for (int x = 0; x < 50000; ++x) source.SetPixel(x, 0, grey(x * 255 / 49999));
    for (TStretchMode mode : {smFast, smMedium, smPrecise}) {
        SCOPED_TRACE(static_cast<int>(mode));
        dest.SetSizeAndFormat(30000, 1, pf24Bit);
        dest.SetStretchMode(mode);
        dest.CopyFrom(source);
        const auto values = rowValues(dest, 0);
        // A wraparound in the position arithmetic at these widths would break the ordering or the
        // end values.
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "a ramp stays a ramp";
        EXPECT_LE(values.front(), 1u);
        EXPECT_GE(values.back(), 254u);
    }
}

// True colour into true colour takes a byte route of its own; a palette source of the same
// colours goes the general route, so the two must agree to the byte.
TEST(Transforms, TrueColourResamplingMatchesTheGeneralRoute) {
    struct Case {
        // Frame is the destination image's size, separate from the DestW x DestH block, so blocks
        // can hang over its edges; SourceX/SourceY move the source block.
        int SourceW, SourceH, DestW, DestH, DestX, DestY, FrameW, FrameH, SourceX = 0, SourceY = 0;
        int Floor = 0; // brightest sums are where a division by multiplication slips first
    } cases[] = {
        {150, 100, 120, 80, 0, 0, 120, 80},        // the display copy's 5:4 shrink
        {160, 100, 128, 80, 0, 0, 128, 80},        // the same, rows without padding to read into
        {97, 61, 13, 7, 0, 0, 13, 7},              // a large shrink
        {13, 7, 97, 61, 0, 0, 97, 61},             // an enlargement
        {40, 30, 25, 45, -3, 2, 20, 40},           // a block partly outside the destination
        {40, 30, 25, 20, 0, 0, 25, 20, 30, 20},    // a block partly outside the source
        {1, 1, 5, 3, 0, 0, 5, 3},                  // one pixel spread out
        {24, 16, 6, 4, 0, 0, 6, 4},                // whole factors: plain sums
        {24, 15, 12, 5, 0, 0, 12, 5},              // a different factor per axis
        {24, 16, 24, 4, 0, 0, 24, 4},              // one axis kept
        {25, 1, 5, 1, 0, 0, 5, 1},                 // one row
        {1, 21, 1, 3, 0, 0, 1, 3},                 // one column
        {24, 16, 6, 4, -1, 1, 4, 4},               // a whole factor, moved and cut
        {20, 16, 6, 4, 0, 0, 6, 4, 4, 0},          // a whole factor past the source's edge
        {9, 5, 18, 15, 0, 0, 18, 15},              // whole enlargements
        {64, 48, 60, 45, 0, 0, 60, 45, 0, 0, 200}, // sums of 16 parts, bright
        {68, 34, 64, 32, 0, 0, 64, 32, 0, 0, 200}, // and of 17
    };
    std::mt19937 random(7);
    for (const Case& c : cases)
        for (TStretchMode mode : {smFast, smMedium, smPrecise}) {
            // Each case and mode draws a fresh random pair from the one seeded generator, so the
            // run repeats exactly.
            SCOPED_TRACE(testing::Message() << c.SourceW << "x" << c.SourceH << " -> " << c.DestW
                                            << "x" << c.DestH << " mode " << int(mode));
            TPixelGraphic palette, trueColour;
            randomTwins(c.SourceW, c.SourceH, random, palette, trueColour, c.Floor);
            TPixelGraphic general, bytes;
            for (TPixelGraphic* dest : {&general, &bytes}) {
                dest->SetSizeAndFormat(c.FrameW, c.FrameH, pf24Bit);
                // A non-zero background makes pixels outside the copied block comparable as well:
                // both routes must leave them at (1, 2, 3).
                dest->SetBackGroundColor(PGColor(1, 2, 3));
                dest->Clear();
                dest->SetStretchMode(mode);
            }
            // StretchCopy takes destination position first, then source height, width, y and x,
            // then destination height and width: height before width and y before x.
            general.StretchCopy(c.DestX, c.DestY, palette, c.SourceH, c.SourceW, c.SourceY,
                                c.SourceX, c.DestH, c.DestW);
            bytes.StretchCopy(c.DestX, c.DestY, trueColour, c.SourceH, c.SourceW, c.SourceY,
                              c.SourceX, c.DestH, c.DestW);
            // General and byte routes are compared on the whole frame, written and unwritten
            // pixels alike.
            EXPECT_TRUE(SamePixels(bytes, ToReference(general)));
        }
}

TEST(Transforms, StretchWritesOnlyTheOverlapAndRefusesEmptyBlocks) {
    TPixelGraphic source, dest;
    greyRow(source, {100, 100});
    dest.SetSizeAndFormat(4, 2, pf24Bit);
    // A 4 x 3 block at (2, 1) in a 4 x 2 image overlaps only columns 2..3 of row 1; the source is
    // flat 100, so any resampling gives 100 there.
    dest.StretchCopy(2, 1, source, 1, 2, 0, 0, 3, 4);
    // Row 0 and the left half of row 1 keep the zero they were created with.
    EXPECT_EQ(rowValues(dest, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(rowValues(dest, 1), (std::vector<uint32_t>{0, 0, 100, 100}));
    // A destination block of width 0 must raise EPGInvalidSize with this message instead of
    // writing anything.
    EXPECT_EQ(ErrorOf<EPGInvalidSize>([&] { dest.StretchCopy(0, 0, source, 1, 2, 0, 0, 0, 3); }),
              "Width = 0 or Height = 0");
}

TEST(Transforms, StretchAbortKeepsTheRowsDone) {
    TPixelGraphic source, dest;
    source.SetSizeAndFormat(4, 4, pf24Bit);
    source.SetBackGroundColor(grey(80));
    source.Clear();
    dest.SetSizeAndFormat(2, 8, pf24Bit);
    // The abort is set in the report for step 2; the expectations below show rows 0..2 kept, so a
    // step number names a row already written.
    dest.OnProgress = [](TPixelGraphic&, int step, int, bool& abort) { abort = step == 2; };
    dest.CopyFrom(source);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(PGRed(dest.GetPixel(0, y)), y <= 2 ? 80 : 0) << "row " << y;
}

TEST(Transforms, RotationAbortKeepsTheRowsDone) {
    TPixelGraphic source, dest;
    source.SetSizeAndFormat(6, 6, pf24Bit);
    source.SetBackGroundColor(grey(90));
    source.Clear();
    dest.SetSizeAndFormat(6, 6, pf24Bit);
    int ends = 0;
    // Free-angle rotation into a fixed-size destination, aborted at step 1.
    dest.OnProgress = [](TPixelGraphic&, int step, int, bool& abort) { abort = step == 1; };
    dest.OnProgressEnd = [&](TPixelGraphic&) { ++ends; };
    dest.Rotate(false, source, 10);
    // The end callback still fires exactly once after an abort.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(PGRed(dest.GetPixel(3, 1)), 90) << "a row before the abort";
    EXPECT_EQ(dest.GetPixel(3, 4), 0u) << "a row after it";
}

// Quarter turns copy in 64 x 64 blocks, four rows at a time at 24 bits with word stores that
// run one byte past a pixel, and pack 1- and 4-bit pixels into whole bytes: sizes that end
// inside a block, a group of rows or a byte, turned rows with and without padding, and single
// rows and columns meet every edge of that. Random values, so that a pixel from the wrong
// place shows even at 1 bit.
TEST(Transforms, QuarterTurnsArePermutations) {
    std::mt19937 random(11);
    for (auto [w, h] :
         {std::pair{4, 2}, {3, 5}, {1, 1}, {131, 1}, {1, 131}, {67, 132}, {64, 65}, {5, 8}}) {
        for (uint8_t format : {pf1Bit, pf4Bit, pf8Bit, pf24Bit}) {
            TPixelGraphic source;
            numbered(source, format, w, h);
            // Random values span every colour at 24 bits and every palette index otherwise, so a
            // misplaced pixel differs from the right one in most cases, even at 1 bit.
            const uint32_t values = format == pf24Bit ? 1u << 24 : source.ColorCount();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) source.SetPixel(x, y, random() % values);
            for (int angle : {90, 180, 270, -90, 360, 450}) {
                SCOPED_TRACE(testing::Message()
                             << w << "x" << h << " format " << int(format) << " angle " << angle);
                TPixelGraphic dest;
                // A 1 x 1 destination of the same format and palette; Rotate with true resizes it,
                // and equal palettes let colours compare directly.
                dest.SetSizeAndFormat(1, 1, format);
                dest.SetPaletteIdent(source.PaletteIdent());
                dest.Rotate(true, source, angle);
                // Reduces any angle to a quarter count 0..3; e.g. -90 gives ((-90 % 360) + 360) %
                // 360 = 270, so q = 3, and 450 gives q = 1.
                const int q = ((angle % 360) + 360) % 360 / 90;
                ASSERT_EQ(dest.Width(), q % 2 ? h : w);
                ASSERT_EQ(dest.Height(), q % 2 ? w : h);
                for (int y = 0; y < dest.Height(); ++y)
                    for (int x = 0; x < dest.Width(); ++x) {
                        // The source pixel each destination pixel must come from; e.g. for q = 1 a
                        // 4 x 2 source turns into 2 x 4 and dest (0, 0) takes source (0, 1), its
                        // bottom-left corner.
                        const int sx = q == 0 ? x : q == 1 ? y : q == 2 ? w - 1 - x : w - 1 - y;
                        const int sy = q == 0 ? y : q == 1 ? h - 1 - x : q == 2 ? h - 1 - y : x;
                        ASSERT_EQ(dest.GetPixelColor(x, y), source.GetPixelColor(sx, sy))
                            << "at " << x << "," << y;
                    }
            }
        }
    }
}

TEST(Transforms, QuarterTurnReportsItsRowsAndAnAbortLeavesTheImageAsItWas) {
    TPixelGraphic source;
    // 130 source columns become 130 destination rows, so progress max is 129.
    numbered(source, pf24Bit, 130, 3); // turned: 3 wide, 130 high

    TPixelGraphic turned;
    std::vector<std::pair<int, int>> steps;
    int starts = 0, ends = 0;
    turned.OnProgressStart = [&](TPixelGraphic&) { ++starts; };
    turned.OnProgressEnd = [&](TPixelGraphic&) { ++ends; };
    turned.OnProgress = [&](TPixelGraphic&, int step, int max, bool&) {
        steps.emplace_back(step, max);
    };
    turned.Rotate(true, source, 90);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    ASSERT_GE(steps.size(), 2u) << "130 rows are reported on the way";
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].second, 129);
        // Each report carries max 129 and a step strictly above the previous one.
        EXPECT_GT(steps[i].first, i > 0 ? steps[i - 1].first : -1);
    }
    EXPECT_EQ(steps.back().first, 129);

    const struct {
        const char* Name;
        bool Resize;
        int Width, Height;
    } cases[] = {{"resizing", true, 5, 4}, {"into the turned size", false, 3, 130}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic dest;
        dest.SetSizeAndFormat(c.Width, c.Height, pf24Bit);
        dest.SetBackGroundColor(grey(70));
        dest.Clear();
        const TRefImage before = ToReference(dest);
        int aborts = 0;
        // Only the first report asks to abort; the counter then shows no further report came after
        // it.
        dest.OnProgress = [&](TPixelGraphic&, int, int, bool& abort) { abort = ++aborts == 1; };
        dest.Rotate(c.Resize, source, 90);
        EXPECT_EQ(aborts, 1);
        EXPECT_TRUE(SamePixels(dest, before));

        // Without a handler the same rotation runs to the end and resizes to 3 x 130.
        dest.OnProgress = nullptr;
        dest.Rotate(c.Resize, source, 90);
        ASSERT_EQ(dest.Width(), 3);
        ASSERT_EQ(dest.Height(), 130);
        // Corner checks of the 90-degree mapping: dest (0, 0) takes source (0, h-1) = (0, 2), and
        // dest (2, 129) takes source (129, 0).
        EXPECT_EQ(dest.GetPixelColor(0, 0), source.GetPixelColor(0, 2));
        EXPECT_EQ(dest.GetPixelColor(2, 129), source.GetPixelColor(129, 0));
    }
}

TEST(Transforms, QuarterTurnIntoAnotherFormatConvertsColours) {
    TPixelGraphic source, dest;
    greyRow(source, {10, 120, 250});
    // The destination stays 8-bit with 256 greys; rotating converts each 24-bit grey to the index
    // of equal level, with dithering off so no error spreads.
    dest.SetSizeAndFormat(1, 1, pf8Bit);
    dest.SetPaletteIdent(pGray256);
    dest.SetDither(false);
    dest.Rotate(true, source, 90);
    ASSERT_EQ(dest.Width(), 1);
    ASSERT_EQ(dest.Height(), 3);
    EXPECT_EQ(dest.GetPixel(0, 0), 10u);
    EXPECT_EQ(dest.GetPixel(0, 2), 250u);
}

TEST(Transforms, FreeAngleRotation) {
    TPixelGraphic source, dest;
    source.SetSizeAndFormat(10, 10, pf24Bit);
    source.SetBackGroundColor(PGColor(50, 100, 150));
    source.Clear();
    dest.Rotate(true, source, 45);
    // The test expects these sizes for a 10 x 10 square turned 45 degrees.
    EXPECT_EQ(dest.Width(), 16);
    EXPECT_EQ(dest.Height(), 15);
    EXPECT_EQ(dest.GetPixel(0, 0), 0u) << "corners keep the zero-filled memory";
    EXPECT_EQ(dest.GetPixel(15, 14), 0u);
    EXPECT_EQ(dest.GetPixel(8, 7), PGColor(50, 100, 150)) << "inside the square: the colour";

    TPixelGraphic nearest;
    // Nearest sampling: every output pixel is either the colour or left at zero.
    nearest.SetRotateInterpolate(false);
    nearest.Rotate(true, source, 17);
    int coloured = 0;
    for (int y = 0; y < nearest.Height(); ++y)
        for (int x = 0; x < nearest.Width(); ++x) {
            const uint32_t c = nearest.GetPixel(x, y);
            ASSERT_TRUE(c == 0 || c == PGColor(50, 100, 150)) << "nearest sampling never blends";
            coloured += c != 0;
        }
    // A 10 x 10 square covers 100 pixels; the turned one may differ by edge pixels, allowed up to
    // 12.
    EXPECT_NEAR(coloured, 100, 12) << "the rotated square keeps its area";
}

// Bilinear rotation from true colour into true colour runs in fixed point and hands the pixels
// it cannot settle (block edges, a blend close to a rounding boundary, points too far out) to
// the floating-point rule that a palette source of the same colours always takes: the two must
// agree to the byte. Noise in source and destination makes every blend, and every edge blend
// with the destination's own colour, show.
TEST(Transforms, TrueColourRotationMatchesTheGeneralRoute) {
    struct Case {
        const char* Name;
        int SourceW, SourceH, DestW, DestH;
        double Angle, DestCX, DestCY, SourceCX, SourceCY;
        // BlockX/BlockY pick the source block's corner; a width or height of 0 means the source's
        // full size.
        int BlockX = 0, BlockY = 0, BlockW = 0, BlockH = 0; // 0 x 0: the whole source
    } cases[] = {
        {"a photo's turn", 37, 23, 41, 37, 17, 20, 18, 18, 11},
        {"past a half turn", 37, 23, 41, 37, 200.25, 20, 18, 18, 11},
        {"steep", 23, 37, 45, 30, -71.5, 22, 15, 11, 18},
        {"one pixel", 1, 1, 3, 3, 30, 1, 1, 0, 0},
        {"one row", 9, 1, 11, 7, 17, 5, 3, 4, 0},
        {"one column", 1, 9, 7, 11, -40, 3, 5, 0, 4},
        {"half-way between pixels", 12, 12, 12, 12, 1e-7, 5.5, 6, 5, 6},
        {"a block partly outside the source", 20, 20, 24, 24, 33, 12, 12, 16, 4, 12, -3, 15, 10},
        {"points beyond the fixed-point range", 1048600, 2, 24, 8, 21, 12, 4, 1048590, 1, 1048580,
         0, 20, 2},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic palette, trueColour;
        randomTwins(c.SourceW, c.SourceH, random, palette, trueColour);
        TPixelGraphic general, bytes;
        general.SetSizeAndFormat(c.DestW, c.DestH, pf24Bit);
        for (int y = 0; y < c.DestH; ++y)
            for (int x = 0; x < c.DestW; ++x) general.SetPixel(x, y, random() & 0xFFFFFF);
        // Both destinations start from the same noise.
        bytes.Assign(&general);
        const int w = c.BlockW ? c.BlockW : c.SourceW, h = c.BlockH ? c.BlockH : c.SourceH;
        // RotatedCopy takes the destination centre, then source height, width, block y and x, then
        // the source centre as y before x, then the angle.
        general.RotatedCopy(c.DestCX, c.DestCY, palette, h, w, c.BlockY, c.BlockX, c.SourceCY,
                            c.SourceCX, c.Angle);
        bytes.RotatedCopy(c.DestCX, c.DestCY, trueColour, h, w, c.BlockY, c.BlockX, c.SourceCY,
                          c.SourceCX, c.Angle);
        EXPECT_TRUE(SamePixels(bytes, ToReference(general)));
    }
}

TEST(Transforms, PaletteDestinationsAreDithered) {
    TPixelGraphic source;
    source.SetSizeAndFormat(8, 8, pf24Bit);
    source.SetBackGroundColor(grey(128));
    source.Clear();
    for (bool dither : {true, false}) {
        SCOPED_TRACE(dither);
        TPixelGraphic stretched, rotated;
        for (TPixelGraphic* dest : {&stretched, &rotated}) {
            // A 16 x 16 one-bit black-and-white destination, the same for both routes, with
            // dithering switched per pass.
            dest->SetSizeAndFormat(16, 16, pf1Bit);
            dest->SetPaletteIdent(pBlackWhite);
            dest->SetDither(dither);
        }
        stretched.CopyFrom(source);
        rotated.Rotate(false, source, 30);
        // Counts white pixels (index 1) in the square [from, to) on both axes.
        auto whites = [](const TPixelGraphic& image, int from, int to) {
            int n = 0;
            for (int y = from; y < to; ++y)
                for (int x = from; x < to; ++x) n += image.GetPixel(x, y) == 1;
            return n;
        };
        // Flat 50 % grey: about half white with diffusion, all white (brightness 384) without.
        EXPECT_NEAR(whites(stretched, 0, 16), dither ? 128 : 256, dither ? 16 : 0);
        // The 4 x 4 centre square, 16 pixels, lies inside the turned picture.
        EXPECT_NEAR(whites(rotated, 6, 10), dither ? 8 : 16, dither ? 4 : 0)
            << "inside the turned square";
    }
}

// Large pictures are shared out over threads in bands of rows; each band must write what one
// thread would, so every transform and conversion gives the same bytes on one thread and four.
TEST(Transforms, BandsOverThreadsGiveTheBytesOfOneThread) {
    std::mt19937 random(3);
    TPixelGraphic palette, photo, wide;
    // 640 x 560 at 3 bytes is 1,075,200 bytes; palette is its 8-bit twin.
    randomTwins(640, 560, random, palette, photo); // 1 MB at 24 bits
    TPixelGraphic widePhoto;
    // 1800 x 600 at one byte per pixel is 1,080,000 bytes.
    randomTwins(1800, 600, random, wide, widePhoto); // 1 MB at 8 bits
    SetPGThreadCount(4);
    // Checks that four threads are really used at these sizes, so the comparison exercises split
    // bands.
    ASSERT_GT(PGThreadsFor(photo.Height() * photo.BytesPerRow()), 1);
    ASSERT_GT(PGThreadsFor(wide.Height() * wide.BytesPerRow()), 1);
    auto stretch = [](int w, int h, TStretchMode mode) {
        return [=](TPixelGraphic& dest, const TPixelGraphic& source) {
            dest.SetSizeAndFormat(w, h, pf24Bit);
            dest.SetStretchMode(mode);
            dest.CopyFrom(source);
        };
    };
    using Op = std::function<void(TPixelGraphic&, const TPixelGraphic&)>;
    const struct {
        const char* Name;
        const TPixelGraphic& Source;
        Op Run;
    } cases[] = {
        {"flip horizontal", photo, [](TPixelGraphic& d, auto&) { d.FlipHorizontal(); }},
        {"flip vertical", photo, [](TPixelGraphic& d, auto&) { d.FlipVertical(); }},
        {"flip horizontal, 8 bits", wide, [](TPixelGraphic& d, auto&) { d.FlipHorizontal(); }},
        {"rotate 90", photo, [](TPixelGraphic& d, auto& s) { d.Rotate(true, s, 90); }},
        {"rotate 180", photo, [](TPixelGraphic& d, auto& s) { d.Rotate(true, s, 180); }},
        {"rotate 270, 8 bits", wide, [](TPixelGraphic& d, auto& s) { d.Rotate(true, s, 270); }},
        {"rotate 17 bilinear", photo, [](TPixelGraphic& d, auto& s) { d.Rotate(true, s, 17); }},
        {"rotate 17 from a palette into true colour", palette,
         [](TPixelGraphic& d, auto& s) {
             // Assign gave the destination the palette source's format; setting 24 bits here makes
             // the rotation convert into true colour.
             d.SetSizeAndFormat(1, 1, pf24Bit);
             d.Rotate(true, s, 17);
         }},
        {"down 1/4 area", photo, stretch(160, 140, smPrecise)},
        {"down 5:4 area", photo, stretch(512, 448, smPrecise)},
        {"up 1.5 bilinear", photo, stretch(960, 840, smMedium)},
        {"down nearest", photo, stretch(300, 500, smFast)},
        {"a palette source resampled into true colour", palette, stretch(700, 500, smPrecise)},
        {"palette to true colour", wide,
         [](TPixelGraphic& d, const TPixelGraphic& s) {
             // Same size at 24 bits, so CopyRect only converts palette indices to colours.
             d.SetSizeAndFormat(s.Width(), s.Height(), pf24Bit);
             d.CopyRect(0, 0, s, 0, 0, s.Height(), s.Width());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic one, four;
        // Runs first on one thread, then on four, each from its own copy of the source.
        for (auto [dest, threads] : {std::pair{&one, 1}, {&four, 4}}) {
            SetPGThreadCount(threads);
            dest->Assign(&c.Source);
            c.Run(*dest, c.Source);
        }
        // Formats must match before the pixels are compared.
        ASSERT_EQ(one.PixelFormat(), four.PixelFormat());
        EXPECT_TRUE(SamePixels(four, ToReference(one)));
    }
    // Resets the shared thread setting so later tests do not run with the 4 left by the loop.
    SetPGThreadCount(0);
}
