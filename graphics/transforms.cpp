// Flips, rotation and resampling. Every result goes through the colour conversion, so the
// destination may have any pixel format.

#include "pixel_graphic.h"
#include "quarter_turn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Colours of one row of an image, whatever its format.
void readColors(const TPixelGraphic& image, int y, std::vector<uint32_t>& out) {
    out.resize(image.Width());
    if (image.PixelFormat() == pf24Bit) {
        const uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x, p += 3) out[x] = PGColor(p[2], p[1], p[0]);
    } else {
        for (int x = 0; x < image.Width(); ++x) out[x] = image.GetPixelColor(x, y);
    }
}

// Stores colors[i] at (firstX + i, y) where keep[i] is set: bytes for true colour, otherwise
// through the error diffusion (or the nearest index without it), walking odd rows from the
// right as the diffusion expects.
void storeColors(TPixelGraphic& image, int y, int firstX, const std::vector<uint32_t>& colors,
                 const std::vector<char>& keep) {
    const int count = static_cast<int>(keep.size());
    if (image.PixelFormat() == pf24Bit) {
        uint8_t* p = image.ScanLine(y) + 3 * static_cast<int64_t>(firstX);
        for (int i = 0; i < count; ++i, p += 3)
            if (keep[i])
                p[0] = PGBlue(colors[i]), p[1] = PGGreen(colors[i]), p[2] = PGRed(colors[i]);
    } else if (y % 2 == 0) {
        for (int i = 0; i < count; ++i)
            if (keep[i]) image.DitherPixel(firstX + i, y, colors[i]);
    } else {
        for (int i = count - 1; i >= 0; --i)
            if (keep[i]) image.DitherPixel(firstX + i, y, colors[i]);
    }
}

void reverseRow(TPixelGraphic& image, int y) {
    uint8_t* row = image.ScanLine(y);
    const int w = image.Width();
    if (image.PixelFormat() == pf8Bit) {
        std::reverse(row, row + w);
    } else if (image.PixelFormat() == pf24Bit) {
        for (int a = 0, b = w - 1; a < b; ++a, --b)
            std::swap_ranges(row + 3 * a, row + 3 * a + 3, row + 3 * b);
    } else {
        for (int a = 0, b = w - 1; a < b; ++a, --b) {
            const uint32_t v = image.GetPixel(a, y);
            image.SetPixel(a, y, image.GetPixel(b, y));
            image.SetPixel(b, y, v);
        }
    }
}

// Source pixels and weights of one destination pixel along one axis.
struct Taps {
    int Lo = 0, Hi = 0;
    int64_t WLo = 1, WHi = 0, WMid = 0, Divisor = 1;
    bool Valid = false;
};

enum class Rule { Identity, Nearest, TwoPoint, Area };

Rule ruleFor(TStretchMode mode, int64_t s, int64_t d) {
    if (s == d) return Rule::Identity;
    const bool shrinking = s > d;
    switch (mode) {
    case smFast:
        return Rule::Nearest;
    case smMedium:
        return shrinking ? Rule::TwoPoint : Rule::Area;
    default:
        return shrinking ? Rule::Area : Rule::TwoPoint;
    }
}

// Weights in 64 bits: S × (2u + 1) passes 2^31 for large images.
Taps tapsFor(Rule rule, int64_t u, int64_t o, int64_t s, int64_t d, int64_t sourceLength) {
    Taps t;
    auto inside = [&](int64_t v) { return v >= 0 && v < sourceLength; };
    switch (rule) {
    case Rule::Identity:
    case Rule::Nearest:
        t.Lo = t.Hi = static_cast<int>(rule == Rule::Identity ? o + u : o + (s * u) / d);
        t.Valid = inside(t.Lo);
        return t;
    case Rule::TwoPoint: {
        const int64_t sample = s * (2 * u + 1);
        int64_t lo = o + (sample - d) / (2 * d), hi = o + (sample + d) / (2 * d);
        if (s < d) hi = std::min(hi, o + s - 1); // an enlarging axis clamps at the edge
        t.Divisor = 2 * d;
        t.Lo = static_cast<int>(lo), t.Hi = static_cast<int>(hi);
        if (d + 2 * d * (lo - o) == sample || lo == hi) {
            t.Hi = t.Lo, t.WLo = 2 * d, t.WHi = 0;
        } else {
            t.WLo = 3 * d + 2 * d * (lo - o) - sample;
            t.WHi = d + sample - 2 * d * (hi - o);
        }
        t.Valid = inside(lo) && inside(hi);
        return t;
    }
    case Rule::Area: {
        int64_t lo = o + (s * u) / d, hi = o + (s * (u + 1)) / d;
        if ((s * (u + 1)) % d == 0) --hi;
        t.Lo = static_cast<int>(lo), t.Hi = static_cast<int>(hi), t.Divisor = s, t.WMid = d;
        if (lo == hi) {
            t.WLo = s, t.WHi = 0;
        } else {
            t.WLo = d * (lo - o + 1) - s * u;
            t.WHi = s * (u + 1) - d * (hi - o);
        }
        t.Valid = inside(lo) && inside(hi);
        return t;
    }
    }
    return t;
}

