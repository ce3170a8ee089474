/*
 * Builds the WebP conformance cases and adds one writer test. Still images are made by cwebp and
 * decoded by dwebp to PAM. Stills with alpha are instead compared with netpbm's composite over
 * #3366cc. Three frames of an img2webp animation are each extracted with webpmux before decoding,
 * and each carries its frame index. The writer test saves the project's own WebP for each size and
 * quality, then requires the file to match cwebp's output byte for byte.
 */
#include "conformance.h"

#include "recipe.h"
#include "sources.h"

namespace {

// -pam -o - writes the decoded RGBA to standard output.
const char* const dwebp = "dwebp -quiet $F -pam -o -";
// dwebp's RGBA as PNG, composited by netpbm onto the background as the PNG cases are.
const char* const mixed = "dwebp -quiet $F -o mixed.png && pngtopam -mix -background=#3366cc "
                          "mixed.png";

// Shared by the three alpha stills. frame() reuses its Reason but not its command.
const TDeliberateDifference overBackground =
    DeliberateDecoding("transparent pixels are composited over the background", mixed);

// Frame index of an animation at its own size, as the tools extract and decode it.
TConformanceCase frame(TConformanceCase c, int index) {
    // webpmux counts frames from 1, so index 0 extracts frame 1.
    const std::string get =
        "webpmux -get frame " + std::to_string(index + 1) + " $F -o frame.webp && ";
    c.Name += "_frame_" + std::to_string(index);
    // The animation case is built with an empty decode, so each frame must supply its own.
    c.Decode = get + "dwebp -quiet frame.webp -pam -o -";
    // The reason text is kept, but the composite must decode the extracted frame.webp rather than
    // the whole animation.
    c.Difference = DeliberateDecoding(overBackground.Reason,
                                      get + "dwebp -quiet frame.webp -o mixed.png && "
                                            "pngtopam -mix -background=#3366cc mixed.png");
    // Index tells the reader which frame to produce. The case's file is still the whole animation.
    c.Index = index;
    return c;
}

// Stills come first, then frames 0, 1 and 2, in that order.
std::vector<TConformanceCase> webpCases() {
    // The cases cover lossy, grey, lossless, palette, near-lossless and alpha encodings, all
    // decoded by the same dwebp command.
    const std::vector<TConformanceCase> stills = {
        Case("cwebp_lossy", "lossy.webp", "cwebp -quiet -q 80 rgb.ppm -o $F", dwebp),
        Case("cwebp_lossy_low", "lossy-low.webp", "cwebp -quiet -q 5 c256.ppm -o $F", dwebp),
        Case("cwebp_sharp_yuv", "sharp-yuv.webp", "cwebp -quiet -q 90 -sharp_yuv rgb.ppm -o $F",
             dwebp),
        Case("cwebp_no_filter", "no-filter.webp", "cwebp -quiet -q 70 -f 0 -sns 0 rgb.ppm -o $F",
             dwebp),
        Case("cwebp_grey", "grey.webp", "cwebp -quiet -q 80 grey.pgm -o $F", dwebp),
        Case("cwebp_lossless", "lossless.webp", "cwebp -quiet -lossless rgb.ppm -o $F", dwebp),
        Case("cwebp_lossless_palette", "lossless-palette.webp",
             "cwebp -quiet -lossless -z 9 c16.ppm -o $F", dwebp),
        Case("cwebp_near_lossless", "near-lossless.webp",
             "cwebp -quiet -near_lossless 40 rgb.ppm -o $F", dwebp),
        Case("cwebp_alpha_lossless", "alpha-lossless.webp",
             "cwebp -quiet -lossless -exact rgba.pam -o $F", dwebp, overBackground),
        Case("cwebp_alpha_lossy", "alpha-lossy.webp",
             "cwebp -quiet -q 80 -alpha_q 100 rgba.pam -o $F", dwebp, overBackground),
        Case("cwebp_alpha_quantised", "alpha-quantised.webp",
             "cwebp -quiet -q 60 -alpha_q 30 -alpha_filter best rgba.pam -o $F", dwebp,
             overBackground),
    };
    // The stills are expanded at AtSizes' default sizes.
    std::vector<TConformanceCase> cases = AtSizes(stills);
    // img2webp picks each frame's rectangle, blending and disposal against the frame before.
    const TConformanceCase animation = Case(
        "img2webp", "img2webp.webp",
        "img2webp -loop 0 -lossless c256.ppm -lossy -q 90 rgb.ppm -lossless c16.ppm -o $F", "");
    // The frames come from c256.ppm, rgb.ppm and c16.ppm in that order. Each frame is expanded
    // alone, giving names such as img2webp_frame_2.
    for (int i = 0; i < 3; ++i)
        for (const TConformanceCase& c : AtSizes({frame(animation, i)})) cases.push_back(c);
    return cases;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Webp, Conformance, ::testing::ValuesIn(webpCases()), ConformanceCaseName);

// Our writer at a quality writes the very file cwebp writes from the same pixels at that quality.
TEST(WebpWriterConformance, WritesWhatCwebpWritesAtTheSameQuality) {
    // MissingTool gives the name of an absent tool, or an empty string when it is installed.
    if (const std::string tool = MissingTool("cwebp"); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    // Qualities 5, 75 and 100 cover the low end, a middle value and the top of the range.
    for (const TSize& size : AllSizes)
        for (const int quality : {5, 75, 100}) {
            // The trace names the size and quality of any failing comparison, for example "17x5
            // q75".
            SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height) + " q" +
                         std::to_string(quality));
            // The folder is constructed afresh for each size and quality.
            const TCaseFolder folder;
            // Only rgb.ppm is written, at this iteration's size.
            WriteSources(folder.Path(), "rgb.ppm", size.Width, size.Height);
            const std::string cwebp =
                "cwebp -quiet -q " + std::to_string(quality) + " rgb.ppm -o $F";
            // If cwebp fails, the assertion stops the test and prints the make.sh log.
            ASSERT_TRUE(folder.Run("make.sh", cwebp, "theirs.webp", "/dev/null"))
                << folder.Log("make.sh");
            TPixelGraphic image;
            image.LoadFromFile(folder.Path() / "rgb.ppm");
            TPGCallOptions options;
            // The writer takes its WebP quality from the JPEGQuality option. The option must be
            // set before SaveToFile is called.
            options.JPEGQuality = quality;
            image.SetCallOptions(options);
            image.SaveToFile(folder.Path() / "ours.webp");
            // The whole files are compared, so any difference in headers or chunks also fails.
            EXPECT_EQ(ReadFileBytes(folder.Path() / "ours.webp"),
                      ReadFileBytes(folder.Path() / "theirs.webp"));
        }
}
