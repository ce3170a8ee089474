// Flips and resampling. Every result goes through the colour conversion, so the destination
// may have any pixel format.

#include "pixel_graphic.h"
#include "resample_taps.h"
#include "row_bands.h"
#include "transform_rows.h"
#include "two_tap_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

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

// True colour goes through a copy of the row (one byte longer than the pixels), so that each
// pixel moves as one word whose fourth byte the next pixel overwrites.
void reverseRow(TPixelGraphic& image, int y, std::vector<uint8_t>& copy) {
    uint8_t* row = image.ScanLine(y);
    const int w = image.Width();
    if (image.PixelFormat() == pf8Bit) {
        std::reverse(row, row + w);
    } else if (image.PixelFormat() == pf24Bit) {
        copy.resize(3 * size_t(w) + 1);
        std::memcpy(copy.data(), row, 3 * size_t(w));
        const uint8_t* from = copy.data() + 3 * int64_t(w - 1);
        for (int x = 0; x < w - 1; ++x, from -= 3) std::memcpy(row + 3 * int64_t(x), from, 4);
        std::memcpy(row + 3 * int64_t(w - 1), copy.data(), 3);
    } else {
        for (int a = 0, b = w - 1; a < b; ++a, --b) {
            const uint32_t v = image.GetPixel(a, y);
            image.SetPixel(a, y, image.GetPixel(b, y));
            image.SetPixel(b, y, v);
        }
    }
}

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

} // namespace

void TPixelGraphic::FlipHorizontal() {
    if (Empty()) return;
    TPGProgressScope progress(*this);
    PGRunRowBands(progress, FHeight, PGThreadsFor(FHeight * FBytesPerRow), [this] {
        return [this, copy = std::vector<uint8_t>()](int first, int last) mutable {
            for (int y = first; y < last; ++y) reverseRow(*this, y, copy);
        };
    });
    Changed();
}

void TPixelGraphic::FlipVertical() {
    if (Empty()) return;
    TPGProgressScope progress(*this);
    PGRunRowBands(progress, FHeight / 2, PGThreadsFor(FHeight * FBytesPerRow), [this] {
        return
            [this, swap = std::vector<uint8_t>(size_t(FBytesPerRow))](int first, int last) mutable {
                for (int y = first; y < last; ++y) {
                    uint8_t* a = ScanLine(y);
                    uint8_t* b = ScanLine(FHeight - 1 - y);
                    std::memcpy(swap.data(), a, swap.size());
                    std::memcpy(a, b, swap.size());
                    std::memcpy(b, swap.data(), swap.size());
                }
            };
    });
    Changed();
}