// Calls f(source index, weight) for every tap.
template <class F>
void forEachTap(const Taps& t, F f) {
    f(t.Lo, t.WLo);
    for (int i = t.Lo + 1; i < t.Hi; ++i) f(i, t.WMid);
    if (t.Hi != t.Lo) f(t.Hi, t.WHi);
}

// One source row filtered horizontally: per destination column the three channel sums divided
// by the horizontal divisor. A few rows are kept, since neighbouring destination rows share them.
class FilteredRows {
public:
    FilteredRows(const TPixelGraphic& source, const std::vector<Taps>& columns)
        : FSource(source), FColumns(columns) {}

    const std::vector<std::array<int64_t, 3>>& Row(int r) {
        for (auto& [row, values] : FCache)
            if (row == r) return values;
        auto& slot = FCache[FNext++ % FCache.size()];
        slot.first = r;
        readColors(FSource, r, FColors);
        slot.second.resize(FColumns.size());
        for (size_t i = 0; i < FColumns.size(); ++i) {
            const Taps& t = FColumns[i];
            int64_t sum[3] = {0, 0, 0};
            if (t.Valid)
                forEachTap(t, [&](int c, int64_t w) {
                    const uint32_t color = FColors[c];
                    sum[0] += PGRed(color) * w, sum[1] += PGGreen(color) * w,
                        sum[2] += PGBlue(color) * w;
                });
            slot.second[i] = {sum[0] / t.Divisor, sum[1] / t.Divisor, sum[2] / t.Divisor};
        }
        return slot.second;
    }

private:
    const TPixelGraphic& FSource;
    const std::vector<Taps>& FColumns;
    std::vector<uint32_t> FColors;
    std::array<std::pair<int, std::vector<std::array<int64_t, 3>>>, 4> FCache{
        {{-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}}};
    size_t FNext = 0;
};

// Division of a weighted sum n < 256 * d by d through one multiplication and a shift, exact
// because 2^k >= 256 * d * d: n * m / 2^k stays within 1/d of n / d. Sums of byte values whose
// weights add up to d are below that bound.
class Divider {
public:
    static constexpr int64_t Limit = int64_t(1) << 23; // keeps n * m below 2^64

    explicit Divider(int64_t d) {
        while ((int64_t(1) << FShift) < 256 * d * d) ++FShift;
        FMul = ((uint64_t(1) << FShift) + uint64_t(d) - 1) / uint64_t(d);
    }
    uint8_t operator()(uint32_t n) const { return static_cast<uint8_t>((n * FMul) >> FShift); }

private:
    uint64_t FMul = 1;
    int FShift = 0;
};

// The taps of one axis in 32 bits, with their divider; sums of bytes then fit in 32 bits.
struct NarrowTaps {
    int Lo, Hi;
    uint32_t WLo, WMid, WHi;
    Divider Divide;
    bool Valid;

    explicit NarrowTaps(const Taps& t)
        : Lo(t.Lo), Hi(t.Hi), WLo(uint32_t(t.WLo)), WMid(uint32_t(t.WMid)), WHi(uint32_t(t.WHi)),
          Divide(t.Divisor), Valid(t.Valid) {}
};

bool narrowable(const Taps& t) {
    return t.Divisor < Divider::Limit;
}

// True-colour rows filtered horizontally, as FilteredRows does, kept as bytes.
class ByteRows {
public:
    ByteRows(const TPixelGraphic& source, const std::vector<NarrowTaps>& columns)
        : FSource(source), FColumns(columns) {}

