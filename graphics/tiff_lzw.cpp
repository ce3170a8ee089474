#include "tiff_decode.h"

#include "pg_messages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Codes of 9 to 12 bits, most significant bit first; the code width grows one code early.
//
// Every string of the table is a copy of output already written, so an entry is only where that
// output starts and its length, and a code is one short copy instead of a walk along prefixes.
// The output of the strip collects in FOut behind the 256 single bytes, which the one-byte codes
// point at; rows are copied out of it, and what no entry refers to is dropped now and then.
class TLZWDecoder : public TTIFFRowDecoder {
public:
    TLZWDecoder() : FOut(outputStart + tableSize + slack) {
        for (int c = 0; c < 256; ++c) {
            FOut[c] = static_cast<uint8_t>(c);
            FOffset[c] = static_cast<uint32_t>(c);
            FLength[c] = 1;
        }
    }

    void StartStrip(TTIFFStripSource&) override {
        FEnd = FDelivered = FClearAt = outputStart;
        resetTable();
        FBits = 0;
        FBitCount = 0;
    }

    // A row the data ends in keeps what was decoded of it.
    void DecodeRow(TTIFFStripSource& source, std::span<uint8_t> row, int) override {
        dropDelivered();
        const size_t target = FDelivered + row.size();
        if (FOut.size() < target + tableSize + slack)
            FOut.resize(std::max(2 * FOut.size(), target + tableSize + slack));
        takeWindow(source);
        try {
            decodeUntil(source, target);
        } catch (const EPGTIFFileFormatReader&) {
            std::memcpy(row.data(), &FOut[FDelivered], std::min(FEnd - FDelivered, row.size()));
            throw;
        }
        source.Skip(static_cast<size_t>(FIn - FWindow));
        std::memcpy(row.data(), &FOut[FDelivered], row.size());
        FDelivered = target;
    }

private:
    static constexpr int codeClear = 256, codeEnd = 257, tableSize = 4096;
    static constexpr size_t outputStart = 256;
    // Copies run in blocks of 16 bytes, which may write up to 15 bytes past the string.
    static constexpr size_t slack = 16;
    // Handed-out output no entry refers to is dropped once it is this long.
    static constexpr size_t dropSize = size_t(1) << 16;

    void resetTable() {
        FNext = 258;
        FWidth = 9;
        FPrevious = -1;
    }

    // Decodes codes until the output reaches target. The state lives in locals here, where the
    // time goes, and in the members between calls and while the window moves.
    void decodeUntil(TTIFFStripSource& source, size_t target) {
        uint8_t* const out = FOut.data();
        size_t end = FEnd, previousAt = FPreviousAt, previousLength = FPreviousLength;
        int next = FNext, width = FWidth, previous = FPrevious, count = FBitCount;
        uint64_t bits = FBits;
        const uint8_t* in = FIn;
        while (end < target) {
            if (count < width) {
                if (FInEnd - in >= 8) {
                    uint64_t ahead;
                    std::memcpy(&ahead, in, 8);
                    bits |= __builtin_bswap64(ahead) >> count;
                    in += (63 - count) / 8;
                    count |= 56;
                } else {
                    FIn = in, FBits = bits, FBitCount = count;
                    refillSlowly(source);
                    in = FIn, bits = FBits, count = FBitCount;
                    if (count < width) fail(end, PGLangStr(msgUnexpectedEOF));
                }
            }
            const int code = static_cast<int>(bits >> (64 - width));
            bits <<= width;
            count -= width;
            size_t length;
            if (code < next && (code < codeClear || code > codeEnd)) {
                length = FLength[code];
                copy(out + end, out + FOffset[code], length);
            } else if (code == codeClear) {
                next = 258, width = 9, previous = -1;
                FClearAt = end;
                continue;
            } else if (code == next && previous >= 0) {
                // The previous string and its own first byte: the entry this code makes.
                length = previousLength + 1;
                copy(out + end, out + previousAt, previousLength);
                out[end + previousLength] = out[previousAt];
            } else {
                fail(end, code == codeEnd ? PGLangStr(msgUnexpectedEOF)
                                          : PGLangStr(msgInvalid, "LZW code"));
            }
            // The previous string followed by this one's first byte lies where it was written.
            if (previous >= 0 && next < tableSize) {
                FOffset[next] = static_cast<uint32_t>(previousAt);
                FLength[next] = static_cast<uint16_t>(previousLength + 1);
                if (++next >= (1 << width) - 1) {
                    if (width < 12)
                        ++width;
                    else if (next == tableSize)
                        FFullAt = end + length;
                }
            }
            previous = code, previousAt = end, previousLength = length;
            end += length;
        }
        FEnd = end, FPreviousAt = previousAt, FPreviousLength = previousLength;
        FNext = next, FWidth = width, FPrevious = previous;
        FBits = bits, FBitCount = count, FIn = in;
    }

