// Brightness, contrast and gamma: the curve's landmarks, indexed pictures and the checks.

#include "raw_dib.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

// A 256 x 1 grey ramp: pixel i holds level i in every channel.
TRawDib ramp() {
    // At 24 bits a pixel takes 3 bytes. Multiplying by 0x010101 puts i in each of them, for
    // example 200 becomes 0xC8C8C8.
    TRawDib dib(256, 1, 24);
    for (int i = 0; i < 256; ++i) dib.Set(i, 0, uint32_t(i) * 0x010101u);
    return dib;
}

int levelAt(const TRawDib& dib, int x) {
    // Only the low byte is read. This is enough for the ramp because all three channels hold the
    // same level.
    return int(dib.Get(x, 0) & 0xFF);
}

// Because pixel x of the ramp holds level x, levelAt(curve(...), x) is the curve's output for
// input x.
TRawDib curve(int brightness, int contrast, double gamma) {
    TRawDib in = ramp();
    TBlock block(in.Bytes);
    // err starts at 1, so the check that follows proves the call set it to 0.
    int32_t err = 1;
    TAnswer a = Take(VuxBrightContrastGamma(block.Get(), brightness, contrast, gamma, &err));
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(a.Unlocked);
    // The block is compared after the call, which proves the answer is a new picture and the input
    // is untouched.
    EXPECT_EQ(block.Bytes(), in.Bytes) << "the input changed";
    return AsDib(a);
}

TEST(ToneCurve, NeutralSettingsGiveAnIdenticalCopy) {
    EXPECT_EQ(curve(0, 0, 1.0).Bytes, ramp().Bytes);
}

TEST(ToneCurve, LandmarksOfTheCurve) {
    // Brightness 100 puts the mid-tone at white; contrast 100 steepens it to a slope of 10.
    const TRawDib bright = curve(100, 0, 1.0);
    EXPECT_EQ(levelAt(bright, 128), 255);
    EXPECT_EQ(levelAt(bright, 0), 0);
    const TRawDib steep = curve(0, 100, 1.0);
    // A slope of 10 shows as a gap of about 10 between levels 127 and 128. The next check places
    // the pair symmetrically about 127.5.
    EXPECT_NEAR(levelAt(steep, 128) - levelAt(steep, 127), 10, 1);
    EXPECT_NEAR(levelAt(steep, 127) + levelAt(steep, 128), 255, 1) << "about the mid-tone";
    EXPECT_EQ(levelAt(steep, 255), 255);
    // Out-of-range settings are limited, not refused.
    EXPECT_EQ(curve(500, 0, 1.0).Bytes, bright.Bytes);
}

TEST(ToneCurve, GammaAloneIsAPowerCurve) {
    for (double gamma : {0.5, 2.0, 0.1, 10.0}) {
        const TRawDib out = curve(0, 0, gamma);
        // Example: gamma 2 at level 128 gives (128/255)² × 255 = 64.25, and adding 0.5 then
        // truncating gives 64.
        for (int i : {0, 1, 64, 128, 200, 255})
            EXPECT_EQ(levelAt(out, i), int(std::pow(i / 255.0, gamma) * 255 + 0.5))
                << "gamma " << gamma << " level " << i;
    }
    // Gamma 50 gives the same bytes as gamma 10.
    EXPECT_EQ(curve(0, 0, 50.0).Bytes, curve(0, 0, 10.0).Bytes) << "gamma is limited to 10";
}

TEST(ToneCurve, EveryByteOfEveryRowFollowsTheCurve) {
    // Rows of 3 to 27 bytes end anywhere within a word; the ramp gives each level's answer.
    const TRawDib levels = curve(20, 30, 2.0);
    uint32_t seed = 7;
    // Widths 1 to 9 give rows of 3 to 27 bytes.
    for (int width = 1; width <= 9; ++width) {
        TRawDib in(width, 3, 24);
        // The linear congruential step is shifted right by 8, keeping its top 24 bits as one
        // pixel's three channels.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) in.Set(x, y, (seed = seed * 1103515245u + 12345u) >> 8);
        TBlock block(in.Bytes);
        // A null err pointer is accepted here as well.
        const TRawDib out = AsDib(Take(VuxBrightContrastGamma(block.Get(), 20, 30, 2.0, nullptr)));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                for (int shift : {0, 8, 16})
                    EXPECT_EQ(int(out.Get(x, y) >> shift & 0xFF),
                              levelAt(levels, int(in.Get(x, y) >> shift & 0xFF)))
                        << "width " << width << " pixel " << x << "," << y;
    }
}

