/*
 * Tests the pure logic behind the image viewer's file dialog, with no dialog on screen. One group
 * turns the registry's "|"-separated filter strings into Qt name filters and maps one-based filter
 * positions to extensions and back. Another rewrites the typed file name when the chosen type
 * changes. The rest cover the preview pane: fitting and centring the picture, the info lines,
 * progress throttling, the clock-hand drawing and the pane and dialog geometry in dialog units.
 * Every case calls a free function or a small value type, so the tests need no shared state and
 * can run in any order.
 */
#include "pg_file_dialog_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The input alternates name and pattern list. Patterns separated by "; " are joined with single
// spaces, "*.*" becomes "*", a trailing separator adds no entry, and an empty string gives no
// filters.
TEST(FileDialogFilters, RegistryListsBecomeQtNameFilters) {
    EXPECT_EQ(
        PGNameFilters("Image files|*.bmp; *.dib; *.rle|BMP - Bitmap|*.bmp|All files|*.*"),
        QStringList({"Image files (*.bmp *.dib *.rle)", "BMP - Bitmap (*.bmp)", "All files (*)"}));
    EXPECT_EQ(PGNameFilters("PNG - Portable Network Graphics|*.png|"),
              QStringList({"PNG - Portable Network Graphics (*.png)"}))
        << "the save list ends with a separator";
    EXPECT_EQ(PGNameFilters(""), QStringList());
}

// Checks the lists built from the real format registry, so these tests must change whenever a
// reader or writer is added.
TEST(FileDialogFilters, TodaysRegistry) {
    const QStringList save = PGNameFilters(QString::fromStdString(PGRegistry().SaveDialogFilter()));
    EXPECT_EQ(save,
              QStringList({"BMP - Bitmap (*.bmp)", "JPG - JPEG (JFIF compliant) (*.jpg)",
                           "PBM - Portable Bitmap (*.pbm)", "PGM - Portable Graymap (*.pgm)",
                           "PNG - Portable Network Graphics (*.png)",
                           "PPM - Portable Pixelmap (*.ppm)", "TGA - Truevision Targa (*.tga)",
                           "TIF - Tagged Image File Format (*.tif)", "WEBP - WebP (*.webp)"}));

    const QStringList open = PGNameFilters(QString::fromStdString(PGRegistry().OpenDialogFilter()));
    const TPGDialogFormats formats = TPGDialogFormats::Open(PGRegistry());
    // The open list is "Image files", then one entry per listed format, then "All files", which is
    // why it holds two more entries than Count().
    ASSERT_EQ(open.size(), formats.Count() + 2);
    EXPECT_TRUE(open.front().startsWith("Image files (*.avif *.bmp *.cur *.dib "))
        << open.front().toStdString();
    EXPECT_FALSE(open.front().contains(';'));
    EXPECT_EQ(open.back(), "All files (*)");
    for (const char* entry :
         {"JPG - JPEG (JFIF compliant) (*.jpg)", "GIF - GIF (*.gif)",
          "TGA - Truevision Targa (*.tga)", "WEBP - WebP (*.webp)",
          "AVIF - AV1 Image File Format (*.avif)",
          "HEIC - High Efficiency Image File Format (*.heic)",
          "HEIF - High Efficiency Image File Format (*.heif)", "JXL - JPEG XL (*.jxl)"})
        EXPECT_TRUE(open.contains(entry)) << entry;
}

