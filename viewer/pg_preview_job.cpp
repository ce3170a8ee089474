/*
 * Makes a file dialog's preview in stages. It reads the file's information, loads the picture with
 * the area as a size hint, fits it into the area and, on screens of 8 bits or fewer, reduces its
 * colours. One TPreviewProgress, shared by all stages, numbers them from 1 and passes throttled
 * percentages to the sink. Each image's progress callback also answers the sink's stop request.
 * The job checks Stopped between stages and returns null when stopped, too large, without
 * information or empty.
 */
#include "pg_preview_job.h"

#include "pg_display_copy.h"
#include "pg_file_dialog_logic.h"

TPGPreviewReaders TPGPreviewReaders::Files() {
    return {
        [](const std::filesystem::path& file, TPGImageInfo& info) {
            return GetImageInfo(file, 0, info);
        },
        [](TPixelGraphic& image, const std::filesystem::path& file) { image.LoadFromFile(file); }};
}

namespace {

// Counts the stages and passes throttled progress on; answers abort once stopped.
class TPreviewProgress {
public:
    explicit TPreviewProgress(const TPGPreviewSink& sink) : FSink(sink), FThrottle(sink.ClockMs) {}

    void Attach(TPixelGraphic& image) {
        // The callback captures this, so load and fit detach it before the progress object can go.
        image.OnProgress = [this](TPixelGraphic&, int step, int max, bool& abort) {
            Step(step, max);
            // Every step asks Stopped, so a stop request aborts the reader or the copy at its next
            // step.
            abort = FSink.Stopped();
        };
    }
    void Step(int step, int max) {
        // Report yields a percent only when the throttle lets a report through, timed with the
        // sink's clock.
        if (const auto percent = FThrottle.Report(step, max)) FSink.Progress(FStage, *percent);
    }
    void NextStage() { ++FStage; }

private:
    const TPGPreviewSink& FSink;
    TPGPreviewThrottle FThrottle;
    // The load is stage 1, the fit stage 2 and the reduction stage 3; when no fit is needed the
    // reduction becomes stage 2.
    int FStage = 1;
};

std::unique_ptr<TPixelGraphic> load(const TPGPreviewRequest& request,
                                    const TPGPreviewReaders& readers, TPreviewProgress& progress) {
    auto image = std::make_unique<TPixelGraphic>();
    image->SetFastLoad(true);
    TPGCallOptions options;
    // Warnings from the reader are ignored.
    options.WarningAction = pgwaIgnore;
    options.PixelLimit = request.PixelLimit;
    options.HintWidth = request.AreaWidth;
    options.HintHeight = request.AreaHeight;
    image->SetCallOptions(std::move(options));
    progress.Attach(*image);
    readers.Load(*image, request.File);
    // The callback is detached before the image is returned.
    image->OnProgress = nullptr;
    return image;
}

// A 24-bit copy fitted into the area; the image itself when it fits already.
std::unique_ptr<TPixelGraphic> fit(std::unique_ptr<TPixelGraphic> image,
                                   const TPGPreviewRequest& request, TPreviewProgress& progress) {
    const QSize size =
        PGFitPicture(image->Width(), image->Height(), request.AreaWidth, request.AreaHeight, true);
    // A picture already of the fitted size is returned as it is, with no new stage.
    if (size == QSize(image->Width(), image->Height())) return image;
    auto fitted = std::make_unique<TPixelGraphic>();
    fitted->SetSizeAndFormat(size.width(), size.height(), pf24Bit);
    fitted->SetStretchMode(request.StretchMode);
    progress.NextStage();
    progress.Attach(*fitted);
    fitted->CopyFrom(*image);
    fitted->OnProgress = nullptr;
    return fitted;
}

// The picture in the screen's colour depth: 16 system colours below 8 bits, a palette as the
// settings say at 8 bits, unchanged above.
std::unique_ptr<TPixelGraphic> reduce(std::unique_ptr<TPixelGraphic> image,
                                      const TPGPreviewRequest& request, TPreviewProgress& progress,
                                      const TPGPreviewSink& sink) {
    // Above 8 bits the picture is returned unchanged and no stage is counted.
    if (request.ScreenDepth > 8) return image;
    TPGDisplaySettings settings;
    settings.StretchMode = smFast;
    settings.Palette8BitSys24BitGraphic = request.Palette8BitSys24BitGraphic;
    settings.Palette8BitSys8BitGraphic = request.Palette8BitSys8BitGraphic;
    TPGDisplayJob job =
        PGPrepareDisplayJob(*image, settings, request.ScreenDepth, image->Width(), image->Height());
    progress.NextStage();
    // The callback reports progress and returns Stopped as its answer.
    return PGRunDisplayJob(job, [&](int, int step, int max) {
        progress.Step(step, max);
        return sink.Stopped();
    });
}

} // namespace

std::unique_ptr<TPixelGraphic> PGRunPreviewJob(const TPGPreviewRequest& request,
                                               const TPGPreviewReaders& readers,
                                               const TPGPreviewSink& sink) {
    TPGImageInfo info;
    // A file without information, for instance one with no reader, gives no preview.
    if (!readers.Info(request.File, info)) return nullptr;
    sink.Info(info);
    // The product is taken in 64 bits, so 50000x50000 (2.5e9) cannot overflow int. A limit of 0
    // turns the check off.
    const bool tooLarge =
        request.PixelLimit > 0 && int64_t(info.Width) * info.Height > request.PixelLimit;
    if (tooLarge || sink.Stopped()) return nullptr;
    TPreviewProgress progress(sink);
    auto image = load(request, readers, progress);
    // A stopped or empty load ends the job before the fit.
    if (sink.Stopped() || image->Empty()) return nullptr;
    image = fit(std::move(image), request, progress);
    if (sink.Stopped()) return nullptr;
    image = reduce(std::move(image), request, progress, sink);
    if (sink.Stopped()) return nullptr;
    return image;
}
