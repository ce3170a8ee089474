// The main window's image area: loading the current item on the worker, fitting and zooming
// it, its labels, the fast and stop buttons and moving through the list.

#include "frm_main.h"

#include "comma_text.h"
#include "display_math.h"
#include "dlg_zoom.h"
#include "main_commands.h"
#include "path_text.h"
#include "pg_image.h"
#include "prefetch.h"
#include "shutdown.h"
#include "thumb_grid.h"
#include "thumb_maker.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>

namespace {

bool ControlHeld() {
    // Reads the modifiers at the moment of the call; the buttons use it for their Ctrl variants.
    return QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

// The description as the file label's hint shows it: its lines, without the marks around it.
QStringList DescriptionLines(QString stored) {
    // ">a,b<" becomes "a,b" before FromCommaText splits it; a mark at only one end is still
    // removed.
    if (stored.startsWith(u'>')) stored.remove(0, 1);
    if (stored.endsWith(u'<')) stored.chop(1);
    return FromCommaText(stored);
}

QString FastText(int factor) {
    // Factor 2 or 4 adds a note to the file label; any other factor, 1 included, adds nothing.
    return factor == 2   ? QStringLiteral("  Fast=Halved.")
           : factor == 4 ? QStringLiteral("  Fast=Quartered.")
                         : QString();
}

} // namespace

void TfrmMain::ConnectDisplay() {
    FActions.value("mkfast")->setCheckable(true);
    // The zoom items are ticked when the menu opens, by TickZoomMenu.
    for (QAction* zoom : FZoomMenu->actions()) zoom->setCheckable(true);
    connect(FZoomMenu, &QMenu::aboutToShow, this, [this] { TickZoomMenu(); });
    ShowStopButton();
    FGifTimer = new QTimer(this);
    connect(FGifTimer, &QTimer::timeout, this, [this] { GIfTimerTimer(); });
    // One filter sees the events of every widget of the window (eventFilter): keys, the wheel,
    // clicks on the status bar, double clicks, the tree and the image area's resizes.
    qApp->installEventFilter(this);
}

void TfrmMain::ShowImage() {
    ShowImage(true, false);
}

void TfrmMain::ShowImage(bool load, bool force) {
    // Nothing is shown before setup ends or while a start file is still pending.
    if (!FState.SetupFinished || !FState.PendingStartFile.isEmpty()) return;
    TDisplayState& d = FState.Display;
    TFileListModel& list = CurrentList();
    // An unforced call for the file already shown does nothing, unless a caller outside the list
    // set the current file.
    if (!force && !d.CurrentFromOutside && list.CurrentIndex() >= 0 &&
        list.CurrentPath() == d.LastShown)
        return;
    if (list.Count() == 0 && !d.CurrentFromOutside) return;
    // During a load the request is only recorded as pending; with CancelOnSelect on, the running
    // load is cancelled as well.
    if (d.Loading) {
        if (FState.Options.Flag(TOptionField::CancelOnSelect)) FLoadJob.Cancel();
        FState.PendingDisplay = true;
        return;
    }
    beginLoad();
    // A file set from outside is used once and the flag cleared; otherwise the list's current path
    // becomes the current file.
    if (!std::exchange(d.CurrentFromOutside, false)) FState.CurrentFile = list.CurrentPath();
    const QString file = FState.CurrentFile;
    if (file.isEmpty() || !QFileInfo::exists(file)) return showMissing(file);
    FImageArea->setCursor(Qt::BusyCursor);
    d.NoImage = false;
    setWindowTitle("Glimmet - " + QFileInfo(file).fileName());
    // Without loading, the title still names the file but the picture is cleared and the load ends
    // as empty.
    if (!load) {
        FImage->SetPixelGraphic(nullptr);
        d.NoImage = true;
        return showok();
    }
    // LastShown is set before the load starts, so a repeated unforced request for the same file is
    // ignored while it loads.
    d.LastShown = file;
    startLoad(file);
    ShowStopButton();
}

void TfrmMain::beginLoad() {
    // Pending changes are handled before anything of the old picture is reset.
    checksavechanges();
    TDisplayState& d = FState.Display;
    // Not after a failed or empty display, nor the first after start-up or a mode change.
    const bool held = std::exchange(d.IncrementalHeld, false) || d.NoImage;
    const int incremental = FState.Options.Value(TOptionField::IncrementalDisplay);
    // Option 2 always loads incrementally, 1 only in a slideshow, 0 never. With option 1, a
    // slideshow running and the previous picture shown, the load is incremental; after a failed
    // load it is not.
    d.Incremental = (incremental == 2 || (incremental == 1 && FSlideRunning)) && !held;
    stopanimgif();
    d.LastShown.clear();
    d.GifFrameCount = 0;
    d.Loading = true;
    d.FastFactor = 1;
    d.ShrinkThisLoad = ShrinkForLoad();
    FState.PendingDisplay = false;
    d.ZoomMode = false;
    FImage->horizontalScrollBar()->setValue(0);
    FImage->verticalScrollBar()->setValue(0);
    // Files queued for deletion are deleted at the start of each load.
    deleteoldfiles(FState.FilesToDelete);
}

void TfrmMain::showMissing(const QString& file) {
    clearcurrfile();
    FFileLabel->setText("Unable to locate file " + file + ".");
    Performbeep();
    showok();
}

bool TfrmMain::ShrinkForLoad() const {
    // Fast with method 1 always shrinks; otherwise the Shrink option decides.
    const bool fastMethodOne =
        FState.Settings.Fast && FState.Options.Value(TOptionField::FastMethod) == 1;
    return fastMethodOne || FState.Options.Flag(TOptionField::Shrink);
}

TDisplayLoadRequest TfrmMain::RequestFor(const QString& file) const {
    // The request is a snapshot of the settings and panel for the worker; Incremental is left as
    // it comes and is set by startLoad only for the load that is displayed.
    TDisplayLoadRequest request;
    request.Path = file;
    request.JpegPath = IsJpegName(file);
    request.Fast = FState.Settings.Fast;
    request.FastMethod = FState.Options.Value(TOptionField::FastMethod);
    request.Area = ImagePanelSize();
    request.Shrink = ShrinkForLoad();
    request.ScreenDepth = FImage->ScreenDepth();
    request.CopySettings = FImage->DisplaySettings();
    request.Stretch = FState.Options.Flag(TOptionField::Stretch);
    return request;
}

TJobHandle TfrmMain::SubmitLoad(const TDisplayLoadRequest& request, int priority) {
    // The loader is copied into the job, so the worker uses that copy; displayed loads run at
    // priority 1 and prefetches at -1.
    return FDisplayJobs.Submit(
        [loader = FLoader, request](TJobContext& context) { return loader(request, context); },
        {0, priority});
}

// A picture decoded ahead is shown at once; one still being decoded ahead becomes the load.
void TfrmMain::startLoad(const QString& file) {
    TDisplayLoadRequest request = RequestFor(file);
    request.Incremental = FState.Display.Incremental;
    if (FSlideRunning && FMultiShow) {
        // When MultishowCellLoad reports nothing to load, the load ends at once.
        if (!MultishowCellLoad(request)) return showok();
        FLoadJob = SubmitLoad(request, 1);
        return;
    }
    // The key includes the file's stamp, so a file that changed since it was prefetched does not
    // match.
    if (const std::optional<TFileStamp> stamp = RegularFileStamp(file)) {
        const TPrefetchKey key = PrefetchKey(request, *stamp);
        // Take removes the picture from the prefetch store.
        if (std::optional<TDisplayLoaded> ready = FPrefetch.Take(key))
            return Displayed(std::move(*ready));
        // A prefetch of the same key that is still running becomes the load and is raised to
        // priority 1; its finish then reaches LoadFinished because FLoadJob now carries its id.
        if (FPrefetchJob && !FPrefetchJob.Outcome() && FPrefetchKey == key) {
            FLoadJob = std::exchange(FPrefetchJob, TJobHandle());
            FLoadJob.SetPriority(1);
            return;
        }
    }
    FLoadJob = SubmitLoad(request, 1);
}

// The next item in the direction of travel, decoded while the shown one is looked at.
void TfrmMain::Prefetch() {
    const TFileListModel& list = CurrentList();
    // The direction comes from the last MoveBy, e.g. current index 4 moving forward gives 5; 0
    // means no direction and nothing is fetched.
    const int next = list.CurrentIndex() + FDirection;
    if (FDirection == 0 || next < 0 || next >= list.Count() || (FSlideRunning && FMultiShow))
        return;
    const TDisplayLoadRequest request = RequestFor(list.PathAt(next));
    const std::optional<TFileStamp> stamp = RegularFileStamp(request.Path);
    if (!stamp) return;
    // Only one prefetch runs at a time: an earlier one is cancelled first.
    FPrefetchJob.Cancel();
    FPrefetchKey = PrefetchKey(request, *stamp);
    FPrefetchJob = SubmitLoad(request, -1);
}

void TfrmMain::PrefetchFinished(TJobFinishedEvent& event) {
    // The handle is cleared whatever happened; only a completed, non-animated result is stored
    // under the key it was fetched for.
    FPrefetchJob = TJobHandle();
    TDisplayLoaded* loaded = event.Result<TDisplayLoaded>();
    // An animation plays from its own compositor: it is decoded when shown.
    if (event.State() == TJobState::Done && loaded && !loaded->Animation)
        FPrefetch.Put(FPrefetchKey, std::move(*loaded));
}

// Stop stays in its place on the toolbar, so the buttons after it never move under the
// pointer; it is enabled while a load or an animation runs.
void TfrmMain::ShowStopButton() {
    FActions.value("btnstop")->setEnabled(FState.Display.Loading || FGif);
}

void TfrmMain::Performbeep() {
    if (FState.Settings.BeepOnError) QApplication::beep();
}

bool TfrmMain::DisplayEvent(QEvent* event) {
    if (event->type() == TJobProgressEvent::EventType()) {
        const auto* progress = static_cast<TJobProgressEvent*>(event);
        // Progress counts only for the current load while it runs; progress of any other job is
        // consumed without effect.
        if (progress->JobId() == FLoadJob.Id() && FState.Display.Loading) {
            FGauge->setValue(progress->Percent());
            FGauge->show();
            if (auto* part = progress->Payload<std::unique_ptr<TPixelGraphic>>()) ShowPart(*part);
        }
        return true;
    }
    if (event->type() != TJobFinishedEvent::EventType()) return false;
    auto* finished = static_cast<TJobFinishedEvent*>(event);
    // A finish matching none of the three jobs, such as one left over from a cancelled load, is
    // consumed without effect; false goes back only for events of other types.
    if (finished->JobId() == FLoadJob.Id() && FState.Display.Loading)
        LoadFinished(*finished);
    else if (finished->JobId() == FGifJob.Id())
        GifFrameEvent(*finished);
    else if (finished->JobId() == FPrefetchJob.Id())
        PrefetchFinished(*finished);
    return true;
}

// An incremental load's picture so far, already at the size it is shown.
void TfrmMain::ShowPart(std::unique_ptr<TPixelGraphic>& part) {
    // Parts are skipped while a multishow cell loads, as is a null part.
    if (!part || !FLoadingCell.isEmpty()) return;
    // A part is drawn fast and unstretched until the finished picture is fitted.
    FImage->SetStretchMode(smFast);
    FImage->SetStretch(sNeverKAR);
    FImage->AdoptPixelGraphic(std::move(part));
}

void TfrmMain::LoadFinished(TJobFinishedEvent& event) {
    // The result is read only for a completed job; a cancelled load is neither loaded nor failed
    // and just clears the picture quietly.
    TDisplayLoaded* loaded =
        event.State() == TJobState::Done ? event.Result<TDisplayLoaded>() : nullptr;
    const bool failed = event.State() == TJobState::Failed;
    // A multishow cell load is drawn into its cell and never replaces the main picture.
    if (const QRect cell = std::exchange(FLoadingCell, QRect()); !cell.isEmpty()) {
        if (loaded) MultishowCellLoaded(cell, *loaded->Picture);
        if (failed) FFileLabel->setText("Error encountered whilst loading this file.");
        return showok();
    }
    if (loaded) return Displayed(std::move(*loaded));
    TDisplayState& d = FState.Display;
    FImage->SetPixelGraphic(nullptr);
    d.NoImage = true;
    d.LastShown.clear();
    const QString file = FState.CurrentFile;
    // A JPEG gets a message naming the file; other formats get a general one.
    if (failed)
        FFileLabel->setText(IsJpegName(file) ? "Error encountered loading file, " + file
                                             : "Error encountered whilst loading this file.");
    showok();
}

void TfrmMain::Displayed(TDisplayLoaded loaded) {
    TDisplayState& d = FState.Display;
    const QString file = FState.CurrentFile;
    d.FastFactor = loaded.FastFactor;
    d.ShrinkThisLoad = loaded.Shrink;
    // The size is read before the picture is moved into the image control; imagesize needs it.
    FPictureSize = {loaded.Picture->Width(), loaded.Picture->Height()};
    FImage->AdoptPixelGraphic(std::move(loaded.Picture));
    FShownFileSize = loaded.FileSize;
    imagesize();
    FImage->OfferDisplayCopy(std::move(loaded.DisplayCopy));
    showLabels(file, loaded.Dimensions);
    ShowSlideshowName(file);
    showok();
    // An animation plays from its own source and takes the place of prefetching the next item.
    if (loaded.Animation)
        doanimgifsupport(std::move(loaded.Animation));
    else
        Prefetch();
}

void TfrmMain::showLabels(const QString& file, const QString& dimensions) {
    const QString size = bytestostr(FShownFileSize, true);
    FFileLabel->setText(" " + file + "  (" + dimensions + ", " + size + ")" +
                        FastText(FState.Display.FastFactor));
    QStringList hint{file, dimensions + ", " + size};
    if (Descriptions().IsOn()) hint += DescriptionLines(Descriptions().ReadDescription(file));
    FFileLabel->setToolTip(hint.join(u'\n'));
}

// Ends a load, whichever way it went.
void TfrmMain::showok() {
    // Every path out of a load, whether success, failure, missing file or cancel, comes here to
    // clear the loading state, the gauge, the busy cursor and the slideshow timer.
    FState.Display.Loading = false;
    FGauge->hide();
    ShowStopButton();
    FImageArea->unsetCursor();
    doselectstatus();
    RestartSlideshowTimer();
}

void TfrmMain::SetDisplayLoader(TDisplayLoader loader) {
    FLoader = std::move(loader);
}

QSize TfrmMain::ImagePanelSize() const {
    // The contents rectangle leaves out the frame of the image control.
    return FImage->contentsRect().size();
}

// Fits the picture to the panel, or shows it at 100 %, and tells the zoom label.
void TfrmMain::imagesize() {
    TDisplayState& d = FState.Display;
    // Nothing is done when no picture is shown or its size is unknown.
    if (d.NoImage || FPictureSize.isEmpty()) return;
    const TImageFit fit = ::imagesize(FPictureSize, ImagePanelSize(), d.ShrinkThisLoad,
                                      FState.Options.Flag(TOptionField::Stretch));
    FImage->SetStretchMode(SmoothedFit(fit, FPictureSize) ? smPrecise : smFast);
    // An actual-size fit is drawn unstretched; every other fit keeps the aspect ratio.
    FImage->SetStretch(fit.Fit != TFit::Actual ? sAlwaysKAR : sNeverKAR);
    SetZoomLabel(fit.Zoom);
}

void TfrmMain::SetZoomLabel(int percent) {
    FState.Display.ZoomPercent = percent;
    FZoomLabel->setText(QStringLiteral("Zoom: %1%").arg(percent));
}

// Shows the picture at the percent, drawn from the picture itself above 100 %.
void TfrmMain::ApplyZoom(int percent) {
    TDisplayState& d = FState.Display;
    if (d.NoImage) return;
    // Zoom mode makes later panel resizes reapply this percent instead of refitting.
    d.ZoomMode = true;
    // Below 100 % the picture is drawn with the precise method, at 100 % and above with the fast
    // one.
    FImage->SetStretchMode(percent < 100 ? smPrecise : smFast);
    FImage->SetStretch(sZoomKAR);
    FImage->SetZoomFactor(percent / 100.0L);
    // The view goes back to the top left corner at each new zoom.
    FImage->horizontalScrollBar()->setValue(0);
    FImage->verticalScrollBar()->setValue(0);
    SetZoomLabel(percent);
}

void TfrmMain::btnzoominClick(const TCommand&) {
    // Ctrl turns the zoom-in button into the Stretch toggle and the zoom-out button into the
    // Shrink toggle.
    if (ControlHeld()) return ToggleFit(TOptionField::Stretch);
    ZoomInStep();
}

void TfrmMain::btnzoomoutClick(const TCommand&) {
    if (ControlHeld()) return ToggleFit(TOptionField::Shrink);
    ZoomOutStep();
}

void TfrmMain::ZoomInStep() {
    // The step up is capped by ZoomCap for the picture's size.
    ApplyZoom(ZoomIn(FState.Display.ZoomPercent, ZoomCap(FPictureSize)));
}

void TfrmMain::ZoomOutStep() {
    ApplyZoom(ZoomOut(FState.Display.ZoomPercent));
}

void TfrmMain::ToggleFit(TOptionField field) {
    const bool on = !FState.Options.Flag(field);
    FState.Options.SetFlag(field, on);
    // Shrink also changes the current load's shrink, and zoom mode ends, so UpdateFitIndicators
    // refits the picture under the new rule.
    if (field == TOptionField::Shrink) FState.Display.ShrinkThisLoad = on;
    FState.Display.ZoomMode = false;
    UpdateFitIndicators();
}

void TfrmMain::mkZoomClick(const TCommand& sender) {
    // The percent is the part of the name after "mkZoom", so "mkZoom200" gives 200.
    ApplyZoom(QString(sender.Name).mid(int(strlen("mkZoom"))).toInt());
}

void TfrmMain::mkCustomClick(const TCommand&) {
    if (FState.Display.NoImage) return;
    int percent = 0;
    {
        // Keys, the animation and any load are stopped only while the dialog is open; the block
        // closes before the zoom is applied.
        const TModalCommand modal(*this);
        percent = AskCustomZoom(FState.Display.ZoomPercent, this);
    }
    // A result of 0 or less applies nothing; larger values are clamped to ZoomCap.
    if (percent > 0) ApplyZoom(std::min(percent, ZoomCap(FPictureSize)));
}

// Ticks the preset of the percent shown, or Custom when it is none of them.
void TfrmMain::TickZoomMenu() {
    bool preset = false;
    for (const TCommand& command : MainCommands()) {
        const QString name = command.Name;
        // mkCustom does not begin with "mkZoom", so the loop skips it; a shown zoom of 150 % that
        // no preset has leaves Custom ticked.
        if (!name.startsWith("mkZoom")) continue;
        const bool shown = name.mid(int(strlen("mkZoom"))).toInt() == FState.Display.ZoomPercent;
        FActions.value(name)->setChecked(shown);
        preset = preset || shown;
    }
    FActions.value("mkCustom")->setChecked(!preset);
}

// The zoom pop-up menu, from the zoom label or the fit indicators.
void TfrmMain::popStretchPopup(const QPoint& at) {
    // The menu lives on the stack, so OnZoomPopup must use it before returning; the zoom items are
    // the same actions as in the View menu.
    QMenu menu(this);
    QAction* shrink = menu.addAction("Shrink to window size");
    shrink->setCheckable(true);
    shrink->setChecked(FState.Options.Flag(TOptionField::Shrink));
    connect(shrink, &QAction::triggered, this, [this] { ToggleFit(TOptionField::Shrink); });
    QAction* stretch = menu.addAction("Stretch to window size");
    stretch->setCheckable(true);
    stretch->setChecked(FState.Options.Flag(TOptionField::Stretch));
    connect(stretch, &QAction::triggered, this, [this] { ToggleFit(TOptionField::Stretch); });
    menu.addSeparator();
    QMenu* zoom = menu.addMenu("Zoom");
    zoom->addActions(FZoomMenu->actions());
    zoom->setEnabled(!FState.Display.NoImage);
    TickZoomMenu();
    if (OnZoomPopup)
        OnZoomPopup(menu);
    else
        menu.exec(at);
}

void TfrmMain::btnFastClick(const TCommand&) {
    TSettings& s = FState.Settings;
    s.Fast = !s.Fast;
    FActions.value("mkfast")->setChecked(s.Fast);
    // The current load's shrink goes back to the Shrink option, since Fast method 1 no longer
    // forces it.
    FState.Display.ShrinkThisLoad = FState.Options.Flag(TOptionField::Shrink);
    FFastLabel->setEnabled(s.Fast);
    // Switching Fast off while a JPEG is shown and no load runs reloads it at full quality.
    if (!s.Fast && !FState.Display.Loading && IsJpegName(FState.Display.LastShown))
        ShowImage(true, true);
}

void TfrmMain::btnstopClick(const TCommand&) {
    // Ctrl cancels the load, ends it and resets everything.
    if (ControlHeld()) {
        FLoadJob.Cancel();
        showok();
        return reseteverything();
    }
    // Otherwise the first case that applies wins: cancel the load, else stop the animation, else
    // reload the shown file.
    if (FState.Display.Loading)
        FLoadJob.Cancel();
    else if (FGifTimer->isActive())
        stopanimgif();
    else
        ShowImage(true, true);
}

void TfrmMain::firstbtnClick(const TCommand& sender) {
    const QString name = sender.Name;
    // First and previous move back, next moves forward, and any other name moves StepToEnd
    // forward.
    const int step = name == "btnfirst"      ? -StepToEnd
                     : name == "btnprevious" ? -1
                     : name == "btnnext"     ? 1
                                             : StepToEnd;
    MoveBy(step);
}

bool TfrmMain::MoveBy(int step) {
    // The direction is recorded for Prefetch before the move.
    FDirection = step > 0 ? 1 : -1;
    TFileListModel& list = CurrentList();
    const TStepResult moved = StepIndex(
        list.CurrentIndex(), step, {list.Count(), false, FState.BrowseMode == BrowseFavorites});
    // The grid moves only when the list is non-empty and the index changes; ShowImage then takes
    // the file from the list's new current item.
    if (list.Count() > 0 && moved.Index != list.CurrentIndex()) FFileBox->MoveTo(moved.Index);
    ShowImage(true, false);
    return moved.BoundReached;
}

void TfrmMain::btnrandomClick(const TCommand&) {
    moverandom(true);
}

void TfrmMain::moverandom(bool display) {
    const std::optional<int> index = RandomIndex(CurrentList().Count(), FRandom);
    // Nothing happens when RandomIndex gives no index.
    if (!index) return;
    FFileBox->MoveTo(*index);
    if (display) ShowImage(true, false);
}

TModalCommand::TModalCommand(TfrmMain& window) : FWindow(window) {
    // Keys are stopped for the lifetime of the object and the destructor gives them back, even
    // when the block ends by an exception.
    FWindow.Keypreparation();
}

TModalCommand::~TModalCommand() {
    FWindow.KeysBack();
}

void TfrmMain::Keypreparation() {
    stopanimgif();
    FKeysOn = false;
    // Any running load is cancelled and the animation stopped while a modal command runs.
    FLoadJob.Cancel();
}

// A resize of the panel fits anew, or applies the zoom again.
void TfrmMain::ImagePanelResized() {
    const TDisplayState& d = FState.Display;
    // A visible multishow canvas is only marked for rebuilding; the single picture is still
    // refitted.
    if (FMultiCanvas && FMultiCanvas->isVisible()) FMultiRebuild = true;
    if (d.NoImage) return;
    if (d.ZoomMode)
        ApplyZoom(d.ZoomPercent);
    else
        imagesize();
}

// A click on the zoom label opens the zoom menu there; on a fit indicator, at the window's
// bottom left corner.
bool TfrmMain::FilterStatusClick(QObject* watched, QEvent* event) {
    // Only presses are handled; a handled press is consumed so the label gets no event.
    if (event->type() != QEvent::MouseButtonPress) return false;
    if (watched == FZoomLabel) {
        popStretchPopup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    if (watched != FShrinkLabel && watched != FStretchLabel) return false;
    // The point lies 10 pixels right of and above the window's bottom left corner.
    popStretchPopup(mapToGlobal(rect().bottomLeft() + QPoint(10, -10)));
    return true;
}
