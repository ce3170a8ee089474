#pragma once
// A WebP file held in memory and parsed: a still picture, or the frames of an animation in the
// GIF frame form, each with its own bitstream; and the decoding of a bitstream through libwebp.
// Shared by the reader (webp_format.h) and the animation frames (webp_frames.h).

#include "gif_format.h"

#include <span>
#include <string>
#include <vector>

class EPGWebPFileFormatReaderWriter : public EPixelGraphic {
public:
    using EPixelGraphic::EPixelGraphic;
};

// Raises EPGWebPFileFormatReaderWriter with "WebP: " + detail.
[[noreturn]] void WebPError(const std::string& detail);

// An animation of more frames is refused: each frame costs a decode per loop, and a small file
// can declare a great many.
inline constexpr int WebPMaxFrames = 10000;

struct TWebPFile {
    bool Animated = false;
    // A still picture is one frame covering the canvas. Disposal 1 keeps a frame, 2 restores its
    // rectangle to the background; HasTransparency tells that the frame has alpha.
    TGifAnimation Animation;
    std::vector<std::span<const uint8_t>> Bitstreams; // each frame's, inside the parsed data
};

// Parses a whole file (or as much of it as there is: a cut animation keeps its complete frames).
// Raises EPGWebPFileFormatReaderWriter for a file that is no WebP, a RIFF size that cannot be,
// an animation without frames or with more than WebPMaxFrames, a canvas beyond the library's
// cap, and what libwebp refuses. The spans point into Data, which must outlive the result.
TWebPFile ParseWebP(std::span<const uint8_t> Data);

// What a bitstream's headers tell; raises EPGWebPFileFormatReaderWriter when they are damaged.
struct TWebPBitstreamInfo {
    bool Lossless = false;
    bool Alpha = false;
};
TWebPBitstreamInfo WebPBitstreamInfoOf(std::span<const uint8_t> Bitstream);

// Decodes a bitstream into Image at 24 bits, transparent pixels composited over the image's
// background colour as the PNG reader composites. The size is checked against the library's cap
// and the image's pixel limit before anything is decoded. Reducible: with a size hint that
// halves the picture, libwebp scales it to the fitted size while decoding. Progress is reported
// as rows arrive; an abort keeps the rows decoded so far, and so does a cut bitstream, which then
// raises "Unexpected end of file".
void DecodeWebP(std::span<const uint8_t> Bitstream, TPixelGraphic& Image, bool Reducible);

// Decodes a bitstream at full size into Image's 24 bits with the colours unmixed and, for a
// picture with alpha, its coverage into Alpha (one byte a pixel, rows from the top; left empty
// for an opaque picture).
void DecodeWebPLayer(std::span<const uint8_t> Bitstream, TPixelGraphic& Image,
                     std::vector<uint8_t>& Alpha);
