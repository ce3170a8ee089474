/*
 * Tests the TIFF reader and writer against tool-made fixtures with reference PPMs and against
 * files assembled in code. TTiffBuilder collects directory entries and one block of strip data and
 * lays them out as a TIFF in either byte order. Image, Gray8 and FourSamples give uncompressed
 * single-strip starting points, which a case edits with Set, Append and Remove, while Lzw9, Lzw
 * and Deflated supply compressed strips. Load and LoadError read bytes by content detection. The
 * writer tests parse the written directory back with ReadDirectory and compare pixels after
 * reading the file again.
 */
#include "tiff_format.h"

#include "jpeg_format.h"

#include "test_support.h"

#include <functional>
#include <map>
#include <zlib.h>

namespace {

// ---------------------------------------------------------------------------------------------
// Small TIFF files built in code: header, the strip data, the directory, then the values that do
// not fit into their entries. StripOffsets and TileOffsets are given relative to the strip data,
// which follows
// the header or, to make truncated strips end with the file, comes last.

constexpr uint16_t tByte = 1, tShort = 3, tLong = 4, tRational = 5, tUndefined = 7;

// Entries are written in the order held, neither sorted nor deduplicated, so cases can build
// directories with repeated or out-of-order tags.
class TTiffBuilder {
public:
    explicit TTiffBuilder(bool bigEndian = false) : FBig(bigEndian) {}

    // Replaces an entry with the same tag, or adds one.
    TTiffBuilder& Set(uint16_t tag, uint16_t type, std::vector<uint32_t> values) {
        Remove(tag);
        return Append(tag, type, std::move(values));
    }
    // Keeps any existing entry of the same tag, so the directory can hold a tag twice.
    TTiffBuilder& Append(uint16_t tag, uint16_t type, std::vector<uint32_t> values) {
        FEntries.push_back({tag, type, std::move(values)});
        return *this;
    }
    TTiffBuilder& Remove(uint16_t tag) {
        std::erase_if(FEntries, [tag](const Entry& e) { return e.Tag == tag; });
        return *this;
    }
    TTiffBuilder& Data(std::vector<uint8_t> bytes) {
        FData = std::move(bytes);
        return *this;
    }
    // Puts the data block after the directory and its long values, so a file cut short loses strip
    // data first.
    TTiffBuilder& DataLast() {
        FDataLast = true;
        return *this;
    }
    TTiffBuilder& Magic(uint16_t value) {
        FMagic = value;
        return *this;
    }

    // All offsets are fixed before writing. longBytes sums the values too long for their entry;
    // adding the data offset does not change a field's size. The directory follows the header and
    // the data, rounded up to even, or sits at 8 when the data comes last. The long values follow
    // the 2-byte count, 12 bytes per entry and the next-directory offset. Example: Gray8(2, 2,
    // four bytes) puts the data at 8 and the directory at 12, and with nine entries the long
    // values at 12 + 2 + 108 + 4 = 126.
    std::vector<uint8_t> Bytes() const {
        size_t longBytes = 0;
        for (const Entry& e : FEntries)
            if (field(e, 0).size() > 4) longBytes += field(e, 0).size();
        const size_t ifd = FDataLast ? 8 : even(8 + FData.size());
        const size_t valuesAt = ifd + 2 + 12 * FEntries.size() + 4;
        const size_t dataAt = FDataLast ? even(valuesAt + longBytes) : 8;

        std::vector<uint8_t> out = {uint8_t(FBig ? 'M' : 'I'), uint8_t(FBig ? 'M' : 'I')};
        put(out, 2, FMagic);
        put(out, 4, static_cast<uint32_t>(ifd));
        if (!FDataLast) out.insert(out.end(), FData.begin(), FData.end());
        // Pads an odd-length data block with a zero byte, so the directory starts at the even
        // offset computed above.
        out.resize(ifd);
        put(out, 2, static_cast<uint32_t>(FEntries.size()));
        std::vector<uint8_t> longValues;
        for (const Entry& e : FEntries) {
            put(out, 2, e.Tag);
            put(out, 2, e.Type);
            // The count is in elements. A RATIONAL is given as two values, numerator and
            // denominator, and counts once.
            put(out, 4, static_cast<uint32_t>(e.Values.size() / (e.Type == tRational ? 2 : 1)));
            std::vector<uint8_t> bytes = field(e, static_cast<uint32_t>(dataAt));
            // Values of four bytes or fewer sit in the entry itself, padded with zeros after them,
            // so a big-endian SHORT takes the first two bytes. Longer ones go after the directory,
            // and the entry holds their offset.
            if (bytes.size() <= 4) {
                bytes.resize(4);
                out.insert(out.end(), bytes.begin(), bytes.end());
            } else {
                put(out, 4, static_cast<uint32_t>(valuesAt + longValues.size()));
                longValues.insert(longValues.end(), bytes.begin(), bytes.end());
            }
        }
        // A next-directory offset of 0: the file has one directory.
        put(out, 4, 0);
        out.insert(out.end(), longValues.begin(), longValues.end());
        // Pads up to dataAt, the position the strip and tile offsets were computed against.
        if (FDataLast) {
            out.resize(dataAt);
            out.insert(out.end(), FData.begin(), FData.end());
        }
        return out;
    }

private:
    struct Entry {
        uint16_t Tag, Type;
        std::vector<uint32_t> Values;
    };
    // BYTE and UNDEFINED take one byte and SHORT two. Any other type, ASCII included, takes four,
    // which makes a RATIONAL two 4-byte halves.
    static int elementSize(uint16_t type) {
        return type == tByte || type == tUndefined ? 1 : type == tShort ? 2 : 4;
    }
    static size_t even(size_t n) { return n + (n & 1); }
    // StripOffsets (273) and TileOffsets (324) are given relative to the data block and are
    // shifted by dataAt here; every other value is written as given.
    std::vector<uint8_t> field(const Entry& e, uint32_t dataAt) const {
        std::vector<uint8_t> bytes;
        const bool offsets = e.Tag == 273 || e.Tag == 324; // strips and tiles
        for (uint32_t v : e.Values) put(bytes, elementSize(e.Type), offsets ? v + dataAt : v);
        return bytes;
    }
    // Little-endian writes the low byte first and big-endian the high byte first, for sizes of 1,
    // 2 or 4 bytes.
    void put(std::vector<uint8_t>& out, int size, uint32_t v) const {
        for (int i = 0; i < size; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * (FBig ? size - 1 - i : i))));
    }

    bool FBig;
    uint16_t FMagic = 42;
    // Directory entries in output order.
    std::vector<Entry> FEntries;
    std::vector<uint8_t> FData;
    bool FDataLast = false;
};

// An uncompressed single-strip image with one sample per pixel.
TTiffBuilder Image(uint32_t width, uint32_t height, uint32_t bits, uint32_t photometric,
                   std::vector<uint8_t> data, bool bigEndian = false) {
    TTiffBuilder b(bigEndian);
    const auto size = static_cast<uint32_t>(data.size());
    // One strip at the start of the data: StripOffsets 0 relative to the data, RowsPerStrip equal
    // to the height, StripByteCounts equal to the data size, compression 1 (none) and one sample.
    // The cases use photometric 0 for WhiteIsZero, 1 for BlackIsZero, 2 for RGB and 3 for palette.
    b.Set(256, tShort, {width})
        .Set(257, tShort, {height})
        .Set(258, tShort, {bits})
        .Set(259, tShort, {1})
        .Set(262, tShort, {photometric})
        .Set(273, tLong, {0})
        .Set(277, tShort, {1})
        .Set(278, tLong, {height})
        .Set(279, tLong, {size})
        .Data(std::move(data));
    return b;
}

TTiffBuilder Gray8(uint32_t width, uint32_t height, std::vector<uint8_t> data) {
    return Image(width, height, 8, 1, std::move(data));
}

// Four 8-bit samples per pixel in a single row of data.size() / 4 pixels. Used for RGB with an
// extra sample (photometric 2) and for CMYK (5).
TTiffBuilder FourSamples(uint32_t photometric, std::vector<uint8_t> data) {
    TTiffBuilder b = Image(static_cast<uint32_t>(data.size() / 4), 1, 8, photometric, data);
    b.Set(258, tShort, {8, 8, 8, 8}).Set(277, tShort, {4});
    return b;
}

// No extension is given, so the format is found by the file's content.
void Load(const std::vector<uint8_t>& bytes, TPixelGraphic& image) {
    TMemoryStream stream(bytes);
    image.LoadFromStream(stream);
}

// Only the TIFF reader's exception class is caught; any other escapes and fails the test.
std::string LoadError(const std::vector<uint8_t>& bytes, TPixelGraphic& image) {
    return ErrorOf<EPGTIFFileFormatReader>([&] { Load(bytes, image); });
}

std::string LoadError(const std::vector<uint8_t>& bytes) {
    TPixelGraphic image;
    return LoadError(bytes, image);
}

