/*
 * Tests the PCX reader on sample files compared with reference PPMs and on hand-built files from
 * pcxFile. The built files cover bit and plane layouts, runs that cross line ends, bits past the
 * width, version 3's system palette, damaged headers and data, and the signature check. Further
 * tests check the reported info, and progress with abort. loadError turns a load into its error
 * text, with an empty string for success, so each case compares the expected message directly.
 */
#include "format_registry.h"
#include "pcx_format.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Header values pcxFile writes. The defaults give an 8-bit, one-plane, 4 x 1 image with 4 bytes
// per line, so a case names only what it changes.
struct PcxLayout {
    uint8_t Version = 5;
    uint8_t Bits = 8;
    uint8_t Planes = 1;
    uint16_t Width = 4;
    uint16_t Height = 1;
    uint16_t BytesPerLine = 4;
    uint16_t PaletteInfo = 1;
    uint8_t Reserved = 0;
    uint16_t XMin = 0;
};

// A PCX file around the given encoded data; 8-bit files get a grey trailing palette.
std::vector<uint8_t> pcxFile(const PcxLayout& l, const std::vector<uint8_t>& data) {
    // A 128-byte header, zero except the fields set here. Byte 0 is the 0x0A the signature check
    // requires, and byte 2 is encoding 1.
    std::vector<uint8_t> f(128, 0);
    f[0] = 0x0A, f[1] = l.Version, f[2] = 1, f[3] = l.Bits;
    PutLE16(&f[4], l.XMin);
    // Edges are inclusive: xmax = xmin + width - 1, so a width of 0 with xmin 5 writes xmax 4,
    // before xmin.
    PutLE16(&f[8], static_cast<uint16_t>(l.XMin + l.Width - 1));
    PutLE16(&f[10], static_cast<uint16_t>(l.Height - 1));
    f[64] = l.Reserved, f[65] = l.Planes;
    PutLE16(&f[66], l.BytesPerLine);
    PutLE16(&f[68], l.PaletteInfo);
    f.insert(f.end(), data.begin(), data.end());
    // Only one-plane 8-bit files get the trailing palette: the byte 12, then 256 grey entries.
    // That makes 769 bytes, which is why the marker lies 769 bytes from the end.
    if (l.Bits == 8 && l.Planes == 1) {
        f.push_back(12);
        for (int i = 0; i < 256; ++i) f.insert(f.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    }
    return f;
}

std::string loadError(TPixelGraphic& img, const std::vector<uint8_t>& bytes) {
    TMemoryStream s(bytes);
    return ErrorOf<EPGPCXFileFormatReader>([&] { img.LoadFromStream(s); });
}

std::string loadError(const std::vector<uint8_t>& bytes) {
    TPixelGraphic img;
    return loadError(img, bytes);
}

// The raw bytes of one scan line, for checking packed bits that pixel colours would hide.
std::vector<uint8_t> row(const TPixelGraphic& img, int y, int bytes) {
    return {img.ScanLine(y), img.ScanLine(y) + bytes};
}

} // namespace