// The colour table follows the 40-byte header, at 4 bytes per entry. Entry e holds e, 128, 255, 7.
TEST(ToneCurve, IndexedPicturesChangeTheirTableOnly) {
    for (int bits : {4, 8}) {
        TRawDib in(5, 3, bits);
        const int entries = bits == 4 ? 16 : 256;
        for (int e = 0; e < entries; ++e)
            std::memcpy(in.Bytes.data() + 40 + 4 * e,
                        std::array<uint8_t, 4>{uint8_t(e), 128, 255, 7}.data(), 4);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) in.Set(x, y, uint32_t(x + y) % uint32_t(entries));
        TBlock block(in.Bytes);
        TRawDib out = AsDib(Take(VuxBrightContrastGamma(block.Get(), 100, 0, 1.0, nullptr)));
        // Entry 1 holds 1, 128, 255, 7. Brightness 100 sends its 128 to 255 and leaves the 7
        // alone.
        const uint8_t* entry = out.Bytes.data() + 40 + 4;
        EXPECT_EQ(entry[1], 255) << "mid-tone green of entry 1 turns white";
        EXPECT_EQ(entry[3], 7) << "the fourth byte is kept";
        // The pixel bytes, from Offset() to the end, must come through unchanged.
        EXPECT_TRUE(std::equal(in.Bytes.begin() + long(in.Offset()), in.Bytes.end(),
                               out.Bytes.begin() + long(out.Offset())))
            << bits << " bits: the indices changed";
    }
}

TEST(ToneCurve, ChecksInOrder) {
    // The rows follow the order in which the function checks its input. A zero height with 16 bits
    // still gives −1020, so size is checked before depth. Rows ending one byte past the block give
    // −2007. A negative, top-down height and a larger block are both accepted.
    struct Case {
        std::string Name;
        int Width, Height, Bits;
        long Slack; // block bytes past (or short of) the DIB
        int32_t Expected;
    } cases[] = {
        {"zero width", 0, 2, 24, 0, -1020},
        {"zero height before a wrong depth", 2, 0, 16, 0, -1020},
        {"16 bits", 2, 2, 16, 0, -7079},
        {"rows past the block", 4, 4, 24, -1, -2007},
        {"a header of 12 bytes", 4, 4, 24, 0, -2007},
        {"top-down", 3, -2, 24, 0, 0},
        {"longer block", 3, 2, 24, 100, 0},
    };
    for (const Case& c : cases) {
        TRawDib in(c.Width, c.Height, c.Bits);
        if (c.Name == "a header of 12 bytes") in.Header()->biSize = 12; // rows over the header
        // The block is the DIB's length plus Slack, so a Slack of −1 leaves the last pixel byte
        // outside it.
        TBlock block(in.Bytes, size_t(long(in.Bytes.size()) + c.Slack));
        int32_t err = 1;
        TAnswer a = Take(VuxBrightContrastGamma(block.Get(), 0, 0, 1.0, &err));
        EXPECT_EQ(err, c.Expected) << c.Name;
        // An answer is given exactly when err is 0.
        EXPECT_EQ(bool(a), c.Expected == 0) << c.Name;
        if (a) {
            // With Slack 100, the answer still has the DIB's own length and not the block's.
            EXPECT_EQ(a.Bytes.size(), in.Bytes.size()) << c.Name << ": sized from the header";
        }
    }
    // A block of zero bytes cannot hold a header, so the call gives −2007 and a null answer.
    HGLOBAL empty = GlobalAlloc(0);
    int32_t err = 1;
    EXPECT_EQ(VuxBrightContrastGamma(empty, 0, 0, 1.0, &err), nullptr);
    EXPECT_EQ(err, -2007);
    GlobalFree(empty);
    // A null handle gives a null answer, and the null err pointer is not written.
    EXPECT_EQ(VuxBrightContrastGamma(nullptr, 0, 0, 1.0, nullptr), nullptr) << "err may be null";
}

TEST(ToneCurve, UntrustedImageSizeIsIgnored) {
    // biSizeImage claims far more than the block holds; only the rows are read and written.
    for (uint32_t claimed : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        TRawDib in(3, 2, 8);
        in.Header()->biSizeImage = claimed;
        TBlock block(in.Bytes);
        TAnswer a = Take(VuxBrightContrastGamma(block.Get(), 10, 0, 1.0, nullptr));
        ASSERT_TRUE(a) << claimed;
        EXPECT_EQ(a.Bytes.size(), in.Bytes.size()) << claimed;
    }
}

} // namespace
