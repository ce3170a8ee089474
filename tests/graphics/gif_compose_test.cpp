/*
 * Checks the compositor that lays a parsed GIF's frames onto one canvas. Its pictures are compared
 * with reference PPMs from an independent coalescing, and with small files built with GifBuilder.
 * A file is parsed once into a const TGifFrames held by shared_ptr, and compositors built on it
 * may run on different threads. Each compositor keeps its own position, read through Index, which
 * is -1 before the first picture. Next steps one frame and wraps after the last, while Frame jumps
 * to any index ahead or behind.
 */
#include "gif_builder.h"
#include "gif_compose.h"
#include "test_support.h"

#include <thread>

namespace {

// Background passed to compositors whose reference PPMs were made with it; a CoalesceCase with
// FixtureBackground false passes 0 instead.
constexpr uint32_t fixtureBackground = PGColor(0x30, 0x60, 0xA0);

// The stream is a local that dies on return, while the parsed frames live on and are used later.
// So the tests rely on TGifFrames keeping everything it needs once constructed.
std::shared_ptr<const TGifFrames> framesOf(const std::vector<uint8_t>& bytes) {
    TBorrowedStream stream(bytes);
    return std::make_shared<const TGifFrames>(stream);
}

std::shared_ptr<const TGifFrames> framesOf(const std::string& fixture) {
    return framesOf(ReadFileBytes(TestData("gif/coalesce/" + fixture + ".gif")));
}

// Reference for one frame of a fixture: "disposal" frame 3 is gif/coalesce/disposal-3.ppm.
TRefImage coalesced(const std::string& fixture, int index) {
    return LoadReferencePPM(
        TestData("gif/coalesce/" + fixture + "-" + std::to_string(index) + ".ppm"));
}

struct CoalesceCase {
    const char* Fixture;
    int Frames;
    bool FixtureBackground; // else the default background
};

// Lets gtest name each parameter by its fixture rather than by its bytes.
void PrintTo(const CoalesceCase& c, std::ostream* out) {
    *out << c.Fixture;
}

// Two rounds, so the step from the last frame back to the first is checked too.
void playTwice(const CoalesceCase& c, std::shared_ptr<const TGifFrames> frames) {
    // With 6 frames, steps 0..11 ask for indices 0..5 twice. Step 6 is the one that checks the
    // wrap from frame 5 back to 0. Index must name the picture just returned.
    TGifCompositor compositor(std::move(frames), c.FixtureBackground ? fixtureBackground : 0);
    ASSERT_EQ(compositor.FrameCount(), c.Frames);
    for (int step = 0; step < 2 * c.Frames; ++step) {
        const int index = step % c.Frames;
        SCOPED_TRACE("frame " + std::to_string(index));
        const std::unique_ptr<TPixelGraphic> image = compositor.Next();
        EXPECT_EQ(compositor.Index(), index);
        EXPECT_EQ(image->PixelFormat(), pf24Bit);
        EXPECT_TRUE(SamePixels(*image, coalesced(c.Fixture, index)));
    }
}

class GifCoalesce : public ::testing::TestWithParam<CoalesceCase> {};

TEST_P(GifCoalesce, EveryFrameMatchesTheIndependentCoalescing) {
    playTwice(GetParam(), framesOf(GetParam().Fixture));
}

// One parsed file shared by compositors on two threads, as a worker and a prefetch would.
TEST_P(GifCoalesce, CompositorsShareOneParsedFileAcrossThreads) {
    const std::shared_ptr<const TGifFrames> frames = framesOf(GetParam().Fixture);
    // Only the parsed frames are shared; each thread builds its own compositor inside playTwice.
    // The lambda captures frames by reference, so the join must come before the test returns.
    std::thread worker([&] { playTwice(GetParam(), frames); });
    playTwice(GetParam(), frames);
    worker.join();
}

// "disposal" has six frames composed on fixtureBackground, and "optimized" has three composed on
// 0.
INSTANTIATE_TEST_SUITE_P(Fixtures, GifCoalesce,
                         ::testing::Values(CoalesceCase{"disposal", 6, true},
                                           CoalesceCase{"optimized", 3, false}));

TEST(GifCompose, AnyFrameOnDemandAheadOrBehind) {
    TGifCompositor compositor(framesOf("disposal"), fixtureBackground);
    // The order jumps ahead (4), repeats (2, 2), goes ahead again (5) and steps back (3, 0). After
    // the last jump, Next must continue from frame 0 to frame 1.
    for (int index : {4, 2, 2, 5, 3, 0}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(SamePixels(*compositor.Frame(index), coalesced("disposal", index)));
        EXPECT_EQ(compositor.Index(), index);
    }
    EXPECT_TRUE(SamePixels(*compositor.Next(), coalesced("disposal", 1)));
    // Both -1 and FrameCount() are refused with the same message as an index past the end.
    for (int index : {-1, 6})
        EXPECT_EQ(ErrorOf([&] { compositor.Frame(index); }), "Index out of bounds") << index;
    EXPECT_EQ(compositor.Index(), 1) << "a refused index changes nothing";
}

TEST(GifCompose, OneFrameStaysAndThreeFramesCycle) {
    // A single-frame file repeats frame 0 on every Next and its Index stays 0.
    TGifCompositor still(framesOf(ReadFileBytes(TestData("gif/interlaced.gif"))));
    const TRefImage alone = LoadReferencePPM(TestData("gif/interlaced.ppm"));
    for (int step = 0; step < 2; ++step) {
        EXPECT_TRUE(SamePixels(*still.Next(), alone));
        EXPECT_EQ(still.Index(), 0);
    }
    // After the first Next gives frame 0, four more steps give 1, 2, then wrap to 0 and 1.
    TGifCompositor three(framesOf("optimized"));
    EXPECT_EQ(three.Index(), -1);
    three.Next();
    std::vector<int> order;
    for (int step = 0; step < 4; ++step) {
        three.Next();
        order.push_back(three.Index());
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1}));
}

