#include "exif.h"

#include <optional>

namespace {

constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t TypeShort = 3;

// Reads of a TIFF block in its own byte order; every read is checked against the block's end.
class TTiffBlock {
public:
    explicit TTiffBlock(std::span<const uint8_t> bytes) : FBytes(bytes) {}
    bool LittleEndian() const { return FBytes[0] == 'I'; }
    bool Valid() const {
        if (FBytes.size() < 8) return false;
        const bool ii = FBytes[0] == 'I' && FBytes[1] == 'I';
        const bool mm = FBytes[0] == 'M' && FBytes[1] == 'M';
        return (ii || mm) && U16(2) == 42;
    }
    bool Holds(uint64_t at, uint64_t count) const {
        return at <= FBytes.size() && count <= FBytes.size() - at;
    }
    uint32_t U16(uint64_t at) const {
        const uint32_t a = FBytes[at], b = FBytes[at + 1];
        return LittleEndian() ? a | b << 8 : a << 8 | b;
    }
    uint64_t U32(uint64_t at) const {
        return LittleEndian() ? U16(at) | uint64_t(U16(at + 2)) << 16
                              : uint64_t(U16(at)) << 16 | U16(at + 2);
    }

private:
    std::span<const uint8_t> FBytes;
};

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
