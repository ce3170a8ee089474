// Painting of the picture control: margins, tiles, the placeholder with its clocks, and the
// selection frame on the picture box.

#include "pg_image.h"

#include <QPaintEvent>
#include <QPainter>

// ---- painting ----

void TPGImage::paintEvent(QPaintEvent* event) {
    // The painter is opened on the viewport widget, whose coordinates the client box, margins and
    // tiles all use.
    QPainter painter(viewport());
    // OnPaint follows every paint, also one that failed.
    struct TAfterPaint {
        TPGImage& Control;
        ~TAfterPaint() {
            if (Control.OnPaint) Control.OnPaint(Control);
        }
    } after{*this};
    // Only the dirty rectangle is passed on, so drawTiles can skip tiles that lie wholly outside
    // it.
    paintViewport(painter, event->rect());
}

void TPGImage::paintViewport(QPainter& painter, const QRect& clip) {
    const TPGQtView* picture = preparePicture();
    // The display copy is kept up to date underneath, ready when the preview goes.
    if (FPreview) picture = &FPreviewView;
    // OnPainting fires after the picture is prepared and before anything is drawn.
    if (OnPainting) OnPainting(*this);
    const TPGRect box = clientBox();
    // With tiling and a picture the margins are not filled; everything outside the box is left to
    // the tiles.
    if (FTiling == tNone || !picture) fillMargins(painter, box);
    if (picture) {
        drawTiles(painter, *picture, box, clip);
    } else if (FImage && !FImage->Empty()) {
        drawPlaceholder(painter, box);
    }
    // The placeholder draws its own clocks, so this call covers the case where a picture is
    // already shown while a copy is awaited.
    if (FAwaitingCopy && picture) drawClocks(painter, box);
}

void TPGImage::fillMargins(QPainter& painter, const TPGRect& box) {
    const int cw = viewport()->width(), ch = viewport()->height();
    // Top and bottom strips span the full width and left and right strips the full height, so the
    // corners are filled twice. For a 400x300 viewport and box (50,40,350,260) the strips are
    // 400x40, 400x40, 50x300 and 50x300.
    const QRect margins[4] = {{0, 0, cw, box.Top},
                              {0, box.Bottom, cw, ch - box.Bottom},
                              {0, 0, box.Left, ch},
                              {box.Right, 0, cw - box.Right, ch}};
    // Strips of zero or negative size are skipped, as happens when the box reaches or passes a
    // viewport edge.
    for (const QRect& r : margins)
        if (r.width() > 0 && r.height() > 0) painter.fillRect(r, FColor);
}

void TPGImage::drawTiles(QPainter& painter, const TPGQtView& view, const TPGRect& box,
                         const QRect& clip) {
    const TPGTileRange range = PGTileRange(FTiling, box, viewport()->width(), viewport()->height());
    struct TTile {
        QRect Rect;
        int Kind; // bit 0: mirrored horizontally, bit 1: vertically
    };
    std::vector<TTile> tiles;
    // Tiles are counted per mirror kind, indexed by the kind value 0 to 3.
    int counts[4] = {0, 0, 0, 0};
    for (int j = range.J0; j <= range.J1; ++j)
        for (int i = range.I0; i <= range.I1; ++i) {
            const TPGRect t = PGTileRect(box, i, j);
            // Tile rectangles have exclusive right and bottom edges while QRect's are inclusive,
            // hence the +1. A tile that only touches the clip's edge is kept.
            if (t.Right < clip.left() || t.Left > clip.right() + 1 || t.Bottom < clip.top() ||
                t.Top > clip.bottom() + 1)
                continue;
            // The column decides the horizontal mirroring and the row the vertical; a tile
            // mirrored only horizontally gets kind 1, one mirrored both ways gets kind 3.
            const int kind = int(PGTileMirrorX(FTiling, FFlipHorizontal, i)) |
                             int(PGTileMirrorY(FTiling, FFlipVertical, j)) << 1;
            tiles.push_back({ToQRect(t), kind});
            ++counts[kind];
        }
    // A mirrored copy pays off only when more than two tiles need it.
    std::array<std::optional<TPGQtView>, 4> copies;
    // Kind 0 is the view itself and is never copied. Three tiles of kind 2 share one vertically
    // flipped copy; two tiles of kind 2 are each drawn from the view with the flip flag.
    for (int kind = 1; kind < 4; ++kind)
        if (counts[kind] > 2) copies[kind] = view.Mirrored(kind & 1, kind & 2);
    for (const TTile& t : tiles) {
        // A copy is already mirrored, so it is drawn without flip flags.
        if (copies[t.Kind])
            copies[t.Kind]->Draw(painter, t.Rect, false, false, clip);
        else
            view.Draw(painter, t.Rect, t.Kind & 1, t.Kind & 2, clip);
    }
}

