#include "png_plain_rows.h"

#include "rgb_order.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr uint8_t idatType[4] = {'I', 'D', 'A', 'T'}, iendType[4] = {'I', 'E', 'N', 'D'};
constexpr uint32_t largestChunk = 0x7FFFFFFF;

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct TChunkHeader {
    uint32_t Length = 0;
    uint8_t Type[4] = {};
    bool Is(const uint8_t (&type)[4]) const { return std::memcmp(Type, type, 4) == 0; }
};

bool readHeader(TStream& stream, TChunkHeader& h) {
    uint8_t bytes[8];
    if (!stream.TryReadBuffer(bytes, 8)) return false;
    h.Length = bigEndian32(bytes);
    std::memcpy(h.Type, bytes + 4, 4);
    return h.Length <= largestChunk;
}

// From the first IDAT header on, IDAT chunks and then an empty IEND, all within the stream;
// only their headers are read.
bool plainChunks(TStream& stream, int64_t at) {
    const int64_t size = stream.Size();
    for (bool first = true;; first = false) {
        TChunkHeader h;
        stream.SetPosition(at);
        if (!readHeader(stream, h)) return false;
        if (h.Is(iendType)) return !first && h.Length == 0 && at + 12 <= size;
        if (!h.Is(idatType)) return false;
        at += 12 + int64_t(h.Length);
        if (at > size) return false;
    }
}

// A zlib stream the library's inflater would take the same way: deflate with the whole 32 KiB
// window (a smaller one makes the library refuse distances this inflater allows) and no preset
// dictionary.
bool plainZlibHeader(uint8_t cmf, uint8_t flags) {
    return cmf == 0x78 && (cmf << 8 | flags) % 31 == 0 && !(flags & 0x20);
}

// The image data of the IDAT chunks a buffer at a time, each chunk's CRC checked at its end, and
// the IEND chunk's when the data ends.
class TImageData {
public:
    TImageData(TStream& stream, uint32_t firstLength)
        : FStream(stream), FLeft(firstLength), FCrc(crc32_gzip_refl(0, idatType, 4)),
          FBuffer(64 * 1024) {}

    // The next bytes, none once the IEND chunk is read; false on damaged chunks.
    bool Next(std::span<const uint8_t>& bytes) {
        bytes = {};
        while (FLeft == 0) {
            if (FEnded) return true;
            if (!endChunk()) return false;
        }
        const size_t n = std::min<size_t>(FLeft, FBuffer.size());
        if (!FStream.TryReadBuffer(FBuffer.data(), int64_t(n))) return false;
        FCrc = crc32_gzip_refl(FCrc, FBuffer.data(), n);
        FLeft -= uint32_t(n);
        bytes = {FBuffer.data(), n};
        return true;
    }

private:
    bool endChunk() {
        uint8_t crc[4];
        if (!FStream.TryReadBuffer(crc, 4) || bigEndian32(crc) != FCrc) return false;
        TChunkHeader h;
        if (!readHeader(FStream, h)) return false;
        if (h.Is(idatType)) {
            FLeft = h.Length;
            FCrc = crc32_gzip_refl(0, idatType, 4);
            return true;
        }
        // The walk over the headers saw an empty IEND here.
        if (!FStream.TryReadBuffer(crc, 4) || bigEndian32(crc) != crc32_gzip_refl(0, iendType, 4))
            return false;
        FEnded = true;
        return true;
    }

    TStream& FStream;
    uint32_t FLeft;
    uint32_t FCrc;
    bool FEnded = false;
    std::vector<uint8_t> FBuffer;
};

// The inflater over the image data; any fault of the data answers false.
class TInflater {
public:
    explicit TInflater(TImageData& data) : FData(data), FState(std::make_unique<inflate_state>()) {
        isal_inflate_init(FState.get());
        FState->crc_flag = ISAL_ZLIB;
    }

    void Start(std::span<const uint8_t> bytes) { give(bytes); }

    // Exactly n bytes of output.
    bool Fill(uint8_t* out, uint32_t n) {
        inflate_state& s = *FState;
        s.next_out = out;
        s.avail_out = n;
        while (s.avail_out > 0)
            if (!step()) return false;
        return true;
    }

    // The stream ends here, checksum and all, and the image data with it.
    bool End() {
        inflate_state& s = *FState;
        uint8_t spare;
        while (s.block_state != ISAL_BLOCK_FINISH) {
            s.next_out = &spare;
            s.avail_out = 1;
            if (!step() || s.avail_out == 0) return false;
        }
        std::span<const uint8_t> rest;
        return s.avail_in == 0 && FData.Next(rest) && rest.empty();
    }

private:
    void give(std::span<const uint8_t> bytes) {
        FState->next_in = const_cast<uint8_t*>(bytes.data());
        FState->avail_in = uint32_t(bytes.size());
    }