namespace {

// Where a resampling writes: the destination's first column and row, the horizontal taps of
// each column from there, and the vertical taps of a destination row.
template <class RowTaps>
struct Stretch {
    TPixelGraphic& Dest;
    const TPixelGraphic& Source;
    int FirstX, FirstY;
    const std::vector<Taps>& Columns;
    RowTaps RowTapsOf;
};

// Resamples in 32-bit colours; any formats, palette targets dithered (one band only then: the
// diffusion runs from row to row).
template <class RowTaps>
TPGBandRows stretchColors(const Stretch<RowTaps>& st) {
    std::vector<char> keep(st.Columns.size());
    for (size_t i = 0; i < keep.size(); ++i) keep[i] = st.Columns[i].Valid;
    const size_t n = keep.size();
    return [st, keep, rows = FilteredRows(st.Source, st.Columns), out = std::vector<uint32_t>(n),
            total = std::vector<std::array<int64_t, 3>>(n)](int first, int last) mutable {
        for (int y = st.FirstY + first; y < st.FirstY + last; ++y) {
            const Taps v = st.RowTapsOf(y);
            if (!v.Valid) continue;
            std::fill(total.begin(), total.end(), std::array<int64_t, 3>{0, 0, 0});
            forEachTap(v, [&](int r, int64_t w) {
                const auto& row = rows.Row(r);
                for (size_t i = 0; i < row.size(); ++i)
                    for (int c = 0; c < 3; ++c) total[i][c] += row[i][c] * w;
            });
            for (size_t i = 0; i < total.size(); ++i)
                out[i] = PGColor(static_cast<uint32_t>(total[i][0] / v.Divisor),
                                 static_cast<uint32_t>(total[i][1] / v.Divisor),
                                 static_cast<uint32_t>(total[i][2] / v.Divisor));
            StoreRowColors(st.Dest, y, st.FirstX, out, keep);
        }
    };
}

// The same resampling from true colour into true colour, in bytes and 32-bit sums with the
// divisions by multiplication: the display copy of every photo goes this way.
template <class RowTaps>
TPGBandRows stretchBytes(const Stretch<RowTaps>& st,
                         const std::shared_ptr<const std::vector<NarrowTaps>>& narrow) {
    return [st, narrow, rows = ByteRows(st.Source, *narrow),
            total = std::vector<uint32_t>(3 * narrow->size())](int first, int last) mutable {
        for (int y = st.FirstY + first; y < st.FirstY + last; ++y) {
            const Taps v = st.RowTapsOf(y);
            if (!v.Valid) continue;
            std::fill(total.begin(), total.end(), 0u);
            forEachTap(v, [&](int r, int64_t w) {
                const std::vector<uint8_t>& row = rows.Row(r);
                const uint32_t weight = static_cast<uint32_t>(w);
                for (size_t j = 0; j < total.size(); ++j) total[j] += row[j] * weight;
            });
            storeSums(st.Dest.ScanLine(y) + 3 * int64_t(st.FirstX), total, NarrowTaps(v), *narrow);
        }
    };
}

// Nearest or identity rules on both axes pick one source pixel per destination pixel, whose
// bytes are copied. A row that takes the same source row as the row before is copied whole.
template <class RowTaps>
TPGBandRows pickBytes(const Stretch<RowTaps>& st) {
    std::vector<std::pair<int64_t, int64_t>> picks; // destination and source byte offsets
    for (size_t i = 0; i < st.Columns.size(); ++i)
        if (st.Columns[i].Valid) picks.emplace_back(3 * int64_t(i), 3 * int64_t(st.Columns[i].Lo));
    const bool whole = picks.size() == st.Columns.size();
    return [st, picks, whole](int first, int last) {
        const uint8_t* previous = nullptr; // the last row written, taken from source row `from`
        int from = -1;
        for (int y = st.FirstY + first; y < st.FirstY + last; ++y) {
            const Taps v = st.RowTapsOf(y);
            if (!v.Valid) continue;
            uint8_t* out = st.Dest.ScanLine(y) + 3 * int64_t(st.FirstX);
            if (whole && v.Lo == from) {
                std::memcpy(out, previous, 3 * st.Columns.size());
            } else {
                const uint8_t* in = st.Source.ScanLine(v.Lo);
                for (const auto& [to, at] : picks) std::memcpy(out + to, in + at, 3);
            }
            previous = out, from = v.Lo;
        }
    };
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
TPGBandRows reduceBytes(const Stretch<RowTaps>& st, int64_t nx, int64_t ny) {
    const size_t n = st.Columns.size();
    return
        [st, nx, across = Divider(nx), down = Divider(ny), pairs = PairSums<2>(),
         quads = PairSums<4>(), sums = std::vector<uint32_t>(3 * n)](int first, int last) mutable {
            for (int y = st.FirstY + first; y < st.FirstY + last; ++y) {
                const Taps v = st.RowTapsOf(y);
                if (!v.Valid) continue;
                std::fill(sums.begin(), sums.end(), 0u);
                for (int r = v.Lo; r <= v.Hi; ++r) {
                    const uint8_t* in = st.Source.ScanLine(r) + 3 * int64_t(st.Columns.front().Lo);
                    if (nx == 2)
                        pairs.Add(sums, in);
                    else if (nx == 4)
                        quads.Add(sums, in);
                    else
                        addAcross(sums, in, nx, across);
                }
                uint8_t* out = st.Dest.ScanLine(y) + 3 * int64_t(st.FirstX);
                for (size_t j = 0; j < sums.size(); ++j) out[j] = down(sums[j]);
            }
        };
}

using TwoTapAxes =
    std::pair<std::shared_ptr<const TTwoTapAxis>, std::shared_ptr<const TTwoTapAxis>>;

// Both axes in the two-tap form, or two empty pointers.
template <class RowTaps>
TwoTapAxes twoTapAxes(const std::vector<Taps>& columns, RowTaps rowTaps, int firstY, int lastY) {
    auto across = TwoTapAxis(columns);
    if (!across) return {};
    std::vector<Taps> rows;
    for (int y = firstY; y <= lastY; ++y) rows.push_back(rowTaps(y));
    auto down = TwoTapAxis(rows);
    if (!down) return {};
    return {std::make_shared<const TTwoTapAxis>(std::move(*across)),
            std::make_shared<const TTwoTapAxis>(std::move(*down))};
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
    const bool bytes = FPixelFormat == pf24Bit && Source.PixelFormat() == pf24Bit &&
                       narrowable(rowTaps(firstY)) &&
                       std::all_of(columns.begin(), columns.end(), narrowable);
    const auto picks = [](Rule r) { return r == Rule::Nearest || r == Rule::Identity; };
    const int64_t nx = evenFactor(hRule, SourceWidth, DestWidth);
    const int64_t ny = evenFactor(vRule, SourceHeight, DestHeight);
    const bool inside =
        std::all_of(columns.begin(), columns.end(), [](const Taps& t) { return t.Valid; });
    const bool picked = bytes && picks(hRule) && picks(vRule);
    const bool reduced = bytes && !picked && nx > 0 && ny > 0 && inside;
    // Not a structured binding: lambdas of every compiler we build with may capture it.
    const TwoTapAxes twoTaps =
        bytes && !picked && !reduced ? twoTapAxes(columns, rowTaps, firstY, lastY) : TwoTapAxes{};
    // The general byte route's taps are made only when it is the route taken.
    const auto narrow =
        bytes && !picked && !reduced && !twoTaps.first
            ? std::make_shared<const std::vector<NarrowTaps>>(columns.begin(), columns.end())
            : nullptr;
    const Stretch<decltype(rowTaps)> st{*this, Source, firstX, firstY, columns, rowTaps};
    const auto worker = [&]() -> TPGBandRows {
        if (!bytes) return stretchColors(st);
        if (picked) return pickBytes(st);
        if (reduced) return reduceBytes(st, nx, ny);
        if (twoTaps.first)
            return TwoTapRows(*this, Source, firstX, firstY, twoTaps.first, twoTaps.second);
        return stretchBytes(st, narrow);
    };
    const int rows = lastY - firstY + 1;
    // The work grows with what is read as well as what is written.
    const int64_t work =
        3 * (int64_t(lastX - firstX + 1) * rows + int64_t(std::min(SourceWidth, Source.Width())) *
                                                      std::min(SourceHeight, Source.Height()));
    const int threads = FPixelFormat == pf24Bit ? PGThreadsFor(work) : 1;
    {
        TPGDitherScope dither(*this);
        TPGProgressScope progress(*this);
        PGRunRowBands(progress, rows, threads, worker);
        Changed();
    }
}

void TPixelGraphic::CopyFrom(const TPixelGraphic& Source) {
    StretchCopy(0, 0, Source, Source.Height(), Source.Width(), 0, 0, FHeight, FWidth);
}

void StoreRowColors(TPixelGraphic& image, int y, int firstX, const std::vector<uint32_t>& colors,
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
