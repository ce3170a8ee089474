#pragma once
// Rows of one picture shared out between threads: the calling thread and helpers started for
// the call take bands of rows from one counter until none is left. What a band writes must not
// depend on any other band, so the picture comes out the same whatever the number of threads.

#include <cstdint>
#include <functional>

// Threads one picture is split over, the calling one included: by default the cores this
// process may run on, at most four. 1 keeps all work on the calling thread.
int PGThreadCount();
// 0 restores the default.
void SetPGThreadCount(int threads);
// The threads for a picture of this many bytes: one below the size where starting threads
// costs more than it saves.
int PGThreadsFor(int64_t bytes);

using TPGBandRows = std::function<void(int first, int last)>; // rows [first, last)

struct TPGBandRun {
    int Rows = 0;
    int Threads = 1;
    // Asked on the calling thread after each band it ran, with the rows done so far; true
    // stops the run: no band starts after it.
    std::function<bool(int done, int rows)> Progress;
};

// Calls makeWorker once on each thread, then what it answered for each band the thread takes,
// so a worker may keep buffers across its bands. Answers false when Progress stopped the run.
// The first exception of any thread is rethrown once every thread has ended.
bool PGRunBands(const TPGBandRun& run, const std::function<TPGBandRows()>& makeWorker);

class TPGProgressScope;

// PGRunBands over the rows of one picture, reported through progress as steps 0 .. rows - 1
// and stopped by its abort. Answers false when it was stopped.
bool PGRunRowBands(TPGProgressScope& progress, int rows, int threads,
                   const std::function<TPGBandRows()>& makeWorker);
