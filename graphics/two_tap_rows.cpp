#include "two_tap_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace {

// n * mul >> 16 for a 16-bit sum and multiplier.
inline uint8_t divided(uint16_t n, uint16_t mul) {
    return static_cast<uint8_t>((uint32_t(n) * mul) >> 16);
}

#ifdef __SSE2__
// Sixteen bytes of two rows blended: the weights of the low and high eight, then the quotient
// through the multiply-high the compiler does not find on its own.
inline __m128i blend16(const uint8_t* a, const uint8_t* b, __m128i wl0, __m128i wl1, __m128i wh0,
                       __m128i wh1, __m128i mul) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wl0),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wh0));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wl1),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wh1));
    return _mm_packus_epi16(_mm_mulhi_epu16(lo, mul), _mm_mulhi_epu16(hi, mul));
}

inline __m128i load8(const uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// Two rows blended into a destination row with one pair of weights.
void blendDown(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, uint16_t wl, uint16_t wh,
               uint16_t mul) {
    size_t j = 0;
#ifdef __SSE2__
    const __m128i l = _mm_set1_epi16(short(wl)), h = _mm_set1_epi16(short(wh)),
                  m = _mm_set1_epi16(short(mul));
    for (; j + 16 <= n; j += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), blend16(a + j, b + j, l, l, h, h, m));
#endif
    for (; j < n; ++j) out[j] = divided(uint16_t(a[j] * wl + b[j] * wh), mul);
}

// Pixels at[i] of a row side by side. The leading `wide` of them move as four bytes, whose
// fourth the next pixel overwrites: none of them is the row's last pixel, so the read stays in
// the row, and out has one byte to spare.
void gather(const uint8_t* src, const int* at, size_t n, size_t wide, uint8_t* out) {
    size_t i = 0;
    for (; i < wide; ++i) std::memcpy(out + 3 * i, src + 3 * int64_t(at[i]), 4);
    for (; i < n; ++i) std::memcpy(out + 3 * i, src + 3 * int64_t(at[i]), 3);
}

// Four neighbouring destination pixels whose low and high taps all lie within five source
// pixels: one 16-byte read, shuffled twice, gives both their gathers.
struct TShuffleGroup {
    int Base; // first source pixel of the read
    std::array<uint8_t, 16> Lo, Hi;
};

constexpr size_t groupPixels = 4, groupSpan = 5;

// The leading destination pixels in such groups, as long as each read stays in the row.
std::vector<TShuffleGroup> shuffleGroups(const TTwoTapAxis& a, int sourceWidth) {
    std::vector<TShuffleGroup> groups;
    for (size_t g = 0; g + groupPixels <= a.Lo.size(); g += groupPixels) {
        TShuffleGroup group{a.Lo[g], {}, {}};
        if (3 * int64_t(group.Base) + 16 > 3 * int64_t(sourceWidth)) break;
        group.Lo.fill(0x80), group.Hi.fill(0x80);
        for (size_t k = 0; k < groupPixels; ++k) {
            const int lo = a.Lo[g + k] - group.Base, hi = a.Hi[g + k] - group.Base;
            if (lo < 0 || hi < 0 || lo >= int(groupSpan) || hi >= int(groupSpan)) return groups;
            for (int c = 0; c < 3; ++c) {
                group.Lo[3 * k + c] = uint8_t(3 * lo + c);
                group.Hi[3 * k + c] = uint8_t(3 * hi + c);
            }
        }
        groups.push_back(group);
    }
    return groups;
}

#if defined(__x86_64__) || defined(__i386__)
// Each group writes sixteen bytes, the last four of which the next group or gather overwrites;
// lo and hi have four bytes to spare.
__attribute__((target("ssse3"))) void gatherGroups(const uint8_t* src,
                                                   const std::vector<TShuffleGroup>& groups,
                                                   uint8_t* lo, uint8_t* hi) {
    for (const TShuffleGroup& g : groups) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * g.Base));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(lo),
            _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.Lo.data()))));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(hi),
            _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.Hi.data()))));
        lo += 3 * groupPixels, hi += 3 * groupPixels;
    }
}

// Byte shuffles are fast only with SSSE3, which not every x86-64 processor has.
std::vector<TShuffleGroup> shuffleGroupsIfFast(const TTwoTapAxis& a, int sourceWidth) {
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    return shuffles ? shuffleGroups(a, sourceWidth) : std::vector<TShuffleGroup>{};
}
#else
void gatherGroups(const uint8_t*, const std::vector<TShuffleGroup>&, uint8_t*, uint8_t*) {}

std::vector<TShuffleGroup> shuffleGroupsIfFast(const TTwoTapAxis&, int) {
    return {};
}
#endif

// Two gathered rows blended byte by byte with weights per byte.
void blendAcross(const uint8_t* a, const uint8_t* b, const uint16_t* wl, const uint16_t* wh,
                 uint8_t* out, size_t n, uint16_t mul) {
    size_t j = 0;
#ifdef __SSE2__
    const __m128i m = _mm_set1_epi16(short(mul));
    for (; j + 16 <= n; j += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         blend16(a + j, b + j, load8(wl + j), load8(wl + j + 8), load8(wh + j),
                                 load8(wh + j + 8), m));
#endif
    for (; j < n; ++j) out[j] = divided(uint16_t(a[j] * wl[j] + b[j] * wh[j]), mul);
}

