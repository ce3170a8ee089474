/*
 * Wraps a TPixelGraphic's stored rows in a QImage and draws them scaled with nearest-neighbour
 * sampling. The constructor builds the QImage directly over 1-, 8- and 24-bit blocks without
 * copying them, copies 4-bit blocks into 8-bit indices, and gives palette formats a copied colour
 * table. Matches compares the recorded pointer, size, format and change count to tell whether the
 * view is stale. Draw first tries DrawVisible, which samples only the visible device pixels, and
 * otherwise falls back to a scaling transform over the whole stored image.
 */
#include "pg_qt_view.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

QRgb PGToQRgb(uint32_t color) {
    return qRgb(PGRed(color), PGGreen(color), PGBlue(color));
}

uint32_t PGFromQRgb(QRgb rgb) {
    return PGColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

namespace {

// Entry i converts the image's palette entry i, so stored indices can be used directly as table
// positions.
QList<QRgb> colorTable(const TPixelGraphic& image) {
    QList<QRgb> table(image.ColorCount());
    for (int i = 0; i < image.ColorCount(); ++i)
        table[i] = PGToQRgb(image.ColorTableEntry(static_cast<uint32_t>(i)));
    return table;
}

// Gives each 4-bit index its own byte, keeping storage order: even x takes the high nibble and odd
// x the low one. For example, byte 0xA3 yields 10 at x=0 and 3 at x=1.
QImage widenedNibbles(const TPixelGraphic& image) {
    QImage rows(image.Width(), image.Height(), QImage::Format_Indexed8);
    for (int r = 0; r < image.Height(); ++r) {
        const uint8_t* src = image.Bits() + r * image.BytesPerRow();
        uchar* dst = rows.scanLine(r);
        for (int x = 0; x < image.Width(); ++x)
            dst[x] = x % 2 ? src[x / 2] & 0x0F : src[x / 2] >> 4;
    }
    return rows;
}

} // namespace

TPGQtView::TPGQtView(const TPixelGraphic& image)
    : FBits(image.Bits()), FWidth(image.Width()), FHeight(image.Height()),
      FFormat(image.PixelFormat()), FChangeCount(image.ChangeCount()) {
    // FRows stays null here, so Empty() reports true and Draw does nothing.
    if (image.Empty()) return;
    const auto bpr = static_cast<qsizetype>(image.BytesPerRow());
    switch (image.PixelFormat()) {
    case pf24Bit:
        FRows = QImage(image.Bits(), FWidth, FHeight, bpr, QImage::Format_BGR888);
        // True colour needs no colour table, so this case returns before the table is set.
        return;
    case pf8Bit:
        FRows = QImage(image.Bits(), FWidth, FHeight, bpr, QImage::Format_Indexed8);
        break;
    case pf1Bit:
        FRows = QImage(image.Bits(), FWidth, FHeight, bpr, QImage::Format_Mono);
        break;
    default:
        // Any other format is treated as packed nibbles and copied into an image the view owns.
        FRows = widenedNibbles(image);
        break;
    }
    // The table always has ColorCount entries, so no stored index falls outside it.
    FRows.setColorTable(colorTable(image));
}

bool TPGQtView::Matches(const TPixelGraphic& image) const {
    // A reported change may have edited the palette or the nibbles, which the view copied.
    return !Empty() && FBits == image.Bits() && FWidth == image.Width() &&
           FHeight == image.Height() && FFormat == image.PixelFormat() &&
           FChangeCount == image.ChangeCount();
}

TPGQtView TPGQtView::Mirrored(bool horizontal, bool vertical) const {
    TPGQtView copy(*this);
    copy.FRows = FRows.mirrored(horizontal, vertical);
    // mirrored() returns an owning image, so clearing FBits stops Matches from treating this copy
    // as a live view of the source block.
    copy.FBits = nullptr;
    return copy;
}

namespace {

// The source index nearest-neighbour sampling picks for each of count device pixels from
// first: the pixel's centre mapped back through device = origin + scale * source.
std::vector<int> sampleMap(int first, int count, qreal origin, qreal scale, int length) {
    std::vector<int> map(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        map[i] = std::clamp(int(std::floor((first + i + 0.5 - origin) / scale)), 0, length - 1);
    return map;
}

// Colours of stored row y, at the columns the map names.
void sampleRow(const QImage& rows, int y, const std::vector<int>& columns, QRgb* out) {
    const uchar* line = rows.constScanLine(y);
    switch (rows.format()) {
    case QImage::Format_BGR888:
        for (int x : columns) {
            const uchar* p = line + 3 * x;
            *out++ = qRgb(p[2], p[1], p[0]);
        }
        return;
    case QImage::Format_Indexed8: {
        const QList<QRgb> table = rows.colorTable();
        // An index past the table reads entry 0, or 0 when the table is empty.
        for (int x : columns) *out++ = line[x] < table.size() ? table[line[x]] : table.value(0);
        return;
    }
    default:
        // Mono and any other format go through QImage::pixel.
        for (int x : columns) *out++ = rows.pixel(x, y);
    }
}

} // namespace

bool TPGQtView::DrawVisible(QPainter& painter, const QRect& rect, bool mirrorX, bool flipY,
                            const QRect& clip) const {
    const QTransform& world = painter.worldTransform();
    // Rotation, scaling or a fractional offset would break the one-to-one match between output
    // pixels and device pixels.
    if (world.type() > QTransform::TxTranslate || world.dx() != std::floor(world.dx()) ||
        world.dy() != std::floor(world.dy()))
        return false;
    // Moves the device viewport back into the logical coordinates that rect uses.
    QRect visible = rect & painter.viewport().translated(-int(world.dx()), -int(world.dy()));
    if (!clip.isNull()) visible &= clip;
    if (painter.hasClipping()) visible &= painter.clipBoundingRect().toAlignedRect();
    if (visible.isEmpty()) return true;
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Rounds outward so partly covered device pixels are included. For example, logical columns
    // 3..4 at ratio 1.5 give device columns floor(4.5)=4 to ceil(7.5)-1=7.
    const QRect device(
        QPoint(int(std::floor(visible.left() * ratio)), int(std::floor(visible.top() * ratio))),
        QPoint(int(std::ceil((visible.right() + 1) * ratio)) - 1,
               int(std::ceil((visible.bottom() + 1) * ratio)) - 1));
    const qreal sx = rect.width() * ratio / FRows.width(),
                sy = rect.height() * ratio / FRows.height();
    // A mirrored axis starts at the far edge of rect and uses a negative scale.
    const std::vector<int> columns = sampleMap(
        device.left(), device.width(), (mirrorX ? rect.x() + rect.width() : rect.x()) * ratio,
        mirrorX ? -sx : sx, FRows.width());
    const std::vector<int> lines = sampleMap(device.top(), device.height(),
                                             (flipY ? rect.y() + rect.height() : rect.y()) * ratio,
                                             flipY ? -sy : sy, FRows.height());
    QImage out(device.size(), QImage::Format_RGB32);
    for (int j = 0; j < out.height(); ++j) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(j));
        // When zoomed in, neighbouring device rows often map to the same stored row, so that row
        // is copied instead of sampled again.
        if (j > 0 && lines[j] == lines[j - 1])
            std::memcpy(line, out.constScanLine(j - 1), size_t(out.bytesPerLine()));
        else
            sampleRow(FRows, lines[j], columns, line);
    }
    // With the ratio set, the image covers exactly the device rectangle, and its position is
    // divided back into logical units.
    out.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(device.topLeft()) / ratio, out);
    return true;
}

