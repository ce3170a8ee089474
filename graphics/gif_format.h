#pragma once
// GIF files: any frame by its index, and the frame placement an animation composites with. The
// frame form is shared: other animated formats deliver their frames in it (TAnimationFrames).

#include "format_registry.h"

#include <memory>
#include <string>
#include <vector>

class tGifFileFormatReader : public TFileFormatReader {
public:
    tGifFileFormatReader() : TFileFormatReader("tGifFileFormatReader", "gif", "GIF", true) {}
    bool IsFormat(const TPGHeader& Header) const override;
    // Loads frame Index at its own size; an index beyond the frames leaves the image empty.
    void ReadImage(TStream& Stream, TPixelGraphic& Image, int Index) const override;
    void GetInfo(TStream& Stream, int Index, TPGImageInfo& Info) const override;
};

// Where and how long one frame shows on the logical screen.
struct TGifFrameGeometry {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    uint8_t Disposal = 0; // 0 none given, 1 keep, 2 restore background, 3 restore previous
    bool HasTransparency = false;
    uint8_t TransparentIndex = 0;
    int Delay = 0; // milliseconds
    bool Interlaced = false;
    // For frames with coverage (TAnimationFrames::ReadLayer): false lays the frame in place of
    // what is under it, so its transparent pixels show the background.
    bool Blend = true;
    std::string Comment;
};

struct TGifAnimation {
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    uint8_t BackgroundIndex = 0;
    int LoopCount = 1;
    std::vector<TGifFrameGeometry> Frames;
};

// Reads the placement of every frame without decoding pixels, from the stream's position.
// Raises EPixelGraphic "Not a proper GIF file" when no frame can be decoded.
TGifAnimation ReadGifAnimation(TStream& Stream);

// The frames of an animated file as the compositor (gif_compose.h) lays them: the placement of
// every frame, parsed once, and each frame's pixels on demand. Read-only, so any number of
// compositors on any threads share one.
class TAnimationFrames {
public:
    virtual ~TAnimationFrames() = default;
    virtual const TGifAnimation& Animation() const = 0;
    int FrameCount() const { return int(Animation().Frames.size()); }
    // Loads frame Index at its own size, as the format's registered reader does; an index
    // beyond the frames leaves the image as it is.
    virtual void ReadFrame(int Index, TPixelGraphic& Image) const = 0;
    // The frame as the compositor lays it. A palette frame marks transparency by the geometry's
    // index. A 24-bit frame keeps its colours unmixed and gives its coverage in Alpha, one byte
    // a pixel, rows from the top; empty Alpha: opaque.
    virtual void ReadLayer(int Index, TPixelGraphic& Image, std::vector<uint8_t>& Alpha) const {
        Alpha.clear();
        ReadFrame(Index, Image);
    }
};

struct TGifFile;

// A GIF file read and parsed once, so an animation decodes frame after frame without reading
// the whole file again for each.
class TGifFrames : public TAnimationFrames {
public:
    // Reads from the stream's position; raises like ReadGifAnimation.
    explicit TGifFrames(TStream& Stream);
    ~TGifFrames() override;
    const TGifAnimation& Animation() const override { return FAnimation; }
    void ReadFrame(int Index, TPixelGraphic& Image) const override;

private:
    std::vector<uint8_t> FData;
    std::unique_ptr<TGifFile> FFile;
    TGifAnimation FAnimation;
};

void RegisterGIFFormat(TPGRegistry& registry);
