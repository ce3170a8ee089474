#pragma once
// Reads of a TIFF block (such as an Exif block) in its own byte order. Callers check every read
// with Holds first: blocks come from files.

#include <cstdint>
#include <span>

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