    const std::vector<uint8_t>& Row(int r) {
        for (auto& [row, values] : FCache)
            if (row == r) return values;
        auto& slot = FCache[FNext++ % FCache.size()];
        slot.first = r;
        slot.second.resize(3 * FColumns.size());
        const uint8_t* src = FSource.ScanLine(r);
        uint8_t* out = slot.second.data();
        for (const NarrowTaps& t : FColumns) {
            uint32_t sum[3] = {0, 0, 0};
            if (t.Valid) {
                auto add = [&](int x, uint32_t w) {
                    const uint8_t* p = src + 3 * int64_t(x);
                    sum[0] += p[0] * w, sum[1] += p[1] * w, sum[2] += p[2] * w;
                };
                add(t.Lo, t.WLo);
                for (int x = t.Lo + 1; x < t.Hi; ++x) add(x, t.WMid);
                if (t.Hi != t.Lo) add(t.Hi, t.WHi);
            }
            for (int c = 0; c < 3; ++c) *out++ = t.Divide(sum[c]);
        }
        return slot.second;
    }

private:
    const TPixelGraphic& FSource;
    const std::vector<NarrowTaps>& FColumns;
    std::array<std::pair<int, std::vector<uint8_t>>, 4> FCache{
        {{-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}}};
    size_t FNext = 0;
};

// Writes the channel sums of one destination row divided by the row's divisor, skipping the
// columns whose horizontal taps fall outside the source.
void storeSums(uint8_t* dest, const std::vector<uint32_t>& total, const NarrowTaps& v,
               const std::vector<NarrowTaps>& columns) {
    for (size_t i = 0; i < columns.size(); ++i, dest += 3)
        if (columns[i].Valid)
            for (int c = 0; c < 3; ++c) dest[c] = v.Divide(total[3 * i + c]);
}

bool isQuarterTurn(double angle, int& quarters) {
    if (angle != std::floor(angle) || std::fmod(angle, 90.0) != 0) return false;
    quarters = static_cast<int>(std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0) / 90.0);
    return true;
}

// cos and sin with the quarter turns exact, so boxes and mappings have no rounding residue.
void cosSin(double angle, double& c, double& s) {
    int quarters;
    if (isQuarterTurn(angle, quarters)) {
        static constexpr double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        c = cs[quarters][0], s = cs[quarters][1];
        return;
    }
    const double a = angle * M_PI / 180.0;
    c = std::cos(a), s = std::sin(a);
}

// Floor and ceil as the library rounds them: truncation, corrected by one.
int floorI(double v) {
    return static_cast<int>(std::floor(v));
}
int ceilI(double v) {
    return static_cast<int>(std::ceil(v));
}

} // namespace

void TPixelGraphic::FlipHorizontal() {
    if (Empty()) return;
    TPGProgressScope progress(*this);
    for (int y = 0; y < FHeight; ++y) {
        reverseRow(*this, y);
        if (progress.Step(y, FHeight - 1)) break;
    }
    Changed();
}

void TPixelGraphic::FlipVertical() {
    if (Empty()) return;
    TPGProgressScope progress(*this);
    std::vector<uint8_t> swap(static_cast<size_t>(FBytesPerRow));
    for (int y = 0; y < FHeight / 2; ++y) {
        uint8_t* a = ScanLine(y);
        uint8_t* b = ScanLine(FHeight - 1 - y);
        std::memcpy(swap.data(), a, swap.size());
        std::memcpy(a, b, swap.size());
        std::memcpy(b, swap.data(), swap.size());
        if (progress.Step(y, FHeight / 2 - 1)) break;
    }
    Changed();
}

