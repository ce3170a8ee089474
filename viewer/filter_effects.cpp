#include "filter_effects.h"

#include "filter_preview.h"

TFilterEffects::TFilterEffects(TFilterEffectHost& Host, TBackgroundWorker& Pool)
    : FHost(Host), FDialogs{std::make_unique<TGrayScaleFilterDialog>(),
                            std::make_unique<TRGBFilterDialog>(),
                            std::make_unique<THSVFilterDialog>(),
                            std::make_unique<TBCGFilterDialog>(),
                            std::make_unique<TSharpenFilterDialog>(),
                            std::make_unique<TSmoothFilterDialog>(),
                            std::make_unique<TContourFilterDialog>()},
      FApply(Pool) {
    FApply.OnProgress = [this](int percent) { FHost.ShowApplyProgress(percent); };
    // The result is installed while the apply still counts as running, so the host's command
    // ends with the picture in place.
    FApply.OnDone = [this](std::unique_ptr<TPixelGraphic> picture) {
        FHost.InstallFiltered(std::move(picture));
        finish();
    };
    FApply.OnCancelled = [this] { finish(); };
    FApply.OnFailed = [this](const QString& message) {
        finish();
        FHost.ApplyFailed(message);
    };
}

bool TFilterEffects::Run(TFilterEffect Effect, const TPixelGraphic& Picture, QWidget* Window,
                         TFilterPreviewPane* Pane) {
    if (FApply.Running()) return false;
    TFilterDialog& dialog = Dialog(Effect);
    FPane = Pane;
    // OK at the neutral values changes nothing, so the picture is not marked changed.
    if (!dialog.Execute(&Picture, Window, Pane) || dialog.LeavesPictureAsIs()) {
        endPreview();
        return false;
    }
    FHost.ApplyRunning(true);
    FHost.ShowApplyProgress(0);
    FApply.Start(dialog.FilterFactory(), Picture, Window);
    return true;
}

// The preview stays through the apply: it shows what the apply is making.
void TFilterEffects::endPreview() {
    if (FPane) FPane->ShowPreview(nullptr);
    FPane = nullptr;
}

void TFilterEffects::finish() {
    endPreview();
    FHost.ShowApplyProgress(-1);
    FHost.ApplyRunning(false);
}
