/*
 * Geometry and pixel helpers for the multishow grid. MultishowCell and NextMultishowCell walk the
 * cells of a rows-by-columns canvas, and FitIntoCell scales a picture's size into a cell.
 * ComposeCell fills a cell-sized 24-bit picture with the background through FilledImage, then
 * stretches the picture onto it, centred.
 */
#include "multishow.h"

#include <algorithm>
#include <cstdint>

std::optional<QRect> MultishowCell(int cell, int rows, int columns, QSize canvas) {
    if (rows < 1 || columns < 1) return std::nullopt;
    // Any cell number below 1 or past the last falls back to 1.
    if (cell < 1 || cell > rows * columns) cell = 1;
    // Example: 2 rows and 3 columns on 300x200 give 100x100 cells; cell 5 is row 1, column 1, so
    // top and left are 101, bottom and right 199, and the rectangle is 98x98.
    const int rowHeight = canvas.height() / rows, columnWidth = canvas.width() / columns;
    const int top = rowHeight * ((cell - 1) / columns) + 1;
    const int left = columnWidth * ((cell - 1) % columns) + 1;
    const int bottom = top + rowHeight - 2, right = left + columnWidth - 2;
    if (right - left < 1 || bottom - top < 1) return std::nullopt;
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

int NextMultishowCell(int cell, int rows, int columns) {
    return cell >= rows * columns || cell < 1 ? 1 : cell + 1;
}

// The products are computed in 64 bits so large sides cannot overflow. Example: 400x300 into
// 100x100 takes 400*100 >= 300*100, so the width bounds it and the result is 100x75.
QSize FitIntoCell(QSize picture, QSize cell) {
    if (picture.isEmpty() || cell.isEmpty()) return {1, 1};
    const int64_t w = picture.width(), h = picture.height();
    // Bound by the side whose ratio to the cell is larger.
    if (w * cell.height() >= h * cell.width())
        return {cell.width(), int(std::max<int64_t>(1, h * cell.width() / w))};
    return {int(std::max<int64_t>(1, w * cell.height() / h)), cell.height()};
}

std::unique_ptr<TPixelGraphic> FilledImage(QSize size, uint32_t colour) {
    auto image = std::make_unique<TPixelGraphic>();
    image->SetSizeAndFormat(size.width(), size.height(), pf24Bit);
    // Blue, green, red as the rows store them; the colour is 0x00BBGGRR.
    const uint8_t bgr[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    for (int y = 0; y < size.height(); ++y) {
        uint8_t* row = image->ScanLine(y);
        for (int x = 0; x < size.width(); ++x) std::copy(bgr, bgr + 3, row + 3 * x);
    }
    return image;
}

std::unique_ptr<TPixelGraphic> ComposeCell(const TPixelGraphic& picture, QSize cell,
                                           uint32_t background) {
    std::unique_ptr<TPixelGraphic> image = FilledImage(cell, background);
    image->SetStretchMode(smPrecise);
    const QSize fitted = FitIntoCell({picture.Width(), picture.Height()}, cell);
    // The offsets centre the fit: 100x75 in a 100x100 cell starts at (0, 12), and the odd pixel
    // goes below.
    image->StretchCopy((cell.width() - fitted.width()) / 2, (cell.height() - fitted.height()) / 2,
                       picture, picture.Height(), picture.Width(), 0, 0, fitted.height(),
                       fitted.width());
    return image;
}
