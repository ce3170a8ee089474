// The program's window order: next window, next and previous image window, a random one, and
// the order fed by real activations.

#include "window_order.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr TWindowId Main = 1, A = 2, B = 3, C = 4, Folders = 5;

// Opened main, A, B, C in that order, each activated as it opened: C is active.
TWindowOrder Opened() {
    TWindowOrder order;
    order.Activated(Main, false);
    for (TWindowId id : {A, B, C}) order.Activated(id, true);
    return order;
}

// Presses a command repeatedly, activating what it answers as the window manager would.
template <class Command>
std::vector<TWindowId> Presses(TWindowOrder& order, int count, Command command,
                               const std::set<TWindowId>& images = {A, B, C}) {
    std::vector<TWindowId> fronted;
    for (int i = 0; i < count; ++i) {
        const std::optional<TWindowId> id = command(order);
        if (!id) break;
        fronted.push_back(*id);
        order.Activated(*id, images.contains(*id));
    }
    return fronted;
}

TEST(WindowOrder, NextCyclesThroughEveryWindowSkippingHiddenOnes) {
    TWindowOrder order = Opened();
    order.Activated(Folders, false);
    order.SetHidden(Folders, true);
    order.Activated(C, true);
    EXPECT_EQ(Presses(order, 5, [](TWindowOrder& o) { return o.Next(); }),
              (std::vector<TWindowId>{Main, A, B, C, Main}));
    order.SetHidden(Folders, false);
    EXPECT_EQ(order.Next(), Folders) << "shown again, it is the least recent";
}

TEST(WindowOrder, NextImageSkipsTheMainWindow) {
    TWindowOrder order = Opened();
    EXPECT_EQ(Presses(order, 4, [](TWindowOrder& o) { return o.NextImage(); }),
              (std::vector<TWindowId>{A, B, C, A}));
    order.Activated(Main, false);
    EXPECT_EQ(order.NextImage(), B) << "from the main window: the least recent image window";
}

TEST(WindowOrder, PreviousWalksBackThroughTheOpeningOrder) {
    TWindowOrder order = Opened();
    EXPECT_EQ(Presses(order, 4, [](TWindowOrder& o) { return o.PreviousImage(); }),
              (std::vector<TWindowId>{B, A, C, B}));
}

TEST(WindowOrder, AWindowShownButNeverActivatedIsTheLeastRecent) {
    TWindowOrder order = Opened();
    order.Shown(Folders, false);
    order.Shown(A, true); // already listed: keeps its place
    EXPECT_EQ(order.Next(), Folders);
    EXPECT_EQ(order.NextImage(), A);
    order.SetHidden(Folders, true);
    EXPECT_EQ(order.Next(), Main);
}

TEST(WindowOrder, RemovedWindowsLeaveTheOrder) {
    TWindowOrder order = Opened();
    order.Removed(A);
    EXPECT_EQ(order.ImageWindows(), (std::vector<TWindowId>{B, C}));
    EXPECT_EQ(order.NextImage(), B);
    order.Removed(C); // the active one: B is now the most recent
    EXPECT_EQ(order.NextImage(), std::nullopt);
    EXPECT_EQ(order.Next(), Main);
}

TEST(WindowOrder, NoImageWindowsNothingHappens) {
    TWindowOrder order;
    std::mt19937 random(7);
    EXPECT_EQ(order.Next(), std::nullopt);
    EXPECT_EQ(order.PreviousImage(), std::nullopt);
    EXPECT_EQ(order.Random(random), std::nullopt);
    order.Activated(Main, false);
    order.Activated(Folders, false);
    EXPECT_FALSE(order.HasImageWindows());
    EXPECT_EQ(order.NextImage(), std::nullopt);
    EXPECT_EQ(order.PreviousImage(), std::nullopt);
    EXPECT_EQ(order.Random(random), std::nullopt);
    EXPECT_EQ(order.Next(), Main);
}

TEST(WindowOrder, RandomPicksImageWindowsOnly) {
    TWindowOrder order = Opened();
    std::mt19937 random(2026);
    std::set<TWindowId> seen;
    for (int i = 0; i < 200; ++i) {
        const std::optional<TWindowId> id = order.Random(random);
        ASSERT_TRUE(id);
        seen.insert(*id);
    }
    EXPECT_EQ(seen, (std::set<TWindowId>{A, B, C}));
    // One image window among many others: 21 tries nearly always hit it; a seed that never
    // does answers nothing rather than another window.
    TWindowOrder crowded;
    for (TWindowId id = 10; id < 60; ++id) crowded.Activated(id, false);
    crowded.Activated(A, true);
    int hits = 0;
    for (unsigned seed = 0; seed < 50; ++seed) {
        std::mt19937 seeded(seed);
        const std::optional<TWindowId> id = crowded.Random(seeded);
        if (id) {
            EXPECT_EQ(*id, A);
        }
        hits += id.has_value();
    }
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, 50);
}

TEST(WindowTracker, FollowsActivationsAndDestruction) {
    auto main = std::make_unique<QWidget>();
    auto image = std::make_unique<QWidget>();
    image->setObjectName("image");
    TWindowTracker tracker([](const QWidget* w) { return w->objectName() == "image"; });
    for (QWidget* window : {main.get(), image.get()}) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window, &activate);
    }
    const auto imageId = reinterpret_cast<TWindowId>(image.get());
    EXPECT_EQ(tracker.Order().ImageWindows(), std::vector<TWindowId>{imageId});
    EXPECT_EQ(tracker.Order().Next(), reinterpret_cast<TWindowId>(main.get()));
    // A window shown without being activated is listed; hidden, it is skipped.
    auto other = std::make_unique<QWidget>();
    other->show();
    EXPECT_EQ(tracker.Order().Next(), reinterpret_cast<TWindowId>(other.get()));
    other->hide();
    EXPECT_EQ(tracker.Order().Next(), reinterpret_cast<TWindowId>(main.get()));
    image.reset();
    EXPECT_FALSE(tracker.Order().HasImageWindows());
}

} // namespace
