// The main window's GIF animation: each frame is composed on the worker while the one before it
// shows, and taken at the tick.

#include "frm_main.h"

#include "gif_compose.h"
#include "gif_timing.h"
#include "pg_image.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

namespace {

const QString GifHintText = QStringLiteral(
    "You can change the animation speed of this GIF by using the '.' and ',' keys.  If you "
    "have the default options set then Glimmet will remember your preferred animation speed "
    "for this file (if it differs from the default).");

} // namespace

void TfrmMain::doanimgifsupport(std::shared_ptr<TGifCompositor> animation) {
    FState.Display.GifFrameCount = animation->FrameCount();
    // After the load has ended, so the hint's own event loop finds the window at rest.
    if (FState.Warnings.WarningGIFAnim && !FSlideRunning)
        QTimer::singleShot(0, this, [this] {
            if (FState.Warnings.WarningGIFAnim)
                FState.Warnings.WarningGIFAnim =
                    showwarning("GIF Animation Speed", GifHintText, true);
        });
    // The current file may change before the animation stops: its speed is kept under its own.
    FGifFile = FState.CurrentFile;
    FGifInterval =
        ReadGifInterval(FFolders.whereisdata(), FGifFile, FState.Settings.AnimGIFDefault);
    FGif = std::move(animation);
    FGifNext.reset();
    FGifTickWaiting = false;
    ComposeNextFrame();
    FGifTimer->start(FGifInterval);
    ShowStopButton();
}

void TfrmMain::ComposeNextFrame() {
    FGifJob = FDisplayJobs.Submit([gif = FGif](TJobContext&) { return gif->Next(); });
}

void TfrmMain::GIfTimerTimer() {
    if (FState.Display.Loading || !FGif) return;
    if (!FGifNext) {
        FGifTickWaiting = true; // shown as soon as it is composed
        return;
    }
    FImage->AdoptPixelGraphic(std::move(FGifNext));
    ComposeNextFrame();
}

void TfrmMain::GifFrameEvent(TJobFinishedEvent& event) {
    if (!FGif) return;
    auto* frame = event.Result<std::unique_ptr<TPixelGraphic>>();
    if (event.State() != TJobState::Done || !frame || !*frame) {
        stopanimgif();
        return;
    }
    FGifNext = std::move(*frame);
    if (std::exchange(FGifTickWaiting, false)) GIfTimerTimer();
}

void TfrmMain::stopanimgif() {
    if (!FGif) return;
    FGifTimer->stop();
    FGifJob.Cancel();
    FGif.reset();
    FGifNext.reset();
    ShowStopButton();
    WriteGifInterval(FFolders.whereisdata(), FGifFile, FGifInterval, FState.Settings.AnimGIFDefault,
                     FState.Settings.RememberGIFDelay);
}

// ',' and '.': the interval 90 % or 110 % while an animation runs.
void TfrmMain::ChangeGifInterval(bool faster) {
    if (!FGif) return;
    FGifInterval = faster ? FasterGifInterval(FGifInterval) : SlowerGifInterval(FGifInterval);
    FGifTimer->setInterval(FGifInterval);
    FSelectLabel->setText(QStringLiteral("%1 ms").arg(FGifInterval));
}
