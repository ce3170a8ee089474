// The control on Qt's offscreen platform: rendered pixels, scrolling, zoom, selection and the
// background worker.

#include "pg_image_fixture.h"
#include "test_support.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace pgtest;

// Each test builds a fresh Control from the fixture and gives its TPGImage a picture, either the
// halves test picture through AdoptPixelGraphic or a BMP through LoadFromFile. The test then
// changes settings and checks the box geometry, reported zoom, callback counts and grabbed pixel
// colours. The assertions treat halves as red on the left, blue on the right and green along the
// bottom row. Worker tests use GrabNow where the paint itself must start a job or show its
// placeholder, and WaitFor until PaintPixelGraphic holds the delivered copy. Late or failed jobs
// are simulated by sending TJobFinishedEvent directly, tagged with a DisplayGeneration number.
TEST(PGImage, DefaultsOfANewControl) {
    TPGImage image;
    // The next test relies on this size: a 2-pixel frame on each side of 100 leaves a 96 x 96
    // client.
    EXPECT_EQ(image.size(), QSize(100, 100));
    EXPECT_EQ(image.frameWidth(), 2);
    EXPECT_EQ(image.ActionMode(), amMoveImage);
    EXPECT_EQ(image.Stretch(), sNeverKAR);
    EXPECT_EQ(image.StretchMode(), smFast);
    EXPECT_EQ(image.Tiling(), tNone);
    EXPECT_EQ(image.ZoomFactor(), 1.0L);
    EXPECT_EQ(image.ActualZoomFactor(), 1.0L);
    EXPECT_EQ(image.Palette8BitSys24BitGraphic(), pOptimized252Sys16);
    EXPECT_EQ(image.Palette8BitSys8BitGraphic(), pOptimized252Sys16);
    EXPECT_TRUE(image.UseThread() && image.Dither() && image.ShowHourGlass());
    EXPECT_EQ(image.DitherErrorLimit(), 32);
    // The default is INT_MAX, so auto-size has no width limit until one is set.
    EXPECT_EQ(image.AutoSizeMaxWidth(), 2147483647);
    EXPECT_EQ(image.SelectionColor1(), QColor(255, 255, 255));
    EXPECT_EQ(image.SelectionColor2(), QColor(255, 0, 0));
    EXPECT_EQ(image.SelectionRect(), (TPGRect{0, 0, 0, 0})); // no picture to select on
    EXPECT_EQ(image.SelectionWidth(), 1);
    EXPECT_EQ(image.PixelGraphic(), nullptr);
    // Even on a new control without a picture, pSource is refused for this property with
    // EPixelGraphic.
    EXPECT_THROW(image.SetPalette8BitSys24BitGraphic(pSource), EPixelGraphic);
    // Dragging stays with the selection and scrolling until asked for; hints follow the parent,
    // and a control on its own shows none.
    EXPECT_EQ(image.DragMode(), dmManual);
    EXPECT_EQ(image.PicBoxDragMode(), dmManual);
    EXPECT_TRUE(image.ParentShowHint() && image.PicBoxParentShowHint());
    EXPECT_FALSE(image.ShowHint() || image.PicBoxShowHint());
    EXPECT_EQ(image.PopupMenu(), nullptr);
    EXPECT_EQ(image.PicBoxPopupMenu(), nullptr);
}

TEST(PGImage, WithoutAPictureTheClientIsFilledWithColor) {
    Control c;
    const QImage shot = c.Grab();
    // 100 minus a 2-pixel frame on each side gives the 96 x 96 grab; with no picture the box has
    // no area, and every probed point shows the margin colour.
    EXPECT_EQ(shot.size(), QSize(96, 96));
    for (QPoint p : {QPoint(0, 0), QPoint(48, 48), QPoint(95, 95)})
        EXPECT_EQ(PGFromQRgb(shot.pixel(p)), margin);
    EXPECT_EQ(c.Image.PicBox().size(), QSize(0, 0));
}

