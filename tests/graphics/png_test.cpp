/*
 * Tests the PNG reader and writer of TPixelGraphic. Fixture files must decode to the same pixels
 * as reference PPM files, and header info, background, gamma and progress must come through.
 * Damaged files and failing streams must raise the expected messages or exceptions. The plain-row
 * path must take only files it can read whole. Some test files are built in memory from chunks,
 * using zlib for checksums and compression. Written images are read back and, when external tools
 * are present, checked by them too.
 */
#include "png_format.h"
#include "png_plain_rows.h"
#include "test_support.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Resolves a file name under the png folder of the test data.
std::filesystem::path Png(const std::string& name) {
    return TestData("png/" + name);
}

// The background the references were composited onto when a file names none.
constexpr uint32_t referenceBackground = PGColor(0x33, 0x66, 0xCC);

// A stream that fails beyond its first 40 bytes, as a failing disk would.
class TFailingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // A read fails once it would end beyond byte 40: at position 33, a read of 8 ends at 41 and
    // throws, while a read of 7 ends at 40 and passes through to the memory stream.
    int64_t Read(void* buffer, int64_t count) override {
        if (Position() + count > limit) throw EStreamError("disk gone");
        return TMemoryStream::Read(buffer, count);
    }
    // Same limit for writes. The signature and IHDR chunk alone take 33 bytes, so a writer throws
    // soon after its header.
    int64_t Write(const void* buffer, int64_t count) override {
        if (Position() + count > limit) throw EStreamError("disk gone");
        return TMemoryStream::Write(buffer, count);
    }

private:
    static constexpr int64_t limit = 40;
};

// One fixture file by base name, with the pixel format it must load as.
struct FixtureCase {
    const char* Name;
    uint8_t Format;
    TPaletteIdent Ident; // checked for grey files only
};

class PngFixture : public ::testing::TestWithParam<FixtureCase> {};

// Each fixture loads over the same background its reference was composited onto, so transparent
// pixels compare equal. Entries whose Ident is pNone skip the palette check.
TEST_P(PngFixture, DecodesAsPngtopamDoes) {
    const FixtureCase& c = GetParam();
    TPixelGraphic image;
    image.SetBackGroundColor(referenceBackground);
    image.LoadFromFile(Png(std::string(c.Name) + ".png"));
    EXPECT_EQ(image.PixelFormat(), c.Format);
    if (c.Ident != pNone) {
        EXPECT_EQ(image.PaletteIdent(), c.Ident);
    }
    EXPECT_TRUE(SamePixels(image, LoadReferencePPM(Png(std::string(c.Name) + ".ppm"))));
}

// Covers every colour type and bit depth, interlaced files, tRNS and bKGD chunks. 16-bit samples
// load into 8-bit or 24-bit formats, and 2-bit grey loads as 4-bit. TestNameOf turns each file
// name into a test name.
INSTANTIATE_TEST_SUITE_P(
    Files, PngFixture,
    ::testing::Values(
        FixtureCase{"grey-1", pf1Bit, pBlackWhite}, FixtureCase{"grey-2", pf4Bit, pGray4},
        FixtureCase{"grey-4", pf4Bit, pGray16}, FixtureCase{"grey-8", pf8Bit, pGray256},
        FixtureCase{"grey-16", pf8Bit, pGray256}, FixtureCase{"palette-1", pf1Bit, pNone},
        FixtureCase{"palette-2", pf4Bit, pNone}, FixtureCase{"palette-4", pf4Bit, pNone},
        FixtureCase{"palette-8", pf8Bit, pNone}, FixtureCase{"rgb-8", pf24Bit, pNone},
        FixtureCase{"rgb-16", pf24Bit, pNone}, FixtureCase{"greyalpha-8", pf8Bit, pGray256},
        FixtureCase{"greyalpha-16", pf8Bit, pGray256}, FixtureCase{"rgba-8", pf24Bit, pNone},
        FixtureCase{"rgba-16", pf24Bit, pNone}, FixtureCase{"grey-2-interlaced", pf4Bit, pGray4},
        FixtureCase{"rgb-8-interlaced", pf24Bit, pNone},
        FixtureCase{"palette-4-interlaced", pf4Bit, pNone},
        FixtureCase{"grey-4-trns", pf4Bit, pGray16}, FixtureCase{"grey-8-trns", pf8Bit, pGray256},
        FixtureCase{"grey-16-trns", pf8Bit, pGray256}, FixtureCase{"rgb-8-trns", pf24Bit, pNone},
        FixtureCase{"palette-8-trns", pf8Bit, pNone},
        FixtureCase{"greyalpha-8-bkgd", pf8Bit, pGray256},
        FixtureCase{"grey-16-trns-bkgd", pf8Bit, pGray256},
        FixtureCase{"rgba-8-bkgd", pf24Bit, pNone}, FixtureCase{"palette-4-bkgd", pf4Bit, pNone},
        FixtureCase{"chunks", pf4Bit, pNone}),
    [](const auto& info) { return TestNameOf(info.param.Name); });

