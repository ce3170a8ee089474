/*
 * Two widgets that only draw what they are handed. The preview pane paints a 2-pixel sunken frame
 * first, then the picture fitted and centred inside it, and then a small progress clock over the
 * picture. The information pane spreads its text lines down its height. Each setter and Clear
 * stores the new state and calls update, so every change reaches the screen through the next
 * paintEvent. Layout and clock geometry come from the dialog logic helpers PGFitPicture,
 * PGCentred, PGClockHands and PGInfoLineTop.
 */
#include "pg_dialog_panes.h"

#include "pg_file_dialog_logic.h"
#include "pg_qt_view.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

// The clock colours start as the palette's button and dark colours until they are replaced.
TPGPreviewPane::TPGPreviewPane(QWidget* parent)
    : QWidget(parent), FClockFace(palette().color(QPalette::Button)),
      FClockLine(palette().color(QPalette::Dark)) {}

QSize TPGPreviewPane::AreaInDevicePixels() const {
    const qreal ratio = devicePixelRatioF();
    // Clamped at 0 so that a pane smaller than its 4 pixels of frame gives an empty area. At ratio
    // 2, a 100 x 60 pane gives 192 x 112.
    return {std::max(0, int((width() - 4) * ratio)), std::max(0, int((height() - 4) * ratio))};
}

void TPGPreviewPane::SetPicture(std::unique_ptr<TPixelGraphic> picture) {
    FPicture = std::move(picture);
    update();
}

void TPGPreviewPane::SetClock(std::optional<TClock> clock) {
    FClock = clock;
    update();
}

void TPGPreviewPane::Clear() {
    FPicture.reset();
    FClock.reset();
    update();
}

void TPGPreviewPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter);
    if (FPicture && !FPicture->Empty()) paintPicture(painter);
    if (FClock) paintClock(painter);
}

void TPGPreviewPane::paintFrame(QPainter& painter) {
    const QPalette& p = palette();
    const int r = width(), b = height();
    painter.fillRect(QRect(QPoint(2, 2), QPoint(r - 2, b - 2)), p.color(QPalette::Button));
    auto polyline = [&](QColor color, QPoint a, QPoint corner, QPoint z) {
        painter.setPen(color);
        painter.drawLine(a, corner);
        painter.drawLine(corner, z);
    };
    // Each call draws two edges through a corner. Dark and shadow run along the top-left and light
    // and button along the bottom-right, which makes the frame look sunken.
    polyline(p.color(QPalette::Dark), {0, b - 2}, {0, 0}, {r - 2, 0});
    polyline(p.color(QPalette::Shadow), {1, b - 3}, {1, 1}, {r - 3, 1});
    polyline(p.color(QPalette::Light), {0, b - 1}, {r - 1, b - 1}, {r - 1, 0});
    polyline(p.color(QPalette::Button), {1, b - 2}, {r - 2, b - 2}, {r - 2, 1});
}

void TPGPreviewPane::paintPicture(QPainter& painter) {
    // The picture was made at device pixels; in logical pixels it is that much smaller.
    const qreal ratio = devicePixelRatioF();
    const QRect area(2, 2, width() - 4, height() - 4);
    // Rounded up: 201 device pixels at ratio 2 take 101 logical pixels.
    const int w = int(std::ceil(FPicture->Width() / ratio));
    const int h = int(std::ceil(FPicture->Height() / ratio));
    // Without limits a side may come out 0. Centring uses the whole widget, frame included, so the
    // picture sits in the middle of the pane.
    const QSize size = PGFitPicture(w, h, area.width(), area.height(), false);
    Draw(painter, QRect(PGCentred(QRect(0, 0, width(), height()), size), size), *FPicture);
}

void TPGPreviewPane::paintClock(QPainter& painter) {
    // The clock is drawn into its own 15 x 15 pixmap, filled with the button colour. clock.end()
    // finishes that painter before the pixmap is copied to the pane's centre.
    QPixmap face(15, 15);
    face.fill(palette().color(QPalette::Button));
    QPainter clock(&face);
    clock.setPen(FClockLine);
    clock.setBrush(FClockFace);
    clock.drawEllipse(0, 0, 14, 14);
    const TPGClockHands hands = PGClockHands(FClock->Stage, FClock->Percent);
    clock.drawLine(QPoint(7, 7), hands.Minute);
    clock.drawLine(QPoint(7, 7), hands.Hour);
    clock.end();
    painter.drawPixmap(width() / 2 - 8, height() / 2 - 8, face);
}

TPGInfoPane::TPGInfoPane(QWidget* parent) : QWidget(parent) {
    QFont font = QApplication::font();
    // The information text uses the application font at 8 points and normal weight.
    font.setPointSize(8);
    font.setWeight(QFont::Normal);
    setFont(font);
}

void TPGInfoPane::SetLines(QStringList lines) {
    FLines = std::move(lines);
    update();
}

void TPGInfoPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int n = int(FLines.size());
    // Each line's rectangle runs from its top down to the pane's full height, and single-line
    // drawing keeps it to one line. With 3 lines in a 30-pixel pane the lines start at 0, 10 and
    // 20.
    for (int k = 0; k < n; ++k)
        painter.drawText(QRect(0, PGInfoLineTop(k, height(), n), width(), height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FLines[k]);
}