TEST(GifCompose, DelaysAreTheFilesInMilliseconds) {
    // Delay(i) is read per frame without composing anything; an index equal to FrameCount()
    // raises.
    TGifCompositor compositor(framesOf("disposal"));
    std::vector<int> delays;
    for (int i = 0; i < compositor.FrameCount(); ++i) delays.push_back(compositor.Delay(i));
    EXPECT_EQ(delays, (std::vector<int>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(ErrorOf([&] { compositor.Delay(6); }), "Index out of bounds");
}

// Hostile files: global table black, white (1-bit); background a colour no frame has.
constexpr uint32_t bg = PGColor(1, 2, 3), black = 0, white = 0xFFFFFF;

// The colours of a composed image, row by row from the top.
std::vector<uint32_t> colorsOf(const TPixelGraphic& image) {
    // Used to compare a whole composed picture as one vector, so a mismatch shows every pixel.
    std::vector<uint32_t> colors;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) colors.push_back(image.GetPixelColor(x, y));
    return colors;
}

TEST(GifCompose, FramesOffTheScreenAreClipped) {
    // Off to the right but level with the screen: the rectangle to restore has rows, no columns.
    const std::vector<uint8_t> gif = GifBuilder(1, 3, 2)
                                         .Frame(2, 2, literals(2, {1, 0, 0, 1}), 0, 2, 1)
                                         .Control(3)
                                         .Frame(2, 2, literals(2, {1, 1, 1, 1}), 0, 9, 0)
                                         .Control(2)
                                         .Frame(2, 2, literals(2, {1, 1, 1, 1}), 0, 0, 9)
                                         .Frame(1, 1, literals(2, {0}), 0, 0, 0)
                                         .Done();
    TGifCompositor compositor(framesOf(gif), bg);
    // The first frame is 2 x 2 at (2, 1) on a 3 x 2 screen. Only its top-left pixel, index 1
    // (white), lands on the canvas, at (2, 1), the last of the six colours.
    const std::vector<uint32_t> first{bg, bg, bg, bg, bg, white};
    EXPECT_EQ(colorsOf(*compositor.Next()), first);
    EXPECT_EQ(colorsOf(*compositor.Next()), first) << "a frame wholly outside draws nothing";
    EXPECT_EQ(colorsOf(*compositor.Next()), first) << "nor does its disposal";
    // The fourth frame paints index 0 (black) at the origin. The white pixel is still there
    // because the disposals of the two off-screen frames changed nothing.
    EXPECT_EQ(colorsOf(*compositor.Next()), (std::vector<uint32_t>{black, bg, bg, bg, bg, white}));
}

TEST(GifCompose, ZeroScreenSideReachesAsFarAsTheFrames) {
    struct Case {
        int ScreenWidth, ScreenHeight, Width, Height;
    } cases[] = {{0, 0, 5, 4}, {0, 2, 5, 2}, {3, 0, 3, 4}};
    // A zero side takes the frames' reach. Frame 0 ends at x 3, y 1, and frame 1 at (3, 2) ends at
    // x 5, y 4. So 0 x 0 gives 5 x 4, 0 x 2 keeps height 2, and 3 x 0 keeps width 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ScreenWidth) + "x" + std::to_string(c.ScreenHeight));
        const std::vector<uint8_t> gif = GifBuilder(1, c.ScreenWidth, c.ScreenHeight)
                                             .Frame(2, 1, literals(2, {1, 1}), 0, 1, 0)
                                             .Frame(2, 2, literals(2, {1, 0, 0, 1}), 0, 3, 2)
                                             .Done();
        TGifCompositor compositor(framesOf(gif), bg);
        EXPECT_EQ(compositor.Width(), c.Width);
        EXPECT_EQ(compositor.Height(), c.Height);
        // Frame 1's picture still shows frame 0's white at (1, 0), while (0, 0), covered by
        // neither frame, is the background.
        const std::unique_ptr<TPixelGraphic> image = compositor.Frame(1);
        EXPECT_EQ(image->Width(), c.Width);
        EXPECT_EQ(image->GetPixelColor(1, 0), white);
        EXPECT_EQ(image->GetPixelColor(0, 0), bg);
    }
}