// Without bKGD, the image's own background colour is kept, and transparent parts are composited
// onto it; here that is white.
TEST(PngReader, TransparentPartsTakeTheImagesBackgroundWithoutBkgd) {
    TPixelGraphic image;
    image.SetBackGroundColor(PGColor(255, 255, 255));
    image.LoadFromFile(Png("rgba-8.png"));
    EXPECT_TRUE(SamePixels(image, LoadReferencePPM(Png("rgba-8.white.ppm"))));
    EXPECT_EQ(image.BackGroundColor(), PGColor(255, 255, 255));
}

// The 16-bit grey 0x2B80 is 11136, and 11136 / 257 is about 43.3, hence 43. The palette formula
// evaluated at 9 gives (127, 119, 48).
TEST(PngReader, BkgdBecomesTheImagesBackground) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"greyalpha-8-bkgd.png", PGColor(200, 200, 200)}, // 8-bit samples taken as they are
        {"grey-16-trns-bkgd.png", PGColor(43, 43, 43)},   // 0x2B80 of 65535
        {"rgba-8-bkgd.png", PGColor(250, 128, 10)},
        {"palette-4-bkgd.png", PGColor((9 * 71) % 256, (9 * 151 + 40) % 256, 255 - 9 * 23)},
    };
    for (const auto& [file, colour] : cases) {
        TPixelGraphic image;
        image.LoadFromFile(Png(file));
        EXPECT_EQ(image.BackGroundColor(), colour) << file;
    }
}

// Samples stay 0 to 3 in a 4-bit image with the pGray4 palette, rather than being stretched to 0
// to 15.
TEST(PngReader, TwoBitGreyWidensToFourBitsWithValuesZeroToThree) {
    TPixelGraphic image;
    image.LoadFromFile(Png("grey-2.png"));
    ASSERT_EQ(image.PaletteIdent(), pGray4);
    // The fixture's samples are (7x + 11y) mod 4.
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            ASSERT_EQ(image.GetPixel(x, y), static_cast<uint32_t>((7 * x + 11 * y) % 4));
}

// Goes through the reader directly, with index 0. chunks.png stores 0.45455, which is inverted to
// about 2.2. rgb-8.png expects DisplayGamma.
TEST(PngReader, GammaOfTheFileBecomesTheImagesGamma) {
    const std::pair<const char*, long double> cases[] = {
        {"gamma-1.png", 1.0L}, {"chunks.png", 1 / 0.45455L}, {"rgb-8.png", DisplayGamma}};
    for (const auto& [file, gamma] : cases) {
        TPixelGraphic image;
        TFileStream stream(Png(file), TFileStream::fmOpenRead);
        TPNGFileFormatReader().ReadImage(stream, image, 0);
        EXPECT_NEAR(static_cast<double>(image.Gamma()), static_cast<double>(gamma), 1e-4) << file;
    }
}

// The fixtures are 9 rows high. A plain file reports one step per row, 9 steps. An interlaced one
// reports 7 passes of 9 rows, 63 steps. In both, steps run from 0 to max - 1.
TEST(PngProgress, InterlacedFilesReportSevenPassesAndAbortKeepsWhatWasRead) {
    const std::pair<const char*, int> cases[] = {{"rgb-8.png", 9}, {"rgb-8-interlaced.png", 63}};
    for (const auto& [file, max] : cases) {
        TPixelGraphic image;
        std::vector<int> steps;
        image.OnProgress = [&, max = max](TPixelGraphic&, int step, int m, bool&) {
            EXPECT_EQ(m, max);
            steps.push_back(step);
        };
        image.LoadFromFile(Png(file));
        ASSERT_EQ(static_cast<int>(steps.size()), max) << file;
        EXPECT_EQ(steps.back(), max - 1) << file;
    }
    // Stopped after the first pass: only every eighth pixel of every eighth row is there.
    TPixelGraphic image;
    // Steps 0 to 8 are the 9 rows of the first pass, so aborting at step 8 keeps that pass only.
    // Pixel (8, 8) lies in the first pass and matches the reference. Pixel (1, 0) belongs to a
    // later pass and is still 0.
    image.OnProgress = [](TPixelGraphic&, int step, int, bool& abort) { abort = step == 8; };
    image.LoadFromFile(Png("rgb-8-interlaced.png"));
    const TRefImage full = LoadReferencePPM(Png("rgb-8-interlaced.ppm"));
    EXPECT_EQ(image.GetPixelColor(8, 8), full.At(8, 8));
    EXPECT_EQ(image.GetPixelColor(1, 0), 0u);
}

// Expected header description of one file; every file listed is 13 wide and 9 high.
struct InfoCase {
    const char* File;
    int BitCount;
    const char* Colors;
    const char* SubFormat;
    const char* Options;
};