TEST(PCXReader, DecodesLikeNetpbm) {
    const struct {
        const char* Name;
        int BitCount;
    } cases[] = {{"bw-1", 1},     {"planes-4", 4}, {"pal-8", 8},
                 {"offset-8", 8}, {"rgb-24", 24},  {"wide-24", 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic img;
        img.LoadFromFile(TestData(std::string("pcx/") + c.Name + ".pcx"));
        EXPECT_EQ(img.BitCount(), c.BitCount);
        EXPECT_TRUE(
            SamePixels(img, LoadReferencePPM(TestData(std::string("pcx/") + c.Name + ".ppm"))));
    }
}

TEST(PCXReader, BitsBeyondTheWidthAreCleared) {
    TPixelGraphic bw, planes;
    // 1 bit, width 3: two bytes of 0xFF per line, only the first belongs to the row.
    ASSERT_EQ(loadError(bw, pcxFile({.Bits = 1, .Width = 3, .BytesPerLine = 2}, {0xC2, 0xFF})), "");
    // Of the first 0xFF, only the top 3 bits survive as 0xE0, and every later byte of the row
    // reads 0.
    EXPECT_EQ(row(bw, 0, 4), (std::vector<uint8_t>{0xE0, 0, 0, 0}));
    // 4 planes, width 3: every plane all ones gives pixels of 15, the fourth nibble cleared.
    ASSERT_EQ(loadError(planes, pcxFile({.Bits = 1, .Planes = 4, .Width = 3, .BytesPerLine = 2},
                                        {0xC8, 0xFF})),
              "");
    // 0xC8 runs eight 0xFF bytes over 4 planes of 2 bytes. Pixels come out as 4-bit indices, two
    // to a byte: 15 15, then 15 and 0.
    EXPECT_EQ(row(planes, 0, 4), (std::vector<uint8_t>{0xFF, 0xF0, 0, 0}));
}

TEST(PCXReader, RunsGoOnIntoTheNextLine) {
    // Width 5 in 6-byte lines: a run of 4 two bytes before the end fills those two and the first
    // two of the next line; a run of 7 in a 2 x 3 picture covers every line.
    TPixelGraphic img, three;
    ASSERT_EQ(loadError(img, pcxFile({.Width = 5, .Height = 2, .BytesPerLine = 6},
                                     {1, 2, 3, 4, 0xC4, 9, 11, 12, 13, 14})),
              "");
    EXPECT_EQ(row(img, 0, 5), (std::vector<uint8_t>{1, 2, 3, 4, 9}));
    EXPECT_EQ(row(img, 1, 5), (std::vector<uint8_t>{9, 9, 11, 12, 13}));
    // Seven 5s against a picture of 3 lines of 2 bytes: the run overruns the last line and the
    // load still succeeds.
    ASSERT_EQ(loadError(three, pcxFile({.Width = 2, .Height = 3, .BytesPerLine = 2}, {0xC7, 5})),
              "");
    EXPECT_EQ(row(three, 2, 2), (std::vector<uint8_t>{5, 5}));
}

// The header's 16 colours: entry i is (16 i, 255 - 16 i, i).
std::vector<uint8_t> withHeaderColours(std::vector<uint8_t> bytes) {
    for (int i = 0; i < 16; ++i) {
        // The 16-entry header palette lies at bytes 16 to 63, three bytes per entry.
        bytes[size_t(16 + 3 * i)] = uint8_t(16 * i);
        bytes[size_t(17 + 3 * i)] = uint8_t(255 - 16 * i);
        bytes[size_t(18 + 3 * i)] = uint8_t(i);
    }
    return bytes;
}

// The colour expected for header entry i, matching what withHeaderColours writes.
uint32_t headerColour(int i) {
    return PGColor(16 * i, 255 - 16 * i, i);
}

TEST(PCXReader, ReadsEveryPlaneLayout) {
    const struct {
        const char* Name;
        PcxLayout Layout;
        std::vector<uint8_t> Data;
        std::vector<uint32_t> Row;
    } cases[] = {
        // Plane p gives bit p of the index: 1010, 1100 (and 1001) make 3 2 1 0 (7 2 1 4). Bytes
        // of 192 and more are stored as runs of one.
        {"1 x 2",
         {.Bits = 1, .Planes = 2, .BytesPerLine = 1},
         {0xA0, 0xC1, 0xC0},
         {headerColour(3), headerColour(2), headerColour(1), headerColour(0)}},
        {"1 x 3",
         {.Bits = 1, .Planes = 3, .BytesPerLine = 1},
         {0xA0, 0xC1, 0xC0, 0x90},
         {headerColour(7), headerColour(2), headerColour(1), headerColour(4)}},
        // 11 10 01 00.
        {"2 x 1",
         {.Bits = 2, .BytesPerLine = 1},
         {0xC1, 0xE4},
         {headerColour(3), headerColour(2), headerColour(1), headerColour(0)}},
        {"4 x 1",
         {.Bits = 4, .BytesPerLine = 2},
         {0x5A, 0x3F},
         {headerColour(5), headerColour(10), headerColour(3), headerColour(15)}},
        // Red, green, blue and alpha planes: the alpha plane is dropped.
        {"8 x 4",
         {.Planes = 4, .Width = 2, .BytesPerLine = 2},
         {10, 20, 30, 40, 50, 60, 0, 0xC1, 255},
         {PGColor(10, 30, 50), PGColor(20, 40, 60)}},
        {"palette info 0",
         {.PaletteInfo = 0},
         {1, 2, 3, 4},
         {PGColor(1, 1, 1), PGColor(2, 2, 2), PGColor(3, 3, 3), PGColor(4, 4, 4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic img;
        // The header colours are written after pcxFile, so the lower-depth cases read indices into
        // them. With palette info 0, the 8-bit case still shows the grey trailing palette.
        ASSERT_EQ(loadError(img, withHeaderColours(pcxFile(c.Layout, c.Data))), "");
        std::vector<uint32_t> colours;
        for (int x = 0; x < img.Width(); ++x) colours.push_back(img.GetPixelColor(x, 0));
        EXPECT_EQ(colours, c.Row);
    }
}

TEST(PCXReader, Version3ShowsTheSystemColours) {
    std::vector<uint8_t> bytes = ReadFileBytes(TestData("pcx/planes-4.pcx"));
    TPixelGraphic own, system;
    ASSERT_EQ(loadError(own, bytes), "");
    // Changing only the version to 3 keeps the indices but makes the reader use pSys16 instead of
    // the file's colours. Each pixel is checked against the system colour at its index from the
    // version 5 load.
    bytes[1] = 3;
    ASSERT_EQ(loadError(system, bytes), "");
    EXPECT_EQ(system.PaletteIdent(), pSys16);
    const std::vector<uint32_t>& sys16 = PredefinedPalette(pSys16);
    for (int y = 0; y < own.Height(); ++y)
        for (int x = 0; x < own.Width(); ++x)
            ASSERT_EQ(system.GetPixelColor(x, y), sys16[own.GetPixel(x, y)]) << x << "," << y;
}

TEST(PCXReader, RefusesDamagedFiles) {
    // Most cases fail with the subformat message. Only a short header and data that end early fail
    // with end of file.
    const std::string unknown = "PCX: Unknown subformat", eof = "PCX: Unexpected end of file";
    std::vector<uint8_t> noMarker = pcxFile({}, {1, 2, 3, 4});
    // Replacing the 12 at the marker's place with 11 must be refused.
    noMarker[noMarker.size() - 769] = 11;
    const auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Cut to 700 bytes, an 8-bit file can no longer hold its 128-byte header and 769-byte palette,
    // and this is refused as a subformat fault. The 100-byte cut stops inside the header and gives
    // end of file instead.
    const struct {
        const char* What;
        std::vector<uint8_t> Bytes;
        std::string Message;
    } cases[] = {
        {"palette info 3", pcxFile({.PaletteInfo = 3}, {1, 2, 3, 4}), unknown},
        {"reserved byte set", pcxFile({.Reserved = 1}, {1, 2, 3, 4}), unknown},
        {"8 bits in 2 planes", pcxFile({.Planes = 2, .BytesPerLine = 4}, {1, 2, 3, 4}), unknown},
        {"2 bits in 2 planes", pcxFile({.Bits = 2, .Planes = 2}, {1, 2, 3, 4}), unknown},
        {"4 bits in 2 planes", pcxFile({.Bits = 4, .Planes = 2}, {1, 2, 3, 4}), unknown},
        {"xmax before xmin", pcxFile({.Width = 0, .XMin = 5}, {1, 2, 3, 4}), unknown},
        {"lines shorter than the width", pcxFile({.Width = 5, .BytesPerLine = 4}, {1, 2, 3, 4, 5}),
         unknown},
        {"no palette marker", noMarker, unknown},
        {"too short for the palette", cut(pcxFile({}, {}), 700), unknown},
        {"short header", cut(pcxFile({.Bits = 1}, {}), 100), eof},
        {"data ends inside a line", pcxFile({.Bits = 1, .Width = 16, .BytesPerLine = 2}, {0x55}),
         eof},
        // 65535 x 65535 at 24 bits would need 12 GB; the file cannot hold it.
        {"far more pixels than data",
         pcxFile({.Planes = 3, .Width = 65535, .Height = 65535, .BytesPerLine = 65535}, {1, 2}),
         eof},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(loadError(c.Bytes), c.Message);
    }
    TPixelGraphic img;
    TMemoryStream s(pcxFile({}, {1, 2, 3, 4}));
    // A PCX file holds a single image, so index 1 is refused.
    EXPECT_EQ(ErrorOf<EPGPCXFileFormatReader>([&] { TPCXFileFormatReader().ReadImage(s, img, 1); }),
              "PCX: Index invalid");
}

TEST(PCXReader, TruncatedFileKeepsTheRowsRead) {
    // 24 bits, 2 x 5: three whole lines of literal bytes, then the data ends.
    std::vector<uint8_t> data;
    for (uint8_t r = 0; r < 3; ++r)
        for (uint8_t v : {10, 11, 20, 21, 30, 31}) data.push_back(static_cast<uint8_t>(v + r));
    TPixelGraphic img;
    EXPECT_EQ(
        loadError(img, pcxFile({.Planes = 3, .Width = 2, .Height = 5, .BytesPerLine = 2}, data)),
        "PCX: Unexpected end of file");
    // The failed load keeps its full size; the rows after the data are left 0.
    ASSERT_EQ(img.Height(), 5);
    EXPECT_EQ(img.GetPixelColor(1, 2), PGColor(13, 23, 33));
    EXPECT_EQ(img.GetPixelColor(0, 3), 0u);
}

TEST(PCXReader, SignatureChecksVersionEncodingAndBits) {
    const auto header = [](std::initializer_list<uint8_t> first) {
        TPGHeader h{};
        std::copy(first.begin(), first.end(), h.begin());
        return h;
    };
    const TPCXFileFormatReader reader;
    EXPECT_TRUE(reader.IsFormat(header({0x0A, 5, 1, 8})));
    // Encoding 0 is accepted with version 0 and 1 bit.
    EXPECT_TRUE(reader.IsFormat(header({0x0A, 0, 0, 1})));
    EXPECT_FALSE(reader.IsFormat(header({0x0A, 0, 2, 0}))) << "TGA with a 10-byte ID field";
    EXPECT_FALSE(reader.IsFormat(header({0x0A, 1, 1, 8}))) << "version 1";
    EXPECT_FALSE(reader.IsFormat(header({0x0A, 5, 2, 8}))) << "encoding 2";
    EXPECT_FALSE(reader.IsFormat(header({0x0A, 5, 1, 3}))) << "3 bits";
    EXPECT_FALSE(reader.IsFormat(header({0x0B, 5, 1, 8})));
}

TEST(PCXReader, GetInfo) {
    const struct {
        const char* Name;
        int BitCount;
        const char* Colors;
        int Width;
    } files[] = {{"bw-1", 1, "2", 13},
                 {"planes-4", 4, "16", 13},
                 {"pal-8", 8, "256", 13},
                 {"rgb-24", 24, "16.7M", 13},
                 {"wide-24", 24, "16.7M", 70}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        // Every sample reports version 5's text. All are 7 lines high except wide-24, which is 6.
        EXPECT_EQ(InfoOf(TestData(std::string("pcx/") + f.Name + ".pcx")),
                  (TPGImageInfo{.FormatName = "Paintbrush",
                                .ImageCount = 1,
                                .BitCount = f.BitCount,
                                .Colors = f.Colors,
                                .Height = f.Name[0] == 'w' ? 6 : 7,
                                .Width = f.Width,
                                .Options = "",
                                .SubFormat = "Version 3.0 (5)"}));
    }
    // Versions 0, 2 and 3 each have their own subformat text; version 4 gives an empty one.
    const std::pair<uint8_t, const char*> versions[] = {{0, "Version 2.5 (0)"},
                                                        {2, "Version 2.8 (2) with Palette"},
                                                        {3, "Version 2.8 (3) without Palette"},
                                                        {4, ""}};
    for (const auto& [version, text] : versions) {
        TMemoryStream s(pcxFile({.Version = version}, {1, 2, 3, 4}));
        TPGImageInfo info;
        TPCXFileFormatReader().GetInfo(s, 0, info);
        EXPECT_EQ(info.SubFormat, text);
    }
    TMemoryStream s(pcxFile({}, {1, 2, 3, 4}));
    TPGImageInfo info;
    // The index check in GetInfo words its message differently from ReadImage's.
    EXPECT_EQ(ErrorOf<EPGPCXFileFormatReader>([&] { TPCXFileFormatReader().GetInfo(s, 1, info); }),
              "PCX: Invalid value for Index");
}

TEST(PCXReader, ReportsEachRowAndStopsOnAbort) {
    TPixelGraphic img;
    std::vector<std::pair<int, int>> steps;
    int starts = 0, ends = 0;
    img.OnProgressStart = [&](TPixelGraphic&) { ++starts; };
    img.OnProgressEnd = [&](TPixelGraphic&) { ++ends; };
    img.OnProgress = [&](TPixelGraphic&, int step, int max, bool& abort) {
        steps.emplace_back(step, max);
        // Aborting at step 2 ends the reports after rows 0, 1 and 2 of 7. Start and end are still
        // reported once each, row 2 matches the reference, and row 3 stays 0.
        abort = step == 2;
    };
    img.LoadFromFile(TestData("pcx/rgb-24.pcx"));
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 7}, {1, 7}, {2, 7}}));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    const TRefImage ref = LoadReferencePPM(TestData("pcx/rgb-24.ppm"));
    EXPECT_EQ(img.GetPixelColor(4, 2), ref.At(4, 2));
    EXPECT_EQ(img.GetPixelColor(4, 3), 0u) << "rows after the abort stay empty";
}
