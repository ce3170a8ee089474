/*
 * Checks the PBM, PGM and PPM reader and writers through TPixelGraphic. Decoded pixels are
 * compared with reference PPM files or with values listed inline, and damaged inputs are compared
 * with the exact message of the EPGPxMFileFormatReader they raise. The helpers load file text from
 * a TMemoryStream, flatten an image to one value per pixel, and save an image to a string by
 * extension, so most cases are one line of file text and one expected result. Reader cases cover
 * scaling, clamping, comments, rows that cross the read block, truncation, progress and abort;
 * writer cases cover plain output, conversion, refusals and agreement with outside decoders.
 */
#include "format_registry.h"
#include "pxm_format.h"
#include "test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Each character becomes one byte, so raw pixel bytes written into test strings reach the reader
// unchanged.
std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Yields the thrown message, or the empty string when the load succeeds; the image is passed in so
// a test can still inspect what a failed load left in it.
std::string loadError(TPixelGraphic& img, const std::string& text) {
    TMemoryStream s(bytesOf(text));
    return ErrorOf<EPGPxMFileFormatReader>([&] { img.LoadFromStream(s); });
}

std::string loadError(const std::string& text) {
    TPixelGraphic img;
    return loadError(img, text);
}

// Pixel values row by row: palette indices, or packed colours for 24-bit images.
std::vector<uint32_t> pixelsOf(const TPixelGraphic& img) {
    std::vector<uint32_t> v;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) v.push_back(img.GetPixel(x, y));
    return v;
}

std::string written(TPixelGraphic& img, const std::string& extension) {
    TMemoryStream s;
    // The writer is chosen by the extension, not by the image's format, which is what lets a
    // 24-bit image be saved as pbm.
    img.SaveToStreamAs(s, extension);
    return {s.Data().begin(), s.Data().end()};
}

// 5 x 2 pictures of each kind the writers take.
std::unique_ptr<TPixelGraphic> sampleImage(const std::string& extension) {
    auto img = std::make_unique<TPixelGraphic>();
    // Any extension other than pbm and pgm gives a 24-bit image.
    const uint8_t format = extension == "pbm" ? pf1Bit : extension == "pgm" ? pf8Bit : pf24Bit;
    img->SetSizeAndFormat(5, 2, format);
    // These palettes are what the PBM and PGM writers accept; an 8-bit image with another palette
    // is refused, as RefusesWhatItCannotWrite shows.
    if (format == pf1Bit) img->SetPaletteIdent(pBlackWhite);
    if (format == pf8Bit) img->SetPaletteIdent(pGray256);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            // Values change along both x and y, so a repeated or swapped row shows: bitmap pixels
            // alternate, grey rises by 60 along a row and 7 down, and pixel (4,1) in colour is
            // PGColor(240, 246, 12).
            const uint32_t v = format == pf1Bit   ? (x + y) % 2
                               : format == pf8Bit ? 60 * x + 7 * y
                                                  : PGColor(60 * x, 255 - 9 * y, 3 * x * y);
            img->SetPixel(x, y, v);
        }
    return img;
}

} // namespace

TEST(PxMReader, DecodesLikeNetpbm) {
    const char* names[] = {
        "plain.pbm",           "raw.pbm",      "plain.pgm",          "raw.pgm",
        "plain.ppm",           "raw.ppm",      "plain-max15.pgm",    "raw-max15.pgm",
        "plain-max7.ppm",      "raw-max7.ppm", "plain-max65535.pgm", "im-comment.ppm",
        "im-plain-comment.pgm"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TPixelGraphic img;
        img.LoadFromFile(TestData(std::string("pnm/") + name));
        EXPECT_TRUE(
            SamePixels(img, LoadReferencePPM(TestData(std::string("pnm/") + name + ".ppm"))));
    }
}