// compress writes a zlib stream (header, deflate data, checksum) into a buffer of compressBound
// bytes, which is then cut to the size written.
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// LZW codes of 9 bits, most significant bit first.
std::vector<uint8_t> Lzw9(const std::vector<int>& codes) {
    std::vector<uint8_t> out((codes.size() * 9 + 7) / 8, 0);
    size_t bit = 0;
    for (int code : codes)
        for (int i = 8; i >= 0; --i, ++bit)
            if (code & (1 << i)) out[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    return out;
}

std::vector<uint32_t> RowColors(const TPixelGraphic& image, int y) {
    std::vector<uint32_t> row;
    for (int x = 0; x < image.Width(); ++x) row.push_back(image.GetPixelColor(x, y));
    return row;
}

uint32_t Gray(uint32_t v) {
    return PGColor(v, v, v);
}

// ---------------------------------------------------------------------------------------------
// Fixtures made by libtiff's tools, ImageMagick and netpbm.

struct TFixture {
    // The fixture's name without folder or extension; the .tif and its .ppm reference share it.
    const char* File;
    uint8_t Format;
    bool Palette; // a palette from the file rather than black-white or grey
};

void PrintTo(const TFixture& f, std::ostream* out) {
    *out << f.File;
}

class TiffFixture : public ::testing::TestWithParam<TFixture> {};

// Each fixture must load with no warning, since warnings raise here, and must give the reference
// pixels and the expected format. For palette formats, the palette identity must be unknown
// exactly when the file brings its own colour map.
TEST_P(TiffFixture, LoadsThePixelsTheToolsDecode) {
    const TFixture& f = GetParam();
    const std::string name = f.File;
    TPixelGraphic image;
    image.SetReadWarningAction(pgwaRaise); // none of these files deserves a warning
    image.LoadFromFile(TestData("tiff/" + name + ".tif"));
    EXPECT_TRUE(SamePixels(image, LoadReferencePPM(TestData("tiff/" + name + ".ppm"))));
    EXPECT_EQ(image.PixelFormat(), f.Format);
    if (f.Format != pf24Bit) {
        EXPECT_EQ(image.PaletteIdent() == pUnknown, f.Palette);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tiff, TiffFixture,
    ::testing::Values(
        TFixture{"rgb-none", pf24Bit, false}, TFixture{"rgb-packbits", pf24Bit, false},
        TFixture{"rgb-lzw", pf24Bit, false}, TFixture{"rgb-lzw-2", pf24Bit, false},
        TFixture{"rgb-zip", pf24Bit, false}, TFixture{"rgb-zip-2", pf24Bit, false},
        TFixture{"rgb-lzw-2-strips", pf24Bit, false}, TFixture{"rgb-zip-strips", pf24Bit, false},
        TFixture{"rgb-packbits-strips", pf24Bit, false},
        TFixture{"rgb-big-endian-strips", pf24Bit, false},
        // tifftopnm composites the alpha onto black; the reference is
        // ImageMagick's, which drops the extra sample as the reader does.
        TFixture{"rgba", pf24Bit, false}, TFixture{"gray8", pf8Bit, false},
        TFixture{"gray4", pf4Bit, false}, TFixture{"palette8", pf8Bit, true},
        TFixture{"palette8-packbits", pf8Bit, true}, TFixture{"palette4", pf4Bit, true},
        // Two colours from a colour map, not black and white.
        TFixture{"palette1", pf1Bit, true}, TFixture{"bw-white", pf1Bit, false},
        TFixture{"bw-white-big-endian", pf1Bit, false},
        // RowsPerStrip 1638 for 23 rows: one strip, no warning.
        TFixture{"bw-black", pf1Bit, false},
        // Tiles of 16 x 16 over 37 x 23; JPEG strips with shared tables, grey and YCbCr (the
        // reference is libtiff's RGBA decoding, through the same JPEG library).
        TFixture{"rgb-tiled", pf24Bit, false}, TFixture{"gray8-jpeg", pf8Bit, false},
        TFixture{"rgb-jpeg", pf24Bit, false}),
    [](const auto& info) {
        // Test names may not contain '-', so each '-' in a fixture name becomes '_'.
        std::string n = info.param.File;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// Group 3 and Group 4 fax files and RGB stored in separate planes are refused with these messages.
TEST(TiffReader, RefusesFixturesItCannotDecodeWithTheirMessages) {
    const std::pair<const char*, const char*> cases[] = {
        {"bw-g3", "TIFF: Unsupported compression Group 3 Fax"},
        {"bw-g4", "TIFF: Unsupported compression Group 4 Fax"},
        // Three samples in separate planes.
        {"rgb-separate", "TIFF: PlanarConfiguration invalid"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        TPixelGraphic image;
        EXPECT_EQ(ErrorOf<EPGTIFFileFormatReader>(
                      [&] { image.LoadFromFile(TestData(std::string("tiff/") + file + ".tif")); }),
                  message);
    }
}

// Only the first directory is used: index 1 is refused, GetImageInfo reports one image, and it
// fails for index 1.
TEST(TiffReader, MultiPageFileLoadsItsFirstPageAndRefusesIndexOne) {
    const auto path = TestData("tiff/multi-page.tif");
    TPixelGraphic image;
    image.LoadFromFile(path);
    EXPECT_TRUE(SamePixels(image, LoadReferencePPM(TestData("tiff/multi-page.ppm"))));
    EXPECT_EQ(ErrorOf<EPGTIFFileFormatReader>([&] { image.LoadFromFile(path, 1); }),
              "TIFF: Index invalid");
    TPGImageInfo info;
    ASSERT_TRUE(GetImageInfo(path, 0, info));
    EXPECT_EQ(info.ImageCount, 1);
    EXPECT_FALSE(GetImageInfo(path, 1, info));
}

TEST(TiffReader, GetInfoDescribesFilesIncludingUndecodableOnes) {
    struct Case {
        const char* File;
        const char* SubFormat;
        const char* Options;
        int BitCount;
        const char* Colors;
    };
    const Case cases[] = {
        {"rgb-none", "I, Uncompr., RGB", "", 24, "16.7 M"},
        {"rgb-lzw-2", "I, LZW, RGB", "", 24, "16.7 M"},
        {"rgb-zip", "I, Deflate, RGB", "", 24, "16.7 M"},
        {"rgba", "I, Uncompr., RGB", "", 32, "16.7 M"},
        {"palette8-packbits", "I, PackBits, RGB Palette", "", 8, "256"},
        {"gray4", "I, Uncompr., BlackIsZero", "", 4, "16"},
        {"bw-white-big-endian", "M, Uncompr., WhiteIsZero", "", 1, "2"},
        {"bw-g3", "I, Group 3 F., WhiteIsZero", "(Unsupported compression)", 1, "2"},
        {"bw-g4", "I, Group 4 F., WhiteIsZero", "(Unsupported compression)", 1, "2"},
        {"gray8-jpeg", "I, JPEG, BlackIsZero", "", 8, "256"},
        {"rgb-jpeg", "I, JPEG, YCbCr", "", 24, "16.7 M"},
        {"rgb-tiled", "I, Uncompr., RGB", "", 24, "16.7 M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(InfoOf(TestData(std::string("tiff/") + c.File + ".tif")),
                  (TPGImageInfo{.FormatName = "Tagged Image File Format",
                                .ImageCount = 1,
                                .BitCount = c.BitCount,
                                .Colors = c.Colors,
                                .Height = 23,
                                .Width = 37,
                                .Options = c.Options,
                                .SubFormat = c.SubFormat}));
    }
}

// ---------------------------------------------------------------------------------------------
// Signature, registration

TEST(TiffReader, SignatureNeedsMatchingByteOrderAnd42) {
    // The byte-order mark and the 42 must agree: 42 little-endian after II, big-endian after MM.
    // Mixed marks, a 42 in the wrong order and 43 are refused. The rest of the header is zero.
    const std::pair<std::vector<uint8_t>, bool> cases[] = {
        {{'I', 'I', 42, 0}, true},  {{'M', 'M', 0, 42}, true},  {{'I', 'I', 0, 42}, false},
        {{'M', 'M', 42, 0}, false}, {{'I', 'M', 42, 0}, false}, {{'I', 'I', 43, 0}, false}};
    const TTIFFileFormatReader reader;
    for (const auto& [bytes, accepted] : cases) {
        TPGHeader header{};
        std::copy(bytes.begin(), bytes.end(), header.begin());
        EXPECT_EQ(reader.IsFormat(header), accepted) << int(bytes[0]) << int(bytes[2]);
    }
}

// A wrong magic is refused by ReadImage itself, without the registry's IsFormat check in front.
TEST(TiffReader, NotATiffFileWhenReadDirectly) {
    TMemoryStream stream(TTiffBuilder().Magic(43).Bytes());
    TPixelGraphic image;
    EXPECT_EQ(ErrorOf<EPGTIFFileFormatReader>(
                  [&] { TTIFFileFormatReader().ReadImage(stream, image, 0); }),
              "TIFF: Not a TIF file");
}

// Both extensions find a reader that also detects by content. The writer takes every colour
// resolution except two colours, and only "tif" is listed in dialogs.
TEST(TiffFormats, RegisteredForTifAndTiff) {
    const TPGRegistry& registry = PGRegistry();
    for (const char* ext : {"tif", "tiff"}) {
        SCOPED_TRACE(ext);
        const auto reader = std::find_if(registry.Readers().begin(), registry.Readers().end(),
                                         [&](const auto& r) { return r->Extension == ext; });
        ASSERT_NE(reader, registry.Readers().end());
        EXPECT_TRUE((*reader)->DetectsByContent);
        EXPECT_EQ((*reader)->FormatName, "Tagged Image File Format");
        const TFileFormatWriter& writer = registry.FindWriter(ext);
        EXPECT_EQ(writer.FormatName, "Tagged Image File Format");
        EXPECT_EQ(writer.CanWriteResolutions, PGAllResolutions & ~PGResolutions({res2Colors}));
        EXPECT_EQ(writer.ListedInDialogs, std::string(ext) == "tif");
    }
}

// ---------------------------------------------------------------------------------------------
// Decoding built files

TEST(TiffReader, ConvertsSamplesOfEveryForm) {
    // Each case is one row. WhiteIsZero inverts the samples: 8-bit 64 gives 255 - 64 = 191; 4-bit
    // samples 0, 15 and 3 give 255, 0 and (15 - 3) x 17 = 204; and 1-bit 0xA0 is set, clear, set,
    // which gives black, white, black.
    struct Case {
        const char* Name;
        std::vector<uint8_t> File;
        std::vector<uint32_t> Expected;
    };
    const Case cases[] = {
        {"8-bit WhiteIsZero",
         Image(3, 1, 8, 0, {0, 64, 255}).Bytes(),
         {Gray(255), Gray(191), Gray(0)}},
        {"4-bit WhiteIsZero",
         Image(3, 1, 4, 0, {0x0F, 0x30}).Bytes(),
         {Gray(255), Gray(0), Gray(12 * 17)}},
        {"1-bit WhiteIsZero", Image(3, 1, 1, 0, {0xA0}).Bytes(), {0, 0xFFFFFF, 0}},
        {"RGB with an extra sample",
         FourSamples(2, {10, 20, 30, 99, 40, 50, 60, 0}).Bytes(),
         {PGColor(10, 20, 30), PGColor(40, 50, 60)}},
        // The inks are subtracted with black, not multiplied as tifftopnm does.
        {"CMYK",
         FourSamples(5, {0, 0, 0, 0, 255, 0, 0, 0, 100, 50, 20, 10, 200, 150, 60, 100}).Bytes(),
         {PGColor(255, 255, 255), PGColor(0, 255, 255), PGColor(145, 195, 225), PGColor(0, 5, 95)}},
    };
    // CMYK gives each channel as 255 minus its ink minus black, clamped at 0. (100, 50, 20, 10)
    // gives 145, 195 and 225; (200, 150, 60, 100) gives 0, 5 and 95. The fourth sample of an RGB
    // pixel (99 and 0) does not show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic image;
        Load(c.File, image);
        EXPECT_EQ(RowColors(image, 0), c.Expected);
    }
}

// Valid files that must load without a warning, since warnings raise here. Each case checks the
// bottom row of the picture.
TEST(TiffReader, AcceptsValidFilesTheDirectoryRulesOnceRefused) {
    struct Case {
        const char* Name;
        TTiffBuilder File;
        std::vector<uint32_t> LastRow;
    };
    // Four grey bytes: in the 2 x 2 cases, rows 1 2 and 3 4, so the last row is 3, 4.
    const std::vector<uint8_t> pixels = {1, 2, 3, 4};
    // When a tag appears twice the later entry wins: width 1 turns the 2-row strip into rows 1 and
    // 2, so the last row is Gray(2), and an earlier RATIONAL width, which alone would be refused,
    // is never read. In the first case, 4 x 1 at 1 bit BlackIsZero, 0x50 reads 0 1 0 1.
    const Case cases[] = {
        // BitsPerSample and SamplesPerPixel default to 1.
        {"no BitsPerSample or SamplesPerPixel",
         Image(4, 1, 1, 1, {0x50}).Remove(258).Remove(277),
         {0, 0xFFFFFF, 0, 0xFFFFFF}},
        {"RowsPerStrip 2^32-1",
         Gray8(2, 2, pixels).Set(278, tLong, {0xFFFFFFFF}),
         {Gray(3), Gray(4)}},
        {"no RowsPerStrip", Gray8(2, 2, pixels).Remove(278), {Gray(3), Gray(4)}},
        {"BYTE and LONG values",
         Gray8(2, 2, pixels).Set(256, tByte, {2}).Set(257, tLong, {2}),
         {Gray(3), Gray(4)}},
        {"the last of two entries counts", Gray8(2, 2, pixels).Append(256, tShort, {1}), {Gray(2)}},
        {"only the last of two entries is read",
         Gray8(2, 2, pixels).Remove(256).Append(256, tRational, {1, 1}).Append(256, tShort, {2}),
         {Gray(3), Gray(4)}},
        {"a tag the reader ignores has any type",
         Gray8(2, 2, pixels).Set(282, tRational, {72, 1}).Set(305, 2, {0x41}),
         {Gray(3), Gray(4)}},
        {"a colour map longer than the bits need",
         Image(2, 1, 1, 3, {0x40})
             .Set(320, tShort, {0x1100, 0x2200, 0, 0, 0x3300, 0x4400, 0, 0, 0x5500, 0x6600, 0, 0}),
         {PGColor(0x11, 0x33, 0x55), PGColor(0x22, 0x44, 0x66)}},
        {"big-endian SHORTs stand at the start of the field",
         Image(3, 2, 8, 1, {1, 2, 3, 4, 5, 6}, true),
         {Gray(4), Gray(5), Gray(6)}},
        {"one BitsPerSample value for all three samples",
         Image(2, 1, 8, 2, {10, 20, 30, 40, 50, 60}).Set(277, tShort, {3}),
         {PGColor(10, 20, 30), PGColor(40, 50, 60)}},
        {"separate planes of one sample lie as contiguous ones",
         Gray8(2, 2, pixels).Set(284, tShort, {2}),
         {Gray(3), Gray(4)}},
    };
    // In the colour-map case 1-bit pixels need two entries per channel, but each third of the map
    // holds four. The first two of each third are used, each keeping the high byte of its 16 bits:
    // pixels 0 and 1 get red 0x11 and 0x22, green 0x33 and 0x44, blue 0x55 and 0x66.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic image;
        image.SetReadWarningAction(pgwaRaise);
        Load(c.File.Bytes(), image);
        EXPECT_EQ(RowColors(image, image.Height() - 1), c.LastRow);
    }
}

TEST(TiffReader, RefusesDamagedDirectoriesWithTheirMessages) {
    const std::string eof = "TIFF: Unexpected end of file";
    const std::string samples = "TIFF: Invalid SamplesPerPixel";
    // A fresh builder for each case, because Set changes the builder it is called on.
    auto gray = [] { return Gray8(2, 2, {1, 2, 3, 4}); };
    std::vector<uint8_t> shortDirectory = gray().Bytes();
    // Cut to 20 bytes, the directory at offset 12 keeps its entry count but loses its entries.
    shortDirectory.resize(20);
    std::vector<uint8_t> directoryPastEnd = gray().Bytes();
    // Sets the low byte of the directory offset to 0xF0, which is 240, past the end of the
    // 126-byte file.
    directoryPastEnd[4] = 0xF0;
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        {gray().Set(256, tRational, {2, 1}).Bytes(), "TIFF: Unsupported field Type: 5"},
        {gray().Set(273, 7, {8}).Bytes(), "TIFF: Unsupported field Type: 7"},
        {shortDirectory, eof},
        {directoryPastEnd, eof},
        // 1000 strip offsets whose array lies beyond the file.
        {[&] {
             // With two offsets the field is eight bytes, stored after the directory. The loop
             // walks the entries from the directory offset past the 2-byte count, 12 bytes apart,
             // and raises the StripOffsets count to 1000, which is 4000 bytes the file does not
             // have.
             std::vector<uint8_t> b = gray().Set(273, tLong, {0, 0}).Bytes();
             for (size_t i = GetLE32(&b[4]) + 2; i + 12 <= b.size(); i += 12)
                 if (GetLE16(&b[i]) == 273) PutLE32(&b[i + 4], 1000);
             return b;
         }(),
         eof},
        {gray().Set(256, tShort, {0}).Bytes(), "TIFF: Width = 0 or Height = 0"},
        {gray().Remove(257).Bytes(), "TIFF: Width = 0 or Height = 0"},
        {gray().Set(284, tShort, {3}).Bytes(), "TIFF: PlanarConfiguration invalid"},
        {FourSamples(2, {1, 2, 3, 4}).Set(284, tShort, {2}).Bytes(),
         "TIFF: PlanarConfiguration invalid"},
        {gray().Set(277, tShort, {2}).Bytes(), samples},
        // Without bits per sample, four billion samples must not size a default list first.
        {gray().Remove(258).Set(277, tLong, {0xFFFFFFFF}).Bytes(), samples},
        {gray().Set(258, tShort, {8, 8}).Set(277, tShort, {3}).Bytes(),
         "TIFF: Invalid count of SamplesPerPixel"},
        {gray().Set(277, tShort, {3}).Bytes(), samples},
        // Uncompressed YCbCr would need its subsampling undone.
        {Image(2, 1, 8, 6, {1, 2, 3, 4, 5, 6}).Set(277, tShort, {3}).Bytes(),
         "TIFF: YCbCr is read only with JPEG compression"},
        {gray().Set(262, tShort, {2}).Bytes(), samples},
        {gray().Set(258, tShort, {16}).Bytes(), samples},
        {gray().Remove(262).Bytes(), samples},
        {gray().Set(273, tLong, {0, 2}).Set(278, tLong, {0}).Bytes(), "TIFF: Invalid RowsPerStrip"},
        {Gray8(2, 3, {1, 2, 3, 4, 5, 6}).Set(273, tLong, {0, 2}).Set(278, tLong, {1}).Bytes(),
         "TIFF: NumStripOffsets<>(ImageLength+RowsPerStrip-1) div RowsPerStrip"},
        {gray().Remove(273).Bytes(),
         "TIFF: NumStripOffsets<>(ImageLength+RowsPerStrip-1) div RowsPerStrip"},
        {Image(2, 2, 8, 3, {0, 1, 1, 0}).Set(320, tShort, std::vector<uint32_t>(3 * 255)).Bytes(),
         "TIFF: ColorMap invalid"},
        {Image(2, 2, 8, 3, {0, 1, 1, 0}).Bytes(), "TIFF: ColorMap invalid"},
        {gray().Set(259, tShort, {5}).Set(317, tShort, {3}).Bytes(), "TIFF: Predictor invalid"},
        {Image(8, 1, 1, 1, {0}).Set(259, tShort, {8}).Set(317, tShort, {2}).Bytes(),
         "TIFF: Predictor invalid"},
    };
    // In order: a RATIONAL width and UNDEFINED offsets; short directories; zero or missing size;
    // PlanarConfiguration 3, or 2 with four samples; sample counts that fit neither the
    // photometric nor the bit list; 16 bits; no photometric; RowsPerStrip 0; two offsets where
    // three one-row strips are due, or none; a 765-value map where 768 are due, or no map;
    // predictor 3 with LZW and predictor 2 on 1-bit samples.
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(LoadError(bytes), message);
    }
}

// An unknown compression number is shown as the number itself. GetInfo still answers and marks the
// compression unsupported in Options.
TEST(TiffReader, UnsupportedCompressionsKeepTheirMessages) {
    const std::pair<uint32_t, std::string> cases[] = {
        {2, "CCITT 1D"}, {3, "Group 3 Fax"}, {4, "Group 4 Fax"}, {6, "JPEG"}, {34712, "34712"}};
    for (const auto& [compression, name] : cases) {
        SCOPED_TRACE(compression);
        const std::vector<uint8_t> bytes =
            Gray8(2, 2, {1, 2, 3, 4}).Set(259, tShort, {compression}).Bytes();
        EXPECT_EQ(LoadError(bytes), "TIFF: Unsupported compression " + name);
        TPGImageInfo info;
        TMemoryStream stream(bytes);
        TTIFFileFormatReader().GetInfo(stream, 0, info);
        EXPECT_EQ(info.Options, "(Unsupported compression)");
    }
}

TEST(TiffReader, RefusesImagesTheFileCannotHoldBeforeAllocating) {
    // 30000 x 30000 grey pixels declared in a file of about a hundred bytes.
    const std::pair<uint32_t, const char*> cases[] = {
        {1, "none"}, {32773, "PackBits"}, {5, "LZW"}, {8, "Deflate"}};
    for (const auto& [compression, name] : cases) {
        SCOPED_TRACE(name);
        TPixelGraphic image;
        const auto bytes =
            Gray8(30000, 30000, {1, 2, 3, 4}).Set(259, tShort, {compression}).Bytes();
        // With no compression and with each compression alike, the load stops with end of file and
        // leaves the image empty, so no 900-million-pixel image is allocated.
        EXPECT_EQ(LoadError(bytes, image), "TIFF: Unexpected end of file");
        EXPECT_TRUE(image.Empty());
    }
}

TEST(TiffReader, ShortUncompressedFileKeepsItsRowsDownToAnEighthOfThePixels) {
    // 100 x 160 grey: 16000 bytes of pixels at the end of the file, 100 to a row. The file,
    // headers included, must hold an eighth of them: 2000 bytes.
    std::vector<uint8_t> pixels(16000);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 251 + 1);
    const std::vector<uint8_t> whole = Gray8(100, 160, pixels).DataLast().Bytes();
    // dataAt is where the pixels begin, so FileSize - dataAt bytes of pixels remain; 2000 bytes of
    // file are accepted and 1999 refused.
    const size_t dataAt = whole.size() - pixels.size();
    const struct {
        const char* What;
        size_t FileSize;
        bool Refused;
    } cases[] = {{"one byte short", whole.size() - 1, false},
                 {"an eighth left", 2000, false},
                 {"less than an eighth", 1999, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TPixelGraphic image;
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + c.FileSize);
        EXPECT_EQ(LoadError(bytes, image), "TIFF: Unexpected end of file");
        if (c.Refused) {
            EXPECT_TRUE(image.Empty()) << "refused before allocating";
            continue;
        }
        ASSERT_EQ(image.Height(), 160);
        const size_t kept = c.FileSize - dataAt;
        for (size_t y = 0; y < 160; ++y) {
            // Strips run from the top, so row y holds pixel bytes 100y to 100y + 99.
            const std::vector<uint8_t> row(image.ScanLine(int(y)), image.ScanLine(int(y)) + 100);
            const size_t from = 100 * y;
            // The row the data ends in is not checked.
            if (from < kept && from + 100 > kept) continue;
            const std::vector<uint8_t> expected =
                from < kept ? std::vector<uint8_t>(&pixels[from], &pixels[from] + 100)
                            : std::vector<uint8_t>(100, 0);
            EXPECT_EQ(row, expected) << "row " << y;
        }
    }
}