namespace {

// Resamples destination rows firstY..lastY in 32-bit colours; any formats, palette targets
// dithered. The row taps of destination row y come from rowTaps(y).
template <class RowTaps>
void stretchColors(TPixelGraphic& dest, const TPixelGraphic& source, int firstX, int firstY,
                   int lastY, const std::vector<Taps>& columns, RowTaps rowTaps,
                   TPGProgressScope& progress) {
    FilteredRows rows(source, columns);
    std::vector<uint32_t> out(columns.size());
    std::vector<std::array<int64_t, 3>> total(columns.size());
    // Columns whose horizontal rule falls outside the source keep their pixels.
    std::vector<char> keep(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) keep[i] = columns[i].Valid;

    TPGDitherScope dither(dest);
    for (int y = firstY; y <= lastY; ++y) {
        const Taps v = rowTaps(y);
        if (!v.Valid) continue;
        std::fill(total.begin(), total.end(), std::array<int64_t, 3>{0, 0, 0});
        forEachTap(v, [&](int r, int64_t w) {
            const auto& row = rows.Row(r);
            for (size_t i = 0; i < row.size(); ++i)
                for (int c = 0; c < 3; ++c) total[i][c] += row[i][c] * w;
        });
        for (size_t i = 0; i < columns.size(); ++i)
            out[i] = PGColor(static_cast<uint32_t>(total[i][0] / v.Divisor),
                             static_cast<uint32_t>(total[i][1] / v.Divisor),
                             static_cast<uint32_t>(total[i][2] / v.Divisor));
        storeColors(dest, y, firstX, out, keep);
        if (progress.Step(y - firstY, lastY - firstY)) break;
    }
}

// The same resampling from true colour into true colour, in bytes and 32-bit sums with the
// divisions by multiplication: the display copy of every photo goes this way.
template <class RowTaps>
void stretchBytes(TPixelGraphic& dest, const TPixelGraphic& source, int firstX, int firstY,
                  int lastY, const std::vector<Taps>& columns, RowTaps rowTaps,
                  TPGProgressScope& progress) {
    const std::vector<NarrowTaps> narrow(columns.begin(), columns.end());
    ByteRows rows(source, narrow);
    std::vector<uint32_t> total(3 * narrow.size());
    for (int y = firstY; y <= lastY; ++y) {
        const Taps v = rowTaps(y);
        if (!v.Valid) continue;
        std::fill(total.begin(), total.end(), 0u);
        forEachTap(v, [&](int r, int64_t w) {
            const std::vector<uint8_t>& row = rows.Row(r);
            const uint32_t weight = static_cast<uint32_t>(w);
            for (size_t j = 0; j < total.size(); ++j) total[j] += row[j] * weight;
        });
        storeSums(dest.ScanLine(y) + 3 * int64_t(firstX), total, NarrowTaps(v), narrow);
        if (progress.Step(y - firstY, lastY - firstY)) break;
    }
}

// Nearest or identity rules on both axes pick one source pixel per destination pixel, whose
// bytes are copied. A row that takes the same source row as the row before is copied whole.
template <class RowTaps>
void pickBytes(TPixelGraphic& dest, const TPixelGraphic& source, int firstX, int firstY, int lastY,
               const std::vector<Taps>& columns, RowTaps rowTaps, TPGProgressScope& progress) {
    std::vector<std::pair<int64_t, int64_t>> picks; // destination and source byte offsets
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Valid) picks.emplace_back(3 * int64_t(i), 3 * int64_t(columns[i].Lo));
    const bool whole = picks.size() == columns.size();
    const uint8_t* previous = nullptr; // the last row written, taken from source row `from`
    int from = -1;
    for (int y = firstY; y <= lastY; ++y) {
        const Taps v = rowTaps(y);
        if (!v.Valid) continue;
        uint8_t* out = dest.ScanLine(y) + 3 * int64_t(firstX);
        if (whole && v.Lo == from) {
            std::memcpy(out, previous, 3 * columns.size());
        } else {
            const uint8_t* in = source.ScanLine(v.Lo);
            for (const auto& [to, at] : picks) std::memcpy(out + to, in + at, 3);
        }
        previous = out, from = v.Lo;
        if (progress.Step(y - firstY, lastY - firstY)) break;
    }
}

// The factor of an axis whose taps all weigh the same: 1 for identity, S / D for an area
// reduction by a whole factor; 0 otherwise.
int64_t evenFactor(Rule rule, int64_t s, int64_t d) {
    if (rule == Rule::Identity) return 1;
    return rule == Rule::Area && s % d == 0 ? s / d : 0;
}

// Adds the quotients of one source row, summed across groups of n pixels, to the channel sums
// of a destination row.
void addAcross(std::vector<uint32_t>& sums, const uint8_t* in, int64_t n, const Divider& divide) {
    for (size_t j = 0; j < sums.size(); j += 3) {
        uint32_t b = 0, g = 0, r = 0;
        for (const uint8_t* end = in + 3 * n; in < end; in += 3) b += in[0], g += in[1], r += in[2];
        sums[j] += divide(b), sums[j + 1] += divide(g), sums[j + 2] += divide(r);
    }
}