    // Keeps the output decoded so far for the row the data ends in.
    [[noreturn]] void fail(size_t end, const std::string& detail) {
        FEnd = end;
        TIFFError(detail);
    }

    // The source lies before the destination, so each block reads bytes no earlier block wrote
    // as far as the string goes. Most strings fit the first block, which needs no loop test.
    static void copy(uint8_t* dst, const uint8_t* src, size_t length) {
        size_t i = 0;
        do {
            uint8_t block[16];
            std::memcpy(block, src + i, 16);
            std::memcpy(dst + i, block, 16);
            i += 16;
        } while (__builtin_expect(i < length, 0));
    }

    // Entries refer to output from the last clear on, and, once the table is full, only up to
    // where it filled: handed-out output outside that is dropped once it is long enough.
    void dropDelivered() {
        const bool full = FNext == tableSize;
        if (full && FDelivered >= FFullAt + dropSize) {
            std::memmove(&FOut[FFullAt], &FOut[FDelivered], FEnd - FDelivered);
            FEnd -= FDelivered - FFullAt;
            FDelivered = FFullAt;
        }
        const size_t drop = std::min(FDelivered, FClearAt) - outputStart;
        if (drop < dropSize) return;
        std::memmove(&FOut[outputStart], &FOut[outputStart + drop], FEnd - outputStart - drop);
        for (int code = 258; code < FNext; ++code) FOffset[code] -= static_cast<uint32_t>(drop);
        FPreviousAt -= drop;
        FEnd -= drop;
        FDelivered -= drop;
        FClearAt -= drop;
        if (full) FFullAt -= drop;
    }

    // The bits wait left-aligned in FBits. Near the end of the window they come a byte at a time,
    // from the next window when this one is used up.
    void refillSlowly(TTIFFStripSource& source) {
        while (FBitCount <= 56) {
            if (FIn == FInEnd && !nextWindow(source)) return;
            FBits |= static_cast<uint64_t>(*FIn++) << (56 - FBitCount);
            FBitCount += 8;
        }
    }

    // The source's window is read through FIn and told how far only when it is left.
    bool takeWindow(TTIFFStripSource& source) {
        const std::span<const uint8_t> window = source.Peek();
        FWindow = FIn = window.data();
        FInEnd = window.data() + window.size();
        return !window.empty();
    }

    bool nextWindow(TTIFFStripSource& source) {
        source.Skip(static_cast<size_t>(FInEnd - FWindow));
        return takeWindow(source);
    }

    std::vector<uint8_t> FOut;
    size_t FEnd = outputStart, FDelivered = outputStart, FClearAt = outputStart;
    size_t FFullAt = outputStart; // where the output stood when the table filled
    std::array<uint32_t, tableSize> FOffset{};
    std::array<uint16_t, tableSize> FLength{};
    int FNext = 258, FWidth = 9, FPrevious = -1;
    size_t FPreviousAt = 0, FPreviousLength = 0;
    uint64_t FBits = 0;
    int FBitCount = 0;
    const uint8_t* FWindow = nullptr;
    const uint8_t* FIn = nullptr;
    const uint8_t* FInEnd = nullptr;
};

} // namespace

std::unique_ptr<TTIFFRowDecoder> MakeTIFFLZWDecoder() {
    return std::make_unique<TLZWDecoder>();
}
