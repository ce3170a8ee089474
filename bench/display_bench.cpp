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
// - navigation/...: the main window offscreen in a temporary home, browsing copies of the photo
//   with fast loading: from the command to the paint that shows the next picture finished
//   (fitted and smoothed). step-prefetched is Next onto the picture decoded ahead; step-back is
//   a step the decode ahead did not foresee; cell-click is a click on a grid cell.

#include "background_worker.h"
#include "companion_windows.h"
#include "display_load.h"
#include "display_math.h"
#include "folders.h"
#include "frm_main.h"
#include "multishow.h"
#include "pg_display_copy.h"
#include "pg_image.h"
#include "pg_qt_view.h"
#include "registry.h"
#include "scripted_prompter.h"
#include "settings_store.h"
#include "thumb_grid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageReader>
#include <QMouseEvent>
#include <QObject>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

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

// Runs the event loop for a while, as a user pausing between steps.
void Idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class TNoCompanions : public TCompanionWindows {
public:
    QString AskPassword(QWidget*) override { return {}; }
    bool ShowGettingStarted(QWidget*, bool) override { return false; }
    bool ShowTipOfTheDay(QWidget*, const TTipsFile&, TTipCursor&, bool) override { return false; }
};

// A temporary home for the life of the object, with the settings of a user who has seen the
// start-up windows and browses its pictures folder.
class TBenchHome {
public:
    TBenchHome() {
        for (const char* sub : {"config", "data", "cache", "tmp", "pics"}) QDir(Path()).mkdir(sub);
        qputenv("HOME", QFile::encodeName(Path()));
        for (const auto& [name, sub] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                        {"XDG_DATA_HOME", "data"},
                                        {"XDG_CACHE_HOME", "cache"}})
            qputenv(name, QFile::encodeName(Path() + sub));
        TRegistry settings;
        for (const char* quiet : {"GetStarted", "TipsOnStart"})
            settings.WriteString(TRegHive::CurrentUser, SettingsKeys::Main, quiet, "False");
        settings.WriteString(TRegHive::CurrentUser, SettingsKeys::Main, "LastDir",
                             Path() + "pics/");
        // The size a user's window has, which the start restores.
        for (const auto& [key, value] :
             {std::pair{"WPLeft", "0"}, {"WPTop", "0"}, {"WPWidth", "1280"}, {"WPHeight", "900"}})
            settings.WriteString(TRegHive::CurrentUser, SettingsKeys::Main, key, value);
        settings.Save();
    }
    QString Path() const { return FDir.path() + u'/'; }

private:
    QTemporaryDir FDir;
};

// The main window in a home of its own, browsing a folder of four copies of the photo.
class TBrowsingWindow {
public:
    TBrowsingWindow() {
        const QString home = FHome.Path();
        for (int i = 0; i < 4; ++i)
            std::filesystem::copy_file(photo(), (home + Name(i)).toStdString());
        FWindow = std::make_unique<TfrmMain>(
            TMainWindowContext{FRegistry,
                               FPrompter,
                               FCompanions,
                               {},
                               UserFolders(home + "data/", home + "tmp/"),
                               QStringLiteral("/usr/bin/glimmet"),
                               TScreenMetrics{1280, 1024, 96, ScreenDepth}});
        FWindow->SetDisplayLoader([this](const TDisplayLoadRequest& request, TJobContext& job) {
            TDisplayLoaded loaded = RunDisplayLoad(request, job);
            const std::lock_guard lock(FDecodedMutex);
            FDecoded += request.Path;
            return loaded;
        });
        FWindow->show();
        FImage = FWindow->findChild<TPGImage*>("PGImage");
        FImage->OnPaint = [this, chained = FImage->OnPaint](TPGImage& image) {
            if (chained) chained(image);
            if (FWanted.isEmpty() || FWindow->State().Display.LastShown != FWanted ||
                !Finished(image))
                return;
            FWanted.clear();
            FLoop.quit();
        };
        ShowFirst();
    }
    // Once the folder is listed, the first picture shown and painted.
    void ShowFirst() {
        QElapsedTimer clock;
        clock.start();
        while (FWindow->CurrentList().Count() < 4 && clock.elapsed() < 30000) Idle(5);
        if (FWindow->State().Display.LastShown == Path(0)) return;
        TimeToPaint([this] { FWindow->findChild<QAction*>("btnfirst")->trigger(); }, Path(0));
    }
    // Drawn from its smoothed copy, or from the picture itself when that fits the area.
    static bool Finished(TPGImage& image) {
        if (image.PaintPixelGraphic()) return !image.PaintOutdated();
        const TPixelGraphic* picture = image.PixelGraphic();
        return picture && picture->Width() <= image.viewport()->width() &&
               picture->Height() <= image.viewport()->height();
    }
    static QString Name(int i) { return QStringLiteral("pics/p%1.jpg").arg(i); }
    QString Path(int i) const { return FHome.Path() + Name(i); }
    TfrmMain& Window() { return *FWindow; }
    QString ShownSize() const {
        const TPixelGraphic* shown =
            FImage->PaintPixelGraphic() ? FImage->PaintPixelGraphic() : FImage->PixelGraphic();
        return shown ? QStringLiteral("%1x%2").arg(shown->Width()).arg(shown->Height()) : "none";
    }

