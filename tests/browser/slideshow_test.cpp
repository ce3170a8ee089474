// The slideshow's delays and orders, the random round over a changing list, and full screen
// with the hide-all state over a recording view.

#include "full_screen.h"
#include "multishow.h"
#include "settings_table.h"
#include "slideshow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Positions 0 to 10 give their own number of seconds, 11 and 12 go up in steps of five, and 20
// gives a minute; the interval is the delay in milliseconds, except at position 0, where 0 sec
// still gives an interval of 1.
TEST(Slideshow, DelayOfEachTrackPosition) {
    struct TCase {
        int Position, Seconds, Interval;
        const char* Text;
    };
    for (const TCase& c : {TCase{0, 0, 1, "0 sec"}, TCase{1, 1, 1000, "1 sec"},
                           TCase{10, 10, 10000, "10 sec"}, TCase{11, 15, 15000, "15 sec"},
                           TCase{12, 20, 20000, "20 sec"}, TCase{20, 60, 60000, "60 sec"}}) {
        // Streaming the position names the failing case, since one loop checks all six.
        EXPECT_EQ(SlideshowDelaySeconds(c.Position), c.Seconds) << c.Position;
        EXPECT_EQ(SlideshowInterval(c.Position), c.Interval) << c.Position;
        EXPECT_EQ(SlideshowDelayText(c.Position), c.Text) << c.Position;
    }
}

// The indices a show visits from the item at `start` until it stops (at most `limit` steps).
std::vector<int> Visit(TSlideOrder order, bool loop, int start, int count, int limit = 10) {
    // Paths are made up from the index alone, as the step only needs the list, not files on disk.
    QStringList listed;
    for (int i = 0; i < count; ++i) listed << QStringLiteral("/p/%1.jpg").arg(i);
    TRandomRound round;
    // A fixed seed makes the random order repeat from run to run, so the expected visits stay the
    // same.
    std::mt19937 random(7);
    std::vector<int> visited;
    int current = start;
    while (int(visited.size()) < limit) {
        // The same round and generator carry over from step to step, so a random show remembers
        // what it has already shown.
        const TSlideStep step = SlideshowStep({order, loop, current, listed}, round, random);
        if (step.Stop) break;
        // Each step starts from the index just visited, as a running show would.
        visited.push_back(current = step.Index);
    }
    return visited;
}

TEST(Slideshow, ForwardAndReverseStopAtTheEndUnlessLooping) {
    struct TCase {
        TSlideOrder Order;
        bool Loop;
        int Start;
        std::vector<int> Visited;
    };
    // Forward from 0 over three pictures without looping visits 1 and 2 and stops; looping from 1
    // wraps as 2, 0, 1, 2, 0 until the limit of five.
    for (const TCase& c : {TCase{TSlideOrder::Forward, false, 0, {1, 2}},
                           TCase{TSlideOrder::Forward, true, 1, {2, 0, 1, 2, 0}},
                           TCase{TSlideOrder::Reverse, false, 2, {1, 0}},
                           TCase{TSlideOrder::Reverse, true, 0, {2, 1, 0, 2, 1}}})
        EXPECT_EQ(Visit(c.Order, c.Loop, c.Start, 3, 5), c.Visited)
            << int(c.Order) << " loop " << c.Loop;
    // An empty list with no current item stops at once, even when looping.
    EXPECT_TRUE(Visit(TSlideOrder::Forward, true, -1, 0).empty());
}

TEST(Slideshow, RandomShowsEachPictureOnceARound) {
    // Without looping the show stops after three steps, well before the limit of ten.
    std::vector<int> once = Visit(TSlideOrder::Random, false, 0, 3);
    ASSERT_EQ(once.size(), 3u);
    std::sort(once.begin(), once.end());
    EXPECT_EQ(once, (std::vector<int>{0, 1, 2}));
    // Looping: rounds follow one another, and no round starts with the picture just shown.
    const std::vector<int> looped = Visit(TSlideOrder::Random, true, 0, 3, 30);
    ASSERT_EQ(looped.size(), 30u);
    // The thirty visits are cut into ten rounds of three, round r starting at index 3 * r.
    for (size_t round = 0; round < 10; ++round) {
        std::vector<int> seen(looped.begin() + 3 * round, looped.begin() + 3 * round + 3);
        if (round > 0) {
            EXPECT_NE(seen.front(), looped[3 * round - 1]) << round;
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2})) << round;
    }
    // One picture shows again and again when looping.
    EXPECT_EQ(Visit(TSlideOrder::Random, true, 0, 1, 3), (std::vector<int>{0, 0, 0}));
}

