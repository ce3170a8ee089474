// The Exif preview: found in both byte orders and never read past a damaged block, the Exif
// segment found among a JPEG's markers, and the eight orientations turned by the shared code as the
// JPEG reader turns its own pictures.

#include "exif_builder.h"
#include "exif_preview.h"
#include "jpeg_format.h"
#include "orientation.h"
#include "pg_stream.h"

#include <gtest/gtest.h>

namespace {

using exiftest::ExifBlock;
using exiftest::WithExif;

// 16 x 8, a colour per quadrant and a darker pixel in the top left corner.
std::vector<uint8_t> quadrantsJpeg() {
    TPixelGraphic image;
    image.SetSizeAndFormat(16, 8, pf24Bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            image.SetPixelColor(
                x, y, y < 4 ? (x < 8 ? 0x0000FF : 0x00FF00) : (x < 8 ? 0xFF0000 : 0xFFFFFF));
    TMemoryStream out;
    image.SaveToStreamAs(out, "jpg");
    return out.Data();
}

// The JPEG with an APP1 segment of other data right after its start marker.
std::vector<uint8_t> withOtherApp1(const std::vector<uint8_t>& jpeg) {
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), {0xFF, 0xE1, 0x00, 0x07, 'h', 't', 't', 'p', ':'});
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(ExifPreview, FoundInBothByteOrdersWithThePictureSize) {
    const std::vector<uint8_t> preview{0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const std::vector<uint8_t> block = ExifBlock(6, 70000, 3000, preview, big);
        const std::optional<TExifPreview> found = FindExifPreview(block);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->PixelWidth, 70000);
        EXPECT_EQ(found->PixelHeight, 3000);
        ASSERT_EQ(found->Length, preview.size());
        EXPECT_TRUE(std::equal(preview.begin(), preview.end(), block.begin() + found->Offset));
    }
}

TEST(ExifPreview, EveryCutOfTheBlockIsRefusedOrStaysInside) {
    const std::vector<uint8_t> preview(40, 0xAB);
    const std::vector<uint8_t> block = ExifBlock(1, 640, 480, preview);
    for (size_t cut = 0; cut < block.size(); ++cut) {
        const std::vector<uint8_t> part(block.begin(), block.begin() + cut);
        const std::optional<TExifPreview> found = FindExifPreview(part);
        if (found) {
            EXPECT_LE(found->Offset + found->Length, cut) << cut;
        }
    }
    EXPECT_FALSE(FindExifPreview(std::vector<uint8_t>(block.begin(), block.end() - 1)));
}

TEST(ExifPreview, TheSegmentIsFoundAmongTheMarkersAndTheStreamStaysWhereItWas) {
    const std::vector<uint8_t> jpeg = quadrantsJpeg(), block = ExifBlock(3, 16, 8, {1, 2});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool found;
    } cases[] = {
        {"after the start", WithExif(jpeg, block), true},
        {"after other segments", withOtherApp1(WithExif(withOtherApp1(jpeg), block)), true},
        {"none", jpeg, false},
        {"not a JPEG", {'B', 'M', 0, 0, 0, 0}, false},
        {"cut in the segment", {0xFF, 0xD8, 0xFF, 0xE1, 0x10, 0x00, 'E', 'x'}, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.bytes);
        stream.SetPosition(0);
        const std::vector<uint8_t> read = ReadJPEGExifBlock(stream);
        EXPECT_EQ(read == block, c.found);
        EXPECT_EQ(read.empty(), !c.found);
        EXPECT_EQ(stream.Position(), 0);
    }
}

// A preview is turned by the shared orientation code, which must agree with the JPEG reader's
// own turning of its rows.
TEST(ExifPreview, TurningUprightMatchesTheReaderForEveryOrientation) {
    const std::vector<uint8_t> jpeg = quadrantsJpeg();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        TMemoryStream stored(jpeg), tagged(WithExif(jpeg, ExifBlock(orientation, 16, 8, {1})));
        TPixelGraphic turned, reference;
        LoadJPEGScaled(stored, turned, {});
        PGOrientImage(turned, orientation);
        LoadJPEGScaled(tagged, reference, {});
        ASSERT_EQ(turned.Width(), reference.Width());
        ASSERT_EQ(turned.Height(), reference.Height());
        int wrong = 0;
        for (int y = 0; y < reference.Height(); ++y)
            for (int x = 0; x < reference.Width(); ++x)
                wrong += turned.GetPixelColor(x, y) != reference.GetPixelColor(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