void TPGImage::drawPlaceholder(QPainter& painter, const TPGRect& box) {
    if (box.Width() > 0 && box.Height() > 0) {
        painter.setPen(FPicBoxFrameColor);
        painter.setBrush(PicBoxColor());
        // The one-pixel pen on a rectangle one pixel smaller keeps the outline inside the box.
        painter.drawRect(box.Left, box.Top, box.Width() - 1, box.Height() - 1);
    }
    // The clocks are drawn even when the box is empty; drawClocks checks only their visibility.
    drawClocks(painter, box);
}

void TPGImage::drawClocks(QPainter& painter, const TPGRect& box) {
    if (!FProgressClockVisible) return;
    // save and restore keep the antialiasing, pen and brush changes from reaching later painting
    // on the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const auto& [x, y] : PGClockPositions(box, FProgress5Clocks)) {
        painter.setPen(FProgressClockLineColor);
        painter.setBrush(FProgressClockBkColor);
        // Each clock is a 14x14 circle at a position from PGClockPositions, with hands computed
        // from the current stage and percent.
        painter.drawEllipse(x, y, 14, 14);
        const TPGClockHands hands = PGClockHands(x, y, FStage, FPercent);
        painter.drawLine(hands.CenterX, hands.CenterY, hands.HourX, hands.HourY);
        painter.drawLine(hands.CenterX, hands.CenterY, hands.MinuteX, hands.MinuteY);
    }
    painter.restore();
}

// ---- selection ----

TPGRect TPGImage::SelectionRect() const {
    // The selection is clamped into the image, and right and bottom never fall below left and top.
    // FSel (-5,10,30,20) on a 100x50 image gives (0,10,25,30); a negative width gives an empty
    // rectangle.
    const int left = std::clamp(FSel.Left, 0, FImageWidth);
    const int top = std::clamp(FSel.Top, 0, FImageHeight);
    const int right = std::clamp(FSel.Left + FSel.Width, left, FImageWidth);
    const int bottom = std::clamp(FSel.Top + FSel.Height, top, FImageHeight);
    return {left, top, right, bottom};
}

TPGRect TPGImage::SelectionPicBoxRect() const {
    const TPGRect r = SelectionRect();
    return {ImageToPicBoxX(r.Left), ImageToPicBoxY(r.Top), ImageToPicBoxX(r.Right),
            ImageToPicBoxY(r.Bottom)};
}

void TPGImage::SetSelection(bool value) {
    // An unchanged value returns early, so the timer is not rebuilt and OnSelectionChange does not
    // fire.
    if (value == FSelection) return;
    FSelection = value;
    if (FSelection) {
        // The marching ants: every 50 ms the phase steps through 0 to 7, and only the strips
        // around the frame are repainted.
        FAntsTimer = std::make_unique<QTimer>();
        FAntsTimer->setInterval(50);
        QObject::connect(FAntsTimer.get(), &QTimer::timeout, this, [this] {
            FAntsPhase = (FAntsPhase + 1) % 8;
            invalidateFrame(SelectionPicBoxRect());
        });
        FAntsTimer->start();
    } else {
        // Destroying the timer also breaks its connection to the lambda, so the ants stop.
        FAntsTimer.reset();
    }
    FPicBox->update();
    if (OnSelectionChange) OnSelectionChange(*this);
}

