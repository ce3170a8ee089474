#pragma once
// Icon and cursor files: one icon of the file as a true-colour image whose transparent parts are
// white. A cursor is an icon file of type 2 whose hotspot is not needed to show it.

#include "format_registry.h"

// Either reader reads both types; each recognises its own by content.
class tIcoFileFormatReader : public TFileFormatReader {
public:
    explicit tIcoFileFormatReader(std::string className = "tIcoFileFormatReader",
                                  std::string extension = "ico",
                                  std::string description = "Windows Icon", uint16_t fileType = 1)
        : TFileFormatReader(std::move(className), std::move(extension), std::move(description),
                            true),
          FFileType(fileType) {}
    bool IsFormat(const TPGHeader& Header) const override;
    void ReadImage(TStream& Stream, TPixelGraphic& Image, int Index) const override;
    void GetInfo(TStream& Stream, int Index, TPGImageInfo& Info) const override;

private:
    uint16_t FFileType;
};

class tCurFileFormatReader : public tIcoFileFormatReader {
public:
    tCurFileFormatReader()
        : tIcoFileFormatReader("tCurFileFormatReader", "cur", "Windows Cursor", 2) {}
};

void RegisterICOFormat(TPGRegistry& registry);
