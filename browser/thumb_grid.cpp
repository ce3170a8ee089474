/*
 * A scrolled grid that paints the attached file list model as cells and fetches their thumbnails
 * in the background. Geometry setters update FCell and call Rebuild, which derives the column
 * shape, the scroll range and the memory ring's capacity. Production setters copy the producer's
 * settings, change them and hand them back. Each paint draws the rows in the dirty rectangle, then
 * asks the producer for the visible cells and a screenful ahead, tagged with FGeneration; a ready
 * thumbnail repaints the viewport. Clicks go to a TThumbMouseModel working through TListAccess,
 * and a block counter holds paints back.
 */
#include "thumb_grid.h"

#include "file_list_model.h"
#include "thumb_files.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

// Forwards the mouse model's index operations to the file list model; it holds a reference, so it
// must go before the list does.
class TlbxThumbGrid::TListAccess : public TThumbGridList {
public:
    explicit TListAccess(TFileListModel& list) : FList(list) {}
    int Count() const override { return FList.Count(); }
    bool Selected(int index) const override { return FList.IsSelected(index); }
    void SetSelected(int index, bool selected) override { FList.SetSelected(index, selected); }
    void ClearSelection() override { FList.ClearSelection(); }
    int Current() const override { return FList.CurrentIndex(); }
    void SetCurrent(int index) override { FList.SetCurrentIndex(index); }

private:
    TFileListModel& FList;
};

namespace {
// Maps palette roles to the colour struct's fields, in their order.
TThumbGridColours systemColours(const QPalette& palette) {
    return {palette.color(QPalette::Base),      palette.color(QPalette::Shadow),
            palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText),
            palette.color(QPalette::Button),    palette.color(QPalette::Dark),
            palette.color(QPalette::Text)};
}

// The width and height setters ignore thumbnail sides outside 1..9999.
bool validBoxSide(int side) {
    return side >= 1 && side <= 9999;
}
} // namespace

TlbxThumbGrid::TlbxThumbGrid(QWidget* parent, TBackgroundWorker& pool)
    : QAbstractScrollArea(parent), FColours(systemColours(palette())), FProducer(pool) {
    const QFontMetrics metrics(font());
    // The lambda copies the current font metrics, so a later font change does not reach the grid
    // until SetTextMetric is called again.
    SetTextMetric({metrics.height(),
                   [metrics](const QString& text) { return metrics.horizontalAdvance(text); }});
    // Scrolling is vertical only; Rebuild derives the column count from the widget's size.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Any ready thumbnail repaints the whole viewport; the path and generation are not used.
    FProducer.OnThumbReady = [this](const QString&, uint64_t) { viewport()->update(); };
}

TlbxThumbGrid::~TlbxThumbGrid() = default;

void TlbxThumbGrid::SetTextMetric(TThumbTextMetric metric) {
    FMetric = std::move(metric);
    FCell.TextHeight = FMetric.TextHeight;
    settingsChanged();
}

void TlbxThumbGrid::SetColours(const TThumbGridColours& colours) {
    FColours = colours;
    viewport()->update();
}

void TlbxThumbGrid::settingsChanged() {
    Rebuild(true);
}

// A copy of the settings is changed and set back whole. Cell geometry is untouched, so a repaint
// is enough and no rebuild follows.
void TlbxThumbGrid::producerSettings(const std::function<void(TThumbSettings&)>& change) {
    TThumbSettings settings = FProducer.Settings();
    change(settings);
    FProducer.SetSettings(settings);
    viewport()->update();
}

void TlbxThumbGrid::SetThumbDisplayType(TThumbDisplayType type) {
    FCell.Type = type;
    settingsChanged();
}

// The width goes both to the cell geometry and to the producer's box before the grid is rebuilt.
void TlbxThumbGrid::SetThumbnailWidth(int width) {
    if (!validBoxSide(width)) return;
    FCell.ThumbnailWidth = width;
    producerSettings([&](TThumbSettings& s) { s.Box.setWidth(width); });
    settingsChanged();
}

void TlbxThumbGrid::SetThumbnailHeight(int height) {
    if (!validBoxSide(height)) return;
    FCell.ThumbnailHeight = height;
    producerSettings([&](TThumbSettings& s) { s.Box.setHeight(height); });
    settingsChanged();
}