// Samples are scaled to 0..255 by rounding, so 7 of 15 gives 119 and 3 of 7 gives 109; a comment
// may follow a number directly, as in 2#b.
TEST(PxMReader, SampleValues) {
    const struct {
        const char* What;
        const char* Text;
        std::vector<uint32_t> Pixels;
    } cases[] = {
        {"plain bitmap digits without separators", "P1\n3 2\n101\n010", {0, 1, 0, 1, 0, 1}},
        {"plain bitmap digits with separators", "P1 3 2 1 0 1 0 1 0", {0, 1, 0, 1, 0, 1}},
        {"comments between numbers", "P2 #a\n2#b\n 1 # c\n 15\n15 7", {255, 119}},
        {"values above the maximum are clamped",
         "P2 3 1 15 16 18446744073709551623 0",
         {255, 255, 0}},
        {"maximum 65535", "P2 3 1 65535 65535 32768 1", {255, 128, 0}},
        {"plain pixel map", "P3 1 1 7 7 3 0", {PGColor(255, 109, 0)}},
        {"raw grey values above the maximum", "P5 3 1 100\n\x64\x32\xC8", {255, 128, 255}},
        {"raw bitmap bits past the width", "P4 3 1\n\x5F", {1, 0, 1}},
    };
    // 16 over maximum 15 clamps to 255, and a sample past 64 bits also gives 255 rather than
    // wrapping to 7, which would give 119; with maximum 65535, 32768 rounds to 128; raw 200 over
    // maximum 100 clamps while 50 gives 128.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TPixelGraphic img;
        ASSERT_EQ(loadError(img, c.Text), "");
        EXPECT_EQ(pixelsOf(img), c.Pixels);
    }
    // The top bits 010 of 0x5F come back as pixel values 1, 0, 1, and the stored byte is 0xA0:
    // those three bits inverted, the rest zero.
    TPixelGraphic bits;
    ASSERT_EQ(loadError(bits, "P4 3 1\n\x5F"), "");
    EXPECT_EQ(bits.ScanLine(0)[0], 0xA0) << "bits past the width are cleared";
}

TEST(PxMReader, RowsLongerThanTheReadBlock) {
    // 150 000-byte rows: each is read partly from the block buffer, partly past it.
    const int width = 50000;
    std::string text = "P6 " + std::to_string(width) + " 2 255\n";
    TRefImage expected{width, 2, {}};
    // Each channel is a different function of the pixel number, so a chunk shifted or reused at a
    // block boundary changes some pixel.
    for (int i = 0; i < 2 * width; ++i) {
        const uint8_t r = uint8_t(i * 7), g = uint8_t(i >> 3), b = uint8_t(i % 251);
        text += {char(r), char(g), char(b)};
        expected.Pixels.push_back(PGColor(r, g, b));
    }
    TPixelGraphic img;
    ASSERT_EQ(loadError(img, text), "");
    EXPECT_TRUE(SamePixels(img, expected));
}

TEST(PxMReader, RawRowsOfOddWidthsFromMemoryAndFromAFile) {
    // 1001 x 70 pixel maps span several read blocks and end in a partial one; rows of 6001
    // pixels are long enough to be read past the buffer, some after a part taken from it; odd
    // widths leave padding at the end of each image row.
    const struct {
        char Type;
        int MaxVal;
        int Width, Height;
    } cases[] = {{'6', 255, 1, 3},   {'6', 255, 17, 4},    {'6', 255, 1001, 70},
                 {'6', 200, 17, 4},  {'5', 255, 1001, 70}, {'4', 1, 13, 3},
                 {'4', 1, 1001, 70}, {'6', 255, 6001, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("P") + c.Type + " " + std::to_string(c.Width));
        // P4 has no maximum line; the others end the header with the maximum and one newline
        // before the data.
        std::string text = std::string("P") + c.Type + "\n" + std::to_string(c.Width) + " " +
                           std::to_string(c.Height) + "\n" +
                           (c.Type == '4' ? "" : std::to_string(c.MaxVal) + "\n");
        TRefImage expected{c.Width, c.Height, {}};
        // sample stays in 0..MaxVal; scaled rounds it to 0..255, so at MaxVal 255 it returns v,
        // and at 200 a sample of 100 gives (25500 + 100) / 200 = 128.
        const auto sample = [&](int i) { return (i * 37 + i / 7) % (c.MaxVal + 1); };
        const auto scaled = [&](int v) { return (v * 255 + c.MaxVal / 2) / c.MaxVal; };
        for (int y = 0; y < c.Height; ++y) {
            uint8_t bits = 0;
            for (int x = 0; x < c.Width; ++x) {
                const int i = 3 * (y * c.Width + x);
                if (c.Type == '6') {
                    text += {char(sample(i)), char(sample(i + 1)), char(sample(i + 2))};
                    expected.Pixels.push_back(
                        PGColor(scaled(sample(i)), scaled(sample(i + 1)), scaled(sample(i + 2))));
                } else if (c.Type == '5') {
                    text += char(sample(i));
                    expected.Pixels.push_back(PGColor(sample(i), sample(i), sample(i)));
                } else {
                    // A sample of 1 sets the pixel's bit from the top of the byte; a byte is
                    // flushed after every eighth pixel and at the row end, so a 13-pixel row takes
                    // two bytes, the second with three unused low bits.
                    const bool black = sample(i) == 1;
                    if (black) bits |= static_cast<uint8_t>(0x80 >> (x % 8));
                    if (x % 8 == 7 || x == c.Width - 1) text += char(std::exchange(bits, 0));
                    expected.Pixels.push_back(black ? PGColor(0, 0, 0) : PGColor(255, 255, 255));
                }
            }
        }
        TPixelGraphic fromMemory;
        ASSERT_EQ(loadError(fromMemory, text), "");
        EXPECT_TRUE(SamePixels(fromMemory, expected));
        TTempDir dir;
        WriteFileBytes(dir / "image.pnm", bytesOf(text));
        TPixelGraphic fromFile;
        fromFile.LoadFromFile(dir / "image.pnm");
        EXPECT_TRUE(SamePixels(fromFile, expected));
    }
}

