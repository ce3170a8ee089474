// Rotation by any angle, and quarter turns that permute the stored values. The colour of every
// rotated pixel goes through the colour conversion, so the destination may have any format.

#include "pixel_graphic.h"
#include "quarter_turn.h"
#include "row_bands.h"
#include "transform_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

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
    StoreRowColors(dest, row.Y, row.FirstX, colors, keep);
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
    const int n = lastX - firstX + 1, rows = lastY - firstY + 1;
    const double dx = firstX - DestCenterX;
    const auto worker = [&]() -> TPGBandRows {
        return [&, colors = std::vector<uint32_t>(n),
                keep = std::vector<char>(n)](int first, int last) mutable {
            for (int y = firstY + first; y < firstY + last; ++y) {
                // The source point moves by (cos, -sin) per column: no trigonometry per pixel.
                const double dy = y - DestCenterY;
                const double sx0 = dx * c + dy * s + SourceCenterX,
                             sy0 = -dx * s + dy * c + SourceCenterY;
                const RotationRow row{y, firstX, n, sx0, sy0, c, s};
                if (fixedRows)
                    FixedBilinearRow(*this, block, row).Run();
                else
                    rotateRowExact(*this, block, row, interpolate, colors, keep);
            }
        };
    };
    // A palette destination takes its rows in order: the diffusion runs from row to row.
    const int threads = FPixelFormat == pf24Bit ? PGThreadsFor(3 * int64_t(n) * rows) : 1;
    {
        TPGDitherScope dither(*this);
        TPGProgressScope progress(*this);
        PGRunRowBands(progress, rows, threads, worker);
        Changed();
    }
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
