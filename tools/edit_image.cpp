/*
 * Provides what the edit dialogs share: a Help button tied to a help callback, blank images that
 * copy a source image's settings, a job that runs one edit on the background worker, and the
 * dialog base around that job. TEditDialog::accept asks the subclass for its Operation, holds the
 * controls and calls TEditJob::Start. The worker reports progress and completion back as Qt events
 * to TEditJob::event. finished then either hands the result to OnResult or assigns it to the edit
 * image, and calls the dialog's OnDone, OnCancelled or OnFailed handler.
 */
#include "edit_image.h"

#include "prompter.h"

#include <QDialogButtonBox>
#include <QPushButton>

QPushButton* AddHelpButton(QDialogButtonBox& buttons, int topic, const THelpTopic& help) {
    QPushButton* button = buttons.addButton(QDialogButtonBox::Help);
    button->setText(QStringLiteral("Help"));
    // The button is disabled when the callback is empty, and the click handler checks the callback
    // again before calling it.
    button->setEnabled(static_cast<bool>(help));
    // help and topic are captured by value, so the connection does not depend on the caller's
    // THelpTopic. The button is the context object, so the connection ends when the button is
    // destroyed.
    QObject::connect(button, &QPushButton::clicked, button, [help, topic] {
        if (help) help(topic);
    });
    return button;
}

std::unique_ptr<TPixelGraphic> NewImageLike(const TPixelGraphic& source, int w, int h) {
    auto image = std::make_unique<TPixelGraphic>();
    image->SetBackGroundColor(source.BackGroundColor());
    image->SetDither(source.Dither());
    image->SetDitherErrorLimit(source.DitherErrorLimit());
    image->SetDitherErrorLimitAuto(source.DitherErrorLimitAuto());
    image->SetDitherErrorLimitSoft(source.DitherErrorLimitSoft());
    image->SetUseColorCache(source.UseColorCache());
    image->SetGamma(source.Gamma());
    image->SetRGBWeighting(source.RGBWeighting());
    image->SetRotateInterpolate(source.RotateInterpolate());
    image->SetStretchMode(source.StretchMode());
    image->SetReadWarningAction(source.ReadWarningAction());
    image->SetTransparent(source.Transparent());
    image->SetTransparentColor(source.TransparentColor());
    image->SetSaveColorResWarningAction(source.SaveColorResWarningAction());
    image->SetSizeAndFormat(w, h, source.PixelFormat());
    // Only formats other than pf24Bit carry the palette over: first its count, then each entry,
    // then its ident.
    if (source.PixelFormat() != pf24Bit) {
        image->SetPaletteCount(source.PaletteCount());
        for (int i = 0; i < source.PaletteCount(); ++i)
            image->SetPaletteEntry(i, source.GetPaletteEntry(i));
        image->SetPaletteIdent(source.PaletteIdent());
    }
    return image;
}

namespace {

using TEditResult = std::unique_ptr<TPixelGraphic>;

} // namespace

TEditJob::TEditJob(TPixelGraphic& editImage, TProgressGauge gauge, TBackgroundWorker& pool)
    : FEditImage(editImage), FGauge(std::move(gauge)), FJobs(*this, pool) {}

bool TEditJob::Start(TEditOperation operation) {
    // Only one job runs at a time; a second Start leaves the running job untouched.
    if (Running()) return false;
    FJob = FJobs.Submit(
        [operation = std::move(operation), source = &FEditImage](TJobContext& context) {
            // last starts at -1, so the first callback always reports, even at 0%.
            int last = -1;
            const TPGProgressEvent progress = [&](TPixelGraphic&, int step, int max, bool& abort) {
                // Computed in 64 bits so step * 100 cannot overflow; for example, step 3 of max 8
                // gives 37. A max of zero counts as done (100).
                const int percent = max > 0 ? static_cast<int>(int64_t(step) * 100 / max) : 100;
                // Posts only when the percentage changes, so a long run sends at most about 101
                // progress events.
                if (percent != last) context.Progress(0, last = percent);
                // The operation has to read abort after each callback for Cancel to take effect.
                abort = context.StopRequested();
            };
            return operation(*source, progress);
        },
        {.Generation = ++FGeneration, .Priority = 2});
    if (FGauge.Show) FGauge.Show(0);
    return true;
}

void TEditJob::Cancel() {
    if (FJob) FJob.Cancel();
}

bool TEditJob::event(QEvent* event) {
    if (event->type() == TJobProgressEvent::EventType()) {
        const auto& progress = static_cast<TJobProgressEvent&>(*event);
        // A stale progress event is consumed but not shown.
        if (progress.Generation() == FGeneration && FGauge.Show) FGauge.Show(progress.Percent());
        return true;
    }
    if (event->type() == TJobFinishedEvent::EventType()) {
        finished(static_cast<TJobFinishedEvent&>(*event));
        return true;
    }
    return QObject::event(event);
}

void TEditJob::finished(TJobFinishedEvent& event) {
    // A stale finish leaves the current job and the gauge alone.
    if (event.Generation() != FGeneration) return;
    // FJob is cleared before any callback runs, so Running() and Working() are already false
    // inside OnDone and the other handlers.
    FJob = {};
    if (FGauge.Hide) FGauge.Hide();
    TEditResult* result = event.Result<TEditResult>();
    // A Done job that carries no image goes to OnFailed, like any other failure.
    if (event.State() == TJobState::Done && result && *result) {
        if (OnResult)
            OnResult(std::move(*result));
        else
            FEditImage.Assign(result->get());
        if (OnDone) OnDone();
    } else if (event.State() == TJobState::Cancelled) {
        if (OnCancelled) OnCancelled();
    } else if (OnFailed) {
        OnFailed(event.Error());
    }
}

TEditDialog::TEditDialog(const TEditCall& call, int helpTopic)
    : QDialog(call.Parent), FEditImage(call.EditImage), FPrompter(call.Prompter),
      FHasHelp(static_cast<bool>(call.Help)), FJob(call.EditImage, call.Gauge) {
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = Buttons->button(QDialogButtonBox::Ok);
    btnHelp = AddHelpButton(*Buttons, helpTopic, call.Help);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TEditDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TEditDialog::reject);
    // This calls QDialog::accept directly, because the overridden accept would ask for another
    // Operation now that the job is no longer running.
    FJob.OnDone = [this] {
        FChanged = true;
        QDialog::accept();
    };
    FJob.OnCancelled = [this] { setWorking(false); };
    // A failure also closes the dialog with OK, but FChanged stays false.
    FJob.OnFailed = [this](const QString& message) {
        FPrompter.Message(TPromptKind::Error, message);
        QDialog::accept();
    };
}

void TEditDialog::accept() {
    if (Working()) return;
    std::optional<TEditOperation> operation = Operation();
    // With nothing to do, the dialog closes with OK and Changed() stays false.
    if (!operation) {
        QDialog::accept();
        return;
    }
    setWorking(true);
    FJob.Start(std::move(*operation));
}

void TEditDialog::reject() {
    // Cancel during the job only asks it to stop. The dialog stays open, and OnCancelled
    // re-enables the controls later.
    if (Working()) {
        FJob.Cancel();
        return;
    }
    QDialog::reject();
}

void TEditDialog::setWorking(bool on) {
    // Only Cancel answers while the picture is being made.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != Buttons) child->setEnabled(!on);
    for (QAbstractButton* button : Buttons->buttons())
        if (Buttons->buttonRole(button) != QDialogButtonBox::RejectRole)
            button->setEnabled(!on && (button != btnHelp || FHasHelp));
}
