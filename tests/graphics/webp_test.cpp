/*
 * Checks the WebP reader, the animation frame reader and compositor, the writer, the format
 * registry and the pgtool command line against reference pictures and hand-built byte streams.
 * Decoded pictures are compared channel by channel with PPM references composited over one fixed
 * background, within a per-case tolerance for lossy coding. Damaged and oversized inputs come from
 * helpers that build a RIFF container chunk by chunk or patch fields of a real file in place, and
 * the expected error text is checked for both ReadImage and GetInfo. Painted noise and smooth
 * pictures, encoded into memory, give the writer and progress tests files of known size and
 * content.
 */
#include "animation_frames.h"
#include "gif_compose.h"
#include "jpeg_format.h"
#include "test_support.h"
#include "webp_format.h"
#include "webp_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Every fixture lives under the webp directory of the test data.
std::filesystem::path Webp(const std::string& name) {
    return TestData("webp/" + name);
}

// The background the references were composited onto.
constexpr uint32_t referenceBackground = PGColor(0x33, 0x66, 0xCC);

// The largest difference of one colour channel between the image and the reference; 256 for
// pictures of different sizes.
int largestDifference(const TPixelGraphic& image, const TRefImage& expected) {
    // 256 is larger than any channel difference of 0 to 255, so a picture of the wrong size fails
    // every tolerance.
    if (image.Width() != expected.Width || image.Height() != expected.Height) return 256;
    int largest = 0;
    // Only red, green and blue are compared; alpha has already been composited onto the
    // background.
    for (int y = 0; y < expected.Height; ++y)
        for (int x = 0; x < expected.Width; ++x) {
            const uint32_t a = image.GetPixelColor(x, y), b = expected.At(x, y);
            largest =
                std::max({largest, std::abs(PGRed(a) - PGRed(b)), std::abs(PGGreen(a) - PGGreen(b)),
                          std::abs(PGBlue(a) - PGBlue(b))});
        }
    return largest;
}

// The background has to be set before loading, because the reader composites transparent pixels
// onto it while decoding; returning the image lets a test load and compare in one expression.
TPixelGraphic& loaded(TPixelGraphic& image, const std::string& file, int index = 0) {
    image.SetBackGroundColor(referenceBackground);
    image.LoadFromFile(Webp(file), index);
    return image;
}

std::string readText(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Writes little-endian, as RIFF sizes and WebP header fields are stored; at + 4 must not be past
// the end of bytes.
void putLE32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// The 24-bit form used by the VP8X canvas width and height fields.
void putLE24(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 3; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Where a chunk's header starts, from the first chunk after "WEBP".
size_t chunkAt(const std::vector<uint8_t>& bytes, const char* tag) {
    // Offset 12 skips "RIFF", the 32-bit size and "WEBP"; the loop stops when fewer than 8 bytes
    // remain for a chunk header.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        if (std::memcmp(&bytes[at], tag, 4) == 0) return at;
        const uint32_t size = GetLE32(&bytes[at + 4]);
        // A chunk with an odd payload is followed by one pad byte, so a 5-byte payload advances 8
        // + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    // Throwing, instead of returning an offset, makes a test that patches a missing chunk fail
    // loudly and not write to a wrong place.
    throw std::runtime_error(std::string("no chunk ") + tag);
}

// A RIFF WEBP file of the given chunks, each a tag and its payload.
std::vector<uint8_t>
riffOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
    // The four zero bytes are the RIFF size, filled in once all chunks are appended.
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    for (const auto& [tag, payload] : chunks) {
        bytes.insert(bytes.end(), tag.begin(), tag.end());
        bytes.resize(bytes.size() + 4);
        putLE32(bytes, bytes.size() - 4, uint32_t(payload.size()));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        // Pads odd payloads to even length, matching the skip that chunkAt performs.
        if (payload.size() & 1) bytes.push_back(0);
    }
    // The RIFF size counts everything after its own field, so the total minus the 8 bytes of
    // "RIFF" and size.
    putLE32(bytes, 4, uint32_t(bytes.size() - 8));
    return bytes;
}

// The VP8X payload of an animation on a canvas of the given size.
std::vector<uint8_t> animatedHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> payload(10, 0);
    // Sets the animation flag in the VP8X flags byte; the three bytes after it stay zero.
    payload[0] = 0x02;
    // The canvas fields hold size minus one, so a width of 8 is stored as 7 at offsets 4 to 6.
    putLE24(payload, 4, width - 1);
    putLE24(payload, 7, height - 1);
    return payload;
}

