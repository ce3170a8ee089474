#include "decoded_levels.h"
#include "heif_format.h"
#include "test_support.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

std::filesystem::path Heif(const std::string& name) {
    return TestData("heif/" + name);
}

// The background the references were composited onto.
constexpr uint32_t referenceBackground = PGColor(0x33, 0x66, 0xCC);

TPixelGraphic& LoadInto(TPixelGraphic& image, TStream& stream, int index = 0) {
    image.SetBackGroundColor(referenceBackground);
    PGLoadImage(PGRegistry(), image, stream, "", index);
    return image;
}

struct FixtureCase {
    const char* File;
    int Index;
    const char* Reference;
    int Tolerance; // levels from the tool's pixels
};

class HeifFixture : public ::testing::TestWithParam<FixtureCase> {};

// HEIC files agree with heif-convert exactly: both decode through the same library. Lossy AVIF
// files come within one level of avifdec, whose colour conversion rounds on its own.
TEST_P(HeifFixture, DecodesAsTheFormatsOwnTool) {
    const FixtureCase& c = GetParam();
    TPixelGraphic image;
    image.SetBackGroundColor(referenceBackground);
    image.LoadFromFile(Heif(c.File), c.Index);
    EXPECT_TRUE(WithinLevels(image, LoadReferencePPM(Heif(c.Reference)), c.Tolerance));
    const TPGImageInfo info = InfoOf(Heif(c.File), c.Index);
    EXPECT_EQ(info.Width, image.Width());
    EXPECT_EQ(info.Height, image.Height());
}

INSTANTIATE_TEST_SUITE_P(
    Files, HeifFixture,
    ::testing::Values(FixtureCase{"lossy.heic", 0, "lossy.heic.ppm", 0},
                      FixtureCase{"lossless.heic", 0, "lossless.heic.ppm", 0},
                      FixtureCase{"alpha.heic", 0, "alpha.heic.ppm", 0},
                      FixtureCase{"rotated.heic", 0, "rotated.heic.ppm", 0},
                      FixtureCase{"rotated-mirrored.heic", 0, "rotated-mirrored.heic.ppm", 0},
                      FixtureCase{"two.heic", 0, "two.heic.ppm", 0},
                      FixtureCase{"two.heic", 1, "two-1.heic.ppm", 0},
                      FixtureCase{"thumbnail.heic", 0, "thumbnail.heic.ppm", 0},
                      FixtureCase{"lossless.avif", 0, "lossless.avif.ppm", 0},
                      FixtureCase{"lossy.avif", 0, "lossy.avif.ppm", 1},
                      FixtureCase{"alpha.avif", 0, "alpha.avif.ppm", 0},
                      FixtureCase{"alpha-lossy.avif", 0, "alpha-lossy.avif.ppm", 1},
                      FixtureCase{"deep.avif", 0, "deep.avif.ppm", 1},
                      FixtureCase{"rotated.avif", 0, "rotated.avif.ppm", 0}),
    [](const auto& info) {
        return TestNameOf(info.param.File) + "_" + std::to_string(info.param.Index);
    });