void TlbxThumbGrid::SetColours256(bool on) {
    FColours256 = on;
    producerSettings([&](TThumbSettings& s) { s.Colours256 = on; });
}

void TlbxThumbGrid::SetCellPadding(int padding) {
    // Negative padding is clamped to 0, whereas the column-width setters ignore a negative value.
    FCell.CellPadding = std::max(padding, 0);
    settingsChanged();
}

void TlbxThumbGrid::SetFilenameColumnWidth(int width) {
    if (width < 0) return;
    FCell.FilenameColumnWidth = width;
    settingsChanged();
}

void TlbxThumbGrid::SetIconInfoColumnWidth(int width) {
    if (width < 0) return;
    FCell.IconInfoColumnWidth = width;
    settingsChanged();
}

void TlbxThumbGrid::SetThumbButtons(bool on) {
    FCell.ThumbButtons = on;
    settingsChanged();
}

void TlbxThumbGrid::SetZoom(int zoom) {
    // A zoom below 1 becomes 1.
    FCell.Zoom = std::max(zoom, 1);
    settingsChanged();
}

void TlbxThumbGrid::SetHideFileExtensions(bool on) {
    FHideFileExtensions = on;
    viewport()->update();
}

void TlbxThumbGrid::SetHighlightCurrentCell(bool on) {
    FHighlightCurrentCell = on;
    viewport()->update();
}

void TlbxThumbGrid::SetMultipleSelect(bool on) {
    // Without a list there is no mouse model; the flag is applied when SetAttachedListbox creates
    // one.
    FMultipleSelect = on;
    if (FMouse) FMouse->SetMultipleSelect(on);
}

void TlbxThumbGrid::SetJPEGThumbnails(bool on) {
    producerSettings([&](TThumbSettings& s) { s.JPEGThumbnails = on; });
}

void TlbxThumbGrid::SetNoThumbnailExt(bool on) {
    producerSettings([&](TThumbSettings& s) { s.NoThumbnailExt = on; });
}

void TlbxThumbGrid::SetSupportedFormats(const QString& formats) {
    producerSettings([&](TThumbSettings& s) { s.SupportedFormats = formats; });
}

void TlbxThumbGrid::SetErrorThumb(const QString& file) {
    producerSettings([&](TThumbSettings& s) { s.ErrorThumb = file; });
}

void TlbxThumbGrid::SetNonSupportedFormatThumb(const QString& file) {
    producerSettings([&](TThumbSettings& s) { s.NonSupportedFormatThumb = file; });
}

void TlbxThumbGrid::SetSharedThumbnailFolder(const QString& folder) {
    producerSettings([&](TThumbSettings& s) { s.SharedRoot = folder; });
}

void TlbxThumbGrid::SetWriteSharedThumbnails(bool on) {
    producerSettings([&](TThumbSettings& s) { s.WriteSharedThumbnails = on; });
}

void TlbxThumbGrid::SetMemoryCacheMaxCacheCount(int count) {
    // Rebuilt because Rebuild grows the ring's capacity to fit the visible cells.
    FProducer.Ring().SetCapacity(count);
    Rebuild(true);
}

void TlbxThumbGrid::SetDiskCacheMaxCacheCount(int count) {
    FProducer.DiskIndex().SetLimit(count);
}

void TlbxThumbGrid::SetDiskCacheDirectory(const QString& folder) {
    // The thumbnail disk index and the dimension cache share the folder; the dimension cache
    // flushes its old file first.
    FProducer.DiskIndex().SetFolder(folder);
    FProducer.Dimensions().SetCacheDirectory(folder);
}

void TlbxThumbGrid::SetAttachedListbox(TFileListModel* list) {
    // The previous list's connections and mouse model go first; the mouse model is reset before
    // FAccess because it was built on it.
    disconnect(FReset);
    disconnect(FInserted);
    FMouse.reset();
    FAccess.reset();
    FList = list;
    // A new generation marks every request made from now on.
    ++FGeneration;
    if (list) {
        FAccess = std::make_unique<TListAccess>(*list);
        FMouse = std::make_unique<TThumbMouseModel>(*FAccess);
        FMouse->SetMultipleSelect(FMultipleSelect);
        // A model reset starts a new generation as well, while inserted rows only change the
        // shape.
        FReset = connect(list, &QAbstractItemModel::modelReset, this, [this] {
            ++FGeneration;
            Rebuild(true);
        });
        FInserted =
            connect(list, &QAbstractItemModel::rowsInserted, this, [this] { Rebuild(true); });
        // Once per list: the window attaches its two lists in turn, again and again.
        if (!FListened.contains(list)) {
            FListened << list;
            // The callback checks FList, so a list that is no longer attached triggers no repaint;
            // the shown code never unregisters it.
            list->Listen(this, [this, list](TListChange) {
                if (FList == list) viewport()->update();
            });
        }
    }
    Rebuild(true);
}

