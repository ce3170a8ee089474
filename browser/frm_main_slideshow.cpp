// The main window's slideshow, full screen and hide-all state: the slideshow toolbar, the timer
// armed at the end of each display, and the window covering its screen.

#include "frm_main.h"

#include "main_commands.h"
#include "multishow.h"
#include "pg_image.h"
#include "thumb_grid.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

namespace {

// dofullscreen shows this hint on entering full screen, while the warning flag is set.
const QString FullScreenHintText = QStringLiteral(
    "Just like in normal mode you can hide the Toolbar (Ctrl+T) or the Status Bar (Ctrl+B), "
    "however, by default, separate display settings are stored for Normal and Full-Screen "
    "mode.  If you would prefer to use the same setting in both modes, you can change this in "
    "Options");

// The modifiers are read at the moment of the click. Ctrl turns the slideshow button into a reset.
bool ControlDown() {
    return QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

const char* OrderButton(TSlideOrder order) {
    // Any order other than Reverse or Random maps to "btnssup".
    return order == TSlideOrder::Reverse  ? "btnssdown"
           : order == TSlideOrder::Random ? "btnssrandom"
                                          : "btnssup";
}

} // namespace

void TfrmMain::ConnectSlideshow() {
    // This must run before the other slideshow methods, which dereference FSlideTimer,
    // FDelayTrack, FDelayText and FNameLabel. The timer is single-shot and is armed again after
    // each display.
    FSlideTimer = new QTimer(this);
    FSlideTimer->setSingleShot(true);
    connect(FSlideTimer, &QTimer::timeout, this, [this] { slideshowtimerTimer(); });
    // A QActionGroup is exclusive by default, so checking one order button unchecks the other two.
    auto* orders = new QActionGroup(this);
    for (const char* name : {"btnssdown", "btnssup", "btnssrandom"})
        orders->addAction(FActions.value(name))->setCheckable(true);
    for (const char* name : {"btnssloop", "btnssname", "btnslideshow", "btnmultishow",
                             "mkSlideshow", "mkMultishow", "btnfullscreen", "mkFullScreen"})
        FActions.value(name)->setCheckable(true);
    QToolBar* bar = Toolbar("SlideshowToolbar");
    FDelayTrack = new QSlider(Qt::Horizontal, bar);
    FDelayTrack->setObjectName("DelayTrack");
    // ChangeSlideshowDelay can ask for values outside 0..SlideshowDelayPositions; QSlider clamps
    // them to this range.
    FDelayTrack->setRange(0, SlideshowDelayPositions);
    FDelayTrack->setMaximumWidth(120);
    FDelayText = new QLineEdit(bar);
    FDelayText->setObjectName("DelayText");
    FDelayText->setReadOnly(true);
    FDelayText->setMaximumWidth(60);
    bar->addWidget(FDelayTrack);
    bar->addWidget(FDelayText);
    connect(FDelayTrack, &QSlider::valueChanged, this, [this](int) { DelayTrackChange(); });
    // As a child of FImage, the label overlays the picture. It stays hidden until
    // ShowSlideshowName places it.
    FNameLabel = new QLabel(FImage);
    FNameLabel->setObjectName("lblSSName");
    FNameLabel->setStyleSheet("color: red; font-weight: bold; background: transparent;");
    FNameLabel->hide();
}

// The slideshow toolbar and its commands show the options.
void TfrmMain::ShowSlideshowOptions() {
    const TOptions& o = FState.Options;
    FActions.value(OrderButton(SlideOrder()))->setChecked(true);
    FActions.value("btnssloop")->setChecked(o.Flag(TOptionField::Loop));
    FActions.value("btnssname")->setChecked(FState.Settings.ShowSSName);
    // The blocker keeps setValue from running DelayTrackChange, which would write the option back
    // and relabel the status field.
    const QSignalBlocker blocker(FDelayTrack);
    FDelayTrack->setValue(o.Value(TOptionField::SlideshowDelay));
    FDelayText->setText(SlideshowDelayText(FDelayTrack->value()));
}

TSlideOrder TfrmMain::SlideOrder() const {
    return static_cast<TSlideOrder>(FState.Options.Value(TOptionField::SlideshowOrder));
}

void TfrmMain::btnSlideshowClick(const TCommand&) {
    if (ControlDown()) return ResetSlideshowOptions();
    // A click while a multishow runs starts a single show, because ActivateSlideshow stops the
    // running one first.
    if (FSlideRunning && !FMultiShow)
        StopSlideshow();
    else
        ActivateSlideshow(false);
}

void TfrmMain::btnMultiShowClick(const TCommand&) {
    if (FSlideRunning && FMultiShow)
        StopSlideshow();
    else
        ActivateSlideshow(true);
}

void TfrmMain::ResetSlideshowOptions() {
    // These are the defaults: forward order, looping, the default delay and no name label.
    FState.Options.SetValue(TOptionField::SlideshowOrder, int(TSlideOrder::Forward));
    FState.Options.SetFlag(TOptionField::Loop, true);
    FState.Options.SetValue(TOptionField::SlideshowDelay, SlideshowDefaultDelay);
    FState.Settings.ShowSSName = false;
    ShowSlideshowOptions();
    ShowSlideshowButtons();
}

void TfrmMain::SlideshowOrderClick(const TCommand& sender) {
    const QString name = sender.Name;
    const TSlideOrder order = name == "btnssdown"     ? TSlideOrder::Reverse
                              : name == "btnssrandom" ? TSlideOrder::Random
                                                      : TSlideOrder::Forward;
    FState.Options.SetValue(TOptionField::SlideshowOrder, int(order));
    // FRound restarts just as it does when a show starts.
    FRound.Restart();
    ShowSlideshowOptions();
}

void TfrmMain::btnssloopClick(const TCommand&) {
    FState.Options.SetFlag(TOptionField::Loop, !FState.Options.Flag(TOptionField::Loop));
    ShowSlideshowOptions();
}

void TfrmMain::BtnssnameClick(const TCommand&) {
    FState.Settings.ShowSSName = !FState.Settings.ShowSSName;
    ShowSlideshowOptions();
    // The label is hidden at once; ShowSlideshowName will not place it again until the setting is
    // back on.
    if (!FState.Settings.ShowSSName) FNameLabel->hide();
}

void TfrmMain::DelayTrackChange() {
    FState.Options.SetValue(TOptionField::SlideshowDelay, FDelayTrack->value());
    FDelayText->setText(SlideshowDelayText(FDelayTrack->value()));
    // While a show runs, the status field mirrors the delay text.
    if (FSlideRunning) FSelectLabel->setText(FDelayText->text());
}

// ',' and '.' and the wheel during a show: one track position down or up.
void TfrmMain::ChangeSlideshowDelay(int positions) {
    // At either end of the track, the clamped value does not change, so no valueChanged fires and
    // nothing else happens.
    FDelayTrack->setValue(FDelayTrack->value() + positions);
}

void TfrmMain::ShowSlideshowButtons() {
    for (const char* name : {"btnslideshow", "mkSlideshow"})
        FActions.value(name)->setChecked(FSlideRunning && !FMultiShow);
    for (const char* name : {"btnmultishow", "mkMultishow"})
        FActions.value(name)->setChecked(FSlideRunning && FMultiShow);
}

void TfrmMain::ActivateSlideshow(bool multi) {
    // Stopping first runs StopSlideshow's cleanup (multishow canvas, hide-all, timer) before a
    // switch between single and multi.
    if (FSlideRunning) StopSlideshow();
    // With an empty list no show starts. The buttons are re-synced because clicking a checkable
    // action has already toggled it.
    if (CurrentList().Count() == 0) return ShowSlideshowButtons();
    FSlideRunning = true;
    FMultiShow = multi;
    // FMultiRebuild makes the first cell load rebuild the canvas.
    FMultiRebuild = multi;
    ShowSlideshowButtons();
    ApplyBars();
    if (FState.Settings.FullScreenSlideshow && !FScreenModel.HideAll())
        FShowEnteredHideAll = FScreenModel.SetHideAll(true);
    FRound.Restart();
    InhibitScreenSaver(true);
    FSelectLabel->setText(SlideshowDelayText(FDelayTrack->value()));
    // If a load is already running, the first step is left to the timer armed when that display
    // ends.
    if (!FState.Display.Loading) slideshowtimerTimer();
}

void TfrmMain::StopSlideshow() {
    if (!FSlideRunning) return;
    FSlideRunning = false;
    FSlideTimer->stop();
    FNameLabel->hide();
    // A load still in flight is cancelled, so it cannot start another step.
    if (FState.Display.Loading) FLoadJob.Cancel();
    if (std::exchange(FShowEnteredHideAll, false)) FScreenModel.SetHideAll(false);
    if (FMultiShow) {
        hidemultiss();
        // The multishow canvas goes away, and the current file is loaded again into the normal
        // view.
        ShowImage(true, true);
    }
    // The screen saver stays inhibited while the window remains full screen.
    InhibitScreenSaver(FScreenModel.FullScreen());
    ShowSlideshowButtons();
    ApplyBars();
    doselectstatus();
}

void TfrmMain::slideshowtimerTimer() {
    // Stopping first means a direct call, as from ActivateSlideshow, leaves no pending timeout
    // that would step twice.
    FSlideTimer->stop();
    if (!FSlideRunning) return;
    TFileListModel& list = CurrentList();
    // SlideshowStep takes the order, the loop flag, the current index and the paths, along with
    // FRound and FRandom. A step with Stop set ends the show.
    const TSlideStep step = SlideshowStep(
        {SlideOrder(), FState.Options.Flag(TOptionField::Loop), list.CurrentIndex(), list.Paths()},
        FRound, FRandom);
    if (step.Stop) return StopSlideshow();
    // FDirection is 0 for random, -1 for reverse and 1 for forward.
    FDirection = SlideOrder() == TSlideOrder::Random    ? 0
                 : SlideOrder() == TSlideOrder::Reverse ? -1
                                                        : 1;
    // The grid moves only when the step lands on another index.
    if (step.Index != list.CurrentIndex()) FFileBox->MoveTo(step.Index);
    ShowImage(true, false);
    // Nothing to load (the same picture again): the next step still comes.
    if (!FState.Display.Loading) RestartSlideshowTimer();
}

void TfrmMain::RestartSlideshowTimer() {
    // The interval comes from the track position, and the timer is armed only while a show runs.
    if (FSlideRunning) FSlideTimer->start(SlideshowInterval(FDelayTrack->value()));
}

// The file name in red at the top of the picture, when it fits.
void TfrmMain::ShowSlideshowName(const QString& file) {
    FNameLabel->hide();
    const QSize area = ImagePanelSize();
    // In zoom mode, the picture's size is scaled by the zoom percent. Otherwise it is the size
    // imagesize fits into the panel.
    const QSize shown = FState.Display.ZoomMode
                            ? ZoomedSize(FPictureSize, FState.Display.ZoomPercent)
                            : ::imagesize(FPictureSize, area, FState.Display.ShrinkThisLoad,
                                          FState.Options.Flag(TOptionField::Stretch))
                                  .Size;
    // The label is never placed when the shown picture is 30 px high or less.
    if (!FSlideRunning || !FState.Settings.ShowSSName || shown.height() <= 30) return;
    const bool full = FScreenModel.FullScreen();
    // Example: a picture 400 wide in an 800-wide panel, not full screen, gives a 400-wide label at
    // x = (800 − 400) / 2 = 200.
    const int width = full ? area.width() : std::min(shown.width(), area.width());
    FNameLabel->setText(QFileInfo(file).fileName());
    // A name wider than that width leaves the label hidden.
    if (FNameLabel->sizeHint().width() > width) return;
    // The top is 18 px in full screen, otherwise a fiftieth of the shown height; for example, 500
    // gives 10.
    const int top = full ? 18 : shown.height() / 50;
    FNameLabel->setGeometry((area.width() - width) / 2, top, width,
                            FNameLabel->sizeHint().height());
    FNameLabel->setAlignment(Qt::AlignCenter);
    FNameLabel->show();
    FNameLabel->raise();
}

void TfrmMain::FullScreenbtnClick(const TCommand&) {
    dofullscreen(!FScreenModel.FullScreen());
}

void TfrmMain::dofullscreen(bool on) {
    // When SetFullScreen returns false, only the buttons are re-synced, since the click has
    // already toggled the checkable actions. No hint appears then.
    if (!FScreenModel.SetFullScreen(on)) return ShowScreenButtons();
    if (on && FState.Warnings.WarningFullScreen)
        FState.Warnings.WarningFullScreen =
            showwarning("Full Screen Mode", FullScreenHintText, true);
}

void TfrmMain::dohideall(bool on) {
    FScreenModel.SetHideAll(on);
}

void TfrmMain::ShowScreenButtons() {
    for (const char* name : {"btnfullscreen", "mkFullScreen"})
        FActions.value(name)->setChecked(FScreenModel.FullScreen());
    // Thumb mode cannot be switched while the window is full screen.
    FActions.value("btnthumbmode")->setEnabled(!FScreenModel.FullScreen());
}

bool TfrmMain::ListEmpty() const {
    // The const_cast is needed only because CurrentList is not a const method.
    return const_cast<TfrmMain*>(this)->CurrentList().Count() == 0;
}

void TfrmMain::ShowFullScreen(bool savePlacement) {
    const TRearrangeScope scope(*this);
    FPointer.SetActive(true);
    // With savePlacement false, the placement saved earlier is kept for ShowNormalScreen.
    if (savePlacement) FNormalPlacement = {normalGeometry(), isMaximized()};
    // The window handle moves to the screen under the window's centre before showFullScreen, so
    // the window fills that monitor.
    if (QScreen* screen = QGuiApplication::screenAt(geometry().center()); screen && windowHandle())
        windowHandle()->setScreen(screen);
    FLeft->hide();
    // In full screen the left panel is hidden and the image and grid are never swapped.
    PlaceImageAndGrid(false);
    FImage->setFrameShape(QFrame::NoFrame);
    showFullScreen();
    // Without a window manager to apply the state, the window covers the screen itself.
    if (const QScreen* screen = QGuiApplication::screenAt(geometry().center()))
        setGeometry(screen->geometry());
    InhibitScreenSaver(true);
}

void TfrmMain::ShowNormalScreen() {
    // Before the hourglass: the hidden pointer is the override cursor below it.
    FPointer.SetActive(false);
    const TRearrangeScope scope(*this);
    FLeft->show();
    // The swap follows the layout again on the way back.
    PlaceImageAndGrid(LayoutArrangement(FLayout).ImageAndGridSwapped);
    FImage->setFrameShape(QFrame::StyledPanel);
    if (FNormalPlacement.Maximised) {
        showMaximized();
    } else {
        showNormal();
        // The saved geometry is applied only for a window that was not maximised, and it is moved
        // onto a screen that still exists.
        setGeometry(OnPresentScreen(FNormalPlacement.Geometry));
    }
    if (!FSlideRunning) InhibitScreenSaver(false);
    const int current = CurrentList().CurrentIndex();
    // The grid scrolls back to the current item, if there is one.
    if (current >= 0) FFileBox->MoveTo(current);
    FFileBox->setFocus();
}

// A placement on a monitor that is gone moves onto the primary screen.
QRect TfrmMain::OnPresentScreen(const QRect& placement) const {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(placement)) return placement;
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    // Example: a 1600×1000 placement on a 1280×1024 primary screen lands at its top-left as
    // 1280×1000.
    return QRect(primary.topLeft(), placement.size().boundedTo(primary.size()));
}

