/*
 * Keeps a WebP file's bytes together with their parse, so the frame bitstreams stay valid spans
 * while frames are decoded on demand.
 */
#include "webp_frames.h"

std::vector<uint8_t> ReadWebPData(TStream& Stream) {
    std::vector<uint8_t> data(size_t(Stream.Remaining()));
    data.resize(size_t(Stream.Read(data.data(), int64_t(data.size()))));
    return data;
}

// FData is declared before FFile, so it is filled before ParseWebP reads it.
TWebPFrames::TWebPFrames(TStream& Stream) : FData(ReadWebPData(Stream)), FFile(ParseWebP(FData)) {}

void TWebPFrames::ReadFrame(int Index, TPixelGraphic& Image) const {
    if (Index < 0 || Index >= FrameCount()) return;
    // Reducible is false: frames always decode at full size.
    DecodeWebP(FFile.Bitstreams[size_t(Index)], Image, false);
}

void TWebPFrames::ReadLayer(int Index, TPixelGraphic& Image, std::vector<uint8_t>& Alpha) const {
    if (Index < 0 || Index >= FrameCount()) return;
    DecodeWebPLayer(FFile.Bitstreams[size_t(Index)], Image, Alpha);
}
