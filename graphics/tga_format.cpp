/*
 * Reads and writes TGA images. The reader takes the 18-byte header and refuses unknown depths,
 * unknown image types and zero sizes. It skips the id field, reads an 8-bit file's colour map or
 * skips the map, and checks the data is long enough before a TPGRowSink sizes the image. Rows are
 * decoded raw or from run-length packets, converted to 8 or 24 bits, and placed bottom-up unless
 * the descriptor says top-down. The writer stores 8-bit images with a 24-bit colour map and 24-bit
 * images as true colour, uncompressed and bottom-up.
 */
#include "tga_format.h"

#include "block_reader.h"
#include "bmp_format.h"
#include "row_sink.h"
#include "short_file.h"

#include <array>
#include <cstring>

namespace {

[[noreturn]] void tgaError(const std::string& detail) {
    throw EPGTGAFileFormatReader("TGA: " + detail);
}

constexpr int headerSize = 18;

// Fields are taken from the little-endian header; bytes 8 to 11 are not read.
struct TgaHeader {
    uint8_t IdLength = 0;
    uint8_t ColorMapType = 0;
    uint8_t ImageType = 0;
    uint16_t MapFirst = 0;
    uint16_t MapLength = 0;
    uint8_t MapEntryBits = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Depth = 0;
    uint8_t Descriptor = 0;

