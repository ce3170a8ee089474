/*
 * Shows a picture in a scroll area: a child TPicBox forwards its Qt events to hook callbacks,
 * which TPGImage wires to its own handlers and then to the user's callbacks. The control owns the
 * picture and places the box with PGArrange according to stretch, zoom and centring, then sets the
 * scroll ranges and offsets to match. When the picture cannot be painted as it is, preparePicture
 * makes a display copy, either at once or as a worker job whose finished and progress events carry
 * a generation number. discardPendingCopy raises that number so late results are dropped. Loading,
 * adopting and copying a picture all release the old one first and end in imageChanged, which
 * recomputes the auto size and rearranges.
 */
#include "pg_image.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWindow>

namespace {

// Answers a hint request for `owner`: its hint when it shows hints (none when the hint is
// empty), else nothing, and the request goes on to the parent.
bool answerHint(QWidget& owner, QEvent& event, bool shows) {
    // Ignoring the event and answering false lets Qt pass the ToolTip request on to the parent
    // widget.
    if (!shows) {
        event.ignore();
        return false;
    }
    // Both callers pass only QEvent::ToolTip events, which Qt delivers as QHelpEvent, so the cast
    // holds.
    const auto& help = static_cast<QHelpEvent&>(event);
    // An empty hint still accepts the event, so the parent shows nothing either, and any hint
    // already on screen is hidden.
    if (owner.toolTip().isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help.globalPos(), owner.toolTip(), &owner, {}, owner.toolTipDuration());
    event.accept();
    return true;
}

} // namespace

TPicBox::TPicBox(QWidget* parent) : QWidget(parent) {
    // Tracking makes move events arrive without a pressed button, so HookMouseMove sees plain
    // hovering too.
    setMouseTracking(true);
    setAcceptDrops(true);
}

bool TPicBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip)
        return answerHint(*this, *event, HookShowsHint && HookShowsHint());
    return QWidget::event(event);
}

void TPicBox::contextMenuEvent(QContextMenuEvent* event) {
    // An unhandled request is ignored so it propagates to the parent's contextMenuEvent.
    if (HookContextMenu && HookContextMenu(*event))
        event->accept();
    else
        event->ignore();
}

void TPicBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (HookPaint) HookPaint(painter);
}

void TPicBox::mousePressEvent(QMouseEvent* event) {
    if (HookMouseDown) HookMouseDown(*event);
}

void TPicBox::mouseMoveEvent(QMouseEvent* event) {
    if (HookMouseMove) HookMouseMove(*event);
}

void TPicBox::mouseReleaseEvent(QMouseEvent* event) {
    if (HookMouseUp) HookMouseUp(*event);
}

void TPicBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (HookDoubleClick) HookDoubleClick(*event);
}

void TPicBox::dragEnterEvent(QDragEnterEvent* event) {
    // Enter is handled as a move, so HookDragOver alone decides acceptance for both.
    dragMoveEvent(event);
}

void TPicBox::dragMoveEvent(QDragMoveEvent* event) {
    // Refused by default; the drag is taken only if the hook accepts the event.
    event->ignore();
    if (HookDragOver) HookDragOver(*event);
}

void TPicBox::dropEvent(QDropEvent* event) {
    // Likewise a drop counts as handled only if HookDrop accepts it.
    event->ignore();
    if (HookDrop) HookDrop(*event);
}