class PngInfo : public ::testing::TestWithParam<InfoCase> {};

// Compares the whole TPGImageInfo at once, so any field that differs fails the case.
TEST_P(PngInfo, DescribesTheHeaderChunks) {
    const InfoCase& c = GetParam();
    EXPECT_EQ(InfoOf(Png(c.File)), (TPGImageInfo{.FormatName = "Portable Network Graphics",
                                                 .ImageCount = 1,
                                                 .BitCount = c.BitCount,
                                                 .Colors = c.Colors,
                                                 .Height = 9,
                                                 .Width = 13,
                                                 .Options = c.Options,
                                                 .SubFormat = c.SubFormat}));
}

// BitCount counts all channels of a pixel: 8-bit grey with alpha gives 16, RGBA 8 gives 32, and
// 16-bit RGB gives 48. Options lists the ancillary chunks found, in the order shown for
// chunks.png.
INSTANTIATE_TEST_SUITE_P(
    Files, PngInfo,
    ::testing::Values(InfoCase{"grey-1.png", 1, "2", "GrayScale", ""},
                      InfoCase{"grey-2-interlaced.png", 2, "4", "GrayScale, interlaced", ""},
                      InfoCase{"grey-4-trns.png", 4, "16", "GrayScale", "(trns)"},
                      InfoCase{"grey-16.png", 16, "64K?", "GrayScale", ""},
                      InfoCase{"palette-8.png", 8, "256", "palette", "(plte)"},
                      InfoCase{"greyalpha-8-bkgd.png", 16, "64K?", "GrayScale, alpha", "(bkgd)"},
                      InfoCase{"rgb-8-interlaced.png", 24, "16.7M", "RGB, interlaced", ""},
                      InfoCase{"rgba-8.png", 32, "16.7M?", "RGB, alpha", ""},
                      InfoCase{"rgb-16.png", 48, "?", "RGB", ""},
                      InfoCase{"gamma-1.png", 24, "16.7M", "RGB", "(gama)"},
                      InfoCase{"offs.png", 8, "256", "GrayScale", ""},
                      InfoCase{"chunks.png", 4, "16", "palette",
                               "(gama, sbit, chrm, plte, trns, bkgd, hist, phys, offs, time)"}),
    [](const auto& info) { return TestNameOf(info.param.File); });

// Big-endian, most significant byte first, as PNG stores lengths and sizes: 13 becomes 00 00 00
// 0D.
void PutBE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// One chunk with its length and checksum (zlib comes with the PNG library).
std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
    // Layout: 4-byte data length, 4-byte type, data, then a CRC-32 over type and data but not the
    // length. An IEND chunk, with no data, is 12 bytes.
    std::vector<uint8_t> out(4);
    PutBE32(out.data(), static_cast<uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + 4), out.size() - 4);
    out.resize(out.size() + 4);
    PutBE32(out.data() + out.size() - 4, static_cast<uint32_t>(crc));
    return out;
}

// Joins the parts in the given order.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::vector<uint8_t> signature = {137, 80, 78, 71, 13, 10, 26, 10};

// Compression, filter and interlace bytes stay zero. The 13 data bytes make a 25-byte chunk, the
// size firstImageData counts.
std::vector<uint8_t> Ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t type) {
    std::vector<uint8_t> d(13, 0);
    PutBE32(d.data(), width);
    PutBE32(d.data() + 4, height);
    d[8] = depth;
    d[9] = type;
    return Chunk("IHDR", d);
}

// Packs raw into one zlib stream in a single IDAT chunk. raw must already hold each row's filter
// byte.
std::vector<uint8_t> Idat(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> packed(compressBound(raw.size()));
    uLongf size = packed.size();
    compress(packed.data(), &size, raw.data(), raw.size());
    packed.resize(size);
    return Chunk("IDAT", packed);
}

// A 4 x 2 grey picture: two rows of filter byte and samples.
std::vector<uint8_t> SmallGrey(std::vector<uint8_t> extra = {}) {
    // Each row is filter byte 0 followed by four 8-bit samples, so pixel (3, 1) is 80. extra goes
    // between IHDR and IDAT.
    return Concat({signature, Ihdr(4, 2, 8, 0), extra, Idat({0, 10, 20, 30, 40, 0, 50, 60, 70, 80}),
                   Chunk("IEND", {})});
}

