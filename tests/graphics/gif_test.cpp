/*
 * Tests the GIF reader from outside: single frames checked against reference PPMs, palette format
 * by table depth, GetInfo fields and the animation geometry from ReadGifAnimation. It also covers
 * TGifFrames decoding from one reading of a file, and LZW streams built with lzwData and literals
 * that reach table and width limits. Damaged files must either raise "Not a proper GIF file" or
 * load empty, depending on whether another frame survives. The remaining tests check how much of a
 * long file is read, loading from two threads, where the reader sits in the registry, and the
 * pgtool command line.
 */
#include "gif_builder.h"
#include "gif_format.h"
#include "test_support.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace {

// One const reader serves every test, so ReadImage and GetInfo are called on a const object.
const tGifFileFormatReader gifReader;

// Returns the message of whatever ReadImage raised. Where the tests compare with "", an empty
// result means the read succeeded.
std::string loadError(TPixelGraphic& image, const std::vector<uint8_t>& bytes, int index = 0) {
    TBorrowedStream stream(bytes);
    return ErrorOf([&] { gifReader.ReadImage(stream, image, index); });
}

// The filled info is discarded; only the error matters here.
std::string infoError(const std::vector<uint8_t>& bytes, int index) {
    TBorrowedStream stream(bytes);
    TPGImageInfo info;
    return ErrorOf([&] { gifReader.GetInfo(stream, index, info); });
}

// Uses GetPixel, whose values the tests below compare with palette indices, unlike GetPixelColor.
std::vector<uint32_t> rowOf(const TPixelGraphic& image, int y) {
    std::vector<uint32_t> row;
    for (int x = 0; x < image.Width(); ++x) row.push_back(image.GetPixel(x, y));
    return row;
}

std::vector<uint32_t> allPixels(const TPixelGraphic& image) {
    std::vector<uint32_t> all;
    for (int y = 0; y < image.Height(); ++y) {
        const std::vector<uint32_t> row = rowOf(image, y);
        all.insert(all.end(), row.begin(), row.end());
    }
    return all;
}

// Reads a text file whole, used for pgtool's redirected output.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// A file and frame index under gif/, and the name of the PPM its decoding must equal.
struct GifCase {
    const char* File;
    int Index;
    const char* Reference;
};

class GifFixture : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifFixture, FrameDecodesLikeTheIndependentDecoder) {
    const GifCase& c = GetParam();
    TPixelGraphic image;
    image.LoadFromFile(TestData(std::string("gif/") + c.File + ".gif"), c.Index);
    EXPECT_TRUE(
        SamePixels(image, LoadReferencePPM(TestData(std::string("gif/") + c.Reference + ".ppm"))));
}

INSTANTIATE_TEST_SUITE_P(
    Files, GifFixture,
    ::testing::Values(GifCase{"anim", 0, "anim-0"}, GifCase{"anim", 1, "anim-1"},
                      GifCase{"anim", 2, "anim-2"}, GifCase{"interlaced", 0, "interlaced"},
                      GifCase{"im-depth2", 0, "im-depth2"}, GifCase{"im-87a", 0, "im-87a"},
                      GifCase{"im-interlaced", 0, "im-interlaced"},
                      GifCase{"im-noise", 0, "im-noise"},
                      GifCase{"netpbm-1bit", 0, "netpbm-1bit"}));