    void ForgetDecoded() {
        const std::lock_guard lock(FDecodedMutex);
        FDecoded.clear();
    }
    // Runs the event loop until the worker has decoded the file since ForgetDecoded and the
    // window has had its result.
    void AwaitDecoded(const QString& path) {
        QElapsedTimer clock;
        clock.start();
        while (!Decoded(path) && clock.elapsed() < 30000) Idle(5);
        Idle(20);
    }
    // Runs the action and answers the seconds until the image area has painted the picture of
    // path finished, or a negative time when that took over 30 s.
    double TimeToPaint(const std::function<void()>& action, const QString& path) {
        FWanted = path;
        QTimer::singleShot(30000, &FLoop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        action();
        if (!FWanted.isEmpty()) FLoop.exec();
        return FWanted.isEmpty() ? clock.nsecsElapsed() * 1e-9 : -1;
    }

private:
    bool Decoded(const QString& path) {
        const std::lock_guard lock(FDecodedMutex);
        return FDecoded.contains(path);
    }

    TBenchHome FHome; // first: the registry reads the settings written there
    std::mutex FDecodedMutex;
    QStringList FDecoded; // by the worker, before the window that makes it
    TRegistry FRegistry;
    TScriptedPrompter FPrompter;
    TNoCompanions FCompanions;
    std::unique_ptr<TfrmMain> FWindow;
    TPGImage* FImage = nullptr;
    QString FWanted;
    QEventLoop FLoop;
};

// Made by the first navigation case, ended before the application.
std::unique_ptr<TBrowsingWindow> GBrowsing;

TBrowsingWindow& Browsing() {
    if (!GBrowsing) GBrowsing = std::make_unique<TBrowsingWindow>();
    return *GBrowsing;
}

void Trigger(TfrmMain& window, const char* command) {
    window.findChild<QAction*>(command)->trigger();
}

void ClickCell(TfrmMain& window, int index) {
    auto* grid = window.findChild<TlbxThumbGrid*>("FileBox");
    const QPointF at = grid->CellRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(grid->viewport(), &press);
    QCoreApplication::sendEvent(grid->viewport(), &release);
}

// Each iteration starts on the first picture, steps forward once and waits until the second is
// shown and the third decoded ahead; then the timed step.
template <class Step>
void NavigationBench(benchmark::State& state, Step step) {
    TBrowsingWindow& browsing = Browsing();
    TfrmMain& window = browsing.Window();
    for (auto _ : state) {
        browsing.ForgetDecoded();
        browsing.ShowFirst();
        browsing.TimeToPaint([&] { Trigger(window, "btnnext"); }, browsing.Path(1));
        browsing.AwaitDecoded(browsing.Path(2));
        const double seconds = step(browsing, window);
        if (seconds < 0) state.SkipWithError("the picture was not painted");
        state.SetIterationTime(seconds);
    }
    state.SetLabel("area picture " + browsing.ShownSize().toStdString());
}

void BM_StepPrefetched(benchmark::State& state) {
    NavigationBench(state, [](TBrowsingWindow& b, TfrmMain& w) {
        return b.TimeToPaint([&] { Trigger(w, "btnnext"); }, b.Path(2));
    });
}

void BM_StepBack(benchmark::State& state) {
    NavigationBench(state, [](TBrowsingWindow& b, TfrmMain& w) {
        return b.TimeToPaint([&] { Trigger(w, "btnprevious"); }, b.Path(0));
    });
}

void BM_CellClick(benchmark::State& state) {
    NavigationBench(state, [](TBrowsingWindow& b, TfrmMain& w) {
        return b.TimeToPaint([&] { ClickCell(w, 3); }, b.Path(3));
    });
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
BENCHMARK(BM_StepPrefetched)
    ->Name("navigation/step-prefetched")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBack)
    ->Name("navigation/step-back")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellClick)
    ->Name("navigation/cell-click")
    ->UseManualTime()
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
    GBrowsing.reset();
    benchmark::Shutdown();
    return 0;
}
