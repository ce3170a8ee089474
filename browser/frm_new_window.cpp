/*
 * Runs one image window: a TPGImage viewer with a toolbar and a right-click menu, set up from the
 * main window's settings. It either copies the main window's decoded picture or decodes its file
 * on a TJobOwner worker. Progress and finish come back through customEvent, which passes the
 * finished job to LoadFinished. FLoading is the shared guard: while it is set, zoom() refuses, a
 * close becomes a cancel, and zoom-factor changes leave the caption alone. Commands that concern
 * other windows or the program go out through TImageWindowHost.
 */
#include "frm_new_window.h"

#include "main_window_services.h"
#include "pg_image.h"
#include "pg_qt_view.h"
#include "prompter.h"
#include "thumb_maker.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>

#include <cmath>

namespace {

using namespace ImageWindowTexts;

// Read at click time: Ctrl on a zoom button switches to the matching fit instead of a zoom step.
bool ControlHeld() {
    return QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

// The percentages offered in the popup's Zoom submenu.
constexpr int PresetZooms[] = {10, 25, 50, 100, 200};

} // namespace

// With no parent the window is top level. Everything is built here, but the picture arrives only
// in dostart; FCreating stays true until dostart ends.
Tfrmnewwindow::Tfrmnewwindow(TMainWindowServices& services, TImageWindowHost& host,
                             TDisplayLoader loader)
    : QMainWindow(nullptr, Qt::Window), FServices(services), FHost(host),
      FLoader(std::move(loader)) {
    FormCreate();
}

Tfrmnewwindow::~Tfrmnewwindow() {
    FJobs.StopAll(); // the job ends before the window it reports to
}

void Tfrmnewwindow::FormCreate() {
    // An accepted close deletes the window, which clears the main window's QPointers to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("frmnewwindow");
    FImage = new TPGImage(this);
    FImage->setObjectName("PGImage");
    FImage->setFrameShape(QFrame::NoFrame);
    // A small picture's window is as small as the picture, not as its scroll bars.
    FImage->setMinimumSize(1, 1);
    FImage->SetCenter(true);
    setCentralWidget(FImage);
    CreateToolbar();
    CreatePopup();
    // While the window is being created or is loading, zoom changes come from setup, so they are
    // ignored. Otherwise the factor is rounded to a percent: for example, 0.333 becomes 33.
    FImage->OnZoomFactorChange = [this](TPGImage&) {
        if (FCreating || FLoading) return;
        FZoom = static_cast<int>(std::lround(FImage->ZoomFactor() * 100));
        ShowZoomCaption();
    };
    FImage->PicBoxOnDblClick = [this](TPicBox&) { mkThinBorderClick(); };
    FImage->OnDblClick = [this](TPGImage&) { mkThinBorderClick(); };
    // The filters send wheel events to eventFilter before the scroll area can scroll with them.
    for (QObject* target :
         {static_cast<QObject*>(FImage->viewport()), static_cast<QObject*>(&FImage->PicBox())})
        target->installEventFilter(this);
}

void Tfrmnewwindow::CreateToolbar() {
    FToolbar = addToolBar("ImageWindowToolbar");
    FToolbar->setObjectName("ImageWindowToolbar");
    auto add = [this](const char* name, const char* icon, const QString& hint, auto handler) {
        // The button text is the first two space-separated words of the hint. "Zoom In [+]
        // Ctrl+Click: Stretch to Fit" shows "Zoom In"; the whole hint becomes the tooltip.
        QAction* action = FToolbar->addAction(QIcon::fromTheme(icon), hint.section(u' ', 0, 1));
        action->setObjectName(name);
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add("btnMain", "go-home", "Main Window [Shift+W]", [this] { FHost.ShowMainWindow(); });
    add("btnPrevWindow", "go-up", "Previous Window [Up]", [this] { FHost.NextImageWindow(false); });
    add("btnNextWindow", "go-down", "Next Window [Down]", [this] { FHost.NextImageWindow(true); });
    add("btnRandomWindow", "media-playlist-shuffle", "Randomly select Window [*]",
        [this] { FHost.RandomImageWindow(); });
    add("btnZoomIn", "zoom-in", "Zoom In [+]  Ctrl+Click: Stretch to Fit", [this] {
        if (ControlHeld()) return mkstretchClick();
        zoom(true);
    });
    add("btnZoomOut", "zoom-out", "Zoom Out [-]  Ctrl+Click: Shrink to Fit", [this] {
        if (ControlHeld()) return mkShrinkClick();
        zoom(false);
    });
    add("btnThinBorder", "view-restore",
        "Simple Window: Hides Toolbar and reduces size of caption bar",
        [this] { mkThinBorderClick(); });
    add("btnDefault", "document-save", "Saves current Window settings as the default",
        [this] { mkdefaultClick(); });
    add("BtnBookmark", "bookmark-new", "Add this file to your current Favorite Files list [B]",
        [this] { BtnBookmarkClick(); });
    add("btnAddAll", "bookmark-new-list", "Adds all image windows to the current Favorites list",
        [this] { FHost.AddWindowsToFavorites(); });
    add("btnFileInfo", "document-properties", "Show information on this file",
        [this] { btnFileInfoClick(); });
    // Printing comes with the print dialogs; until then the button has no handler.
    FPrintAction = FToolbar->addAction(QIcon::fromTheme("document-print"), "Print");
    FPrintAction->setObjectName("Printbtn");
    FPrintAction->setToolTip("Print the current image  [Ctrl+P]");
    FPrintAction->setEnabled(false);
    add("btnClose", "window-close", "Closes this image Window [F4]", [this] { close(); });
    add("btnCloseAll", "window-close", "Closes all Image Windows [Ctrl+W]",
        [this] { FHost.CloseAllImageWindows(); });
    FCancelAction = add("btnCancelLoad", "process-stop", "Cancels Image loading [0]",
                        [this] { puCancelLoadClick(); });
    // Hidden until a load starts. dothreadload shows it and EndLoad hides it again.
    FCancelAction->setVisible(false);
}

void Tfrmnewwindow::CreatePopup() {
    FPopup = new QMenu(this);
    QMenu* zoomMenu = FPopup->addMenu("Zoom");
    for (const int percent : PresetZooms)
        connect(zoomMenu->addAction(QStringLiteral("%1%").arg(percent)), &QAction::triggered, this,
                [this, percent] { specialzoom(percent); });
    connect(zoomMenu->addAction("Custom.."), &QAction::triggered, this,
            [this] { mkCustomClick(); });
    connect(FPopup->addAction("Shrink to Fit"), &QAction::triggered, this,
            [this] { mkShrinkClick(); });
    connect(FPopup->addAction("Stretch to Fit"), &QAction::triggered, this,
            [this] { mkstretchClick(); });
    connect(FPopup->addAction("Simple Window"), &QAction::triggered, this,
            [this] { mkThinBorderClick(); });
    // One popup serves both the viewer and its picture box.
    FImage->SetPopupMenu(FPopup);
    FImage->SetPicBoxPopupMenu(FPopup);
}

void Tfrmnewwindow::dostart(TImageWindowStart start) {
    try {
        FFile = start.File;
        const TSettings& s = FServices.Settings();
        TWarningFlags& warnings = FServices.Warnings();
        // The warning shows only while its flag is set, and showwarning's result becomes the
        // flag's new value.
        if (warnings.WarningNewWindow)
            warnings.WarningNewWindow = FServices.showwarning(SizeHintHeading, SizeHint(), true);
        FStretch = s.NewWindowStretch;
        FShrink = s.NewWindowShrink;
        FThin = s.ThinBorder;
        // With the override, only the low 24 bits of BGColor are used; otherwise the background is
        // dark blue (0,0,128).
        FImage->SetColor(s.OverrideBGColor ? QColor::fromRgb(PGToQRgb(s.BGColor & 0xFFFFFF))
                                           : QColor(0, 0, 128));
        setWindowTitle(Caption(QFileInfo(FFile).fileName()));
        // The border goes first: setWindowFlags must be done before the window is sized and shown.
        ApplyBorder();
        ApplySize(start);
        // The display mode is set before the load starts, because dothreadload sends the viewport
        // size as the load area.
        UpdateImageDisplay();
        if (!start.Picture) {
            dothreadload();
        } else {
            try {
                auto copy = std::make_unique<TPixelGraphic>();
                // The picture is copied into one the window owns, so later changes in the main
                // window leave it alone.
                copy->Assign(start.Picture);
                FImage->AdoptPixelGraphic(std::move(copy));
            } catch (const std::exception&) {
                Fail(AssignFailed);
                return;
            }
            FLoading = false;
            ShowWindow();
        }
    } catch (const std::exception&) {
        Fail(StartFailed);
    }
    FCreating = false;
}

// A simple window has a tool window's border and no toolbar.
void Tfrmnewwindow::ApplyBorder() {
    const bool shown = isVisible();
    // Changing window flags hides a visible widget, so it is shown again.
    setWindowFlags(FThin ? Qt::Tool : Qt::Window);
    FToolbar->setVisible(!FThin);
    if (shown) show();
}

void Tfrmnewwindow::ApplySize(const TImageWindowStart& start) {
    const TSettings& s = FServices.Settings();
    TImageWindowSizeInput in;
    if (start.Picture) in.Picture = {start.Picture->Width(), start.Picture->Height()};
    in.FastFactor = start.FastFactor;
    in.LoadFromFile = !start.Picture;
    in.FullSize = s.NewWindowFullSize;
    in.NewWindowHeight = s.NewWindowHeight;
    in.NewWindowWidth = s.NewWindowWidth;
    in.ToolbarHeight = FToolbar->sizeHint().height();
    in.ThinBorder = FThin;
    // The room for the window is the screen's free area less the frame estimate. The window goes
    // to that area's top-left corner. Only the Sized kind resizes; Maximised takes effect when
    // ShowWindow runs.
    in.Room = start.Available.size() - start.FrameExtra;
    const TImageWindowSize size = ImageWindowSize(in);
    move(start.Available.topLeft());
    FMaximised = size.Kind == TImageWindowSizeKind::Maximised;
    if (size.Kind == TImageWindowSizeKind::Sized) resize(size.Client);
}

void Tfrmnewwindow::ShowWindow() {
    if (FMaximised)
        showMaximized();
    else
        show();
}

// The decode runs on the worker into a picture of its own; the window adopts it from the
// job's final event.
void Tfrmnewwindow::dothreadload() {
    setWindowTitle(Pending);
    // FLoading is cleared first so that close() is accepted rather than turned into a cancel.
    if (FFile.isEmpty()) {
        FLoading = false;
        close();
        return;
    }
    ShowWindow();
    // The size is fixed while loading. EndLoad lifts the limit with a minimum of 0 and a maximum
    // of QWIDGETSIZE_MAX.
    setFixedSize(size());
    setCursor(Qt::BusyCursor);
    FCancelAction->setVisible(true);
    FCancel.Start();
    TDisplayLoadRequest request;
    request.Path = FFile;
    request.JpegPath = IsJpegName(FFile);
    // Taken after ShowWindow, so it is the size after layout.
    request.Area = FImage->viewport()->size();
    request.Shrink = FShrink;
    try {
        FJob = FJobs.Submit(
            [loader = FLoader, request](TJobContext& context) { return loader(request, context); });
    } catch (const std::exception&) {
        Fail(ThreadFailed);
    }
}

void Tfrmnewwindow::customEvent(QEvent* event) {
    if (event->type() == TJobProgressEvent::EventType()) {
        const auto* progress = static_cast<TJobProgressEvent*>(event);
        // Events are matched by job id, so those from an earlier job are ignored. Progress after a
        // cancel, when FLoading is already false, leaves the caption alone.
        if (progress->JobId() == FJob.Id() && FLoading)
            setWindowTitle(LoadingCaption(progress->Percent()));
        return;
    }
    if (event->type() == TJobFinishedEvent::EventType()) {
        auto* finished = static_cast<TJobFinishedEvent*>(event);
        if (finished->JobId() == FJob.Id()) LoadFinished(*finished);
        return;
    }
    QMainWindow::customEvent(event);
}

void Tfrmnewwindow::LoadFinished(TJobFinishedEvent& event) {
    // EndLoad runs first and puts back the plain caption. A Failed job then replaces it with the
    // error caption.
    EndLoad();
    TDisplayLoaded* loaded = event.Result<TDisplayLoaded>();
    switch (event.State()) {
    case TJobState::Done:
        if (loaded) {
            // A Done job with no result leaves the viewer empty.
            FImage->AdoptPixelGraphic(std::move(loaded->Picture));
            UpdateImageDisplay();
        }
        break;
    case TJobState::Cancelled:
        // FLoading is already false, so this close is accepted and the window is deleted.
        close();
        break;
    case TJobState::Failed:
        setWindowTitle(LoadErrorCaption(FFile));
        Fail(LoadFailed);
        break;
    }
}

// Ends a load, whichever way it went.
void Tfrmnewwindow::EndLoad() {
    // This can run twice for one load: once from a cancel that ends it at once, and again when the
    // job's finished event arrives.
    FLoading = false;
    unsetCursor();
    FCancelAction->setVisible(false);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowTitle(Caption(QFileInfo(FFile).fileName()));
}

void Tfrmnewwindow::Fail(const QString& message) {
    FServices.Prompter().Message(TPromptKind::Error, message);
    // FLoading is cleared before close() so the close is not turned into a cancel.
    FLoading = false;
    close();
}

void Tfrmnewwindow::puCancelLoadClick() {
    if (!FLoading) return;
    FJob.Cancel();
    // When FCancel.Request() returns true the load ends now. Otherwise it ends when the job's
    // finished event arrives.
    if (FCancel.Request()) EndLoad();
}

void Tfrmnewwindow::closeEvent(QCloseEvent* event) {
    // While loading, a close only cancels and the window stays; the Cancelled finished event
    // closes it later.
    if (FLoading) {
        puCancelLoadClick();
        event->ignore();
        return;
    }
    event->accept();
}

void Tfrmnewwindow::CloseNow() {
    // The jobs are stopped first; then FLoading is cleared so closeEvent accepts the close.
    FJobs.StopAll();
    FLoading = false;
    close();
}

void Tfrmnewwindow::UpdateImageDisplay() {
    const TImageWindowDisplay display = ImageWindowDisplay(FStretch, FShrink);
    FImage->SetStretch(display.Stretch);
    if (display.ZoomOne) {
        // A one-to-one display also resets the stored percent, so later zoom steps start from 100.
        FZoom = 100;
        FImage->SetZoomFactor(1);
    }
    const Qt::ScrollBarPolicy bars =
        display.ScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    FImage->setHorizontalScrollBarPolicy(bars);
    FImage->setVerticalScrollBarPolicy(bars);
}

void Tfrmnewwindow::ShowZoomCaption() {
    setWindowTitle(ZoomCaption(QFileInfo(FFile).fileName(), FZoom));
}

void Tfrmnewwindow::zoom(bool in) {
    const TPixelGraphic* picture = FImage->PixelGraphic();
    if (!picture || FLoading) return;
    // Leaving a fit, the steps start from the scale shown.
    if (FShrink || FStretch)
        FZoom = std::max(1, static_cast<int>(std::lround(FImage->ActualZoomFactor() * 100)));
    FShrink = FStretch = false;
    const std::optional<int> next =
        in ? ImageWindowZoomIn(FZoom, ZoomCap({picture->Width(), picture->Height()}))
           : ImageWindowZoomOut(FZoom);
    // When there is no further step, the current percent is applied again, which still ends the
    // fit.
    specialzoom(next.value_or(FZoom));
}

void Tfrmnewwindow::specialzoom(int percent) {
    FShrink = FStretch = false;
    FZoom = percent;
    // Any explicit zoom leaves both fits, keeps the aspect ratio and lets scroll bars appear.
    FImage->SetStretch(sZoomKAR);
    FImage->SetZoomFactor(percent / 100.0L);
    FImage->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FImage->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ShowZoomCaption();
}

void Tfrmnewwindow::mkCustomClick() {
    const TPixelGraphic* picture = FImage->PixelGraphic();
    if (!picture) return;
    const int percent = FHost.AskZoom(FZoom, this);
    // AskZoom returns -1 on Cancel, so only positive answers are applied. Answers above ZoomCap
    // for this picture's size are lowered to it.
    if (percent > 0) specialzoom(std::min(percent, ZoomCap({picture->Width(), picture->Height()})));
}

void Tfrmnewwindow::mkShrinkClick() {
    // The shrink and stretch flags toggle separately; ImageWindowDisplay decides what a given pair
    // shows.
    FShrink = !FShrink;
    UpdateImageDisplay();
}

void Tfrmnewwindow::mkstretchClick() {
    FStretch = !FStretch;
    UpdateImageDisplay();
}

void Tfrmnewwindow::mkThinBorderClick() {
    FThin = !FThin;
    // The new border applies at once, and the window is shown again if it was visible.
    ApplyBorder();
}

void Tfrmnewwindow::mkdefaultClick() {
    TSettings& s = FServices.Settings();
    s.NewWindowStretch = FStretch;
    s.NewWindowShrink = FShrink;
    s.ThinBorder = FThin;
    // A height of -1 records a maximised window; the width is stored either way.
    s.NewWindowHeight = isMaximized() ? -1 : height();
    s.NewWindowWidth = width();
}

void Tfrmnewwindow::BtnBookmarkClick() {
    // A file gone from disk gives an error, with a beep only when BeepOnError is set. The
    // favorites stay unchanged.
    if (!QFileInfo::exists(FFile)) {
        FServices.Prompter().Message(TPromptKind::Error, MissingFile(FFile));
        if (FServices.Settings().BeepOnError) QApplication::beep();
        return;
    }
    FHost.AddToFavorites(FFile);
}

void Tfrmnewwindow::btnFileInfoClick() {
    FHost.ShowFileInfo(FFile, this);
}

void Tfrmnewwindow::keyPressEvent(QKeyEvent* event) {
    const TImageWindowKey key = ImageWindowKey(event->key(), event->modifiers());
    // Keys with no image-window command go to QMainWindow.
    if (key.Command == TImageWindowCommand::None) return QMainWindow::keyPressEvent(event);
    RunKey(key);
}

void Tfrmnewwindow::RunKey(const TImageWindowKey& key) {
    using C = TImageWindowCommand;
    switch (key.Command) {
    case C::PreviousImageWindow:
    case C::NextImageWindow:
        return FHost.NextImageWindow(key.Command == C::NextImageWindow);
    case C::AddToFavorites:
        return BtnBookmarkClick();
    case C::FileInfo:
        return btnFileInfoClick();
    case C::Print:
        if (FPrintAction->isEnabled()) FPrintAction->trigger();
        return;
    case C::FullScreenThumbs:
        return FHost.ShowFullScreenThumbs();
    case C::SimpleWindow:
        return mkThinBorderClick();
    case C::NextWindow:
        return FHost.NextWindow();
    case C::MainWindow:
        return FHost.ShowMainWindow();
    case C::CloseAll:
        return FHost.CloseAllImageWindows();
    case C::CancelLoad:
        return puCancelLoadClick();
    case C::RandomWindow:
        return FHost.RandomImageWindow();
    case C::ZoomIn:
    case C::ZoomOut:
        return zoom(key.Command == C::ZoomIn);
    case C::ToggleStretch:
        return mkstretchClick();
    case C::ToggleShrink:
        return mkShrinkClick();
    case C::Close:
        close();
        return;
    case C::MinimiseAll:
        return FHost.MinimiseAll();
    case C::Scroll:
        // The key's offsets are added to the scroll bar positions, and QScrollBar keeps each value
        // within its range.
        FImage->horizontalScrollBar()->setValue(FImage->horizontalScrollBar()->value() +
                                                key.Scroll.x());
        FImage->verticalScrollBar()->setValue(FImage->verticalScrollBar()->value() +
                                              key.Scroll.y());
        return;
    case C::None:
        return;
    }
}

// With the wheel setting on, the wheel moves to the next or previous image window.
bool Tfrmnewwindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !FServices.Settings().UseMouseWheel)
        return QMainWindow::eventFilter(watched, event);
    // FWheel gathers the wheel deltas and returns whole notches. Zero means no move yet. The event
    // is consumed either way, so the wheel never scrolls the picture while the setting is on.
    const int notches = FWheel.Add(static_cast<QWheelEvent*>(event)->angleDelta().y());
    if (notches != 0) FHost.NextImageWindow(WheelStep(notches) > 0);
    return true;
}