// The same for groups of 2 or 4 pixels: neighbours are added over the whole row in passes the
// compiler turns into vector adds, and the groups are read from the last pass.
template <int N>
class PairSums {
public:
    void Add(std::vector<uint32_t>& sums, const uint8_t* in) {
        const size_t bytes = sums.size() * N;
        FPairs.resize(bytes), FQuads.resize(bytes);
        for (size_t k = 0; k + 3 < bytes; ++k) FPairs[k] = uint16_t(in[k] + in[k + 3]);
        const std::vector<uint16_t>* groups = &FPairs;
        if constexpr (N == 4) {
            for (size_t k = 0; k + 6 < bytes; ++k) FQuads[k] = uint16_t(FPairs[k] + FPairs[k + 6]);
            groups = &FQuads;
        }
        for (size_t j = 0, k = 0; j < sums.size(); j += 3, k += 3 * N)
            for (int c = 0; c < 3; ++c) sums[j + c] += (*groups)[k + c] / N;
    }

private:
    std::vector<uint16_t> FPairs, FQuads;
};

// Area reduction by whole factors nx and ny (or identity) with every column inside the source.
// Each tap of an axis weighs D and the divisor is S = factor x D, so the rule's quotients are
// plain sums divided by the factor, to the same integer: a row is summed across in bytes and
// the quotients of the rows are summed down.
template <class RowTaps>
void reduceBytes(TPixelGraphic& dest, const TPixelGraphic& source, int firstX, int firstY,
                 int lastY, const std::vector<Taps>& columns, RowTaps rowTaps, int64_t nx,
                 int64_t ny, TPGProgressScope& progress) {
    const Divider across(nx), down(ny);
    PairSums<2> pairs;
    PairSums<4> quads;
    std::vector<uint32_t> sums(3 * columns.size());
    for (int y = firstY; y <= lastY; ++y) {
        const Taps v = rowTaps(y);
        if (!v.Valid) continue;
        std::fill(sums.begin(), sums.end(), 0u);
        for (int r = v.Lo; r <= v.Hi; ++r) {
            const uint8_t* in = source.ScanLine(r) + 3 * int64_t(columns.front().Lo);
            if (nx == 2)
                pairs.Add(sums, in);
            else if (nx == 4)
                quads.Add(sums, in);
            else
                addAcross(sums, in, nx, across);
        }
        uint8_t* out = dest.ScanLine(y) + 3 * int64_t(firstX);
        for (size_t j = 0; j < sums.size(); ++j) out[j] = down(sums[j]);
        if (progress.Step(y - firstY, lastY - firstY)) break;
    }
}

} // namespace

void TPixelGraphic::StretchCopy(int DestX, int DestY, const TPixelGraphic& Source, int SourceHeight,
                                int SourceWidth, int SourceY, int SourceX, int DestHeight,
                                int DestWidth) {
    if (SourceWidth == DestWidth && SourceHeight == DestHeight) {
        CopyRect(DestX, DestY, Source, SourceY, SourceX, DestHeight, DestWidth);
        return;
    }
    if (Empty() || Source.Empty()) return;
    if (SourceWidth < 1 || SourceHeight < 1 || DestWidth < 1 || DestHeight < 1)
        throw EPGInvalidSize(PGLangStr(msgZeroSize));
    const int firstX = std::max(DestX, 0), lastX = std::min(DestX + DestWidth - 1, FWidth - 1);
    const int firstY = std::max(DestY, 0), lastY = std::min(DestY + DestHeight - 1, FHeight - 1);
    if (firstX > lastX || firstY > lastY) return;

    const Rule hRule = ruleFor(FStretchMode, SourceWidth, DestWidth);
    const Rule vRule = ruleFor(FStretchMode, SourceHeight, DestHeight);
    std::vector<Taps> columns;
    for (int x = firstX; x <= lastX; ++x)
        columns.push_back(
            tapsFor(hRule, x - DestX, SourceX, SourceWidth, DestWidth, Source.Width()));
    auto rowTaps = [&](int y) {
        return tapsFor(vRule, y - DestY, SourceY, SourceHeight, DestHeight, Source.Height());
    };
    TPGProgressScope progress(*this);
    const bool bytes = FPixelFormat == pf24Bit && Source.PixelFormat() == pf24Bit &&
                       narrowable(rowTaps(firstY)) &&
                       std::all_of(columns.begin(), columns.end(), narrowable);
    const auto picks = [](Rule r) { return r == Rule::Nearest || r == Rule::Identity; };
    const int64_t nx = evenFactor(hRule, SourceWidth, DestWidth);
    const int64_t ny = evenFactor(vRule, SourceHeight, DestHeight);
    const bool inside =
        std::all_of(columns.begin(), columns.end(), [](const Taps& t) { return t.Valid; });
    if (!bytes)
        stretchColors(*this, Source, firstX, firstY, lastY, columns, rowTaps, progress);
    else if (picks(hRule) && picks(vRule))
        pickBytes(*this, Source, firstX, firstY, lastY, columns, rowTaps, progress);
    else if (nx > 0 && ny > 0 && inside)
        reduceBytes(*this, Source, firstX, firstY, lastY, columns, rowTaps, nx, ny, progress);
    else
        stretchBytes(*this, Source, firstX, firstY, lastY, columns, rowTaps, progress);
    Changed();
}

