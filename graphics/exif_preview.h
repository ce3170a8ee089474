#pragma once
// The preview an Exif block may carry in its second directory (a small JPEG inside the block),
// with the picture size the block states; the Exif block of a JPEG stream, found from the markers
// before the first scan without decoding.

#include "pg_stream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct TExifPreview {
    uint64_t Offset = 0, Length = 0;     // of the preview's JPEG within the block
    int PixelWidth = 0, PixelHeight = 0; // the picture's stored size; 0 when the block omits it
};

// Nothing when the block is damaged or has no preview wholly inside it.
std::optional<TExifPreview> FindExifPreview(std::span<const uint8_t> tiff);
// The TIFF block of the stream's first Exif APP1 segment; empty when there is none. The stream is
// back at its position afterwards.
std::vector<uint8_t> ReadJPEGExifBlock(TStream& stream);
