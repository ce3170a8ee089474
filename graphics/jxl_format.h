#pragma once
// JPEG XL files through the system JPEG XL library: the picture, or each frame of an animation
// composed onto the canvas, upright by the file's orientation, transparent pixels composited
// over the background.

#include "format_registry.h"

class EPGJXLFileFormatReader : public EPixelGraphic {
public:
    using EPixelGraphic::EPixelGraphic;
};

class TJXLFileFormatReader : public TFileFormatReader {
public:
    TJXLFileFormatReader() : TFileFormatReader("TJXLFileFormatReader", "jxl", "JPEG XL", true) {}
    // The bare codestream and the container signature.
    bool IsFormat(const TPGHeader& Header) const override;
    void ReadImage(TStream& Stream, TPixelGraphic& Image, int Index) const override;
    void GetInfo(TStream& Stream, int Index, TPGImageInfo& Info) const override;
};

void RegisterJXLFormat(TPGRegistry& registry);