void TPixelGraphic::CopyFrom(const TPixelGraphic& Source) {
    StretchCopy(0, 0, Source, Source.Height(), Source.Width(), 0, 0, FHeight, FWidth);
}

namespace {

// Source colour at (x, y), or false outside the block.
struct BlockReader {
    const TPixelGraphic& Source;
    int X0, Y0, X1, Y1; // inclusive block bounds, clipped to the source

    BlockReader(const TPixelGraphic& source, int x, int y, int w, int h)
        : Source(source), X0(std::max(x, 0)), Y0(std::max(y, 0)),
          X1(std::min(x + w, source.Width()) - 1), Y1(std::min(y + h, source.Height()) - 1) {}
    bool Inside(int x, int y) const { return x >= X0 && x <= X1 && y >= Y0 && y <= Y1; }
    uint32_t At(int x, int y) const {
        if (Source.PixelFormat() != pf24Bit) return Source.GetPixelColor(x, y);
        const uint8_t* p = Source.ScanLine(y) + 3 * static_cast<int64_t>(x);
        return PGColor(p[2], p[1], p[0]);
    }
};

// Round half to even, the rounding the rest of the library uses.
int roundEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

bool bilinear(const BlockReader& block, const TPixelGraphic& dest, int x, int y, double sx,
              double sy, uint32_t& color) {
    const int k = floorI(sx), l = ceilI(sx), m = floorI(sy), n = ceilI(sy);
    const double wk = k == l ? 0.5 : 1 - (sx - k), wl = k == l ? 0.5 : 1 - (l - sx);
    const double wm = m == n ? 0.5 : 1 - (sy - m), wn = m == n ? 0.5 : 1 - (n - sy);
    const int px[4] = {k, k, l, l}, py[4] = {m, n, m, n};
    const double w[4] = {wk * wm, wk * wn, wl * wm, wl * wn};
    double sum[3] = {0, 0, 0};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const bool inside = block.Inside(px[i], py[i]);
        any = any || inside;
        const uint32_t c = inside ? block.At(px[i], py[i]) : dest.GetPixelColor(x, y);
        sum[0] += w[i] * PGRed(c), sum[1] += w[i] * PGGreen(c), sum[2] += w[i] * PGBlue(c);
    }
    if (!any) return false;
    color = PGColor(std::clamp(roundEven(sum[0]), 0, 255), std::clamp(roundEven(sum[1]), 0, 255),
                    std::clamp(roundEven(sum[2]), 0, 255));
    return true;
}

// One destination row of a rotation: columns firstX.. from the source point (sx0, sy0), which
// moves by (cos, -sin) per column.
struct RotationRow {
    int Y, FirstX, Count;
    double Sx0, Sy0, Cos, Sin;
    double Sx(int i) const { return Sx0 + i * Cos; }
    double Sy(int i) const { return Sy0 - i * Sin; }
};

// The row by the floating-point rule, any formats.
void rotateRowExact(TPixelGraphic& dest, const BlockReader& block, const RotationRow& row,
                    bool interpolate, std::vector<uint32_t>& colors, std::vector<char>& keep) {
    for (int i = 0; i < row.Count; ++i) {
        const double sx = row.Sx(i), sy = row.Sy(i);
        if (interpolate) {
            keep[i] = bilinear(block, dest, row.FirstX + i, row.Y, sx, sy, colors[i]);
        } else {
            const int rx = roundEven(sx), ry = roundEven(sy);
            keep[i] = block.Inside(rx, ry);
            if (keep[i]) colors[i] = block.At(rx, ry);
        }
    }
    storeColors(dest, row.Y, row.FirstX, colors, keep);
}

// Bilinear rows between true-colour images in fixed point. The source point advances by integer
// increments with 32 fraction bits and the weights keep 20 of them, so the blend of four bytes
// is exact for a point within a known distance of the one the floating-point rule computes; a
// blend moves by at most 255 levels per pixel of distance. Where a channel lands within that
// margin of a rounding boundary, or the four pixels are not all inside the block, the pixel
// takes the floating-point rule: the output is the same, without floating point per pixel.
class FixedBilinearRow {
public:
    static constexpr int FractionBits = 32, WeightBits = 20, SumBits = 2 * WeightBits;