void TPGQtView::Draw(QPainter& painter, const QRect& rect, bool mirrorX, bool mirrorY,
                     const QRect& clip) const {
    if (Empty() || rect.isEmpty()) return;
    // Rows are stored bottom-up, so drawing them upright is itself a vertical mirror.
    const bool flipY = !mirrorY;
    if (DrawVisible(painter, rect, mirrorX, flipY, clip)) return;
    const qreal sx = qreal(rect.width()) / FRows.width(),
                sy = qreal(rect.height()) / FRows.height();
    const qreal ox = mirrorX ? rect.x() + rect.width() : rect.x();
    const qreal oy = flipY ? rect.y() + rect.height() : rect.y();
    painter.save();
    // Turning smoothing off keeps Qt's scaling nearest-neighbour, matching DrawVisible.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The transform is combined with the painter's own, and a negative scale flips an axis around
    // ox or oy.
    painter.setTransform(QTransform(mirrorX ? -sx : sx, 0, 0, flipY ? -sy : sy, ox, oy), true);
    painter.drawImage(QPointF(0, 0), FRows);
    painter.restore();
}

void Draw(QPainter& painter, const QRect& rect, const TPixelGraphic& image) {
    // The view is temporary, so a 4-bit image is widened and its palette converted on every call.
    TPGQtView(image).Draw(painter, rect);
}
