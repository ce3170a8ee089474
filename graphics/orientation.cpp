/*
 * Makes pictures upright for the orientations 2 to 8. Orientations that keep the axes work in
 * place: each row is reversed pixel by pixel, and the row order is swapped through a one-row
 * buffer. Orientation 3 does both steps. Orientations 5 to 8 copy the picture aside, resize it to
 * the exchanged width and height, and write each stored pixel to its turned place.
 */
#include "orientation.h"

#include "pixel_rows.h"

#include <algorithm>
#include <cstring>

void PGMirrorRow(uint8_t* row, uint8_t pixelFormat, int width) {
    // Formats below 8 bits pack several pixels into a byte, so pixels are swapped as indexes;
    // wider formats swap whole byte groups. With an odd width the middle pixel stays where it is.
    if (pixelFormat < pf8Bit) {
        for (int a = 0, b = width - 1; a < b; ++a, --b) {
            const uint32_t left = PGRowIndex(row, pixelFormat, a);
            PGSetRowIndex(row, pixelFormat, a, PGRowIndex(row, pixelFormat, b));
            PGSetRowIndex(row, pixelFormat, b, left);
        }
        return;
    }
    const int bytes = pixelFormat == pf24Bit ? 3 : 1;
    for (int a = 0, b = width - 1; a < b; ++a, --b)
        std::swap_ranges(row + a * bytes, row + (a + 1) * bytes, row + b * bytes);
}

// Stored pixel (sx, first + sy) lands on (dx, dy) of the upright image. Tile by tile, so that
// the rows written stay in the cache on large photos.
void PGTurnStoredRows(TPixelGraphic& image, const TPixelGraphic& stored, int orientation, int first,
                      int rows) {
    const bool fromTop = orientation == 5 || orientation == 8;
    const bool fromLeft = orientation == 5 || orientation == 6;
    const uint8_t format = stored.PixelFormat();
    const int bytes = format == pf24Bit ? 3 : 1;
    const int width = stored.Width(), height = image.Width();
    constexpr int tile = 64;
    for (int ty = 0; ty < rows; ty += tile)
        for (int tx = 0; tx < width; tx += tile)
            for (int sy = ty; sy < std::min(ty + tile, rows); ++sy) {
                const uint8_t* src = stored.ScanLine(sy);
                // Example, orientation 6 with 3 stored rows: stored pixel (0, 0) goes to row 0,
                // column 2, so stored row 0 becomes the right-hand column.
                const int dx = fromTop ? first + sy : height - 1 - first - sy;
                for (int sx = tx; sx < std::min(tx + tile, width); ++sx) {
                    uint8_t* out = image.ScanLine(fromLeft ? sx : width - 1 - sx);
                    if (format < pf8Bit)
                        PGSetRowIndex(out, format, dx, PGRowIndex(src, format, sx));
                    else
                        std::memcpy(out + int64_t(dx) * bytes, src + int64_t(sx) * bytes,
                                    size_t(bytes));
                }
            }
}

void PGOrientImage(TPixelGraphic& image, int orientation) {
    if (image.Empty() || orientation < 2 || orientation > 8) return;
    if (PGSwapsAxes(orientation)) {
        TPixelGraphic stored;
        stored.Assign(&image);
        // Width and height are exchanged in the same format, so the palette stays, because the
        // colour count does not change.
        image.SetSizeAndFormat(stored.Height(), stored.Width(), stored.PixelFormat());
        PGTurnStoredRows(image, stored, orientation, 0, stored.Height());
        return;
    }
    const int height = image.Height();
    if (PGMirrorsRows(orientation))
        for (int y = 0; y < height; ++y)
            PGMirrorRow(image.ScanLine(y), image.PixelFormat(), image.Width());
    if (PGFlipsRows(orientation)) {
        std::vector<uint8_t> swap(static_cast<size_t>(image.BytesPerRow()));
        // The loop runs to height / 2, so with an odd height the middle row is left in place.
        for (int y = 0; y < height / 2; ++y) {
            uint8_t* a = image.ScanLine(y);
            uint8_t* b = image.ScanLine(height - 1 - y);
            std::memcpy(swap.data(), a, swap.size());
            std::memcpy(a, b, swap.size());
            std::memcpy(b, swap.data(), swap.size());
        }
    }
}
