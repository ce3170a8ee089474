#pragma once
// True-colour resampling where each destination pixel blends at most two source pixels per
// axis: a 5:4 shrink by area, a bilinear enlargement by two. The weights of such an axis share
// a factor with its divisor; once it is taken out the divisor is small, sums of bytes fit 16
// bits and each division is one multiplication, exact, so the bytes are the general route's.

#include "pixel_graphic.h"
#include "resample_taps.h"
#include "row_bands.h"

#include <memory>
#include <optional>
#include <vector>

struct TTwoTapAxis {
    std::vector<int> Lo, Hi;
    std::vector<uint16_t> WLo, WHi;
    uint32_t Mul; // floor(n / divisor) = n * Mul >> 16 for every sum n of the axis
};

// The axis in that form; nothing when a tap reaches three pixels or falls outside the source,
// or the divisor stays above 16.
std::optional<TTwoTapAxis> TwoTapAxis(const std::vector<Taps>& taps);

// Writes destination rows FirstY + [first, last) from FirstX on.
TPGBandRows TwoTapRows(TPixelGraphic& dest, const TPixelGraphic& source, int firstX, int firstY,
                       std::shared_ptr<const TTwoTapAxis> across,
                       std::shared_ptr<const TTwoTapAxis> down);
