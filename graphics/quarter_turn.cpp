// A turned image is written row by row while its source is read column by column. Blocks of
// 64 x 64 pixels keep the 64 source rows one block reads (12 KiB at 24 bits) in the first-level
// cache while every destination row of the block takes its pixels from them.

#include "quarter_turn.h"
#include "row_bands.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace {

constexpr int blockSize = 64;

// Where destination pixel (x, y) is read: source column Col and stored row Row (the pixel
// block is bottom-up), both affine in x and y.
struct Mapping {
    int64_t Col0, ColX, ColY, Row0, RowX, RowY;
    int64_t Col(int x, int y) const { return Col0 + ColX * x + ColY * y; }
    int64_t Row(int x, int y) const { return Row0 + RowX * x + RowY * y; }
};

// For a destination of width w and height h; the source is h x w for odd quarters.
Mapping mappingFor(int quarters, int w, int h) {
    switch (quarters) {
    case 1: // source (y, w - 1 - x)
        return {0, 0, 1, 0, 1, 0};
    case 2: // source (w - 1 - x, h - 1 - y)
        return {w - 1, -1, 0, 0, 0, 1};
    case 3: // source (h - 1 - y, x)
        return {h - 1, 0, -1, w - 1, -1, 0};
    default: // source (x, y)
        return {0, 1, 0, h - 1, 0, -1};
    }
}

// The source side of one run of destination pixels.
struct Run {
    const uint8_t* Stored; // stored row 0 of the source
    int64_t BytesPerRow;
    int64_t Col, Row, ColStep, RowStep;
};

// Whole bytes per pixel: each pixel is copied as it is stored. The same pixel of the next block
// is fetched ahead: across rows the source is read with a stride the hardware does not follow.
template <int Bytes>
void copyBytes(uint8_t* out, const Run& r, int count) {
    const uint8_t* in = r.Stored + r.Row * r.BytesPerRow + r.Col * Bytes;
    const int64_t step = r.RowStep * r.BytesPerRow + r.ColStep * Bytes;
    const int64_t ahead = blockSize * step;
    for (int i = 0; i < count; ++i, out += Bytes, in += step) {
        __builtin_prefetch(in + ahead);
        std::memcpy(out, in, Bytes);
    }
}

// Odd quarters at 24 bits: four destination rows take neighbouring pixels of the same source
// rows, read as two words and written as overlapping words whose fourth byte the next pixel
// overwrites; the last pixel of a run is written exactly. Starts at pixel `first` of the run.
void copyFourFrom(uint8_t* const out[4], const Run& r, int first, int count, int64_t colY,
                  const uint8_t* in) {
    const int64_t step = r.RowStep * r.BytesPerRow, ahead = blockSize * step;
    in += first * step;
    for (int i = first; i < count; ++i, in += step) {
        __builtin_prefetch(in + ahead);
        uint64_t low;
        uint32_t high;
        std::memcpy(&low, in, 8);
        std::memcpy(&high, in + 8, 4);
        const uint32_t pixels[4] = {uint32_t(low), uint32_t(low >> 24),
                                    uint32_t(low >> 48) | (high << 16), high >> 8};
        for (int j = 0; j < 4; ++j) {
            uint8_t* to = out[j] + 3 * int64_t(i);
            const uint32_t pixel = pixels[colY > 0 ? j : 3 - j];
            if (i + 1 < count)
                std::memcpy(to, &pixel, 4);
            else
                std::memcpy(to, &pixel, 3);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Twelve bytes, read as eight and four so that nothing past the four pixels is touched.
__attribute__((target("ssse3"))) inline __m128i load12(const uint8_t* p) {
    uint32_t high;
    std::memcpy(&high, p + 8, 4);
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                              _mm_cvtsi32_si128(int(high)));
}

// Four source rows of four pixels at a time: each row's pixels spread to words, the 4 x 4 words
// transposed, each destination row's four packed back to twelve bytes. The sixteen-byte stores
// run four bytes into the next group, which the caller leaves to the exact writer at the end.
__attribute__((target("ssse3"))) int copyFourShuffled(uint8_t* const out[4], const Run& r,
                                                      int count, int64_t colY, const uint8_t* in) {
    const int64_t step = r.RowStep * r.BytesPerRow, ahead = blockSize * step;
    const __m128i spread =
        colY > 0 ? _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)
                 : _mm_setr_epi8(9, 10, 11, -1, 6, 7, 8, -1, 3, 4, 5, -1, 0, 1, 2, -1);
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    for (; i + 4 < count; i += 4, in += 4 * step) {
        __m128i rows[4];
        for (int k = 0; k < 4; ++k) {
            __builtin_prefetch(in + k * step + ahead);
            rows[k] = _mm_shuffle_epi8(load12(in + k * step), spread);
        }
        const __m128i ab0 = _mm_unpacklo_epi32(rows[0], rows[1]),
                      cd0 = _mm_unpacklo_epi32(rows[2], rows[3]),
                      ab1 = _mm_unpackhi_epi32(rows[0], rows[1]),
                      cd1 = _mm_unpackhi_epi32(rows[2], rows[3]);
        const __m128i columns[4] = {_mm_unpacklo_epi64(ab0, cd0), _mm_unpackhi_epi64(ab0, cd0),
                                    _mm_unpacklo_epi64(ab1, cd1), _mm_unpackhi_epi64(ab1, cd1)};
        for (int j = 0; j < 4; ++j)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[j] + 3 * int64_t(i)),
                             _mm_shuffle_epi8(columns[j], pack));
    }
    return i;
}