TEST(PGImage, FitCentresThePictureUprightWithMargins) {
    Control c;
    c.Image.SetStretch(sAlwaysKAR);
    c.Image.SetCenter(true);
    // Fit with kept aspect ratio takes the smaller factor, 96 / 4 = 24 against 96 / 2 = 48, so the
    // box is 96 x 48 at zoom 24.
    c.Image.AdoptPixelGraphic(halves(4, 2)); // 96 x 48, 24 rows above and below
    EXPECT_EQ(c.Image.PicBox().geometry(), QRect(0, 24, 96, 48));
    EXPECT_EQ(c.Image.ActualZoomFactor(), 24.0L);
    const QImage shot = c.Grab();
    auto at = [&](int x, int y) { return PGFromQRgb(shot.pixel(x, y)); };
    EXPECT_EQ(at(5, 10), margin);
    EXPECT_EQ(at(5, 30), red);
    EXPECT_EQ(at(90, 30), blue);
    // Picture column 0 spans screen columns 0..47 and column 2 begins at 48, so the red to blue
    // edge falls exactly in the middle.
    EXPECT_EQ(at(47, 30), red);
    EXPECT_EQ(at(48, 30), blue);
    EXPECT_EQ(at(5, 70), green); // the bottom row is drawn at the bottom
    EXPECT_EQ(at(5, 80), margin);
}

TEST(PGImage, PhotographAtOneToOneAndZoomedMatchesTheReference) {
    for (const char* name : {"viewer/photo", "viewer/photo-8"}) {
        SCOPED_TRACE(name);
        Control c;
        c.Image.LoadFromFile(TestData(std::string(name) + ".bmp"));
        const TRefImage ref = LoadReferencePPM(TestData(std::string(name) + ".ppm"));
        // The loaded picture is first checked against the PPM, so that a screen mismatch points at
        // drawing and not at loading.
        ASSERT_TRUE(SamePixels(*c.Image.PixelGraphic(), ref));
        QImage shot = c.Grab();
        // wrong is not reset before the zoomed pass, so errors from the 1:1 pass also fail the
        // second check.
        int wrong = 0;
        for (int y = 0; y < ref.Height; ++y)
            for (int x = 0; x < ref.Width; ++x)
                wrong += PGFromQRgb(shot.pixel(x, y)) != ref.At(x, y);
        EXPECT_EQ(wrong, 0);
        c.Image.SetStretch(sZoomKAR);
        // At zoom 2 each picture pixel covers 2 x 2 screen pixels, so screen (x, y) shows
        // reference (x / 2, y / 2); the 48 x 32 photo then spans 96 x 64, and the checked 48 x 48
        // corner lies inside it.
        c.Image.SetZoomFactor(2);
        shot = c.Grab();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                wrong += PGFromQRgb(shot.pixel(x, y)) != ref.At(x / 2, y / 2);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PGImage, ZoomReportsAndSelectionFrameIsDrawn) {
    Control c;
    int zoomChanges = 0;
    c.Image.OnZoomFactorChange = [&](TPGImage&) { ++zoomChanges; };
    c.Image.AdoptPixelGraphic(halves(20, 10));
    c.Image.SetStretch(sZoomKAR);
    // 20 x 10 at zoom 3 gives the 60 x 30 box, and the single SetZoomFactor call fires one change
    // event.
    c.Image.SetZoomFactor(3);
    EXPECT_EQ(c.Image.PicBox().size(), QSize(60, 30));
    EXPECT_EQ(c.Image.ActualZoomFactor(), 3.0L);
    EXPECT_EQ(zoomChanges, 1);
    c.Image.SetActionMode(amMoveResizeCreateSelection);
    c.Image.SetSelectionBounds(5, 2, 4, 3);
    c.Image.SetSelection(true);
    // Bounds are left, top, width, height in picture pixels; the rect is left, top, right, bottom
    // in box pixels: 5*3 = 15, 2*3 = 6, (5+4)*3 = 27, (2+3)*3 = 15.
    EXPECT_EQ(c.Image.SelectionPicBoxRect(), (TPGRect{15, 6, 27, 15}));
    const QImage shot = c.Grab();
    auto at = [&](int x, int y) { return PGFromQRgb(shot.pixel(x, y)); };
    // The points lie on or just beside the frame line. The frame is drawn in the two selection
    // colours, white and red by default, so either colour passes at a given point.
    for (QPoint p : {QPoint(14, 10), QPoint(27, 10), QPoint(20, 5), QPoint(20, 15)}) {
        const uint32_t frame = at(p.x(), p.y());
        EXPECT_TRUE(frame == white || frame == red) << p.x() << "," << p.y();
    }
    EXPECT_EQ(at(20, 10), red);       // inside: the picture
    EXPECT_EQ(at(44, 10), blue);      // outside the frame and its handles
    const uint32_t handle = at(9, 1); // top-left handle at (7..11, -2..2)
    EXPECT_TRUE(handle == white || handle == red);
    EXPECT_EQ(at(9, 3), red); // below the handle: the picture again
}

TEST(PGImage, MouseCreatesASelectionClippedForCallers) {
    Control c;
    c.Image.AdoptPixelGraphic(halves(20, 10));
    c.Image.SetStretch(sZoomKAR);
    c.Image.SetZoomFactor(3);
    c.Image.SetActionMode(amCreateSelection);
    int made = 0, changes = 0;
    c.Image.OnSelectionMade = [&](TPGImage&) { ++made; };
    c.Image.OnSelectionChange = [&](TPGImage&) { ++changes; };
    QWidget* box = &c.Image.PicBox();
    // At zoom 3, box (16, 7) is picture (5, 2) and (29, 17) is picture (9, 5); both ends are
    // included, so the width is 9-5+1 = 5 and the height is 5-2+1 = 4.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(16, 7));
    EXPECT_EQ(c.Image.DragState(), dsCreateSelection);
    EXPECT_TRUE(c.Image.Selection());
    QTest::mouseMove(box, QPoint(29, 17));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(29, 17));
    EXPECT_EQ(c.Image.DragState(), dsNone);
    EXPECT_EQ(made, 1);
    // The press and the move each report a change, so the count is at least 2.
    EXPECT_GE(changes, 2);
    EXPECT_EQ(c.Image.SelectionLeft(), 5);
    EXPECT_EQ(c.Image.SelectionWidth(), 5);
    EXPECT_EQ(c.Image.SelectionHeight(), 4);
    // A selection past the picture keeps its values but is handed out clipped.
    c.Image.SetSelectionBounds(-5, 8, 30, 10);
    EXPECT_EQ(c.Image.SelectionLeft(), -5);
    EXPECT_EQ(c.Image.SelectionRect(), (TPGRect{0, 8, 20, 10}));
    // The clipped rect {0, 8, 20, 10} times the zoom of 3.
    EXPECT_EQ(c.Image.SelectionPicBoxRect(), (TPGRect{0, 24, 60, 30}));
}