TEST(PngReader, DamagedFilesGiveTheLibrarysMessage) {
    std::vector<uint8_t> badCrc = SmallGrey();
    // Offset 28 is 8 for the signature, 8 for the chunk length and type, then 12. Flipping one bit
    // there leaves the stored CRC wrong.
    badCrc[8 + 8 + 12] ^= 1; // last byte of the IHDR data
    std::vector<uint8_t> cut = SmallGrey();
    // Dropping 20 bytes removes the 12-byte IEND and the last 8 bytes of IDAT.
    cut.resize(cut.size() - 20);
    // The cases are: the signature alone; a bad IHDR checksum; a cut file; width 0; depth 3, which
    // grey does not allow; and one row byte plus one sample where 2 rows of 4 are due.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {signature, "PNG: Unexpected end of file"},
        {badCrc, "PNG: IHDR: CRC error"},
        {cut, "PNG: Unexpected end of file"},
        {Concat({signature, Ihdr(0, 2, 8, 0)}), "PNG: Invalid IHDR data"},
        {Concat({signature, Ihdr(4, 2, 3, 0)}), "PNG: Invalid IHDR data"},
        {Concat({signature, Ihdr(4, 2, 8, 0), Idat({0, 1}), Chunk("IEND", {})}),
         "PNG: Not enough image data"},
    };
    for (const auto& [bytes, message] : cases) {
        TPixelGraphic image;
        // Warnings are ignored, so only errors can end these loads.
        image.SetReadWarningAction(pgwaIgnore);
        EXPECT_EQ(ErrorOf<EPGPNGFileFormatReaderWriter>([&] {
                      TMemoryStream stream(bytes);
                      image.LoadFromStream(stream);
                  }),
                  message);
    }
}

TEST(PngReader, WarningsFollowTheImagesAction) {
    // An ancillary chunk with a wrong checksum is a warning; the picture still loads.
    std::vector<uint8_t> text = Chunk("tEXt", {'a', 0, 'b'});
    // Flips a bit in the last CRC byte, leaving the chunk's data intact.
    text.back() ^= 1;
    const std::vector<uint8_t> bytes = SmallGrey(text);
    std::vector<std::string> shown;
    // Records each box shown. Its return value of false makes the OK/Cancel action abort the load,
    // as the third expectation shows.
    SetPGWarningBox([&](const std::string& caption, const std::string& message, bool withCancel) {
        shown.push_back(caption + "|" + message + "|" + (withCancel ? "cancel" : "ok"));
        return false;
    });
    // Returns pixel (3, 1), whose sample is 80, to show that the picture loaded past the bad
    // chunk.
    auto load = [&](TPGWarningAction action) {
        TPixelGraphic image;
        image.SetReadWarningAction(action);
        TMemoryStream stream(bytes);
        image.LoadFromStream(stream);
        return image.GetPixelColor(3, 1);
    };
    EXPECT_EQ(load(pgwaIgnore), PGColor(80, 80, 80));
    EXPECT_EQ(load(pgwaOKBox), PGColor(80, 80, 80));
    EXPECT_EQ(ErrorOf<EPGPNGFileFormatReaderWriter>([&] { load(pgwaOKCancelBox); }),
              "PNG: Operation aborted on user request");
    EXPECT_EQ(ErrorOf<EPGPNGFileFormatReaderWriter>([&] { load(pgwaRaise); }),
              "PNG: tEXt: CRC error");
    // Only the two box actions showed a box. The OK box and the OK/Cancel box each appear once;
    // ignore and raise show none.
    EXPECT_EQ(shown, (std::vector<std::string>{"PNG Warning|tEXt: CRC error|ok",
                                               "PNG Warning|tEXt: CRC error|cancel"}));
    // Clears the box so later tests do not call into this test's captured vector.
    SetPGWarningBox(nullptr);
}

// A plain file as an encoder may write it: random samples, each row under a filter of its own,
// the zlib stream in IDAT chunks of a given size. Expected holds the samples as colours.
struct TPlainFile {
    std::vector<uint8_t> Bytes;
    TRefImage Expected;
};