    // Only types 9 to 11 pass kindOf among those at or above 9, so this marks the run-length
    // types.
    bool Rle() const { return ImageType >= 9; }
    bool Grey() const { return ImageType == 3 || ImageType == 11; }
    // 15-bit pixels take two bytes, as 16-bit ones do.
    int PixelBytes() const { return (Depth + 7) / 8; }
    // Grey pixels of 16 bits are grey and alpha; the alpha is dropped as in 32-bit pixels.
    bool GreyAlpha() const { return Grey() && Depth == 16; }
    // Grey-and-alpha pixels also become one byte each, so they are read into an 8-bit image.
    bool EightBit() const { return Depth == 8 || GreyAlpha(); }
    // Bit 4 of the descriptor mirrors each row, and bit 5 puts the first stored row at the top.
    bool RightToLeft() const { return Descriptor & 0x10; }
    bool TopDown() const { return Descriptor & 0x20; }
    int MapEntryBytes() const { return (MapEntryBits + 7) / 8; }
    // The size is zero unless the map type is 1; for example, 256 entries of 24 bits give 768
    // bytes.
    int64_t MapBytes() const {
        return ColorMapType == 1 ? int64_t(MapLength) * MapEntryBytes() : 0;
    }
};

TgaHeader readHeader(TStream& s) {
    uint8_t raw[headerSize];
    if (!s.TryReadBuffer(raw, headerSize)) tgaError(PGLangStr(msgUnexpectedEOF));
    TgaHeader h;
    h.IdLength = raw[0];
    h.ColorMapType = raw[1];
    h.ImageType = raw[2];
    h.MapFirst = GetLE16(raw + 3);
    h.MapLength = GetLE16(raw + 5);
    h.MapEntryBits = raw[7];
    h.Width = GetLE16(raw + 12);
    h.Height = GetLE16(raw + 14);
    h.Depth = raw[16];
    h.Descriptor = raw[17];
    return h;
}

// Options text of an image type; other types are refused.
const char* kindOf(uint8_t imageType) {
    switch (imageType) {
    case 1:
    case 9:
        return "Color-mapped";
    case 2:
    case 10:
        return "True-color";
    case 3:
    case 11:
        return "\"Black-and-white\"";
    default:
        tgaError(PGLangStr(msgInvalidValue, "ImageType"));
    }
}

void skipOrFail(TStream& s, int64_t count) {
    // The count is checked against what remains, so a seek past the end fails as a short file.
    if (count > s.Remaining()) tgaError(PGLangStr(msgUnexpectedEOF));
    s.Seek(count, TSeekOrigin::Current);
}

uint32_t color555(uint16_t v) {
    // Each 5-bit field moves to the top of its byte, so 0x7FFF gives 248 for red, green and blue;
    // bit 15 is ignored.
    return PGColor((v & 0x7C00) >> 7, (v & 0x3E0) >> 2, (v & 0x1F) << 3);
}

// The colour map: its entry i is palette position first + i; positions past 255 are dropped.
std::vector<uint32_t> readColorMap(TStream& s, const TgaHeader& h) {
    const int bits = h.MapEntryBits, entryBytes = h.MapEntryBytes();
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
        tgaError(PGLangStr(msgNotSupportedSubformat));
    // The whole map is read, including entries whose positions fall past 255.
    std::vector<uint8_t> raw(static_cast<size_t>(h.MapBytes()));
    if (!s.TryReadBuffer(raw.data(), h.MapBytes())) tgaError(PGLangStr(msgUnexpectedEOF));
    // Positions before first stay 0. With first 250 and 20 entries there are 256 positions, the
    // last six filled from the map's first six entries.
    std::vector<uint32_t> palette(std::min<size_t>(256, size_t(h.MapFirst) + h.MapLength));
    for (size_t i = h.MapFirst; i < palette.size(); ++i) {
        const uint8_t* e = &raw[(i - h.MapFirst) * entryBytes];
        // Two-byte entries are 5-5-5. Three- and four-byte entries are stored as blue, green, red,
        // and any fourth byte is ignored.
        palette[i] = entryBytes == 2 ? color555(GetLE16(e)) : PGColor(e[2], e[1], e[0]);
    }
    return palette;
}

// Whether the pixels may be allocated: run-length data must be long enough for packets of 128
// pixels each, while a truncated raw file keeps its rows down to the share of short_file.h.
bool holdsEnough(const TgaHeader& h, int64_t available) {
    if (!h.Rle()) return PGFileHoldsEnough(int64_t(h.Width) * h.PixelBytes(), h.Height, available);
    const int64_t pixels = int64_t(h.Width) * h.Height;
    // Each packet holds at most 128 pixels and costs a head byte plus at least one pixel. For
    // example, 1000 x 1000 at 24 bits needs 7813 x 4 = 31252 bytes.
    return available >= (pixels + 127) / 128 * (1 + h.PixelBytes());
}

// Packets may run on from one row into the next, so their state outlives a row.
struct RleState {
    int Left = 0;
    bool Repeat = false;
    std::array<uint8_t, 4> Pixel{};
};

void readOrFail(TPGBlockReader& in, uint8_t* dest, int64_t count) {
    if (in.Read(dest, count) != count) tgaError(PGLangStr(msgUnexpectedEOF));
}

void decodeRle(TPGBlockReader& in, uint8_t* out, int64_t pixels, int pb, RleState& st) {
    int64_t x = 0;
    while (x < pixels) {
        if (st.Left == 0) {
            uint8_t head;
            if (!in.Get(head)) tgaError(PGLangStr(msgUnexpectedEOF));
            // The low seven bits hold the count less one, and the top bit marks a repeat: head
            // 0x83 repeats one pixel 4 times.
            st.Left = (head & 127) + 1;
            st.Repeat = head & 128;
            if (st.Repeat) readOrFail(in, st.Pixel.data(), pb);
        }
        // A packet that runs past the row's end leaves its remainder in st.Left, which the next
        // row's call uses up first.
        const int64_t n = std::min<int64_t>(st.Left, pixels - x);
        if (st.Repeat)
            for (int64_t k = 0; k < n; ++k) std::memcpy(out + (x + k) * pb, st.Pixel.data(), pb);
        else
            readOrFail(in, out + x * pb, n * pb);
        x += n;
        st.Left -= static_cast<int>(n);
    }
}

// File pixels of one row into an image row, mirrored for right-to-left files.
void convertRow(const uint8_t* src, uint8_t* row, int width, const TgaHeader& h) {
    const bool mirror = h.RightToLeft();
    // Depth 0 marks grey-and-alpha pairs, of which only the first byte, the grey, is kept.
    const int depth = h.GreyAlpha() ? 0 : h.Depth;
    for (int x = 0; x < width; ++x) {
        const int to = mirror ? width - 1 - x : x;
        switch (depth) {
        case 0:
            row[to] = src[2 * x];
            break;
        case 8:
            row[to] = src[x];
            break;
        case 15:
        case 16: {
            const uint32_t c = color555(GetLE16(src + 2 * x));
            row[3 * to] = PGBlue(c), row[3 * to + 1] = PGGreen(c), row[3 * to + 2] = PGRed(c);
            break;
        }
        default:
            // 24- and 32-bit pixels copy their first three bytes, which are in the same blue,
            // green, red order the 15- and 16-bit case writes; a 32-bit pixel's fourth byte is
            // dropped.
            std::memcpy(row + 3 * to, src + x * (depth / 8), 3);
        }
    }
}

void readRows(TStream& s, TPGRowSink& sink, const TgaHeader& h, TPGProgressScope& progress) {
    const int width = h.Width, height = h.Height, pb = h.PixelBytes();
    // Raw, left-to-right files of 8 or 24 bits already match the image row layout, so they are
    // read straight into the row and need no buffer.
    const bool direct = !h.Rle() && !h.RightToLeft() && (h.Depth == 8 || h.Depth == 24);
    TPGBlockReader in(s);
    std::vector<uint8_t> buffer(direct ? 0 : static_cast<size_t>(width) * pb);
    RleState rle;
    for (int r = 0; r < height; ++r) {
        // Bottom-up files fill the last picture row first.
        uint8_t* row = sink.Row(h.TopDown() ? r : height - 1 - r);
        if (direct) {
            readOrFail(in, row, int64_t(width) * pb);
        } else {
            if (h.Rle())
                decodeRle(in, buffer.data(), width, pb, rle);
            else
                readOrFail(in, buffer.data(), int64_t(width) * pb);
            convertRow(buffer.data(), row, width, h);
        }
        // A stop leaves the remaining rows as the sink handed them out; PGReadRows still finishes
        // the sink.
        if (progress.Step(r, height)) return;
    }
}

std::string colorsOf(int depth) {
    // Depths up to 23 count 2 to that power, so 8 gives 256 and 16 gives 65536.
    if (depth <= 23) return std::to_string(int64_t(1) << depth);
    return depth == 24 ? "16.7M" : "16.7M ?";
}

} // namespace