TEST(TiffReader, StripPastTheEndKeepsTheRowsBefore) {
    // Two strips of two rows; the second starts far beyond the file.
    TPixelGraphic image;
    // The relative offset 100000 lands far past the end of the file. Rows 0 and 1 from the first
    // strip stay, rows 2 and 3 stay black, and the load still reports end of file.
    const auto bytes = Gray8(2, 4, {1, 2, 3, 4, 5, 6, 7, 8})
                           .Set(273, tLong, {0, 100000})
                           .Set(278, tLong, {2})
                           .Bytes();
    EXPECT_EQ(LoadError(bytes, image), "TIFF: Unexpected end of file");
    ASSERT_EQ(image.Height(), 4);
    EXPECT_EQ(RowColors(image, 1), (std::vector<uint32_t>{Gray(3), Gray(4)}));
    EXPECT_EQ(RowColors(image, 2), (std::vector<uint32_t>{0, 0}));
}

TEST(TiffReader, TruncatedStripsFailInEveryCompression) {
    const std::vector<uint8_t> raw = {1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> whole = Deflated(raw);
    std::vector<uint8_t> deflated = whole;
    deflated.resize(4); // the stream header and the start of the data
    const auto wholeSize = static_cast<uint32_t>(whole.size());
    const struct {
        uint32_t Compression;
        std::vector<uint8_t> Strip;
        uint32_t Count; // the strip's byte count: 0 for its size
    } cases[] = {{1, {1, 2, 3, 4, 5}, 0},
                 {32773, {2, 1, 2, 3, 2, 4, 5}, 0}, // the second literal run of 3 ends after 2
                 {5, Lzw9({256, 1, 257}), 0},       // Clear, 1, EOI: one byte where six are due
                 {5, Lzw9({256, 1}), 0},            // no EOI either
                 {32946, deflated, 0},
                 {32946, deflated, wholeSize}}; // the file ends before the count does
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Compression);
        // The strip data comes last, so the file ends with it. Count 0 keeps the builder's byte
        // count, which is the strip's own size. With the whole deflate size as count, the count
        // reaches past the end of the file.
        TTiffBuilder file = Gray8(3, 2, c.Strip).Set(259, tShort, {c.Compression}).DataLast();
        if (c.Count != 0) file.Set(279, tLong, {c.Count});
        EXPECT_EQ(LoadError(file.Bytes()), "TIFF: Unexpected end of file");
    }
}