// A picture of noise, which compresses badly: large files from small pictures.
void paintNoise(TPixelGraphic& image, int width, int height) {
    image.SetSizeAndFormat(width, height, pf24Bit);
    uint32_t seed = 7;
    for (int64_t i = 0; i < image.ImageSize(); ++i) {
        // A linear congruential generator with a fixed seed, so every run paints the same bytes
        // and encodes to the same size; the top byte is taken because the low bits of such a
        // generator repeat with short periods.
        seed = seed * 1664525u + 1013904223u;
        image.Bits()[i] = uint8_t(seed >> 24);
    }
}

// A smooth picture, as photos are: lossy coding keeps it close.
void paintSmooth(TPixelGraphic& image, int width, int height) {
    image.SetSizeAndFormat(width, height, pf24Bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixelColor(x, y,
                                PGColor(x * 255 / width, y * 255 / height,
                                        128 + int(100 * std::sin((x + y) / 9.0))));
}

// The WebP writer takes its quality from the JPEGQuality call option; the whole stream is returned
// as the file's bytes.
std::vector<uint8_t> encoded(TPixelGraphic& image, int quality) {
    TPGCallOptions options = image.CallOptions();
    options.JPEGQuality = quality;
    image.SetCallOptions(options);
    TMemoryStream stream;
    image.SaveToStreamAs(stream, "webp");
    return stream.Data();
}

struct FixtureCase {
    const char* Name;
    int Tolerance; // lossy files: within one level of dwebp
};

// Lets gtest print a case by its file name in failure messages.
void PrintTo(const FixtureCase& c, std::ostream* out) {
    *out << c.Name;
}

class WebpFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(WebpFixture, DecodesAsDwebpDoes) {
    const FixtureCase& c = GetParam();
    TPixelGraphic image;
    loaded(image, std::string(c.Name) + ".webp");
    EXPECT_EQ(image.PixelFormat(), pf24Bit);
    EXPECT_LE(largestDifference(image, LoadReferencePPM(Webp(std::string(c.Name) + ".ppm"))),
              c.Tolerance);
}

// gtest test names may hold only letters, digits and underscores, so "alpha-lossy" becomes
// "alpha_lossy".
INSTANTIATE_TEST_SUITE_P(Files, WebpFixture,
                         ::testing::Values(FixtureCase{"lossy", 1}, FixtureCase{"lossless", 0},
                                           FixtureCase{"alpha-lossy", 1},
                                           FixtureCase{"alpha-lossless", 0}),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(WebpReader, AlphaIsCompositedAsThePngReaderComposites) {
    // dwebp's own PNG of the file, read by the PNG reader over the same backgrounds.
    for (const uint32_t background : {referenceBackground, PGColor(255, 255, 255), 0u}) {
        SCOPED_TRACE(background);
        TPixelGraphic webp, png;
        webp.SetBackGroundColor(background);
        png.SetBackGroundColor(background);
        webp.LoadFromFile(Webp("alpha-lossless.webp"));
        png.LoadFromFile(Webp("alpha-lossless.png"));
        EXPECT_TRUE(SamePixels(webp, ToReference(png)));
    }
}

// Fast loading has to match the reference made with filtering and fancy upsampling off, and must
// differ from the normal reference, so the option is shown to change decoding.
TEST(WebpReader, FastLoadSkipsFilteringAndFancyUpsamplingAsDwebpOptionsDo) {
    TPixelGraphic image;
    image.SetFastLoad(true);
    loaded(image, "lossy.webp");
    EXPECT_LE(largestDifference(image, LoadReferencePPM(Webp("lossy.fast.ppm"))), 1);
    EXPECT_GT(largestDifference(image, LoadReferencePPM(Webp("lossy.ppm"))), 1)
        << "the fast decoding is another one";
}

TEST(WebpReader, SizeHintScalesWhileDecodingOnlyWhenItHalvesThePicture) {
    struct Case {
        int Hint;
        int Width, Height;
        const char* Reference;
    } cases[] = {{16, 16, 12, "lossy.16x12.ppm"}, {20, 35, 27, "lossy.ppm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hint);
        TPixelGraphic image;
        TPGCallOptions options;
        options.HintWidth = options.HintHeight = c.Hint;
        image.SetCallOptions(options);
        loaded(image, "lossy.webp");
        ASSERT_EQ(image.Width(), c.Width);
        ASSERT_EQ(image.Height(), c.Height);
        EXPECT_LE(largestDifference(image, LoadReferencePPM(Webp(c.Reference))), 1);
    }
}

TEST(WebpReader, IndexReadsFrameAtItsOwnSizeAndBeyondTheFramesNothing) {
    // Each of the four frames is returned alone at its own frame size, not composited onto the
    // canvas.
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        TPixelGraphic image;
        EXPECT_TRUE(
            SamePixels(loaded(image, "anim.webp", index),
                       LoadReferencePPM(Webp("anim-frame-" + std::to_string(index) + ".ppm"))));
    }
    TPixelGraphic beyond;
    // An index past the last frame yields an empty picture and not an error.
    EXPECT_TRUE(loaded(beyond, "anim.webp", 4).Empty());
}

TEST(WebpReader, InfoFromTheHeaders) {
    struct Case {
        const char* File;
        int Index;
        TPGImageInfo Expected;
    } cases[] = {
        {"lossy.webp", 0, {"WebP", 1, 24, "16.7M", 27, 35, "", "lossy"}},
        {"lossless.webp", 0, {"WebP", 1, 24, "16.7M", 27, 35, "", "lossless"}},
        {"alpha-lossy.webp", 0, {"WebP", 1, 32, "16.7M", 27, 35, "", "lossy, alpha"}},
        {"alpha-lossless.webp", 0, {"WebP", 1, 32, "16.7M", 27, 35, "", "lossless, alpha"}},
        {"anim.webp", 0, {"WebP", 4, 24, "16.7M", 16, 24, "animation", "lossless"}},
        {"anim.webp", 1, {"WebP", 4, 32, "16.7M", 8, 10, "animation", "lossless, alpha"}},
        {"img2webp.webp", 2, {"WebP", 3, 32, "16.7M", 15, 21, "animation", "lossless, alpha"}},
    };
    // For anim.webp the image count stays 4 at every index, while size, bit depth and subformat
    // are those of the indexed frame.
    for (const Case& c : cases) EXPECT_EQ(InfoOf(Webp(c.File), c.Index), c.Expected) << c.File;
}

// A stream that fails beyond its first bytes, so reading further shows.
class TShortStream : public TMemoryStream {
public:
    TShortStream(std::vector<uint8_t> bytes, int64_t limit)
        : TMemoryStream(std::move(bytes)), FLimit(limit) {}
    int64_t Read(void* buffer, int64_t count) override {
        // Checks the end of the requested read, so even a read starting before the limit fails if
        // it would cross it.
        if (Position() + count > FLimit) throw EStreamError("read past the headers");
        return TMemoryStream::Read(buffer, count);
    }

private:
    int64_t FLimit;
};

TEST(WebpReader, InfoOfAStillPictureReadsOnlyItsFirstBytes) {
    TPixelGraphic noise;
    paintNoise(noise, 200, 150);
    std::vector<uint8_t> bytes = encoded(noise, 95);
    // Noise at quality 95 gives a file over twice the 4096-byte limit, so reaching the bitstream
    // would throw.
    ASSERT_GT(bytes.size(), size_t(8192));
    TShortStream stream(std::move(bytes), 4096);
    TPGImageInfo info;
    TWebPFileFormatReader().GetInfo(stream, 0, info);
    EXPECT_EQ(info.Width, 200);
    EXPECT_EQ(info.Height, 150);
}

TEST(WebpReader, ProgressFollowsTheRowsAndAbortKeepsWhatWasDecoded) {
    TPixelGraphic noise;
    paintNoise(noise, 600, 200);
    const std::vector<uint8_t> bytes = encoded(noise, 95);
    // A file over 64 KiB is fed to the decoder in more than one step, which gives room for several
    // progress calls.
    ASSERT_GT(bytes.size(), size_t(1) << 16) << "fed to the decoder in more than one step";
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort);
        TPixelGraphic image;
        std::vector<int> steps;
        // Progress is counted in rows, so the maximum is the picture's height of 200.
        image.OnProgress = [&](TPixelGraphic&, int step, int max, bool& stop) {
            EXPECT_EQ(max, 200);
            steps.push_back(step);
            // With abort on, the second callback stops decoding; the first never does.
            stop = abort && steps.size() == 2;
        };
        TBorrowedStream stream(bytes);
        image.LoadFromStream(stream);
        ASSERT_GE(steps.size(), 2u);
        EXPECT_EQ(steps.front(), 0);
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        EXPECT_EQ(image.Width(), 600) << "an abort keeps the picture's size";
        if (abort) {
            EXPECT_EQ(steps.size(), 2u);
            EXPECT_LT(steps.back(), 200);
        } else {
            EXPECT_GE(steps.size(), 3u);
            // A full decode ends on the last row, after at least one step between start and end.
            EXPECT_EQ(steps.back(), 200);
        }
    }
}

