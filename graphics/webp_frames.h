#pragma once
// An animated WebP file read and parsed once, its frames in the GIF frame form, so it plays
// through the same compositor (gif_compose.h) as a GIF. A still file is one frame.

#include "webp_decode.h"

#include <vector>

class TWebPFrames : public TAnimationFrames {
public:
    // Reads from the stream's position; raises EPGWebPFileFormatReaderWriter like the reader.
    explicit TWebPFrames(TStream& Stream);
    TWebPFrames(const TWebPFrames&) = delete;
    TWebPFrames& operator=(const TWebPFrames&) = delete;
    const TGifAnimation& Animation() const override { return FFile.Animation; }
    // Frame Index at its own size, composited over the image's background.
    void ReadFrame(int Index, TPixelGraphic& Image) const override;
    // Frame Index's colours unmixed and its coverage, for the compositor to blend.
    void ReadLayer(int Index, TPixelGraphic& Image, std::vector<uint8_t>& Alpha) const override;

private:
    std::vector<uint8_t> FData;
    TWebPFile FFile; // its bitstreams point into FData
};

// The whole stream from its position.
std::vector<uint8_t> ReadWebPData(TStream& Stream);