void TlbxThumbGrid::Rebuild(bool repaint, bool scrollToCurrent) {
    // While this is set, paintEvent fills the background and draws no cells.
    FRebuilding = true;
    const int items = FList ? FList->Count() : 0;
    FShape = GridShape(items, size(), Cell());
    const int cellHeight = std::max(1, Cell().height());
    // Rows round up: 10 items in 4 columns make 3 rows; with cell height 100 and a 250-pixel
    // viewport the scroll range is 0..50.
    const int content = ((items + FShape.Columns - 1) / FShape.Columns) * cellHeight;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(cellHeight);
    // Twice the visible cells, or cells pushed out before they are painted ask again for ever.
    if (FProducer.Ring().Capacity() > 0)
        FProducer.Ring().EnsureCapacity(2 * FShape.Columns * (visibleRows() + 1));
    FRebuilding = false;
    if (items == 0) verticalScrollBar()->setValue(0);
    if (scrollToCurrent && FList) scrollIntoView(FList->CurrentIndex());
    if (repaint) viewport()->update();
}

void TlbxThumbGrid::EndUpdate(bool repaint, bool onlyIfSuppressed) {
    // The counter never drops below 0. With onlyIfSuppressed, the repaint happens only if a paint
    // was skipped while blocked; FSuppressed is cleared only when the counter reaches 0 and a
    // repaint is asked for.
    FBlockDrawing = std::max(FBlockDrawing - 1, 0);
    if (FBlockDrawing > 0 || !repaint) return;
    if (!onlyIfSuppressed || FSuppressed) viewport()->update();
    FSuppressed = false;
}

void TlbxThumbGrid::SelectAll() {
    if (!FList || FList->Count() == 0) return;
    std::vector<int> all(static_cast<size_t>(FList->Count()));
    for (int i = 0; i < FList->Count(); ++i) all[static_cast<size_t>(i)] = i;
    // With everything selected, no single item is current.
    FList->SelectOnly(all);
    FList->SetCurrentIndex(-1);
    viewport()->update();
}

void TlbxThumbGrid::MoveTo(int index) {
    if (!FList || index < 0 || index >= FList->Count()) return;
    FList->SelectOnly({index});
    FList->SetCurrentIndex(index);
    scrollIntoView(index);
    viewport()->update();
}

void TlbxThumbGrid::Invalidate(const QString& path, TCacheKind kind) {
    FProducer.Invalidate(path, kind);
    viewport()->update();
}

void TlbxThumbGrid::ScrollToRow(int row) {
    // QScrollBar clamps the value to its range, so a row past the end scrolls to the bottom.
    verticalScrollBar()->setValue(row * Cell().height());
}

// Scrolls only as far as needed. With cell height 100 and 4 columns, index 9 starts at 200; from
// value 0 in a 250-pixel viewport its bottom at 300 is hidden, so the value becomes 50.
void TlbxThumbGrid::scrollIntoView(int index) {
    if (index < 0) return;
    const int top = (index / FShape.Columns) * Cell().height();
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + Cell().height() > bar->value() + viewport()->height())
        bar->setValue(top + Cell().height() - viewport()->height());
}

int TlbxThumbGrid::firstVisibleRow() const {
    return verticalScrollBar()->value() / std::max(1, Cell().height());
}

// Counts the partly shown row and one more: 250 / 100 + 1 = 3, while VisibleRows gives 2.
int TlbxThumbGrid::visibleRows() const {
    return viewport()->height() / std::max(1, Cell().height()) + 1;
}

// In viewport coordinates: the scroll value is subtracted from the row's top.
QRect TlbxThumbGrid::CellRect(int index) const {
    const QSize cell = Cell();
    const int column = index % FShape.Columns, row = index / FShape.Columns;
    return {column * cell.width(), row * cell.height() - verticalScrollBar()->value(), cell.width(),
            cell.height()};
}