TEST(TiffReader, DecodesBuiltLZWAndDeflateStrips) {
    // 1, 2, 3, 258 = "1 2", then 261 = "1 2 1" before the table holds it: 1 2 3 1 | 2 1 2 1,
    // the string "1 2" split between the rows.
    const std::vector<uint8_t> lzw = Lzw9({256, 1, 2, 3, 258, 261, 257});
    // Each strip starts a new table; the "2" left over from the first row is dropped.
    const std::vector<uint8_t> strip = Lzw9({256, 1, 2, 3, 258, 257});
    std::vector<uint8_t> twoStrips = strip;
    twoStrips.insert(twoStrips.end(), strip.begin(), strip.end());
    // The second strip starts right after the first, at an offset relative to the data.
    const auto second = static_cast<uint32_t>(strip.size());
    const std::vector<uint8_t> deflated = Deflated({9, 8, 7, 6, 5, 4});
    struct Case {
        const char* Name;
        TTiffBuilder File;
        std::vector<uint32_t> Row0, Row1;
    };
    const std::vector<uint32_t> row1231 = {Gray(1), Gray(2), Gray(3), Gray(1)};
    const Case cases[] = {
        {"LZW",
         Gray8(4, 2, lzw).Set(259, tShort, {5}),
         row1231,
         {Gray(2), Gray(1), Gray(2), Gray(1)}},
        {"LZW, a strip per row",
         Gray8(4, 2, twoStrips)
             .Set(259, tShort, {5})
             .Set(278, tLong, {1})
             .Set(273, tLong, {0, second}),
         row1231, row1231},
        {"Deflate 32946",
         Gray8(3, 2, deflated).Set(259, tShort, {32946}),
         {Gray(9), Gray(8), Gray(7)},
         {Gray(6), Gray(5), Gray(4)}},
        // Horizontal differences of 8-bit samples: 10, +5, +5.
        {"Deflate with predictor",
         Gray8(3, 1, Deflated({10, 5, 5})).Set(259, tShort, {8}).Set(317, tShort, {2}),
         {Gray(10), Gray(15), Gray(20)},
         {}},
    };
    // 32946 is the older compression code read as Deflate, the same as 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic image;
        Load(c.File.Bytes(), image);
        EXPECT_EQ(RowColors(image, 0), c.Row0);
        if (!c.Row1.empty()) {
            EXPECT_EQ(RowColors(image, 1), c.Row1);
        }
    }
}

// An LZW encoder as TIFF writers have it: codes of 9 to 12 bits, most significant bit first,
// the width growing one code early. With clears it starts a new table before the table fills;
// without, it goes on with the full table.
std::vector<uint8_t> Lzw(const std::vector<uint8_t>& data, bool clears = true) {
    std::vector<uint8_t> out;
    // bits gathers the output; its low count bits are still unwritten. width is the current code
    // width.
    uint32_t bits = 0;
    // next is the encoder's next free code; decoderNext tracks the decoder's, which lags one code
    // behind.
    int count = 0, width = 9, decoderNext = 258, next = 258;
    bool first = true;
    // Maps a string, given as its prefix code plus one more byte, to its code.
    std::map<std::pair<int, uint8_t>, int> table;
    // The width follows the decoder, which adds its entry one code later than the encoder.
    const auto emit = [&](int code) {
        // Shifts the code in and writes each full byte, high bits first. Fewer than 8 bits stay
        // pending, so bits already written can safely be shifted out of the 32-bit value.
        bits = (bits << width) | static_cast<uint32_t>(code);
        for (count += width; count >= 8; count -= 8) out.push_back(uint8_t(bits >> (count - 8)));
        // A Clear is written at the old width; then both code counters restart at 258 with 9-bit
        // codes and an empty table.
        if (code == 256) {
            width = 9, decoderNext = next = 258, first = true;
            table.clear();
            return;
        }
        // The decoder adds no entry for the first code after a Clear. After that its next free
        // code rises with each code, and the width grows one code early, when that code reaches
        // 2^width - 1: 10 bits at 511. Growth stops at 12 bits, and counting stops once the table
        // is full.
        if (!first && decoderNext < 4096 && ++decoderNext >= (1 << width) - 1 && width < 12)
            ++width;
        first = false;
    };
    emit(256);
    // The code of the longest match so far, or -1 before the first byte.
    int string = -1;
    for (uint8_t c : data) {
        if (string < 0) {
            string = c;
            continue;
        }
        // A match extends the current string. On a miss, the string's code is written, the new
        // string takes the next code while the table has room, and the byte starts the next
        // string.
        const auto found = table.find({string, c});
        if (found != table.end()) {
            string = found->second;
            continue;
        }
        emit(string);
        if (next < 4096) table[{string, c}] = next++;
        // With clears, the table restarts when the next code reaches 4094, before it fills.
        // Without clears, nothing is added once code 4095 is taken and the full table is used as
        // it is.
        if (clears && next == 4094) emit(256);
        string = c;
    }
    // The last string, then EOI. Pending bits go left-aligned into a final byte padded with zeros.
    if (string >= 0) emit(string);
    emit(257);
    if (count > 0) out.push_back(uint8_t(bits << (8 - count)));
    return out;
}

// Samples of a w x h picture: runs along each row, which make long LZW strings, between noise,
// which makes short ones.
std::vector<uint8_t> Samples(uint32_t w, uint32_t h, uint32_t samples) {
    std::vector<uint8_t> s(size_t(w) * h * samples);
    uint32_t noise = 12345;
    for (size_t i = 0; i < s.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        const size_t pixel = i / samples;
        // Columns whose position mod 64 is below 40 take row x 7 + sample x 50, the same all along
        // a row. The rest take the high byte of a linear congruential sequence. Example: sample 1
        // of pixel (3, 2) is 2 x 7 + 50 = 64.
        s[i] =
            pixel % w % 64 < 40 ? uint8_t(pixel / w * 7 + i % samples * 50) : uint8_t(noise >> 24);
    }
    return s;
}

// Horizontal differences of the samples of each row.
std::vector<uint8_t> Differenced(std::vector<uint8_t> s, size_t rowBytes, size_t samples) {
    // Each row is walked backwards from its end, so every sample is reduced by the same sample of
    // the pixel before while that one still holds its original value. The first pixel of each row
    // is kept as it is.
    for (size_t row = 0; row < s.size(); row += rowBytes)
        for (size_t i = rowBytes - 1; i >= samples; --i)
            s[row + i] = uint8_t(s[row + i] - s[row + i - samples]);
    return s;
}

// One sample gives grey. Otherwise the first three samples are red, green and blue, and a fourth
// is ignored.
TRefImage ReferenceOf(const std::vector<uint8_t>& s, uint32_t w, uint32_t h, uint32_t samples) {
    TRefImage r{int(w), int(h), {}};
    for (size_t p = 0; p < size_t(w) * h; ++p) {
        const uint8_t* v = &s[p * samples];
        r.Pixels.push_back(samples == 1 ? Gray(v[0]) : PGColor(v[0], v[1], v[2]));
    }
    return r;
}

// How BlockFile writes the byte counts: exact, left out, only the first kept, halved, or 100000
// too large.
enum class TCounts { Exact, Missing, OneForAll, Short, PastTheEnd };

struct TBlockCase {
    const char* Name;
    // 5 selects LZW; 8 or 32946 selects Deflate.
    uint32_t Compression;
    uint32_t Width, Height, Samples;
    uint32_t RowsPerStrip; // 0: tiles of 16 x 16
    // Horizontal differencing before compression, declared with Predictor 2.
    bool Predictor;
    TCounts Counts;
    // Whether the LZW encoder restarts its table before the table fills.
    bool Clears = true;
    // Written to the Orientation tag only when it is not 1.
    uint32_t Orientation = 1;
};

// The picture of Samples in strips or tiles, each compressed on its own, the data last.
std::vector<uint8_t> BlockFile(const TBlockCase& c) {
    const std::vector<uint8_t> all = Samples(c.Width, c.Height, c.Samples);
    const bool tiled = c.RowsPerStrip == 0;
    // A tile is 16 x 16 pixels; a strip is the picture's full width and RowsPerStrip rows.
    const uint32_t blockWidth = tiled ? 16 : c.Width, blockRows = tiled ? 16 : c.RowsPerStrip;
    const size_t rowBytes = size_t(blockWidth) * c.Samples;
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets, counts;
    for (uint32_t top = 0; top < c.Height; top += blockRows)
        for (uint32_t left = 0; left < c.Width; left += blockWidth) {
            // Tiles are whole past the picture's edges; the last strip holds what is left.
            const uint32_t rows = tiled ? blockRows : std::min(blockRows, c.Height - top);
            // Zero-filled, so the parts of a tile past the picture's right or bottom edge hold
            // zero samples.
            std::vector<uint8_t> block(rowBytes * rows, 0);
            for (uint32_t y = top; y < top + rows && y < c.Height; ++y)
                for (uint32_t x = left; x < left + blockWidth && x < c.Width; ++x)
                    std::memcpy(&block[(y - top) * rowBytes + (x - left) * c.Samples],
                                &all[(size_t(y) * c.Width + x) * c.Samples], c.Samples);
            // Each block is differenced and compressed on its own. Compression 5 picks the LZW
            // encoder; any other value uses Deflated, which serves both 8 and 32946.
            if (c.Predictor) block = Differenced(block, rowBytes, c.Samples);
            block = c.Compression == 5 ? Lzw(block, c.Clears) : Deflated(block);
            // Offsets are relative to the data block; the builder adds the block's position.
            offsets.push_back(static_cast<uint32_t>(data.size()));
            counts.push_back(static_cast<uint32_t>(block.size()));
            data.insert(data.end(), block.begin(), block.end());
        }
    for (uint32_t& n : counts)
        n = c.Counts == TCounts::Short ? n / 2 : c.Counts == TCounts::PastTheEnd ? n + 100000 : n;
    // OneForAll keeps only the first count, however many blocks there are.
    if (c.Counts == TCounts::OneForAll) counts.resize(1);
    // Photometric 1 (grey) for one sample and 2 (RGB) otherwise; a fourth sample is extra.
    TTiffBuilder b = Image(c.Width, c.Height, 8, c.Samples == 1 ? 1 : 2, data).DataLast();
    b.Set(259, tShort, {c.Compression}).Set(277, tShort, {c.Samples});
    b.Set(258, tShort, std::vector<uint32_t>(c.Samples, 8));
    if (c.Predictor) b.Set(317, tShort, {2});
    if (c.Orientation != 1) b.Set(274, tShort, {c.Orientation});
    const uint16_t offsetsTag = tiled ? 324 : 273, countsTag = tiled ? 325 : 279;
    // Image's single-strip entries are dropped, and the block offsets go under StripOffsets or
    // TileOffsets.
    b.Remove(273).Remove(279).Set(offsetsTag, tLong, offsets);
    if (c.Counts != TCounts::Missing) b.Set(countsTag, tLong, counts);
    // Tiled files drop RowsPerStrip and set TileWidth (322) and TileLength (323) to 16.
    if (tiled)
        b.Remove(278).Set(322, tShort, {16}).Set(323, tShort, {16});
    else
        b.Set(278, tLong, {c.RowsPerStrip});
    return b.Bytes();
}

