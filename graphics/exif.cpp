#include "exif.h"

#include "tiff_block.h"

#include <optional>

namespace {

constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t TypeShort = 3;

// Where the first directory's orientation value lies: a SHORT of one entry that is whole inside
// the block. Entries after a cut or a bad count are not looked at.
std::optional<uint64_t> orientationValueAt(std::span<const uint8_t> bytes) {
    const TTiffBlock t(bytes);
    if (!t.Valid()) return std::nullopt;
    const uint64_t directory = t.U32(4);
    if (!t.Holds(directory, 2)) return std::nullopt;
    const uint32_t count = t.U16(directory);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = directory + 2 + 12 * uint64_t(i);
        if (!t.Holds(entry, 12)) return std::nullopt;
        if (t.U16(entry) != OrientationTag) continue;
        if (t.U16(entry + 2) != TypeShort) return std::nullopt;
        return entry + 8;
    }
    return std::nullopt;
}

} // namespace

int ExifOrientation(std::span<const uint8_t> tiff) {
    const std::optional<uint64_t> at = orientationValueAt(tiff);
    if (!at) return 1;
    const uint32_t value = TTiffBlock(tiff).U16(*at);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

void SetExifUpright(std::span<uint8_t> tiff) {
    const std::optional<uint64_t> at = orientationValueAt(tiff);
    if (!at) return;
    const bool little = TTiffBlock(tiff).LittleEndian();
    tiff[*at] = little ? 1 : 0;
    tiff[*at + 1] = little ? 0 : 1;
}
