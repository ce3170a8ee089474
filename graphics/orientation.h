#pragma once
// Orientations 1..8 as Exif and TIFF record them: how the stored rows map onto the upright
// picture. 2 mirrors, 3 turns half round, 4 flips; 5 to 8 exchange the axes. Shared by the
// readers of formats that record one, for every pixel format.

#include "pixel_graphic.h"

inline bool PGSwapsAxes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Orientations 2 and 3 mirror each stored row.
inline bool PGMirrorsRows(int orientation) {
    return orientation == 2 || orientation == 3;
}

// Orientations 3 and 4 put stored row 0 at the bottom.
inline bool PGFlipsRows(int orientation) {
    return orientation == 3 || orientation == 4;
}

// Reverses the first width pixels of a row in place.
void PGMirrorRow(uint8_t* row, uint8_t pixelFormat, int width);

// For orientations 5 to 8: writes rows 0..rows-1 of stored, which are the picture's stored rows
// first.., onto image, the upright picture in the same format (its width is the number of
// stored rows). Rows not given are left alone, so a picture still arriving can be turned a band
// at a time.
void PGTurnStoredRows(TPixelGraphic& image, const TPixelGraphic& stored, int orientation, int first,
                      int rows);

// Makes a finished picture upright; its palette stays. Orientation 1 and unknown values leave
// it as it is.
void PGOrientImage(TPixelGraphic& image, int orientation);
