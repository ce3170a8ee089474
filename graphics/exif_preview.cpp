/*
 * FindExifPreview reads a TIFF block in three steps. It looks in the first directory for the
 * pointer to the Exif sub-directory. It takes the stated pixel size from that sub-directory. It
 * then follows the link word after the first directory to the second directory, where the
 * preview's offset and length are. forEachValue is the shared directory walker used for all three
 * steps. ReadJPEGExifBlock walks JPEG marker segments from SOI to the first Exif APP1 and always
 * returns the stream to where it started.
 */
#include "exif_preview.h"

#include "tiff_block.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

constexpr uint16_t ExifDirectoryTag = 0x8769, PixelWidthTag = 0xA002, PixelHeightTag = 0xA003;
constexpr uint16_t PreviewOffsetTag = 0x0201, PreviewLengthTag = 0x0202;
constexpr uint16_t TypeShort = 3, TypeLong = 4;
// APP segments before the scan worth looking through; cameras put Exif first.
constexpr int MaxSegments = 32;

// Calls visit(tag, value) for each entry of one SHORT or LONG value; false when the directory is
// not wholly inside the block.
bool forEachValue(const TTiffBlock& t, uint64_t directory,
                  const std::function<void(uint32_t, uint64_t)>& visit) {
    if (!t.Holds(directory, 2)) return false;
    const uint64_t count = t.U16(directory);
    // The check covers every 12-byte entry plus the 4-byte link to the next directory. For
    // example, a count of 3 needs 40 bytes from directory+2. Because of this, FindExifPreview can
    // later read that link without a check of its own.
    if (!t.Holds(directory + 2, 12 * count + 4)) return false;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entry = directory + 2 + 12 * i;
        const uint32_t type = t.U16(entry + 2);
        // An entry with a count other than 1 does not hold its value in the entry, so it is
        // skipped.
        if (t.U32(entry + 4) != 1 || (type != TypeShort && type != TypeLong)) continue;
        visit(t.U16(entry), type == TypeShort ? t.U16(entry + 8) : t.U32(entry + 8));
    }
    return true;
}

int side(uint64_t value) {
    // A LONG above the int range is clamped to the largest int rather than wrapping to a negative
    // size.
    return static_cast<int>(std::min<uint64_t>(value, 0x7FFFFFFF));
}

} // namespace

std::optional<TExifPreview> FindExifPreview(std::span<const uint8_t> tiff) {
    const TTiffBlock t(tiff);
    if (!t.Valid()) return std::nullopt;
    const uint64_t first = t.U32(4);
    uint64_t exif = 0;
    if (!forEachValue(t, first, [&](uint32_t tag, uint64_t v) {
            if (tag == ExifDirectoryTag) exif = v;
        }))
        return std::nullopt;
    TExifPreview preview;
    // The result is not checked, so a missing or damaged Exif sub-directory just leaves both sizes
    // at 0.
    if (exif != 0)
        forEachValue(t, exif, [&](uint32_t tag, uint64_t v) {
            if (tag == PixelWidthTag) preview.PixelWidth = side(v);
            if (tag == PixelHeightTag) preview.PixelHeight = side(v);
        });
    // The link word is inside the block here, because the forEachValue call on first succeeded
    // only after bounding count entries plus 4 bytes.
    const uint64_t second = t.U32(first + 2 + 12 * uint64_t(t.U16(first)));
    if (second == 0 || !forEachValue(t, second, [&](uint32_t tag, uint64_t v) {
            if (tag == PreviewOffsetTag) preview.Offset = v;
            if (tag == PreviewLengthTag) preview.Length = v;
        }))
        return std::nullopt;
    // Holds bounds the whole range Offset..Offset+Length, so a preview running past the block is
    // refused along with an empty one.
    if (preview.Length == 0 || !t.Holds(preview.Offset, preview.Length)) return std::nullopt;
    return preview;
}

std::vector<uint8_t> ReadJPEGExifBlock(TStream& stream) {
    static constexpr std::array<uint8_t, 6> exifHeader{'E', 'x', 'i', 'f', 0, 0};
    const int64_t start = stream.Position();
    std::vector<uint8_t> block;
    uint8_t soi[2];
    if (stream.TryReadBuffer(soi, 2) && soi[0] == 0xFF && soi[1] == 0xD8) {
        for (int i = 0; i < MaxSegments; ++i) {
            uint8_t m[4];
            // The walk stops at a byte that is not 0xFF, at the start of scan (0xDA) or at end of
            // image (0xD9).
            if (!stream.TryReadBuffer(m, 4) || m[0] != 0xFF || m[1] == 0xDA || m[1] == 0xD9) break;
            // The big-endian length counts its own two bytes; 0x00 0x10 gives 16, so 14 payload
            // bytes follow.
            const int length = m[2] << 8 | m[3];
            if (length < 2) break;
            // Segments that are not APP1, or are too short to hold the six-byte header, are
            // skipped by seeking past their payload.
            if (m[1] != 0xE1 || length < 2 + static_cast<int>(exifHeader.size())) {
                stream.Seek(length - 2, TSeekOrigin::Current);
                continue;
            }
            std::vector<uint8_t> data(length - 2);
            if (!stream.TryReadBuffer(data.data(), static_cast<int64_t>(data.size()))) break;
            // An APP1 that is not Exif has already been read in full, so the loop goes on with the
            // next marker.
            if (!std::equal(exifHeader.begin(), exifHeader.end(), data.begin())) continue;
            block.assign(data.begin() + exifHeader.size(), data.end());
            break;
        }
    }
    // The position is restored on every exit, including when a read failed partway through a
    // segment.
    stream.SetPosition(start);
    return block;
}
