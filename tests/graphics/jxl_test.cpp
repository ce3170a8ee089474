/*
 * Checks the JPEG XL reader from end to end. It compares decoded pixels and sizes with reference
 * PPMs, and the info read from each file with expected values. It checks the error text for each
 * kind of damaged or out-of-range input, signature detection, and progress reporting with abort.
 * It also runs the command-line tool and several loads on threads at once. Each test reaches its
 * files through Jxl and checks either a TPixelGraphic against a reference image or a TPGImageInfo
 * against an expected one.
 */
#include "decoded_levels.h"
#include "jxl_format.h"
#include "test_support.h"

#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Resolves a name inside the jxl folder of the test data, so each case can name its file alone.
std::filesystem::path Jxl(const std::string& name) {
    return TestData("jxl/" + name);
}

// Each fixture image gets this as its background before loading, so its pixels can be held to
// reference PPMs made against the same colour.
constexpr uint32_t referenceBackground = PGColor(0x33, 0x66, 0xCC);

// One decode to check: the file, the image index within it (the frame for an animation), and the
// reference PPM it must equal.
struct FixtureCase {
    const char* File;
    int Index;
    const char* Reference;
};

class JxlFixture : public ::testing::TestWithParam<FixtureCase> {};

// Lossless and lossy files alike agree with djxl exactly: both decode through the same library
// to 8 bits a sample. An animation's later frame is the GIF's composed frame it was made from.
TEST_P(JxlFixture, DecodesAsDjxl) {
    const FixtureCase& c = GetParam();
    TPixelGraphic image;
    image.SetBackGroundColor(referenceBackground);
    image.LoadFromFile(Jxl(c.File), c.Index);
    EXPECT_TRUE(SamePixels(image, LoadReferencePPM(Jxl(c.Reference))));
    // Info is read on its own and must report the size of the decoded image; for orient-6 that is
    // the upright size.
    const TPGImageInfo info = InfoOf(Jxl(c.File), c.Index);
    EXPECT_EQ(info.Width, image.Width());
    EXPECT_EQ(info.Height, image.Height());
}

INSTANTIATE_TEST_SUITE_P(Files, JxlFixture,
                         ::testing::Values(FixtureCase{"lossless.jxl", 0, "lossless.jxl.ppm"},
                                           FixtureCase{"lossy.jxl", 0, "lossy.jxl.ppm"},
                                           FixtureCase{"alpha.jxl", 0, "alpha.jxl.ppm"},
                                           FixtureCase{"alpha-lossy.jxl", 0, "alpha-lossy.jxl.ppm"},
                                           FixtureCase{"grey.jxl", 0, "grey.jxl.ppm"},
                                           FixtureCase{"animation.jxl", 0, "animation.jxl.ppm"},
                                           FixtureCase{"animation.jxl", 1, "animation-1.jxl.ppm"},
                                           FixtureCase{"orient-6.jxl", 0, "orient-6.jxl.ppm"}),
                         [](const auto& info) {
                             // Test names join the file's test name with the index, so the two
                             // frames of animation.jxl get distinct names.
                             return TestNameOf(info.param.File) + "_" +
                                    std::to_string(info.param.Index);
                         });

TEST(JxlInfo, FromTheBasicInfo) {
    const std::string name = "JPEG XL";
    struct Case {
        const char* File;
        TPGImageInfo Info;
    };
    // TPGImageInfo fields in order are format name, image count, bit count, colours, height,
    // width, options and subformat; "16.7M?" appears here only on the cases with alpha.
    const Case cases[] = {
        {"lossless.jxl", {name, 1, 24, "16.7M", 27, 35, "", "RGB"}},
        {"alpha.jxl", {name, 1, 32, "16.7M?", 27, 35, "", "RGB, alpha"}},
        {"grey.jxl", {name, 1, 8, "256", 27, 35, "", "GrayScale"}},
        // The GIF's frames are transparent where GIF is.
        {"animation.jxl", {name, 2, 32, "16.7M?", 27, 35, "", "RGB, alpha, animation"}},
        // Stored 24 x 16 and turned upright by the orientation.
        {"orient-6.jxl", {name, 1, 24, "16.7M", 24, 16, "", "RGB"}},
    };
    // The file name goes into the failure message, so a mismatch shows which case failed.
    for (const Case& c : cases) EXPECT_EQ(InfoOf(Jxl(c.File)), c.Info) << c.File;
}

// The file with the bytes from at on replaced by a pattern no codestream continues with.
std::vector<uint8_t> Scrambled(const std::string& file, size_t at) {
    std::vector<uint8_t> bytes = ReadFileBytes(Jxl(file));
    // From offset at onward, each byte is 0xFF minus 37 times its offset, cut to 8 bits, so the
    // tail changes byte by byte; offset 2 gives 255 - 74 = 181.
    for (size_t i = at; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xFF - i * 37);
    return bytes;
}

