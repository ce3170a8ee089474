// The image area of the main window on photo-L.jpg of `glimmet_bench --make-inputs` in
// GLIMMET_BENCH_DATA (6000 x 4000), in a 1280 x 800 area on a 24-bit screen:
// - display/first-fitted-frame: the header read, the fast reduction (method 1) and the JPEG
//   decode on the background worker, then the smoothed display copy at the fitted size, as the
//   picture control makes it. `--write-fitted FILE` writes that copy for comparisons.
// - display/paint-zoom/PERCENT: the picture control painting its viewport at a zoom percent,
//   drawn straight from the picture (no display copy).
// - display/multishow-cell: one 480 x 360 cell of a multishow, as its load job makes it: the JPEG
//   decoded at the largest reduction that still covers the cell, fitted and centred on the
//   background. `--write-cell FILE` writes the fitted picture without the cell's margins.

#include "background_worker.h"
#include "display_load.h"
#include "display_math.h"
#include "multishow.h"
#include "pg_display_copy.h"
#include "pg_image.h"
#include "pg_qt_view.h"

#include <QApplication>
#include <QImageReader>
#include <QObject>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

const QSize Area(1280, 800);
constexpr int ScreenDepth = 24;

std::filesystem::path photo() {
    const char* dir = std::getenv("GLIMMET_BENCH_DATA");
    return std::filesystem::path(dir ? dir : "bench/data") / "photo-L.jpg";
}

// The main window's request for a JPEG with fast loading on, method 1.
TDisplayLoadRequest fastRequest() {
    TDisplayLoadRequest request;
    request.Path = QString::fromStdString(photo().string());
    request.JpegPath = true;
    request.Fast = true;
    request.FastMethod = 1;
    request.Area = Area;
    return request;
}

// The decoded picture fitted into the area, smoothed to that size when it is smaller.
std::unique_ptr<TPixelGraphic> fittedFrame(TJobContext& context) {
    TDisplayLoaded loaded = RunDisplayLoad(fastRequest(), context);
    const QSize picture(loaded.Picture->Width(), loaded.Picture->Height());
    const TImageFit fit = imagesize(picture, Area, loaded.Shrink, false);
    if (fit.Fit == TFit::Actual || fit.Size.width() >= picture.width())
        return std::move(loaded.Picture);
    TPGDisplaySettings settings;
    settings.StretchMode = smPrecise;
    TPGDisplayJob job = PGPrepareDisplayJob(*loaded.Picture, settings, ScreenDepth,
                                            fit.Size.width(), fit.Size.height());
    return PGRunDisplayJob(job, [](int, int, int) { return false; });
}

// Runs a whole path as one job on a worker of its own and waits for it.
std::unique_ptr<TPixelGraphic>
onWorker(const std::function<std::unique_ptr<TPixelGraphic>(TJobContext&)>& path) {
    TBackgroundWorker worker(1);
    QObject receiver;
    std::unique_ptr<TPixelGraphic> frame;
    {
        TJobOwner jobs(receiver, worker);
        jobs.Submit([&](TJobContext& context) { frame = path(context); }).Wait();
    }
    QCoreApplication::removePostedEvents(&receiver);
    return frame;
}

std::unique_ptr<TPixelGraphic> firstFittedFrame() {
    return onWorker(fittedFrame);
}

const QSize Cell(480, 360);

// The multishow's request for one cell on a black background.
std::unique_ptr<TPixelGraphic> multishowCell() {
    return onWorker([](TJobContext& context) {
        TDisplayLoadRequest request;
        request.Path = QString::fromStdString(photo().string());
        request.JpegPath = true;
        request.Cell = Cell;
        request.Background = 0;
        return RunDisplayLoad(request, context).Picture;
    });
}

void BM_FirstFittedFrame(benchmark::State& state) {
    for (auto _ : state) {
        const auto frame = firstFittedFrame();
        if (!frame || frame->Empty()) state.SkipWithError("no picture");
        benchmark::DoNotOptimize(frame.get());
    }
}

void BM_MultishowCell(benchmark::State& state) {
    for (auto _ : state) {
        const auto cell = multishowCell();
        if (!cell || cell->Width() != Cell.width()) state.SkipWithError("no cell");
        benchmark::DoNotOptimize(cell.get());
    }
}

// The picture control on a decoded photo, at a zoom percent, centred in the scroll box.
class TZoomedControl {
public:
    explicit TZoomedControl(int percent) {
        FImage.SetUseThread(false);
        FImage.SetScreenDepth(ScreenDepth);
        FImage.setFrameShape(QFrame::NoFrame);
        FImage.resize(Area);
        FImage.SetStretchMode(smFast);
        FImage.SetStretch(sZoomKAR);
        FImage.SetZoomFactor(percent);
        FImage.LoadFromFile(photo());
        FImage.show();
        for (QScrollBar* bar : {FImage.horizontalScrollBar(), FImage.verticalScrollBar()})
            bar->setValue((bar->minimum() + bar->maximum()) / 2);
    }
    QImage Paint() { return FImage.viewport()->grab().toImage(); }

private:
    TPGImage FImage;
};

void BM_PaintZoom(benchmark::State& state) {
    TZoomedControl control(static_cast<int>(state.range(0)));
    const QSize viewport = control.Paint().size();
    for (auto _ : state) benchmark::DoNotOptimize(control.Paint());
    state.SetLabel(QStringLiteral("viewport %1x%2")
                       .arg(viewport.width())
                       .arg(viewport.height())
                       .toStdString());
}

BENCHMARK(BM_FirstFittedFrame)
    ->Name("display/first-fitted-frame")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultishowCell)
    ->Name("display/multishow-cell")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintZoom)
    ->Name("display/paint-zoom")
    ->Arg(100)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Writes the first fitted frame as a picture file, its format from the extension.
int writeFitted(const char* file) {
    const auto frame = firstFittedFrame();
    if (!frame || !TPGQtView(*frame).Rows().mirrored(false, true).save(file)) return 1;
    return 0;
}

// Writes the picture of a multishow cell, its margins cut off, for comparisons.
int writeCell(const char* file) {
    const auto cell = multishowCell();
    const QSize fitted =
        FitIntoCell(QImageReader(QString::fromStdString(photo().string())).size(), Cell);
    const QRect picture(
        QPoint((Cell.width() - fitted.width()) / 2, (Cell.height() - fitted.height()) / 2), fitted);
    if (!cell || !TPGQtView(*cell).Rows().mirrored(false, true).copy(picture).save(file)) return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--write-fitted") == 0) return writeFitted(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--write-cell") == 0) return writeCell(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
