/*
 * Turns a library's whole decoded RGB or RGBA picture into the 24-bit image. Take composites every
 * row over the background, between progress steps 1 and 2.
 */
#include "whole_decode.h"

void PGCompositeRow(const uint8_t* in, int width, int channels, bool premultiplied,
                    uint32_t background, uint8_t* out) {
    const uint32_t bg[3] = {PGBlue(background), PGGreen(background), PGRed(background)};
    for (int x = 0; x < width; ++x, in += channels, out += 3) {
        // An opaque pixel is only reordered from red, green, blue into blue, green, red.
        if (channels < 4 || in[3] == 255) {
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
            continue;
        }
        const uint32_t a = in[3];
        // For c = 0, output blue comes from input index 2.
        for (int c = 0; c < 3; ++c) out[c] = PGComposite(in[2 - c], a, bg[c], premultiplied);
    }
}

TPGWholeDecode::TPGWholeDecode(TPixelGraphic& image, int width, int height)
    : FSink(image, width, height, pf24Bit), FProgress(image) {}

bool TPGWholeDecode::Start() {
    return !FProgress.Step(0, 2);
}

void TPGWholeDecode::Take(const TPGRGBARows& rows) {
    TPixelGraphic& image = FSink.Image();
    // A stop asked for here skips compositing, but the sink is still finished and the last step
    // reported.
    if (!FProgress.Step(1, 2)) {
        const uint32_t background = image.BackGroundColor();
        for (int y = 0; y < FSink.Height(); ++y)
            PGCompositeRow(rows.Pixels + rows.Stride * y, FSink.Width(), rows.Channels,
                           rows.Premultiplied, background, FSink.Row(y));
    }
    FSink.Finish();
    FProgress.Step(2, 2);
}
