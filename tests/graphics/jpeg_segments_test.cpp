// The Exif block and colour profile of a JPEG travel from the reader through an edit to the
// writer: the orientation becomes upright, every other byte stays. The segments of the output
// are read here by walking its markers, without the library.

#include "jpeg_format.h"
#include "test_support.h"

#include <cctype>
#include <cstring>

#include <gtest/gtest.h>

namespace {

struct TSegment {
    // The second byte of the marker, such as 0xE1 for APP1; the 0xFF before it is not kept.
    // Payload holds the bytes after the two-byte length field, so it is two shorter than that
    // length.
    int Marker;
    std::vector<uint8_t> Payload;
};

// The segments before the first scan; a malformed header ends the walk with what was found.
std::vector<TSegment> SegmentsOf(const std::vector<uint8_t>& file) {
    std::vector<TSegment> found;
    // The walk starts after the two-byte start-of-image marker. It stops at the start-of-scan
    // marker 0xDA, at any byte other than 0xFF, or when fewer than four bytes remain.
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
        // The big-endian length counts its own two bytes but not the marker: for FF E1 00 10 the
        // payload is 14 bytes, and the next marker is 18 bytes further on.
        const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
        // A length under 2, or one running past the end, stops the walk; the segments found so far
        // are kept.
        if (length < 2 || at + 2 + length > file.size()) break;
        found.push_back(
            {file[at + 1], {file.begin() + long(at) + 4, file.begin() + long(at + 2 + length)}});
        at += 2 + length;
    }
    return found;
}