// Returns -1 right of the last column or past the last item. With 100x100 cells and 4 columns,
// point (150, 30) at scroll value 200 is row 2, column 1, index 9.
int TlbxThumbGrid::ItemAt(QPoint point) const {
    const QSize cell = Cell();
    if (!FList || point.x() < 0 || point.y() < 0 || cell.isEmpty()) return -1;
    const int column = point.x() / cell.width();
    const int row = (point.y() + verticalScrollBar()->value()) / cell.height();
    const int index = column + row * FShape.Columns;
    return column < FShape.Columns && index < FList->Count() ? index : -1;
}

void TlbxThumbGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Rebuild(true);
}

void TlbxThumbGrid::scrollContentsBy(int, int dy) {
    // Content moving up (dy < 0) means scrolling down, recorded as 1 for requestVisible's
    // lookahead; a dy of 0 keeps the last direction.
    if (dy != 0) FScrollDirection = dy < 0 ? 1 : -1;
    viewport()->update();
}

void TlbxThumbGrid::paintEvent(QPaintEvent* event) {
    // A blocked paint is remembered so that EndUpdate can repaint.
    if (FBlockDrawing > 0) {
        FSuppressed = true;
        return;
    }
    QPainter painter(viewport());
    // The fill comes before the early return, so an unattached grid, or one mid-rebuild, shows
    // only the grid colour.
    painter.fillRect(event->rect(), FColours.Grid);
    if (!FList || FRebuilding) return;
    const QSize cell = Cell();
    // Paints only the rows meeting the dirty rectangle: top 0 to bottom 249 at value 200 with cell
    // height 100 covers rows 2 to 4.
    const int first = (event->rect().top() + verticalScrollBar()->value()) / cell.height();
    const int last = (event->rect().bottom() + verticalScrollBar()->value()) / cell.height();
    for (int row = first; row <= last; ++row)
        for (int column = 0; column < FShape.Columns; ++column) {
            const int index = column + row * FShape.Columns;
            // Past the last item the row ends, and every later row breaks at once.
            if (index >= FList->Count()) break;
            paintCell(painter, index, CellRect(index));
        }
    requestVisible();
}

void TlbxThumbGrid::requestVisible() {
    // Filename mode shows no thumbnails and asks for none.
    if (FCell.Type == tdtFilename || !FList) return;
    const int perScreen = FShape.Columns * visibleRows();
    const int first = firstVisibleRow() * FShape.Columns;
    QStringList paths;
    const auto add = [&](int from, int to) {
        for (int i = std::max(from, 0); i < std::min(to, FList->Count()); ++i)
            paths << FList->PathAt(i);
    };
    add(first, first + perScreen);
    // A screenful ahead in the direction of the last scroll, once the one in view is complete:
    // asked earlier, its jobs would run beside the last of the screen's and finish first.
    const bool complete = std::all_of(paths.cbegin(), paths.cend(), [&](const QString& path) {
        return FProducer.Thumb(path).has_value();
    });
    // Once the screen is complete, the lookahead follows FScrollDirection: the next screenful
    // after a scroll down, otherwise the previous one, nearest first.
    if (complete && FScrollDirection > 0)
        add(first + perScreen, first + 2 * perScreen);
    else if (complete)
        for (int i = first - 1; i >= std::max(first - perScreen, 0); --i) paths << FList->PathAt(i);
    // The paths carry the current generation.
    FProducer.Request(paths, FGeneration);
}

void TlbxThumbGrid::paintCell(QPainter& painter, int index, const QRect& cell) {
    // Frames and text are placed inside the cell shrunk by CellMargin on every side.
    const int p = CellMargin(FCell);
    const QRect inner = cell.adjusted(p, p, -p, -p);
    const bool current = FList->CurrentIndex() == index;
    const bool selected = FList->IsSelected(index);
    painter.fillRect(cell, FColours.Grid);
    paintFrames(painter, inner, selected, current);
    const QString path = FList->PathAt(index);
    painter.setPen(selected ? FColours.HighlightText : FColours.WindowText);
    paintCaption(painter, inner, path);
    if (FCell.Type != tdtFilename) paintThumb(painter, inner, path);
}

