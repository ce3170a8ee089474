// The thumbnail grid offscreen at 1280 x 800 on folders of 1600 x 1200 photos (hard links of a
// few files, so the folders cost little disk and the files stay in the page cache):
// - grid/warm-1000: a folder of 1,000 whose thumbnails are in the disk cache is selected into a
//   fresh grid; timed from the selection to the paint that shows every visible thumbnail.
// - `--arrival DIR`: a folder of 1,000 never seen: the order in which thumbnails arrive. Prints
//   the first screenful's size, its time, and whether it completed before any other cell.
// - `--browse DIR`: 10,000 never seen, scrolled top to bottom a screen at a time once each
//   screen is complete. Prints the time and the process's peak resident memory.
// The folders and the disk cache live in GLIMMET_BENCH_DATA (or a temporary folder).

#include "file_list_model.h"
#include "pixel_graphic.h"
#include "thumb_grid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

#include <sys/resource.h>

namespace {

const QSize Window(1280, 800);
constexpr int Sources = 4;

// A photo-like picture that differs per source, so each has its own thumbnail.
void paintSource(TPixelGraphic& image, int source) {
    image.SetSizeAndFormat(1600, 1200, pf24Bit);
    uint32_t seed = 977u * uint32_t(source + 1);
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            row[3 * x] = uint8_t(std::clamp((x * (source + 1)) / 8 % 256 + noise, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(y / 5 + noise, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp((x + y) / 11 + 40 * source + noise, 0, 255));
        }
    }
}

// DIR/grid-COUNT/ with COUNT links to the sources, made once.
QString folderOf(const QString& root, int count) {
    const QString folder = QString("%1/grid-%2").arg(root).arg(count);
    const QString last = QString("%1/img%2.jpg").arg(folder).arg(count - 1, 5, 10, QChar('0'));
    if (QFile::exists(last)) return folder;
    QDir().mkpath(folder);
    QStringList sources;
    for (int s = 0; s < Sources; ++s) {
        sources << QString("%1/source-%2.jpg").arg(root).arg(s);
        if (QFile::exists(sources.back())) continue;
        TPixelGraphic image;
        paintSource(image, s);
        image.SaveToFile(sources.back().toStdString());
    }
    for (int i = 0; i < count; ++i) {
        const QString link = QString("%1/img%2.jpg").arg(folder).arg(i, 5, 10, QChar('0'));
        QFile::remove(link);
        if (::link(QFile::encodeName(sources[i % Sources]).constData(),
                   QFile::encodeName(link).constData()) != 0)
            std::abort();
    }
    return folder;
}

QString dataFolder() {
    static QTemporaryDir temporary;
    const char* data = std::getenv("GLIMMET_BENCH_DATA");
    return data ? QString::fromLocal8Bit(data) : temporary.path();
}

QStringList pathsOf(const QString& folder) {
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name))
        paths << folder + "/" + name;
    return paths;
}

// One grid on its own worker of one thread per core, as the program's, over a list.
struct TGridRun {
    explicit TGridRun(const QString& cache) : Grid(nullptr, Pool) {
        Grid.SetTextMetric({12, [](const QString& s) { return 7 * int(s.size()); }});
        Grid.SetThumbDisplayType(DisplayTypeForThumbMode(2));
        Grid.SetDiskCacheDirectory(cache);
        Grid.resize(Window);
        Grid.show();
        Grid.SetAttachedListbox(&List);
    }

    // The items of the rows in view, in part or whole.
    std::pair<int, int> Visible() const {
        const int columns = Grid.Shape().Columns, top = Grid.verticalScrollBar()->value();
        const int cell = Grid.Cell().height();
        const int last = (top + Grid.viewport()->height() - 1) / cell;
        return {top / cell * columns, std::min((last + 1) * columns, List.Count())};
    }

    bool ScreenComplete() {
        const auto [first, end] = Visible();
        for (int i = first; i < end; ++i)
            if (!Grid.Producer().Thumb(List.PathAt(i))) return false;
        return true;
    }

    // Runs events until the screen in view is complete and painted; false after 60 s.
    bool AwaitScreen() {
        QEventLoop loop;
        const auto previous = Grid.Producer().OnThumbReady;
        Grid.Producer().OnThumbReady = [&](const QString& path, uint64_t generation) {
            previous(path, generation);
            if (ScreenComplete()) loop.quit();
        };
        QTimer::singleShot(60'000, &loop, [&] { loop.exit(1); });
        const bool done = ScreenComplete() || loop.exec() == 0;
        Grid.Producer().OnThumbReady = previous;
        Grid.viewport()->repaint();
        return done;
    }

    TBackgroundWorker Pool;
    TFileListModel List;
    TlbxThumbGrid Grid;
};

QString warmCache() {
    static const QString cache = [] {
        const QString folder = dataFolder() + "/grid-cache";
        TGridRun fill(folder);
        fill.List.SetPaths(pathsOf(folderOf(dataFolder(), 1000)));
        fill.Grid.Rebuild(true);
        if (!fill.AwaitScreen()) std::abort();
        fill.Grid.Producer().Flush();
        return folder;
    }();
    return cache;
}

void BM_WarmFolder(benchmark::State& state) {
    const QString cache = warmCache();
    const QStringList paths = pathsOf(folderOf(dataFolder(), 1000));
    for (auto _ : state) {
        TGridRun run(cache);
        QElapsedTimer clock;
        clock.start();
        run.List.SetPaths(paths);
        run.Grid.Rebuild(true);
        if (!run.AwaitScreen()) state.SkipWithError("screen never completed");
        state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
    }
}
BENCHMARK(BM_WarmFolder)->Name("grid/warm-1000")->UseManualTime()->Unit(benchmark::kMillisecond);

int arrival(const QString& root) {
    QTemporaryDir cache;
    TGridRun run(cache.path());
    run.List.SetPaths(pathsOf(folderOf(root, 1000)));
    run.Grid.Rebuild(true);
    const auto [first, end] = run.Visible();
    QStringList order;
    const auto previous = run.Grid.Producer().OnThumbReady;
    run.Grid.Producer().OnThumbReady = [&](const QString& path, uint64_t generation) {
        order << path;
        previous(path, generation);
    };
    QElapsedTimer clock;
    clock.start();
    if (!run.AwaitScreen()) return 1;
    const qint64 ms = clock.elapsed();
    // Let the screenful ahead arrive too before judging the order.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    int before = 0;
    while (before < order.size() && run.List.IndexOf(order[before]) >= first &&
           run.List.IndexOf(order[before]) < end)
        ++before;
    std::printf("first screenful %d cells in %lld ms; %s (%lld arrived in all)\n", end - first,
                static_cast<long long>(ms),
                before == end - first ? "complete before any other cell"
                                      : "other cells arrived before it was complete",
                static_cast<long long>(order.size()));
    return before == end - first ? 0 : 2;
}

int browse(const QString& root) {
    QTemporaryDir cache;
    TGridRun run(cache.path());
    run.List.SetPaths(pathsOf(folderOf(root, 10000)));
    run.Grid.Rebuild(true);
    QScrollBar& bar = *run.Grid.verticalScrollBar();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (!run.AwaitScreen()) return 1;
        if (bar.value() >= bar.maximum()) break;
        bar.setValue(bar.value() + bar.pageStep());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("browsed %d files in %.1f s; peak resident memory %.1f MB\n", run.List.Count(),
                double(clock.elapsed()) / 1000.0, double(usage.ru_maxrss) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--arrival") == 0)
        return arrival(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--browse") == 0)
        return browse(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