TEST(PGImage, DraggingScrollsThePicture) {
    Control c;
    c.Image.AdoptPixelGraphic(halves(200, 200));
    c.Settle();
    QScrollBar* h = c.Image.horizontalScrollBar();
    QScrollBar* v = c.Image.verticalScrollBar();
    ASSERT_TRUE(h->isVisible() && v->isVisible());
    // Both bars take room, so the viewport is narrower than 200, and the maximum is the part of
    // the picture that does not fit.
    EXPECT_EQ(h->maximum(), 200 - c.Image.viewport()->width());
    QWidget* box = &c.Image.PicBox();
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(c.Image.DragState(), dsScroll);
    // The picture follows the pointer: moving from (50, 50) to (30, 40) scrolls 20 right and 10
    // down, and the box is offset by the same amount.
    QTest::mouseMove(box, QPoint(30, 40));
    EXPECT_EQ(h->value(), 20);
    EXPECT_EQ(v->value(), 10);
    EXPECT_EQ(box->pos(), QPoint(-20, -10));
    // The box moved with the scroll: the same screen point is now (50, 50) in the box.
    QTest::mouseMove(box, QPoint(45, 50));
    EXPECT_EQ(h->value(), 25);
    EXPECT_EQ(v->value(), 10);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(45, 50));
    EXPECT_FALSE(c.Image.Selection()); // scrolling makes no selection
    EXPECT_EQ(c.At(0, 0), red);        // picture column 25
    EXPECT_EQ(c.At(80, 0), blue);      // picture column 105
}

