#pragma once
// The multishow's cells without a widget: where each cell of the grid lies on the canvas and
// the picture a cell shows.

#include "pixel_graphic.h"

#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

// Cell c (from 1; one past the last is 1 again) of rows x columns on the canvas, as the
// rectangle from its top left to its bottom right, exclusive, leaving a pixel of background
// on every side; nothing for a cell under 1 x 1 pixel.
std::optional<QRect> MultishowCell(int cell, int rows, int columns, QSize canvas);
// The cell after c, 1 after the last.
int NextMultishowCell(int cell, int rows, int columns);
// The picture shrunk or enlarged into the cell keeping its aspect, each side at least 1 pixel.
QSize FitIntoCell(QSize picture, QSize cell);
// A 24-bit picture of one colour.
std::unique_ptr<TPixelGraphic> FilledImage(QSize size, uint32_t colour);
// The cell's picture: the background with the picture fitted and centred on it, 24 bits.
std::unique_ptr<TPixelGraphic> ComposeCell(const TPixelGraphic& picture, QSize cell,
                                           uint32_t background);
