#pragma once
// Lossless quarter turns: a permutation of stored values, walked in square blocks so that the
// column-wise side of the copy stays in the cache.

#include "pixel_graphic.h"

// Turns the whole source by quarters x 90 degrees (0..3, mapped as RotatedCopy maps them) into
// dest, which has the turned size and the source's format. Each band of
// destination rows is a progress step; answers false when a handler asked to stop.
bool TurnPixelValues(TPixelGraphic& dest, const TPixelGraphic& source, int quarters,
                     TPGProgressScope& progress);