namespace {

// Restores the cursor on every way out of a load.
class THourGlass {
public:
    explicit THourGlass(bool show) : FShown(show) {
        // With show false neither constructor nor destructor touches the cursor, so override
        // pushes and pops always pair up.
        if (FShown) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~THourGlass() {
        if (FShown) QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the override cursor a second time.
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    bool FShown;
};

} // namespace

TPGImage::TPGImage(QWidget* parent)
    : QAbstractScrollArea(parent), FPicBox(new TPicBox(viewport())) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport fills itself fully, so Qt need not erase it before each paint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    FColor = palette().color(QPalette::Window);
    FPicBoxFrameColor = FProgressClockLineColor = palette().color(QPalette::Dark);
    FProgressClockBkColor = palette().color(QPalette::Button);
    // Zero size until the first arrange gives the box its real geometry.
    FPicBox->setGeometry(0, 0, 0, 0);
    FPicBox->HookMouseDown = [this](QMouseEvent& e) {
        picBoxMouseDown(e);
        if (PicBoxOnMouseDown) PicBoxOnMouseDown(*FPicBox, e);
    };
    FPicBox->HookMouseMove = [this](QMouseEvent& e) {
        picBoxMouseMove(e);
        if (PicBoxOnMouseMove) PicBoxOnMouseMove(*FPicBox, e);
    };
    FPicBox->HookMouseUp = [this](QMouseEvent& e) {
        // On release the user's callback runs before the internal handler, the reverse of press
        // and move.
        if (PicBoxOnMouseUp) PicBoxOnMouseUp(*FPicBox, e);
        picBoxMouseUp(e);
    };
    FPicBox->HookDoubleClick = [this](QMouseEvent&) {
        if (PicBoxOnDblClick) PicBoxOnDblClick(*FPicBox);
    };
    FPicBox->HookDragOver = [this](QDragMoveEvent& e) {
        if (PicBoxOnDragOver) PicBoxOnDragOver(*FPicBox, e);
    };
    FPicBox->HookDrop = [this](QDropEvent& e) {
        if (PicBoxOnDragDrop) PicBoxOnDragDrop(*FPicBox, e);
    };
    FPicBox->HookShowsHint = [this] { return PicBoxShowHint(); };
    FPicBox->HookContextMenu = [this](QContextMenuEvent& e) {
        // Returning false leaves the event ignored, so the control's own menu can answer it.
        if (!FPicBoxPopupMenu) return false;
        FPicBoxPopupMenu->popup(e.globalPos());
        return true;
    };
    FPicBox->HookPaint = [this](QPainter& painter) {
        paintSelection(painter);
        if (PicBoxOnPaint) PicBoxOnPaint(*FPicBox, painter);
    };
    // The resize reaches resizeEvent, which runs the first arrangement.
    resize(100, 100);
}

TPGImage::~TPGImage() {
    // Waits for any display job, so none is still running while members are destroyed.
    stopWorker();
}

// ---- image life cycle ----

void TPGImage::hookImage(TPixelGraphic& image, bool withChange) {
    image.OnProgressStart = [this](TPixelGraphic& sender) {
        if (OnPixelGraphicProgressStart) OnPixelGraphicProgressStart(sender);
    };
    image.OnProgress = [this](TPixelGraphic& sender, int step, int max, bool& abort) {
        if (OnPixelGraphicProgress) OnPixelGraphicProgress(sender, step, max, abort);
    };
    image.OnProgressEnd = [this](TPixelGraphic& sender) {
        if (OnPixelGraphicProgressEnd) OnPixelGraphicProgressEnd(sender);
    };
    // LoadFromFile passes false while reading, so changes during the load do not call imageChanged
    // before FImage holds the picture.
    if (withChange) image.OnChange = [this](TPixelGraphic&) { imageChanged(); };
}

void TPGImage::releaseImage() {
    discardPendingCopy();
    FPreview.reset();
    FPreviewView = {};
    FImage.reset();
    FImageView = {};
    // With a threaded copy kept, the old display copy stays on screen, only marked outdated, until
    // the new one arrives.
    if (FKeepOldPaintPixelGraphic && FUseThread) {
        FPaintOutdated = true;
    } else {
        FPaint.reset();
        FPaintView = {};
    }
}

void TPGImage::replaceImage(std::unique_ptr<TPixelGraphic> image) {
    releaseImage();
    if (image) hookImage(*image, true);
    FImage = std::move(image);
    imageChanged();
}

void TPGImage::LoadFromFile(const std::filesystem::path& FileName, int ImageIndex) {
    // Cleared first, so a load that throws leaves the name empty.
    FFileName.clear();
    THourGlass hourGlass(FShowHourGlass);
    releaseImage();
    // A path with no file name part leaves the control empty but still records that path.
    if (!FileName.filename().empty()) {
        auto image = std::make_unique<TPixelGraphic>();
        image->SetReadWarningAction(FReadWarningAction);
        image->SetBackGroundColor(FBackGroundColor);
        hookImage(*image, false);
        try {
            image->LoadFromFile(FileName, ImageIndex);
        } catch (...) {
            // FImage was already released, so this reports the empty control before the exception
            // goes on.
            imageChanged();
            throw;
        }
        hookImage(*image, true);
        FImage = std::move(image);
    }
    FFileName = FileName;
    imageChanged();
}

void TPGImage::SaveToFile(const std::filesystem::path& FileName) {
    // Waits for any display job before the picture is written.
    stopWorker();
    if (!FImage) throw EPGEmpty(PGLangStr(msgIsEmpty, "PixelGraphic"));
    FImage->SetSaveColorResWarningAction(FSaveColorResWarningAction);
    FImage->SaveToFile(FileName);
    FFileName = FileName;
}

TPixelGraphic* TPGImage::PixelGraphic() {
    // Stopped first because the caller may change the picture it gets back.
    stopWorker();
    return FImage.get();
}

void TPGImage::SetPixelGraphic(const TPixelGraphic* Image) {
    std::unique_ptr<TPixelGraphic> copy;
    // A null Image leaves the control empty; otherwise the caller keeps its own picture and the
    // control holds a copy.
    if (Image) {
        copy = std::make_unique<TPixelGraphic>();
        copy->Assign(Image);
    }
    replaceImage(std::move(copy));
}

void TPGImage::AdoptPixelGraphic(std::unique_ptr<TPixelGraphic> Image) {
    replaceImage(std::move(Image));
}

void TPGImage::OfferDisplayCopy(TPGDisplayCopy Copy) {
    const int bw = FBox.Width(), bh = FBox.Height();
    // A copy made elsewhere is taken only if it matches the current settings, depth and box size
    // and a copy is still needed; otherwise it is dropped silently.
    if (!Copy.Picture || !FImage || Copy.Settings != FSettings || Copy.Depth != ScreenDepth() ||
        Copy.BoxWidth != bw || Copy.BoxHeight != bh ||
        !PGDisplayCopyNeeded(FImage.get(), FSettings, ScreenDepth(), bw, bh, true))
        return;
    discardPendingCopy();
    // Recording the size keeps PGOutdatedBySize from outdating this copy at the next paint.
    FLastCopyWidth = bw, FLastCopyHeight = bh;
    FPaintOutdated = false;
    FWorkerCancelled = false;
    completeCopy(std::move(Copy.Picture));
}

void TPGImage::stopWorker() {
    // Cancel and then Wait, so the worker has stopped when this returns.
    FCopyJob.Cancel();
    FCopyJob.Wait();
    // A copy already done is on its way; a posted event delivers it.
    if (FAwaitingCopy && FCopyJob.Outcome() != TJobState::Done) {
        FAwaitingCopy = false;
        // This flag makes preparePicture start a new job even though the copy is not marked
        // outdated.
        FWorkerCancelled = true;
        viewport()->update(); // the next paint starts it again
    }
}

void TPGImage::discardPendingCopy() {
    stopWorker();
    // Finished and progress events carrying an older generation are ignored in event, so no
    // discarded job can install its copy.
    ++FGeneration;
    FAwaitingCopy = false;
}

void TPGImage::imageChanged() {
    discardPendingCopy();
    FImageWidth = FImage ? FImage->Width() : 0;
    FImageHeight = FImage ? FImage->Height() : 0;
    int w = 0, h = 0;
    // PGAutoSize works out the control size for the picture within FLimits, allowing for the
    // border and scroll bars.
    PGAutoSize(FImageWidth, FImageHeight, border(), FLimits, ScrollBarSize(), w, h);
    if (OnNewAutoSize) OnNewAutoSize(*this, w, h);
    FPaintOutdated = true;
    // Without AutoSize, or when the size already fits, a plain rearrange is enough; otherwise the
    // control resizes and FBox is cleared so the box is always moved.
    if (!FAutoSize || (w == width() && h == height())) {
        arrange(false);
    } else {
        resize(w, h);
        FBox = {};
        arrange(true);
    }
    const TPGRect old = SelectionPicBoxRect();
    // The selection frame is redrawn because the picture under it changed.
    if (FSelection) invalidateFrame(old);
    if (OnSelectionChange) OnSelectionChange(*this);
    if (OnPixelGraphicChange) OnPixelGraphicChange(*this);
}

// ---- arrangement ----

TPGScrollBarSize TPGImage::ScrollBarSize() const {
    // An explicit size wins; otherwise both bars take the style's scroll bar extent.
    if (FScrollBarSize) return *FScrollBarSize;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {extent, extent};
}

void TPGImage::SetScrollBarSize(std::optional<TPGScrollBarSize> size) {
    FScrollBarSize = size;
    arrange(true);
}

void TPGImage::arrange(bool force) {
    TPGArrangeInput in;
    in.ImageWidth = FImageWidth, in.ImageHeight = FImageHeight;
    in.ControlWidth = width(), in.ControlHeight = height(), in.Border = border();
    in.Stretch = FStretch, in.ZoomFactor = FZoomFactor, in.Center = FCenter;
    in.Bars = ScrollBarSize();
    const TPGArrangement a = PGArrange(in);
    FArrangedSize = size();
    // Without a picture there is no scale to report.
    if (FImageWidth > 0 && FImageHeight > 0 && a.Zoom != FActualZoomFactor) {
        FActualZoomFactor = a.Zoom;
        if (OnZoomFactorChange) OnZoomFactorChange(*this);
    }
    // The box moves only when needed, so an ordinary rearrange keeps the user's scroll position.
    if (boxNeedsMove(a, force)) moveBox(a);
    viewport()->update();
}

// The client area once the scroll bars that centring counted are there; Qt shows them only
// after the ranges are set.
QSize TPGImage::centredClient(const TPGArrangement& a) const {
    const TPGScrollBarSize bars = ScrollBarSize();
    return {width() - 2 * border() - (a.VertBar ? bars.VScrollWidth : 0),
            height() - 2 * border() - (a.HorzBar ? bars.HScrollHeight : 0)};
}

bool TPGImage::boxNeedsMove(const TPGArrangement& a, bool force) const {
    // A change of box size always needs a move.
    if (FBox.Width() != a.Width || FBox.Height() != a.Height) return true;
    // Same size and not forced: the current placement stays.
    if (!FRearrangeAlways && !force) return false;
    const int h = horizontalScrollBar()->value(), v = verticalScrollBar()->value();
    if (FBox.Left - h != a.X || FBox.Top - v != a.Y) return true;
    // Without centring the scroll offsets must be zero.
    if (!FCenter) return h != 0 || v != 0;
    const QSize client = centredClient(a);
    // Centred, each shown bar must sit at half the overflow: a box 1000 wide in a client 600 wide
    // needs value 200.
    return (a.HorzBar && h != (a.Width - client.width()) / 2) ||
           (a.VertBar && v != (a.Height - client.height()) / 2);
}

void TPGImage::moveBox(const TPGArrangement& a) {
    FBox = {a.X, a.Y, a.X + a.Width, a.Y + a.Height};
    // Offsets go to zero before the ranges change; centring then sets them inside the new ranges.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    // The computed client is used because Qt has not shown the bars yet.
    updateScrollRanges(centredClient(a));
    if (FCenter) {
        const QSize client = centredClient(a);
        if (a.HorzBar) horizontalScrollBar()->setValue((a.Width - client.width()) / 2);
        if (a.VertBar) verticalScrollBar()->setValue((a.Height - client.height()) / 2);
    }
    placeBox();
}

void TPGImage::updateScrollRanges(QSize client) {
    // The maximum is how far the box reaches beyond the client, never negative: Right 1000 and
    // client 600 give 0..400.
    horizontalScrollBar()->setRange(0, std::max(0, FBox.Right - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, FBox.Bottom - client.height()));
    // One page step scrolls by one visible width or height.
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setPageStep(client.height());
    placeBox();
}

void TPGImage::placeBox() {
    // The box follows the scroll offsets through clientBox.
    FPicBox->setGeometry(ToQRect(clientBox()));
}

TPGRect TPGImage::clientBox() const {
    const int h = horizontalScrollBar()->value(), v = verticalScrollBar()->value();
    return {FBox.Left - h, FBox.Top - v, FBox.Right - h, FBox.Bottom - v};
}

bool TPGImage::canScroll() const {
    const QSize client = viewport()->size();
    // Overflow alone is not enough; the bar must be shown, which AutoScroll off prevents.
    return (FBox.Width() > client.width() && horizontalScrollBar()->isVisible()) ||
           (FBox.Height() > client.height() && verticalScrollBar()->isVisible());
}

void TPGImage::resizeEvent(QResizeEvent*) {
    // FArrangedSize is recorded in arrange; a real size change rearranges fully, while the same
    // size only refreshes the ranges from the viewport.
    if (size() != FArrangedSize) {
        FBox = {};
        arrange(true);
    } else {
        updateScrollRanges(viewport()->size());
    }
}

void TPGImage::scrollContentsBy(int, int) {
    // Scrolling moves the child box rather than scrolling pixels.
    placeBox();
    viewport()->update();
}

void TPGImage::setLimit(int& field, int value) {
    field = value;
    // With AutoSize the limits change the control size, so the whole change path runs.
    if (FAutoSize) imageChanged();
}

void TPGImage::SetStretch(TStretch v) {
    FStretch = v;
    arrange(true);
}

void TPGImage::SetZoomFactor(long double v) {
    // An unchanged zoom skips the forced rearrange.
    if (v == FZoomFactor) return;
    FZoomFactor = v;
    arrange(true);
}

void TPGImage::SetCenter(bool v) {
    FCenter = v;
    arrange(true);
}

void TPGImage::SetAutoSize(bool v) {
    FAutoSize = v;
    imageChanged();
}

void TPGImage::SetAutoScroll(bool v) {
    FAutoScroll = v;
    // Without AutoScroll the bars are never shown.
    const auto policy = v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

// ---- display copy ----

int TPGImage::ScreenDepth() const {
    // A positive FScreenDepth overrides the screen; with no screen, 32 is assumed.
    if (FScreenDepth > 0) return FScreenDepth;
    const QScreen* s = screen();
    return s ? s->depth() : 32;
}

void TPGImage::SetScreenDepth(int depth) {
    FScreenDepth = depth;
    // The depth decides the display copy, so it is remade at the next paint.
    FPaintOutdated = true;
    viewport()->update();
}

void TPGImage::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // A move to a screen of another depth outdates the display copy.
    QWindow* w = window()->windowHandle();
    // Connects once per window handle; a later show of the same window adds no second connection.
    if (!w || w == FWatchedWindow) return;
    FWatchedWindow = w;
    connect(w, &QWindow::screenChanged, this, [this](QScreen*) {
        FPaintOutdated = true;
        viewport()->update();
    });
}

void TPGImage::SetUseThread(bool v) {
    FUseThread = v;
    stopWorker();
    FPaintOutdated = true;
    viewport()->update();
}

void TPGImage::SetPalette8BitSys24BitGraphic(TPalette8BitSys24BitGraphic v) {
    if (v < pBlackWhite || v > pOptimized252Sys16)
        throw EPixelGraphic(PGLangStr(msgInvalidValue, "Palette8BitSys24BitGraphic"));
    rebuildWith(FSettings.Palette8BitSys24BitGraphic, v);
}

void TPGImage::SetPalette8BitSys8BitGraphic(TPalette8BitSys8BitGraphic v) {
    if (v < pBlackWhite || v > pSource)
        throw EPixelGraphic(PGLangStr(msgInvalidValue, "Palette8BitSys8BitGraphic"));
    rebuildWith(FSettings.Palette8BitSys8BitGraphic, v);
}

void TPGImage::SetPreviewPicture(std::unique_ptr<TPixelGraphic> Picture) {
    // An empty picture counts as no preview.
    FPreview = Picture && !Picture->Empty() ? std::move(Picture) : nullptr;
    FPreviewView = FPreview ? TPGQtView(*FPreview) : TPGQtView();
    viewport()->update();
}

const TPGQtView* TPGImage::preparePicture() {
    // Nothing to paint without a picture.
    if (!FImage || FImage->Empty()) return nullptr;
    const int bw = FBox.Width(), bh = FBox.Height();
    // Once set, outdated stays set; a change of box size against the last requested size also
    // outdates the copy.
    FPaintOutdated =
        FPaintOutdated || PGOutdatedBySize(FSettings, bw, bh, FLastCopyWidth, FLastCopyHeight);
    const bool needed =
        PGDisplayCopyNeeded(FImage.get(), FSettings, ScreenDepth(), bw, bh, FPaintOutdated);
    const bool keep = FKeepOldPaintPixelGraphic && FUseThread;
    // The copy is dropped when no longer needed, or when outdated and not kept on screen while the
    // new one is made.
    if (FPaint && (!needed || (FPaintOutdated && !keep))) {
        discardPendingCopy();
        FPaint.reset();
        FPaintView = {};
    }
    if (!needed) {
        if (FAwaitingCopy) discardPendingCopy(); // its copy would be thrown away
        // The view is rebuilt only when it no longer matches the picture.
        if (!FImageView.Matches(*FImage)) FImageView = TPGQtView(*FImage);
        return &FImageView;
    }
    // A job starts when the copy is outdated, or when a cancelled job left no copy.
    if (FPaintOutdated || (!FPaint && FWorkerCancelled)) startWorker();
    // Null means there is nothing to paint yet.
    return FPaint ? &FPaintView : nullptr;
}

void TPGImage::startWorker() {
    discardPendingCopy();
    if (!(FKeepOldPaintPixelGraphic && FUseThread)) FPaint.reset(), FPaintView = {};
    FStage = 1, FPercent = 0;
    // The handle is reset first, so if preparing throws, a later Cancel and Wait have no job to
    // act on.
    FCopyJob = {};
    TPGDisplayJob job;
    try {
        job = PGPrepareDisplayJob(*FImage, FSettings, ScreenDepth(), FBox.Width(), FBox.Height());
    } catch (const std::exception&) {
        return; // painting goes on with what there is
    }
    // The requested size is what PGOutdatedBySize compares the box against later.
    FLastCopyWidth = job.RequestedWidth, FLastCopyHeight = job.RequestedHeight;
    FPaintOutdated = false;
    FWorkerCancelled = false;
    // Set for the synchronous run too; completeCopy clears it.
    FAwaitingCopy = true;
    if (!FUseThread) {
        // Run at once on this thread; the progress callback never asks to stop.
        completeCopy(PGRunDisplayJob(job, [](int, int, int) { return false; }));
        return;
    }
    FCopyJob = FJobs.Submit(
        [job = std::move(job)](TJobContext& context) mutable {
            return PGRunDisplayJobOnWorker(job, context.StopToken(), [&](int stage, int percent) {
                context.Progress(stage, percent);
            });
        },
        {.Generation = FGeneration});
}

void TPGImage::completeCopy(std::unique_ptr<TPixelGraphic> copy) {
    FAwaitingCopy = false;
    // No copy leaves whatever is shown now.
    if (!copy) return;
    FPaint.reset();
    FPaintView = {};
    if (FSettings.ReduceOnLoad) {
        // From now on the picture is kept only in its reduced form.
        stopWorker();
        // The reduced copy becomes the picture and gets the change hook; imageChanged is not
        // called here.
        FImage = std::move(copy);
        FImageView = {};
        hookImage(*FImage, true);
    } else {
        FPaint = std::move(copy);
        FPaintView = TPGQtView(*FPaint);
    }
    viewport()->update();
}

bool TPGImage::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) return answerHint(*this, *event, ShowHint());
    if (event->type() == TJobFinishedEvent::EventType()) {
        auto* e = static_cast<TJobFinishedEvent*>(event);
        // Stale or unwanted results are still swallowed, so they never reach the base class.
        if (e->Generation() != FGeneration || !FAwaitingCopy) return true;
        if (auto* copy = e->Result<std::unique_ptr<TPixelGraphic>>()) {
            completeCopy(std::move(*copy));
        } else if (e->State() == TJobState::Failed) {
            // The placeholder stays until something outdates the copy; trying again at once
            // would fail again. A kept copy may be of another picture.
            FAwaitingCopy = false;
            FPaint.reset();
            FPaintView = {};
            viewport()->update();
        }
        return true;
    }
    if (event->type() == TJobProgressEvent::EventType()) {
        auto* e = static_cast<TJobProgressEvent*>(event);
        if (e->Generation() == FGeneration) {
            // Only the current job's progress is shown; the repaint draws the new stage and
            // percent.
            FStage = e->Stage(), FPercent = e->Percent();
            viewport()->update();
        }
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// ---- picture box properties ----

void TPGImage::SetPicBoxColor(const QColor& c) {
    FPicBoxColor = c;
    // An explicit colour ends taking the parent's colour.
    FPicBoxParentColor = false;
    viewport()->update();
}

void TPGImage::SetPicBoxParentColor(bool v) {
    FPicBoxParentColor = v;
    viewport()->update();
}

void TPGImage::SetPicBoxCursor(const QCursor& c) {
    FPicBoxCursor = c;
    FPicBox->setCursor(c);
}

void TPGImage::SetPicBoxHint(const QString& hint) {
    FPicBoxHint = hint;
    FPicBox->setToolTip(hint);
}

void TPGImage::SetPicBoxShowHint(bool v) {
    FPicBoxShowHint = v;
    // An explicit value ends inheriting from the parent.
    FPicBoxParentShowHint = false;
}

void TPGImage::SetPicBoxPopupMenu(QMenu* menu) {
    FPicBoxPopupMenu = menu;
}

// ---- the control's own hints and pop-up menu ----

bool TPGImage::ShowHint() const {
    if (!FParentShowHint) return FShowHint;
    // Inheriting walks up the ancestors; the first with a valid ShowHint property decides, and
    // none gives false.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (const QVariant v = w->property("ShowHint"); v.isValid()) return v.toBool();
    return false;
}

void TPGImage::SetShowHint(bool v) {
    FShowHint = v;
    // An explicit value ends inheriting from the parent.
    FParentShowHint = false;
}

// A request the picture box did not answer arrives here too: without a menu of its own the
// box offers the control's.
void TPGImage::contextMenuEvent(QContextMenuEvent* event) {
    if (!FPopupMenu) {
        // Without a menu the event is ignored so the parent may answer it.
        event->ignore();
        return;
    }
    FPopupMenu->popup(event->globalPos());
    event->accept();
}