    // One call of the inflater, with more input when it has none; at the end of the data it may
    // still finish from the bits it holds. It must make progress.
    bool step() {
        inflate_state& s = *FState;
        if (s.avail_in == 0) {
            std::span<const uint8_t> more;
            if (!FData.Next(more)) return false;
            give(more);
        }
        const uint32_t in = s.avail_in, out = s.avail_out;
        const isal_block_state before = s.block_state;
        if (isal_inflate(&s) != ISAL_DECOMP_OK) return false;
        return s.avail_in != in || s.avail_out != out || s.block_state != before;
    }

    TImageData& FData;
    std::unique_ptr<inflate_state> FState;
};

uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The filters that predict from the pixel to the left: Sub (1), Average (3) and Paeth (4). The
// left and upper-left pixels stay in registers, so no byte waits for the store of the one before.
template <size_t Bpp, int Type>
void unfilterFromLeft(uint8_t* row, const uint8_t* prior, size_t n) {
    uint8_t left[Bpp] = {}, upperLeft[Bpp] = {};
    for (size_t i = 0; i < n; i += Bpp)
        for (size_t k = 0; k < Bpp; ++k) {
            const uint8_t up = prior[i + k];
            const int predicted = Type == 1   ? left[k]
                                  : Type == 3 ? (left[k] + up) >> 1
                                              : paeth(left[k], up, upperLeft[k]);
            left[k] = uint8_t(row[i + k] + predicted);
            row[i + k] = left[k];
            upperLeft[k] = up;
        }
}

template <size_t Bpp>
bool unfilterPixels(uint8_t type, uint8_t* row, const uint8_t* prior, size_t n) {
    switch (type) {
    case 0:
        return true;
    case 1:
        unfilterFromLeft<Bpp, 1>(row, prior, n);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + prior[i]);
        return true;
    case 3:
        unfilterFromLeft<Bpp, 3>(row, prior, n);
        return true;
    case 4:
        unfilterFromLeft<Bpp, 4>(row, prior, n);
        return true;
    default:
        return false;
    }
}

// Undoes the filter of one row in place; prior is the row above as decoded, zeros above the
// first. False for a filter type the format does not have.
bool unfilter(uint8_t type, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
    return bpp == 3 ? unfilterPixels<3>(type, row, prior, n)
                    : unfilterPixels<1>(type, row, prior, n);
}

TPngPlainRows readRows(TInflater& inflater, TPGRowSink& sink, int channels) {
    const size_t bytes = size_t(sink.Width()) * size_t(channels);
    // Each line is a filter byte and the row; the two alternate as this row and the one above.
    std::vector<uint8_t> lines(2 * (bytes + 1), 0);
    uint8_t* line = lines.data();
    uint8_t* above = lines.data() + bytes + 1;
    TPGProgressScope progress(sink.Image());
    for (int y = 0; y < sink.Height(); ++y) {
        if (!inflater.Fill(line, uint32_t(bytes + 1)) ||
            !unfilter(line[0], line + 1, above + 1, bytes, size_t(channels)))
            return TPngPlainRows::Failed;
        uint8_t* out = sink.Row(y);
        if (channels == 3)
            PGSwapRedBlue(line + 1, out, size_t(sink.Width()));
        else
            std::memcpy(out, line + 1, bytes);
        std::swap(line, above);
        if (progress.Step(y, sink.Height())) return TPngPlainRows::Stopped;
    }
    return inflater.End() ? TPngPlainRows::Done : TPngPlainRows::Failed;
}

} // namespace

TPngPlainRows PGReadPlainPngRows(TStream& stream, TPGRowSink& sink, int channels) {
    const int64_t start = stream.Position();
    TChunkHeader first;
    stream.SetPosition(start - 8);
    const bool plain =
        readHeader(stream, first) && first.Is(idatType) && plainChunks(stream, start - 8);
    stream.SetPosition(start);
    TImageData data(stream, first.Length);
    std::span<const uint8_t> head;
    if (!plain || !data.Next(head) || head.size() < 2 || !plainZlibHeader(head[0], head[1])) {
        stream.SetPosition(start);
        return TPngPlainRows::NotTaken;
    }
    TInflater inflater(data);
    inflater.Start(head);
    return readRows(inflater, sink, channels);
}