// Picks whichever of left a, above b and upper-left c is nearest to a + b - c, with ties going to
// a, then b. For a = 10, b = 20, c = 15: p = 15, pa = 5, pb = 5, pc = 0, so c is chosen.
int PaethPredictor(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Filter type 0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth, applied to a row given the row above.
std::vector<uint8_t> Filtered(const std::vector<uint8_t>& row, const std::vector<uint8_t>& above,
                              int type, size_t bpp) {
    // Bytes before the first full pixel (i < bpp) take 0 for a and c. The difference wraps modulo
    // 256. With bpp 3, Sub gives out[3] = row[3] - row[0].
    std::vector<uint8_t> out(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
        const int predicted = type == 1   ? a
                              : type == 2 ? b
                              : type == 3 ? (a + b) / 2
                              : type == 4 ? PaethPredictor(a, b, c)
                                          : 0;
        out[i] = static_cast<uint8_t>(row[i] - predicted);
    }
    return out;
}

TPlainFile PlainFile(int width, int height, int channels, size_t idatSize, int windowBits,
                     std::mt19937& random) {
    // Bytes per row without the filter byte; 8-bit samples, one per channel.
    const size_t bytes = size_t(width) * size_t(channels);
    std::vector<uint8_t> above(bytes, 0), stream;
    TPlainFile file{{}, {width, height, {}}};
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row(bytes);
        // One byte in four is random and the rest are 100 + y, so rows are partly compressible but
        // not trivial. The random branch draws twice from the generator.
        for (uint8_t& v : row) v = static_cast<uint8_t>(random() % 4 == 0 ? random() : 100 + y);
        // The filter cycles with the row, so any file of 5 or more rows uses all five filters.
        const int type = y % 5;
        stream.push_back(static_cast<uint8_t>(type));
        const std::vector<uint8_t> filtered = Filtered(row, above, type, size_t(channels));
        stream.insert(stream.end(), filtered.begin(), filtered.end());
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &row[size_t(x) * size_t(channels)];
            // Grey samples are copied into all three channels of the expected colour.
            file.Expected.Pixels.push_back(channels == 1 ? PGColor(p[0], p[0], p[0])
                                                         : PGColor(p[0], p[1], p[2]));
        }
        // Each row is filtered against the unfiltered row above it; the first row sees all zeros.
        above = row;
    }
    z_stream z{};
    // Level 6 and memLevel 8. windowBits sets the window: 15 is 32 KiB and 14 is 16 KiB, which the
    // plain path tests tell apart.
    deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the whole output, so one Z_FINISH call completes the stream.
    std::vector<uint8_t> packed(deflateBound(&z, stream.size()));
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    file.Bytes =
        Concat({signature, Ihdr(uint32_t(width), uint32_t(height), 8, channels == 1 ? 0 : 2)});
    // Splits the stream into IDAT chunks of idatSize bytes; the last one takes what is left.
    for (size_t at = 0; at < packed.size(); at += idatSize) {
        const auto from = packed.begin() + std::ptrdiff_t(at);
        const std::vector<uint8_t> part(
            from, from + std::ptrdiff_t(std::min(idatSize, packed.size() - at)));
        const std::vector<uint8_t> chunk = Chunk("IDAT", part);
        file.Bytes.insert(file.Bytes.end(), chunk.begin(), chunk.end());
    }
    const std::vector<uint8_t> end = Chunk("IEND", {});
    file.Bytes.insert(file.Bytes.end(), end.begin(), end.end());
    return file;
}

// Where the library leaves the stream: past the header of the first IDAT chunk.
constexpr int64_t firstImageData = 8 + 25 + 8;

// Leaves the stream where the library would, at the first IDAT's data, before calling the plain
// path. The sink gets 8-bit grey with pGray256, or 24-bit colour.
TPngPlainRows ReadPlain(TStream& stream, TPixelGraphic& image, int width, int height,
                        int channels) {
    TPGRowSink sink(image, width, height, channels == 1 ? pf8Bit : pf24Bit);
    if (channels == 1) image.SetPaletteIdent(pGray256);
    stream.SetPosition(firstImageData);
    return PGReadPlainPngRows(stream, sink, channels);
}

// Grey and colour, rows under every filter, data in chunks of a few bytes or all in one: the
// plain path takes the file and gives the rows the file holds, and so does the whole reader.
TEST(PngPlainRows, TakeEveryFilterAndChunking) {
    struct Case {
        int Width, Height, Channels;
        size_t IdatSize;
    } cases[] = {{1, 1, 1, 1 << 20}, {1, 6, 3, 3},    {5, 7, 3, 7},
                 {37, 23, 3, 1000},  {64, 40, 1, 64}, {301, 11, 3, 1 << 20}};
    // A fixed seed gives the same files on every run.
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << "x" << c.Channels
                                        << " in chunks of " << c.IdatSize);
        const TPlainFile file = PlainFile(c.Width, c.Height, c.Channels, c.IdatSize, 15, random);
        TMemoryStream stream(file.Bytes);
        TPixelGraphic plain;
        EXPECT_EQ(ReadPlain(stream, plain, c.Width, c.Height, c.Channels), TPngPlainRows::Done);
        // Done must consume everything, IEND included.
        EXPECT_EQ(stream.Position(), int64_t(file.Bytes.size())) << "read up to IEND";
        EXPECT_TRUE(SamePixels(plain, file.Expected));
        TPixelGraphic loaded;
        // With pgwaRaise, any warning would make the whole reader's load fail.
        loaded.SetReadWarningAction(pgwaRaise);
        stream.SetPosition(0);
        loaded.LoadFromStream(stream);
        EXPECT_TRUE(SamePixels(loaded, file.Expected));
    }
}

