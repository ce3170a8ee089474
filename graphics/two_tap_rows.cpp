#include "two_tap_rows.h"

#include <array>
#include <numeric>

namespace {

// n * mul >> 16 for a 16-bit sum and multiplier: one vector multiply-high.
inline uint8_t divided(uint16_t n, uint16_t mul) {
    return static_cast<uint8_t>((uint32_t(n) * mul) >> 16);
}

// Two rows blended into a destination row; every value is a parameter, so that no store can
// change one and the loop runs in vector registers.
void blendDown(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, uint16_t wl, uint16_t wh,
               uint16_t mul) {
    for (size_t j = 0; j < n; ++j) out[j] = divided(uint16_t(a[j] * wl + b[j] * wh), mul);
}

// Source rows blended across, kept while neighbouring destination rows share them.
class AcrossRows {
public:
    AcrossRows(const TPixelGraphic& source, std::shared_ptr<const TTwoTapAxis> across)
        : FSource(source), FAcross(std::move(across)) {}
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
        slot->second.resize(3 * FAcross->Lo.size());
        blend(FSource.ScanLine(r), slot->second.data());
        return slot->second.data();
    }

    // The axis read through local pointers: a byte store may alias anything, so members would
    // be read again for every pixel.
    void blend(const uint8_t* src, uint8_t* out) const {
        const TTwoTapAxis& a = *FAcross;
        const int *lo = a.Lo.data(), *hi = a.Hi.data();
        const uint16_t *wlo = a.WLo.data(), *whi = a.WHi.data();
        const uint16_t mul = static_cast<uint16_t>(a.Mul);
        const size_t n = a.Lo.size();
        for (size_t i = 0; i < n; ++i, out += 3) {
            const uint8_t* p = src + 3 * int64_t(lo[i]);
            const uint8_t* q = src + 3 * int64_t(hi[i]);
            const uint16_t wl = wlo[i], wh = whi[i];
            const uint16_t b = uint16_t(p[0] * wl + q[0] * wh), g = uint16_t(p[1] * wl + q[1] * wh),
                           r = uint16_t(p[2] * wl + q[2] * wh);
            out[0] = divided(b, mul), out[1] = divided(g, mul), out[2] = divided(r, mul);
        }
    }

    const TPixelGraphic& FSource;
    std::shared_ptr<const TTwoTapAxis> FAcross;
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
