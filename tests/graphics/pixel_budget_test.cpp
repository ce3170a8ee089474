// The budget decodes share: what fits is granted at once, what does not waits for a release, a
// lease beyond the whole budget runs alone, and a stop ends the wait without a lease.

#include "pixel_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const auto never = [] { return false; };

// Acquires on a thread of its own; Granted turns true once it holds the lease.
struct TWaiter {
    TWaiter(TPGPixelBudget& budget, int64_t bytes, std::function<bool()> stop = never)
        : Thread([&budget, bytes, stop, this] {
              Lease = budget.Acquire(bytes, stop);
              Granted = static_cast<bool>(Lease);
              Ended = true;
          }) {}
    void Join() { Thread.join(); }

    std::atomic<bool> Granted{false}, Ended{false};
    TPGPixelLease Lease;
    std::thread Thread;
};

TEST(PixelBudget, WaitsForWhatDoesNotFitAndGrantsItOnRelease) {
    struct Case {
        const char* Name;
        int64_t Held, Wanted;
    } cases[] = {
        {"over the budget beside another lease", 60, 50},
        {"larger than the whole budget, while anything is held", 1, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPGPixelBudget budget(100);
        TPGPixelLease first = budget.Acquire(c.Held, never);
        ASSERT_TRUE(first);
        TWaiter waiter(budget, c.Wanted);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_FALSE(waiter.Granted);
        first = TPGPixelLease();
        waiter.Join();
        EXPECT_TRUE(waiter.Granted);
        EXPECT_EQ(budget.Held(), c.Wanted);
        waiter.Lease = TPGPixelLease();
        EXPECT_EQ(budget.Held(), 0);
    }
}

TEST(PixelBudget, GrantsAtOnceWhatFitsAndAloneWhatIsLargerThanAll) {
    TPGPixelBudget budget(100);
    TPGPixelLease a = budget.Acquire(40, never), b = budget.Acquire(60, never);
    EXPECT_TRUE(a && b);
    EXPECT_EQ(budget.Held(), 100);
    TPGPixelLease moved = std::move(a);
    EXPECT_FALSE(a);
    a = TPGPixelLease();
    EXPECT_EQ(budget.Held(), 100) << "a moved-from lease gives nothing back";
    moved = TPGPixelLease();
    b = TPGPixelLease();
    EXPECT_TRUE(budget.Acquire(1000, never)) << "nothing else held";
    EXPECT_EQ(budget.Held(), 0);
}

TEST(PixelBudget, AStopEndsTheWaitWithoutALease) {
    TPGPixelBudget budget(100);
    TPGPixelLease held = budget.Acquire(100, never);
    std::atomic<bool> stop{false};
    TWaiter waiter(budget, 10, [&] { return stop.load(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(waiter.Ended);
    stop = true;
    waiter.Join();
    EXPECT_FALSE(waiter.Granted);
    EXPECT_EQ(budget.Held(), 100);
}

} // namespace