TEST(WebpReader, CutFileKeepsTheRowsDecodedAndSaysWhy) {
    std::vector<uint8_t> bytes = ReadFileBytes(Webp("lossy.webp"));
    // Keeping three quarters of the file cuts the bitstream after its header, so the size is known
    // but later rows are missing.
    bytes.resize(bytes.size() * 3 / 4);
    TPixelGraphic image;
    image.SetBackGroundColor(referenceBackground);
    TBorrowedStream stream(bytes);
    // The error is still raised even though the picture keeps its size and decoded rows.
    EXPECT_EQ(ErrorOf([&] { image.LoadFromStream(stream); }), "WebP: Unexpected end of file");
    const TRefImage whole = LoadReferencePPM(Webp("lossy.ppm"));
    ASSERT_EQ(image.Width(), whole.Width);
    // The first macroblock row arrived whole.
    TPixelGraphic firstRow;
    firstRow.SetSizeAndFormat(whole.Width, 1, pf24Bit);
    // Copies only row 0 of the partly decoded picture into a one-row image.
    firstRow.CopyRect(0, 0, image, 0, 0, 1, whole.Width);
    TRefImage expected = whole;
    // Trimming the reference to its first Width pixels gives a one-row reference to compare the
    // copied row with.
    expected.Height = 1;
    expected.Pixels.resize(size_t(whole.Width));
    EXPECT_LE(largestDifference(firstRow, expected), 1);
}