TEST(HeifInfo, FromTheContainerWithoutDecoding) {
    const std::string heif = "High Efficiency Image File Format", avif = "AV1 Image File Format";
    struct Case {
        const char* File;
        TPGImageInfo Info;
    };
    const Case cases[] = {
        {"lossless.heic", {heif, 1, 24, "16.7M", 27, 35, "", "HEVC"}},
        {"alpha.heic", {heif, 1, 32, "16.7M", 27, 35, "", "HEVC, alpha"}},
        // Turned a quarter: the sides as shown.
        {"rotated.heic", {heif, 1, 24, "16.7M", 35, 27, "", "HEVC"}},
        {"two.heic", {heif, 2, 24, "16.7M", 27, 35, "", "HEVC"}},
        {"thumbnail.heic", {heif, 1, 24, "16.7M", 48, 64, "(thumbnail)", "HEVC"}},
        {"lossless.avif", {avif, 1, 24, "16.7M", 27, 35, "", "AV1"}},
        {"alpha.avif", {avif, 1, 32, "16.7M", 27, 35, "", "AV1, alpha"}},
        {"deep.avif", {avif, 1, 30, "16.7M?", 27, 35, "", "AV1, 10 bits"}},
        {"rotated.avif", {avif, 1, 24, "16.7M", 35, 27, "", "AV1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(InfoOf(Heif(c.File)), c.Info) << c.File;
}

// The 64 x 48 picture carries a 16 x 12 thumbnail: a box it covers gets the thumbnail, which is
// not reduced further (under twice the fitted size); a larger box gets the picture reduced.
TEST(HeifThumbnail, UsedWhenItCoversTheHintBox) {
    struct Case {
        int HintW, HintH, Width, Height;
    };
    for (const Case& c : {Case{10, 10, 16, 12}, Case{16, 16, 16, 12}, Case{8, 6, 8, 6},
                          Case{20, 20, 20, 15}, Case{0, 0, 64, 48}}) {
        TPixelGraphic image;
        TPGCallOptions options;
        options.HintWidth = c.HintW;
        options.HintHeight = c.HintH;
        image.SetCallOptions(options);
        image.LoadFromFile(Heif("thumbnail.heic"));
        EXPECT_EQ(image.Width(), c.Width) << c.HintW << "x" << c.HintH;
        EXPECT_EQ(image.Height(), c.Height) << c.HintW << "x" << c.HintH;
        // Thumbnail or picture: the corners keep the picture's colours.
        const uint32_t topLeft = image.GetPixelColor(0, 0);
        EXPECT_GT(PGRed(topLeft), 180) << c.HintW;
        EXPECT_LT(PGBlue(topLeft), 80) << c.HintW;
    }
}

// A copy of the file with the sides of every 'ispe' box replaced.
std::vector<uint8_t> WithDeclaredSize(const std::string& file, uint32_t w, uint32_t h) {
    std::vector<uint8_t> bytes = ReadFileBytes(Heif(file));
    for (size_t at = 4; at + 16 <= bytes.size(); ++at) {
        if (std::memcmp(bytes.data() + at, "ispe", 4) != 0) continue;
        for (int i = 0; i < 4; ++i) {
            bytes[at + 8 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
            bytes[at + 12 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
        }
    }
    return bytes;
}

// The file with the canvas of its grid (heif-enc writes odd sizes as a grid of one tile, its
// layout in 'idat') set apart from the size the container declares.
std::vector<uint8_t> WithGridCanvas(const std::string& file, uint16_t w, uint16_t h) {
    std::vector<uint8_t> bytes = ReadFileBytes(Heif(file));
    const auto idat = std::search(bytes.begin(), bytes.end(), "idat", "idat" + 4);
    const size_t grid = size_t(idat - bytes.begin()) + 4;
    EXPECT_LE(grid + 8, bytes.size());
    const uint8_t sizes[4] = {uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)};
    std::copy_n(sizes, 4, bytes.begin() + std::ptrdiff_t(grid + 4));
    return bytes;
}

// The file with its major brand replaced.
std::vector<uint8_t> WithMajorBrand(const std::string& file, const char* brand) {
    std::vector<uint8_t> bytes = ReadFileBytes(Heif(file));
    std::memcpy(bytes.data() + 8, brand, 4);
    return bytes;
}

struct ErrorCase {
    const char* Name;
    std::function<std::vector<uint8_t>()> Bytes;
    int64_t PixelLimit;
    int Index;
    std::string Message;
};

TEST(HeifErrors, NameTheFormatAndWhatIsWrong) {
    const std::string tooLarge = PGLangStr(msgFailed, "CreateDIBSection");
    const ErrorCase cases[] = {
        {"truncated HEIC", [] { return CutTo(Heif("lossy.heic"), 0.5); }, 0, 0,
         "HEIF: " + PGLangStr(msgUnexpectedEOF)},
        {"truncated AVIF", [] { return CutTo(Heif("lossy.avif"), 0.5); }, 0, 0,
         "AVIF: " + PGLangStr(msgUnexpectedEOF)},
        // A generic major brand: the compatible ones name the codec.
        {"truncated AVIF of the generic brand",
         [] {
             std::vector<uint8_t> b = WithMajorBrand("lossy.avif", "mif1");
             b.resize(b.size() / 2);
             return b;
         },
         0, 0, "AVIF: " + PGLangStr(msgUnexpectedEOF)},
        {"over the call's pixel limit", [] { return ReadFileBytes(Heif("lossy.heic")); },
         35 * 27 - 1, 0, tooLarge},
        // 30000 x 30000 at three bytes a pixel is beyond the cap; refused before decoding.
        {"declared beyond the cap", [] { return WithDeclaredSize("lossy.heic", 30000, 30000); }, 0,
         0, tooLarge},
        // The library would compose 20000 x 20000 for a picture of 35 x 27.
        {"grid canvas beyond the declared size",
         [] { return WithGridCanvas("lossy.heic", 20000, 20000); }, 0, 0,
         "HEIF: " + PGLangStr(msgInvalidSize, "canvas")},
        {"index beyond the images", [] { return ReadFileBytes(Heif("two.heic")); }, 0, 2,
         "HEIF: " + PGLangStr(msgInvalid, "Index")},
        {"brand of no image format", [] { return WithMajorBrand("lossy.heic", "qt  "); }, 0, 0,
         PGLangStr(msgUnknownFileFormat)},
    };
    for (const ErrorCase& c : cases) {
        TMemoryStream stream(c.Bytes());
        TPixelGraphic image;
        TPGCallOptions options;
        options.PixelLimit = c.PixelLimit;
        image.SetCallOptions(options);
        EXPECT_EQ(ErrorOf([&] { LoadInto(image, stream, c.Index); }), c.Message) << c.Name;
    }
}

TEST(HeifErrors, AMissingDecoderNamesTheFormat) {
    EXPECT_EQ(HEIFMissingDecoderMessage(THEIFCodec::HEVC),
              "HEIF: no HEVC decoder is installed to read this file");
    EXPECT_EQ(HEIFMissingDecoderMessage(THEIFCodec::AV1),
              "AVIF: no AV1 decoder is installed to read this file");
}

// A stream that fails past its first bytes, as a failing disk would.
class TFailingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void* buffer, int64_t count) override {
        if (Position() + count > 600) throw EStreamError("disk gone");
        return TMemoryStream::Read(buffer, count);
    }
};

TEST(HeifErrors, AFailingStreamRaisesItsOwnError) {
    TFailingStream stream(ReadFileBytes(Heif("lossless.heic")));
    TPixelGraphic image;
    EXPECT_EQ(ErrorOf<EStreamError>([&] { LoadInto(image, stream); }), "disk gone");
}

TEST(HeifDetection, ByTheBrandsOfTheFileTypeBox) {
    struct Case {
        const char* Brand;
        const char* Extension; // of the reader found; "" for none
    };
    for (const Case& c :
         {Case{"heic", "heic"}, Case{"heix", "heic"}, Case{"hevc", "heic"}, Case{"heis", "heic"},
          Case{"mif1", "heic"}, Case{"msf1", "heic"}, Case{"avif", "avif"}, Case{"avis", "avif"},
          Case{"qt  ", ""}, Case{"jxl ", ""}}) {
        TMemoryStream stream(WithMajorBrand("lossy.heic", c.Brand));
        const TFileFormatReader* reader = PGRegistry().FindReader(stream, "");
        EXPECT_EQ(reader ? reader->Extension : "", c.Extension) << c.Brand;
    }
    std::vector<uint8_t> shortBox = ReadFileBytes(Heif("lossy.heic"));
    shortBox[3] = 8; // a 'ftyp' box too short for its brands
    TMemoryStream stream(shortBox);
    EXPECT_EQ(PGRegistry().FindReader(stream, "heic"), nullptr);
}

TEST(HeifProgress, ReportedAroundTheDecodeAndAbortable) {
    for (const bool abort : {false, true}) {
        TPixelGraphic image;
        std::vector<int> steps;
        image.OnProgress = [&](TPixelGraphic&, int step, int max, bool& stop) {
            steps.push_back(step);
            EXPECT_EQ(max, 2);
            stop = abort;
        };
        image.LoadFromFile(Heif("lossless.heic"));
        const std::vector<int> expected = abort ? std::vector<int>{0} : std::vector<int>{0, 1, 2};
        EXPECT_EQ(steps, expected);
        ASSERT_EQ(image.Width(), 35);
        // Stopped before the decode, the picture stays black.
        EXPECT_EQ(image.GetPixelColor(0, 0) == 0, abort);
    }
}

TEST(PgtoolHeif, InfoAndConvert) {
    TTempDir dir;
    for (const char* file : {"rotated.heic", "rotated.avif"}) {
        const std::string out = (dir / (std::string(file) + ".bmp")).string();
        EXPECT_EQ(RunCommand(Pgtool("info " + Heif(file).string()) + " | grep -q '^Width: 27$'"), 0)
            << file;
        ASSERT_EQ(RunCommand(Pgtool("convert " + Heif(file).string() + " " + out)), 0) << file;
        TPixelGraphic image;
        image.LoadFromFile(out);
        EXPECT_TRUE(SamePixels(image, LoadReferencePPM(Heif(std::string(file) + ".ppm")))) << file;
    }
}

} // namespace