// Byte shuffles are fast only with SSSE3, which not every x86-64 processor has.
int copyFourVectors(uint8_t* const out[4], const Run& r, int count, int64_t colY,
                    const uint8_t* in) {
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    return shuffles ? copyFourShuffled(out, r, count, colY, in) : 0;
}
#else
int copyFourVectors(uint8_t* const[4], const Run&, int, int64_t, const uint8_t*) {
    return 0;
}
#endif

void copyFour(uint8_t* const out[4], const Run& r, int count, int64_t colY) {
    const uint8_t* in = r.Stored + r.Row * r.BytesPerRow + 3 * (colY > 0 ? r.Col : r.Col - 3);
    copyFourFrom(out, r, copyFourVectors(out, r, count, colY, in), count, colY, in);
}

// Packed pixels: values are gathered into whole destination bytes. A run starts on a byte
// boundary; only the last run of a row may end inside a byte, whose padding bits become zero.
template <int Bits>
void copyPacked(uint8_t* out, const Run& r, int count) {
    constexpr int perByte = 8 / Bits;
    constexpr unsigned mask = (1u << Bits) - 1;
    const uint8_t* row = r.Stored + r.Row * r.BytesPerRow;
    const int64_t rowStep = r.RowStep * r.BytesPerRow;
    int64_t bit = r.Col * Bits;
    unsigned pending = 0;
    int held = 0;
    for (int i = 0; i < count; ++i, row += rowStep, bit += r.ColStep * Bits) {
        pending = (pending << Bits) | ((row[bit >> 3] >> (8 - Bits - (bit & 7))) & mask);
        if (++held == perByte) *out++ = static_cast<uint8_t>(pending), pending = 0, held = 0;
    }
    if (held > 0) *out = static_cast<uint8_t>(pending << (Bits * (perByte - held)));
}

// Destination rows [first, last), in strips of blockSize rows.
template <int Bits>
void turnRows(TPixelGraphic& dest, const TPixelGraphic& source, const Mapping& m, int first,
              int last) {
    const int w = dest.Width();
    for (int by = first; by < last; by += blockSize) {
        const int yEnd = std::min(by + blockSize, last);
        for (int bx = 0; bx < w; bx += blockSize) {
            const int count = std::min(blockSize, w - bx);
            for (int y = by; y < yEnd; ++y) {
                const Run r{source.Bits(), source.BytesPerRow(), m.Col(bx, y), m.Row(bx, y), m.ColX,
                            m.RowX};
                uint8_t* out = dest.ScanLine(y) + int64_t(bx) * Bits / 8;
                if constexpr (Bits == 24 && std::endian::native == std::endian::little) {
                    if (m.ColY != 0 && y + 3 < yEnd) {
                        uint8_t* const rows[4] = {out, out - dest.BytesPerRow(),
                                                  out - 2 * dest.BytesPerRow(),
                                                  out - 3 * dest.BytesPerRow()};
                        copyFour(rows, r, count, m.ColY);
                        y += 3;
                        continue;
                    }
                }
                if constexpr (Bits >= 8)
                    copyBytes<Bits / 8>(out, r, count);
                else
                    copyPacked<Bits>(out, r, count);
            }
        }
    }
}

template <int Bits>
bool turn(TPixelGraphic& dest, const TPixelGraphic& source, const Mapping& m,
          TPGProgressScope& progress) {
    const int threads = PGThreadsFor(dest.Height() * dest.BytesPerRow());
    return PGRunRowBands(progress, dest.Height(), threads, [&]() -> TPGBandRows {
        return [&](int first, int last) { turnRows<Bits>(dest, source, m, first, last); };
    });
}

} // namespace

bool TurnPixelValues(TPixelGraphic& dest, const TPixelGraphic& source, int quarters,
                     TPGProgressScope& progress) {
    const Mapping m = mappingFor(quarters, dest.Width(), dest.Height());
    switch (dest.PixelFormat()) {
    case pf1Bit:
        return turn<1>(dest, source, m, progress);
    case pf4Bit:
        return turn<4>(dest, source, m, progress);
    case pf8Bit:
        return turn<8>(dest, source, m, progress);
    default:
        return turn<24>(dest, source, m, progress);
    }
}