TEST(PGImage, TilingRepeatsAndMirrorsAroundTheBox) {
    Control c;
    c.Image.SetCenter(true);
    // (96 - 10) / 2 = 43 on both axes.
    c.Image.AdoptPixelGraphic(halves(10, 10)); // box at (43, 43)
    EXPECT_EQ(c.Image.PicBox().pos(), QPoint(43, 43));
    struct Case {
        TTiling Tiling;
        bool FlipH;
        uint32_t Tile0, TileRight, TileLeftAbove;
    } cases[] = {
        // Sampled at column 1 of a tile, row 1: the tile to the right and the one up left.
        {tNone, false, red, margin, margin}, {tNone, true, blue, margin, margin},
        {tRepeat, false, red, red, red},     {tMirrorHorizontal, false, red, blue, blue},
        {tMirror, false, red, blue, blue},   {tMirror, true, blue, red, red},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(int(t.Tiling));
        c.Image.SetTiling(t.Tiling);
        c.Image.SetFlipHorizontal(t.FlipH);
        // The centre tile starts at 43, so 44 is its pixel (1, 1). 54 = 43+10+1 is column 1 of the
        // right neighbour, and 34 = 43-10+1 is pixel (1, 1) of the tile up and left. A
        // horizontally mirrored neighbour shows picture column 8 there, which is blue, and
        // FlipHorizontal swaps the colours throughout.
        EXPECT_EQ(c.At(44, 44), t.Tile0);
        EXPECT_EQ(c.At(54, 44), t.TileRight);
        EXPECT_EQ(c.At(34, 34), t.TileLeftAbove);
    }
    // Vertical mirroring moves the green bottom row to the top of odd rows of tiles.
    c.Image.SetFlipHorizontal(false);
    c.Image.SetTiling(tMirrorVertical);
    // Row 52 is picture row 9 of the centre tile. Row 53 is row 0 of the mirrored tile below,
    // which repeats row 9, and row 54 is row 8 again.
    EXPECT_EQ(c.At(44, 52), green);
    EXPECT_EQ(c.At(44, 53), green);
    EXPECT_EQ(c.At(44, 54), red);
}

TEST(PGImageWorker, QualityStretchShowsClocksUntilTheCopyArrives) {
    Control c;
    c.Image.SetPicBoxColor(QColor(9, 9, 9));
    c.Image.SetPicBoxFrameColor(QColor(200, 0, 200));
    c.Image.SetProgressClockLineColor(QColor(0, 0, 200));
    c.Image.SetProgressClockBkColor(QColor(250, 250, 0));
    // smPrecise has the stretched copy made by a background job. Until it arrives, GrabNow shows
    // the frame colour on the box border, PicBoxColor inside it and a progress clock.
    c.Image.SetStretchMode(smPrecise);
    c.Image.SetStretch(sAlwaysKAR);
    c.Image.AdoptPixelGraphic(halves(4, 2)); // box 96 x 48 at (0, 0)
    const QImage placeholder = c.GrabNow();
    EXPECT_EQ(pixel(placeholder, 0, 0), PGColor(200, 0, 200));
    EXPECT_EQ(pixel(placeholder, 95, 47), PGColor(200, 0, 200));
    EXPECT_EQ(pixel(placeholder, 5, 5), PGColor(9, 9, 9));
    EXPECT_EQ(pixel(placeholder, 48, 17), PGColor(0, 0, 200));   // top of the dial
    EXPECT_EQ(pixel(placeholder, 48, 20), PGColor(0, 0, 200));   // hands at twelve
    EXPECT_EQ(pixel(placeholder, 44, 21), PGColor(250, 250, 0)); // dial
    EXPECT_EQ(pixel(placeholder, 5, 60), margin);

    // The delivered copy has the box size, 96 x 48, and the settled grab must equal it pixel for
    // pixel.
    ASSERT_TRUE(WaitFor([&] { return c.Image.PaintPixelGraphic() != nullptr; }));
    const TPixelGraphic& copy = *c.Image.PaintPixelGraphic();
    EXPECT_EQ(copy.Width(), 96);
    EXPECT_EQ(copy.Height(), 48);
    const QImage shot = c.Grab();
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x) wrong += pixel(shot, x, y) != copy.GetPixelColor(x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(pixel(shot, 5, 5), red);
}

