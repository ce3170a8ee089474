/*
 * Tests PGRunPreviewJob, which takes a request (file, square area, screen depth, pixel limit), a
 * pair of readers (an information reader and a pixel loader) and a sink of four callbacks
 * (information, progress, stop query, clock). The job reports information, then loads, fits the
 * picture into the area and reduces it to the screen depth, sending (stage, percent) progress
 * along the way. The tests check the size and format of the result, that small pictures are left
 * as they are, that missing readers, folders and oversized pictures give no preview, that a stop
 * request aborts loading, and the order of the progress stages.
 */
#include "pg_file_dialog_logic.h"
#include "pg_preview_job.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what the job tells; the clock moves a tick per reading, so every change of percent
// is reported.
struct TRecordingSink {
    // Every information record the job passes on, in order.
    std::vector<TPGImageInfo> Infos;
    // Each (stage, percent) progress report, in the order received.
    std::vector<std::pair<int, int>> Reports;
    // Answer to the job's stop query; a test sets it to make the job give up.
    bool Stop = false;
    // Clock value; each reading adds 100, so the job's time-based throttling of progress reports
    // never holds a report back.
    int64_t Now = 0;

    // Callbacks in the order information, progress, stop query, clock; they capture this, so the
    // sink must not outlive the recorder.
    TPGPreviewSink Sink() {
        return {[this](const TPGImageInfo& info) { Infos.push_back(info); },
                [this](int stage, int percent) { Reports.emplace_back(stage, percent); },
                [this] { return Stop; }, [this] { return Now += 100; }};
    }
};

// Square area of side area, with the program's default pixel limit.
TPGPreviewRequest requestFor(const std::filesystem::path& file, int depth, int area) {
    TPGPreviewRequest request;
    request.File = file;
    request.AreaWidth = request.AreaHeight = area;
    request.ScreenDepth = depth;
    request.PixelLimit = PGPreviewPixelLimit;
    return request;
}

// A loader that fills a 24-bit picture row by row, reporting each row like a reader.
TPGPreviewReaders fakeReaders(int w, int h, int* rowsLoaded) {
    // The information reader never opens the file and always succeeds with the given size.
    return {[w, h](const std::filesystem::path&, TPGImageInfo& info) {
                info.FormatName = "Fake", info.Width = w, info.Height = h;
                return true;
            },
            [w, h, rowsLoaded](TPixelGraphic& image, const std::filesystem::path&) {
                // Rows are counted before their progress call, so the row whose report brings an
                // abort is still counted; loading stops right after it.
                image.SetSizeAndFormat(w, h, pf24Bit);
                for (int y = 0; y < h; ++y) {
                    bool abort = false;
                    ++*rowsLoaded;
                    image.OnProgress(image, y + 1, h, abort);
                    if (abort) return;
                }
            }};
}

} // namespace

// Example: the 48 x 32 photo in a 24 x 24 area scales by 0.5 to 24 x 16, while the information
// still reports the full 48.
TEST(PreviewJob, ReducedToTheScreenDepth) {
    struct Case {
        int Depth;
        uint8_t Format;
    };
    for (const Case& c : {Case{4, pf4Bit}, Case{8, pf8Bit}, Case{24, pf24Bit}}) {
        TRecordingSink sink;
        const auto preview = PGRunPreviewJob(requestFor(TestData("viewer/photo.bmp"), c.Depth, 24),
                                             TPGPreviewReaders::Files(), sink.Sink());
        ASSERT_TRUE(preview) << c.Depth;
        EXPECT_EQ(preview->Width(), 24) << "48 x 32 fitted into 24 x 24";
        EXPECT_EQ(preview->Height(), 16);
        EXPECT_EQ(preview->PixelFormat(), c.Format) << c.Depth;
        ASSERT_EQ(sink.Infos.size(), 1u);
        EXPECT_EQ(sink.Infos[0].Width, 48);
        if (c.Depth == 4) {
            EXPECT_EQ(preview->PaletteIdent(), pSys16);
        }
        // The 8-bit palette must stay within 252 entries, with the 16 system colours in its last
        // 16 slots.
        if (c.Depth == 8) {
            // The picture's colours first, then the 16 system colours.
            const auto& system = PredefinedPalette(pSys16);
            const auto& palette = preview->Palette();
            ASSERT_GT(palette.size(), system.size());
            EXPECT_LE(palette.size(), 252u);
            EXPECT_TRUE(std::equal(system.begin(), system.end(), palette.end() - 16));
        }
    }
}