// Files that are not plain stay with the library untouched; damaged data is found and the whole
// reader then gives the library's message.
TEST(PngPlainRows, LeaveOtherAndDamagedFilesToTheLibrary) {
    std::mt19937 random(9);
    const TPlainFile file = PlainFile(20, 10, 3, 100, 15, random);
    // Offset 30 falls inside the first chunk's data: signature 8, IHDR 25, length and type 8, then
    // 30.
    const size_t idatData = size_t(firstImageData) + 30; // a byte of the first chunk's data
    auto withText = file.Bytes;
    const std::vector<uint8_t> text = Chunk("tEXt", {'a', 0, 'b'});
    // Inserts the tEXt chunk before the last 12 bytes, the IEND chunk, so it sits right after the
    // image data.
    withText.insert(withText.end() - 12, text.begin(), text.end());
    auto badCrc = file.Bytes;
    // With idatSize 100, the first chunk holds 100 data bytes, so this is the first byte of its
    // CRC.
    badCrc[size_t(firstImageData) + 100] ^= 0x40; // the first chunk holds 100 bytes
    auto badData = file.Bytes;
    badData[idatData] ^= 0x40;
    {
        // Recomputes the CRC over type and data, starting 4 bytes before the data. This way the
        // flipped byte is caught only when the zlib stream is decoded.
        const uint32_t length = 100;
        const uLong crc = crc32(0, &badData[size_t(firstImageData) - 4], length + 4);
        PutBE32(&badData[size_t(firstImageData) + length], static_cast<uint32_t>(crc));
    }
    // Same picture compressed with a 16 KiB window, which the plain path must decline.
    const TPlainFile smallWindow = PlainFile(20, 10, 3, 100, 14, random);
    const TPlainFile whole = PlainFile(20, 10, 3, 1 << 20, 15, random);
    // Drops the last 16 bytes, the IDAT CRC and the IEND chunk, leaving just the zlib stream.
    // Three zero bytes are appended, and the file is rebuilt behind the original 33 bytes of
    // signature and IHDR.
    std::vector<uint8_t> stream(whole.Bytes.begin() + firstImageData, whole.Bytes.end() - 16);
    stream.insert(stream.end(), {0, 0, 0});
    const std::vector<uint8_t> extra =
        Concat({std::vector<uint8_t>(whole.Bytes.begin(), whole.Bytes.begin() + firstImageData - 8),
                Chunk("IDAT", stream), Chunk("IEND", {})});
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        TPngPlainRows Plain;
        // nullptr skips the whole-reader check entirely.
        const char* Message;     // of the whole reader, "" when the picture loads
        const TRefImage* Loaded; // the picture it loads
    } cases[] = {
        {"a chunk between the data and IEND", withText, TPngPlainRows::NotTaken, "",
         &file.Expected},
        {"a 16 KiB window", smallWindow.Bytes, TPngPlainRows::NotTaken, "", &smallWindow.Expected},
        {"a wrong CRC", badCrc, TPngPlainRows::Failed, "PNG: IDAT: CRC error", nullptr},
        {"damaged data", badData, TPngPlainRows::Failed, nullptr, nullptr},
        {"bytes after the stream", extra, TPngPlainRows::Failed, "", &whole.Expected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream(c.Bytes);
        TPixelGraphic image;
        EXPECT_EQ(ReadPlain(stream, image, 20, 10, 3), c.Plain);
        if (c.Plain == TPngPlainRows::NotTaken) {
            // NotTaken must leave the position untouched, so the library can go on reading from
            // there.
            EXPECT_EQ(stream.Position(), firstImageData) << "nothing read";
        }
        if (!c.Message) continue;
        TPixelGraphic loaded;
        // Warnings are ignored, so the case with bytes after the stream can still load its
        // picture.
        loaded.SetReadWarningAction(pgwaIgnore);
        EXPECT_EQ(ErrorOf<EPGPNGFileFormatReaderWriter>([&] {
                      TMemoryStream whole(c.Bytes);
                      loaded.LoadFromStream(whole);
                  }),
                  c.Message);
        if (c.Loaded) {
            EXPECT_TRUE(SamePixels(loaded, *c.Loaded));
        }
    }
}

TEST(PngReader, StreamErrorsPassThroughAndIndexIsChecked) {
    // The failure comes partway through the first IDAT header. The stream's own EStreamError
    // propagates, rather than being turned into a PNG error.
    TFailingStream stream(ReadFileBytes(Png("rgb-8.png")));
    TPixelGraphic image;
    EXPECT_THROW(image.LoadFromStream(stream), EStreamError);
    TPGImageInfo info;
    // Only index 0 exists. Reading and describing index 1 give different messages.
    EXPECT_EQ(ErrorOf<EPGPNGFileFormatReaderWriter>(
                  [&] { TPNGFileFormatReader().ReadImage(stream, image, 1); }),
              "PNG: Index invalid");
    EXPECT_EQ(ErrorOf<EPGPNGFileFormatReaderWriter>(
                  [&] { TPNGFileFormatReader().GetInfo(stream, 1, info); }),
              "PNG: Invalid value for Index");
}

// One image of each resolution class, with a pattern that uses every colour of its palette.
struct WriterCase {
    const char* Name;
    uint8_t Format;
    TPaletteIdent Ident; // pUnknown: an own palette
    const char* SubFormat;
};