// Source rows blended across, kept while neighbouring destination rows share them. The pixels
// each column takes are gathered first, so the arithmetic runs over plain rows of bytes.
class AcrossRows {
public:
    AcrossRows(const TPixelGraphic& source, std::shared_ptr<const TTwoTapAxis> across)
        : FSource(source), FAcross(std::move(across)) {
        const TTwoTapAxis& a = *FAcross;
        const size_t n = a.Lo.size();
        const auto wide = [&](const std::vector<int>& at) {
            size_t k = 0;
            while (k < n && at[k] < source.Width() - 1) ++k;
            return k;
        };
        FWideLo = wide(a.Lo), FWideHi = wide(a.Hi);
        FGroups = shuffleGroupsIfFast(a, source.Width());
        FLo.resize(3 * n + 4), FHi.resize(3 * n + 4), FWeightLo.resize(3 * n),
            FWeightHi.resize(3 * n);
        for (size_t j = 0; j < 3 * n; ++j) FWeightLo[j] = a.WLo[j / 3], FWeightHi[j] = a.WHi[j / 3];
    }
    AcrossRows(const AcrossRows& other) : AcrossRows(other.FSource, other.FAcross) {}

    // Rows a and b, neither pushed out by the other.
    std::pair<const uint8_t*, const uint8_t*> Pair(int a, int b) {
        const uint8_t* first = row(a, b);
        return {first, row(b, a)};
    }

private:
    const uint8_t* row(int r, int keep) {
        for (auto& [index, bytes] : FCache)
            if (index == r) return bytes.data();
        auto* slot = &FCache[FNext++ % FCache.size()];
        if (slot->first == keep) slot = &FCache[FNext++ % FCache.size()];
        slot->first = r;
        slot->second.resize(FWeightLo.size());
        blend(FSource.ScanLine(r), slot->second.data());
        return slot->second.data();
    }

    void blend(const uint8_t* src, uint8_t* out) {
        const TTwoTapAxis& a = *FAcross;
        gatherGroups(src, FGroups, FLo.data(), FHi.data());
        const size_t done = groupPixels * FGroups.size(), n = a.Lo.size() - done;
        gather(src, a.Lo.data() + done, n, FWideLo - std::min(FWideLo, done),
               FLo.data() + 3 * done);
        gather(src, a.Hi.data() + done, n, FWideHi - std::min(FWideHi, done),
               FHi.data() + 3 * done);
        blendAcross(FLo.data(), FHi.data(), FWeightLo.data(), FWeightHi.data(), out,
                    FWeightLo.size(), static_cast<uint16_t>(a.Mul));
    }

    const TPixelGraphic& FSource;
    std::shared_ptr<const TTwoTapAxis> FAcross;
    size_t FWideLo = 0, FWideHi = 0;
    std::vector<TShuffleGroup> FGroups;
    std::vector<uint8_t> FLo, FHi;
    std::vector<uint16_t> FWeightLo, FWeightHi;
    std::array<std::pair<int, std::vector<uint8_t>>, 3> FCache{{{-1, {}}, {-1, {}}, {-1, {}}}};
    size_t FNext = 0;
};

} // namespace

std::optional<TTwoTapAxis> TwoTapAxis(const std::vector<Taps>& taps) {
    if (taps.empty()) return std::nullopt;
    const int64_t divisor = taps.front().Divisor;
    int64_t common = divisor;
    for (const Taps& t : taps) {
        if (!t.Valid || t.Divisor != divisor || t.Hi - t.Lo > 1) return std::nullopt;
        common = std::gcd(common, std::gcd(t.WLo, t.Hi == t.Lo ? 0 : t.WHi));
    }
    // Sums stay below 256 * d and the multiplier's excess over 2^16 below d, so the product
    // of the two stays below 2^16 and the quotient exact, up to d = 16.
    const int64_t d = divisor / common;
    if (d < 2 || d > 16) return std::nullopt;
    TTwoTapAxis axis;
    axis.Mul = static_cast<uint32_t>((65536 + d - 1) / d);
    for (const Taps& t : taps) {
        axis.Lo.push_back(t.Lo);
        axis.Hi.push_back(t.Hi);
        axis.WLo.push_back(static_cast<uint16_t>(t.WLo / common));
        axis.WHi.push_back(static_cast<uint16_t>(t.Hi == t.Lo ? 0 : t.WHi / common));
    }
    return axis;
}

TPGBandRows TwoTapRows(TPixelGraphic& dest, const TPixelGraphic& source, int firstX, int firstY,
                       std::shared_ptr<const TTwoTapAxis> across,
                       std::shared_ptr<const TTwoTapAxis> down) {
    return [&dest, firstX, firstY, down, rows = AcrossRows(source, across),
            bytes = 3 * across->Lo.size()](int first, int last) mutable {
        const TTwoTapAxis& v = *down;
        for (int i = first; i < last; ++i) {
            const auto [a, b] = rows.Pair(v.Lo[i], v.Hi[i]);
            blendDown(a, b, dest.ScanLine(firstY + i) + 3 * int64_t(firstX), bytes, v.WLo[i],
                      v.WHi[i], static_cast<uint16_t>(v.Mul));
        }
    };
}