// A copy made ahead on another thread is shown at once, with no clocks and no job of its own,
// but only when it is the copy the control would make for its box, settings and screen.
TEST(PGImageWorker, CopyMadeAheadIsTakenOnlyWhenItIsTheOneNeeded) {
    struct Case {
        const char* name;
        int boxW, boxH, depth; // 0: the screen's
        bool dither;
        bool taken;
    } cases[] = {
        {"the control's own", 96, 48, 0, true, true},
        {"another box", 48, 24, 0, true, false},
        {"another screen depth", 96, 48, 8, true, false},
        {"other settings", 96, 48, 0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Control c;
        c.Image.SetStretchMode(smPrecise);
        c.Image.SetStretch(sAlwaysKAR);
        c.Image.AdoptPixelGraphic(halves(4, 2)); // box 96 x 48
        // Each case changes one input of PGMakeDisplayCopy from what the control would use itself:
        // box size, screen depth or Dither.
        TPGDisplaySettings settings = c.Image.DisplaySettings();
        settings.Dither = k.dither;
        const int depth = k.depth ? k.depth : c.Image.ScreenDepth();
        TPGDisplayCopy copy =
            PGMakeDisplayCopy(*c.Image.PixelGraphic(), settings, depth, k.boxW, k.boxH, {});
        ASSERT_NE(copy.Picture, nullptr);
        const TPixelGraphic* offered = copy.Picture.get();
        // The copy is moved in, so the test keeps only its raw address; a pointer-equal
        // PaintPixelGraphic shows that it was taken.
        c.Image.OfferDisplayCopy(std::move(copy));
        // The generation is read after the offer, so only a job started by the paint below can
        // change it.
        const uint64_t generation = c.Image.DisplayGeneration();
        const QImage shot = c.GrabNow();
        EXPECT_EQ(c.Image.PaintPixelGraphic() == offered, k.taken);
        EXPECT_EQ(c.Image.DisplayGeneration() == generation, k.taken); // painting started no job
        EXPECT_EQ(pixel(shot, 5, 5) == red, k.taken) << "the placeholder otherwise";
    }
}

TEST(PGImageWorker, ScreenOf256ColoursGetsAReducedCopy) {
    Control c;
    // A forced 8-bit screen makes the worker reduce the true-colour picture to 8 bits with the
    // chosen pGray256 palette.
    c.Image.SetScreenDepth(8);
    c.Image.SetPalette8BitSys24BitGraphic(pGray256);
    c.Image.AdoptPixelGraphic(halves(4, 2));
    c.GrabNow();
    ASSERT_TRUE(WaitFor([&] { return c.Image.PaintPixelGraphic() != nullptr; }));
    const TPixelGraphic& copy = *c.Image.PaintPixelGraphic();
    EXPECT_EQ(copy.PixelFormat(), pf8Bit);
    EXPECT_EQ(copy.PaletteIdent(), pGray256);
    EXPECT_EQ(copy.Width(), 4); // smFast: drawing stretches
    const uint32_t shown = c.At(0, 0);
    // A grey palette gives equal red, green and blue in every shown pixel.
    EXPECT_TRUE(PGRed(shown) == PGGreen(shown) && PGGreen(shown) == PGBlue(shown));
    EXPECT_EQ(shown, copy.GetPixelColor(0, 0));
}

TEST(PGImageWorker, PhotographOn256ColoursGetsAnOptimalPalette) {
    Control c;
    c.Image.SetScreenDepth(8);
    c.Image.LoadFromFile(TestData("viewer/photo.bmp"));
    const TRefImage ref = LoadReferencePPM(TestData("viewer/photo.ppm"));
    ASSERT_TRUE(WaitFor([&] { return c.Image.PaintPixelGraphic() != nullptr; }));
    const TPixelGraphic& copy = *c.Image.PaintPixelGraphic();
    EXPECT_EQ(copy.PixelFormat(), pf8Bit);
    EXPECT_LE(copy.PaletteCount(), 252);
    const QImage shot = c.Grab();
    // The sum of absolute channel differences is bounded below by 8 levels times 3 channels times
    // the pixel count; for the 48 x 32 photo that is 36864.
    int64_t error = 0;
    for (int y = 0; y < ref.Height; ++y)
        for (int x = 0; x < ref.Width; ++x) {
            const uint32_t a = pixel(shot, x, y), b = ref.At(x, y);
            error += std::abs(PGRed(a) - PGRed(b)) + std::abs(PGGreen(a) - PGGreen(b)) +
                     std::abs(PGBlue(a) - PGBlue(b));
        }
    // Reduced and dithered, yet close to the photograph: under 8 levels per channel on average.
    EXPECT_LT(error, int64_t(8) * 3 * ref.Width * ref.Height);
}

TEST(PGImageWorker, CopyOfAReplacedPictureNeverReplacesTheNewOne) {
    Control c;
    c.Image.SetScreenDepth(8);
    c.Image.SetPalette8BitSys24BitGraphic(pGray256);
    c.Image.SetReduceOnLoad(true); // the delivered copy becomes the picture itself
    auto first = halves(4, 2);
    first->Clear(); // black
    c.Image.AdoptPixelGraphic(std::move(first));
    c.GrabNow(); // the black picture's worker starts and may finish at once
    auto second = halves(4, 2);
    second->SetBackGroundColor(white);
    second->Clear();
    c.Image.AdoptPixelGraphic(std::move(second));
    c.GrabNow(); // the white picture's worker
    // Its result is not in yet; one numbered for the earlier request is dropped.
    auto stale = std::make_unique<TPixelGraphic>();
    stale->SetSizeAndFormat(1, 1, pf8Bit);
    // A generation one below the current one marks the event as the earlier request's. sendEvent
    // handles it synchronously, before the next check.
    TJobFinishedEvent event(
        0, c.Image.DisplayGeneration() - 1, TJobState::Done, {},
        std::make_unique<TWorkerResult<std::unique_ptr<TPixelGraphic>>>(std::move(stale)));
    QCoreApplication::sendEvent(&c.Image, &event);
    // The stale 1 x 1 copy was dropped, so the picture is still 4 wide.
    EXPECT_EQ(c.Image.PixelGraphic()->Width(), 4);
    ASSERT_TRUE(WaitFor([&] { return c.At(0, 0) == white; }));
    // Gives any result still on its way from the black picture's job time to arrive and be dropped
    // before the final checks.
    QTest::qWait(20);
    EXPECT_EQ(c.Image.PixelGraphic()->PixelFormat(), pf8Bit);
    EXPECT_EQ(c.Image.PixelGraphic()->GetPixelColor(0, 0), white);
    // With ReduceOnLoad the delivered copy has become the picture itself, so no separate paint
    // copy is kept.
    EXPECT_EQ(c.Image.PaintPixelGraphic(), nullptr);
    EXPECT_EQ(c.At(0, 0), white);
}

TEST(PGImageWorker, FailedCopyIsNotRetriedUntilSomethingOutdatesIt) {
    Control c;
    // Keeps the earlier copy on screen while its replacement is made, so the failure below has a
    // copy to clear.
    c.Image.SetKeepOldPaintPixelGraphic(true);
    c.Image.SetStretchMode(smPrecise);
    c.Image.SetStretch(sAlwaysKAR);
    c.Image.AdoptPixelGraphic(halves(4, 2));
    c.GrabNow();
    ASSERT_TRUE(WaitFor([&] { return c.Image.PaintPixelGraphic() != nullptr; }));
    c.Image.AdoptPixelGraphic(halves(4, 2));
    c.GrabNow(); // the old copy stays while the new one is made
    const uint64_t generation = c.Image.DisplayGeneration();
    // A failure for the current generation, as a real job would report it.
    TJobFinishedEvent failed(0, generation, TJobState::Failed, "Out of memory");
    QCoreApplication::sendEvent(&c.Image, &failed);
    EXPECT_EQ(c.Image.PaintPixelGraphic(), nullptr); // it may show another picture
    // Repeated paints start no job for the failed settings: the generation stays the same.
    for (int i = 0; i < 3; ++i) c.Grab();
    EXPECT_EQ(c.Image.DisplayGeneration(), generation);
    EXPECT_EQ(c.Image.PaintPixelGraphic(), nullptr);
    // A changed stretch mode outdates the failure; the new job delivers a 96-wide copy for the 96
    // x 48 box.
    c.Image.SetStretchMode(smMedium);
    c.GrabNow();
    ASSERT_TRUE(WaitFor([&] { return c.Image.PaintPixelGraphic() != nullptr; }));
    EXPECT_EQ(c.Image.PaintPixelGraphic()->Width(), 96);
}

TEST(PGImageWorker, OnePixelFallbackIsNotRebuiltOnEveryPaint) {
    Control c;
    c.Image.SetStretchMode(smPrecise);
    c.Image.SetStretch(sZoomKAR);
    c.Image.SetZoomFactor(3000); // 30000 x 30000 true colour cannot be allocated
    c.Image.AdoptPixelGraphic(halves(10, 10));
    c.GrabNow();
    ASSERT_TRUE(WaitFor([&] { return c.Image.PaintPixelGraphic() != nullptr; }));
    const TPixelGraphic* copy = c.Image.PaintPixelGraphic();
    // The full-size copy cannot be made, so the worker delivers a 1-pixel copy instead.
    EXPECT_EQ(copy->Width(), 1);
    const uint64_t generation = c.Image.DisplayGeneration();
    // The fallback counts as done: repeated paints neither raise the generation nor replace the
    // copy.
    for (int i = 0; i < 3; ++i) c.Grab();
    EXPECT_EQ(c.Image.DisplayGeneration(), generation);
    EXPECT_EQ(c.Image.PaintPixelGraphic(), copy);
    EXPECT_EQ(c.At(10, 10), copy->GetPixelColor(0, 0)); // shown stretched
}

TEST(PGImageWorker, WithoutThreadTheCopyIsMadeDuringThePaint) {
    Control c;
    // Without the thread the copy is made inside the paint, so the first GrabNow already shows the
    // picture, with no wait.
    c.Image.SetUseThread(false);
    c.Image.SetStretchMode(smMedium);
    c.Image.SetStretch(sAlwaysKAR);
    c.Image.AdoptPixelGraphic(halves(4, 2));
    const QImage shot = c.GrabNow();
    ASSERT_NE(c.Image.PaintPixelGraphic(), nullptr);
    EXPECT_EQ(c.Image.PaintPixelGraphic()->Width(), 96);
    EXPECT_EQ(pixel(shot, 5, 5), red);
}

TEST(PGImageWorker, KeptOldCopyStaysUntilItsSuccessorArrives) {
    Control c;
    c.Image.SetKeepOldPaintPixelGraphic(true);
    c.Image.SetStretchMode(smPrecise);
    c.Image.SetStretch(sAlwaysKAR);
    c.Image.AdoptPixelGraphic(halves(4, 2));
    c.GrabNow();
    ASSERT_TRUE(WaitFor([&] { return c.Image.PaintPixelGraphic() != nullptr; }));
    auto next = halves(4, 2);
    next->SetBackGroundColor(white);
    next->Clear();
    c.Image.AdoptPixelGraphic(std::move(next));
    EXPECT_EQ(pixel(c.GrabNow(), 5, 5), red); // the old copy, clocks over it
    // The white successor replaces the old red copy only when its job ends.
    ASSERT_TRUE(WaitFor([&] { return c.At(5, 5) == white; }));
}

TEST(PGImage, LoadingSavingAndTheirErrors) {
    Control c;
    int changes = 0;
    c.Image.OnPixelGraphicChange = [&](TPGImage&) { ++changes; };
    const auto photo = TestData("viewer/photo.bmp");
    c.Image.LoadFromFile(photo);
    EXPECT_EQ(c.Image.FileName(), photo);
    // The photo is 48 x 32 at the default zoom.
    EXPECT_EQ(c.Image.PicBox().size(), QSize(48, 32));
    // A failed load clears the picture and the file name; changes is 2, one for the successful
    // load and one for the clearing.
    EXPECT_THROW(c.Image.LoadFromFile(TestData("viewer/missing.bmp")), std::exception);
    EXPECT_EQ(c.Image.PixelGraphic(), nullptr);
    EXPECT_TRUE(c.Image.FileName().empty());
    EXPECT_EQ(c.Image.PicBox().size(), QSize(0, 0));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // the hourglass is gone
    try {
        // With no picture, SaveToFile throws EPGEmpty with the message checked below.
        c.Image.SaveToFile("/tmp/never-written.bmp");
        ADD_FAILURE() << "no error";
    } catch (const EPGEmpty& e) {
        EXPECT_STREQ(e.what(), "PixelGraphic is empty");
    }
    // After a successful save, FileName becomes the path written to.
    c.Image.SetFileName(photo);
    TTempDir dir;
    c.Image.SaveToFile(dir / "copy.bmp");
    EXPECT_EQ(c.Image.FileName(), dir / "copy.bmp");
    TPixelGraphic back;
    back.LoadFromFile(dir / "copy.bmp");
    // The saved copy reads back equal to the reference pixels.
    EXPECT_TRUE(SamePixels(back, LoadReferencePPM(TestData("viewer/photo.ppm"))));
}

TEST(PGImage, AutoSizeResizesTheControl) {
    Control c;
    std::vector<std::pair<int, int>> sizes;
    c.Image.OnNewAutoSize = [&](TPGImage&, int w, int h) { sizes.emplace_back(w, h); };
    // AutoSize is off, so the wanted size is only reported: 50 x 40 plus a 2-pixel frame on each
    // side gives 54 x 44.
    c.Image.AdoptPixelGraphic(halves(50, 40));
    EXPECT_EQ(c.Image.size(), QSize(100, 100)); // reported, not applied
    c.Image.SetAutoSizeMaxWidth(40);
    // 54 exceeds the limit of 40, so the width is capped and a horizontal bar is needed; the
    // height grows from 44 to 60 to make room for it.
    c.Image.SetAutoSize(true);
    EXPECT_EQ(c.Image.size(), QSize(40, 60)); // too wide: room for a horizontal bar
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], std::make_pair(54, 44));
    EXPECT_EQ(sizes[1], std::make_pair(40, 60));
    EXPECT_EQ(c.Image.PicBox().size(), QSize(50, 40));
}

