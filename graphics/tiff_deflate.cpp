#include "tiff_decode.h"

#include "pg_messages.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <vector>
#include <zlib.h>

namespace {

[[noreturn]] void unexpectedEnd() {
    TIFFError(PGLangStr(msgUnexpectedEOF));
}

// A block whose byte count the directory gives is inflated whole, which is much faster than
// inflating a row at a time. Blocks without a count, larger than wholeLimit, or whose data does
// not inflate whole to at most the block's size (damaged, cut short or too long) are inflated
// row by row as far as they go.
class TDeflateDecoder : public TTIFFRowDecoder {
public:
    explicit TDeflateDecoder(size_t blockBytes) : FBlockBytes(blockBytes) {}
    TDeflateDecoder(const TDeflateDecoder&) = delete;
    TDeflateDecoder& operator=(const TDeflateDecoder&) = delete;

    ~TDeflateDecoder() override {
        if (FWholeDecoder) libdeflate_free_decompressor(FWholeDecoder);
        if (FStarted) inflateEnd(&FZ);
    }

    void StartStrip(TTIFFStripSource&) override { FMode = TMode::Unstarted; }

    void DecodeRow(TTIFFStripSource& source, std::span<uint8_t> row, int) override {
        if (FMode == TMode::Unstarted && startBlock(source, row)) return;
        if (FMode == TMode::Whole)
            takeRow(row);
        else
            streamRow(source, row);
    }

private:
    enum class TMode { Unstarted, Whole, Stream };
    static constexpr size_t wholeLimit = size_t(4) << 20;

    // A block of one row inflates straight into it: answers whether the row is done.
    bool startBlock(TTIFFStripSource& source, std::span<uint8_t> row) {
        const bool direct = row.size() == FBlockBytes;
        if (!inflateWhole(source, direct ? row : std::span<uint8_t>())) {
            startStream();
            FMode = TMode::Stream;
            return false;
        }
        FMode = TMode::Whole;
        if (!direct) return false;
        if (FWholeSize < row.size()) unexpectedEnd();
        return true;
    }

    // Into out, or into FWhole when out is empty.
    bool inflateWhole(TTIFFStripSource& source, std::span<uint8_t> out) {
        if (FBlockBytes > wholeLimit) return false;
        // Stored blocks add 5 bytes to each 65535, the stream 6.
        const auto most = static_cast<int64_t>(FBlockBytes + FBlockBytes / 8 + 64);
        const std::span<const uint8_t> in = source.ReadDeclared(most);
        if (in.empty()) return false;
        if (!FWholeDecoder) FWholeDecoder = libdeflate_alloc_decompressor();
        if (!FWholeDecoder) TIFFError(PGLangStr(msgFailed, "libdeflate_alloc_decompressor"));
        if (out.empty()) {
            FWhole.resize(FBlockBytes);
            out = FWhole;
        }
        size_t size = 0;
        if (libdeflate_zlib_decompress(FWholeDecoder, in.data(), in.size(), out.data(), out.size(),
                                       &size) != LIBDEFLATE_SUCCESS) {
            source.Rewind();
            return false;
        }
        FWholeSize = size;
        FWholeAt = 0;
        return true;
    }

    // A block that ends inside a row leaves what it holds of that row.
    void takeRow(std::span<uint8_t> row) {
        const size_t n = std::min(row.size(), FWholeSize - FWholeAt);
        std::memcpy(row.data(), &FWhole[FWholeAt], n);
        FWholeAt += n;
        if (n < row.size()) unexpectedEnd();
    }

    void startStream() {
        if (!FStarted && inflateInit(&FZ) != Z_OK) TIFFError(PGLangStr(msgFailed, "inflateInit"));
        if (FStarted) inflateReset(&FZ);
        FStarted = true;
        FStreamEnded = false;
    }

    void streamRow(TTIFFStripSource& source, std::span<uint8_t> row) {
        FZ.next_out = row.data();
        FZ.avail_out = static_cast<uInt>(row.size());
        while (FZ.avail_out > 0) {
            const std::span<const uint8_t> in = source.Peek();
            if (FStreamEnded || in.empty()) unexpectedEnd();
            FZ.next_in = const_cast<Bytef*>(in.data());
            FZ.avail_in = static_cast<uInt>(in.size());
            const int result = inflate(&FZ, Z_NO_FLUSH);
            source.Skip(in.size() - FZ.avail_in);
            if (result == Z_STREAM_END)
                FStreamEnded = true;
            else if (result != Z_OK)
                TIFFError(PGLangStr(msgInvalid, "Deflate data"));
        }
    }

    size_t FBlockBytes;
    TMode FMode = TMode::Unstarted;
    libdeflate_decompressor* FWholeDecoder = nullptr;
    std::vector<uint8_t> FWhole;
    size_t FWholeSize = 0, FWholeAt = 0;
    z_stream FZ{};
    bool FStarted = false;
    bool FStreamEnded = false;
};

} // namespace

std::unique_ptr<TTIFFRowDecoder> MakeTIFFDeflateDecoder(size_t blockBytes) {
    return std::make_unique<TDeflateDecoder>(blockBytes);
}