// Builds a 23 x 7 image with either a fixed palette or one of its own, filled with x * 7 + y * 23.
// Palette formats take that value modulo the colour count; true colour builds a colour from it.
std::unique_ptr<TPixelGraphic> MakeImage(const WriterCase& c) {
    auto image = std::make_unique<TPixelGraphic>();
    image->SetSizeAndFormat(23, 7, c.Format);
    if (c.Ident == pUnknown) {
        image->SetPaletteCount(image->ColorCount());
        for (int i = 0; i < image->ColorCount(); ++i)
            image->SetPaletteEntry(i, PGColor(i * 37 % 256, 255 - i, i * 11 % 256));
    } else {
        image->SetPaletteIdent(c.Ident);
    }
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 23; ++x) {
            const uint32_t v = static_cast<uint32_t>(x * 7 + y * 23);
            image->SetPixel(
                x, y, c.Format == pf24Bit ? PGColor(v, v * 3, 255 - v) : v % image->ColorCount());
        }
    return image;
}

class PngWriter : public ::testing::TestWithParam<WriterCase> {};

// Saves to a temporary file, then checks that the file reads back in the same format with the same
// pixels. GetImageInfo's sub-format and bit count must agree with the written class. External
// checkers run only when installed.
TEST_P(PngWriter, WritesEveryClassAsItIs) {
    const WriterCase& c = GetParam();
    const std::unique_ptr<TPixelGraphic> image = MakeImage(c);
    TTempDir dir;
    const auto file = dir / "out.png";
    image->SaveToFile(file);

    TPixelGraphic back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.PixelFormat(), c.Format);
    EXPECT_TRUE(SamePixels(back, ToReference(*image)));
    TPGImageInfo info;
    ASSERT_TRUE(GetImageInfo(file, 0, info));
    EXPECT_EQ(info.SubFormat, c.SubFormat);
    EXPECT_EQ(info.BitCount, back.BitCount());

    if (ToolAvailable("pngcheck")) {
        EXPECT_EQ(RunCommand("pngcheck -q " + file.string()), 0);
    }
    if (ToolAvailable("/usr/bin/convert")) {
        ASSERT_EQ(RunCommand("/usr/bin/convert " + file.string() +
                             " -depth 8 ppm:" + (dir / "im.ppm").string()),
                  0);
        EXPECT_TRUE(SamePixels(back, LoadReferencePPM(dir / "im.ppm")));
    }
}