// A raw maximum above 255 is refused although a plain file with maximum 65535 loads; the 60000 x
// 60000 cases must end in end-of-file, since a few bytes cannot hold those pixels.
TEST(PxMReader, RefusesDamagedFiles) {
    const std::string unsupported = "PBM, PGM, PPM: Not supported subformat",
                      eof = "PBM, PGM, PPM: Unexpected end of file";
    const struct {
        const char* What;
        std::string Text;
        std::string Message;
    } cases[] = {
        {"width 0", "P2 0 1 255 ", unsupported},
        {"height 0", "P5 1 0 255 ", unsupported},
        {"maximum 0", "P2 1 1 0 0", unsupported},
        {"maximum 65536", "P3 1 1 65536 1 2 3", unsupported},
        {"raw maximum 256", "P5 1 1 256 ab", unsupported},
        {"raw maximum 65535", "P6 1 1 65535 abcdef", unsupported},
        {"width beyond 32 bits", "P6 99999999999 1 255 abc", unsupported},
        {"width beyond 64 bits", "P5 18446744073709551617 1 255 a", unsupported},
        {"header ends early", "P2 3", eof},
        {"short raw rows", "P6 2 1 255\nabcde", eof},
        // 60000 x 60000 at 24 bits would need 10 GB; the file cannot hold it.
        {"far more pixels than data", "P6 60000 60000 255\nabc", eof},
        {"far more samples than text", "P3 60000 60000 255\n1 2 3", eof},
        // Both sides at the 32-bit limit: the text needed exceeds 64 bits.
        {"samples beyond 64 bits", "P3 2147483647 2147483647 255\n1 2 3", eof},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(loadError(c.Text), c.Message);
    }
    // ReadImage is called directly, so that the signature check is tested on its own.
    const std::pair<const char*, const char*> signatures[] = {
        {"Q6 1 1 255 abc", "PBM, PGM, PPM: Not a PBM, PGM, PPM file"},
        {"P7 1 1 255 abc", "PBM, PGM, PPM: Unknown subformat"}};
    for (const auto& [text, message] : signatures) {
        TMemoryStream s(bytesOf(text));
        TPixelGraphic img;
        EXPECT_EQ(
            ErrorOf<EPGPxMFileFormatReader>([&] { TPPMFileFormatReader().ReadImage(s, img, 0); }),
            message)
            << text;
    }
    // Index 1 asks for a second image, which a single-image file does not have.
    TMemoryStream s(bytesOf("P6 1 1 255 abc"));
    TPixelGraphic img;
    EXPECT_EQ(ErrorOf<EPGPxMFileFormatReader>([&] { TPPMFileFormatReader().ReadImage(s, img, 1); }),
              "PxM: Index invalid");
}

