#pragma once
// HEIF files (HEIC photos and AVIF pictures) through the system HEIF library: the primary image
// first and the file's other top-level images after it, upright by the container's rotation and
// mirror, the embedded thumbnail where the size hint is small enough for it.

#include "format_registry.h"

class EPGHEIFFileFormatReader : public EPixelGraphic {
public:
    using EPixelGraphic::EPixelGraphic;
};

// The codec of a file's pictures, told by its brands.
enum class THEIFCodec : uint8_t { HEVC, AV1 };

// The prefix of a file's messages: "HEIF: " for HEVC files, "AVIF: " for AV1 files.
std::string HEIFMessagePrefix(THEIFCodec codec);
// What a file whose codec has no decoder installed says, instead of an unknown format.
std::string HEIFMissingDecoderMessage(THEIFCodec codec);

// Files of the HEVC brands and the generic image brands; the latter may hold AV1 pictures, which
// read as well (the file's compatible brands name the codec in the messages and the info).
class THEIFFileFormatReader : public TFileFormatReader {
public:
    explicit THEIFFileFormatReader(std::string className = "THEIFFileFormatReader",
                                   std::string extension = "heic",
                                   std::string formatName = "High Efficiency Image File Format")
        : TFileFormatReader(std::move(className), std::move(extension), std::move(formatName),
                            true) {}
    bool IsFormat(const TPGHeader& Header) const override;
    void ReadImage(TStream& Stream, TPixelGraphic& Image, int Index) const override;
    void GetInfo(TStream& Stream, int Index, TPGImageInfo& Info) const override;
};

class THEIFExtensionReader : public THEIFFileFormatReader {
public:
    THEIFExtensionReader() : THEIFFileFormatReader("THEIFExtensionReader", "heif") {}
};

// Files of the AV1 brands, listed in the dialogs under their own name.
class TAVIFFileFormatReader : public THEIFFileFormatReader {
public:
    TAVIFFileFormatReader()
        : THEIFFileFormatReader("TAVIFFileFormatReader", "avif", "AV1 Image File Format") {}
    bool IsFormat(const TPGHeader& Header) const override;
};

void RegisterHEIFFormats(TPGRegistry& registry);
