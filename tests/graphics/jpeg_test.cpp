/*
 * Tests the JPEG reader and writer through TPixelGraphic and against reference pictures. Loads are
 * checked pixel for pixel against PPM references: plain, fast, scaled, grey, 236-colour and
 * progressive decodes, plus Exif orientations, including a SHORT value rewritten as LONG and tall
 * photos turned sideways. Progress callbacks are tested on load and save; an abort keeps the rows
 * decoded so far, turned as the photo is. Damaged files, foreign content, stream failures and bad
 * indices must give exact error messages or let the stream error through. Quality and progressive
 * mode are process-wide settings; tests that change them use the JpegTest fixture, which puts them
 * back.
 */
#include "jpeg_format.h"
#include "orientation.h"
#include "test_support.h"

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

namespace {

std::filesystem::path Jpeg(const std::string& name) {
    return TestData("jpeg/" + name);
}

TRefImage Reference(const std::string& name) {
    return LoadReferencePPM(Jpeg(name));
}

std::vector<uint8_t> FixtureBytes(const std::string& name) {
    return ReadFileBytes(Jpeg(name));
}

// The bytes are taken by value and moved into the stream, so callers can pass a copy or a
// temporary.
void LoadBytes(TPixelGraphic& image, std::vector<uint8_t> bytes) {
    TMemoryStream stream(std::move(bytes));
    image.LoadFromStream(stream);
}

// Restores the writer settings and the warning box a test changes.
class JpegTest : public ::testing::Test {
protected:
    // Quality 80 and progressive off are the defaults QualitySettingStaysWithinOneToHundred
    // expects; without this a setting or warning box from one test would carry into later ones.
    void TearDown() override {
        SetJPEGQuality(80);
        SetJPEGProgressive(false);
        SetPGWarningBox(nullptr);
    }
};

// A stream that fails beyond its first 100 bytes, as a failing disk would.
class TFailingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // The check covers the whole request, so nothing is read once a request would pass byte 100:
    // at position 90, asking for 20 bytes throws without handing over the first 10.
    int64_t Read(void* buffer, int64_t count) override {
        if (Position() + count > limit) throw EStreamError("disk gone");
        return TMemoryStream::Read(buffer, count);
    }
    int64_t Write(const void* buffer, int64_t count) override {
        if (Position() + count > limit) throw EStreamError("disk gone");
        return TMemoryStream::Write(buffer, count);
    }

private:
    static constexpr int64_t limit = 100;
};

// Stripes of pure colours, one per 16-pixel block column so subsampling keeps them pure.
void FillStripes(TPixelGraphic& image, int width, int height) {
    // Each colour runs 16 pixels: x 0..15 red, 16..31 green, 32..47 blue, 48..63 the fourth, then
    // the cycle repeats.
    image.SetSizeAndFormat(width, height, pf24Bit);
    const uint32_t colours[] = {PGColor(255, 0, 0), PGColor(0, 255, 0), PGColor(0, 0, 255),
                                PGColor(250, 200, 20)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.SetPixelColor(x, y, colours[(x / 16) % 4]);
}

// Away from the stripes' edges, where the decoder's chroma interpolation blends neighbours.
int LargestChannelDifference(const TPixelGraphic& a, const TPixelGraphic& b) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 4; x < a.Width(); x += (x % 16 == 11) ? 9 : 1) {
            const uint32_t p = a.GetPixelColor(x, y), q = b.GetPixelColor(x, y);
            worst = std::max({worst, std::abs(PGRed(p) - PGRed(q)),
                              std::abs(PGGreen(p) - PGGreen(q)), std::abs(PGBlue(p) - PGBlue(q))});
        }
    return worst;
}

struct FixtureCase {
    const char* File;
    const char* Expected;
    // When set, the image uses its fast load path, which is why that case is compared with the
    // dct-fast reference.
    bool FastLoad;
};

class JpegFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(JpegFixture, DecodesAsDjpegDoes) {
    const FixtureCase& c = GetParam();
    TPixelGraphic image;
    image.SetFastLoad(c.FastLoad);
    // Ignoring read warnings lets the truncated fixture finish loading rather than raise.
    image.SetReadWarningAction(pgwaIgnore);
    image.LoadFromFile(Jpeg(c.File));
    EXPECT_TRUE(SamePixels(image, Reference(c.Expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, JpegFixture,
    ::testing::Values(FixtureCase{"baseline.jpg", "baseline.ppm", false},
                      FixtureCase{"baseline.jpg", "baseline.dct-fast.ppm", true},
                      FixtureCase{"progressive.jpg", "progressive.ppm", false},
                      FixtureCase{"restart.jpg", "restart.ppm", false},
                      FixtureCase{"sample-1x1.jpg", "sample-1x1.ppm", false},
                      FixtureCase{"sample-2x1.jpg", "sample-2x1.ppm", false},
                      FixtureCase{"sample-1x2.jpg", "sample-1x2.ppm", false},
                      FixtureCase{"sample-4x1.jpg", "sample-4x1.ppm", false},
                      FixtureCase{"rgb.jpg", "rgb.ppm", false},
                      // The warning is ignored; the missing rows are filled as djpeg fills them.
                      FixtureCase{"truncated.jpg", "truncated.ppm", false}),
    [](const auto& info) { return TestNameOf(info.param.Expected); });

// ImageMagick's -auto-orient of the same file made the references.
class JpegOrientation : public ::testing::TestWithParam<int> {};

TEST_P(JpegOrientation, LoadsUpright) {
    const std::string base = "orient-" + std::to_string(GetParam());
    TPixelGraphic image;
    image.LoadFromFile(Jpeg(base + ".jpg"));
    EXPECT_TRUE(SamePixels(image, Reference(base + ".ppm")));
    TPGImageInfo info;
    // The header info must report the turned size too, so info and load agree for sideways
    // orientations.
    ASSERT_TRUE(GetImageInfo(Jpeg(base + ".jpg"), 0, info));
    EXPECT_EQ(info.Width, image.Width());
    EXPECT_EQ(info.Height, image.Height());
}

// Range(1, 9) runs orientations 1 to 8.
INSTANTIATE_TEST_SUITE_P(Exif, JpegOrientation, ::testing::Range(1, 9));

namespace {

// The file with its Exif orientation entry rewritten from SHORT to LONG, in the block's byte
// order, as some cameras store it.
std::vector<uint8_t> WithLongOrientation(std::vector<uint8_t> bytes) {
    const std::string exif("Exif\0\0", 6);
    // Only the first Exif signature in the file is used; its TIFF header begins six bytes later,
    // and offsets inside the block count from there.
    const auto at = std::search(bytes.begin(), bytes.end(), exif.begin(), exif.end());
    EXPECT_NE(at, bytes.end());
    uint8_t* tiff = &*at + 6;
    // An 'I' as the first byte means little-endian; anything else is read as big-endian.
    const bool little = tiff[0] == 'I';
    const auto u16 = [&](const uint8_t* p) { return little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]; };
    const auto u32 = [&](const uint8_t* p) {
        return little ? uint32_t(u16(p) | u16(p + 2) << 16) : uint32_t(u16(p) << 16 | u16(p + 2));
    };
    // The word at TIFF offset 4 is the offset of the first directory; the directory starts with a
    // two-byte entry count, followed by 12-byte entries.
    uint8_t* directory = tiff + u32(tiff + 4);
    for (int i = 0; i < u16(directory); ++i) {
        uint8_t* entry = directory + 2 + 12 * i;
        if (u16(entry) != 0x0112) continue;
        // A SHORT sits in the first two bytes of the value field in either order, so u16 reads it
        // before the field is cleared.
        const int value = u16(entry + 8);
        // The type's low byte sits at offset 2 in little-endian order and at 3 in big-endian
        // order; 4 is LONG. For value 6, big-endian, the field ends as 00 00 00 06 and
        // little-endian as 06 00 00 00.
        entry[little ? 2 : 3] = 4;
        std::fill(entry + 8, entry + 12, 0);
        entry[little ? 8 : 11] = static_cast<uint8_t>(value);
        return bytes;
    }
    ADD_FAILURE() << "no orientation entry";
    return bytes;
}

} // namespace

TEST(JpegOrientation, AnOrientationStoredAsLongTurnsTheSame) {
    for (int orientation : {3, 6, 8}) {
        SCOPED_TRACE(orientation);
        const std::string base = "orient-" + std::to_string(orientation);
        const std::vector<uint8_t> bytes = WithLongOrientation(ReadFileBytes(Jpeg(base + ".jpg")));
        TPixelGraphic image;
        TMemoryStream stream(bytes);
        image.LoadFromStream(stream);
        EXPECT_TRUE(SamePixels(image, Reference(base + ".ppm")));
    }
}

TEST(JpegOrientation, ScaledDecodingIsUprightToo) {
    TPixelGraphic image;
    TFileStream stream(Jpeg("orient-6.jpg"), TFileStream::fmOpenRead);
    TJPGDecodeOptions options;
    options.ScaleDenom = 2;
    // At scale 1/2 the result must be 8 wide and 12 tall, the turned shape.
    LoadJPEGScaled(stream, image, options);
    EXPECT_EQ(image.Width(), 8);
    EXPECT_EQ(image.Height(), 12);
}

namespace {

// A photo of 40 x 100 stored pixels, taller than the band sideways photos are turned through,
// in a pattern where every pixel differs from its neighbours: written once as a JPEG
// (progressive or grey when asked); the orientation is an Exif block put in after the fact, so
// every orientation has the same stored pixels.
class TTallPhoto {
public:
    TTallPhoto(bool progressive, bool grey) {
        TPixelGraphic image;
        image.SetSizeAndFormat(40, 100, grey ? pf8Bit : pf24Bit);
        if (grey) image.SetPaletteIdent(pGray256);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 40; ++x) {
                // Neighbouring pixels differ: (1,0) gives 37 and (0,1) gives 11, so a misplaced
                // row or column shows in the comparison.
                const int v = (x * 37 + y * 11) % 256;
                if (grey)
                    image.ScanLine(y)[x] = static_cast<uint8_t>(v);
                else
                    image.SetPixelColor(x, y, PGColor(v, (y * 5) % 256, (x * 9) % 256));
            }
        // The progressive choice goes in as a call option on this one save, not through the
        // process-wide setting.
        TPGCallOptions options;
        options.JPEGProgressive = progressive;
        image.SetCallOptions(options);
        TMemoryStream stream;
        image.SaveToStreamAs(stream, ".jpg");
        FBytes = stream.Data();
    }

    // Decodes the photo with the orientation recorded; showScans shows every scan.
    void Load(TPixelGraphic& image, int orientation, bool showScans = false) const {
        // APP1: the Exif header, a little-endian TIFF header and one entry, the orientation.
        const std::string exif("\xFF\xE1\x00\x22"
                               "Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0",
                               28);
        // Each call starts from the saved bytes, so the orientation entry is built afresh for
        // every load.
        std::vector<uint8_t> bytes = FBytes;
        bytes.insert(bytes.begin() + 2, exif.begin(), exif.end());
        // These eight bytes follow the 28-byte header: the orientation is the low byte of the
        // little-endian value field, the rest are zero.
        bytes.insert(bytes.begin() + 2 + 28,
                     {static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0});
        TMemoryStream stream(std::move(bytes));
        TJPGDecodeOptions decode;
        decode.ProgressiveDisplay = showScans;
        LoadJPEGScaled(stream, image, decode);
    }

private:
    std::vector<uint8_t> FBytes;
};

struct TallCase {
    const char* Name;
    bool Progressive, Grey, ShowScans;
};

void PrintTo(const TallCase& c, std::ostream* os) {
    *os << c.Name;
}

class JpegSideways : public ::testing::TestWithParam<TallCase> {};

TEST_P(JpegSideways, TurnsEveryRowOfATallPhoto) {
    const TallCase& c = GetParam();
    const TTallPhoto photo(c.Progressive, c.Grey);
    // Orientations 5 to 8 swap width and height, so the stored 40 × 100 photo must come out 100
    // wide. The expected image is the upright load turned by PGOrientImage.
    for (int orientation = 5; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        TPixelGraphic expected;
        photo.Load(expected, 1);
        PGOrientImage(expected, orientation);
        TPixelGraphic image;
        photo.Load(image, orientation, c.ShowScans);
        ASSERT_EQ(image.Width(), 100);
        EXPECT_EQ(image.PixelFormat(), c.Grey ? pf8Bit : pf24Bit);
        EXPECT_TRUE(SamePixels(image, ToReference(expected)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegSideways,
                         ::testing::Values(TallCase{"Baseline", false, false, false},
                                           TallCase{"Grey", false, true, false},
                                           TallCase{"EveryScanShown", true, false, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(JpegSideways, AbortPartWayThroughABandTurnsTheRowsDecoded) {
    // Orientation 6 turns stored row y into column 99 - y; 50 rows is one band and part of the
    // next.
    const TTallPhoto photo(false, false);
    TPixelGraphic expected;
    photo.Load(expected, 1);
    PGOrientImage(expected, 6);
    TPixelGraphic image;
    // Abort is requested at the fiftieth reported row; stored rows 0..49 land in columns 99..50,
    // so columns from 50 on must match and the rest stay 0.
    image.OnProgress = [](TPixelGraphic&, int step, int, bool& abort) { abort = step == 50; };
    photo.Load(image, 6);
    ASSERT_EQ(image.Width(), 100);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            ASSERT_EQ(image.GetPixelColor(x, y), x >= 50 ? expected.GetPixelColor(x, y) : 0u)
                << x << "," << y;
}

} // namespace

TEST(JpegReader, GreyFileLoadsAsEightBitGreys) {
    TPixelGraphic image;
    image.LoadFromFile(Jpeg("grey.jpg"));
    // A one-component file becomes an 8-bit image with the 256-grey palette, not 24-bit.
    EXPECT_EQ(image.PixelFormat(), pf8Bit);
    EXPECT_EQ(image.PaletteIdent(), pGray256);
    EXPECT_TRUE(SamePixels(image, Reference("grey.ppm")));
}

TEST(JpegReader, CmykIsRefused) {
    TPixelGraphic image;
    EXPECT_EQ(ErrorOf<EPGJPGFileFormatReaderWriter>([&] { image.LoadFromFile(Jpeg("cmyk.jpg")); }),
              "JPG: Not supported subformat");
}

struct ScaledCase {
    const char* Name;
    TJPGDecodeOptions Options;
    const char* Expected;
};

class JpegScaled : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(JpegScaled, DecodesAsDjpegWithTheSameSettings) {
    const ScaledCase& c = GetParam();
    TPixelGraphic image;
    TFileStream stream(Jpeg("baseline.jpg"), TFileStream::fmOpenRead);
    LoadJPEGScaled(stream, image, c.Options);
    EXPECT_TRUE(SamePixels(image, Reference(c.Expected)));
    // Reduce236 must give an 8-bit palette image of at most 236 colours; how they are chosen
    // follows Performance: best quality is the two-pass case, best speed the ordered one.
    if (c.Options.Reduce236) {
        EXPECT_EQ(image.PixelFormat(), pf8Bit);
        EXPECT_LE(image.PaletteCount(), 236);
    }
    if (c.Options.GrayScale) {
        EXPECT_EQ(image.PaletteIdent(), pGray256);
    }
}

TJPGDecodeOptions Scaled(int denom, TJPGPerformance performance = jpgBestQuality) {
    TJPGDecodeOptions o;
    o.ScaleDenom = denom;
    o.Performance = performance;
    return o;
}

TJPGDecodeOptions Grey() {
    TJPGDecodeOptions o;
    o.GrayScale = true;
    return o;
}

TJPGDecodeOptions Colours(TJPGPerformance performance) {
    TJPGDecodeOptions o;
    o.Reduce236 = true;
    o.Performance = performance;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Options, JpegScaled,
    ::testing::Values(
        ScaledCase{"Half", Scaled(2), "baseline.scale-2.ppm"},
        ScaledCase{"Quarter", Scaled(4), "baseline.scale-4.ppm"},
        ScaledCase{"Eighth", Scaled(8), "baseline.scale-8.ppm"},
        ScaledCase{"HalfFast", Scaled(2, jpgBestSpeed), "baseline.dct-fast.scale-2.ppm"},
        ScaledCase{"GreyOutput", Grey(), "baseline.grayscale.ppm"},
        ScaledCase{"Colours236TwoPass", Colours(jpgBestQuality), "baseline.colors-236.ppm"},
        ScaledCase{"Colours236Ordered", Colours(jpgBestSpeed), "baseline.colors-236-fast.ppm"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(JpegScaledOptions, RefusesOtherScales) {
    TPixelGraphic image;
    TFileStream stream(Jpeg("baseline.jpg"), TFileStream::fmOpenRead);
    // The cases above decode at denominators 2, 4 and 8; a denominator of 3 raises the format
    // error instead.
    EXPECT_THROW(LoadJPEGScaled(stream, image, Scaled(3)), EPGJPGFileFormatReaderWriter);
}

TEST(JpegProgressiveDisplay, ShowsEveryScanAndEndsWithTheWholePicture) {
    TPixelGraphic image;
    int changes = 0;
    image.OnChange = [&](TPixelGraphic&) { ++changes; };
    TFileStream stream(Jpeg("progressive.jpg"), TFileStream::fmOpenRead);
    TJPGDecodeOptions options;
    options.ProgressiveDisplay = true;
    LoadJPEGScaled(stream, image, options);
    // More than two changes means intermediate scans were shown before the final one; the result
    // must still equal the full decode.
    EXPECT_GT(changes, 2); // several scans, then the final Changed
    EXPECT_TRUE(SamePixels(image, Reference("progressive.ppm")));
}

TEST(JpegProgress, ReportsRowsAndAbortKeepsTheDecodedRows) {
    TPixelGraphic image;
    std::vector<std::pair<int, int>> steps;
    int starts = 0, ends = 0;
    image.OnProgressStart = [&](TPixelGraphic&) { ++starts; };
    image.OnProgressEnd = [&](TPixelGraphic&) { ++ends; };
    image.OnProgress = [&](TPixelGraphic&, int step, int max, bool& abort) {
        steps.emplace_back(step, max);
        // Abort goes up on row 10, so exactly ten reports arrive, 1/27 through 10/27, with 27 as
        // the image height; start and end are each reported once even after an abort.
        abort = step == 10;
    };
    image.LoadFromFile(Jpeg("baseline.jpg")); // no error: an abort is not a failure
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(steps.size(), 10u);
    EXPECT_EQ(steps.front(), std::make_pair(1, 27));
    EXPECT_EQ(steps.back(), std::make_pair(10, 27));
    const TRefImage full = Reference("baseline.ppm");
    // Only the ten decoded rows are compared; the rest of the picture is not checked here.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < full.Width; ++x)
            ASSERT_EQ(image.GetPixelColor(x, y), full.At(x, y)) << x << "," << y;
}

TEST(JpegProgress, AbortedSidewaysPhotoShowsTheDecodedRowsTurned) {
    // Orientation 6 turns the stored rows into columns from the right; the columns of rows
    // not decoded stay as the new image was cleared.
    TPixelGraphic image;
    // Stopping after three stored rows leaves only the rightmost three columns filled, compared
    // against the upright reference; every other pixel must be 0.
    image.OnProgress = [](TPixelGraphic&, int step, int, bool& abort) { abort = step == 3; };
    image.LoadFromFile(Jpeg("orient-6.jpg"));
    const TRefImage upright = Reference("orient-6.ppm");
    ASSERT_EQ(image.Width(), upright.Width);
    ASSERT_EQ(image.Height(), upright.Height);
    for (int y = 0; y < upright.Height; ++y)
        for (int x = 0; x < upright.Width; ++x)
            ASSERT_EQ(image.GetPixelColor(x, y), x >= upright.Width - 3 ? upright.At(x, y) : 0u)
                << x << "," << y;
}

TEST_F(JpegTest, TruncatedFileWarnsByTheImagesAction) {
    const std::vector<uint8_t> bytes = FixtureBytes("truncated.jpg");
    TPixelGraphic image;
    // Under pgwaRaise the warning becomes an exception with the library's text prefixed by "JPG:
    // ".
    image.SetReadWarningAction(pgwaRaise);
    EXPECT_EQ(ErrorOf<EPGJPGFileFormatReaderWriter>([&] { LoadBytes(image, bytes); }),
              "JPG: Premature end of JPEG file");
    // The library had delivered no row yet (it needs the second block row for the first), but
    // the image keeps its size.
    EXPECT_EQ(image.Width(), 35);
    EXPECT_EQ(image.Height(), 27);

    std::vector<std::string> shown;
    // The box records caption, text and whether Cancel was offered, and answers false each time.
    SetPGWarningBox([&](const std::string& caption, const std::string& text, bool withCancel) {
        shown.push_back(caption + "|" + text + "|" + (withCancel ? "cancel" : "ok"));
        return false;
    });
    // Under pgwaOKBox the answer is not used and the load completes; under pgwaOKCancelBox the
    // same false answer aborts it with the user-request message.
    image.SetReadWarningAction(pgwaOKBox);
    LoadBytes(image, bytes);
    image.SetReadWarningAction(pgwaOKCancelBox);
    EXPECT_EQ(ErrorOf<EPGJPGFileFormatReaderWriter>([&] { LoadBytes(image, bytes); }),
              "JPG: Operation aborted on user request");
    // Two boxes are expected: one for the OK load and one for the OK/Cancel load; the raise case
    // shows none.
    EXPECT_EQ(shown, (std::vector<std::string>{"JPG Warning|Premature end of JPEG file|ok",
                                               "JPG Warning|Premature end of JPEG file|cancel"}));
}

struct DamagedCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
};

std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    // at() throws on an offset past the end instead of writing outside the vector.
    bytes.at(at) = value;
    return bytes;
}

size_t FindMarker(const std::vector<uint8_t>& bytes, uint8_t marker) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == marker) return i;
    // A missing marker also gives 0, the same result as a marker at the very start of the data.
    return 0;
}

TEST(JpegReader, DamagedFilesGiveTheLibrarysMessage) {
    const std::vector<uint8_t> good = FixtureBytes("baseline.jpg");
    const size_t sof = FindMarker(good, 0xC0);
    // Offsets follow the SOF layout: sof+4 is the sample precision, sof+7..8 the width and sof+9
    // the component count, after the two marker and two length bytes.
    const std::vector<DamagedCase> cases = {
        {"only the start marker", {0xFF, 0xD8}, "JPG: JPEG datastream contains no image"},
        {"precision 12", WithByte(good, sof + 4, 12), "JPG: Unsupported JPEG data precision 12"},
        {"two components in a frame sized for three", WithByte(good, sof + 9, 2),
         "JPG: Bogus marker length"},
        {"zero width", WithByte(WithByte(good, sof + 7, 0), sof + 8, 0),
         "JPG: Empty JPEG image (DNL not supported)"},
    };
    for (const DamagedCase& c : cases) {
        TPixelGraphic image;
        image.SetReadWarningAction(pgwaIgnore);
        EXPECT_EQ(ErrorOf<EPGJPGFileFormatReaderWriter>([&] { LoadBytes(image, c.Bytes); }),
                  c.Message)
            << c.Name;
    }
}

TEST(JpegReader, OtherContentIsNotAJpegFile) {
    TMemoryStream stream(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 0, 0, 0});
    TPixelGraphic image;
    EXPECT_EQ(ErrorOf<EPGJPGFileFormatReaderWriter>(
                  [&] { TJPGFileFormatReader().ReadImage(stream, image, 0); }),
              "JPG: Not a JPEG file: starts with 0x89 0x50");
}

TEST(JpegReader, StreamErrorsPassThroughUnchanged) {
    TFailingStream stream(FixtureBytes("progressive.jpg"));
    TPixelGraphic image;
    // The read that reaches past byte 100 throws EStreamError, which must reach the caller as it
    // is, not wrapped in the JPEG error.
    EXPECT_THROW(image.LoadFromStream(stream), EStreamError);
}

TEST(JpegReader, IndexOtherThanZeroIsRefused) {
    TJPGFileFormatReader reader;
    TPixelGraphic image;
    TFileStream stream(Jpeg("baseline.jpg"), TFileStream::fmOpenRead);
    TPGImageInfo info;
    // The two paths give different messages for the same bad index, and each is checked as
    // written.
    EXPECT_EQ(ErrorOf<EPGJPGFileFormatReaderWriter>([&] { reader.ReadImage(stream, image, 1); }),
              "JPG: Index invalid");
    EXPECT_EQ(ErrorOf<EPGJPGFileFormatReaderWriter>([&] { reader.GetInfo(stream, 1, info); }),
              "JPG: Invalid value for Index");
}

struct InfoCase {
    const char* File;
    int BitCount;
    const char* Colors;
    const char* SubFormat;
};

class JpegInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(JpegInfo, DescribesTheHeader) {
    const InfoCase& c = GetParam();
    EXPECT_EQ(InfoOf(Jpeg(c.File)), (TPGImageInfo{.FormatName = "JPEG (JFIF compliant)",
                                                  .ImageCount = 1,
                                                  .BitCount = c.BitCount,
                                                  .Colors = c.Colors,
                                                  .Height = 27,
                                                  .Width = 35,
                                                  .Options = "",
                                                  .SubFormat = c.SubFormat}));
}

INSTANTIATE_TEST_SUITE_P(Files, JpegInfo,
                         ::testing::Values(InfoCase{"baseline.jpg", 24, "16.7M", "JFIF, YCbCr"},
                                           InfoCase{"progressive.jpg", 24, "16.7M",
                                                    "JFIF, YCbCr, Progressive"},
                                           InfoCase{"grey.jpg", 8, "256", "JFIF, GrayScale"},
                                           InfoCase{"rgb.jpg", 24, "16.7M", "Adope, RGB"},
                                           InfoCase{"cmyk.jpg", 32, "4294.9M", "Adope, YCbCrK"}),
                         [](const auto& info) { return TestNameOf(info.param.File); });

TEST(JpegInfo, WarningsRaise) {
    std::vector<uint8_t> bytes = FixtureBytes("baseline.jpg");
    // Cutting the file ten bytes past the Huffman table marker ends it inside that table.
    bytes.resize(FindMarker(bytes, 0xC4) + 10); // inside the first Huffman table
    TMemoryStream stream(bytes);
    TPGImageInfo info;
    // The info path raises the warning though no warning action was set.
    EXPECT_EQ(ErrorOf<EPGJPGFileFormatReaderWriter>(
                  [&] { TJPGFileFormatReader().GetInfo(stream, 0, info); }),
              "JPG: Premature end of JPEG file");
}

TEST_F(JpegTest, WriterKeepsColoursAndTheAskedQuality) {
    TPixelGraphic image;
    FillStripes(image, 64, 16);
    for (int quality : {20, 95}) {
        SetJPEGQuality(quality);
        TMemoryStream stream;
        image.SaveToStreamAs(stream, ".JPG");
        stream.SetPosition(0);
        TPixelGraphic back;
        back.LoadFromStream(stream);
        ASSERT_EQ(back.Width(), 64);
        // The allowed channel error is 24 at quality 95 and 90 at quality 20, measured away from
        // stripe edges.
        EXPECT_LE(LargestChannelDifference(image, back), quality > 50 ? 24 : 90) << quality;
        TTempDir dir;
        WriteFileBytes(dir / "q.jpg", stream.Data());
        // Without identify the quality check is skipped, after the colour check has run.
        if (!ToolAvailable("/usr/bin/identify")) continue;
        const std::string check = "test \"$(/usr/bin/identify -format %Q " +
                                  (dir / "q.jpg").string() + ")\" = " + std::to_string(quality);
        EXPECT_EQ(RunCommand(check), 0) << "quality " << quality;
    }
}

TEST_F(JpegTest, ProgressiveSettingWritesAMultiScanFile) {
    TPixelGraphic image;
    FillStripes(image, 40, 24);
    SetJPEGProgressive(true);
    TTempDir dir;
    image.SaveToFile(dir / "p.jpg");
    TPGImageInfo info;
    ASSERT_TRUE(GetImageInfo(dir / "p.jpg", 0, info));
    EXPECT_EQ(info.SubFormat, "JFIF, YCbCr, Progressive");
    // The pixel comparison with djpeg runs only where djpeg is installed; the progressive
    // subformat is checked either way.
    if (ToolAvailable("djpeg")) {
        EXPECT_EQ(RunCommand("djpeg " + (dir / "p.jpg").string() + " > " +
                             (dir / "p.ppm").string() + " 2>/dev/null"),
                  0);
        TPixelGraphic back;
        back.LoadFromFile(dir / "p.jpg");
        EXPECT_TRUE(SamePixels(back, LoadReferencePPM(dir / "p.ppm")));
    }
}

TEST_F(JpegTest, GreyImageSavesAsOneComponent) {
    TPixelGraphic image;
    image.SetSizeAndFormat(16, 16, pf8Bit);
    image.SetPaletteIdent(pGray256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image.SetPixel(x, y, static_cast<uint32_t>(16 * y + x));
    TTempDir dir;
    image.SaveToFile(dir / "g.jpg");
    TPGImageInfo info;
    ASSERT_TRUE(GetImageInfo(dir / "g.jpg", 0, info));
    EXPECT_EQ(info.BitCount, 8);
    EXPECT_EQ(info.SubFormat, "JFIF, GrayScale");
    TPixelGraphic back;
    back.LoadFromFile(dir / "g.jpg");
    EXPECT_EQ(back.PaletteIdent(), pGray256);
    EXPECT_LE(LargestChannelDifference(image, back), 12);
}

TEST_F(JpegTest, SaveConvertsSixteenColoursToTrueColourAndSixteenGreysToGreys) {
    // A 16-colour system palette must save as 24-bit colour, a 16-grey palette as 8-bit grey.
    const std::pair<TPaletteIdent, int> cases[] = {{pSys16, 24}, {pGray16, 8}};
    for (const auto& [ident, bits] : cases) {
        TPixelGraphic image;
        image.SetSizeAndFormat(8, 8, pf4Bit);
        image.SetPaletteIdent(ident);
        // The colour-resolution warning action is set to ignore before each save.
        image.SetSaveColorResWarningAction(pgwaIgnore);
        TTempDir dir;
        image.SaveToFile(dir / "c.jpg");
        TPGImageInfo info;
        ASSERT_TRUE(GetImageInfo(dir / "c.jpg", 0, info));
        EXPECT_EQ(info.BitCount, bits) << ident;
    }
}

TEST_F(JpegTest, WriterRefusesOtherDepthsAndReportsEveryRow) {
    TPixelGraphic bw;
    bw.SetSizeAndFormat(8, 8, pf1Bit);
    bw.SetPaletteIdent(pBlackWhite);
    TMemoryStream sink;
    EXPECT_EQ(
        ErrorOf<EPGJPGFileFormatReaderWriter>([&] { TJPGFileFormatWriter().WriteImage(sink, bw); }),
        "JPG: Invalid value for BitCount");

    TPixelGraphic image;
    FillStripes(image, 8, 5);
    std::vector<int> steps;
    image.OnProgress = [&](TPixelGraphic&, int step, int max, bool& abort) {
        steps.push_back(step);
        // Every report gives the image height, 5, as its maximum.
        EXPECT_EQ(max, 5);
        abort = step == 2; // not honoured: the file must be complete
    };
    TMemoryStream stream;
    TJPGFileFormatWriter().WriteImage(stream, image);
    // Reports begin at row 0 and stop after the abort request at 2, yet the file holds all five
    // rows: it reloads with warnings raising and its height is 5.
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    TPixelGraphic back;
    back.SetReadWarningAction(pgwaRaise);
    stream.SetPosition(0);
    back.LoadFromStream(stream);
    EXPECT_EQ(back.Height(), 5);
}

TEST_F(JpegTest, WriteFailuresPassThroughUnchanged) {
    TPixelGraphic image;
    FillStripes(image, 64, 64);
    TFailingStream stream;
    // The 64 × 64 output passes the 100-byte limit, and the stream's own error must come through.
    EXPECT_THROW(TJPGFileFormatWriter().WriteImage(stream, image), EStreamError);
    TPixelGraphic empty;
    TMemoryStream sink;
    // An image never given a size cannot be written and raises the format error.
    EXPECT_THROW(TJPGFileFormatWriter().WriteImage(sink, empty), EPGJPGFileFormatReaderWriter);
}

TEST_F(JpegTest, QualitySettingStaysWithinOneToHundred) {
    EXPECT_EQ(JPEGQuality(), 80);
    EXPECT_FALSE(JPEGProgressive());
    // 0 and 101 are refused; 1, the lowest allowed, is kept.
    for (int bad : {0, 101}) EXPECT_THROW(SetJPEGQuality(bad), EPGJPGFileFormatReaderWriter);
    SetJPEGQuality(1);
    EXPECT_EQ(JPEGQuality(), 1);
}

TEST(PgtoolConvert, WritesTheAskedQualityAndProgressiveMode) {
    TTempDir dir;
    const std::string out = (dir / "out.jpg").string();
    const std::string command =
        std::string(GLIMMET_PGTOOL) + " convert " + Jpeg("baseline.jpg").string() + " " + out;
    // The tool must apply both switches: the output reads back as progressive and, where identify
    // is installed, as quality 33.
    ASSERT_EQ(RunCommand(command + " --quality 33 --progressive"), 0);
    TPGImageInfo info;
    ASSERT_TRUE(GetImageInfo(out, 0, info));
    EXPECT_EQ(info.SubFormat, "JFIF, YCbCr, Progressive");
    if (ToolAvailable("/usr/bin/identify")) {
        EXPECT_EQ(RunCommand("test \"$(/usr/bin/identify -format %Q " + out + ")\" = 33"), 0);
    }
    for (const char* bad : {" --quality 0", " --quality 101", " --quality x", " --quality"})
        EXPECT_NE(RunCommand(command + bad + " 2>/dev/null"), 0) << bad;
}

} // namespace
