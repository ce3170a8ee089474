#include "exif.h"

#include "tiff_block.h"

#include <optional>

namespace {

constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t TypeShort = 3;
constexpr uint16_t TypeLong = 4;

// The orientation value of the first directory: where it lies and whether it is a LONG (some
// writers store it so) rather than a SHORT.
struct TOrientationValue {
    uint64_t At;
    bool Long;
};

// The value of one entry that is whole inside the block. Entries after a cut or a bad count are
// not looked at.
std::optional<TOrientationValue> orientationValueAt(std::span<const uint8_t> bytes) {
    const TTiffBlock t(bytes);
    if (!t.Valid()) return std::nullopt;
    const uint64_t directory = t.U32(4);
    if (!t.Holds(directory, 2)) return std::nullopt;
    const uint32_t count = t.U16(directory);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = directory + 2 + 12 * uint64_t(i);
        if (!t.Holds(entry, 12)) return std::nullopt;
        if (t.U16(entry) != OrientationTag) continue;
        const uint32_t type = t.U16(entry + 2);
        if (type != TypeShort && type != TypeLong) return std::nullopt;
        return TOrientationValue{entry + 8, type == TypeLong};
    }
    return std::nullopt;
}

} // namespace

int ExifOrientation(std::span<const uint8_t> tiff) {
    const std::optional<TOrientationValue> v = orientationValueAt(tiff);
    if (!v) return 1;
    const TTiffBlock t(tiff);
    const uint64_t value = v->Long ? t.U32(v->At) : t.U16(v->At);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

void SetExifUpright(std::span<uint8_t> tiff) {
    const std::optional<TOrientationValue> v = orientationValueAt(tiff);
    if (!v) return;
    const size_t bytes = v->Long ? 4 : 2;
    const bool little = TTiffBlock(tiff).LittleEndian();
    for (size_t i = 0; i < bytes; ++i) tiff[v->At + i] = 0;
    tiff[little ? v->At : v->At + bytes - 1] = 1;
}
