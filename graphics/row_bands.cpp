/*
 * Runs a row function over one picture on several threads: the calling thread and up to three
 * helpers pull bands of rows from one atomic counter in TBandQueue until none remain. Only the
 * calling thread reports progress, counting the rows finished by all threads. A true answer from
 * Progress, or any exception, raises a stop flag that each thread checks before taking its next
 * band, and the first exception is rethrown once the helpers have joined.
 */
#include "row_bands.h"

#include "pixel_graphic.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

constexpr int maxThreads = 4;
// Below this many bytes a picture is done sooner than the helpers start.
constexpr int64_t splitFrom = int64_t(1) << 20;

std::atomic<int> chosenThreads{0};

int usableCores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

class TBandQueue {
public:
    // Bands aim at eight per thread and hold 1 to 64 rows: 1000 rows on 4 threads give 1000 / 32 =
    // 31 rows per band, and 10000 rows give 64.
    TBandQueue(int rows, int threads)
        : FRows(rows), FBand(std::clamp(rows / (threads * 8), 1, 64)) {}

    // The next band not taken; false once none is left or the run stopped.
    bool Take(int& first, int& last) {
        if (FStop) return false;
        // fetch_add can move the counter past the last row; the check below treats that as the end
        // of the rows.
        first = FNext.fetch_add(FBand);
        if (first >= FRows) return false;
        last = std::min(first + FBand, FRows);
        return true;
    }
    int Finish(int first, int last) { return FDone += last - first; }
    void Stop() { FStop = true; }
    bool Stopped() const { return FStop; }

    void Run(const std::function<TPGBandRows()>& makeWorker, const TPGBandRun* reporter) {
        try {
            // makeWorker is called inside the try, so a failure to build a worker also stops the
            // run and is kept for Rethrow.
            const TPGBandRows worker = makeWorker();
            int first, last;
            while (Take(first, last)) {
                worker(first, last);
                const int done = Finish(first, last);
                if (reporter && reporter->Progress && reporter->Progress(done, FRows)) Stop();
            }
        } catch (...) {
            const std::scoped_lock guard(FLock);
            if (!FError) FError = std::current_exception();
            Stop();
        }
    }
    void Rethrow() const {
        if (FError) std::rethrow_exception(FError);
    }

private:
    const int FRows, FBand;
    std::atomic<int> FNext{0}, FDone{0};
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::exception_ptr FError;
};

} // namespace

int PGThreadCount() {
    const int chosen = chosenThreads.load(std::memory_order_relaxed);
    // hardware_concurrency may answer 0, which the clamp raises to 1.
    return chosen > 0 ? chosen : std::clamp(usableCores(), 1, maxThreads);
}

void SetPGThreadCount(int threads) {
    chosenThreads.store(std::clamp(threads, 0, maxThreads), std::memory_order_relaxed);
}

int PGThreadsFor(int64_t bytes) {
    return bytes < splitFrom ? 1 : PGThreadCount();
}

bool PGRunBands(const TPGBandRun& run, const std::function<TPGBandRows()>& makeWorker) {
    if (run.Rows <= 0) return true;
    // There are never more threads than rows, so 2 rows asked to run on 4 threads run on 2.
    const int threads = std::clamp(run.Threads, 1, std::min(maxThreads, run.Rows));
    TBandQueue queue(run.Rows, threads);
    {
        // The jthreads join when this block ends, so the queue outlives every helper, and Rethrow
        // sees any exception they stored.
        std::vector<std::jthread> helpers;
        for (int k = 1; k < threads; ++k)
            helpers.emplace_back([&queue, &makeWorker] { queue.Run(makeWorker, nullptr); });
        queue.Run(makeWorker, &run);
    }
    queue.Rethrow();
    // An exception also sets the stop flag, but Rethrow has already thrown in that case, so false
    // here means Progress stopped the run.
    return !queue.Stopped();
}

bool PGRunRowBands(TPGProgressScope& progress, int rows, int threads,
                   const std::function<TPGBandRows()>& makeWorker) {
    // The count of rows done becomes step done - 1 of all - 1, so once 31 of 100 rows are done,
    // step 30 of 99 is reported.
    TPGBandRun run{rows, threads,
                   [&progress](int done, int all) { return progress.Step(done - 1, all - 1); }};
    return PGRunBands(run, makeWorker);
}