void PrintTo(const TBlockCase& c, std::ostream* out) {
    *out << c.Name;
}

class TiffBlocks : public ::testing::TestWithParam<TBlockCase> {};

// Counts are hints for taking a block whole: wrong or missing ones must not change the pixels,
// from memory or from a file.
TEST_P(TiffBlocks, DecodeToThePixelsTheyWereMadeFrom) {
    const TBlockCase& c = GetParam();
    const std::vector<uint8_t> file = BlockFile(c);
    const TRefImage expected =
        ReferenceOf(Samples(c.Width, c.Height, c.Samples), c.Width, c.Height, c.Samples);
    // Only the load from memory raises on warnings. The load from a file must give the same pixels
    // when the data comes from disk.
    TPixelGraphic fromMemory;
    fromMemory.SetReadWarningAction(pgwaRaise);
    Load(file, fromMemory);
    EXPECT_TRUE(SamePixels(fromMemory, expected));
    TTempDir dir;
    WriteFileBytes(dir / "blocks.tif", file);
    TPixelGraphic fromFile;
    fromFile.LoadFromFile(dir / "blocks.tif");
    EXPECT_TRUE(SamePixels(fromFile, expected));
}

const TBlockCase blockCases[] = {
    // Over 64 KB with a table cleared now and then: the handed-out output is dropped as it goes.
    {"lzw_rgb_one_strip", 5, 203, 150, 3, 150, true, TCounts::Exact},
    {"lzw_table_full_without_clears", 5, 203, 150, 3, 150, false, TCounts::Exact, false},
    {"lzw_gray_strips_of_7_rows_the_last_partial", 5, 61, 40, 1, 7, true, TCounts::Missing},
    {"lzw_rgba_tiles", 5, 37, 23, 4, 0, true, TCounts::Exact},
    {"deflate_rgb_strips_of_one_row", 8, 203, 30, 3, 1, true, TCounts::Exact},
    {"deflate_rgb_strips_of_7_rows_the_last_partial", 8, 203, 30, 3, 7, true, TCounts::Exact},
    {"deflate_gray_odd_width", 32946, 61, 40, 1, 5, true, TCounts::Exact},
    {"deflate_rgba_tiles", 8, 37, 23, 4, 0, true, TCounts::Exact},
    {"deflate_rgb_tiles_without_predictor", 8, 37, 23, 3, 0, false, TCounts::Exact},
    {"deflate_without_counts", 8, 203, 30, 3, 7, true, TCounts::Missing},
    {"deflate_one_count_for_many_strips", 8, 203, 30, 3, 7, true, TCounts::OneForAll},
    {"deflate_counts_too_short", 8, 203, 30, 3, 7, true, TCounts::Short},
    {"deflate_one_row_counts_too_short", 8, 203, 30, 3, 1, true, TCounts::Short},
    {"deflate_counts_past_the_end", 8, 203, 30, 3, 7, true, TCounts::PastTheEnd},
    {"deflate_tile_counts_past_the_end", 8, 37, 23, 3, 0, true, TCounts::PastTheEnd},
};

