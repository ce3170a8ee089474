/*
 * Tests the bridge between TPixelGraphic and Qt. TPGQtView presents an image's pixel block as a
 * bottom-up QImage and draws it with nearest-neighbour scaling, mirroring and clipping. TPGCanvas
 * lets a QPainter draw straight into an image. The clipboard functions exchange pictures as
 * packed-DIB MIME data, and the print functions fit a picture onto a page and print it. Most tests
 * start from the 2 x 2 quad picture and compare pixels read back through PGFromQRgb.
 */
#include "pg_canvas.h"
#include "pg_clipboard.h"
#include "pg_print.h"
#include "pg_qt_view.h"
#include "test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <random>

namespace {

// Colours packed by PGColor, so they compare directly with GetPixelColor and with at().
constexpr uint32_t red = PGColor(255, 0, 0), green = PGColor(0, 255, 0), blue = PGColor(0, 0, 255),
                   white = PGColor(255, 255, 255), black = PGColor(0, 0, 0);

// 2 x 2: red, green on top; blue, white below; palette formats get those four entries (the
// 1-bit image only black and white).
std::unique_ptr<TPixelGraphic> quad(uint8_t format) {
    auto p = std::make_unique<TPixelGraphic>();
    p->SetSizeAndFormat(2, 2, format);
    const uint32_t colors[4] = {red, green, blue, white};
    // The two diagonal pixels (1,0) and (0,1) get index 1, white in the black-and-white palette.
    if (format == pf1Bit) {
        p->SetPaletteIdent(pBlackWhite);
        p->SetPixel(1, 0, 1), p->SetPixel(0, 1, 1);
        return p;
    }
    if (format != pf24Bit) {
        p->SetPaletteCount(4);
        for (int i = 0; i < 4; ++i) p->SetPaletteEntry(i, colors[i]);
    }
    // Pixel i sits at (i % 2, i / 2): 0 red at (0,0), 1 green at (1,0), 2 blue at (0,1), 3 white
    // at (1,1); true colour stores the colour, palette formats store the index.
    for (int i = 0; i < 4; ++i)
        p->SetPixel(i % 2, i / 2, format == pf24Bit ? colors[i] : uint32_t(i));
    return p;
}

// The target is filled black first, so any pixel Draw leaves alone reads as black.
QImage drawn(const TPixelGraphic& image, QSize size, bool mirrorX = false, bool mirrorY = false) {
    QImage target(size, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    TPGQtView(image).Draw(painter, QRect(QPoint(0, 0), size), mirrorX, mirrorY);
    return target;
}

// Reads a Qt pixel back in PGColor packing, so it can be compared with the constants and with
// GetPixelColor.
uint32_t at(const QImage& image, int x, int y) {
    return PGFromQRgb(image.pixel(x, y));
}

} // namespace

// The view's rows are bottom-up: image row y is QImage row 1 - y. For every format except 4-bit
// the QImage shares the image's own bytes, and Matches turns false once the image is resized.
TEST(QtView, WrapsEveryFormatBottomUp) {
    for (uint8_t format : {pf1Bit, pf4Bit, pf8Bit, pf24Bit}) {
        SCOPED_TRACE(int(format));
        const auto image = quad(format);
        const TPGQtView view(*image);
        ASSERT_FALSE(view.Empty());
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(at(view.Rows(), x, 1 - y), image->GetPixelColor(x, y)) << x << y;
        }
        // Qt has no 4-bit format; the others are the pixel block itself.
        if (format != pf4Bit) {
            EXPECT_EQ(view.Rows().constBits(), image->Bits());
        }
        EXPECT_TRUE(view.Matches(*image));
        image->SetSizeAndFormat(3, 2, format);
        EXPECT_FALSE(view.Matches(*image));
    }
}

// Entry 200 is outside the 4-entry palette, so it shows as entry 0, red; Rows() row 1 is image row
// 0.
TEST(QtView, IndicesBeyondThePaletteDrawAsEntryZero) {
    auto image = quad(pf8Bit);
    image->SetPixel(0, 0, 200); // no entry 200: the colour table shows entry 0
    EXPECT_EQ(at(TPGQtView(*image).Rows(), 0, 1), red);
    image->SetPixel(1, 0, 3);
    // Draw puts image row 0 at the top of the target, so (1,0) with index 3 is white.
    EXPECT_EQ(at(drawn(*image, {2, 2}), 1, 0), white);
}