bool StartsWith(const std::vector<uint8_t>& bytes, const char* text, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

std::vector<uint8_t> ExifOf(const std::vector<uint8_t>& file) {
    // Returns the first APP1 whose payload begins with the six-byte Exif header, header included,
    // which is why OrientationAt counts from it. An empty vector means no such block.
    for (const TSegment& s : SegmentsOf(file))
        if (s.Marker == 0xE1 && StartsWith(s.Payload, "Exif\0\0", 6)) return s.Payload;
    return {};
}

std::vector<std::vector<uint8_t>> ProfileChunksOf(const std::vector<uint8_t>& file) {
    // Each APP2 with the ICC_PROFILE signature, in file order and whole, with signature, sequence
    // and count bytes, so comparing two results checks both content and order.
    std::vector<std::vector<uint8_t>> chunks;
    for (const TSegment& s : SegmentsOf(file))
        if (s.Marker == 0xE2 && StartsWith(s.Payload, "ICC_PROFILE\0", 12))
            chunks.push_back(s.Payload);
    return chunks;
}

std::vector<uint8_t> SaveAsJpeg(TPixelGraphic& image) {
    TMemoryStream stream;
    image.SaveToStreamAs(stream, "jpg");
    return stream.Data();
}

std::unique_ptr<TPixelGraphic> Load(const std::vector<uint8_t>& bytes) {
    auto image = std::make_unique<TPixelGraphic>();
    TMemoryStream stream(bytes);
    image->LoadFromStream(stream);
    return image;
}

// An edit as the editing commands make one: a new picture from the loaded one.
std::unique_ptr<TPixelGraphic> Edited(const TPixelGraphic& loaded) {
    auto edited = std::make_unique<TPixelGraphic>();
    // Assign copies the loaded picture together with its stored segments, which the saves below
    // rely on. The flip then changes the pixels and so the orientation to write.
    edited->Assign(&loaded);
    edited->FlipVertical();
    return edited;
}

// The fixtures lay the orientation value at bytes 36..37 of the APP1 payload.
constexpr size_t OrientationAt = 36;

struct TSegmentCase {
    const char* File;
    // Byte order of the Exif block; it decides which of the two orientation bytes holds the 1
    // written back.
    bool LittleEndian;
    int Width, Height; // as loaded: upright
    bool Profile;
    // With Rewritten false, the block is expected back unchanged.
    bool Rewritten; // a whole block, its orientation there to be set upright
};

// Lets gtest print a case by its file name rather than by the struct's bytes.
void PrintTo(const TSegmentCase& c, std::ostream* out) {
    *out << c.File;
}

class JpegSegments : public ::testing::TestWithParam<TSegmentCase> {};

TEST_P(JpegSegments, AnEditSavedAsJpegKeepsExifAndProfileWithTheOrientationUpright) {
    const TSegmentCase& c = GetParam();
    const std::vector<uint8_t> source = ReadFileBytes(TestData(std::string("jpeg/") + c.File));
    const std::vector<uint8_t> sourceExif = ExifOf(source);
    // Without an Exif block in the source, the comparisons below would prove nothing, so the test
    // stops.
    ASSERT_FALSE(sourceExif.empty());
    const auto loaded = Load(source);
    ASSERT_EQ(loaded->Width(), c.Width);
    ASSERT_EQ(loaded->Height(), c.Height);

    const std::vector<uint8_t> saved = SaveAsJpeg(*Edited(*loaded));
    const std::vector<uint8_t> exif = ExifOf(saved);
    // Equal sizes come first: the writer must neither grow nor shrink the block before the bytes
    // are compared.
    ASSERT_EQ(exif.size(), sourceExif.size());
    std::vector<uint8_t> expected = sourceExif;
    // Orientation 1 is written as a two-byte SHORT in the block's order: 01 00 little-endian, 00
    // 01 big-endian.
    if (c.Rewritten) {
        expected[OrientationAt] = c.LittleEndian ? 1 : 0;
        expected[OrientationAt + 1] = c.LittleEndian ? 0 : 1;
    }
    EXPECT_EQ(exif, expected) << "only the orientation value changes";
    const std::string text(exif.begin(), exif.end());
    // The tag strings must be found exactly when the case is Rewritten; the cut-directory block
    // must come back byte for byte and must not hold them.
    for (const char* tag : {"Testmaker", "2021:05:04 10:11:12"})
        EXPECT_EQ(text.find(tag) != std::string::npos, c.Rewritten) << tag;

    const std::vector<std::vector<uint8_t>> profile = ProfileChunksOf(source);
    EXPECT_EQ(profile.empty(), !c.Profile);
    // The saved file's chunks must match the source's in count, order and bytes.
    EXPECT_EQ(ProfileChunksOf(saved), profile);

    const auto reloaded = Load(saved);
    // Only the orientation changed, so the reloaded size must match the first load; the reader
    // must not turn the picture again.
    EXPECT_EQ(reloaded->Width(), c.Width) << "stored upright, read without a turn";
    EXPECT_EQ(reloaded->Height(), c.Height);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, JpegSegments,
    ::testing::Values(TSegmentCase{"exif-little-6-icc.jpg", true, 16, 24, true, true},
                      TSegmentCase{"exif-big-8.jpg", false, 16, 24, false, true},
                      TSegmentCase{"exif-grey-little-3-icc.jpg", true, 24, 16, true, true},
                      TSegmentCase{"exif-cut-directory.jpg", false, 24, 16, false, false}),
    [](const auto& info) { return TestNameOf(info.param.File); });

// A file of the baseline picture with segments placed after its JFIF marker.
std::vector<uint8_t> WithSegments(const std::vector<TSegment>& segments) {
    std::vector<uint8_t> file = ReadFileBytes(TestData("jpeg/baseline.jpg"));
    // The JFIF APP0 is taken to sit at byte 2, right after start-of-image, with its big-endian
    // length at bytes 4..5. Adding 4 skips both markers, so a length of 16 puts jfifEnd at 20.
    const size_t jfifEnd = 4 + (size_t(file[4]) << 8 | file[5]);
    std::vector<uint8_t> inserted;
    for (const TSegment& s : segments) {
        // The length field counts itself, so a 65533-byte payload gives 65535, the most two bytes
        // can hold.
        const size_t length = s.Payload.size() + 2;
        inserted.insert(inserted.end(),
                        {0xFF, uint8_t(s.Marker), uint8_t(length >> 8), uint8_t(length & 0xFF)});
        inserted.insert(inserted.end(), s.Payload.begin(), s.Payload.end());
    }
    file.insert(file.begin() + long(jfifEnd), inserted.begin(), inserted.end());
    return file;
}

// Chunk sequence of count of a profile for space; the header's colour space in the first.
TSegment ProfileChunk(int sequence, int count, const char* space, size_t size) {
    // Filling with sequence * 31 gives each chunk a different body (31, 62, 93), so swapped chunks
    // show up in the comparison.
    std::vector<uint8_t> payload(size, uint8_t(sequence * 31));
    std::memcpy(payload.data(), "ICC_PROFILE\0", 12);
    // After the 12-byte signature come the 1-based sequence number and the total count.
    payload[12] = uint8_t(sequence);
    payload[13] = uint8_t(count);
    // The four-byte colour space goes at offset 16 of the profile, which starts at payload byte
    // 14. Later chunks keep the fill there, so their space argument is unused.
    if (sequence == 1) std::memcpy(payload.data() + 14 + 16, space, 4);
    return {0xE2, payload};
}

TEST(JpegSegmentsInCode, AProfileInSeveralChunksIsWrittenBackInTheirOrder) {
    // Two chunks of the largest size and a short third force the profile across three segments, to
    // be written back as 1, 2, 3.
    const std::vector<TSegment> chunks{ProfileChunk(1, 3, "RGB ", 65533),
                                       ProfileChunk(2, 3, "", 65533), ProfileChunk(3, 3, "", 900)};
    const std::vector<uint8_t> source = WithSegments(chunks);
    const std::vector<uint8_t> saved = SaveAsJpeg(*Edited(*Load(source)));
    EXPECT_EQ(ProfileChunksOf(saved), ProfileChunksOf(source));
    EXPECT_EQ(ProfileChunksOf(saved).size(), 3u);
    // The source has no Exif block, and the save must not add one.
    EXPECT_TRUE(ExifOf(saved).empty());
}

TEST(JpegSegmentsInCode, AColourProfileIsDroppedWhenThePictureIsSavedAsGreys) {
    const auto loaded = Load(WithSegments({ProfileChunk(1, 1, "RGB ", 200)}));
    auto grey = std::make_unique<TPixelGraphic>();
    grey->Assign(loaded.get());
    grey->SetPixelFormat(pf8Bit);
    grey->SetPaletteIdent(pGray256);
    // CopyFrom fills the 8-bit grey image from the colour original; the profile header names RGB,
    // and the one-component file must not carry it.
    grey->CopyFrom(*loaded);
    const std::vector<uint8_t> saved = SaveAsJpeg(*grey);
    EXPECT_TRUE(ProfileChunksOf(saved).empty());
    EXPECT_EQ(Load(saved)->PixelFormat(), pf8Bit) << "written as one component";
}

TEST(JpegSegmentsInCode, APictureOfAnotherSourceSavesNone) {
    auto image = Load(ReadFileBytes(TestData("jpeg/exif-little-6-icc.jpg")));
    // The JPEG load attaches its segments; the null check after the BMP load shows that the load
    // replaced them.
    ASSERT_NE(image->JPEGSegments(), nullptr);
    TMemoryStream bmp;
    image->SaveToStreamAs(bmp, "bmp");
    bmp.SetPosition(0);
    image->LoadFromStream(bmp);
    EXPECT_EQ(image->JPEGSegments(), nullptr) << "a load replaces them";
    const std::vector<uint8_t> saved = SaveAsJpeg(*image);
    EXPECT_TRUE(ExifOf(saved).empty());
    EXPECT_TRUE(ProfileChunksOf(saved).empty());
}

TEST(JpegSegmentsInCode, ASaveThroughAColourConversionKeepsThem) {
    const std::vector<uint8_t> source = ReadFileBytes(TestData("jpeg/exif-little-6-icc.jpg"));
    auto image = Edited(*Load(source));
    auto reduced = std::make_unique<TPixelGraphic>();
    reduced->Assign(image.get());
    reduced->SetPixelFormat(pf4Bit); // the JPEG writer takes a true-colour copy of it
    reduced->SetPaletteIdent(pSys16);
    reduced->CopyFrom(*image);
    reduced->SetSaveColorResWarningAction(pgwaIgnore);
    const std::vector<uint8_t> saved = SaveAsJpeg(*reduced);
    // The flip rewrites the orientation, so only the Exif size is compared, while the profile
    // chunks must match exactly.
    EXPECT_EQ(ProfileChunksOf(saved), ProfileChunksOf(source));
    EXPECT_EQ(ExifOf(saved).size(), ExifOf(source).size());
}

} // namespace