TEST(WebpReader, DamagedFilesSayWhatIsWrong) {
    const std::vector<uint8_t> lossless = ReadFileBytes(Webp("lossless.webp"));
    const std::vector<uint8_t> anim = ReadFileBytes(Webp("anim.webp"));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> manyFrames = {
        {"VP8X", animatedHeader(8, 8)}, {"ANIM", std::vector<uint8_t>(6, 0)}};
    // The <= adds WebPMaxFrames + 1 empty frame chunks, one over the allowed count.
    for (int i = 0; i <= WebPMaxFrames; ++i)
        manyFrames.emplace_back("ANMF", std::vector<uint8_t>(16, 0));
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Message;
        // False where the headers are whole and only the bitstream is cut, so GetInfo succeeds and
        // only ReadImage fails.
        bool InHeaders = true; // GetInfo raises it too
    } cases[] = {
        {"cut inside the image chunk",
         std::vector<uint8_t>(lossless.begin(), lossless.begin() + 40),
         "WebP: Unexpected end of file", false},
        {"RIFF size below one chunk header",
         [&] {
             std::vector<uint8_t> b = lossless;
             // A RIFF size of 4 covers "WEBP" but not even one 8-byte chunk header.
             putLE32(b, 4, 4);
             return b;
         }(),
         "WebP: Invalid size of RIFF chunk"},
        {"RIFF size ending inside the image chunk",
         [&] {
             std::vector<uint8_t> b = lossless;
             // A RIFF size of 30 ends the file at byte 38, inside the VP8L chunk's payload.
             putLE32(b, 4, 30);
             return b;
         }(),
         "WebP: Invalid size of RIFF chunk"},
        {"image chunk longer than the file",
         [&] {
             std::vector<uint8_t> b = lossless;
             // Offset 4 past the chunk start is the payload size, here made far larger than the
             // file.
             putLE32(b, chunkAt(b, "VP8L") + 4, 100000);
             return b;
         }(),
         "WebP: Invalid size of VP8L chunk"},
        {"canvas beyond the library's cap",
         [&] {
             std::vector<uint8_t> b = anim;
             // Offsets 12 and 15 from the chunk start are the 24-bit canvas width and height
             // fields, after the 8-byte header and 4 bytes of flags.
             putLE24(b, chunkAt(b, "VP8X") + 12, 60000 - 1);
             putLE24(b, chunkAt(b, "VP8X") + 15, 60000 - 1);
             return b;
         }(),
         "WebP: Invalid size of canvas"},
        {"extended header of a huge still and no bitstream",
         [] {
             std::vector<uint8_t> header = animatedHeader(60000, 30000);
             // Replaces the animation flag, so the header describes a still picture that has no
             // bitstream chunk after it.
             header[0] = 0x10; // alpha, not animated
             return riffOf({{"VP8X", header}});
         }(),
         "WebP: Image is empty"},
        {"animation without frames",
         riffOf({{"VP8X", animatedHeader(8, 8)}, {"ANIM", std::vector<uint8_t>(6, 0)}}),
         "WebP: Animation is empty"},
        {"more frames than an animation may have", riffOf(manyFrames),
         "WebP: Frame count out of range"},
        {"RIFF of another kind",
         [] {
             std::vector<uint8_t> b = riffOf({{"fmt ", std::vector<uint8_t>(16, 0)}});
             // Overwrites the form type after "RIFF" and the size, so the container is valid but
             // not WebP.
             std::memcpy(&b[8], "WAVE", 4);
             return b;
         }(),
         "WebP: Not a WebP file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic image;
        TBorrowedStream stream(c.Bytes);
        EXPECT_EQ(ErrorOf([&] { TWebPFileFormatReader().ReadImage(stream, image, 0); }), c.Message);
        // Rewinds, since the failed read has moved the stream.
        stream.SetPosition(0);
        TPGImageInfo info;
        EXPECT_EQ(ErrorOf([&] { TWebPFileFormatReader().GetInfo(stream, 0, info); }),
                  c.InHeaders ? c.Message : "");
    }
}