INSTANTIATE_TEST_SUITE_P(Tiff, TiffBlocks, ::testing::ValuesIn(blockCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TiffReader, DeflateStripsLongerOrShorterThanTheirRows) {
    // Three by two grey, with the byte counts right; a strip of the whole picture or of one row.
    struct Case {
        const char* Name;
        uint32_t RowsPerStrip;
        std::vector<uint8_t> Strip; // inflated; each strip the same
        const char* Error;
        std::vector<uint32_t> Row0;
    };
    const Case cases[] = {
        {"longer, one strip", 2, {9, 8, 7, 6, 5, 4, 3, 2}, "", {Gray(9), Gray(8), Gray(7)}},
        {"longer, a row a strip", 1, {9, 8, 7, 6}, "", {Gray(9), Gray(8), Gray(7)}},
        {"shorter, one strip",
         2,
         {9, 8, 7, 6},
         "TIFF: Unexpected end of file",
         {Gray(9), Gray(8), Gray(7)}},
        {"shorter, a row a strip",
         1,
         {9, 8},
         "TIFF: Unexpected end of file",
         {Gray(9), Gray(8), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Byte counts match the deflated size. Strips that inflate to more bytes than their rows
        // need load without error; strips that inflate to fewer keep what they have and report end
        // of file. In the last case each one-row strip inflates to 9, 8, so row 0 ends in a black
        // pixel.
        const std::vector<uint8_t> strip = Deflated(c.Strip);
        std::vector<uint8_t> data = strip;
        if (c.RowsPerStrip == 1) data.insert(data.end(), strip.begin(), strip.end());
        const auto size = static_cast<uint32_t>(strip.size());
        TTiffBuilder file = Gray8(3, 2, data).Set(259, tShort, {8});
        if (c.RowsPerStrip == 1)
            file.Set(278, tLong, {1}).Set(273, tLong, {0, size}).Set(279, tLong, {size, size});
        TPixelGraphic image;
        EXPECT_EQ(LoadError(file.Bytes(), image), c.Error);
        // The picture keeps both rows even when the load fails.
        ASSERT_EQ(image.Height(), 2);
        EXPECT_EQ(RowColors(image, 0), c.Row0);
    }
}

// Tiles of 16 x 16 over a w x h grey picture whose pixel (x, y) is x + 20 y; the parts of the
// tiles past the picture's edges hold 0xEE.
TTiffBuilder Tiled(uint32_t w, uint32_t h) {
    // Tiles across and down are rounded up; 17 x 2 needs two tiles across and one down.
    const uint32_t across = (w + 15) / 16, down = (h + 15) / 16;
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets, counts;
    for (uint32_t ty = 0; ty < down; ++ty)
        for (uint32_t tx = 0; tx < across; ++tx) {
            offsets.push_back(static_cast<uint32_t>(data.size()));
            // Each uncompressed tile is 256 bytes, and its count is exact.
            counts.push_back(256);
            for (uint32_t y = ty * 16; y < ty * 16 + 16; ++y)
                for (uint32_t x = tx * 16; x < tx * 16 + 16; ++x)
                    data.push_back(x < w && y < h ? static_cast<uint8_t>(x + 20 * y) : 0xEE);
        }
    TTiffBuilder b = Gray8(w, h, data);
    // Tiled files carry no strip entries; TileOffsets (324) and TileByteCounts (325) take their
    // place.
    b.Remove(273).Remove(278).Remove(279);
    return b.Set(322, tShort, {16})
        .Set(323, tShort, {16})
        .Set(324, tLong, offsets)
        .Set(325, tLong, counts);
}

TEST(TiffReader, TilesFillThePictureAndTheirEdgesAreDropped) {
    // 17 x 2 leaves most of the second tile past both edges, 16 x 16 fills exactly one tile, and 5
    // x 33 needs three tiles down. The padding 0xEE must never show. Values pass 255, so the
    // expected pixels are masked to a byte.
    for (const auto& [w, h] : {std::pair{17u, 2u}, std::pair{16u, 16u}, std::pair{5u, 33u}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        TPixelGraphic image;
        image.SetReadWarningAction(pgwaRaise);
        Load(Tiled(w, h).Bytes(), image);
        ASSERT_EQ(image.Width(), int(w));
        ASSERT_EQ(image.Height(), int(h));
        TRefImage expected{int(w), int(h), {}};
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) expected.Pixels.push_back(Gray((x + 20 * y) & 0xFF));
        EXPECT_TRUE(SamePixels(image, expected));
    }
}

TEST(TiffReader, RefusesTilesThatDoNotFitThePicture) {
    // A tile width of 17 or 0 and a tile length of 8 or none are refused. One offset, or none,
    // where 17 x 2 needs two tiles does not match tiles across times tiles down.
    const std::pair<TTiffBuilder, std::string> cases[] = {
        {Tiled(17, 2).Set(322, tShort, {17}), "TIFF: TileWidth invalid"},
        {Tiled(17, 2).Set(322, tShort, {0}), "TIFF: TileWidth invalid"},
        {Tiled(17, 2).Set(323, tShort, {8}), "TIFF: TileLength invalid"},
        {Tiled(17, 2).Remove(323), "TIFF: TileLength invalid"},
        {Tiled(17, 2).Set(324, tLong, {0}), "TIFF: NumTileOffsets<>TilesAcross*TilesDown"},
        {Tiled(17, 2).Remove(324), "TIFF: NumTileOffsets<>TilesAcross*TilesDown"},
        // One tile 2^31 pixels wide over a picture of one pixel: a row of tiles the file's
        // bytes could never fill.
        {Tiled(1, 1).Set(322, tLong, {0x80000000}), "TIFF: Unexpected end of file"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(LoadError(file.Bytes()), message);
    }
}

TEST(TiffReader, ARowOfTilesPassesThePixelLimit) {
    // A picture of 1 x 16 pixels in one deflated tile 4096 pixels wide: the picture fits a limit
    // of 100 pixels, the row of tiles decoded for it does not.
    TTiffBuilder file = Tiled(1, 16);
    // A deflated 4096 x 16 tile of 7s replaces the data; TileWidth becomes 4096 with a single
    // offset, and compression is Deflate.
    file.Data(Deflated(std::vector<uint8_t>(4096 * 16, 7)))
        .Set(322, tShort, {4096})
        .Set(324, tLong, {0})
        .Set(259, tShort, {8});
    TPixelGraphic image;
    TPGCallOptions limited;
    limited.PixelLimit = 100;
    image.SetCallOptions(limited);
    // With the limit, the decoded row of tiles (4096 x 16 = 65536 pixels) exceeds 100 and the tile
    // width is refused. With default options the same file loads and shows its single pixel
    // column.
    EXPECT_EQ(LoadError(file.Bytes(), image), "TIFF: TileWidth invalid");
    image.SetCallOptions({});
    Load(file.Bytes(), image);
    EXPECT_EQ(RowColors(image, 15), std::vector<uint32_t>{Gray(7)});
}

// A 3 x 2 picture stored with each orientation: upright, row by row, the stored pixel numbers
// (1 2 3 / 4 5 6 as stored).
struct TOrientationCase {
    int Orientation;
    // The size of the upright picture; orientations 5 to 8 swap width and height.
    int Width, Height;
    std::vector<int> Upright;
};

// Example: orientation 6 turns the stored 1 2 3 / 4 5 6 a quarter clockwise into 4 1 / 5 2 / 6 3.
const TOrientationCase orientationCases[] = {{1, 3, 2, {1, 2, 3, 4, 5, 6}},
                                             {2, 3, 2, {3, 2, 1, 6, 5, 4}},
                                             {3, 3, 2, {6, 5, 4, 3, 2, 1}},
                                             {4, 3, 2, {4, 5, 6, 1, 2, 3}},
                                             {5, 2, 3, {1, 4, 2, 5, 3, 6}},
                                             {6, 2, 3, {4, 1, 5, 2, 6, 3}},
                                             {7, 2, 3, {6, 3, 5, 2, 4, 1}},
                                             {8, 2, 3, {3, 6, 2, 5, 1, 4}},
                                             // Values outside 1..8 leave the picture as stored.
                                             {9, 3, 2, {1, 2, 3, 4, 5, 6}},
                                             {0, 3, 2, {1, 2, 3, 4, 5, 6}}};

// Every orientation is applied to four storage forms. Both the upright picture and the size
// GetInfo reports must follow the tag.
TEST(TiffReader, TheOrientationTagTurnsThePictureUprightInEveryFormat) {
    // Stored pixel n of each form, and the file holding 1 2 3 / 4 5 6 in it.
    struct Form {
        const char* Name;
        TTiffBuilder File;
        std::function<uint32_t(int)> Colour;
    };
    const uint32_t white = 0xFFFFFF;
    // 4-bit rows of three samples take two bytes each, 0x12 0x30 and 0x45 0x60, the last nibble
    // being padding. The 1-bit rows 0x80 and 0x60 use their high three bits, and with BlackIsZero
    // stored pixels 1, 5 and 6 are white.
    const Form forms[] = {
        {"8-bit grey", Gray8(3, 2, {10, 20, 30, 40, 50, 60}),
         [](int n) { return Gray(10 * uint32_t(n)); }},
        {"4-bit grey", Image(3, 2, 4, 1, {0x12, 0x30, 0x45, 0x60}),
         [](int n) { return Gray(17 * uint32_t(n)); }},
        // 1 0 0 / 0 1 1
        {"1-bit", Image(3, 2, 1, 1, {0x80, 0x60}),
         [&](int n) { return n == 1 || n >= 5 ? white : 0u; }},
        {"RGB",
         Image(3, 2, 8, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})
             .Set(277, tShort, {3}),
         [](int n) { return PGColor(3 * n - 2, 3 * n - 1, 3 * n); }},
    };
    for (const Form& f : forms)
        for (const TOrientationCase& c : orientationCases) {
            SCOPED_TRACE(std::string(f.Name) + ", orientation " + std::to_string(c.Orientation));
            // The forms are const, so each case sets the Orientation tag on a copy.
            TTiffBuilder file = f.File;
            const std::vector<uint8_t> bytes =
                file.Set(274, tShort, {static_cast<uint32_t>(c.Orientation)}).Bytes();
            TPixelGraphic image;
            Load(bytes, image);
            TRefImage expected{c.Width, c.Height, {}};
            for (int n : c.Upright) expected.Pixels.push_back(f.Colour(n));
            EXPECT_TRUE(SamePixels(image, expected));
            TPGImageInfo info;
            TMemoryStream stream(bytes);
            TTIFFileFormatReader().GetInfo(stream, 0, info);
            EXPECT_EQ(info.Width, c.Width);
            EXPECT_EQ(info.Height, c.Height);
        }
}

// The segments of a JPEG stream, each from its marker to the next one; the entropy-coded data
// stays with the scan header before it.
std::vector<std::vector<uint8_t>> Segments(const std::vector<uint8_t>& jpeg) {
    // The start marker is a segment of its own, two bytes long.
    std::vector<std::vector<uint8_t>> out = {{jpeg[0], jpeg[1]}};
    size_t at = 2;
    while (at < jpeg.size()) {
        const uint8_t marker = jpeg[at + 1];
        // A marker segment's length, big-endian after the marker, counts itself but not the
        // marker. The scan (0xDA) takes everything to the end, its entropy-coded data and the end
        // marker included.
        const size_t end =
            marker == 0xDA ? jpeg.size() : at + 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
        out.emplace_back(jpeg.begin() + long(at), jpeg.begin() + long(end));
        at = end;
    }
    return out;
}

// An 8-bit grey picture with values x x 30 + y x 7, cut to a byte, written by the library's JPEG
// writer.
std::vector<uint8_t> WrittenJpeg(int w, int h) {
    TPixelGraphic picture;
    picture.SetSizeAndFormat(w, h, pf8Bit);
    picture.SetPaletteIdent(pGray256);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.ScanLine(y)[x] = static_cast<uint8_t>(x * 30 + y * 7);
    TMemoryStream out;
    TJPGFileFormatWriter().WriteImage(out, picture);
    return out.Data();
}

TEST(TiffReader, JpegStripsTakeTheirTablesFromJPEGTables) {
    // The writer's stream split as TIFF writers split it: quantisation and Huffman tables in
    // JPEGTables, the rest in the strip.
    const std::vector<uint8_t> whole = WrittenJpeg(8, 8);
    std::vector<uint8_t> tables = {0xFF, 0xD8}, strip = {0xFF, 0xD8};
    for (const std::vector<uint8_t>& segment : Segments(whole)) {
        if (segment.size() < 4) continue; // the start marker
        // DQT (0xDB) and DHT (0xC4) segments form JPEGTables, framed by start and end markers.
        // Every other segment, the scan included, forms the strip.
        const bool table = segment[1] == 0xDB || segment[1] == 0xC4;
        std::vector<uint8_t>& to = table ? tables : strip;
        to.insert(to.end(), segment.begin(), segment.end());
    }
    tables.insert(tables.end(), {0xFF, 0xD9});
    TPixelGraphic direct;
    TMemoryStream jpeg(whole);
    // The whole stream, read by the JPEG reader, gives the pixels the TIFF strip must reproduce.
    TJPGFileFormatReader().ReadImage(jpeg, direct, 0);

    TTiffBuilder file = Gray8(8, 8, strip);
    // Compression 7 is the JPEG form read here; 6 is among the compressions refused as
    // unsupported.
    file.Set(259, tShort, {7});
    TPixelGraphic image;
    // Without the tables the strip cannot be decoded.
    EXPECT_EQ(ErrorOf<EPGTIFFileFormatReader>([&] { Load(file.Bytes(), image); }),
              "TIFF (JPEG): Quantization table 0x00 was not defined");
    // Each byte becomes one UNDEFINED value of tag 347.
    std::vector<uint32_t> tableValues(tables.begin(), tables.end());
    Load(file.Set(347, tUndefined, tableValues).Bytes(), image);
    EXPECT_TRUE(SamePixels(image, ToReference(direct)));
}

TEST(TiffReader, JpegStripsOfAnotherSizeAreRefusedBeforeDecoding) {
    const std::string size = "TIFF (JPEG): size of a JPEG strip or tile invalid";
    const std::pair<TTiffBuilder, std::string> cases[] = {
        {Gray8(16, 8, WrittenJpeg(8, 8)), size},
        {Gray8(8, 4, WrittenJpeg(8, 8)), size},
        // Three samples declared for a grey stream.
        {Image(8, 8, 8, 2, WrittenJpeg(8, 8)).Set(277, tShort, {3}), size},
        {Gray8(8, 8, {0xFF, 0xD8, 0xFF}), "TIFF (JPEG): Premature end of JPEG file"},
    };
    // An 8 x 8 stream declared as 16 x 8, as 8 x 4 or with three samples is refused by its size. A
    // stream that stops after its start marker and one more byte fails in the JPEG decoder.
    for (const auto& [builder, message] : cases) {
        SCOPED_TRACE(message);
        TTiffBuilder file = builder;
        EXPECT_EQ(LoadError(file.Set(259, tShort, {7}).Bytes()), message);
    }
}

TEST(TiffReader, DamagedCompressedDataIsRefused) {
    // Code 300 arrives right after a Clear, when the table holds no code above 257. The Deflate
    // case is a zlib header followed by bytes that are not valid deflate data.
    const std::pair<uint32_t, std::vector<uint8_t>> cases[] = {
        {5, Lzw9({256, 300})}, // a code the table does not hold yet
        {8, {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF}}};
    const char* messages[] = {"TIFF: LZW code invalid", "TIFF: Deflate data invalid"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(messages[i]);
        EXPECT_EQ(
            LoadError(Gray8(3, 1, cases[i].second).Set(259, tShort, {cases[i].first}).Bytes()),
            messages[i]);
    }
}

// Compression 32773 is PackBits. A header byte n from 0 to 127 is a literal of n + 1 bytes, -127
// to -1 a run of 1 - n copies, and -128 is skipped. So 0xFD (-3) is four 7s, 0xFF (-1) two 9s, and
// 0xF9 (-7) eight 3s, of which the one-row strip uses four.
TEST(TiffReader, PackBitsRunsCrossRowsButNotStrips) {
    struct Case {
        const char* Name;
        TTiffBuilder File;
        std::vector<uint32_t> Row0, Row1;
    };
    const Case cases[] = {
        // A skipped -128, a literal of 2, a run of 4 over the row end, a literal of 2.
        {"a run over the row end",
         Gray8(4, 2, {0x80, 0x01, 1, 2, 0xFD, 7, 0x01, 5, 6}),
         {Gray(1), Gray(2), Gray(7), Gray(7)},
         {Gray(7), Gray(7), Gray(5), Gray(6)}},
        {"a literal over the row end",
         Gray8(4, 2, {0x05, 1, 2, 3, 4, 5, 6, 0xFF, 9}),
         {Gray(1), Gray(2), Gray(3), Gray(4)},
         {Gray(5), Gray(6), Gray(9), Gray(9)}},
        // Strips of one row: what the first strip's run has left is not carried into the next.
        {"each strip starts afresh",
         Gray8(4, 2, {0xF9, 3, 0x03, 1, 2, 3, 4}).Set(273, tLong, {0, 2}).Set(278, tLong, {1}),
         {Gray(3), Gray(3), Gray(3), Gray(3)},
         {Gray(1), Gray(2), Gray(3), Gray(4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic image;
        image.SetReadWarningAction(pgwaRaise);
        TTiffBuilder file = c.File;
        Load(file.Set(259, tShort, {32773}).Bytes(), image);
        EXPECT_EQ(RowColors(image, 0), c.Row0);
        EXPECT_EQ(RowColors(image, 1), c.Row1);
    }
}

TEST(TiffReader, SingleStripWithTooFewRowsWarnsAsTheImageSays) {
    // RowsPerStrip 1 for 3 rows in one strip: the strip then holds the whole image.
    const auto bytes = Gray8(2, 3, {1, 2, 3, 4, 5, 6}).Set(278, tLong, {1}).Bytes();
    // A strip count that does not match the rows refuses a file with several strips; with a single
    // strip it is only a warning.
    const std::string text = "NumStripOffsets<>(ImageLength+RowsPerStrip-1) div RowsPerStrip";
    struct Case {
        TPGWarningAction Action;
        bool Answer;
        std::string Error;
        int Boxes;
    };
    // Ignore shows no box. OK and OK-Cancel show one and carry on, unless OK-Cancel is answered
    // false, which raises the warning text. Raise raises without a box.
    const Case cases[] = {{pgwaIgnore, true, "", 0},
                          {pgwaOKBox, true, "", 1},
                          {pgwaOKCancelBox, true, "", 1},
                          {pgwaOKCancelBox, false, "TIFF: " + text, 1},
                          {pgwaRaise, true, "TIFF: " + text, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Action));
        int boxes = 0;
        SetPGWarningBox([&](const std::string& caption, const std::string& shown, bool withCancel) {
            ++boxes;
            EXPECT_EQ(caption, "TIFF-Warning");
            EXPECT_EQ(shown, "TIFF: " + text);
            EXPECT_EQ(withCancel, c.Action == pgwaOKCancelBox);
            return c.Answer;
        });
        TPixelGraphic image;
        image.SetReadWarningAction(c.Action);
        EXPECT_EQ(LoadError(bytes, image), c.Error);
        EXPECT_EQ(boxes, c.Boxes);
        if (c.Error.empty()) {
            EXPECT_EQ(RowColors(image, 2), (std::vector<uint32_t>{Gray(5), Gray(6)}));
        }
    }
    // Clears the box handler, so later tests do not call this lambda, whose captures no longer
    // exist.
    SetPGWarningBox(nullptr);
}

// max is the 23 rows, and each row reports its index once. An abort at step 5 keeps rows 0 to 5
// and leaves row 6 black; the start and end events still come once each. The load is not wrapped,
// so an abort must raise no exception.
TEST(TiffReader, ReportsEveryRowAndStopsOnAbort) {
    const TRefImage reference = LoadReferencePPM(TestData("tiff/rgb-lzw-2-strips.ppm"));
    for (int abortAt : {-1, 5}) {
        SCOPED_TRACE(abortAt);
        TPixelGraphic image;
        std::vector<int> steps;
        int starts = 0, ends = 0;
        image.OnProgressStart = [&](TPixelGraphic&) { ++starts; };
        image.OnProgressEnd = [&](TPixelGraphic&) { ++ends; };
        image.OnProgress = [&](TPixelGraphic&, int step, int max, bool& abort) {
            EXPECT_EQ(max, 23);
            steps.push_back(step);
            abort = step == abortAt;
        };
        image.LoadFromFile(TestData("tiff/rgb-lzw-2-strips.tif"));
        const int rows = abortAt < 0 ? 23 : abortAt + 1;
        ASSERT_EQ(steps.size(), static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i) EXPECT_EQ(steps[i], i);
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(ends, 1);
        for (int x = 0; x < 37; ++x) {
            EXPECT_EQ(image.GetPixelColor(x, rows - 1), reference.At(x, rows - 1));
            if (rows < 23) {
                EXPECT_EQ(image.GetPixelColor(x, rows), 0u);
            }
        }
    }
}

// The upright picture of a stored one whose orientation exchanges the axes: 5 transposes, 6
// turns a quarter clockwise, 7 transverses, 8 turns a quarter anticlockwise.
TRefImage Upright(const TRefImage& stored, int orientation) {
    const int w = stored.Width, h = stored.Height;
    // Width and height swap. Example for 6: upright pixel (x, y) is stored (y, h - 1 - x), so the
    // upright top row is the stored first column read from the bottom up.
    TRefImage upright{h, w, {}};
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x)
            upright.Pixels.push_back(orientation == 5   ? stored.At(y, x)
                                     : orientation == 6 ? stored.At(y, h - 1 - x)
                                     : orientation == 7 ? stored.At(w - 1 - y, h - 1 - x)
                                                        : stored.At(w - 1 - y, x));
    return upright;
}

// Sideways pictures taller than the band of rows the reader turns at a time, from strips and
// from tiles; an abort part way shows the rows read, turned, and black where no row came.
TEST(TiffReader, SidewaysPicturesTurnABandAtATime) {
    for (uint32_t rowsPerStrip : {7u, 0u})
        for (uint32_t orientation : {5u, 6u, 7u, 8u}) {
            SCOPED_TRACE(testing::Message()
                         << "rows per strip " << rowsPerStrip << ", orientation " << orientation);
            // 37 x 75 RGB, Deflate without predictor, exact counts; a rowsPerStrip of 0 gives
            // tiles.
            const TBlockCase c{"",   8,          37, 75, 3, rowsPerStrip, false, TCounts::Exact,
                               true, orientation};
            const std::vector<uint8_t> file = BlockFile(c);
            const TRefImage stored = ReferenceOf(Samples(37, 75, 3), 37, 75, 3);
            TPixelGraphic image;
            Load(file, image);
            EXPECT_TRUE(SamePixels(image, Upright(stored, int(orientation))));

            // Stopped in the second band; tiles report once per row of tiles, 16 rows.
            const int lastRead = rowsPerStrip ? 40 : 47;
            TPixelGraphic cut;
            cut.OnProgress = [&](TPixelGraphic&, int step, int, bool& abort) {
                abort = step >= 40;
            };
            Load(file, cut);
            // Rows 0 to lastRead are kept. Later stored rows are set to black before the copy is
            // turned like the full picture.
            TRefImage partial = stored;
            for (int y = lastRead + 1; y < 75; ++y)
                for (int x = 0; x < 37; ++x) partial.Pixels[size_t(y) * 37 + x] = 0;
            EXPECT_TRUE(SamePixels(cut, Upright(partial, int(orientation))));
        }
}

// ---------------------------------------------------------------------------------------------
// Writer

struct TEntry {
    uint16_t Type;
    uint32_t Count;
    std::vector<uint32_t> Values;
};

// The entries of a little-endian file's first directory, in file order.
std::vector<std::pair<uint16_t, TEntry>> ReadDirectory(const std::vector<uint8_t>& f) {
    std::vector<std::pair<uint16_t, TEntry>> entries;
    // Reads little-endian only; the directory offset is in bytes 4 to 7.
    const uint8_t* ifd = f.data() + GetLE32(&f[4]);
    for (int i = 0; i < GetLE16(ifd); ++i) {
        const uint8_t* e = ifd + 2 + 12 * i;
        TEntry entry{GetLE16(e + 2), GetLE32(e + 4), {}};
        const int size = entry.Type == tShort ? 2 : 4;
        const uint32_t n = entry.Count * (entry.Type == tRational ? 2 : 1);
        // SHORT values are read as 2 bytes and any other type as 4, which covers LONG and both
        // halves of a RATIONAL. Fields of up to four bytes are read from the entry, longer ones
        // from their offset, which must be even.
        const uint8_t* p = n * size <= 4 ? e + 8 : f.data() + GetLE32(e + 8);
        if (n * size > 4) {
            EXPECT_EQ(GetLE32(e + 8) % 2, 0u) << "odd value offset";
        }
        for (uint32_t k = 0; k < n; ++k)
            entry.Values.push_back(size == 2 ? GetLE16(p + 2 * k) : GetLE32(p + 4 * k));
        entries.emplace_back(GetLE16(e), std::move(entry));
    }
    return entries;
}

// A tag given twice keeps its last entry.
std::map<uint16_t, TEntry> DirectoryMap(const std::vector<uint8_t>& file) {
    std::map<uint16_t, TEntry> map;
    for (auto& [tag, entry] : ReadDirectory(file)) map[tag] = entry;
    return map;
}

// Images of every class the writer stores, 13 x 7 so rows end in partial bytes.
std::unique_ptr<TPixelGraphic> Pattern(uint8_t format, TPaletteIdent ident, int paletteCount = 0) {
    auto image = std::make_unique<TPixelGraphic>();
    image->SetSizeAndFormat(13, 7, format);
    // With paletteCount the palette is set entry by entry, entry 0 white. Otherwise images that
    // are not true colour take the given identity.
    if (paletteCount > 0) {
        image->SetPaletteCount(paletteCount);
        for (int i = 0; i < paletteCount; ++i)
            image->SetPaletteEntry(i, i == 0 ? PGColor(255, 255, 255)
                                             : PGColor(i * 37, 250 - i * 9, i * 5 + 1));
    } else if (format != pf24Bit) {
        image->SetPaletteIdent(ident);
    }
    // span is how many indices the pixels cycle through: the palette count, the identity's colour
    // count, or 0 for true colour, which gets computed colours instead. Example: with 12 entries
    // pixel (2, 1) is index (6 + 5) mod 12 = 11.
    const uint32_t span = paletteCount > 0    ? paletteCount
                          : format == pf24Bit ? 0
                                              : image->ColorCount();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            image->SetPixel(x, y,
                            span ? (x * 3 + y * 5) % span
                                 : PGColor(x * 19, y * 36, (x * y * 7) % 256 ^ 255));
    image->ClassifyPalette();
    return image;
}

struct TWriterCase {
    const char* Name;
    uint8_t Format;
    TPaletteIdent Ident;
    int PaletteCount;
    // The photometric the writer must choose: 1 BlackIsZero, 2 RGB, 3 palette.
    uint32_t Photometric;
    std::vector<uint32_t> BitsPerSample;
};

// The 16 system colours and the palettes of 12 and 200 entries must be written as palette images;
// the grey and black-and-white identities as BlackIsZero.
const TWriterCase writerCases[] = {
    {"black_and_white", pf1Bit, pBlackWhite, 0, 1, {1}},
    {"gray16", pf4Bit, pGray16, 0, 1, {4}},
    {"sys16", pf4Bit, pSys16, 0, 3, {4}},
    {"colors16_of_12_entries", pf4Bit, pUnknown, 12, 3, {4}},
    {"gray256", pf8Bit, pGray256, 0, 1, {8}},
    {"colors256_of_200_entries", pf8Bit, pUnknown, 200, 3, {8}},
    {"true_color", pf24Bit, pTrueColor, 0, 2, {8, 8, 8}},
};

void PrintTo(const TWriterCase& c, std::ostream* out) {
    *out << c.Name;
}

class TiffWriter : public ::testing::TestWithParam<TWriterCase> {
protected:
    std::vector<uint8_t> Written(TPixelGraphic& image) {
        TMemoryStream stream;
        image.SaveToStreamAs(stream, "tif");
        return stream.Data();
    }
};

TEST_P(TiffWriter, RoundTripsWithTheExpectedDirectory) {
    const TWriterCase& c = GetParam();
    auto image = Pattern(c.Format, c.Ident, c.PaletteCount);
    ASSERT_EQ(image->PaletteIdent(), c.Ident);
    const std::vector<uint8_t> file = Written(*image);
    ASSERT_GE(file.size(), 8u);
    // II, 42 and directory offset 8: the directory follows the header directly.
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
              (std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0}));

    std::vector<uint16_t> tags;
    for (const auto& [tag, entry] : ReadDirectory(file)) tags.push_back(tag);
    std::vector<uint16_t> expectedTags = {254, 256, 257, 258, 259, 262, 273,
                                          277, 278, 279, 282, 283, 296};
    if (c.Photometric == 3) expectedTags.push_back(320);
    // Tags must come in ascending order, with ColorMap (320) only for palette images.
    EXPECT_EQ(tags, expectedTags);

    auto d = DirectoryMap(file);
    // NewSubfileType 0, no compression, 300/1 in both resolutions, and ResolutionUnit 2 (inch).
    EXPECT_EQ(d[254].Values, std::vector<uint32_t>{0});
    EXPECT_EQ(d[256].Values, std::vector<uint32_t>{13});
    EXPECT_EQ(d[257].Values, std::vector<uint32_t>{7});
    EXPECT_EQ(d[258].Values, c.BitsPerSample);
    EXPECT_EQ(d[259].Values, std::vector<uint32_t>{1});
    EXPECT_EQ(d[262].Values, std::vector<uint32_t>{c.Photometric});
    EXPECT_EQ(d[277].Values, std::vector<uint32_t>{static_cast<uint32_t>(c.BitsPerSample.size())});
    EXPECT_EQ(d[282].Values, (std::vector<uint32_t>{300, 1}));
    EXPECT_EQ(d[283].Values, (std::vector<uint32_t>{300, 1}));
    EXPECT_EQ(d[296].Values, std::vector<uint32_t>{2});
    if (c.Photometric == 3) {
        // The map holds 2^bits entries per channel, red, green and blue in turn. Each 8-bit
        // channel is multiplied by 257, so 255 becomes 65535, and entries past the palette are
        // zero. A 4-bit image gives 3 x 16 = 48 values.
        const size_t n = size_t(1) << c.BitsPerSample[0];
        const std::vector<uint32_t>& map = d[320].Values;
        ASSERT_EQ(map.size(), 3 * n);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t color = i < size_t(image->PaletteCount()) ? image->Palette()[i] : 0;
            EXPECT_EQ(map[i], PGRed(color) * 257u) << i;
            EXPECT_EQ(map[n + i], PGGreen(color) * 257u) << i;
            EXPECT_EQ(map[2 * n + i], PGBlue(color) * 257u) << i;
        }
    }

    TPixelGraphic back;
    back.SetReadWarningAction(pgwaRaise);
    Load(file, back);
    EXPECT_TRUE(SamePixels(back, ToReference(*image)));
    EXPECT_EQ(back.PixelFormat(), c.Format);
}

TEST_P(TiffWriter, OtherDecodersSeeTheSamePixelsAndNoWarnings) {
    // Skipped unless all five tools are installed. netpbm's output is brought to PPM at maxval 255
    // by ppmtoppm and pamdepth, and ImageMagick's by -depth 8. Both must equal the pixels written,
    // and tiffinfo must print nothing on its error output.
    for (const char* tool : {"tifftopnm", "tiffinfo", "ppmtoppm", "pamdepth", "/usr/bin/convert"})
        if (!ToolAvailable(tool)) GTEST_SKIP() << tool << " is not installed";
    auto image = Pattern(GetParam().Format, GetParam().Ident, GetParam().PaletteCount);
    TTempDir dir;
    const auto tif = dir / "image.tif";
    WriteFileBytes(tif, Written(*image));
    const TRefImage ours = ToReference(*image);
    const std::string t = "'" + tif.string() + "'";
    ASSERT_EQ(RunCommand("tifftopnm " + t + " 2>/dev/null | ppmtoppm | pamdepth 255 >'" +
                         (dir / "netpbm.ppm").string() + "'"),
              0);
    ASSERT_EQ(
        RunCommand("/usr/bin/convert " + t + " -depth 8 'ppm:" + (dir / "im.ppm").string() + "'"),
        0);
    for (const char* decoded : {"netpbm.ppm", "im.ppm"}) {
        SCOPED_TRACE(decoded);
        const TRefImage theirs = LoadReferencePPM(dir / decoded);
        EXPECT_EQ(theirs.Width, ours.Width);
        EXPECT_EQ(theirs.Height, ours.Height);
        EXPECT_EQ(theirs.Pixels, ours.Pixels);
    }
    ASSERT_EQ(RunCommand("tiffinfo " + t + " >/dev/null 2>'" + (dir / "err").string() + "'"), 0);
    const std::vector<uint8_t> warnings = ReadFileBytes(dir / "err");
    EXPECT_TRUE(warnings.empty()) << std::string(warnings.begin(), warnings.end());
}

INSTANTIATE_TEST_SUITE_P(Tiff, TiffWriter, ::testing::ValuesIn(writerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TiffWriterStrips, RowsPerStripFollowTheRowSize) {
    struct Case {
        int Width, Height;
        uint32_t RowsPerStrip;
        size_t Strips;
    };
    // The cases fit a target of about 32 KB per strip. A 100-pixel row is 300 bytes, so 109 rows
    // make 32700 bytes where 110 would pass the target, and 250 rows take strips of 109, 109 and
    // 32. A 10922-pixel row (32766 bytes), or any wider one, gets a strip of its own; 4 x 5 fits
    // one strip of its five rows.
    const Case cases[] = {{10922, 3, 1, 3}, {100, 250, 109, 3}, {4, 5, 5, 1}, {20000, 2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        TPixelGraphic image;
        image.SetSizeAndFormat(c.Width, c.Height, pf24Bit);
        image.SetPixel(c.Width - 1, c.Height - 1, PGColor(1, 2, 3));
        TMemoryStream stream;
        TTIFFileFormatWriter().WriteImage(stream, image);
        auto d = DirectoryMap(stream.Data());
        EXPECT_EQ(d[278].Values, std::vector<uint32_t>{c.RowsPerStrip});
        const std::vector<uint32_t>& offsets = d[273].Values;
        const std::vector<uint32_t>& counts = d[279].Values;
        ASSERT_EQ(offsets.size(), c.Strips);
        ASSERT_EQ(counts.size(), c.Strips);
        // Strips follow each other with no gap, and every full strip holds RowsPerStrip rows of 3
        // x width bytes.
        for (size_t i = 0; i + 1 < c.Strips; ++i) {
            EXPECT_EQ(counts[i], c.RowsPerStrip * 3u * c.Width);
            EXPECT_EQ(offsets[i + 1], offsets[i] + counts[i]);
        }
        EXPECT_EQ(offsets.back() + counts.back(), stream.Data().size());
        // The last pixel, red first.
        EXPECT_EQ(std::vector<uint8_t>(stream.Data().end() - 3, stream.Data().end()),
                  (std::vector<uint8_t>{1, 2, 3}));
    }
}

TEST(TiffWriterStrips, RowsRoundTripAcrossWriteBlocksToMemoryAndToAFile) {
    // Strips go out in writes of about a megabyte: these pictures take two or more, the last
    // one partial, with odd widths whose image rows are padded and the file's are not.
    const struct {
        int Width, Height;
        uint8_t Format;
    } cases[] = {{1001, 400, pf24Bit}, {20001, 20, pf24Bit}, {3001, 400, pf8Bit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        TPixelGraphic image;
        image.SetSizeAndFormat(c.Width, c.Height, c.Format);
        if (c.Format == pf8Bit) image.SetPaletteIdent(pGray256);
        // Rows in the file carry no padding: width x bits, rounded up to whole bytes, e.g. 1001 x
        // 24 bits = 3003 bytes. Only those bytes of each scan line are filled.
        const size_t rowBytes = (size_t(c.Width) * image.BitCount() + 7) / 8;
        for (int y = 0; y < c.Height; ++y) {
            uint8_t* row = image.ScanLine(y);
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = static_cast<uint8_t>((i * 7 + size_t(y) * 13) % 251);
        }
        const TRefImage expected = ToReference(image);
        TMemoryStream stream;
        TTIFFileFormatWriter().WriteImage(stream, image);
        auto d = DirectoryMap(stream.Data());
        EXPECT_EQ(d[273].Values.back() + d[279].Values.back(), stream.Data().size())
            << "the last strip ends the file";
        TPixelGraphic fromMemory;
        Load(stream.Data(), fromMemory);
        EXPECT_TRUE(SamePixels(fromMemory, expected));
        TTempDir dir;
        image.SaveToFile(dir / "image.tif");
        // Writing to a file must give the same bytes as writing to memory.
        EXPECT_EQ(ReadFileBytes(dir / "image.tif"), stream.Data());
    }
}

// An abort at step 2 while writing keeps rows 0 to 2 and writes the rest as zeros, and the file
// still reads back as seven rows. WriteImage is called directly, so the abort must raise nothing.
TEST(TiffWriterStrips, ReportsEveryRowAndWritesZerosAfterAnAbort) {
    auto image = Pattern(pf24Bit, pTrueColor);
    std::vector<int> steps;
    image->OnProgress = [&](TPixelGraphic&, int step, int max, bool& abort) {
        EXPECT_EQ(max, 7);
        steps.push_back(step);
        abort = step == 2;
    };
    TMemoryStream stream;
    TTIFFileFormatWriter().WriteImage(stream, *image);
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    TPixelGraphic back;
    Load(stream.Data(), back);
    ASSERT_EQ(back.Height(), 7);
    EXPECT_EQ(RowColors(back, 2), RowColors(*image, 2));
    EXPECT_EQ(RowColors(back, 3), std::vector<uint32_t>(13, 0));
}

// A two-colour palette cannot be stored at two colours. With the warning raised, the save fails
// with this message; with it ignored, the image is stored as a 4-bit palette image (BitsPerSample
// 4, photometric 3).
TEST(TiffWriterStrips, TwoColorImagesAreStoredWithSixteenColors) {
    TPixelGraphic image;
    image.SetSizeAndFormat(5, 2, pf1Bit);
    image.SetPaletteCount(2);
    image.SetPaletteEntry(0, PGColor(200, 0, 0));
    image.SetPaletteEntry(1, PGColor(0, 0, 200));
    image.SetPixel(1, 1, 1);
    image.SetSaveColorResWarningAction(pgwaRaise);
    TMemoryStream refused;
    EXPECT_EQ(ErrorOf<EPGCannotWriteColorRes>([&] { image.SaveToStreamAs(refused, "tif"); }),
              "The graphic cannot be saved with to a Tagged Image File Format "
              "file with the current color resolution (2 colors)");
    image.SetSaveColorResWarningAction(pgwaIgnore);
    TMemoryStream stream;
    image.SaveToStreamAs(stream, "tif");
    auto d = DirectoryMap(stream.Data());
    EXPECT_EQ(d[258].Values, std::vector<uint32_t>{4});
    EXPECT_EQ(d[262].Values, std::vector<uint32_t>{3});
}

// An image with no size is refused by the writer itself.
TEST(TiffWriterStrips, RefusesAnEmptyImage) {
    TPixelGraphic image;
    TMemoryStream stream;
    EXPECT_EQ(
        ErrorOf<EPGTIFFileFormatWriter>([&] { TTIFFileFormatWriter().WriteImage(stream, image); }),
        "TIFF: Width = 0 or Height = 0");
}

} // namespace