TEST(Slideshow, RandomRoundFollowsTheListAsItChanges) {
    TRandomRound round;
    std::mt19937 random(3);
    QStringList listed{"/p/a", "/p/b", "/p/c"};
    // No picture has been shown yet, so the last shown is empty; the dereference relies on a full
    // list always giving a pick.
    const QString first = *round.Pick(listed, {}, false, random);
    // The first picture is deleted, another one is listed meanwhile.
    listed.removeAll(first);
    listed << "/p/d";
    QStringList shown{first};
    // Pick answers nothing once every listed picture has had its turn in the round.
    while (std::optional<QString> next = round.Pick(listed, shown.back(), false, random)) {
        EXPECT_FALSE(shown.contains(*next)) << next->toStdString();
        EXPECT_TRUE(listed.contains(*next)) << next->toStdString();
        shown << *next;
    }
    // Three listed, the first removed and one added leaves b, c and d unshown, so the round ends
    // after four.
    EXPECT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown.contains("/p/d"));
}

// Cells count from 1 and each keeps one pixel clear on every side; a cell left with no inner pixel
// gives nothing, as with 2 x 2 in one cell or 15 pixels split into ten rows.
TEST(Multishow, CellsOfTheGrid) {
    struct TCase {
        int Cell, Rows, Columns;
        QSize Canvas;
        std::optional<QRect> Expected;
    };
    // Cell 3 of 2 x 2 on 400 x 300: top 151, left 1, bottom 299, right 199 (exclusive).
    for (const TCase& c :
         {TCase{3, 2, 2, {400, 300}, QRect(QPoint(1, 151), QPoint(198, 298))},
          TCase{1, 2, 2, {400, 300}, QRect(QPoint(1, 1), QPoint(198, 148))},
          TCase{5, 2, 2, {400, 300}, QRect(QPoint(1, 1), QPoint(198, 148))},
          TCase{4, 2, 2, {400, 300}, QRect(QPoint(201, 151), QPoint(398, 298))},
          TCase{1, 10, 1, {100, 15}, std::nullopt}, TCase{1, 1, 1, {2, 2}, std::nullopt},
          TCase{1, 1, 1, {3, 3}, QRect(1, 1, 1, 1)}, TCase{1, 1, 1, {0, 0}, std::nullopt}})
        EXPECT_EQ(MultishowCell(c.Cell, c.Rows, c.Columns, c.Canvas), c.Expected) << c.Cell;
    // After the last cell of a 2 x 2 grid the next one is cell 1 again.
    EXPECT_EQ(NextMultishowCell(3, 2, 2), 4);
    EXPECT_EQ(NextMultishowCell(4, 2, 2), 1);
}

TEST(Multishow, APictureIsFittedAndCentredOnTheBackground) {
    // The picture keeps its proportions; a 10000 x 1 one still keeps a row of one pixel.
    EXPECT_EQ(FitIntoCell({4, 2}, {10, 10}), QSize(10, 5));
    EXPECT_EQ(FitIntoCell({2, 4}, {10, 10}), QSize(5, 10));
    EXPECT_EQ(FitIntoCell({10000, 1}, {10, 10}), QSize(10, 1));
    const std::unique_ptr<TPixelGraphic> red = FilledImage({4, 2}, 0x0000FF);
    const std::unique_ptr<TPixelGraphic> cell = ComposeCell(*red, {10, 10}, 0xFF0000);
    ASSERT_EQ(cell->Width(), 10);
    ASSERT_EQ(cell->Height(), 10);
    EXPECT_EQ(cell->BitCount(), 24);
    // The 4 x 2 picture fits as 10 x 5, centred with (10 - 5) / 2 = 2 rows of background above, so
    // rows 2 to 6 show it.
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(cell->GetPixelColor(5, y), y >= 2 && y < 7 ? 0x0000FFu : 0xFF0000u) << y;
}