void TPGImage::SetSelectionBounds(int Left, int Top, int Width, int Height) {
    const TPGSelection next{Left, Top, Width, Height};
    // The raw bounds are compared, not the clamped ones; identical bounds cause no repaint and no
    // event.
    if (next == FSel) return;
    // The old frame is invalidated before the change and the new one after it, so both places get
    // repainted.
    if (FSelection) invalidateFrame(SelectionPicBoxRect());
    FSel = next;
    if (FSelection) invalidateFrame(SelectionPicBoxRect());
    if (OnSelectionChange) OnSelectionChange(*this);
}

void TPGImage::invalidateFrame(const TPGRect& s) {
    // The margin is 8 in the move-resize mode, where paintSelection also draws the handles, and 1
    // otherwise.
    const int m = FActionMode == amMoveResizeCreateSelection ? 8 : 1;
    // The extra 1 covers the frame, which paintSelection draws one pixel outside the selection.
    const int l = s.Left - 1 - m, t = s.Top - 1 - m, r = s.Right + 1 + m, b = s.Bottom + 1 + m;
    QRegion strips;
    // These are top, bottom, left and right bands. For s=(10,10,50,30) and m=1: top (8,8,44,3),
    // bottom (8,29,44,3), left (8,8,3,24), right (49,8,3,24).
    strips += QRect(l, t, r - l, 2 * m + 1);
    strips += QRect(l, s.Bottom - m, r - l, b - (s.Bottom - m));
    strips += QRect(l, t, 2 * m + 1, b - t);
    strips += QRect(s.Right - m, t, r - (s.Right - m), b - t);
    FPicBox->update(strips);
}

void TPGImage::SetSelectionColor1(const QColor& c) {
    FSelectionColor1 = c;
    // Emptying the cache makes antsBrush rebuild its patterns with the new colour at the next
    // paint.
    FAntsBrushes = {};
    FPicBox->update();
}

void TPGImage::SetSelectionColor2(const QColor& c) {
    FSelectionColor2 = c;
    FAntsBrushes = {};
    FPicBox->update();
}

const QBrush& TPGImage::antsBrush(int k) {
    // Each brush index gets its 8x8 pattern built once, and the pattern is kept until a selection
    // colour changes.
    if (!FAntsBrushes[k]) {
        QImage pattern(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                pattern.setPixel(
                    x, y, (PGAntsSecondColor(k, x, y) ? FSelectionColor2 : FSelectionColor1).rgb());
        FAntsBrushes[k] = QBrush(pattern);
    }
    return *FAntsBrushes[k];
}

void TPGImage::paintSelection(QPainter& painter) {
    if (!FSelection) return;
    const TPGRect s = SelectionPicBoxRect();
    // The brush depends on the phase and the frame's origin, so the pattern moves as the timer
    // advances the phase.
    const QBrush& brush = antsBrush(PGAntsBrush(FAntsPhase, s.Left, s.Top));
    auto frame = [&](const TPGRect& r) {
        const QRect q = ToQRect(r);
        painter.fillRect(q.left(), q.top(), q.width(), 1, brush);
        painter.fillRect(q.left(), q.bottom(), q.width(), 1, brush);
        painter.fillRect(q.left(), q.top(), 1, q.height(), brush);
        painter.fillRect(q.right(), q.top(), 1, q.height(), brush);
    };
    // The outer frame is drawn one pixel outside the selection, so no selected pixel is covered.
    frame({s.Left - 1, s.Top - 1, s.Right + 1, s.Bottom + 1});
    if (FActionMode == amMoveResizeCreateSelection)
        for (const TPGRect& handle : PGHandleRects(s)) frame(handle);
}

void TPGImage::SetActionMode(TActionMode v) {
    FActionMode = v;
    // Both widgets are repainted because the mode changes the handles and the invalidation margin.
    viewport()->update();
    FPicBox->update();
}