// The pixel format follows the palette size. 2 entries give pf1Bit, 4 to 16 give pf4Bit, and 32 or
// 256 give pf8Bit.
TEST(Gif, FormatAndPaletteFollowTheTableDepth) {
    struct Case {
        const char* File;
        int Index;
        uint8_t Format;
        int PaletteCount;
    } cases[] = {
        {"netpbm-1bit", 0, pf1Bit, 2}, {"im-depth2", 0, pf4Bit, 4}, {"anim", 1, pf4Bit, 8},
        {"interlaced", 0, pf4Bit, 16}, {"im-87a", 0, pf8Bit, 32},   {"im-noise", 0, pf8Bit, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TPixelGraphic image;
        image.LoadFromFile(TestData(std::string("gif/") + c.File + ".gif"), c.Index);
        EXPECT_EQ(image.PixelFormat(), c.Format);
        EXPECT_EQ(image.PaletteCount(), c.PaletteCount);
    }
    // Frame 1 of anim.gif carries a local table, and the picture's palette must come from it, not
    // the global one.
    TPixelGraphic local;
    local.LoadFromFile(TestData("gif/anim.gif"), 1);
    EXPECT_EQ(local.GetPaletteEntry(1), PGColor(200, 100, 50)) << "the frame's own table";

    TPixelGraphic noTable;
    // GifBuilder(0) writes no global table and the frame has no local one. The picture is still
    // 1-bit, with a single black entry.
    EXPECT_EQ(loadError(noTable, GifBuilder(0).Frame(2, 1, literals(2, {1, 0})).Done()), "");
    EXPECT_EQ(noTable.PixelFormat(), pf1Bit);
    EXPECT_EQ(noTable.PaletteCount(), 1) << "no table at all: one black entry";
    EXPECT_EQ(noTable.GetPixelColor(0, 0), 0u);
}

TEST(Gif, FramesByIndexAtTheirOwnSize) {
    TPGImageInfo info;
    ASSERT_TRUE(GetImageInfo(TestData("gif/anim.gif"), 0, info));
    EXPECT_EQ(info.FormatName, "GIF");
    EXPECT_EQ(info.ImageCount, 3);
    TPixelGraphic image;
    image.LoadFromFile(TestData("gif/anim.gif"), 1);
    EXPECT_EQ(image.Width(), 10) << "not the 100 x 100 screen";
    EXPECT_EQ(image.Height(), 10);
    // Out-of-range indices give an empty picture without an exception from LoadFromFile. GetInfo,
    // by contrast, raises for them below.
    for (int index : {3, 40, -1}) {
        SCOPED_TRACE(index);
        EXPECT_NO_THROW(image.LoadFromFile(TestData("gif/anim.gif"), index));
        EXPECT_TRUE(image.Empty());
    }
}

TEST(Gif, GetInfoDescribesTheFile) {
    struct Case {
        const char* File;
        int Index;
        int Width, Height, ImageCount, BitCount;
        const char* Colors;
        const char* SubFormat;
        const char* Options;
    } cases[] = {
        // Depth and colours come from the last frame, the size from the frame asked for.
        {"anim", 1, 10, 10, 3, 2, "4", "89a", "Interlaced"},
        {"anim", 2, 7, 5, 3, 2, "4", "89a", "Interlaced"},
        {"im-87a", 0, 13, 7, 1, 5, "32", "87a", "Non-interlaced"},
        {"netpbm-1bit", 0, 19, 7, 1, 1, "2", "87a", "Non-interlaced"},
        {"unknown-extension", 0, 2, 2, 1, 1, "2", "87a", "Non-interlaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TPGImageInfo info;
        ASSERT_TRUE(GetImageInfo(TestData(std::string("gif/") + c.File + ".gif"), c.Index, info));
        EXPECT_EQ(info.Width, c.Width);
        EXPECT_EQ(info.Height, c.Height);
        EXPECT_EQ(info.ImageCount, c.ImageCount);
        EXPECT_EQ(info.BitCount, c.BitCount);
        EXPECT_EQ(info.Colors, c.Colors);
        EXPECT_EQ(info.SubFormat, c.SubFormat);
        EXPECT_EQ(info.Options, c.Options);
    }
    // For GetInfo an index of 3 in a three-frame file, or a negative one, raises. A header cut at
    // five bytes, or a BMP, is not a GIF.
    const std::vector<uint8_t> anim = ReadFileBytes(TestData("gif/anim.gif"));
    EXPECT_EQ(infoError(anim, 3), "Index out of bounds");
    EXPECT_EQ(infoError(anim, -1), "Index out of bounds");
    EXPECT_EQ(infoError({'G', 'I', 'F', '8', '9'}, 0), "Not a proper GIF file");
    EXPECT_EQ(infoError(ReadFileBytes(TestData("bmp/netpbm-24.bmp")), 0), "Not a proper GIF file");
}

TEST(Gif, UnknownExtensionEndsTheFrames) {
    // An independent decoder sees two frames here; this reader stops at the unknown label.
    TPixelGraphic image;
    // Frame 1 lies past the unknown extension and comes back empty; frame 0 still decodes to
    // indices 0 and 1.
    image.LoadFromFile(TestData("gif/unknown-extension.gif"), 1);
    EXPECT_TRUE(image.Empty());
    image.LoadFromFile(TestData("gif/unknown-extension.gif"), 0);
    EXPECT_EQ(rowOf(image, 0), (std::vector<uint32_t>{0, 1}));
}

TEST(Gif, InterlacedRowsArriveInPassOrderWithProgress) {
    // Row order of a 10-row interlaced picture: pass 1 gives rows 0 and 8, pass 2 gives row 4,
    // pass 3 gives rows 2 and 6, and pass 4 gives the odd rows.
    const std::vector<int> order = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int stopAfter = 1; stopAfter <= 10; ++stopAfter) {
        SCOPED_TRACE(stopAfter);
        TPixelGraphic image;
        std::vector<int> steps;
        int starts = 0, ends = 0;
        image.OnProgressStart = [&](TPixelGraphic&) { ++starts; };
        image.OnProgressEnd = [&](TPixelGraphic&) { ++ends; };
        // Steps run 1, 2, … with max 9, and setting abort at step n stops after n rows. For n = 3,
        // rows 0, 8 and 4 are filled and the rest stay 0. Start and end are each reported once
        // even when aborted.
        image.OnProgress = [&](TPixelGraphic&, int step, int max, bool& abort) {
            EXPECT_EQ(max, 9);
            steps.push_back(step);
            abort = step == stopAfter;
        };
        image.LoadFromFile(TestData("gif/interlaced.gif"));
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(int(steps.size()), stopAfter);
        EXPECT_EQ(steps.back(), stopAfter);
        // Row y of the file holds index y + 1 everywhere; rows not reached yet stay 0.
        for (int y = 0; y < 10; ++y) {
            const bool filled =
                std::find(order.begin(), order.begin() + stopAfter, y) != order.begin() + stopAfter;
            EXPECT_EQ(image.GetPixel(2, y), filled ? uint32_t(y + 1) : 0u) << "row " << y;
        }
    }
}

TEST(Gif, AnimationGeometryOfEveryFrame) {
    // Frame 0 has no transparency, so its transparent index reads 255. Its comment text comes with
    // it, while the other frames have none.
    TFileStream stream(TestData("gif/anim.gif"), TFileStream::fmOpenRead);
    const TGifAnimation a = ReadGifAnimation(stream);
    EXPECT_EQ(a.ScreenWidth, 100);
    EXPECT_EQ(a.ScreenHeight, 100);
    EXPECT_EQ(a.BackgroundIndex, 1);
    EXPECT_EQ(a.LoopCount, 3);
    ASSERT_EQ(a.Frames.size(), 3u);
    struct Expected {
        int Left, Top, Width, Height, Disposal;
        bool HasTransparency;
        int TransparentIndex, Delay;
        bool Interlaced;
        const char* Comment;
    } expected[] = {
        {0, 0, 24, 16, 1, false, 255, 100, false, "first frame"},
        {5, 5, 10, 10, 2, true, 2, 250, false, ""},
        {60, 40, 7, 5, 3, false, 255, 500, true, ""},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TGifFrameGeometry& f = a.Frames[i];
        const Expected& e = expected[i];
        EXPECT_EQ(f.Left, e.Left);
        EXPECT_EQ(f.Top, e.Top);
        EXPECT_EQ(f.Width, e.Width);
        EXPECT_EQ(f.Height, e.Height);
        EXPECT_EQ(f.Disposal, e.Disposal);
        EXPECT_EQ(f.HasTransparency, e.HasTransparency);
        EXPECT_EQ(f.TransparentIndex, e.TransparentIndex);
        EXPECT_EQ(f.Delay, e.Delay);
        EXPECT_EQ(f.Interlaced, e.Interlaced);
        EXPECT_EQ(f.Comment, e.Comment);
    }
    TFileStream still(TestData("gif/interlaced.gif"), TFileStream::fmOpenRead);
    // A file without a loop block reports a loop count of 1.
    EXPECT_EQ(ReadGifAnimation(still).LoopCount, 1) << "no loop block";
    const std::vector<uint8_t> bmp = ReadFileBytes(TestData("bmp/netpbm-24.bmp"));
    TBorrowedStream garbage(bmp);
    EXPECT_THROW(ReadGifAnimation(garbage), EPixelGraphic);
}

TEST(Gif, FramesDecodeFromOneReadingOfTheFile) {
    std::unique_ptr<TGifFrames> frames;
    {
        // The stream closes at the end of this block, before any frame is decoded, so TGifFrames
        // must hold the file's data itself.
        TFileStream stream(TestData("gif/anim.gif"), TFileStream::fmOpenRead);
        frames = std::make_unique<TGifFrames>(stream);
    }
    ASSERT_EQ(frames->FrameCount(), 3);
    EXPECT_EQ(frames->Animation().LoopCount, 3);
    EXPECT_EQ(frames->Animation().Frames[2].Left, 60);
    // Frames are read out of order to show none depends on an earlier read.
    for (int index : {2, 0, 1}) {
        SCOPED_TRACE(index);
        TPixelGraphic image;
        frames->ReadFrame(index, image);
        EXPECT_TRUE(SamePixels(
            image, LoadReferencePPM(TestData("gif/anim-" + std::to_string(index) + ".ppm"))));
    }
    TPixelGraphic beyond;
    // An index past the end leaves the picture empty without raising, while garbage raises already
    // in the constructor.
    frames->ReadFrame(3, beyond);
    EXPECT_TRUE(beyond.Empty());
    const std::vector<uint8_t> bmp = ReadFileBytes(TestData("bmp/netpbm-24.bmp"));
    TBorrowedStream garbage(bmp);
    EXPECT_THROW(TGifFrames{garbage}, EPixelGraphic);
}

TEST(Gif, CodeStreamsDecodeExactly) {
    // Deterministic indices below modulo; the i / 13 term breaks the period-of-modulo repeat that
    // i * 7 alone gives.
    auto pattern = [](int count, int modulo) {
        std::vector<int> p;
        for (int i = 0; i < count; ++i) p.push_back((i * 7 + i / 13) % modulo);
        return p;
    };
    struct Case {
        const char* Name;
        int Depth, Width, Height;
        std::vector<uint8_t> Data;
        std::vector<int> Pixels;
    } cases[] = {
        // 5000 literals: the width grows 3 -> 12 bits and the full table waits for a clear.
        {"two-bit codes, table full", 2, 100, 50, literals(2, pattern(5000, 4)), pattern(5000, 4)},
        {"eight-bit codes, table full", 8, 100, 50, literals(8, pattern(5000, 256)),
         pattern(5000, 256)},
        // 300 literals take the width to 10 bits; after the clear it is 9 again.
        {"clear midway resets the width", 8, 600, 1,
         lzwData(8,
                 [&] {
                     // Codes: clear (256), 300 literals, clear, the same 300 literals, end (257).
                     std::vector<int> c{256};
                     for (int round = 0; round < 2; ++round) {
                         const std::vector<int> p = pattern(300, 256);
                         c.insert(c.end(), p.begin(), p.end());
                         c.push_back(round == 0 ? 256 : 257);
                     }
                     return c;
                 }()),
         [&] {
             // The pixels are the 300 twice: the clear only resets the table and width.
             std::vector<int> p = pattern(300, 256);
             const std::vector<int> again = p;
             p.insert(p.end(), again.begin(), again.end());
             return p;
         }()},
        // After 4091 literals the table is full and its last slot, 4095, holds the last two.
        {"the last table slot", 2, 4093, 1,
         lzwData(2,
                 [&] {
                     // With minimum size 2, codes 0 to 3 are pixels, 4 is clear, 5 is end and 6 is
                     // the first free slot. Every literal after the first defines one entry, so
                     // 4091 literals fill slots 6 to 4095. The codes are clear, the literals, slot
                     // 4095, then end.
                     std::vector<int> c{4};
                     const std::vector<int> p = pattern(4091, 4);
                     c.insert(c.end(), p.begin(), p.end());
                     c.insert(c.end(), {4095, 5});
                     return c;
                 }()),
         [&] {
             std::vector<int> p = pattern(4091, 4);
             p.insert(p.end(), {p[4089], p[4090]});
             return p;
         }()},
        // Code 6 is the entry being defined: "1" + its own first pixel, then 7 likewise.
        {"code defined by itself", 2, 6, 1, lzwData(2, {4, 1, 6, 7, 5}), {1, 1, 1, 1, 1, 1}},
        {"clear codes before the first pixel", 2, 2, 1, lzwData(2, {4, 4, 4, 3, 2, 5}), {3, 2}},
        {"data after the end code is ignored", 2, 3, 1, lzwData(2, {4, 1, 5, 2, 2}), {1, 0, 0}},
        {"undefined code keeps the pixels so far",
         2,
         5,
         1,
         lzwData(2, {4, 1, 2, 3, 9, 3, 3, 5}),
         {1, 2, 3, 0, 0}},
        {"first code after a clear must be a pixel", 2, 2, 1, lzwData(2, {4, 6, 1, 5}), {0, 0}},
        {"codes end inside a row", 2, 4, 2, literals(2, {1, 2, 3, 1, 2}), {1, 2, 3, 1, 2, 0, 0, 0}},
        {"more pixels than the frame",
         2,
         2,
         2,
         literals(2, {1, 2, 3, 1, 2, 3, 3, 3}),
         {1, 2, 3, 1}},
        // Values the table cannot show are stored as a single pixel write would store them.
        {"wide literals in a one-bit frame", 1, 3, 1, lzwData(9, {512, 257, 1, 3, 513}), {0, 1, 0}},
        {"wide literals in an eight-bit frame", 8, 2, 1, lzwData(9, {512, 300, 44, 513}), {44, 44}},
    };
    // Each case is the only frame of a GifBuilder of its depth, and must load without error at the
    // frame's width. Pixels the codes never reach read 0, and codes past the frame's last pixel
    // are dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic image;
        ASSERT_EQ(loadError(image, GifBuilder(c.Depth).Frame(c.Width, c.Height, c.Data).Done()),
                  "");
        ASSERT_EQ(image.Width(), c.Width);
        EXPECT_EQ(allPixels(image), std::vector<uint32_t>(c.Pixels.begin(), c.Pixels.end()));
    }
}