    FixedBilinearRow(TPixelGraphic& dest, const BlockReader& block, const RotationRow& row)
        : FDest(dest), FBlock(block), FRow(row), FTop(block.Source.ScanLine(0)),
          FStride(block.Source.BytesPerRow()),
          FOut(dest.ScanLine(row.Y) + 3 * int64_t(row.FirstX)) {}

    // Points too far out for the fixed point take the floating-point rule.
    void Run() {
        const int last = FRow.Count - 1;
        for (double v : {FRow.Sx(0), FRow.Sx(last), FRow.Sy(0), FRow.Sy(last)})
            if (!(std::abs(v) < Range)) {
                for (int i = 0; i <= last; ++i) exact(i);
                return;
            }
        const int64_t x0 = toFixed(FRow.Sx0), dx = toFixed(FRow.Cos);
        const int64_t y0 = toFixed(FRow.Sy0), dy = toFixed(-FRow.Sin);
        const uint64_t slack = slackFor(FRow.Count);
        const int left = FBlock.X0, right = FBlock.X1, top = FBlock.Y0, bottom = FBlock.Y1;
        for (int i = 0; i <= last; ++i) {
            const int64_t x = x0 + i * dx, y = y0 + i * dy;
            const int k = int(x >> FractionBits), m = int(y >> FractionBits);
            if (k + 2 < left || k - 1 > right || m + 2 < top || m - 1 > bottom)
                continue; // no pixel of the block near, by either rule
            const bool inside = k >= left && k < right && m >= top && m < bottom;
            if (!inside || !blend(i, k, m, weight(x), weight(y), slack)) exact(i);
        }
    }

private:
    static constexpr double Range = 1 << 20;
    static constexpr int32_t WeightOne = 1 << WeightBits;
    static constexpr uint64_t Half = uint64_t(1) << (SumBits - 1);

    static int64_t toFixed(double v) { return std::llround(std::ldexp(v, FractionBits)); }
    static int32_t weight(int64_t v) {
        return int32_t(v >> (FractionBits - WeightBits)) & (WeightOne - 1);
    }
    // Distance, in sum units, within which the floating-point rule may round the other way. The
    // fixed start and increment are each off by up to half a unit (the increment once per
    // column), the floating-point point by about as much, and the weights drop under 2^-20
    // pixel; the last term covers the floating-point blend's own rounding.
    static uint64_t slackFor(int count) {
        const double offset = std::ldexp(1, -WeightBits) + (count + 3) * std::ldexp(1, -33);
        const double levels = 255 * 2 * offset + std::ldexp(1, -WeightBits);
        return uint64_t(std::ceil(std::ldexp(levels, SumBits)));
    }

    // Blends along x in 32 bits, then along y; false when a channel is too close to call.
    bool blend(int i, int k, int m, int32_t fx, int32_t fy, uint64_t slack) const {
        const uint8_t* upper = FTop - m * FStride + 3 * int64_t(k);
        const uint8_t* lower = upper - FStride;
        uint64_t sums[3];
        bool close = false;
        for (int c = 0; c < 3; ++c) {
            const int32_t u = (upper[c] << WeightBits) + (upper[c + 3] - upper[c]) * fx;
            const int32_t l = (lower[c] << WeightBits) + (lower[c + 3] - lower[c]) * fx;
            sums[c] = (uint64_t(u) << WeightBits) + int64_t(l - u) * fy;
            const uint64_t rest = sums[c] & ((uint64_t(1) << SumBits) - 1);
            close |= rest - (Half - slack) <= 2 * slack;
        }
        if (close) return false;
        uint8_t* out = FOut + 3 * int64_t(i);
        for (int c = 0; c < 3; ++c) out[c] = uint8_t((sums[c] + Half) >> SumBits);
        return true;
    }

    void exact(int i) const {
        uint32_t color;
        if (!bilinear(FBlock, FDest, FRow.FirstX + i, FRow.Y, FRow.Sx(i), FRow.Sy(i), color))
            return;
        uint8_t* out = FOut + 3 * int64_t(i);
        out[0] = PGBlue(color), out[1] = PGGreen(color), out[2] = PGRed(color);
    }

    TPixelGraphic& FDest;
    const BlockReader& FBlock;
    const RotationRow& FRow;
    const uint8_t* FTop;
    int64_t FStride;
    uint8_t* FOut;
};

} // namespace