TEST(QtView, DrawScalesNearestAndMirrors) {
    const auto image = quad(pf24Bit);
    // Example: 2 x 2 into 6 x 4 gives each source pixel a 3 x 2 block; target x 0..2 read column 0
    // and x 3..5 read column 1.
    const QImage plain = drawn(*image, {6, 4});
    EXPECT_EQ(at(plain, 0, 0), red);
    EXPECT_EQ(at(plain, 2, 1), red);
    EXPECT_EQ(at(plain, 3, 0), green);
    EXPECT_EQ(at(plain, 5, 1), green);
    EXPECT_EQ(at(plain, 0, 2), blue);
    EXPECT_EQ(at(plain, 5, 3), white);
    // Mirroring swaps which source pixel lands in the top-left corner: across gives green, down
    // gives blue, both give white.
    EXPECT_EQ(at(drawn(*image, {6, 4}, true), 0, 0), green);
    EXPECT_EQ(at(drawn(*image, {6, 4}, false, true), 0, 0), blue);
    EXPECT_EQ(at(drawn(*image, {6, 4}, true, true), 0, 0), white);
    // Mirrored returns a view that applies the mirror itself, so a plain Draw already shows the
    // right column on the left.
    const TPGQtView mirrored = TPGQtView(*image).Mirrored(true, false);
    QImage target(2, 2, QImage::Format_RGB32);
    QPainter painter(&target);
    mirrored.Draw(painter, {0, 0, 2, 2});
    painter.end();
    EXPECT_EQ(at(target, 0, 0), green);
    EXPECT_EQ(at(target, 0, 1), white);
}

// Draw samples only the visible part itself; Qt's own scaling of the whole picture is the
// reference it must match, pixel for pixel, whatever the zoom, mirror, clip or shift.
TEST(QtView, DrawMatchesQtScalingOfTheWholePicture) {
    struct Case {
        const char* Name;
        QRect Rect, Clip;
        bool MirrorX, MirrorY;
        QPoint Shift;
    } cases[] = {
        {"enlarged 3x", {0, 0, 21, 15}, {}, false, false, {}},
        {"enlarged 2.5x, mirrored", {1, 2, 17, 12}, {}, true, true, {}},
        {"zoomed far beyond the target", {-700, -300, 1400, 1000}, {}, false, false, {}},
        {"shrunk", {0, 0, 4, 3}, {}, true, false, {}},
        {"clipped", {0, 0, 35, 25}, {5, 4, 9, 7}, false, true, {}},
        {"shifted painter", {0, 0, 20, 14}, {}, false, false, {3, 2}},
    };
    std::mt19937 random(11);
    for (uint8_t format : {pf1Bit, pf4Bit, pf8Bit, pf24Bit}) {
        TPixelGraphic image;
        image.SetSizeAndFormat(7, 5, format);
        if (format != pf24Bit) image.SetPaletteIdent(format == pf1Bit ? pBlackWhite : pGray16);
        // Number of distinct pixel values for each format; both 4-bit and 8-bit use the 16-entry
        // grey palette.
        const uint32_t values = format == pf24Bit ? 0x1000000 : format == pf1Bit ? 2 : 16;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) image.SetPixel(x, y, random() % values);
        const TPGQtView view(image);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << ", format " << int(format));
            // The targets are 24 x 18, smaller than several of the rectangles, so drawing that
            // runs past the edge is covered too.
            QImage ours(24, 18, QImage::Format_RGB32), qts(24, 18, QImage::Format_RGB32);
            ours.fill(Qt::black), qts.fill(Qt::black);
            {
                QPainter painter(&ours);
                painter.translate(c.Shift);
                view.Draw(painter, c.Rect, c.MirrorX, c.MirrorY, c.Clip);
            }
            {
                QPainter painter(&qts);
                painter.translate(c.Shift);
                if (!c.Clip.isNull()) painter.setClipRect(c.Clip);
                // Rows() is stored bottom-up, so an upright picture needs Qt to flip it
                // vertically, and a requested vertical mirror cancels that flip.
                const bool flipY = !c.MirrorY;
                const qreal sx = qreal(c.Rect.width()) / 7, sy = qreal(c.Rect.height()) / 5;
                // A negative scale needs its origin at the far edge, right() + 1 or bottom() + 1,
                // because QRect's right() is x + width - 1. Example: {1, 2, 17, 12} mirrored
                // across gives sx = 17/7 and origin x = 18. The true argument combines this with
                // the painter's shift.
                painter.setTransform(QTransform(c.MirrorX ? -sx : sx, 0, 0, flipY ? -sy : sy,
                                                c.MirrorX ? c.Rect.right() + 1 : c.Rect.x(),
                                                flipY ? c.Rect.bottom() + 1 : c.Rect.y()),
                                     true);
                painter.drawImage(QPointF(0, 0), view.Rows());
            }
            // The whole 24 x 18 images must match, including pixels outside the rectangle or the
            // clip.
            EXPECT_EQ(ours, qts);
        }
    }
}