TEST(Gif, DamagedFilesAreNotProperGifs) {
    // The same one-frame file as the damaged cases, used whole at the end.
    auto frame = [](GifBuilder b) { return b.Frame(2, 1, literals(2, {1, 2})).Done(); };
    // An 8-bit table needs 768 bytes after the 13-byte header, and cutting the file to 100 bytes
    // stops inside it.
    std::vector<uint8_t> cutTable = GifBuilder(8).B;
    cutTable.resize(100);
    // The frame descriptor is 10 bytes and stops after its fourth.
    std::vector<uint8_t> cutDescriptor = GifBuilder(2).Raw({',', 0, 0, 0}).B;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"no frame", GifBuilder(2).Done()},
        {"header only", {'G', 'I', 'F', '8', '9', 'a', 2, 0}},
        {"global table cut off", cutTable},
        {"frame descriptor cut off", cutDescriptor},
        {"frame without data", GifBuilder(2).Raw({',', 0, 0, 0, 0, 2, 0, 1, 0, 0}).B},
        {"minimum code size 1", GifBuilder(2).Frame(2, 1, lzwData(1, {2, 1, 0, 3})).Done()},
        {"minimum code size 12", GifBuilder(2).Frame(2, 1, {12, 2, 0, 0, 0}).Done()},
        {"minimum code size 255", GifBuilder(2).Frame(2, 1, {255, 2, 0, 0, 0}).Done()},
        // 65535 x 65535 pixels cannot come out of three bytes of codes.
        {"frame far larger than its data",
         GifBuilder(2).Frame(65535, 65535, literals(2, {1, 2})).Done()},
    };
    // Every case must raise the same error from both ReadImage and GetInfo, and leave the picture
    // empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPixelGraphic image;
        EXPECT_EQ(loadError(image, c.Bytes), "Not a proper GIF file");
        EXPECT_TRUE(image.Empty());
        EXPECT_EQ(infoError(c.Bytes, 0), "Not a proper GIF file");
    }
    TPixelGraphic image;
    EXPECT_EQ(loadError(image, frame(GifBuilder(2))), "") << "the same frame, whole";
    EXPECT_EQ(image.Width(), 2);
}