TEST(PGImage, SameDisplayedSizeKeepsTheScrollPosition) {
    Control c;
    c.Image.AdoptPixelGraphic(halves(200, 200));
    c.Settle();
    c.Image.horizontalScrollBar()->setValue(30);
    // Same displayed size, 200 x 200, so the scroll position of 30 survives the new picture.
    c.Image.AdoptPixelGraphic(halves(200, 200));
    EXPECT_EQ(c.Image.horizontalScrollBar()->value(), 30);
    // RearrangeAlways resets the scroll position even when the size is the same.
    c.Image.SetRearrangeAlways(true);
    c.Image.AdoptPixelGraphic(halves(200, 200));
    EXPECT_EQ(c.Image.horizontalScrollBar()->value(), 0);
    c.Image.SetRearrangeAlways(false);
    c.Image.horizontalScrollBar()->setValue(30);
    c.Image.SetStretch(sNeverKAR); // a changed stretch always re-centres
    EXPECT_EQ(c.Image.horizontalScrollBar()->value(), 0);
}

TEST(PGImage, ForwardsTheImagesProgressAndChanges) {
    Control c;
    c.Image.AdoptPixelGraphic(halves(6, 4));
    const TPixelGraphic* sender = nullptr;
    int starts = 0, steps = 0, ends = 0, changes = 0;
    c.Image.OnPixelGraphicProgressStart = [&](TPixelGraphic& s) { ++starts, sender = &s; };
    c.Image.OnPixelGraphicProgress = [&](TPixelGraphic&, int, int, bool&) { ++steps; };
    c.Image.OnPixelGraphicProgressEnd = [&](TPixelGraphic&) { ++ends; };
    c.Image.OnPixelGraphicChange = [&](TPGImage&) { ++changes; };
    TPixelGraphic* image = c.Image.PixelGraphic();
    // Editing the picture directly: the control forwards its progress callbacks with the picture
    // as sender and redraws.
    image->FlipHorizontal();
    EXPECT_EQ(sender, image);
    EXPECT_EQ(starts, 1);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(ends, 1);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(c.At(0, 0), blue); // the control shows the flipped picture
}

