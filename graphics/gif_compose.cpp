/*
 * Composes an animation frame by frame onto one 24-bit canvas the size of the logical screen, and
 * hands out a copy of the canvas after each frame. Next and Frame both advance through step. Step
 * applies the previous frame's disposal, saves the area under a frame that will restore what it
 * covered, and then draws the new frame. FIndex and FSaved carry this state from one step to the
 * next. Palette frames are painted through their colour table, skipping the transparent index;
 * 24-bit frames go through layCovered and are mixed by their coverage. Going back to an earlier
 * frame clears the canvas and replays from frame 0.
 */
#include "gif_compose.h"

#include "alpha_composite.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The reader's messages, so a caller tells a damaged animation the same way as a damaged still.
const char* const notAGif = "Not a proper GIF file";
const char* const indexOutOfBounds = "Index out of bounds";

// These are disposal codes from the frame geometry: 2 refills the frame's rectangle with the
// background, and 3 puts back what lay under it; 0 and 1 leave the canvas as drawn.
constexpr uint8_t disposeToBackground = 2, disposeToPrevious = 3;

// The logical screen; a zero side reaches as far as the frames do.
std::array<int, 2> canvasSize(const TGifAnimation& a) {
    int width = a.ScreenWidth, height = a.ScreenHeight;
    for (const TGifFrameGeometry& f : a.Frames) {
        // Only a zero side grows: a 0 x 100 screen with frames reaching x 40 and x 70 gives 70 x
        // 100.
        if (a.ScreenWidth == 0) width = std::max(width, f.Left + f.Width);
        if (a.ScreenHeight == 0) height = std::max(height, f.Top + f.Height);
    }
    return {width, height};
}

// Canvas pixels are three bytes each, in blue, green, red order.
void putColor(uint8_t* p, uint32_t color) {
    p[0] = PGBlue(color);
    p[1] = PGGreen(color);
    p[2] = PGRed(color);
}

} // namespace

TGifCompositor::TGifCompositor(std::shared_ptr<const TAnimationFrames> Frames, uint32_t Background,
                               int64_t PixelLimit)
    : FFrames(std::move(Frames)), FBackground(Background), FPixelLimit(PixelLimit) {
    TPGCallOptions options;
    options.PixelLimit = FPixelLimit;
    // The options are set before the size so that the pixel limit governs the canvas allocation.
    FCanvas.SetCallOptions(options);
    const auto [width, height] = canvasSize(FFrames->Animation());
    FCanvas.SetSizeAndFormat(width, height, pf24Bit);
    FCanvas.SetBackGroundColor(FBackground);
    FCanvas.Clear();
}

int TGifCompositor::Delay(int Index) const {
    checkIndex(Index);
    return FFrames->Animation().Frames[size_t(Index)].Delay;
}

std::unique_ptr<TPixelGraphic> TGifCompositor::Next() {
    // At the start FIndex is -1, so frame 0 is drawn without a restart; on the last frame FIndex +
    // 1 equals the count, so the canvas is cleared and frame 0 follows.
    if (FIndex + 1 >= FrameCount()) startOver();
    step();
    return copy();
}

std::unique_ptr<TPixelGraphic> TGifCompositor::Frame(int Index) {
    checkIndex(Index);
    // An Index equal to FIndex steps nowhere and hands out the current canvas again.
    if (Index < FIndex) startOver();
    while (FIndex < Index) step();
    return copy();
}

void TGifCompositor::checkIndex(int index) const {
    if (index < 0 || index >= FrameCount()) throw EPixelGraphic(indexOutOfBounds);
}

// A frame that starts beyond the canvas clips to Left == Right and counts as empty; on a 100-wide
// canvas, Left 90 and Width 20 give the span 90 to 100.
TGifCompositor::TRect TGifCompositor::clipped(int index) const {
    const TGifFrameGeometry& f = FFrames->Animation().Frames[size_t(index)];
    TRect r;
    r.Left = std::min(f.Left, Width());
    r.Top = std::min(f.Top, Height());
    r.Right = std::min(f.Left + f.Width, Width());
    r.Bottom = std::min(f.Top + f.Height, Height());
    return r;
}

void TGifCompositor::startOver() {
    FCanvas.Clear();
    FIndex = -1;
}

// A failure would leave the canvas half drawn, so it starts over.
void TGifCompositor::step() {
    const int index = FIndex + 1;
    try {
        // FIndex changes only after success, so a failure leaves startOver's -1 and a blank
        // canvas.
        if (FIndex >= 0) dispose();
        const TRect rect = clipped(index);
        // The save must come before draw, because it captures what the frame is about to cover.
        if (FFrames->Animation().Frames[size_t(index)].Disposal == disposeToPrevious)
            saveUnder(rect);
        draw(index, rect);
    } catch (...) {
        startOver();
        throw;
    }
    FIndex = index;
}