TEST(Gif, OneDamagedFrameLeavesTheOthers) {
    // The frames are: a good 2 x 1 frame; a 65535 x 65535 frame with three bytes of codes; a
    // minimum code size of 12; a good 1 x 1 frame; then a comment claiming 200 bytes with three
    // present. No trailer follows.
    const std::vector<uint8_t> bytes = GifBuilder(2)
                                           .Frame(2, 1, literals(2, {1, 2}))
                                           .Frame(65535, 65535, literals(2, {1, 2}))
                                           .Frame(1, 1, {12, 1, 0, 0})
                                           .Frame(1, 1, literals(2, {3}))
                                           .Raw({0x21, 0xFE, 200, 'c', 'u', 't'})
                                           .B;
    struct Case {
        int Index;
        int Width;
    } cases[] = {{0, 2}, {1, 0}, {2, 0}, {3, 1}, {4, 0}};
    // Unlike the one-frame files above, the damaged frames here load empty without error. Index 4,
    // the cut comment, does too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Index);
        TPixelGraphic image;
        EXPECT_EQ(loadError(image, bytes, c.Index), "");
        EXPECT_EQ(image.Width(), c.Width);
    }
    EXPECT_EQ(infoError(bytes, 3), "") << "four frames counted, the cut comment ends it";
    EXPECT_EQ(infoError(bytes, 4), "Index out of bounds");
}

