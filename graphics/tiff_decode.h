#pragma once
// Strip and tile data of TIFF files: a buffered byte source per block and the row decoders of
// the compressions the reader understands (none, PackBits, LZW, Deflate; JPEG in tiff_jpeg.h).

#include "pg_stream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum TTIFFCompression : uint32_t {
    tcNone = 1,
    tcCCITT1D = 2,
    tcGroup3Fax = 3,
    tcGroup4Fax = 4,
    tcLZW = 5,
    tcOldJPEG = 6,
    tcJPEG = 7,
    tcAdobeDeflate = 8,
    tcDeflate = 32946,
    tcPackBits = 32773
};

bool TIFFCanDecode(uint32_t compression);

// The bytes of one strip, read through a 4096-byte window. The strip ends with the stream:
// decoders stop on their own once the rows are filled. The byte count the directory declares is
// only a hint, for decoders that take the strip whole.
class TTIFFStripSource {
public:
    explicit TTIFFStripSource(TStream& stream) : FStream(stream) {}
    // Moves to a strip starting at this stream position, with the byte count the directory
    // gives (0 when none); raises at a position past the end.
    void Start(int64_t position, int64_t declaredBytes);
    // Back to the start of the strip, as after Start.
    void Rewind();
    // Reads the declared bytes of the strip, as far as the stream holds them; empty without a
    // count or with one above most. Valid until the next call; the window is not used, so
    // Rewind before reading on.
    std::span<const uint8_t> ReadDeclared(int64_t most);
    bool Next(uint8_t& b) {
        if (FAt == FEnd && !refill()) return false;
        b = FWindow[FAt++];
        return true;
    }
    // Copies up to count bytes; answers how many there were.
    size_t Read(uint8_t* dest, size_t count);
    // The unread part of the window, refilled when empty; empty at the end of the stream.
    std::span<const uint8_t> Peek();
    void Skip(size_t count) { FAt += count; }
    // The stream, at the block's start until the first read: for decoders that read it
    // themselves.
    TStream& Stream() { return FStream; }

private:
    bool refill();

    TStream& FStream;
    int64_t FStart = 0;
    int64_t FDeclared = 0;
    std::vector<uint8_t> FWhole;
    std::array<uint8_t, 4096> FWindow{};
    size_t FAt = 0;
    size_t FEnd = 0;
};

// Decodes the rows of one strip or tile after another. StartStrip resets the state at each
// block, right after the source was started there; DecodeRow fills the whole row or raises (y is
// the image row, for messages).
class TTIFFRowDecoder {
public:
    virtual ~TTIFFRowDecoder() = default;
    virtual void StartStrip(TTIFFStripSource&) {}
    virtual void DecodeRow(TTIFFStripSource& source, std::span<uint8_t> row, int y) = 0;
};

// For a compression TIFFCanDecode accepts, JPEG excepted; blockBytes is what a whole strip or
// tile decodes to.
std::unique_ptr<TTIFFRowDecoder> MakeTIFFRowDecoder(uint32_t compression, size_t blockBytes);
// The two that have files of their own.
std::unique_ptr<TTIFFRowDecoder> MakeTIFFLZWDecoder();
std::unique_ptr<TTIFFRowDecoder> MakeTIFFDeflateDecoder(size_t blockBytes);

// Undoes horizontal differencing of 8-bit samples in place.
void UndoTIFFHorizontalPredictor(std::span<uint8_t> row, int samplesPerPixel);

[[noreturn]] void TIFFError(const std::string& detail);