// Two full rows and one sample of the third: end of file is reported, yet the image keeps its
// height of 3 and the first two rows.
TEST(PxMReader, TruncatedFileKeepsTheRowsRead) {
    TPixelGraphic img;
    EXPECT_EQ(loadError(img, "P2 2 3 255\n10 20\n30 40\n5"),
              "PBM, PGM, PPM: Unexpected end of file");
    ASSERT_EQ(img.Height(), 3);
    const std::vector<uint32_t> pixels = pixelsOf(img);
    EXPECT_EQ(std::vector<uint32_t>(pixels.begin(), pixels.begin() + 4),
              (std::vector<uint32_t>{10, 20, 30, 40}));
}

TEST(PxMReader, ShortRawFileKeepsItsRowsDownToAnEighthOfThePixels) {
    // 3 x 16 raw grey: 48 bytes of pixels, 3 to a row; an eighth of them is two rows.
    const std::string header = "P5 3 16 255\n";
    std::string pixels;
    for (int i = 0; i < 48; ++i) pixels += char(i + 1);
    // Kept is how many of the 48 pixel bytes remain: 47 cuts the last row, 6 is exactly the
    // eighth, and 5 falls just under it and is refused.
    const struct {
        const char* What;
        size_t Kept;
        bool Refused;
    } cases[] = {{"one byte short", 47, false},
                 {"an eighth left", 6, false},
                 {"less than an eighth", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TPixelGraphic img;
        EXPECT_EQ(loadError(img, header + pixels.substr(0, c.Kept)),
                  "PBM, PGM, PPM: Unexpected end of file");
        if (c.Refused) {
            EXPECT_TRUE(img.Empty()) << "refused before allocating";
            continue;
        }
        ASSERT_EQ(img.Height(), 16);
        for (size_t y = 0; y < 16; ++y) {
            const std::vector<uint8_t> row(img.ScanLine(int(y)), img.ScanLine(int(y)) + 3);
            const size_t from = 3 * y;
            // The row the data ends in is not checked.
            if (from < c.Kept && from + 3 > c.Kept) continue;
            // With Kept 6, rows 0 and 1 hold the file's bytes and rows 2 to 15 stay zero.
            const std::vector<uint8_t> expected =
                from < c.Kept ? std::vector<uint8_t>(&pixels[from], &pixels[from] + 3)
                              : std::vector<uint8_t>(3, 0);
            EXPECT_EQ(row, expected) << "row " << y;
        }
    }
}

// Setting abort at step 1 ends the load without an error; the two rows reported keep 'a' and 'b',
// and the rest stay zero.
TEST(PxMReader, ReportsEachRowAndStopsOnAbort) {
    TPixelGraphic img;
    std::vector<std::pair<int, int>> steps;
    img.OnProgress = [&](TPixelGraphic&, int step, int max, bool& abort) {
        steps.emplace_back(step, max);
        abort = step == 1;
    };
    ASSERT_EQ(loadError(img, "P5 1 4 255\nabcd"), "");
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}}));
    EXPECT_EQ(pixelsOf(img), (std::vector<uint32_t>{'a', 'b', 0, 0}));
}

TEST(PxMReader, GetInfo) {
    const struct {
        const char* Name;
        const char* FormatName;
        const char* SubFormat;
        int BitCount;
        const char* Colors;
    } cases[] = {
        {"plain.pbm", "Portable Bitmap", "ASCII", 1, "2"},
        {"raw.pbm", "Portable Bitmap", "Binary", 1, "2"},
        {"plain.pgm", "Portable Graymap", "ASCII", 8, "256"},
        {"raw.pgm", "Portable Graymap", "Binary", 8, "256"},
        {"plain.ppm", "Portable Pixelmap", "ASCII", 24, "16.7M"},
        {"im-comment.ppm", "Portable Pixelmap", "Binary", 24, "16.7M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(InfoOf(TestData(std::string("pnm/") + c.Name)),
                  (TPGImageInfo{.FormatName = c.FormatName,
                                .ImageCount = 1,
                                .BitCount = c.BitCount,
                                .Colors = c.Colors,
                                .Height = 7,
                                .Width = 13,
                                .Options = "",
                                .SubFormat = c.SubFormat}));
    }
    TMemoryStream s(bytesOf("P6 1 1 255 abc"));
    TPGImageInfo info;
    EXPECT_EQ(ErrorOf<EPGPxMFileFormatReader>([&] { TPPMFileFormatReader().GetInfo(s, 1, info); }),
              "PBM, PGM, PPM: Invalid value for Index");
}

