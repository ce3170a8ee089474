#pragma once
// WebP files through libwebp: the reader (still pictures, lossy and lossless, alpha composited
// over the background, and every frame of an animation by its index) and the lossy writer.

#include "format_registry.h"

class TWebPFileFormatReader : public TFileFormatReader {
public:
    TWebPFileFormatReader() : TFileFormatReader("TWebPFileFormatReader", "webp", "WebP", true) {}
    bool IsFormat(const TPGHeader& Header) const override;
    // Loads frame Index at its own size; an index beyond the frames leaves the image empty.
    void ReadImage(TStream& Stream, TPixelGraphic& Image, int Index) const override;
    // A still picture from its first bytes; an animation, whose frame headers are spread over
    // the file, from the whole file (no pixel is decoded either way). Width and Height are frame
    // Index's own, ImageCount the number of frames.
    void GetInfo(TStream& Stream, int Index, TPGImageInfo& Info) const override;
};

// Lossy, at the JPEG quality of the call's options or else the library-wide one, with the
// encoder's defaults otherwise: the file the reference encoder writes at that quality.
class TWebPFileFormatWriter : public TFileFormatWriter {
public:
    TWebPFileFormatWriter()
        : TFileFormatWriter("TWebPFileFormatWriter", "webp", "WebP", PGResolutions({resTrueColor}),
                            true) {}
    void WriteImage(TStream& Stream, TPixelGraphic& Image) const override;
};

void RegisterWebPFormats(TPGRegistry& registry);