TEST(QtView, DrawOfAnEmptyImageDrawsNothing) {
    TPixelGraphic empty;
    // With nothing to draw, the black fill from drawn stays in place.
    EXPECT_TRUE(TPGQtView(empty).Empty());
    const QImage target = drawn(empty, {3, 3});
    EXPECT_EQ(at(target, 1, 1), black);
}

TEST(Canvas, PaintsTrueColourInPlaceTopRowFirst) {
    auto image = quad(pf24Bit);
    int changes = 0;
    image->OnChange = [&](TPixelGraphic&) { ++changes; };
    {
        TPGCanvas canvas(*image);
        // QRect(1, 0, 1, 1) is the top row in Qt terms, and it lands on image row 0, so the canvas
        // addresses rows top-down even though the rows are stored bottom-up.
        canvas.Painter().fillRect(QRect(1, 0, 1, 1), QColor(10, 20, 30));
    }
    EXPECT_EQ(image->GetPixelColor(1, 0), PGColor(10, 20, 30));
    EXPECT_EQ(image->GetPixelColor(1, 1), white);
    EXPECT_EQ(image->GetPixelColor(0, 0), red);
    // One change notification in all, counted once the canvas's scope has closed.
    EXPECT_EQ(changes, 1);
}

TEST(Canvas, PaletteImagesTakeNearestIndicesOnlyWhereDrawn) {
    for (uint8_t format : {pf4Bit, pf8Bit}) {
        SCOPED_TRACE(int(format));
        auto image = quad(format);
        // Entry 4 duplicates red, and pixel (0,1) uses it, to check whether untouched pixels are
        // matched to the palette again.
        image->SetPaletteCount(5);
        image->SetPaletteEntry(4, red); // a duplicate of entry 0
        image->SetPixel(0, 1, 4);
        TPGCanvas canvas(*image);
        canvas.Painter().fillRect(QRect(1, 1, 1, 1), QColor(250, 5, 5));
        // Painting is finished before the image is checked.
        canvas.End();
        // (250,5,5) is nearest to red; of the two red entries, index 0 is chosen.
        EXPECT_EQ(image->GetPixel(1, 1), 0u); // nearest to the drawn colour
        EXPECT_EQ(image->GetPixel(0, 1), 4u); // untouched: the duplicate index stays
        EXPECT_EQ(image->GetPixel(1, 0), 1u);
    }
}

TEST(Clipboard, RoundTripsThroughThePackedDIB) {
    for (uint8_t format : {pf1Bit, pf4Bit, pf8Bit, pf24Bit}) {
        SCOPED_TRACE(int(format));
        const auto image = quad(format);
        // The MIME data is owned here and freed by the unique_ptr.
        const std::unique_ptr<QMimeData> data(PGClipboardMimeData(*image));
        EXPECT_TRUE(data->hasFormat(PGClipboardBmpType));
        TPixelGraphic back;
        LoadFromMimeData(back, data.get());
        EXPECT_EQ(back.PixelFormat(), format);
        EXPECT_TRUE(SamePixels(back, ToReference(*image)));
        // Other programs get a plain, upright picture too.
        const QImage plain = qvariant_cast<QImage>(data->imageData());
        // Row 1 of the plain QImage is image row 1, so other programs receive the picture upright.
        EXPECT_EQ(at(plain, 0, 1), image->GetPixelColor(0, 1));
    }
}

