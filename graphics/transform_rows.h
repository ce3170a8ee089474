#pragma once
// Rows of colours stored into an image of any format, shared by resampling and rotation.

#include "pixel_graphic.h"

#include <vector>

// Stores colors[i] at (firstX + i, y) where keep[i] is set: bytes for true colour, otherwise
// through the error diffusion (or the nearest index without it), walking odd rows from the
// right as the diffusion expects.
void StoreRowColors(TPixelGraphic& image, int y, int firstX, const std::vector<uint32_t>& colors,
                    const std::vector<char>& keep);
