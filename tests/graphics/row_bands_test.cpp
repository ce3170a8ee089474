// Bands of rows over threads: every row exactly once whatever the split, one worker per thread,
// a stop from the progress ends the run, and an error of any thread reaches the caller.

#include "row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Counts visits to each row and the workers made; the counters are atomic because bands run on
// several threads at once.
struct TVisits {
    explicit TVisits(int rows) : Rows(size_t(rows)) {}
    std::vector<std::atomic<int>> Rows;
    std::atomic<int> Workers{0};

    // Each factory call makes one worker and counts it; the worker adds one to every row in
    // [first, last), so a row given to two bands reads 2.
    std::function<TPGBandRows()> Maker() {
        return [this]() -> TPGBandRows {
            ++Workers;
            return [this](int first, int last) {
                for (int y = first; y < last; ++y) ++Rows[size_t(y)];
            };
        };
    }
};

} // namespace

TEST(RowBands, EveryRowRunsOnceOnAtMostTheThreadsAsked) {
    for (int rows : {0, 1, 7, 64, 1000, 4099})
        for (int threads : {1, 2, 4, 9}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, " << threads << " threads");
            TVisits visits(rows);
            std::vector<int> reported;
            const TPGBandRun run{rows, threads, [&](int done, int all) {
                                     EXPECT_EQ(all, rows);
                                     reported.push_back(done);
                                     return false;
                                 }};
            EXPECT_TRUE(PGRunBands(run, visits.Maker()));
            for (int y = 0; y < rows; ++y) ASSERT_EQ(visits.Rows[size_t(y)], 1) << "row " << y;
            // At most the threads asked, at most 4, and at most one per row, though an empty run
            // may still make one worker.
            EXPECT_LE(visits.Workers, std::min({threads, 4, std::max(rows, 1)}));
            // Progress counts only rise; with one thread the last report equals the row count.
            for (size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i], reported[i - 1]);
            if (rows > 0 && threads == 1) {
                EXPECT_EQ(reported.back(), rows);
            }
        }
}

TEST(RowBands, AStopFromTheProgressEndsTheRunWithTheRowsDoneKept) {
    // One thread: with more, another may take every band before the caller's first report.
    TVisits visits(4000);
    // Returning true once 100 rows are done asks the run to stop, and PGRunBands then returns
    // false.
    const TPGBandRun run{4000, 1, [](int done, int) { return done >= 100; }};
    EXPECT_FALSE(PGRunBands(run, visits.Maker()));
    int done = 0;
    for (const auto& row : visits.Rows) {
        ASSERT_LE(row, 1);
        done += row;
    }
    EXPECT_GE(done, 100);
    EXPECT_LT(done, 4000) << "bands after the stop were not started";
}

TEST(RowBands, AnErrorOnAnyThreadReachesTheCallerOnceAllHaveEnded) {
    // The failing row lies in the first band, a middle band or the last one.
    for (int failing : {0, 1999, 3999}) {
        SCOPED_TRACE(failing);
        std::atomic<int> started{0}, ended{0};
        const TPGBandRun run{4000, 4, {}};
        const auto maker = [&]() -> TPGBandRows {
            return [&](int first, int last) {
                ++started;
                if (first <= failing && failing < last) throw std::runtime_error("row failed");
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++ended;
            };
        };
        EXPECT_THROW(PGRunBands(run, maker), std::runtime_error);
        // Only the failing band stops early; the exception reaches the caller after every other
        // band begun has finished.
        EXPECT_EQ(started, ended + 1) << "the caller waited for every band begun";
    }
}

TEST(RowBands, ThreadsForASizeAndTheChosenCount) {
    SetPGThreadCount(3);
    EXPECT_EQ(PGThreadCount(), 3);
    // With a count of 3, a size of 1000 stays on one thread and 72 << 20 uses all 3; a count of 0
    // gives one from 1 to 4.
    EXPECT_EQ(PGThreadsFor(1000), 1) << "a small picture stays on the calling thread";
    EXPECT_EQ(PGThreadsFor(int64_t(72) << 20), 3);
    SetPGThreadCount(0);
    EXPECT_GE(PGThreadCount(), 1);
    EXPECT_LE(PGThreadCount(), 4);
}
