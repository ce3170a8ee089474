#pragma once
// The orientation tag in the first directory of an Exif block (the TIFF block that follows
// "Exif\0\0" in a JPEG's APP1 segment), read and set back to upright. Blocks come from files and
// are treated as hostile: nothing outside the block is read or written.

#include <cstdint>
#include <span>

// The stored orientation 1..8; 1 (as stored) when absent or damaged.
int ExifOrientation(std::span<const uint8_t> tiff);
// Rewrites the orientation to 1 in place, in the block's byte order; every other byte stays.
// A block without a readable orientation is left alone.
void SetExifUpright(std::span<uint8_t> tiff);