// Positions are one-based. On the open list, position 1 and Count() + 2 are the two catch-all
// entries and have no extension. On the save list, 0 and anything past Count() also give the empty
// string.
TEST(FileDialogFilters, PositionsCountListedFormatsOnly) {
    const TPGDialogFormats open = TPGDialogFormats::Open(PGRegistry());
    const TPGDialogFormats save = TPGDialogFormats::Save(PGRegistry());
    EXPECT_EQ(save.Count(), 9) << "dib, jif, jpeg and tiff writers are not listed";
    struct Case {
        const TPGDialogFormats& Formats;
        int Position;
        std::string Extension;
    };
    const std::vector<Case> cases{
        {open, 1, ""}, // "Image files"
        {open, 2, "avif"},
        {open, 3, "bmp"},
        {open, 4, "cur"},
        {open, 5, "dib"},
        {open, open.Count() + 1, open.Extensions.back()},
        {open, open.Count() + 2, ""}, // "All files"
        {save, 0, ""},
        {save, 1, "bmp"},
        {save, 5, "png"},
        {save, 8, "tif"},
        {save, 9, "webp"},
        {save, 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Formats.ExtensionAt(c.Position), c.Extension) << c.Position;
}

TEST(FileDialogFilters, SaveTypePreselectedFromTheExtension) {
    const TPGDialogFormats save = TPGDialogFormats::Save(PGRegistry());
    struct Case {
        const char* Name;
        int Position; // 0: the filter index stays
    };
    // Matching ignores case and looks only at the last path component, so a dot in a folder name
    // or a leading dot never counts. An extension without a save entry, such as "jpeg" or "gif",
    // gives 0.
    for (const Case& c : {Case{"photo.tga", 7}, Case{"PHOTO.JPG", 2}, Case{"/a.b/photo.Png", 5},
                          Case{"photo.jpeg", 0}, Case{"photo.gif", 0}, Case{"photo", 0},
                          Case{"a.png/photo", 0}, Case{".png", 0}})
        EXPECT_EQ(save.PositionOf(c.Name), c.Position) << c.Name;
}

TEST(FileDialogNames, ExtensionAddedOnlyWhenMissing) {
    struct Case {
        const char* Name;
        const char* Result;
    };
    // A name is left alone when its last component already has an extension. The dot of a hidden
    // name such as ".hidden" does not count as one, so "png" is appended.
    for (const Case& c :
         {Case{"photo", "photo.png"}, Case{"/home/u/photo", "/home/u/photo.png"},
          Case{"photo.jpg", "photo.jpg"}, Case{"2023.07 Trip/photo", "2023.07 Trip/photo.png"},
          Case{".hidden", ".hidden.png"}})
        EXPECT_EQ(PGWithExtension(c.Name, "png"), c.Result) << c.Name;
}

TEST(FileDialogNames, TypeChangeRewritesTheNameBox) {
    struct Case {
        const char* Path;
        bool IsFolder;
        std::optional<QString> Text;
    };
    const QString folder = "/home/u/Pictures";
    // Only the last extension is swapped: "photo.tar.gz" becomes "photo.tar.png". A file directly
    // in the current folder is shown by its bare name, while deeper or outside paths stay full. A
    // folder gives no text, so the name box is left as it is.
    const std::vector<Case> cases{
        {"/other/photo.jpg", false, "/other/photo.png"},
        {"/home/u/Pictures/photo.jpg", false, "photo.png"},
        {"/home/u/Pictures/photo", false, "photo.png"},
        {"photo", false, "photo.png"},
        {"/home/u/Pictures/2023.07 Trip/photo", false, "/home/u/Pictures/2023.07 Trip/photo.png"},
        {"/home/u/Pictures/.hidden", false, ".hidden.png"},
        {"/home/u/Pictures/photo.tar.gz", false, "photo.tar.png"},
        {"/home/u/Pictures/2023.07 Trip", true, std::nullopt},
        {"/photo.jpg", false, "/photo.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PGTypeChangeText(c.Path, folder, "png", c.IsFolder), c.Text) << c.Path;
    // With "/" as the current folder, "/photo.jpg" lies directly inside it, so only the bare name
    // is returned.
    EXPECT_EQ(PGTypeChangeText("/photo.jpg", "/", "png", false), "photo.png");
}

TEST(FileDialogPreview, FitKeepsAspectAndLimits) {
    struct Case {
        int W, H, AreaW, AreaH;
        bool Limits;
        QSize Size;
    };
    // The picture is scaled by the smaller of the two area ratios and truncated, for example
    // 4000x6000 in 180x160: 160 / 6000 gives 106.67, so the width is 106. With limits on, a side
    // that truncates to 0 is raised to 1.
    const std::vector<Case> cases{
        {40, 30, 180, 160, true, {40, 30}},     // smaller: own size
        {180, 160, 180, 160, true, {180, 160}}, // exactly the area
        {6000, 4000, 180, 160, true, {180, 120}}, {4000, 6000, 180, 160, true, {106, 160}},
        {10000, 1, 180, 160, true, {180, 1}}, // 0.018 rounds down, kept at 1
        {10000, 1, 180, 160, false, {180, 0}},    {1, 10000, 180, 160, true, {1, 160}},
        {181, 1, 180, 160, true, {180, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PGFitPicture(c.W, c.H, c.AreaW, c.AreaH, c.Limits), c.Size)
            << c.W << "x" << c.H << (c.Limits ? "" : " without limits");
}

TEST(FileDialogPreview, PictureCentredRoundingTowardZero) {
    // The offset is (area - picture) / 2 truncated toward zero. For example, (180 - 41) / 2 = 69.5
    // gives 69, plus the area's left edge of 2, which is 71. A picture wider than the area gets a
    // negative offset: (10 - 13) / 2 = -1.5 gives -1.
    EXPECT_EQ(PGCentred(QRect(2, 2, 180, 160), QSize(40, 30)), QPoint(72, 67));
    EXPECT_EQ(PGCentred(QRect(2, 2, 180, 160), QSize(41, 31)), QPoint(71, 66));
    EXPECT_EQ(PGCentred(QRect(0, 0, 10, 10), QSize(13, 10)), QPoint(-1, 0));
}

TEST(FileDialogInfo, LinesLeaveOutEmptyOnes) {
    TPGImageInfo gif;
    gif.FormatName = "GIF";
    gif.SubFormat = "89a";
    gif.Width = 20, gif.Height = 10, gif.Colors = "256", gif.BitCount = 8, gif.ImageCount = 3;
    // Empty sub-format and option strings are left out, and an image count of 1 is not shown, so
    // the JPEG case has three lines.
    EXPECT_EQ(PGInfoLines(gif), QStringList({"GIF", "89a", "20x10x256 8 bit, 3"}));

    TPGImageInfo jpeg;
    jpeg.FormatName = "JPEG";
    jpeg.Options = "Progressive";
    jpeg.Width = 6000, jpeg.Height = 4000, jpeg.Colors = "16M", jpeg.BitCount = 24;
    jpeg.ImageCount = 1;
    EXPECT_EQ(PGInfoLines(jpeg), QStringList({"JPEG", "Progressive", "6000x4000x16M 24 bit"}));

    // Line k is placed at k * height / count, truncated: 50 / 3 = 16.67 gives 16, and 100 / 3
    // gives 33.
    for (auto [k, top] : {std::pair{0, 0}, {1, 16}, {2, 33}})
        EXPECT_EQ(PGInfoLineTop(k, 50, 3), top) << k;
}

TEST(FileDialogProgress, ThrottleByTickAndSixteenths) {
    int64_t now = 1050;
    TPGPreviewThrottle throttle([&] { return now; });
    struct Step {
        int64_t Now;
        int Step, Max;
        std::optional<int> Reported;
    };
    // Clock values 1050 to 1099 share one tick and 1100 starts the next. A report needs a changed
    // percentage together with a new tick or a new sixteenth. A maximum of 0 never reports, and a
    // lower percentage, as when a new stage starts, is reported again.
    const std::vector<Step> steps{
        {1050, 0, 100, std::nullopt},  // 0 % is where it starts
        {1060, 5, 100, std::nullopt},  // same tick, same sixteenth
        {1099, 15, 100, std::nullopt}, // still both
        {1099, 16, 100, 16},           // a new sixteenth
        {1100, 16, 100, std::nullopt}, // new tick, same percent
        {1100, 20, 100, 20},           // new tick
        {1150, 25, 100, std::nullopt},
        {1150, 3, 0, std::nullopt}, // no maximum, no report
        {1150, 100, 300, 33},       // 33 %: next sixteenth
        {1250, 1, 2, 50},
        {1250, 0, 10, 0}, // a new stage starts low again
    };
    for (const Step& s : steps) {
        now = s.Now;
        EXPECT_EQ(throttle.Report(s.Step, s.Max), s.Reported) << s.Now << " " << s.Step;
    }
}

TEST(FileDialogProgress, ClockHands) {
    struct Case {
        int Stage, Percent;
        TPGClockHands Hands;
    };
    // The hour hand turns 30 degrees per stage after the first, plus 0.3 degrees per percent. The
    // minute hand turns 3.6 degrees per percent, so 12 % gives 43.2 degrees.
    const std::vector<Case> cases{
        {1, 0, {{7, 0}, {7, 1}}},   {1, 25, {{14, 7}, {8, 1}}}, // hour: 7.5 degrees, 6 sin = 0.78
        {1, 50, {{7, 14}, {9, 1}}},                             // hour: 15 degrees, 6 sin = 1.55
        {2, 0, {{7, 0}, {10, 2}}},                              // hour: 30 degrees
        {4, 0, {{7, 0}, {13, 7}}},                              // hour: a quarter turn
        {1, 12, {{12, 2}, {7, 1}}}, // minute: 43.2 degrees, 7 sin = 4.79
    };
    for (const Case& c : cases)
        EXPECT_EQ(PGClockHands(c.Stage, c.Percent), c.Hands) << c.Stage << " " << c.Percent;
}

TEST(FileDialogGeometry, DialogUnitsAndPlacement) {
    // A font 6 pixels wide on average and 13 high.
    const TPGPaneGeometry panes = PGPaneGeometry(6, 13);
    EXPECT_EQ(panes.Preview, QRect(0, 33, 138, 138)); // 92 * 6 / 4, 85 * 13 / 8 = 138.1
    EXPECT_EQ(panes.Info, QRect(2, 179, 138, 54));    // 1.5 rounds up, 33 * 13 / 8 = 53.6
    EXPECT_EQ(panes.Panel, QSize(144, 234));

    // The dialog is centred horizontally, with a third of the spare height above it, both
    // truncated toward zero. For example, (1920 - 901) / 2 = 509.5 gives 509, and 1280 + 509 =
    // 1789. A dialog larger than the screen gets negative coordinates.
    EXPECT_EQ(PGDialogPosition(QRect(0, 0, 1280, 800), QSize(900, 500)), QPoint(190, 100));
    EXPECT_EQ(PGDialogPosition(QRect(1280, 24, 1920, 1056), QSize(901, 500)), QPoint(1789, 209));
    EXPECT_EQ(PGDialogPosition(QRect(0, 0, 800, 600), QSize(900, 700)), QPoint(-50, -33));
}