// Writes each screen change into Calls and follows whether full screen is on; Empty sets what
// ListEmpty answers.
class TRecordingView : public TFullScreenView {
public:
    bool Empty = false;
    bool OnScreen = false;
    QStringList Calls;
    bool ListEmpty() const override { return Empty; }
    void ShowFullScreen(bool savePlacement) override {
        OnScreen = true;
        Calls << (savePlacement ? "full, saved" : "full");
    }
    void ShowNormalScreen() override {
        OnScreen = false;
        Calls << "normal";
    }
    void StatesChanged() override {}
};

TEST(FullScreen, HideAllLeavesFullScreenOnlyWhenItTurnedItOn) {
    TRecordingView view;
    TFullScreenModel model(view);
    // From the browser: hide-all brings full screen with it and takes it away again.
    ASSERT_TRUE(model.SetHideAll(true));
    EXPECT_TRUE(model.FullScreen());
    model.SetHideAll(false);
    EXPECT_FALSE(model.FullScreen());
    // From full screen: leaving hide-all keeps full screen and the placement saved before.
    model.SetFullScreen(true);
    model.SetHideAll(true);
    model.SetHideAll(false);
    EXPECT_TRUE(model.FullScreen());
    model.SetFullScreen(false);
    // Entering hide-all while already full screen asks for full screen without saving the
    // placement, and leaving it makes no call, so five calls make the whole trace.
    EXPECT_EQ(view.Calls, QStringList({"full, saved", "normal", "full, saved", "full", "normal"}));
    EXPECT_FALSE(view.OnScreen);
}

TEST(FullScreen, AnEmptyListRefusesBothAndLeavingFullScreenEndsHideAll) {
    TRecordingView view;
    TFullScreenModel model(view);
    view.Empty = true;
    EXPECT_FALSE(model.SetFullScreen(true));
    EXPECT_FALSE(model.SetHideAll(true));
    // A refused request reaches the view with no call at all.
    EXPECT_TRUE(view.Calls.isEmpty());
    view.Empty = false;
    model.SetHideAll(true);
    // Leaving full screen from hide-all ends hide-all as well.
    model.SetFullScreen(false);
    EXPECT_FALSE(model.HideAll());
    EXPECT_FALSE(view.OnScreen);
}

TEST(FullScreen, BarsFollowTheirSettingsTheShowAndTheStates) {
    TSettings s;
    s.MenuViz = s.ToolbarViz = s.StatusViz = s.SlideshowViz = s.EditingViz = true;
    s.HideAllInFS = false;
    // The five flags become digits in the order menu, main toolbar, slideshow toolbar, editing
    // toolbar, status bar.
    const auto bars = [&](bool slideshow, bool full, bool hideAll) {
        const TBarVisibility b = BarVisibility(s, slideshow, full, hideAll);
        return QString("%1%2%3%4%5")
            .arg(b.Menu)
            .arg(b.MainToolbar)
            .arg(b.SlideshowToolbar)
            .arg(b.EditingToolbar)
            .arg(b.StatusBar);
    };
    // Outside a show the slideshow bar is off and the editing bar on; a running show swaps the
    // two.
    EXPECT_EQ(bars(false, false, false), "11011");
    EXPECT_EQ(bars(true, false, false), "11101");
    EXPECT_EQ(bars(true, true, false), "11101");
    // Hide-all leaves only the menu.
    EXPECT_EQ(bars(true, true, true), "10000");
    s.HideAllInFS = true;
    // With HideAllInFS set, full screen alone hides as hide-all does, while the normal window
    // keeps its bars.
    EXPECT_EQ(bars(false, true, false), "10000");
    EXPECT_EQ(bars(false, false, false), "11011");
}

} // namespace