// A comment of the given number of full sub-blocks: bulk between frames.
std::vector<uint8_t> comment(int blocks) {
    // A full sub-block is a length byte of 255 plus 255 bytes, so n blocks take 256 n + 3 bytes
    // with the introducer, label and terminator.
    std::vector<uint8_t> c{0x21, 0xFE};
    for (int i = 0; i < blocks; ++i) {
        c.push_back(255);
        c.insert(c.end(), 255, 'x');
    }
    c.push_back(0);
    return c;
}

// Counts what a reader takes from it.
class TCountingStream : public TBorrowedStream {
public:
    using TBorrowedStream::TBorrowedStream;
    // Adds what Read actually returned, not what was asked, so a short read at the end counts
    // correctly.
    int64_t Read(void* buffer, int64_t count) override {
        const int64_t got = TBorrowedStream::Read(buffer, count);
        Taken += got;
        return got;
    }
    int64_t Taken = 0;
};

// A frame is read from the first bytes of the file that hold it, so the first picture of a long
// animation does not read the rest; a file whose first bytes do not make a GIF is read whole.
TEST(Gif, AFrameIsReadFromTheBytesThatHoldIt) {
    // Each comment of 2400 sub-blocks puts over 600,000 bytes between the frames.
    const std::vector<uint8_t> bytes = GifBuilder(2)
                                           .Frame(2, 1, literals(2, {1, 2}))
                                           .Raw(comment(2400)) // 612,000 bytes
                                           .Frame(3, 1, literals(2, {3, 0, 3}))
                                           .Raw(comment(2400))
                                           .Done();
    // The first frame claims more pixels than its data carries: only the whole file shows the
    // second, so the first stays empty without an error, as it always did.
    const std::vector<uint8_t> firstDamaged = GifBuilder(2)
                                                  .Frame(65535, 65535, literals(2, {1, 2}))
                                                  .Raw(comment(2400))
                                                  .Frame(3, 1, literals(2, {3, 0, 3}))
                                                  .Done();
    // MostTaken is 262,144 bytes (1 << 18) for frame 0 and three times that for frame 1. Frame 1
    // lies beyond the first comment, so reading it needs more than the first 262,144 bytes.
    struct Case {
        const char* Name;
        int Index;
        std::vector<uint32_t> Pixels;
        size_t MostTaken;
    } cases[] = {
        {"first frame, from the first chunk", 0, {1, 2}, size_t(1) << 18},
        {"frame after the first chunk", 1, {3, 0, 3}, 3 * (size_t(1) << 18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCountingStream stream(bytes);
        TPixelGraphic image;
        EXPECT_EQ(ErrorOf([&] { gifReader.ReadImage(stream, image, c.Index); }), "");
        EXPECT_EQ(allPixels(image), c.Pixels);
        EXPECT_LE(size_t(stream.Taken), c.MostTaken);
    }
    TCountingStream stream(firstDamaged);
    TPixelGraphic image;
    EXPECT_EQ(ErrorOf([&] { gifReader.ReadImage(stream, image, 0); }), "");
    EXPECT_TRUE(image.Empty());
    // Here the whole file must have been read.
    EXPECT_EQ(size_t(stream.Taken), firstDamaged.size());
}

TEST(Gif, SubBlocksRunningPastTheEndAreCut) {
    // The last sub-block claims 200 bytes and the file stops after three of them.
    std::vector<uint8_t> data = literals(2, {1, 2, 3, 1});
    // Drops the terminator. Byte 1 is the first sub-block's length, set to 200 while only a few
    // bytes follow, and B without Done leaves out the trailer too.
    data.pop_back();
    data[1] = 200;
    TPixelGraphic image;
    EXPECT_EQ(loadError(image, GifBuilder(2).Frame(4, 1, data).B), "");
    // All four pixels still come out of the bytes that are there.
    EXPECT_EQ(allPixels(image), (std::vector<uint32_t>{1, 2, 3, 1}));
}

TEST(Gif, ThreadsReadAtOnce) {
    // Each thread loads its own frame 20 times and writes only its own flag. The flags are read
    // only after both joins.
    auto load = [](int index, bool& same) {
        const TRefImage ref =
            LoadReferencePPM(TestData("gif/anim-" + std::to_string(index) + ".ppm"));
        same = true;
        for (int i = 0; i < 20; ++i) {
            TPixelGraphic image;
            image.LoadFromFile(TestData("gif/anim.gif"), index);
            same = same && SamePixels(image, ref);
        }
    };
    bool same0 = false, same1 = false;
    std::thread a(load, 0, std::ref(same0)), b(load, 1, std::ref(same1));
    a.join();
    b.join();
    EXPECT_TRUE(same0);
    EXPECT_TRUE(same1);
}

TEST(Gif, ReaderRegisteredLastAfterIcons) {
    TPGRegistry registry;
    RegisterStandardFormats(registry);
    const auto& readers = registry.Readers();
    auto position = [&](const std::string& className) {
        return std::find_if(readers.begin(), readers.end(),
                            [&](const auto& r) { return r->ClassName == className; });
    };
    // The GIF reader must be the last registered, after the ICO reader. It is found by class name
    // since the test doesn't rely on its place in the list.
    ASSERT_NE(position("tGifFileFormatReader"), readers.end());
    EXPECT_EQ(position("tGifFileFormatReader"), readers.end() - 1);
    EXPECT_LT(position("tIcoFileFormatReader"), position("tGifFileFormatReader"));
    EXPECT_EQ(readers.back()->FormatName, "GIF");
    EXPECT_EQ(readers.back()->Extension, "gif");
    // A GIF with no frame at all is still matched to this reader by the global registry.
    const std::vector<uint8_t> bytes = GifBuilder(2).Done();
    TBorrowedStream gif(bytes);
    const TFileFormatReader* found = PGRegistry().FindReader(gif, "");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ClassName, "tGifFileFormatReader");
}

TEST(Gif, PgtoolReportsFramesAndConvertsOne) {
    TTempDir dir;
    const std::string tool = GLIMMET_PGTOOL;
    const std::string gif = TestData("gif/anim.gif").string();
    // Info for index 2 must report frame 2's own size, 7 x 5, not the screen's.
    ASSERT_EQ(RunCommand(tool + " info " + gif + " 2 > " + (dir / "info.txt").string()), 0);
    const std::string info = readText(dir / "info.txt");
    EXPECT_NE(info.find("FormatName: GIF\n"), std::string::npos) << info;
    EXPECT_NE(info.find("ImageCount: 3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Width: 7\nHeight: 5\n"), std::string::npos) << info;
    ASSERT_EQ(
        RunCommand(tool + " convert " + gif + " " + (dir / "out.bmp").string() + " --index 2"), 0);
    TPixelGraphic frame;
    frame.LoadFromFile(dir / "out.bmp");
    EXPECT_TRUE(SamePixels(frame, LoadReferencePPM(TestData("gif/anim-2.ppm"))));
    // Past the last frame: an error and no file, never an empty picture that other tools reject.
    const auto beyond = dir / "beyond.bmp";
    const auto said = dir / "said.txt";
    // Converting index 3 of a three-frame file exits with 1, writes no file, and names the count
    // in its error output.
    EXPECT_EQ(RunCommand(tool + " convert " + gif + " " + beyond.string() + " --index 3 2> " +
                         said.string()),
              1);
    EXPECT_FALSE(std::filesystem::exists(beyond));
    EXPECT_NE(readText(said).find("has no picture 3 (it holds 3)"), std::string::npos)
        << readText(said);
}
