#include "display_load.h"

#include "animation_frames.h"
#include "background_worker.h"
#include "display_math.h"
#include "format_registry.h"
#include "gif_compose.h"
#include "jpeg_format.h"
#include "multishow.h"
#include "pg_display_copy.h"
#include "pg_stream.h"
#include "thumb_dimensions.h"
#include "thumb_files.h"
#include "thumb_geometry.h"

#include <QFileInfo>

#include <chrono>
#include <stdexcept>
#include <string_view>

namespace {

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int64_t PartialEveryMs = 200;

// The part decoded so far at the size it is shown, drawn fast: it is replaced soon.
std::unique_ptr<TPixelGraphic> partOf(const TPixelGraphic& image, QSize area) {
    const TImageFit fit = imagesize({image.Width(), image.Height()}, area, true, false);
    auto part = std::make_unique<TPixelGraphic>();
    part->SetSizeAndFormat(fit.Size.width(), fit.Size.height(), pf24Bit);
    part->SetStretchMode(smFast);
    part->CopyFrom(image);
    return part;
}

// Progress goes to the window at most every 50 ms, with an incremental load the picture so far
// every 200 ms; a requested stop aborts the decoder.
void reportTo(TPixelGraphic& image, TJobContext& context, const TDisplayLoadRequest& request) {
    image.OnProgress = [&context, &request, throttle = TPGProgressThrottle(), lastPart = nowMs()](
                           TPixelGraphic& sender, int step, int max, bool& abort) mutable {
        if (context.StopRequested()) {
            abort = true;
            return;
        }
        const int percent = TPGProgressThrottle::Percent(step, max);
        const int64_t now = nowMs();
        if (request.Incremental && now - lastPart >= PartialEveryMs && !sender.Empty()) {
            lastPart = now;
            context.Progress(0, percent, partOf(sender, request.Area));
        } else if (throttle.ShouldReport(percent, now)) {
            context.Progress(0, percent);
        }
    };
}

std::string extensionOf(const QString& path) {
    return QFileInfo(path).suffix().toStdString();
}

void loadJpeg(const TDisplayLoadRequest& r, const TPGImageInfo& info, TStream& stream,
              TDisplayLoaded& out) {
    TJPGDecodeOptions options;
    if (r.Fast) {
        const TFastLoad fast =
            calculatefast(r.FastMethod, {info.Width, info.Height}, r.Area, r.Shrink);
        options.ScaleDenom = fast.Factor;
        options.Performance = jpgBestSpeed;
        out.FastFactor = fast.Factor;
        out.Shrink = fast.Shrink;
    }
    LoadJPEGScaled(stream, *out.Picture, options);
}

// The fast button asks for the JPEG reader's fast transform. Other readers take FastLoad as a
// thumbnail's request (a metafile plays into 130 x 130), which the image area must not show.
bool readsAsJpeg(TStream& stream, const std::string& extension) {
    const int64_t at = stream.Position();
    const bool jpeg = dynamic_cast<const TJPGFileFormatReader*>(
                          PGRegistry().FindReader(stream, extension)) != nullptr;
    stream.SetPosition(at);
    return jpeg;
}

void loadGeneral(const TDisplayLoadRequest& r, TStream& stream, TDisplayLoaded& out) {
    out.Picture->SetFastLoad(r.Fast && readsAsJpeg(stream, extensionOf(r.Path)));
    PGLoadImage(PGRegistry(), *out.Picture, stream, extensionOf(r.Path), 0);
    stream.Seek(0, TSeekOrigin::Begin);
    std::shared_ptr<const TAnimationFrames> frames = PGReadAnimationFrames(stream);
    if (!frames || frames->FrameCount() < 2) return;
    // An animation shows its first frame as it plays it: laid on the whole logical screen.
    out.Animation =
        std::make_shared<TGifCompositor>(std::move(frames), out.Picture->BackGroundColor());
    out.Picture = out.Animation->Next();
}

bool isPrematureEnd(const std::exception& error) {
    return std::string_view(error.what()).ends_with("Premature end of JPEG file");
}

// A cell decodes no larger than it needs; reader warnings raise, but a JPEG cut short still
// shows what arrived.
void loadCell(const TDisplayLoadRequest& r, const TPGImageInfo& info, TStream& stream,
              TDisplayLoaded& out) {
    TPGCallOptions options;
    options.WarningAction = pgwaRaise;
    options.HintWidth = r.Cell.width();
    options.HintHeight = r.Cell.height();
    out.Picture->SetCallOptions(options);
    try {
        if (r.JpegPath) {
            TJPGDecodeOptions jpeg;
            jpeg.ScaleDenom = JpegScaleFor({info.Width, info.Height}, r.Cell);
            jpeg.Performance = jpgBestSpeed;
            LoadJPEGScaled(stream, *out.Picture, jpeg);
        } else {
            PGLoadImage(PGRegistry(), *out.Picture, stream, extensionOf(r.Path), 0);
        }
    } catch (const EPixelGraphic& error) {
        if (!isPrematureEnd(error) || out.Picture->Empty()) throw;
    }
    if (out.Picture->Empty()) throw std::runtime_error("The file holds no picture");
    out.Picture = ComposeCell(*out.Picture, r.Cell, r.Background);
}

// The image area's copy of a still picture, made here so that showing it waits for nothing.
void makeDisplayCopy(const TDisplayLoadRequest& r, TDisplayLoaded& out, TJobContext& context) {
    if (r.ScreenDepth == 0 || out.Animation) return;
    const QSize picture(out.Picture->Width(), out.Picture->Height());
    const TImageFit fit = imagesize(picture, r.Area, out.Shrink, r.Stretch);
    TPGDisplaySettings settings = r.CopySettings;
    settings.StretchMode = SmoothedFit(fit, picture) ? smPrecise : smFast;
    out.DisplayCopy = PGMakeDisplayCopy(*out.Picture, settings, r.ScreenDepth, fit.Size.width(),
                                        fit.Size.height(), context.StopToken());
}

} // namespace

TDisplayLoaded RunDisplayLoad(const TDisplayLoadRequest& request, TJobContext& context) {
    std::optional<TOpenedFile> opened = OpenRegularFile(request.Path);
    if (!opened) throw std::runtime_error("Cannot open the file");
    TDisplayLoaded out;
    out.Shrink = request.Shrink;
    out.Picture = std::make_unique<TPixelGraphic>();
    TPGCallOptions options;
    // No message box can be shown from here: a damaged file shows what could be read.
    options.WarningAction = pgwaIgnore;
    out.Picture->SetCallOptions(options);
    out.FileSize = opened->Stamp.Size;
    const TPGImageInfo info = HeaderInfo(*opened->Stream, extensionOf(request.Path));
    out.Dimensions = DimensionText(info);
    reportTo(*out.Picture, context, request);
    if (!request.Cell.isEmpty())
        loadCell(request, info, *opened->Stream, out);
    else if (request.JpegPath)
        loadJpeg(request, info, *opened->Stream, out);
    else
        loadGeneral(request, *opened->Stream, out);
    out.Picture->OnProgress = nullptr;
    if (out.Picture->Empty()) throw std::runtime_error("The file holds no picture");
    if (request.Cell.isEmpty()) makeDisplayCopy(request, out, context);
    return out;
}
