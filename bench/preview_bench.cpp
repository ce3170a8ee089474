// The file dialogs' preview job alone (information, load, fit) for the 6000 x 4000 inputs of
// `glimmet_bench --make-inputs` in GLIMMET_BENCH_DATA, into the preview area of a dialog whose
// font is 6 x 13 pixels: 134 x 134. The screen is taken as 24-bit, so nothing is reduced.

#include "pg_file_dialog_logic.h"
#include "pg_preview_job.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path dataDir() {
    const char* dir = std::getenv("GLIMMET_BENCH_DATA");
    return dir ? dir : "bench/data";
}

void registerPreviews() {
    for (const char* file : {"photo-L.jpg", "photo-L.png", "photo-L.tif"}) {
        const auto path = dataDir() / file;
        if (!std::filesystem::exists(path)) continue;
        benchmark::RegisterBenchmark(
            (std::string("preview/") + file).c_str(),
            [path](benchmark::State& state) {
                TPGPreviewRequest request;
                request.File = path;
                request.AreaWidth = request.AreaHeight = 134;
                request.PixelLimit = PGPreviewPixelLimit;
                const TPGPreviewSink sink{[](const TPGImageInfo&) {}, [](int, int) {},
                                          [] { return false; }, [] { return int64_t(0); }};
                for (auto _ : state) {
                    const auto preview = PGRunPreviewJob(request, TPGPreviewReaders::Files(), sink);
                    if (!preview) state.SkipWithError("no preview");
                    benchmark::DoNotOptimize(preview.get());
                }
            })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    registerPreviews();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