void TTGAFileFormatReader::ReadImage(TStream& Stream, TPixelGraphic& Image, int Index) const {
    if (Index != 0) tgaError(PGLangStr(msgInvalid, "Index"));
    Image.SetGamma(Image.EffectiveDisplayGamma());
    const TgaHeader h = readHeader(Stream);
    if (h.Depth != 8 && h.Depth != 15 && h.Depth != 16 && h.Depth != 24 && h.Depth != 32)
        tgaError(PGLangStr(msgNotSupportedSubformat));
    kindOf(h.ImageType); // refuses image types without a known layout
    if (h.Width == 0 || h.Height == 0) tgaError(PGLangStr(msgZeroSize));
    skipOrFail(Stream, h.IdLength);
    std::vector<uint32_t> palette;
    // The map is used only for 8-bit pixels; the map of any other file is skipped.
    if (h.Depth == 8 && h.MapBytes() > 0)
        palette = readColorMap(Stream, h);
    else
        skipOrFail(Stream, h.MapBytes());
    // This check runs before the sink allocates, so a short file is refused before a large image
    // is sized.
    if (!holdsEnough(h, Stream.Remaining())) tgaError(PGLangStr(msgUnexpectedEOF));

    TPGRowSink sink(Image, h.Width, h.Height, h.EightBit() ? pf8Bit : pf24Bit);
    PGReadRows(sink, [&] {
        if (!h.EightBit()) {
            Image.SetPaletteIdent(pTrueColor);
        } else if (palette.empty()) {
            Image.SetPaletteIdent(pGray256);
        } else {
            Image.SetPaletteCount(static_cast<int>(palette.size()));
            for (size_t i = 0; i < palette.size(); ++i)
                Image.SetPaletteEntry(static_cast<int>(i), palette[i]);
        }
        TPGProgressScope progress(Image);
        readRows(Stream, sink, h, progress);
    });
}

void TTGAFileFormatReader::GetInfo(TStream& Stream, int Index, TPGImageInfo& Info) const {
    // Only the header is read; the depth is reported without the checks ReadImage makes.
    if (Index != 0) tgaError(PGLangStr(msgInvalidValue, "Index"));
    const TgaHeader h = readHeader(Stream);
    Info = {};
    Info.Options = kindOf(h.ImageType);
    Info.SubFormat = h.Rle() ? "Run-length encoded" : "Uncompressed";
    Info.ImageCount = 1;
    Info.Width = h.Width;
    Info.Height = h.Height;
    Info.BitCount = h.Depth;
    Info.Colors = colorsOf(h.Depth);
}

void TTGAFileFormatWriter::WriteImage(TStream& Stream, TPixelGraphic& Image) const {
    const bool mapped = Image.PixelFormat() == pf8Bit;
    if (!mapped && Image.PixelFormat() != pf24Bit) tgaError(PGLangStr(msgInvalidColorRes));
    if (Image.Width() > 0xFFFF) tgaError(PGLangStr(msgInvalidValue, "Width"));
    if (Image.Height() > 0xFFFF) tgaError(PGLangStr(msgInvalidValue, "Height"));
    const int entries = mapped ? PaletteEntriesToWrite(Image) : 0;
    // The colour map follows the header directly. The id length, the map's first entry and the
    // descriptor stay 0, so rows are stored bottom-up and left to right.
    std::vector<uint8_t> head(headerSize + 3 * static_cast<size_t>(entries), 0);
    head[1] = mapped ? 1 : 0;
    head[2] = mapped ? 1 : 2;
    PutLE16(&head[5], static_cast<uint16_t>(entries));
    head[7] = mapped ? 24 : 0;
    PutLE16(&head[12], static_cast<uint16_t>(Image.Width()));
    PutLE16(&head[14], static_cast<uint16_t>(Image.Height()));
    head[16] = mapped ? 8 : 24;
    for (int i = 0; i < entries; ++i) {
        const uint32_t c = Image.ColorTableEntry(static_cast<uint32_t>(i));
        uint8_t* e = &head[headerSize + 3 * static_cast<size_t>(i)];
        e[0] = PGBlue(c), e[1] = PGGreen(c), e[2] = PGRed(c);
    }
    Stream.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));

    TPGProgressScope progress(Image);
    const int height = Image.Height();
    // Rows are written without padding: width bytes at 8 bits, or three times that at 24 bits.
    const int64_t rowBytes = int64_t(Image.Width()) * (mapped ? 1 : 3);
    for (int r = 0; r < height; ++r) {
        // The last scanline is written first, to match the bottom-up descriptor.
        Stream.WriteBuffer(Image.ScanLine(height - 1 - r), rowBytes);
        // A half-written file must not replace the target, so stopping is an error here.
        if (progress.Step(r, height)) tgaError(PGLangStr(msgAborted));
    }
}

void RegisterTGAFormats(TPGRegistry& registry) {
    registry.AddReader(std::make_unique<TTGAFileFormatReader>());
    registry.AddWriter(std::make_unique<TTGAFileFormatWriter>());
}
