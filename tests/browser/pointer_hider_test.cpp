// The full-screen pointer: it goes once after resting, comes back with motion, and never stays
// hidden once full screen is left or refused by an open menu.

#include "pointer_hider.h"

#include "main_window_fixture.h"

#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The changes applied, in order, and how often hiding was asked.
struct TPointerLog {
    std::vector<bool> Applied;
    int Asked = 0;
    bool Allow = true;
    std::unique_ptr<TPointerHider> Make(std::chrono::milliseconds still) {
        return std::make_unique<TPointerHider>(
            [this] {
                ++Asked;
                return Allow;
            },
            [this](bool hidden) { Applied.push_back(hidden); }, still);
    }
};

// Runs the event loop for a while, whatever happens.
void RunFor(std::chrono::milliseconds spell) {
    QEventLoop loop;
    QTimer::singleShot(spell, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(PointerHider, RestingHidesOnceAndMotionBringsItBack) {
    TPointerLog log;
    const auto hider = log.Make(20ms);
    hider->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return hider->Hidden(); }));
    RunFor(60ms);
    EXPECT_EQ(log.Applied, std::vector<bool>({true}));
    hider->Moved();
    EXPECT_FALSE(hider->Hidden());
    ASSERT_TRUE(RunUntil([&] { return hider->Hidden(); }));
    EXPECT_EQ(log.Applied, std::vector<bool>({true, false, true}));
}

// The spell runs from the last motion: one overdue at the motion does not end.
TEST(PointerHider, MotionStartsTheSpellAgain) {
    TPointerLog log;
    const auto hider = log.Make(300ms);
    hider->SetActive(true);
    std::this_thread::sleep_for(350ms);
    hider->Moved();
    RunFor(20ms);
    EXPECT_FALSE(hider->Hidden());
    ASSERT_TRUE(RunUntil([&] { return hider->Hidden(); }));
}

TEST(PointerHider, NothingHidesWhileInactiveOrRefused) {
    TPointerLog inactive;
    const auto idle = inactive.Make(10ms);
    idle->Moved();
    RunFor(80ms);
    EXPECT_TRUE(inactive.Applied.empty());
    EXPECT_EQ(inactive.Asked, 0);

    TPointerLog refused;
    refused.Allow = false;
    const auto hider = refused.Make(10ms);
    hider->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return refused.Asked >= 3; }));
    EXPECT_TRUE(refused.Applied.empty());
    refused.Allow = true;
    ASSERT_TRUE(RunUntil([&] { return hider->Hidden(); }));
}

TEST(PointerHider, LeavingFullScreenOrGoingShowsIt) {
    TPointerLog log;
    auto hider = log.Make(10ms);
    hider->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return hider->Hidden(); }));
    hider->SetActive(false);
    EXPECT_EQ(log.Applied, std::vector<bool>({true, false}));
    hider->Moved();
    RunFor(50ms);
    EXPECT_EQ(log.Applied, std::vector<bool>({true, false}));
    hider->SetActive(true);
    ASSERT_TRUE(RunUntil([&] { return hider->Hidden(); }));
    hider.reset();
    EXPECT_EQ(log.Applied, std::vector<bool>({true, false, true, false}));
}

} // namespace