// Only Grey256 is expected as GrayScale. Grey16 and System16 go out as palette files, and
// TrueColour as RGB.
INSTANTIATE_TEST_SUITE_P(Classes, PngWriter,
                         ::testing::Values(WriterCase{"BlackWhite", pf1Bit, pBlackWhite, "palette"},
                                           WriterCase{"TwoColours", pf1Bit, pUnknown, "palette"},
                                           WriterCase{"Grey16", pf4Bit, pGray16, "palette"},
                                           WriterCase{"System16", pf4Bit, pSys16, "palette"},
                                           WriterCase{"Colours16", pf4Bit, pUnknown, "palette"},
                                           WriterCase{"Grey256", pf8Bit, pGray256, "GrayScale"},
                                           WriterCase{"Colours256", pf8Bit, pUnknown, "palette"},
                                           WriterCase{"TrueColour", pf24Bit, pTrueColor, "RGB"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// What deflate alone makes of the unfiltered rows: a size no chosen filter and compression
// should exceed on these pictures, however they were chosen.
size_t plainDeflateSize(const TPixelGraphic& image, size_t pixelBytes) {
    // Each row is filter byte 0 followed by its ScanLine bytes, pixelBytes times Width. compress2
    // at level 6 packs them into one zlib stream.
    std::vector<uint8_t> rows;
    for (int y = 0; y < image.Height(); ++y) {
        rows.push_back(0); // the filter byte of each row
        const uint8_t* row = image.ScanLine(y);
        rows.insert(rows.end(), row, row + pixelBytes * static_cast<size_t>(image.Width()));
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 6);
    return size;
}

TEST(PngWriterFaults, PhotosAndDrawingsRoundTripNoLargerThanPlainDeflate) {
    // A photograph: smooth shading with noise, no repeats. A drawing: a 7 x 5 tile of random
    // bytes repeated, which only the search for earlier matches finds; runs of equal bytes would
    // leave it near its raw size.
    std::vector<uint8_t> tile(7 * 5 * 3);
    // Tile bytes come from a multiplicative hash, so no run inside a tile repeats.
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<uint8_t>((i * 2654435761u) >> 7);
    const auto photo = [](int x, int y, int c) {
        // Noise 0 to 8 from a hash of position and channel, added to a gradient: neighbouring
        // pixels are close but never repeat exactly.
        uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c) * 83492791u;
        h = (h ^ (h >> 15)) * 2246822519u;
        return (x / 2 + y + 40 * c + static_cast<int>((h ^ (h >> 13)) % 9)) & 255;
    };
    const auto drawing = [&](int x, int y, int c) { return tile[((y % 5) * 7 + x % 7) * 3 + c]; };
    const struct {
        const char* What;
        bool TrueColour;
        std::function<int(int, int, int)> Value;
    } cases[] = {{"photo, colour", true, photo},
                 {"photo, grey", false, photo},
                 {"drawing, colour", true, drawing},
                 {"drawing, grey", false, drawing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TPixelGraphic image;
        image.SetSizeAndFormat(300, 200, c.TrueColour ? pf24Bit : pf8Bit);
        if (!c.TrueColour) image.SetPaletteIdent(pGray256);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                image.SetPixel(x, y,
                               c.TrueColour
                                   ? PGColor(c.Value(x, y, 0), c.Value(x, y, 1), c.Value(x, y, 2))
                                   : static_cast<uint32_t>(c.Value(x, y, 0)));
        TMemoryStream stream;
        TPNGFileFormatWriter().WriteImage(stream, image);
        // Chunks around the compressed data take less than a hundred bytes here.
        EXPECT_LE(stream.Data().size(), plainDeflateSize(image, c.TrueColour ? 3 : 1) + 100);
        stream.SetPosition(0);
        TPixelGraphic back;
        back.LoadFromStream(stream);
        EXPECT_TRUE(SamePixels(back, ToReference(image)));
    }
}

// The palette has 3 entries, but pixel (1, 0) uses index 9. Reading back gives 10 entries, the
// highest index used plus one, and the pixel is still 9.
TEST(PngWriterFaults, ShortPaletteIsPaddedToTheIndicesInUse) {
    TPixelGraphic image;
    image.SetSizeAndFormat(4, 1, pf4Bit);
    image.SetPaletteCount(3);
    for (int i = 0; i < 3; ++i) image.SetPaletteEntry(i, PGColor(10 * i + 5, 0, 200));
    image.SetPixel(0, 0, 1);
    image.SetPixel(1, 0, 9);
    TMemoryStream stream;
    TPNGFileFormatWriter().WriteImage(stream, image);
    stream.SetPosition(0);
    TPixelGraphic back;
    back.LoadFromStream(stream);
    EXPECT_EQ(back.PaletteCount(), 10);
    EXPECT_EQ(back.GetPixel(1, 0), 9u);
    EXPECT_TRUE(SamePixels(back, ToReference(image)));
}

TEST(PngWriterFaults, GammaIsTheImagesSoFilesReadBackUncorrected) {
    TPixelGraphic image;
    image.SetSizeAndFormat(3, 1, pf24Bit);
    image.SetPixelColor(1, 0, PGColor(100, 128, 30));
    TMemoryStream stream;
    TPNGFileFormatWriter().WriteImage(stream, image);
    const std::vector<uint8_t>& bytes = stream.Data();
    // The expected chunk has its CRC included, so the search matches only an identical gAMA chunk.
    const std::vector<uint8_t> gama = Chunk("gAMA", {0, 0, 0xB1, 0x8F}); // 45455: 1/2.2
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), gama.begin(), gama.end()), bytes.end());
    stream.SetPosition(0);
    TPixelGraphic back;
    back.LoadFromStream(stream);
    // The colour comes back unchanged, so the gamma the writer stores matches what the reader
    // applies.
    EXPECT_EQ(back.GetPixelColor(1, 0), PGColor(100, 128, 30));
}

TEST(PngWriterFaults, FailuresComeBackAsExceptions) {
    TPixelGraphic image;
    image.SetSizeAndFormat(64, 64, pf24Bit);
    TFailingStream failing;
    // A 64 x 64 image passes 40 bytes, so the stream's exception propagates unchanged.
    EXPECT_THROW(TPNGFileFormatWriter().WriteImage(failing, image), EStreamError);
    TPixelGraphic empty;
    TMemoryStream sink;
    // An image with no size yields a zero-width header, which the library rejects.
    EXPECT_EQ(ErrorOf<EPGPNGFileFormatReaderWriter>(
                  [&] { TPNGFileFormatWriter().WriteImage(sink, empty); }),
              "PNG: Invalid IHDR data");
}

TEST(PngWriterFaults, ReportsEveryRowAndIgnoresAbort) {
    TPixelGraphic image;
    image.SetSizeAndFormat(5, 4, pf8Bit);
    image.SetPaletteIdent(pGray256);
    std::vector<int> steps;
    image.OnProgress = [&](TPixelGraphic&, int step, int max, bool& abort) {
        // Max is 3 for 4 rows, one less than the height.
        EXPECT_EQ(max, 3);
        steps.push_back(step);
        abort = step == 1; // not honoured: the file must be complete
    };
    TMemoryStream stream;
    TPNGFileFormatWriter().WriteImage(stream, image);
    // Reports stop after step 1, where abort was set, yet the whole file is still written.
    EXPECT_EQ(steps, (std::vector<int>{0, 1}));
    stream.SetPosition(0);
    TPixelGraphic back;
    back.LoadFromStream(stream); // complete, or the library would raise
    EXPECT_EQ(back.Height(), 4);
}

} // namespace
