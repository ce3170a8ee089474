/*
 * Maps the File Filter menu commands to their masks and back, and tests a file name against the
 * chosen mask. The Filters table feeds FilterCommands, FilterOfCommand and TickedFilterCommand
 * alike, so a filter set from a command ticks that same command again. An empty filter stands for
 * every image format.
 */
#include "file_masks.h"

#include "path_text.h"

bool PassesFilter(const QString& fileName, const QString& filter, bool supportFalseExt) {
    // An empty filter is the All Image Formats choice. It falls back to the full list, which
    // includes the false extensions only when supportFalseExt is set.
    if (!filter.isEmpty()) return ExtInList(fileName, filter);
    return ExtInList(fileName, supportFalseExt ? FileMasks::AllImagesWithFalseExtensions
                                               : FileMasks::AllImages);
}

namespace {

// The first entry, with its empty filter, is the one TickedFilterCommand returns for either full
// list. Filters are compared as exact strings, so the spacing inside the JPEG entry is part of its
// identity.
constexpr TFilterCommand Filters[] = {{"mkFilterAll", ""},
                                      {"mkFilterFiles", "*.*"},
                                      {"mkFilterGIF", "*.GIF"},
                                      {"mkFilterJPEG", "*.JPG; *.JPE;*.JPEG"},
                                      {"mkFilterPortable", "*.PBM;*.PGM;*.PPM"},
                                      {"mkFilterPNG", "*.PNG"},
                                      {"mkFilterTIFF", "*.TIFF;*.TIF"},
                                      {"mkFilterTGA", "*.TGA"},
                                      {"mkFilterPCX", "*.PCX"},
                                      {"mkFilterBMP", "*.BMP;*.RLE;*.DIB"},
                                      {"mkFilterICO", "*.ICO"},
                                      {"mkFilterWMF", "*.WMF;*.EMF"},
                                      {"mkFilterWebP", "*.WEBP"},
                                      {"mkFilterHEIF", "*.HEIC;*.HEIF;*.AVIF"},
                                      {"mkFilterJXL", "*.JXL"},
                                      {"mkFilterFalse", "*.GLM;*.PIX;*.QTE;*.X;*.XXX"}};

} // namespace

std::span<const TFilterCommand> FilterCommands() {
    return Filters;
}

std::optional<QString> FilterOfCommand(const QString& name) {
    for (const TFilterCommand& command : Filters)
        if (name == command.Name) return QString::fromLatin1(command.Filter);
    return std::nullopt;
}

QString TickedFilterCommand(const QString& filter) {
    // The full lists never equal the first entry's empty filter, so without this check neither
    // would tick any command.
    if (filter == FileMasks::AllImages || filter == FileMasks::AllImagesWithFalseExtensions)
        return Filters[0].Name;
    // The first exact, case-sensitive match wins, so "*.gif" ticks nothing.
    for (const TFilterCommand& command : Filters)
        if (filter == command.Filter) return command.Name;
    return {};
}
