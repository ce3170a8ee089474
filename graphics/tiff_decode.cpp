/*
 * Decodes the stored bytes of TIFF strips and tiles: TTIFFStripSource buffers one block's stream
 * bytes in a window, and a row decoder pulls from it one row at a time. MakeTIFFRowDecoder picks
 * the decoder by compression number, with a plain copy for tcNone and any number it does not name.
 * Each block needs Start on the source and then StartStrip on the decoder before its first row.
 * Every shortfall raises through TIFFError.
 */
#include "tiff_decode.h"

#include "pg_messages.h"

#include <algorithm>
#include <cstring>

void TIFFError(const std::string& detail) {
    throw EPGTIFFileFormatReader("TIFF: " + detail);
}

namespace {

[[noreturn]] void unexpectedEnd() {
    TIFFError(PGLangStr(msgUnexpectedEOF));
}

class TRawDecoder : public TTIFFRowDecoder {
public:
    void DecodeRow(TTIFFStripSource& source, std::span<uint8_t> row, int) override {
        // A short read means the stream ended inside the row.
        if (source.Read(row.data(), row.size()) != row.size()) unexpectedEnd();
    }
};

// Runs may reach from one row into the next inside a strip, so the run in progress outlives a
// row; each strip starts afresh.
class TPackBitsDecoder : public TTIFFRowDecoder {
public:
    void StartStrip(TTIFFStripSource&) override { FLeft = 0; }

    void DecodeRow(TTIFFStripSource& source, std::span<uint8_t> row, int) override {
        size_t at = 0;
        while (at < row.size()) {
            // FLeft reaches 0 when the previous run is spent, possibly in an earlier row.
            if (FLeft == 0) startRun(source);
            // Whatever part of the run does not fit here stays in FLeft for the next row.
            const size_t count = std::min(FLeft, row.size() - at);
            if (!FRepeat) {
                if (source.Read(&row[at], count) != count) unexpectedEnd();
            } else {
                std::memset(&row[at], FValue, count);
            }
            at += count;
            FLeft -= count;
        }
    }

private:
    static uint8_t next(TTIFFStripSource& source) {
        uint8_t b;
        if (!source.Next(b)) unexpectedEnd();
        return b;
    }

    // -128 is no run: it is skipped.
    void startRun(TTIFFStripSource& source) {
        // Example: a header byte 0x02 gives n = 2, a literal run of 3 bytes; 0xFE gives n = -2,
        // one value repeated 1 - (-2) = 3 times.
        int n = -128;
        while (n == -128) n = static_cast<int8_t>(next(source));
        FRepeat = n < 0;
        FLeft = FRepeat ? static_cast<size_t>(1 - n) : static_cast<size_t>(n) + 1;
        if (FRepeat) FValue = next(source);
    }

    size_t FLeft = 0;
    bool FRepeat = false;
    uint8_t FValue = 0;
};

} // namespace

bool TIFFCanDecode(uint32_t compression) {
    return compression == tcNone || compression == tcPackBits || compression == tcLZW ||
           compression == tcJPEG || compression == tcAdobeDeflate || compression == tcDeflate;
}

std::unique_ptr<TTIFFRowDecoder> MakeTIFFRowDecoder(uint32_t compression, size_t blockBytes) {
    switch (compression) {
    case tcPackBits:
        return std::make_unique<TPackBitsDecoder>();
    case tcLZW:
        return MakeTIFFLZWDecoder();
    case tcAdobeDeflate:
    case tcDeflate:
        return MakeTIFFDeflateDecoder(blockBytes);
    default:
        return std::make_unique<TRawDecoder>();
    }
}

void TTIFFStripSource::Start(int64_t position, int64_t declaredBytes) {
    // A position equal to the size is allowed; reads there just return nothing.
    if (position > FStream.Size()) unexpectedEnd();
    FStream.SetPosition(position);
    FStart = position;
    FDeclared = declaredBytes;
    FAt = FEnd = 0;
}

void TTIFFStripSource::Rewind() {
    Start(FStart, FDeclared);
}

std::span<const uint8_t> TTIFFStripSource::ReadDeclared(int64_t most) {
    // Too large a count, or a count of 0, gives an empty span, and the caller falls back to
    // reading row by row.
    if (FDeclared > most) return {};
    const int64_t count = std::min(FDeclared, FStream.Size() - FStart);
    if (count <= 0) return {};
    // FWhole only grows, so later blocks reuse its memory.
    if (FWhole.size() < static_cast<size_t>(count)) FWhole.resize(static_cast<size_t>(count));
    // A negative result from the stream counts as 0 bytes.
    const int64_t got = std::max<int64_t>(0, FStream.Read(FWhole.data(), count));
    return {FWhole.data(), static_cast<size_t>(got)};
}

bool TTIFFStripSource::refill() {
    FAt = 0;
    FEnd = static_cast<size_t>(std::max<int64_t>(0, FStream.Read(FWindow.data(), FWindow.size())));
    return FEnd > 0;
}

size_t TTIFFStripSource::Read(uint8_t* dest, size_t count) {
    size_t done = 0;
    while (done < count) {
        if (FAt == FEnd) {
            // Large rows go straight from the stream into the row.
            if (count - done >= FWindow.size())
                return done +
                       static_cast<size_t>(std::max<int64_t>(
                           0, FStream.Read(dest + done, static_cast<int64_t>(count - done))));
            if (!refill()) break;
        }
        const size_t n = std::min(count - done, FEnd - FAt);
        std::memcpy(dest + done, &FWindow[FAt], n);
        FAt += n;
        done += n;
    }
    return done;
}

std::span<const uint8_t> TTIFFStripSource::Peek() {
    // When the refill finds nothing, FAt equals FEnd and the span is empty.
    if (FAt == FEnd) refill();
    return {FWindow.data() + FAt, FEnd - FAt};
}