TEST(WebpReader, PixelCapAndCallLimitAreCheckedBeforeDecoding) {
    // 35 x 27 = 945 pixels; a lossless header claiming 16384 x 16384 in the same few bytes.
    std::vector<uint8_t> huge = ReadFileBytes(Webp("lossless.webp"));
    // The offset of the VP8L payload, past the chunk's 8-byte header.
    const size_t vp8l = chunkAt(huge, "VP8L") + 8;
    // After the signature byte, 32 little-endian bits hold 14 bits of width minus one, 14 of
    // height minus one, then alpha and version; keeping the top nibble of byte 4 keeps alpha and
    // version, and 16383 in each size field declares 16384 by 16384.
    putLE32(huge, vp8l + 1, (huge[vp8l + 4] & 0xF0u) << 24 | 16383u << 14 | 16383u);
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int64_t Limit;
        int Hint;
    } cases[] = {
        {"limit below the picture", ReadFileBytes(Webp("lossless.webp")), 944, 0},
        {"limit below the picture decoded for a small box", ReadFileBytes(Webp("lossless.webp")),
         944, 8},
        {"declared size over the limit", huge, int64_t(1) << 24, 0},
        // An extended header with alpha over a canvas of 8787 x 72193, cut after the bitstream's
        // chunk header: the picture fits the cap at three bytes a pixel, the decoder's buffer of
        // four would not.
        {"canvas with alpha over the cap",
         {0x52, 0x49, 0x46, 0x46, 0x14, 0x04, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50,
          0x38, 0x58, 0x0a, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x52, 0x22, 0x00, 0x00,
          0x1a, 0x01, 0x56, 0x50, 0x38, 0x4c, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic image;
        TPGCallOptions options;
        options.PixelLimit = c.Limit;
        options.HintWidth = options.HintHeight = c.Hint;
        image.SetCallOptions(options);
        bool progressed = false;
        image.OnProgress = [&](TPixelGraphic&, int, int, bool&) { progressed = true; };
        TBorrowedStream stream(c.Bytes);
        // The refusal surfaces as the bitmap allocation error, before any pixels are decoded.
        EXPECT_EQ(ErrorOf([&] { image.LoadFromStream(stream); }), "CreateDIBSection failed");
        EXPECT_TRUE(image.Empty());
        EXPECT_FALSE(progressed) << "refused before the decoder started";
    }
    TPixelGraphic allowed;
    TPGCallOptions options;
    // A limit equal to the pixel count is accepted, so the check refuses only pictures above it.
    options.PixelLimit = 945;
    allowed.SetCallOptions(options);
    allowed.LoadFromFile(Webp("lossless.webp"));
    EXPECT_EQ(allowed.Width(), 35);
}

std::shared_ptr<const TAnimationFrames> framesOf(const std::string& file) {
    TFileStream stream(Webp(file), TFileStream::fmOpenRead);
    return PGReadAnimationFrames(stream);
}

TEST(WebpAnimation, FramesKeepTheirGeometryDelaysDisposalAndBlending) {
    const std::shared_ptr<const TAnimationFrames> frames = framesOf("anim.webp");
    // A WebP file yields the WebP-specific frame reader.
    ASSERT_NE(dynamic_cast<const TWebPFrames*>(frames.get()), nullptr);
    const TGifAnimation& a = frames->Animation();
    EXPECT_EQ(a.ScreenWidth, 24);
    EXPECT_EQ(a.ScreenHeight, 16);
    // The loop count is read from the file's ANIM chunk.
    EXPECT_EQ(a.LoopCount, 3);
    struct Expected {
        int Left, Top, Width, Height, Delay, Disposal;
        bool Blend, Alpha;
    } expected[] = {{0, 0, 24, 16, 100, 1, true, false},
                    {4, 2, 10, 8, 70, 2, true, true},
                    {12, 8, 8, 6, 40, 1, false, true},
                    {2, 10, 6, 6, 30, 1, true, false}};
    ASSERT_EQ(a.Frames.size(), std::size(expected));
    for (size_t i = 0; i < a.Frames.size(); ++i) {
        SCOPED_TRACE(i);
        const TGifFrameGeometry& f = a.Frames[i];
        const Expected& e = expected[i];
        EXPECT_EQ(f.Left, e.Left);
        EXPECT_EQ(f.Top, e.Top);
        EXPECT_EQ(f.Width, e.Width);
        EXPECT_EQ(f.Height, e.Height);
        EXPECT_EQ(f.Delay, e.Delay);
        EXPECT_EQ(f.Disposal, e.Disposal);
        EXPECT_EQ(f.Blend, e.Blend);
        EXPECT_EQ(f.HasTransparency, e.Alpha);
    }
}

struct ComposeCase {
    const char* File;
    const char* References; // NAME-N.ppm
    int Frames;
    // ImageMagick mixes partly transparent pixels over the canvas in 16 bits, we in 8.
    int Tolerance;
};

void PrintTo(const ComposeCase& c, std::ostream* out) {
    *out << c.File;
}

class WebpCompose : public ::testing::TestWithParam<ComposeCase> {};

// Two rounds, so the step from the last frame back to the first is checked too.
TEST_P(WebpCompose, PlaysAsTheToolsComposeTheKnownFrames) {
    const ComposeCase& c = GetParam();
    TGifCompositor compositor(framesOf(c.File), referenceBackground);
    ASSERT_EQ(compositor.FrameCount(), c.Frames);
    // The index wraps with step % Frames, so the second round follows the last frame with the
    // first.
    for (int step = 0; step < 2 * c.Frames; ++step) {
        const int index = step % c.Frames;
        SCOPED_TRACE(index);
        // Each Next call returns the full canvas with the next frame composited over the previous
        // state.
        const std::unique_ptr<TPixelGraphic> frame = compositor.Next();
        EXPECT_LE(largestDifference(*frame, LoadReferencePPM(Webp(std::string(c.References) + "-" +
                                                                  std::to_string(index) + ".ppm"))),
                  c.Tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, WebpCompose,
                         ::testing::Values(ComposeCase{"anim.webp", "anim", 4, 1},
                                           ComposeCase{"img2webp.webp", "img2webp", 3, 0}),
                         [](const auto& info) { return std::string(info.param.References); });

TEST(WebpAnimation, OnlyAnimatedFormatsHaveFrames) {
    // A GIF gives the GIF frame reader, a still WebP one frame, and a PNG no frames at all.
    EXPECT_NE(dynamic_cast<const TGifFrames*>([] {
                  TFileStream stream(TestData("gif/anim.gif"), TFileStream::fmOpenRead);
                  return PGReadAnimationFrames(stream);
              }()
                                                  .get()),
              nullptr);
    EXPECT_EQ(framesOf("lossy.webp")->FrameCount(), 1);
    TFileStream png(TestData("png/rgb-8.png"), TFileStream::fmOpenRead);
    EXPECT_EQ(PGReadAnimationFrames(png), nullptr);
}

TEST(WebpAnimation, CutAnimationPlaysTheFramesBeforeTheCut) {
    std::vector<uint8_t> bytes = ReadFileBytes(Webp("anim.webp"));
    // Keeps the first ANMF chunk whole and 30 bytes past its payload, so the second frame is cut.
    bytes.resize(chunkAt(bytes, "ANMF") + 8 + GetLE32(&bytes[chunkAt(bytes, "ANMF") + 4]) + 30);
    TBorrowedStream stream(bytes);
    // Builds the frames from the stream directly; the cut frame is dropped rather than failing the
    // whole animation.
    const auto frames = std::make_shared<const TWebPFrames>(stream);
    EXPECT_EQ(frames->FrameCount(), 1);
    TGifCompositor compositor(frames, referenceBackground);
    // A tolerance of 0: the frame before the cut plays exactly as in the whole file.
    EXPECT_LE(largestDifference(*compositor.Next(), LoadReferencePPM(Webp("anim-0.ppm"))), 0);
}

TEST(WebpWriter, RoundTripKeepsThePictureAndQualityTradesSize) {
    TPixelGraphic smooth;
    paintSmooth(smooth, 97, 61);
    size_t previousSize = 0;
    double previousError = 256;
    // Ascending qualities, so each file must be larger and each error smaller than the one before.
    for (const int quality : {10, 50, 95}) {
        SCOPED_TRACE(quality);
        const std::vector<uint8_t> bytes = encoded(smooth, quality);
        // The first pass compares with 0, so any nonempty file passes.
        EXPECT_GT(bytes.size(), previousSize);
        previousSize = bytes.size();
        TPixelGraphic back;
        TBorrowedStream stream(bytes);
        back.LoadFromStream(stream);
        ASSERT_EQ(back.Width(), 97);
        ASSERT_EQ(back.Height(), 61);
        double sum = 0;
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 97; ++x) {
                const uint32_t a = back.GetPixelColor(x, y), b = smooth.GetPixelColor(x, y);
                sum += std::abs(PGRed(a) - PGRed(b)) + std::abs(PGGreen(a) - PGGreen(b)) +
                       std::abs(PGBlue(a) - PGBlue(b));
            }
        // 97 x 61 pixels times 3 channels gives the mean absolute difference of one channel.
        const double error = sum / (97 * 61 * 3); // per channel
        EXPECT_LT(error, previousError);
        previousError = error;
    }
    // After the loop previousError holds the error at the last quality, 95.
    EXPECT_LT(previousError, 2.0) << "at quality 95";
}

TEST(WebpWriter, QualityComesFromTheCallOrElseTheLibrarySetting) {
    TPixelGraphic smooth;
    paintSmooth(smooth, 64, 64);
    const std::vector<uint8_t> at20 = encoded(smooth, 20), at90 = encoded(smooth, 90);
    // Saves the library-wide quality, so changing it here does not leak into other tests.
    const int before = JPEGQuality();
    SetJPEGQuality(20);
    TPixelGraphic plain;
    // plain has no JPEGQuality call option of its own set, so its save falls back to the
    // library-wide setting.
    plain.Assign(&smooth);
    TMemoryStream stream;
    plain.SaveToStreamAs(stream, "webp");
    SetJPEGQuality(before);
    // Byte-equal output shows the library-wide 20 gave the same encoding as a call option of 20.
    EXPECT_EQ(stream.Data(), at20);
    EXPECT_NE(at20, at90);
    TPGCallOptions options;
    // A quality of 0 in the call options is rejected.
    options.JPEGQuality = 0;
    plain.SetCallOptions(options);
    TMemoryStream refused;
    EXPECT_EQ(ErrorOf([&] { plain.SaveToStreamAs(refused, "webp"); }),
              "WebP: Invalid value for JPEGQuality");
}

TEST(WebpWriter, PalettePicturesAreSavedInTrueColour) {
    TPixelGraphic grey;
    grey.SetSizeAndFormat(16, 8, pf8Bit);
    grey.SetPaletteIdent(pGray256);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) grey.SetPixel(x, y, uint32_t(x * 16));
    // Saving an 8-bit palette picture in true colour raises a colour resolution warning, which is
    // ignored here.
    grey.SetSaveColorResWarningAction(pgwaIgnore);
    TMemoryStream stream;
    grey.SaveToStreamAs(stream, "webp");
    stream.SetPosition(0);
    TPixelGraphic back;
    back.LoadFromStream(stream);
    ASSERT_EQ(back.Width(), 16);
    // Within 8 levels, since the saved file is lossy.
    EXPECT_LE(std::abs(PGRed(back.GetPixelColor(12, 4)) - 192), 8);
}

TEST(WebpRegistry, FoundByContentAndListedForSaving) {
    const std::vector<uint8_t> bytes = ReadFileBytes(Webp("lossy.webp"));
    TBorrowedStream stream(bytes);
    // The "jpg" extension hint is wrong on purpose: the reader has to be found from the file's
    // content.
    const TFileFormatReader* reader = PGRegistry().FindReader(stream, "jpg");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->ClassName, "TWebPFileFormatReader");
    EXPECT_NE(PGRegistry().SaveDialogFilter().find("WEBP - WebP|*.webp|"), std::string::npos);
    // The writer lists true colour as the only resolution it can write.
    EXPECT_EQ(PGRegistry().FindWriter("webp").CanWriteResolutions, PGResolutions({resTrueColor}));
}