TEST(JxlErrors, NameTheFormatAndWhatIsWrong) {
    struct Case {
        const char* Name;
        std::function<std::vector<uint8_t>()> Bytes;
        int64_t PixelLimit;
        int Index;
        std::string Message;
    };
    // The pixel-limit case allows one pixel fewer than 35 x 27, the file's full size, and its
    // message has no JPEG XL prefix, unlike the decoder's own errors. Index 2 is the first one
    // past the animation's two frames, and index 1 is past a still image.
    const Case cases[] = {
        {"truncated codestream", [] { return CutTo(Jxl("lossy.jxl"), 0.5); }, 0, 0,
         "JPEG XL: " + PGLangStr(msgUnexpectedEOF)},
        {"truncated container", [] { return CutTo(Jxl("orient-6.jxl"), 0.6); }, 0, 0,
         "JPEG XL: " + PGLangStr(msgUnexpectedEOF)},
        {"signature and nonsense", [] { return Scrambled("lossless.jxl", 2); }, 0, 0,
         "JPEG XL: " + PGLangStr(msgInvalid, "Codestream")},
        {"over the call's pixel limit", [] { return ReadFileBytes(Jxl("lossless.jxl")); },
         35 * 27 - 1, 0, PGLangStr(msgFailed, "CreateDIBSection")},
        {"a frame past the animation's", [] { return ReadFileBytes(Jxl("animation.jxl")); }, 0, 2,
         "JPEG XL: " + PGLangStr(msgInvalid, "Index")},
        {"a second image of a still", [] { return ReadFileBytes(Jxl("lossless.jxl")); }, 0, 1,
         "JPEG XL: " + PGLangStr(msgInvalid, "Index")},
    };
    for (const Case& c : cases) {
        // The load goes through the registry from a memory stream with an empty name, so the
        // reader has only the bytes to go by.
        TMemoryStream stream(c.Bytes());
        TPixelGraphic image;
        TPGCallOptions options;
        options.PixelLimit = c.PixelLimit;
        // The options are set on the graphic before the load so that the pixel limit is in force
        // during it.
        image.SetCallOptions(options);
        EXPECT_EQ(ErrorOf([&] { PGLoadImage(PGRegistry(), image, stream, "", c.Index); }),
                  c.Message)
            << c.Name;
    }
}

TEST(JxlDetection, BySignature) {
    struct Case {
        std::vector<uint8_t> Start;
        bool Found;
    };
    // The first two starts are detected; each of the last two differs from one of them only in its
    // last byte.
    const Case cases[] = {
        {{0xFF, 0x0A}, true},
        {{0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A}, true},
        {{0xFF, 0x0B}, false},
        {{0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0B}, false},
    };
    const TJXLFileFormatReader reader;
    for (const Case& c : cases) {
        // Value-initialised, so every header byte past the case's start is zero.
        TPGHeader header{};
        std::copy(c.Start.begin(), c.Start.end(), header.begin());
        EXPECT_EQ(reader.IsFormat(header), c.Found) << int(c.Start[1]);
    }
    // A real container-form file, the one the truncated-container case also uses, must be found
    // through the registry and report the jxl extension.
    TMemoryStream stream(ReadFileBytes(Jxl("orient-6.jxl")));
    const TFileFormatReader* found = PGRegistry().FindReader(stream, "");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Extension, "jxl");
}

TEST(JxlProgress, ReportedAroundTheDecodeAndAbortable) {
    // Runs once letting the decode finish and once stopping at the first report.
    for (const bool abort : {false, true}) {
        TPixelGraphic image;
        std::vector<int> steps;
        image.OnProgress = [&](TPixelGraphic&, int step, int, bool& stop) {
            steps.push_back(step);
            stop = abort;
        };
        image.LoadFromFile(Jxl("lossless.jxl"));
        // A full load reports steps 0, 1 and 2; stopping at step 0 ends the reports there.
        const std::vector<int> expected = abort ? std::vector<int>{0} : std::vector<int>{0, 1, 2};
        EXPECT_EQ(steps, expected);
        // After an abort the image still has its full width, but its first pixel stays 0, while a
        // finished load leaves that pixel nonzero.
        ASSERT_EQ(image.Width(), 35);
        EXPECT_EQ(image.GetPixelColor(0, 0) == 0, abort);
    }
}

TEST(PgtoolJxl, InfoAndConvert) {
    TTempDir dir;
    const std::string out = (dir / "out.bmp").string();
    // grep -q turns the presence of an exact FormatName line in the info output into the exit
    // status checked here.
    EXPECT_EQ(RunCommand(Pgtool("info " + Jxl("orient-6.jxl").string()) +
                         " | grep -q '^FormatName: JPEG XL$'"),
              0);
    // Converting to BMP and reading it back must still match the reference, with the orientation
    // applied.
    ASSERT_EQ(RunCommand(Pgtool("convert " + Jxl("orient-6.jxl").string() + " " + out)), 0);
    TPixelGraphic image;
    image.LoadFromFile(out);
    EXPECT_TRUE(SamePixels(image, LoadReferencePPM(Jxl("orient-6.jxl.ppm"))));
}

} // namespace

// The readers keep no state: threads loading at once each get what a single load gives.
TEST(Threads, HeifAvifAndJxlLoadAtOnce) {
    // Each file is first loaded alone on this thread to give the result every threaded load must
    // repeat.
    const std::vector<std::filesystem::path> files = {
        TestData("heif/lossy.heic"), TestData("heif/alpha.avif"), Jxl("alpha-lossy.jxl"),
        TestData("heif/thumbnail.heic")};
    std::vector<TRefImage> alone;
    for (const auto& file : files) {
        TPixelGraphic image;
        image.LoadFromFile(file);
        alone.push_back(ToReference(image));
    }
    std::vector<std::thread> threads;
    // Two threads per file: thread t loads file t modulo the file count and writes only slot t.
    // The vector holds int, not bool, because vector<bool> packs bits and writes to neighbouring
    // slots from different threads would then touch the same byte.
    std::vector<int> agreed(2 * files.size(), 0);
    for (size_t t = 0; t < agreed.size(); ++t)
        threads.emplace_back([&, t] {
            TPixelGraphic image;
            image.LoadFromFile(files[t % files.size()]);
            const TRefImage got = ToReference(image);
            const TRefImage& want = alone[t % files.size()];
            // Only width and pixels are compared, not height.
            agreed[t] = got.Width == want.Width && got.Pixels == want.Pixels;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(agreed, std::vector<int>(agreed.size(), 1));
}