TEST(PreviewJob, SmallPictureKeepsItsPixels) {
    TRecordingSink sink;
    const auto preview = PGRunPreviewJob(requestFor(TestData("viewer/photo.bmp"), 24, 100),
                                         TPGPreviewReaders::Files(), sink.Sink());
    ASSERT_TRUE(preview);
    EXPECT_TRUE(SamePixels(*preview, LoadReferencePPM(TestData("viewer/photo.ppm"))));
}

TEST(PreviewJob, NoPictureWithoutReaderOrAboveTheLimit) {
    TTempDir dir;
    WriteFileBytes(dir / "notes.jpg", {'h', 'e', 'l', 'l', 'o'});
    TRecordingSink sink;
    EXPECT_FALSE(PGRunPreviewJob(requestFor(dir / "notes.jpg", 24, 100), TPGPreviewReaders::Files(),
                                 sink.Sink()));
    EXPECT_TRUE(sink.Infos.empty()) << "no information without a reader";
    EXPECT_FALSE(
        PGRunPreviewJob(requestFor(dir.Path(), 24, 100), TPGPreviewReaders::Files(), sink.Sink()))
        << "a folder";

    int rows = 0;
    // A limit of 1000 pixels: 40 x 26 = 1040 is above it and is refused, while 40 x 25 = 1000 is
    // exactly at it and is loaded, so the limit is inclusive.
    TPGPreviewRequest request = requestFor("big", 24, 100);
    request.PixelLimit = 1000;
    EXPECT_FALSE(PGRunPreviewJob(request, fakeReaders(40, 26, &rows), sink.Sink()));
    ASSERT_EQ(sink.Infos.size(), 1u) << "the information is still shown";
    EXPECT_EQ(rows, 0) << "a picture above the limit is never loaded";
    EXPECT_TRUE(PGRunPreviewJob(request, fakeReaders(40, 25, &rows), sink.Sink()));
}

TEST(PreviewJob, StopAnsweredWhileLoading) {
    TRecordingSink sink;
    int rows = 0;
    TPGPreviewReaders readers = fakeReaders(64, 64, &rows);
    auto load = readers.Load;
    // Wraps the progress handler the job installs, so Stop becomes true while row 10 is reported;
    // the job's handler then sees the stop and sets abort, and no eleventh row is read.
    readers.Load = [&](TPixelGraphic& image, const std::filesystem::path& file) {
        image.OnProgress = [inner = image.OnProgress, &sink](TPixelGraphic& i, int step, int max,
                                                             bool& abort) {
            if (step == 10) sink.Stop = true;
            inner(i, step, max, abort);
        };
        load(image, file);
    };
    EXPECT_FALSE(PGRunPreviewJob(requestFor("x", 24, 16), readers, sink.Sink()));
    EXPECT_EQ(rows, 10) << "the loader was told to abort at once";
}

TEST(PreviewJob, ProgressStagesLoadFitReduce) {
    TRecordingSink sink;
    int rows = 0;
    // Depth 4 forces the reduce stage, and an area of 16 forces the fit stage (64 x 32 becomes 16
    // x 8).
    ASSERT_TRUE(PGRunPreviewJob(requestFor("x", 4, 16), fakeReaders(64, 32, &rows), sink.Sink()));
    ASSERT_FALSE(sink.Reports.empty());
    std::vector<int> stages;
    // Collapses runs of equal stages so that only the order of stages is left.
    for (auto [stage, percent] : sink.Reports)
        if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    EXPECT_EQ(stages, std::vector<int>({1, 2, 3}));
    // First report: 1 row out of 32 is 3.125 %, which becomes 3.
    EXPECT_EQ(sink.Reports.front(), std::pair(1, 3)) << "1 row of 32";
}
