#pragma once
// Exif blocks as cameras write them, for tests and benchmarks: the orientation in the first
// directory, the picture size in the Exif directory and a JPEG preview in the second directory.

#include <cstdint>
#include <string_view>
#include <vector>

namespace exiftest {

class TBlockWriter {
public:
    explicit TBlockWriter(bool bigEndian) : FBig(bigEndian) {}
    void U16(uint32_t v) { put(v, 2); }
    void U32(uint32_t v) { put(v, 4); }
    // One entry of a single SHORT (3) or LONG (4) value, the value in the entry's first bytes.
    void Entry(uint16_t tag, uint16_t type, uint32_t value) {
        U16(tag), U16(type), U32(1);
        if (type == 3)
            U16(value), U16(0);
        else
            U32(value);
    }
    std::vector<uint8_t> Bytes;

private:
    void put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            Bytes.push_back(static_cast<uint8_t>(v >> 8 * (FBig ? n - 1 - i : i)));
    }
    bool FBig;
};

// The picture is width x height as stored; a width of 0 leaves the size out.
inline std::vector<uint8_t> ExifBlock(int orientation, int width, int height,
                                      const std::vector<uint8_t>& preview, bool bigEndian = false) {
    TBlockWriter w(bigEndian);
    constexpr uint32_t first = 8, exif = first + 30, second = exif + 30, jpeg = second + 42;
    w.Bytes = bigEndian ? std::vector<uint8_t>{'M', 'M'} : std::vector<uint8_t>{'I', 'I'};
    w.U16(42), w.U32(first);
    w.U16(2), w.Entry(0x0112, 3, orientation), w.Entry(0x8769, 4, exif), w.U32(second);
    w.U16(2), w.Entry(0xA002, width > 0xFFFF ? 4 : 3, width), w.Entry(0xA003, 4, height);
    w.U32(0);
    w.U16(3), w.Entry(0x0103, 3, 6), w.Entry(0x0201, 4, jpeg);
    w.Entry(0x0202, 4, static_cast<uint32_t>(preview.size())), w.U32(0);
    w.Bytes.insert(w.Bytes.end(), preview.begin(), preview.end());
    return w.Bytes;
}

// The JPEG file with the block as an APP1 segment right after its start marker.
inline std::vector<uint8_t> WithExif(const std::vector<uint8_t>& jpeg,
                                     const std::vector<uint8_t>& block) {
    constexpr std::string_view header("Exif\0\0", 6);
    const size_t length = 2 + header.size() + block.size();
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), {0xFF, 0xE1, static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(length & 0xFF)});
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), block.begin(), block.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace exiftest