TEST(GifCompose, TransparencyAndDisposalOnPaletteEdges) {
    // A transparent index the frame never uses, one beyond a 1-bit table, and disposal 3 of the
    // very first frame, which restores the blank canvas.
    const std::vector<uint8_t> gif = GifBuilder(1, 2, 1)
                                         .Control(3, 1)
                                         .Frame(2, 1, literals(2, {0, 1}))
                                         .Control(1, 7)
                                         .Frame(1, 1, literals(2, {1}), 0, 1, 0)
                                         .Done();
    // Frame 0 draws index 0 black at (0, 0), and its index 1 is transparent, so bg shows at (1,
    // 0). Its disposal 3 then restores both pixels to bg. Frame 1's transparent index 7 never
    // occurs, so its index 1 paints white.
    TGifCompositor compositor(framesOf(gif), bg);
    EXPECT_EQ(colorsOf(*compositor.Next()), (std::vector<uint32_t>{black, bg}));
    EXPECT_EQ(colorsOf(*compositor.Next()), (std::vector<uint32_t>{bg, white}));
}

TEST(GifCompose, DamagedFrameRaisesAndStartsOver) {
    // The second frame's minimum code size of 1 is outside what any encoder may write.
    const std::vector<uint8_t> gif = GifBuilder(1, 2, 1)
                                         .Frame(2, 1, literals(2, {1, 0}))
                                         .Frame(2, 1, {1, 1, 0, 0})
                                         .Frame(1, 1, literals(2, {0}), 0, 1, 0)
                                         .Done();
    // The second frame's data is a minimum code size of 1 followed by one sub-block. A failed Next
    // resets Index to -1, so the following Next composes frame 0 again. Frame(2) raises too,
    // although frame 2's own data is whole.
    TGifCompositor compositor(framesOf(gif), bg);
    const std::vector<uint32_t> first{white, black};
    EXPECT_EQ(colorsOf(*compositor.Next()), first);
    EXPECT_EQ(ErrorOf([&] { compositor.Next(); }), "Not a proper GIF file");
    EXPECT_EQ(compositor.Index(), -1);
    EXPECT_EQ(colorsOf(*compositor.Next()), first);
    EXPECT_EQ(ErrorOf([&] { compositor.Frame(2); }), "Not a proper GIF file");
}

TEST(GifCompose, CanvasBeyondThePixelLimitIsRefused) {
    const std::vector<uint8_t> gif = GifBuilder(1, 1000, 1000).Frame(1, 1, literals(2, {1})).Done();
    // The canvas is 1000 x 1000 = 1,000,000 pixels. A limit of 999,999 is refused, while a limit
    // equal to the pixel count is accepted.
    EXPECT_EQ(ErrorOf([&] { TGifCompositor(framesOf(gif), bg, 999999); }),
              PGLangStr(msgFailed, "CreateDIBSection"));
    TGifCompositor allowed(framesOf(gif), bg, 1000000);
    EXPECT_EQ(allowed.Next()->GetPixelColor(0, 0), white);
}

} // namespace