TEST(Clipboard, ForeignPicturesAreConvertedToAPackedDIB) {
    // Foreign pictures without BMP data: ARGB becomes 24-bit and Indexed8 becomes 8-bit, keeping
    // the colour table.
    QImage rgb(3, 1, QImage::Format_ARGB32);
    rgb.setPixel(0, 0, qRgb(1, 2, 3)), rgb.setPixel(1, 0, qRgb(4, 5, 6));
    rgb.setPixel(2, 0, qRgb(7, 8, 9));
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(9, 9, 9), qRgb(200, 100, 50)});
    indexed.setPixel(0, 0, 1), indexed.setPixel(1, 0, 0);
    struct Case {
        QImage Picture;
        uint8_t Format;
        uint32_t First;
    } cases[] = {{rgb, pf24Bit, PGColor(1, 2, 3)}, {indexed, pf8Bit, PGColor(200, 100, 50)}};
    for (const Case& c : cases) {
        QMimeData data;
        data.setImageData(c.Picture);
        TPixelGraphic image;
        LoadFromMimeData(image, &data);
        EXPECT_EQ(image.PixelFormat(), c.Format);
        EXPECT_EQ(image.Width(), c.Picture.width());
        EXPECT_EQ(image.GetPixelColor(0, 0), c.First);
    }
}

TEST(Clipboard, NoPictureIsAnUnknownFormat) {
    QMimeData text;
    text.setText("hello");
    QMimeData brokenBmp;
    brokenBmp.setData(PGClipboardBmpType, "BMxx");
    // No data at all, text only, and BMP data too short to read must all throw the same error with
    // the same message.
    const QMimeData* sources[] = {nullptr, &text, &brokenBmp};
    for (const QMimeData* data : sources) {
        TPixelGraphic image;
        try {
            LoadFromMimeData(image, data);
            ADD_FAILURE() << "no error";
        } catch (const EPGUnknownClipboardFormat& e) {
            EXPECT_STREQ(e.what(), "Unknown clipboard format");
        }
    }
}

TEST(Clipboard, SystemClipboard) {
    const auto image = quad(pf8Bit);
    // Goes through the real system clipboard, so the palette and pixels must survive the whole
    // trip.
    CopyToClipboard(*image);
    TPixelGraphic back;
    LoadFromClipboard(back);
    EXPECT_EQ(back.Palette(), image->Palette());
    EXPECT_TRUE(SamePixels(back, ToReference(*image)));
}

// PGPrintRect fits the picture onto the page in page units and centres it, taking the pixel aspect
// into account. Example: 200 x 100 on 1000 x 1000 scales by 5 to 1000 x 500, with top (1000 - 500)
// / 2 = 250.
TEST(Print, FitsThePageWithThePixelAspect) {
    struct Case {
        const char* Name;
        int ImageW, ImageH, PageW, PageH, AspectX, AspectY;
        QRect Expected;
    } cases[] = {
        {"wide picture spans the width", 200, 100, 1000, 1000, 1, 1, {0, 250, 1000, 500}},
        {"tall picture spans the height", 100, 200, 1000, 1000, 1, 1, {250, 0, 500, 1000}},
        {"same aspect fills the page", 300, 200, 600, 400, 1, 1, {0, 0, 600, 400}},
        // Pixels twice as high as wide: the page is physically twice as high as wide.
        {"square picture on tall pixels", 100, 100, 1000, 1000, 1, 2, {0, 250, 1000, 500}},
        {"square picture on wide pixels", 100, 100, 1000, 1000, 2, 1, {250, 0, 500, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QRect r = PGPrintRect(c.ImageW, c.ImageH, c.PageW, c.PageH, c.AspectX, c.AspectY);
        EXPECT_EQ(r, c.Expected);
        EXPECT_TRUE(QRect(0, 0, c.PageW, c.PageH).contains(r));
    }
    // A zero-width picture gives a null rectangle.
    EXPECT_TRUE(PGPrintRect(0, 10, 100, 100, 1, 1).isNull());
}

TEST(Print, PrintsToAFileAndRestoresTheOrientation) {
    QGuiApplication::setApplicationDisplayName("Glimmet");
    TPixelGraphic wide;
    wide.SetSizeAndFormat(30, 10, pf8Bit);
    // The title is the display name, "Graphic", and width x height x colour count, where an 8-bit
    // format counts 256 colours.
    EXPECT_EQ(PGPrintJobTitle(wide), "Glimmet Graphic 30x10x256");
    TTempDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "page.pdf").string()));
    printer.setPageOrientation(QPageLayout::Portrait);
    // The 30 x 10 picture is wider than tall, yet afterwards the printer is back in portrait, and
    // the PDF has content.
    EXPECT_TRUE(Print(wide, printer, false, true, nullptr));
    EXPECT_EQ(printer.docName(), "Glimmet Graphic 30x10x256");
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_GT(std::filesystem::file_size(dir / "page.pdf"), 0u);
    TPixelGraphic empty;
    // An empty picture prints nothing and reports failure.
    EXPECT_FALSE(Print(empty, printer, false, true, nullptr));
}