// Large-icon frames get their four corner pixels repainted in the grid colour. The early return
// gives the current cell the dark outline but no bevel. A selected cell is bevelled sunken (black
// top and left), an unselected button cell raised (light top and left).
void TlbxThumbGrid::paintFrames(QPainter& painter, const QRect& inner, bool selected,
                                bool current) {
    const bool large = FCell.Type == tdtLargeIcon;
    const bool buttons =
        FCell.Type == tdtIconInfo || (FCell.ThumbButtons && FCell.Type != tdtFilename);
    const auto resetCorners = [&](const QRect& r) {
        if (!large) return;
        painter.setPen(FColours.Grid);
        for (QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            painter.drawPoint(corner);
    };
    if (current && FHighlightCurrentCell) {
        const QRect outside = inner.adjusted(-1, -1, 1, 1);
        painter.setPen(FColours.DarkShadow);
        // Shrunk by 1 because a stroked QRect covers its size plus the pen width.
        painter.drawRect(outside.adjusted(0, 0, -1, -1));
        resetCorners(outside);
    }
    painter.fillRect(inner, selected ? (buttons ? FColours.ButtonShadow : FColours.Highlight)
                                     : (buttons ? FColours.ButtonFace : FColours.Grid));
    if ((!selected && !buttons) || current) return;
    painter.setPen(selected ? QColor(Qt::black) : QColor(239, 239, 239));
    painter.drawLine(inner.bottomLeft(), inner.topLeft());
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.setPen(selected ? QColor(222, 222, 222) : QColor(153, 153, 153));
    painter.drawLine(inner.topRight(), inner.bottomRight());
    painter.drawLine(inner.bottomRight(), inner.bottomLeft());
    resetCorners(inner);
}

QString TlbxThumbGrid::captionOf(const QString& path) const {
    const QFileInfo file(path);
    // completeBaseName drops only the last suffix, so photo.old.jpg shows as photo.old.
    return FHideFileExtensions ? file.completeBaseName() : file.fileName();
}

QString TlbxThumbGrid::dimensionsOf(const QString& path) {
    // A handler takes precedence; without one, a missing file or a cache miss gives an empty line.
    if (OnGetDimensions) return OnGetDimensions(path);
    // Without a handler, only what the jobs found: the paint never reads a header.
    const std::optional<TFileStamp> stamp = RegularFileStamp(path);
    if (!stamp) return {};
    return FProducer.Dimensions().Lookup(path, stamp->MTime).value_or(QString());
}

void TlbxThumbGrid::paintCaption(QPainter& painter, const QRect& inner, const QString& path) {
    const int t = FMetric.TextHeight;
    const int limit = CaptionWidthLimit(FCell);
    const auto text = [&](const QString& s) { return ShortenCaption(s, limit, FMetric.Width); };
    // Each text is clipped to a rectangle one pixel wider than its measured width.
    const auto draw = [&](int x, int y, const QString& s) {
        painter.drawText(QRect(x, y, FMetric.Width(s) + 1, t), Qt::AlignLeft | Qt::AlignTop, s);
    };
    const int right = inner.left() + inner.width() - 3;
    const auto rightAligned = [&](int y, const QString& s) {
        draw(std::max(right - FMetric.Width(s), inner.left() + 3), y, s);
    };
    // Icon info stacks the name, dimensions and size right-aligned at 3, t + 6 and 2t + 9 below
    // the top, so 3, 19 and 35 for t = 13; small icons get no text.
    switch (FCell.Type) {
    case tdtLargeIcon: {
        const QString s = text(captionOf(path));
        const int x = inner.left() + (inner.width() - FMetric.Width(s)) / 2;
        // Centred at the bottom, but a caption wider than the cell never starts left of
        // inner.left() + 3.
        draw(std::max(x, inner.left() + 3), inner.top() + inner.height() - t - 3, s);
        break;
    }
    case tdtIconInfo: {
        const std::optional<TFileStamp> stamp = RegularFileStamp(path);
        rightAligned(inner.top() + 3, text(captionOf(path)));
        rightAligned(inner.top() + t + 6, text(dimensionsOf(path)));
        rightAligned(inner.top() + 2 * t + 9, stamp ? FileSizeText(stamp->Size) : QString());
        break;
    }
    case tdtFilename:
        draw(inner.left() + 2, inner.top() + 2, text(captionOf(path)));
        break;
    case tdtSmallIcon:
        break;
    }
}

void TlbxThumbGrid::paintThumb(QPainter& painter, const QRect& inner, const QString& path) {
    const bool large = FCell.Type == tdtLargeIcon;
    const QSize box = large ? QSize(FCell.ThumbnailWidth, FCell.ThumbnailHeight)
                            : QSize(FCell.ThumbnailWidth / 2, FCell.ThumbnailHeight / 2);
    const QPoint origin =
        large ? inner.topLeft() + QPoint(2, 2)
              : QPoint(inner.left() + 3, inner.top() + (inner.height() - box.height()) / 2);
    const std::optional<TRingThumb> thumb = FProducer.Thumb(path);
    if (!thumb || thumb->Thumb.isNull()) return; // an empty box until the job answers
    const QSize fitted = FitIntoBox(thumb->Thumb.size(), box);
    const QRect target(
        origin + QPoint(FitOffset(fitted, box).width(), FitOffset(fitted, box).height()), fitted);
    painter.drawImage(target, thumb->Thumb);
    // A failed thumbnail is drawn without the shadow.
    if (thumb->Failed) return;
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    // Two grey lines below and two to the right form the shadow, starting 2 pixels in from the
    // left and the top.
    for (int k = 1; k <= 2; ++k) {
        const int below = target.bottom() + k, beside = target.right() + k;
        painter.drawLine(target.left() + 2, below, beside, below);
        painter.drawLine(beside, target.top() + 2, beside, below);
    }
}

namespace {
// Any button other than right and middle counts as left.
TThumbButton buttonOf(const QMouseEvent& event) {
    switch (event.button()) {
    case Qt::RightButton:
        return TThumbButton::Right;
    case Qt::MiddleButton:
        return TThumbButton::Middle;
    default:
        return TThumbButton::Left;
    }
}

// Only Shift and Ctrl are passed on; Alt and the other modifiers are dropped.
TThumbModifiers keysOf(Qt::KeyboardModifiers modifiers) {
    TThumbModifiers keys;
    if (modifiers & Qt::ShiftModifier) keys |= TThumbModifier::Shift;
    if (modifiers & Qt::ControlModifier) keys |= TThumbModifier::Ctrl;
    return keys;
}
} // namespace

void TlbxThumbGrid::mousePressEvent(QMouseEvent* event) {
    if (!FMouse) return;
    const int index = ItemAt(event->position().toPoint());
    // When the mouse model refuses the press, OnNonCellClick runs and no repaint follows.
    if (!FMouse->Press(index, buttonOf(*event), keysOf(event->modifiers()))) {
        if (OnNonCellClick) OnNonCellClick();
        return;
    }
    viewport()->update();
}

void TlbxThumbGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (!FMouse) return;
    // Only a release the model resolves to an item scrolls that item into view and reports the Qt
    // button.
    const std::optional<int> item = FMouse->Release(buttonOf(*event), keysOf(event->modifiers()));
    if (!item) return;
    scrollIntoView(*item);
    viewport()->update();
    if (OnItemMouseUp) OnItemMouseUp(event->button());
}

// Acts as a left click on an item without a mouse event, and reports nothing to OnItemMouseUp.
void TlbxThumbGrid::PressItem(int index, Qt::KeyboardModifiers modifiers) {
    if (!FMouse || !FMouse->Press(index, TThumbButton::Left, keysOf(modifiers))) return;
    if (const std::optional<int> item = FMouse->Release(TThumbButton::Left, keysOf(modifiers)))
        scrollIntoView(*item);
    viewport()->update();
}

// Counts whole rows only, at least 1.
int TlbxThumbGrid::VisibleRows() const {
    return std::max(1, viewport()->height() / std::max(1, Cell().height()));
}

// Cycles 0, 1, 2, 0.
int NextThumbMode(int thumbMode) {
    return (thumbMode + 1) % 3;
}

void ApplyThumbMode(TlbxThumbGrid& grid, int thumbMode) {
    // The display-type change is bracketed by BeginUpdate and EndUpdate(true), so its repaint is
    // left to EndUpdate.
    grid.BeginUpdate();
    grid.SetThumbDisplayType(DisplayTypeForThumbMode(thumbMode));
    grid.EndUpdate(true);
}