void TfrmMain::StatesChanged() {
    // The buttons, bars, image layout and status field are all refreshed after any screen-state
    // change.
    ShowScreenButtons();
    ApplyBars();
    ImagePanelResized();
    doselectstatus();
}

// Not while a menu or a question is open.
bool TfrmMain::PointerMayHide() {
    // Otherwise the blank cursor would also cover an open menu or dialog.
    return !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

// Scoped override cursors nest inside this one, so the blank cursor is the top one again
// whenever the pointer comes back.
void TfrmMain::HidePointer(bool hidden) {
    // Each hide pushes one override cursor and each show pops one, so calls must come in pairs.
    if (hidden)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TfrmMain::InhibitScreenSaver(bool on) {
    FScreenSaver.Set(on);
}

// A double click on the slideshow toolbar stops the show; on an item of the list, it toggles
// full screen; on the picture, it toggles hide-all.
bool TfrmMain::FilterDoubleClick(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    // The thumbnail window shares FFileBox's viewport, so it is asked first. While it is open, a
    // double click on an item closes it instead of toggling full screen.
    if (FilterThumbViewDoubleClick(watched, event)) return true;
    if (watched == FFileBox->viewport()) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A double click on empty grid space is left to the grid.
        if (FFileBox->ItemAt(at) < 0) return false;
        dofullscreen(!FScreenModel.FullScreen());
        return true;
    }
    if (watched == Toolbar("SlideshowToolbar")) {
        StopSlideshow();
        return true;
    }
    if (watched != FImage->viewport() && watched != &FImage->PicBox()) return false;
    dohideall(!FScreenModel.HideAll());
    return true;
}

// The next cell of the grid for this load; false when the canvas has no room for one.
bool TfrmMain::MultishowCellLoad(TDisplayLoadRequest& request) {
    // The first cell load after ActivateSlideshow rebuilds the canvas.
    if (FMultiRebuild) RebuildMultiCanvas();
    const TSettings& s = FState.Settings;
    const std::optional<QRect> cell =
        MultishowCell(FNextCell, s.SSMultiVert, s.SSMultiHorz, FMultiCanvas->contentsRect().size());
    FNextCell = NextMultishowCell(FNextCell, s.SSMultiVert, s.SSMultiHorz);
    if (!cell) return false;
    FLoadingCell = *cell;
    request.Cell = cell->size();
    // The background is 0 unless the background colour override is set.
    request.Background = s.OverrideBGColor ? s.BGColor : 0;
    return true;
}

// A canvas of the image area's size over it; the next picture goes into the first cell.
void TfrmMain::RebuildMultiCanvas() {
    FMultiRebuild = false;
    // The cell count starts again at 1.
    FNextCell = 1;
    if (!FMultiCanvas) {
        // The canvas is created on the first rebuild and reused after that.
        FMultiCanvas = new TPGImage(FImage->parentWidget());
        FMultiCanvas->setObjectName("MultiCanvas");
        FMultiCanvas->setFrameShape(QFrame::NoFrame);
        FMultiCanvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FMultiCanvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    FImage->SetPixelGraphic(nullptr);
    // The main image is cleared, and NoImage records that nothing is shown there.
    FState.Display.NoImage = true;
    FMultiCanvas->setParent(FImage->parentWidget());
    // On every rebuild the canvas is re-parented and placed over FImage's current geometry, so it
    // follows layout changes.
    FMultiCanvas->setGeometry(FImage->geometry());
    const QSize size = FMultiCanvas->contentsRect().size();
    // With an empty size, the canvas gets no picture and is not shown.
    if (size.isEmpty()) return;
    const TSettings& s = FState.Settings;
    // The canvas starts as an image of its own size filled with the background.
    FMultiCanvas->AdoptPixelGraphic(FilledImage(size, s.OverrideBGColor ? s.BGColor : 0));
    FMultiCanvas->show();
    FMultiCanvas->raise();
}

void TfrmMain::MultishowCellLoaded(const QRect& at, const TPixelGraphic& cell) {
    // Cells that arrive after the canvas is hidden, as after StopSlideshow, are dropped.
    if (!FMultiCanvas || !FMultiCanvas->isVisible()) return;
    TPixelGraphic* canvas = FMultiCanvas->PixelGraphic();
    if (!canvas) return;
    // The whole cell is copied with its top-left corner at the cell's top-left, and then Changed
    // is called.
    canvas->CopyRect(at.left(), at.top(), cell, 0, 0, cell.Height(), cell.Width());
    canvas->Changed();
}

void TfrmMain::hidemultiss() {
    if (!FMultiCanvas) return;
    FMultiCanvas->hide();
    // Only the picture is released; the widget is kept for the next multishow.
    FMultiCanvas->SetPixelGraphic(nullptr);
}