void TPixelGraphic::RotatedCopy(double DestCenterX, double DestCenterY, const TPixelGraphic& Source,
                                int SourceHeight, int SourceWidth, int SourceY, int SourceX,
                                double SourceCenterY, double SourceCenterX, double Angle) {
    if (Empty() || Source.Empty()) return;
    double c, s;
    cosSin(Angle, c, s);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (int corner = 0; corner < 4; ++corner) {
        const double px = SourceX + (corner & 1 ? SourceWidth : 0) - SourceCenterX;
        const double py = SourceY + (corner & 2 ? SourceHeight : 0) - SourceCenterY;
        const double x = DestCenterX + px * c - py * s, y = DestCenterY + px * s + py * c;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const int firstX = std::max(floorI(minX), 0), lastX = std::min(ceilI(maxX), FWidth - 1);
    const int firstY = std::max(floorI(minY), 0), lastY = std::min(ceilI(maxY), FHeight - 1);
    if (firstX > lastX || firstY > lastY) return;
    int quarters;
    const bool interpolate = FRotateInterpolate && !isQuarterTurn(Angle, quarters);
    const BlockReader block(Source, SourceX, SourceY, SourceWidth, SourceHeight);
    const bool fixedRows =
        interpolate && FPixelFormat == pf24Bit && Source.PixelFormat() == pf24Bit;
    std::vector<uint32_t> colors(lastX - firstX + 1);
    std::vector<char> keep(colors.size());

    TPGDitherScope dither(*this);
    TPGProgressScope progress(*this);
    const double dx = firstX - DestCenterX;
    for (int y = firstY; y <= lastY; ++y) {
        // The source point moves by (cos, -sin) per column: no trigonometry per pixel.
        const double dy = y - DestCenterY;
        const double sx0 = dx * c + dy * s + SourceCenterX, sy0 = -dx * s + dy * c + SourceCenterY;
        const RotationRow row{y, firstX, lastX - firstX + 1, sx0, sy0, c, s};
        if (fixedRows)
            FixedBilinearRow(*this, block, row).Run();
        else
            rotateRowExact(*this, block, row, interpolate, colors, keep);
        if (progress.Step(y - firstY, lastY - firstY)) break;
    }
    Changed();
}

void TPixelGraphic::Rotate(bool Resize, const TPixelGraphic& Source, double Angle) {
    TPGUpdateScope update(*this);
    const int w = Source.Width(), h = Source.Height();
    int quarters;
    const bool quarterTurn = isQuarterTurn(Angle, quarters);
    const bool turned = quarterTurn && quarters % 2 == 1;
    const int turnedWidth = turned ? h : w, turnedHeight = turned ? w : h;
    // A quarter turn in the same format and palette permutes the stored values. It is built
    // aside and taken over only when complete, so an abort leaves this image as it was.
    if (quarterTurn && !Source.Empty() && FPixelFormat == Source.PixelFormat() &&
        FPalette == Source.Palette() &&
        (Resize || (FWidth == turnedWidth && FHeight == turnedHeight))) {
        TPixelGraphic result;
        result.SetSizeAndFormat(turnedWidth, turnedHeight, FPixelFormat);
        TPGProgressScope progress(*this);
        if (!TurnPixelValues(result, Source, quarters, progress)) return;
        if (FWidth != turnedWidth || FHeight != turnedHeight)
            SetSizeAndFormat(turnedWidth, turnedHeight, FPixelFormat);
        std::swap(FBits, result.FBits); // same size and format: the same block layout
        Changed();
        return;
    }
    double c, s;
    cosSin(Angle, c, s);
    if (Resize) {
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (auto [x, y] : {std::pair<double, double>{w, 0}, {0, h}, {w, h}}) {
            const double rx = x * c - y * s, ry = x * s + y * c;
            minX = std::min(minX, rx), maxX = std::max(maxX, rx);
            minY = std::min(minY, ry), maxY = std::max(maxY, ry);
        }
        SetSizeAndFormat(ceilI(maxX) - floorI(minX), ceilI(maxY) - floorI(minY), FPixelFormat);
    }
    if (!quarterTurn) {
        RotatedCopy(FWidth / 2, FHeight / 2, Source, h, w, 0, 0, h / 2, w / 2, Angle);
        return;
    }
    // Quarter turns are exact: centres between pixels keep every source row and column.
    RotatedCopy((FWidth - 1) / 2.0, (FHeight - 1) / 2.0, Source, h, w, 0, 0, (h - 1) / 2.0,
                (w - 1) / 2.0, Angle);
}