void TGifCompositor::dispose() {
    const TRect rect = clipped(FIndex);
    if (rect.Empty()) return;
    switch (FFrames->Animation().Frames[size_t(FIndex)].Disposal) {
    case disposeToBackground:
        fill(rect);
        break;
    case disposeToPrevious: {
        // FSaved was filled by saveUnder for this same clipped rectangle, row after row; the
        // canvas size never changes, so clipped gives the same bounds both times.
        const size_t rowBytes = size_t(rect.Right - rect.Left) * 3;
        const uint8_t* saved = FSaved.data();
        for (int y = rect.Top; y < rect.Bottom; ++y, saved += rowBytes)
            std::memcpy(FCanvas.ScanLine(y) + size_t(rect.Left) * 3, saved, rowBytes);
        break;
    }
    default:
        break;
    }
}

void TGifCompositor::saveUnder(const TRect& rect) {
    FSaved.clear();
    if (rect.Empty()) return;
    const size_t rowBytes = size_t(rect.Right - rect.Left) * 3;
    FSaved.reserve(rowBytes * size_t(rect.Bottom - rect.Top));
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        const uint8_t* row = FCanvas.ScanLine(y) + size_t(rect.Left) * 3;
        FSaved.insert(FSaved.end(), row, row + rowBytes);
    }
}

void TGifCompositor::fill(const TRect& rect) {
    for (int y = rect.Top; y < rect.Bottom; ++y) {
        uint8_t* p = FCanvas.ScanLine(y) + size_t(rect.Left) * 3;
        for (int x = rect.Left; x < rect.Right; ++x, p += 3) putColor(p, FBackground);
    }
}

// The frame is decoded even when it lies off the canvas, so a damaged one is always reported.
void TGifCompositor::draw(int index, const TRect& rect) {
    const TGifFrameGeometry& g = FFrames->Animation().Frames[size_t(index)];
    TPixelGraphic frame;
    TPGCallOptions options;
    options.PixelLimit = FPixelLimit;
    frame.SetCallOptions(options);
    std::vector<uint8_t> alpha;
    FFrames->ReadLayer(index, frame, alpha);
    // A frame with a declared area that decodes to nothing counts as damaged; a frame declared 0
    // wide or high simply draws nothing.
    if (frame.Empty()) {
        if (g.Width > 0 && g.Height > 0) throw EPixelGraphic(notAGif);
        return;
    }
    if (frame.PixelFormat() == pf24Bit) {
        layCovered(g, frame, alpha, rect);
        return;
    }
    std::array<uint32_t, 256> colors{};
    for (uint32_t i = 0; i < colors.size(); ++i) colors[i] = frame.ColorTableEntry(i);
    // The decoded frame may be smaller than its geometry, so drawing also stops at its own edges:
    // for a frame at Left 10 that decodes 40 wide, right is at most 50.
    const int right = std::min(rect.Right, g.Left + frame.Width());
    const int bottom = std::min(rect.Bottom, g.Top + frame.Height());
    for (int y = rect.Top; y < bottom; ++y) {
        uint8_t* p = FCanvas.ScanLine(y) + size_t(rect.Left) * 3;
        for (int x = rect.Left; x < right; ++x, p += 3) {
            const uint32_t pixel = frame.GetPixel(x - g.Left, y - g.Top);
            if (!g.HasTransparency || pixel != g.TransparentIndex)
                putColor(p, colors[pixel & 0xFF]);
        }
    }
}

void TGifCompositor::layCovered(const TGifFrameGeometry& g, const TPixelGraphic& frame,
                                const std::vector<uint8_t>& alpha, const TRect& rect) {
    const size_t width = size_t(frame.Width());
    // The alpha must be empty (opaque) or hold exactly one byte per decoded pixel.
    if (!alpha.empty() && alpha.size() != width * size_t(frame.Height()))
        throw EPixelGraphic(PGLangStr(msgInvalidSize, "Alpha"));
    const uint8_t under[3] = {PGBlue(FBackground), PGGreen(FBackground), PGRed(FBackground)};
    const int right = std::min(rect.Right, g.Left + frame.Width());
    const int bottom = std::min(rect.Bottom, g.Top + frame.Height());
    for (int y = rect.Top; y < bottom; ++y) {
        const size_t fx = size_t(rect.Left - g.Left), fy = size_t(y - g.Top);
        const uint8_t* src = frame.ScanLine(int(fy)) + fx * 3;
        const uint8_t* a = alpha.empty() ? nullptr : alpha.data() + fy * width + fx;
        uint8_t* p = FCanvas.ScanLine(y) + size_t(rect.Left) * 3;
        for (int x = rect.Left; x < right; ++x, p += 3, src += 3) {
            const uint8_t coverage = a ? *a++ : 255;
            // Without Blend, partial coverage mixes with the background colour, not with the
            // earlier frames.
            const uint8_t* below = g.Blend ? p : under;
            for (int c = 0; c < 3; ++c) p[c] = PGCompositeOver(src[c], coverage, below[c]);
        }
    }
}

std::unique_ptr<TPixelGraphic> TGifCompositor::copy() const {
    auto image = std::make_unique<TPixelGraphic>();
    image->Assign(&FCanvas);
    return image;
}
