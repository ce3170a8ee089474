#pragma once
// Plays an animation the way it is meant to be seen: every frame laid over what the frames before
// it left on the logical screen, with their disposal applied, instead of each frame alone. GIF
// files and any other format that delivers its frames as TAnimationFrames play alike.

#include "gif_format.h"
#include "pixel_graphic.h"

#include <cstdint>
#include <memory>
#include <vector>

// Owns its canvas and shares only the parsed file, which is read-only: one compositor per thread,
// any number of them over the same frames. Stepping to the next frame touches only the
// previous frame's disposal and the new frame's rectangle; going back, or on from the last frame
// to the first, starts over from a blank canvas.
//
// The canvas is the logical screen, 24 bits. A screen with a zero side takes, on that side, the
// furthest edge any frame reaches (so a 0 x 0 screen becomes the union of the frames with the
// origin). Frames are clipped to the canvas. The canvas starts as the background colour, and
// disposal 2 restores a frame's rectangle to it; transparent pixels keep what lies below. The
// file's own background index is not used, as the frames' transparency shows what is behind.
// Frames with coverage are mixed with what lies below (or, without Blend, with the background)
// by the PNG reader's rule (alpha_composite.h), so the canvas always holds the picture as shown.
class TGifCompositor {
public:
    // Background: the colour the readers lay transparent pixels over, which is the image's
    // BackGroundColor (black for a fresh TPixelGraphic); pass the picture control's to match it.
    // PixelLimit caps the canvas and each decoded frame (0: the library's cap alone). Raises
    // EPixelGraphic when the canvas cannot be had.
    explicit TGifCompositor(std::shared_ptr<const TAnimationFrames> Frames, uint32_t Background = 0,
                            int64_t PixelLimit = 0);

    int FrameCount() const { return FFrames->FrameCount(); }
    int Width() const { return FCanvas.Width(); }
    int Height() const { return FCanvas.Height(); }
    // The frame now on the canvas; -1 before the first and after a failure (a blank canvas).
    int Index() const { return FIndex; }
    // How long the file asks frame Index to show, in milliseconds (0 when it gives none).
    // Raises EPixelGraphic "Index out of bounds" beyond the frames.
    int Delay(int Index) const;

    // Composes the frame after Index(), the first after the last (and at the start), and hands
    // out a copy of the canvas. A frame that cannot be decoded raises the reader's error
    // (EPixelGraphic) and leaves the compositor at the start.
    std::unique_ptr<TPixelGraphic> Next();
    // Composes frame Index: on from the current frame when it lies ahead, from the start when it
    // lies behind. Raises like Next, and "Index out of bounds" beyond the frames.
    std::unique_ptr<TPixelGraphic> Frame(int Index);

private:
    struct TRect {
        int Left = 0, Top = 0, Right = 0, Bottom = 0; // clipped to the canvas; Right, Bottom past
        bool Empty() const { return Left >= Right || Top >= Bottom; }
    };

    TRect clipped(int index) const;
    void startOver();
    void step();
    void dispose();
    void draw(int index, const TRect& rect);
    void layCovered(const TGifFrameGeometry& g, const TPixelGraphic& frame,
                    const std::vector<uint8_t>& alpha, const TRect& rect);
    void saveUnder(const TRect& rect);
    void fill(const TRect& rect);
    std::unique_ptr<TPixelGraphic> copy() const;
    void checkIndex(int index) const;

    std::shared_ptr<const TAnimationFrames> FFrames;
    uint32_t FBackground;
    int64_t FPixelLimit;
    TPixelGraphic FCanvas;
    int FIndex = -1;
    std::vector<uint8_t> FSaved; // the canvas under a frame that restores what it covered
};