TEST(PGImage, CursorsTellWhatAPressWouldDo) {
    Control c;
    c.Image.AdoptPixelGraphic(halves(200, 200));
    c.Settle();
    QWidget* box = &c.Image.PicBox();
    QTest::mouseMove(box, QPoint(50, 50));
    // In the default amMoveImage mode, an open hand over a scrollable picture means a press would
    // drag.
    EXPECT_EQ(box->cursor().shape(), Qt::OpenHandCursor);
    c.Image.SetActionMode(amMoveResizeCreateSelection);
    // Moved by one pixel so that a fresh move event makes the box recompute its cursor.
    QTest::mouseMove(box, QPoint(51, 50));
    EXPECT_EQ(box->cursor().shape(), Qt::BitmapCursor); // the cross-hair
    c.Image.SetSelectionBounds(10, 10, 20, 20);
    c.Image.SetSelection(true);
    QTest::mouseMove(box, QPoint(15, 15));
    EXPECT_EQ(box->cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(box, QPoint(35, 20)); // right handle
    EXPECT_EQ(box->cursor().shape(), Qt::SizeHorCursor);
    // The handler overrides whatever cursor the control chose; the one-pixel move below triggers
    // it.
    c.Image.PicBoxOnSetCursor = [](TPicBox&, QCursor& cursor) { cursor = Qt::PointingHandCursor; };
    QTest::mouseMove(box, QPoint(15, 16));
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
}

TEST(PGImage, DropsOnThePictureBoxGoToTheHandlers) {
    Control c;
    c.Image.AdoptPixelGraphic(halves(20, 10));
    QWidget* box = &c.Image.PicBox();
    QMimeData data;
    data.setText("file:///a.bmp");
    // Without a PicBoxOnDragOver handler the enter is refused.
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(box, &refused);
    EXPECT_FALSE(refused.isAccepted()); // no handler: nothing may be dropped
    QPoint droppedAt;
    // With both handlers set, the enter is accepted and the drop reaches PicBoxOnDragDrop with its
    // position in box coordinates.
    c.Image.PicBoxOnDragOver = [](TPicBox&, QDragMoveEvent& e) { e.acceptProposedAction(); };
    c.Image.PicBoxOnDragDrop = [&](TPicBox&, QDropEvent& e) {
        droppedAt = e.position().toPoint();
        e.acceptProposedAction();
    };
    QDragEnterEvent offered(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(box, &offered);
    EXPECT_TRUE(offered.isAccepted());
    QDropEvent drop(QPointF(7, 3), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(box, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(droppedAt, QPoint(7, 3));
}