TEST(WebpPgtool, InfoAndConvert) {
    TTempDir dir;
    const std::string tool = GLIMMET_PGTOOL;
    const std::string anim = Webp("anim.webp").string();
    // Index 1 is the second frame, so the info shows that frame's 10 by 8 size and alpha.
    ASSERT_EQ(RunCommand(tool + " info " + anim + " 1 > " + (dir / "info.txt").string()), 0);
    EXPECT_EQ(readText(dir / "info.txt"),
              "FormatName: WebP\nImageCount: 4\nBitCount: 32\nColors: 16.7M\nWidth: 10\n"
              "Height: 8\nOptions: animation\nSubFormat: lossless, alpha\n");
    ASSERT_EQ(
        RunCommand(tool + " convert " + anim + " " + (dir / "frame.bmp").string() + " --index 2"),
        0);
    TPixelGraphic frame;
    frame.LoadFromFile(dir / "frame.bmp");
    // pgtool's images have the default black background.
    TPixelGraphic direct;
    // Loaded with the default background, like pgtool's, so both composite the same way.
    direct.LoadFromFile(Webp("anim.webp"), 2);
    EXPECT_TRUE(SamePixels(frame, ToReference(direct)));
    for (const int quality : {15, 90}) {
        const auto out = dir / ("q" + std::to_string(quality) + ".webp");
        // Converts the lossy file to WebP at a low and a high quality, each output keeping the 35
        // width.
        ASSERT_EQ(RunCommand(tool + " convert " + Webp("lossy.webp").string() + " " + out.string() +
                             " --quality " + std::to_string(quality)),
                  0);
        EXPECT_EQ(InfoOf(out).Width, 35);
    }
    // The lower quality must give the smaller file.
    EXPECT_LT(std::filesystem::file_size(dir / "q15.webp"),
              std::filesystem::file_size(dir / "q90.webp"));
}

} // namespace
