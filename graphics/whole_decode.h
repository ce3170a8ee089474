#pragma once
// Readers whose library decodes a whole picture in one call (HEIF, AVIF, JPEG XL): the picture
// goes through a row sink sized before the call, so the caps refuse a declared size before the
// library allocates anything, and its 8-bit RGB or RGBA rows are composited over the image's
// background as the PNG reader does.

#include "alpha_composite.h"
#include "row_sink.h"

#include <cstdint>

// Decoded rows: Channels 3 (red, green, blue) or 4 (and alpha), rows from the top.
struct TPGRGBARows {
    const uint8_t* Pixels = nullptr;
    int64_t Stride = 0;
    int Channels = 3;
    bool Premultiplied = false; // colours already multiplied by their alpha
};

// One colour channel over the background, rounded as the PNG library composites; a
// premultiplied colour is clamped, as it may exceed its alpha in a damaged file.
inline uint8_t PGComposite(uint32_t value, uint32_t alpha, uint32_t background,
                           bool premultiplied) {
    if (!premultiplied) return PGCompositeOver(value, alpha, background);
    const uint32_t mixed = value * 255 + background * (255 - alpha) + 128;
    const uint32_t v = (mixed + (mixed >> 8)) >> 8;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// One decoded row of width pixels into a 24-bit image row (blue, green, red).
void PGCompositeRow(const uint8_t* in, int width, int channels, bool premultiplied,
                    uint32_t background, uint8_t* out);

class TPGWholeDecode {
public:
    // Sizes the image for a 24-bit width x height picture, refusing it over the caps.
    TPGWholeDecode(TPixelGraphic& image, int width, int height);
    // Progress before the library's call; false when a handler asked to stop.
    bool Start();
    // The decoded rows into the image (reduced for the size hint), then progress after the
    // call. A stop asked for at that point leaves the picture undecoded.
    void Take(const TPGRGBARows& rows);

private:
    TPGRowSink FSink;
    TPGProgressScope FProgress;
};