// In PBM, index 0 is written as 1, so row 0 with indices 0 1 0 1 0 comes out as 1 0 1 0 1; PGM
// writes indices as grey levels.
TEST(PxMWriter, WritesPlainText) {
    EXPECT_EQ(written(*sampleImage("pbm"), "pbm"), "P1\n5 2\n1 0 1 0 1\n0 1 0 1 0\n");
    EXPECT_EQ(written(*sampleImage("pgm"), "pgm"),
              "P2\n5 2\n255\n0 60 120 180 240\n7 67 127 187 247\n");
    EXPECT_EQ(written(*sampleImage("ppm"), "ppm"),
              "P3\n5 2\n255\n0 255 0 60 255 0 120 255 0 180 255 0 240 255 0\n"
              "0 246 0 60 246 3 120 246 6 180 246 9 240 246 12\n");
}

// Checks only the header, that the body holds just 0, 1, spaces and newlines, and that it has two
// rows, not which pixels become 1.
TEST(PxMWriter, TrueColourSavedAsBitmapIsConverted) {
    auto img = sampleImage("ppm");
    img->SetSaveColorResWarningAction(pgwaIgnore);
    const std::string text = written(*img, "pbm");
    ASSERT_EQ(text.substr(0, 7), "P1\n5 2\n");
    EXPECT_EQ(text.find_first_not_of("01 \n", 7), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin() + 7, text.end(), '\n'), 2);
}

// PPM refuses the 8-bit grey image as well; a writer built for the extension pnm fails on the
// extension even for an image PGM accepts.
TEST(PxMWriter, RefusesWhatItCannotWrite) {
    const auto writeError = [](const TFileFormatWriter& writer, TPixelGraphic& img) -> std::string {
        TMemoryStream s;
        return ErrorOf<EPGPxMFileFormatWriter>([&] { writer.WriteImage(s, img); });
    };
    TPixelGraphic grey, empty;
    grey.SetSizeAndFormat(2, 2, pf8Bit);
    grey.SetPaletteIdent(pGray256);
    TPixelGraphic colours;
    colours.SetSizeAndFormat(2, 2, pf8Bit);
    colours.SetPaletteIdent(pSpecial216);
    EXPECT_EQ(writeError(TPBMFileFormatWriter(), grey), "PBM: Invalid color resolution");
    EXPECT_EQ(writeError(TPGMFileFormatWriter(), colours), "PGM: Invalid color resolution");
    EXPECT_EQ(writeError(TPPMFileFormatWriter(), grey), "PPM: Invalid color resolution");
    EXPECT_EQ(writeError(TPPMFileFormatWriter(), empty), "PBM, PGM, PPM: Width = 0 or Height = 0");
    const TPXMFileFormatWriter pnm("TPNMFileFormatWriter", "pnm", "Portable Anymap",
                                   PGAllResolutions, false);
    EXPECT_EQ(writeError(pnm, grey), "PBM, PGM, PPM: Unknown file extension \"pnm\"");
}

// Each sample is converted to PPM by a netpbm pipe and by convert at depth 8; stderr is dropped,
// so only the exit code and the pixels count.
TEST(PxMWriter, OtherDecodersAgree) {
    for (const char* tool : {"pnmtopnm", "ppmtoppm", "/usr/bin/convert"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << tool << " is not installed";
    TTempDir dir;
    const std::string ppm = (dir / "theirs.ppm").string();
    for (const char* extension : {"pbm", "pgm", "ppm"}) {
        auto img = sampleImage(extension);
        const std::string ours = (dir / (std::string("ours.") + extension)).string();
        img->SaveToFile(ours);
        const std::string commands[] = {"pnmtopnm < " + ours + " | ppmtoppm > " + ppm,
                                        "/usr/bin/convert " + ours + " -depth 8 ppm:" + ppm};
        for (const std::string& command : commands) {
            SCOPED_TRACE(command);
            ASSERT_EQ(RunCommand(command + " 2>/dev/null"), 0);
            EXPECT_TRUE(SamePixels(*img, LoadReferencePPM(ppm)));
        }
    }
}
