#pragma once
// JPEG-compressed strips and tiles of TIFF files (compression 7): each block is a JPEG stream of
// its own, read through the JPEG library, with the shared tables of the JPEGTables field.

#include "tiff_decode.h"

#include <vector>

struct TTIFFJPEGSetup {
    std::vector<uint8_t> Tables; // an abbreviated stream; empty when every block has its own
    bool YCbCr = false;          // the library turns YCbCr into RGB; other samples stay as stored
    int Samples = 1;             // per pixel, as the directory gives them
    int BlockWidth = 0;          // the width of a strip or tile, in pixels
    int BlockRows = 0;           // rows of a whole strip or tile
};

std::unique_ptr<TTIFFRowDecoder> MakeTIFFJPEGDecoder(TTIFFJPEGSetup setup);
