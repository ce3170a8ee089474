// Making thumbnails on pictures written in the test: the JPEG reduction, the fitted size, the
// cache file and its name, the fallback pictures, and a stop that leaves nothing on disk.

#include "exif_builder.h"
#include "pg_stream.h"
#include "pixel_graphic.h"
#include "platform_test_support.h"
#include "thumb_geometry.h"
#include "thumb_maker.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Fills a w × h 24-bit picture with one colour and saves it; the low byte is red, since the "red"
// 0x0000C0 photo decodes to red 0xC0 in the first test.
void writePicture(const QString& path, int w, int h, uint32_t colour) {
    TPixelGraphic image;
    image.SetSizeAndFormat(w, h, pf24Bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixelColor(x, y, colour);
    image.SaveToFile(path.toStdString());
}

// Makes the same solid picture as writePicture, but encodes it as JPEG in memory and returns the
// bytes, so the Exif test can splice a block into it or embed it as the preview.
std::vector<uint8_t> jpegOf(int w, int h, uint32_t colour) {
    TPixelGraphic image;
    image.SetSizeAndFormat(w, h, pf24Bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixelColor(x, y, colour);
    TMemoryStream out;
    image.SaveToStreamAs(out, "jpg");
    return out.Data();
}

// Within a few levels of JPEG's rounding.
bool near(QRgb pixel, int r, int g, int b) {
    // Each channel must differ by less than 8, so a difference of exactly 8 fails.
    return std::abs(qRed(pixel) - r) < 8 && std::abs(qGreen(pixel) - g) < 8 &&
           std::abs(qBlue(pixel) - b) < 8;
}

// Each test gets its own temporary home holding the four source pictures; the cache folder is only
// named here.
class ThumbMakerTest : public ::testing::Test {
protected:
    ThumbMakerTest() {
        QDir().mkpath(Pictures);
        // Solid colours let one pixel tell which picture came back: red for the photo, green for
        // the wide one, blue for the error picture and grey for the unsupported-format picture.
        writePicture(Pictures + "photo.jpg", 360, 300, 0x0000C0); // red
        writePicture(Pictures + "wide.bmp", 400, 100, 0x00C000);  // green
        writePicture(Pictures + "error.bmp", 20, 20, 0xC00000);   // blue
        writePicture(Pictures + "other.bmp", 30, 30, 0x808080);
    }

    // Asks for a 90 × 75 thumbnail cached in Cache, with the naming's modification time left empty
    // so the maker must fill it, and with both fallback pictures set.
    TThumbRequest Request(const QString& name) const {
        TThumbRequest request;
        request.Path = Pictures + name;
        request.CacheFolder = Cache;
        request.Naming = {90, 75, std::nullopt, true, true};
        request.ErrorThumb = Pictures + "error.bmp";
        request.NonSupportedFormatThumb = Pictures + "other.bmp";
        return request;
    }
    QStringList CacheFiles() const { return QDir(Cache).entryList(QDir::Files | QDir::Hidden); }

    static bool Never() { return false; }

    // Home is declared first because members initialise in declaration order, and Pictures and
    // Cache read Home.Path().
    TTempHome Home;
    QString Pictures = Home.Path() + "Pictures/";
    QString Cache = Home.Path() + "cache/";
};

TEST_F(ThumbMakerTest, JpegIsReducedFittedAndWrittenUnderItsName) {
    QDir().mkpath(Cache);
    const TThumbResult result = MakeThumbnail(Request("photo.jpg"), Never);
    ASSERT_EQ(result.Kind, TThumbKind::Picture);
    // 360 × 300 shrinks by exactly 4 on both sides to fill the 90 × 75 box.
    EXPECT_EQ(result.Thumb.size(), QSize(90, 75));
    EXPECT_EQ(result.Thumb.format(), QImage::Format_RGB32);
    EXPECT_TRUE(near(result.Thumb.pixel(45, 37), 0xC0, 0, 0));
    EXPECT_EQ(result.Dimensions, "360x300x24bit");
    struct stat st {};
    ::stat((Pictures + "photo.jpg").toUtf8().constData(), &st);
    ASSERT_EQ(result.MTime, st.st_mtime);
    // The cache name depends on the source's mtime, so it is rebuilt here with the stat stamp
    // filled in.
    const QString expected = ThumbCacheName(Pictures + "photo.jpg", {90, 75, st.st_mtime, true});
    EXPECT_EQ(result.WrittenName, expected);
    EXPECT_EQ(CacheFiles(), QStringList{expected}) << "no temporary file stays";

    // Read back from the cache file as written, with no decode of the source.
    TThumbRequest again = Request("photo.jpg");
    again.CachedFile = Cache + expected;
    // With no cache folder nothing may be written, so an empty WrittenName shows the cached file
    // was only read.
    again.CacheFolder.clear();
    const TThumbResult cached = MakeThumbnail(again, Never);
    EXPECT_EQ(cached.Thumb.size(), QSize(90, 75));
    EXPECT_TRUE(cached.WrittenName.isEmpty());
    EXPECT_TRUE(near(cached.Thumb.pixel(10, 10), 0xC0, 0, 0));
}

// A red 360 x 300 camera file with a green preview: the thumbnail is green when the preview is
// used, which needs the frame's size in the block, the picture's aspect and enough pixels.
TEST_F(ThumbMakerTest, ExifPreviewStandsForThePictureOnlyWhenItFits) {
    // 120 × 100 and 96 × 80 keep the 6:5 aspect of 360 × 300 and cover 90 × 75; 120 × 98 breaks
    // the aspect, 60 × 50 falls short of the box, and 0 × 0 or 361 × 300 fail the stated-size
    // check.
    const struct {
        const char* Name;
        int Orientation, StatedW, StatedH, PreviewW, PreviewH;
        bool Used;
    } cases[] = {
        {"covers the box", 1, 360, 300, 120, 100, true},
        {"turned upright", 6, 360, 300, 120, 100, true},
        {"stated in big-endian order", 8, 360, 300, 96, 80, true},
        {"aspect off by two pixels", 1, 360, 300, 120, 98, false},
        {"no stated size", 1, 0, 0, 120, 100, false},
        {"another frame's size", 1, 361, 300, 120, 100, false},
        {"too small for the box", 1, 360, 300, 60, 50, false},
    };
    const std::vector<uint8_t> main = jpegOf(360, 300, 0x0000C0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> block =
            exiftest::ExifBlock(c.Orientation, c.StatedW, c.StatedH,
                                jpegOf(c.PreviewW, c.PreviewH, 0x00C000), c.Orientation == 8);
        const std::vector<uint8_t> file = exiftest::WithExif(main, block);
        WriteWholeFile(
            Pictures + "camera.jpg",
            QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
        TThumbRequest request = Request("camera.jpg");
        // Cleared so that no case writes a cache file.
        request.CacheFolder.clear();
        const TThumbResult result = MakeThumbnail(request, Never);
        ASSERT_EQ(result.Kind, TThumbKind::Picture);
        // Orientations 5 to 8 swap the sides, so the thumbnail follows a 300 × 360 frame.
        const QSize upright = c.Orientation >= 5 ? QSize(300, 360) : QSize(360, 300);
        EXPECT_EQ(result.Thumb.size(), FitIntoBox(upright, {90, 75}));
        const QPoint centre = result.Thumb.rect().center();
        // The centre pixel is green only if the preview was decoded, and red if the main frame
        // was.
        EXPECT_TRUE(c.Used ? near(result.Thumb.pixel(centre), 0, 0xC0, 0)
                           : near(result.Thumb.pixel(centre), 0xC0, 0, 0));
    }
}

// For a screen of 256 colours a thumbnail keeps at most 252 colours of its own and the 16 of the
// system, dithered so it stays close to the picture.
TEST_F(ThumbMakerTest, ThumbnailsForA256ColourScreenKeepAnOptimalPalette) {
    // Red rises with x and green with y, so each thumbnail pixel has a known expected value; blue
    // wraps at 256 along the diagonal.
    TPixelGraphic gradient;
    gradient.SetSizeAndFormat(360, 300, pf24Bit);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 360; ++x)
            gradient.SetPixelColor(x, y, PGColor(x * 255 / 359, y * 255 / 299, (x + y) % 256));
    gradient.SaveToFile((Pictures + "gradient.bmp").toStdString());
    for (bool colours256 : {false, true}) {
        SCOPED_TRACE(colours256);
        TThumbRequest request = Request("gradient.bmp");
        request.CacheFolder.clear();
        request.Colours256 = colours256;
        const QImage thumb = MakeThumbnail(request, Never).Thumb;
        ASSERT_EQ(thumb.size(), QSize(90, 75));
        QSet<QRgb> colours;
        int64_t error = 0;
        for (int y = 0; y < 75; ++y)
            for (int x = 0; x < 90; ++x) {
                const QRgb p = thumb.pixel(x, y);
                colours.insert(p);
                // Thumbnail pixel (x, y) stands for the 4 × 4 source block starting at (4x, 4y),
                // and its centre 4x + 2 gives the expected red and green; blue is not checked
                // because it wraps.
                const int sx = x * 4 + 2, sy = y * 4 + 2;
                error += std::abs(qRed(p) - sx * 255 / 359) + std::abs(qGreen(p) - sy * 255 / 299);
            }
        // 268 is 252 own colours plus the 16 system colours; without the 256-colour reduction the
        // gradient must keep more than that.
        EXPECT_EQ(colours.size() <= 268, colours256) << colours.size();
        // The sum runs over two channels of 90 × 75 pixels: 12 × 2 × 6750 = 162000.
        EXPECT_LT(error, 12 * 2 * 90 * 75) << "within 12 levels a channel on average";
    }
}

TEST_F(ThumbMakerTest, OtherFormatsAreFittedAndWrittenAsBitmaps) {
    TThumbRequest request = Request("wide.bmp");
    request.Naming.Jpeg = false;
    const TThumbResult result = MakeThumbnail(request, Never);
    // 400 × 100 fitted to 90 wide gives 100 × 90 / 400 = 22.5, kept as 22.
    EXPECT_EQ(result.Thumb.size(), QSize(90, 22));
    EXPECT_TRUE(near(result.Thumb.pixel(45, 11), 0, 0xC0, 0));
    ASSERT_TRUE(result.WrittenName.endsWith('b'));
    // BM is the signature every BMP file starts with.
    EXPECT_EQ(ReadWholeFile(Cache + result.WrittenName).left(2), "BM");
}

TEST_F(ThumbMakerTest, FallbackPicturesNeverReachTheDisk) {
    WriteWholeFile(Pictures + "broken.jpg", "not a picture at all");
    WriteWholeFile(Pictures + "notes.txt", "text");
    ::mkfifo((Pictures + "pipe.jpg").toUtf8().constData(), 0600);
    // An unsupported file gets the grey picture as NotSupported, or the blue error picture as
    // Error when no grey one is set; unreadable, missing and pipe files get the error picture.
    const struct {
        const char* Name;
        bool Supported;
        bool WithOtherPicture;
        TThumbKind Kind;
        QRgb Colour;
    } cases[] = {
        {"notes.txt", false, true, TThumbKind::NotSupported, qRgb(0x80, 0x80, 0x80)},
        {"notes.txt", false, false, TThumbKind::Error, qRgb(0, 0, 0xC0)},
        {"broken.jpg", true, true, TThumbKind::Error, qRgb(0, 0, 0xC0)},
        {"missing.jpg", true, true, TThumbKind::Error, qRgb(0, 0, 0xC0)},
        {"pipe.jpg", true, true, TThumbKind::Error, qRgb(0, 0, 0xC0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TThumbRequest request = Request(c.Name);
        request.Supported = c.Supported;
        if (!c.WithOtherPicture) request.NonSupportedFormatThumb.clear();
        const TThumbResult result = MakeThumbnail(request, Never);
        EXPECT_EQ(result.Kind, c.Kind);
        ASSERT_FALSE(result.Thumb.isNull());
        EXPECT_TRUE(
            near(result.Thumb.pixel(0, 0), qRed(c.Colour), qGreen(c.Colour), qBlue(c.Colour)));
        EXPECT_TRUE(result.WrittenName.isEmpty());
    }
    EXPECT_TRUE(CacheFiles().isEmpty());
    TThumbRequest bare = Request("missing.jpg");
    bare.ErrorThumb.clear();
    // With no error picture set, a failure gives a null image.
    EXPECT_TRUE(MakeThumbnail(bare, Never).Thumb.isNull());
}

TEST_F(ThumbMakerTest, TruncatedJpegShowsWhatIsThere) {
    const QByteArray whole = ReadWholeFile(Pictures + "photo.jpg");
    // Keeps the first two thirds of the photo's bytes; a Picture result at the full 90 × 75 is
    // still expected.
    WriteWholeFile(Pictures + "cut.jpg", whole.left(whole.size() * 2 / 3));
    const TThumbResult result = MakeThumbnail(Request("cut.jpg"), Never);
    EXPECT_EQ(result.Kind, TThumbKind::Picture);
    EXPECT_EQ(result.Thumb.size(), QSize(90, 75));
}

TEST_F(ThumbMakerTest, StoppedJobLeavesNothingWritten) {
    int asked = 0;
    // Stops at once, and after the decode, right before the write.
    for (int stopAt : {1, 3}) {
        // asked is captured by reference, so it is reset before each run for stopAt to count calls
        // from 1.
        asked = 0;
        const TThumbResult result =
            MakeThumbnail(Request("photo.jpg"), [&] { return ++asked >= stopAt; });
        EXPECT_TRUE(result.WrittenName.isEmpty()) << stopAt;
        // The listing includes hidden files, so a half-written temporary would fail this too.
        EXPECT_TRUE(CacheFiles().isEmpty()) << stopAt;
    }
}

} // namespace
