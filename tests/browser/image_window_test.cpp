// The image window's rules without a widget: opening, size, display modes, zoom limits,
// captions, keys and the cancel counter.

#include "image_window.h"

#include "fake_frame_host.h"
#include "idle_dispatch.h"
#include "scripted_prompter.h"

#include <gtest/gtest.h>

namespace {

struct PlanCase {
    const char* Name;
    TNewWindowRequest Request;
    TNewWindowAction Action;
    bool CancelMainLoad;
};

// Baseline request: a picture is shown and a current file exists, with every other field at its
// default.
TNewWindowRequest Shown() {
    TNewWindowRequest r;
    r.ImageShown = true;
    r.HasCurrentFile = true;
    return r;
}

// Applies a change to a fresh copy of the baseline, so each row names only what differs.
template <class F>
TNewWindowRequest With(F change) {
    TNewWindowRequest r = Shown();
    change(r);
    return r;
}

// An open window for the file is brought forward even while the main window loads. A shown picture
// is copied. Loading from file at idle is chosen while the main window loads, and only then is its
// load cancelled. It is also chosen for a fast-loading factor of 2 or a running animation. Loading
// from file with no current file beeps, but a copy needs no file. Another window loading beeps
// without threads and copies with them.
TEST(ImageWindowOpening, FollowsTheFourRules) {
    using A = TNewWindowAction;
    const PlanCase cases[] = {
        {"no image", {}, A::Nothing, false},
        {"already open", With([](auto& r) { r.AlreadyOpen = r.MainLoading = true; }),
         A::FrontExisting, false},
        {"shown picture", Shown(), A::Copy, false},
        {"main loading", With([](auto& r) { r.MainLoading = true; }), A::LoadAtIdle, true},
        {"reduced by fast loading", With([](auto& r) { r.FastFactor = 2; }), A::LoadAtIdle, false},
        {"animation", With([](auto& r) { r.AnimationRunning = true; }), A::LoadAtIdle, false},
        {"from file without a file", With([](auto& r) {
             r.FastFactor = 4;
             r.HasCurrentFile = false;
         }),
         A::Beep, false},
        {"copy without a file", With([](auto& r) { r.HasCurrentFile = false; }), A::Copy, false},
        {"another loads, no threads", With([](auto& r) {
             r.OtherWindowLoading = true;
             r.UseThreads = false;
         }),
         A::Beep, false},
        {"another loads, threads", With([](auto& r) { r.OtherWindowLoading = true; }), A::Copy,
         false},
    };
    for (const PlanCase& c : cases) {
        const TNewWindowPlan plan = PlanNewWindow(c.Request);
        EXPECT_EQ(plan.Action, c.Action) << c.Name;
        EXPECT_EQ(plan.CancelMainLoad, c.CancelMainLoad) << c.Name;
    }
}

struct SizeCase {
    const char* Name;
    QSize Picture;
    int Fast;
    bool FromFile, FullSize, Thin;
    int StoredHeight, StoredWidth;
    TImageWindowSizeKind Kind;
    QSize Client;
};

// Toolbar 30 and room 1200x700 throughout. A 300x200 picture gives a client one pixel wider and
// one plus toolbar taller, 301x231, or 301x201 with a thin border. Fast factor 2 scales 150x100
// back to 300x200. A picture 29 high or 48 wide falls back to the stored 500x400, but 25x15 at
// factor 2 is 50x30 and gives 51x61. Loading from file or FullSize uses the stored size. 2000x900
// is cut to the room, and a stored height of -1 means maximised.
TEST(ImageWindowSize, StoredSizeOrFittedPictureCutToTheScreen) {
    using K = TImageWindowSizeKind;
    const SizeCase cases[] = {
        {"fits the picture plus toolbar",
         {300, 200},
         1,
         false,
         false,
         false,
         400,
         500,
         K::Sized,
         {301, 231}},
        {"thin border has no toolbar",
         {300, 200},
         1,
         false,
         false,
         true,
         400,
         500,
         K::Sized,
         {301, 201}},
        {"fast factor undone", {150, 100}, 2, false, false, false, 400, 500, K::Sized, {301, 231}},
        {"large picture cut",
         {3000, 2000},
         1,
         false,
         false,
         false,
         400,
         500,
         K::Sized,
         {1200, 700}},
        {"29 high is tiny", {300, 29}, 1, false, false, false, 400, 500, K::Sized, {500, 400}},
        {"48 wide is tiny", {48, 200}, 1, false, false, false, 400, 500, K::Sized, {500, 400}},
        {"tiny at full scale is not",
         {25, 15},
         2,
         false,
         false,
         false,
         400,
         500,
         K::Sized,
         {51, 61}},
        {"load from file", {}, 1, true, false, false, 400, 500, K::Sized, {500, 400}},
        {"full size setting", {300, 200}, 1, false, true, false, 400, 500, K::Sized, {500, 400}},
        {"stored size cut", {300, 200}, 1, false, true, false, 900, 2000, K::Sized, {1200, 700}},
        {"maximised", {300, 200}, 1, false, true, false, -1, 500, K::Maximised, {}},
        {"stored height 100", {300, 200}, 1, true, false, false, 100, 500, K::Default, {}},
        {"stored width 100", {300, 200}, 1, true, false, false, 400, 100, K::Default, {}},
    };
    for (const SizeCase& c : cases) {
        TImageWindowSizeInput in;
        in.Picture = c.Picture;
        in.FastFactor = c.Fast;
        in.LoadFromFile = c.FromFile;
        in.FullSize = c.FullSize;
        in.ThinBorder = c.Thin;
        in.NewWindowHeight = c.StoredHeight;
        in.NewWindowWidth = c.StoredWidth;
        in.ToolbarHeight = 30;
        in.Room = {1200, 700};
        const TImageWindowSize size = ImageWindowSize(in);
        EXPECT_EQ(size.Kind, c.Kind) << c.Name;
        EXPECT_EQ(size.Client, c.Client) << c.Name;
    }
}

// Both flags give sAlwaysKAR without scroll bars, and stretch alone gives sEnlargeKAR with them.
// Shrink alone gives sShrinkKAR. Neither gives sZoomKAR at zoom one with scroll bars.
TEST(ImageWindowDisplay, StretchAndShrinkChooseTheViewerMode) {
    struct Case {
        bool Stretch, Shrink;
        TStretch Mode;
        bool ZoomOne, ScrollBars;
    } const cases[] = {{true, true, sAlwaysKAR, false, false},
                       {true, false, sEnlargeKAR, false, true},
                       {false, true, sShrinkKAR, false, false},
                       {false, false, sZoomKAR, true, true}};
    for (const Case& c : cases) {
        const TImageWindowDisplay d = ImageWindowDisplay(c.Stretch, c.Shrink);
        EXPECT_EQ(d.Stretch, c.Mode) << c.Stretch << c.Shrink;
        EXPECT_EQ(d.ZoomOne, c.ZoomOne) << c.Stretch << c.Shrink;
        EXPECT_EQ(d.ScrollBars, c.ScrollBars) << c.Stretch << c.Shrink;
    }
}

// In: 100 goes to 125, 475 to 500, 499 to 600, 6 to 10, 5 to 10 and 1 to 5; 500 and 700 are
// refused. Out: 100 goes to 75, 499 and 500 to 400, 700 to 600 and 6 to 5; 5 and 1 are refused.
// The second argument caps the step, so 100 with a cap of 110 gives 110.
TEST(ImageWindowZoom, RefusedAt500AndBelow6) {
    struct Case {
        int Percent;
        std::optional<int> In, Out;
    } const cases[] = {{100, 125, 75},           {475, 500, 400},          {499, 600, 400},
                       {500, std::nullopt, 400}, {700, std::nullopt, 600}, {6, 10, 5},
                       {5, 10, std::nullopt},    {1, 5, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(ImageWindowZoomIn(c.Percent, 10000), c.In) << c.Percent;
        EXPECT_EQ(ImageWindowZoomOut(c.Percent), c.Out) << c.Percent;
    }
    EXPECT_EQ(ImageWindowZoomIn(100, 110), 110) << "the control's largest side caps the step";
}

TEST(ImageWindowTexts, CaptionsAndMessages) {
    using namespace ImageWindowTexts;
    EXPECT_EQ(Caption("a b.png"), "Glimmet - a b.png");
    EXPECT_EQ(ZoomCaption("a.png", 25), "Glimmet - a.png (25%)");
    EXPECT_EQ(LoadingCaption(7), "Loading: 7%");
    EXPECT_EQ(LoadErrorCaption("/p/a.png"), "/p/a.png - Load Error!");
    EXPECT_EQ(MissingFile("/p/a.png"),
              "The file, /p/a.png cannot be located.  It may have been moved or deleted!");
    EXPECT_EQ(SizeHint(),
              "Your new image window will use your default settings for toolbar, "
              "Shrink-to-Fit and window size.  To change your defaults, click the 'Save "
              "Settings' button.\nNB: If the \"Resize new window to image size\" option is on, "
              "your default window size settings are ignored.");
}

// Modifiers decide the command. P acts only with Ctrl, and 0 only from the keypad. W alone, with
// Shift and with Ctrl are three different commands. Keypad plus and minus zoom, and with Ctrl they
// toggle stretch and shrink.
TEST(ImageWindowKeys, EveryKeyOfTheWindow) {
    using C = TImageWindowCommand;
    const Qt::KeyboardModifiers none, pad = Qt::KeypadModifier, ctrl = Qt::ControlModifier;
    struct Case {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        C Command;
    } const cases[] = {
        {Qt::Key_Up, none, C::PreviousImageWindow},
        {Qt::Key_Down, none, C::NextImageWindow},
        {Qt::Key_B, none, C::AddToFavorites},
        {Qt::Key_I, none, C::FileInfo},
        {Qt::Key_P, ctrl, C::Print},
        {Qt::Key_P, none, C::None},
        {Qt::Key_T, none, C::FullScreenThumbs},
        {Qt::Key_T, ctrl, C::SimpleWindow},
        {Qt::Key_W, none, C::NextWindow},
        {Qt::Key_W, Qt::ShiftModifier, C::MainWindow},
        {Qt::Key_W, ctrl, C::CloseAll},
        {Qt::Key_0, pad, C::CancelLoad},
        {Qt::Key_0, none, C::None},
        {Qt::Key_F8, none, C::CancelLoad},
        {Qt::Key_Asterisk, pad, C::RandomWindow},
        {Qt::Key_Slash, pad, C::RandomWindow},
        {Qt::Key_Plus, pad, C::ZoomIn},
        {Qt::Key_Minus, pad, C::ZoomOut},
        {Qt::Key_Plus, pad | ctrl, C::ToggleStretch},
        {Qt::Key_Minus, pad | ctrl, C::ToggleShrink},
        {Qt::Key_F4, none, C::Close},
        {Qt::Key_F10, none, C::MinimiseAll},
        {Qt::Key_N, none, C::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageWindowKey(c.Key, c.Modifiers).Command, c.Command) << c.Key;
    // 2, 8, 4 and 6 scroll by 8 along one axis, the same whether typed or on the keypad.
    const struct {
        int Key;
        QPoint Scroll;
    } scrolls[] = {
        {Qt::Key_2, {0, 8}}, {Qt::Key_8, {0, -8}}, {Qt::Key_4, {-8, 0}}, {Qt::Key_6, {8, 0}}};
    for (const auto& s : scrolls) {
        const TImageWindowKey typed = ImageWindowKey(s.Key, {});
        const TImageWindowKey keypad = ImageWindowKey(s.Key, pad);
        EXPECT_EQ(typed.Command, C::Scroll);
        EXPECT_EQ(typed.Scroll, s.Scroll) << s.Key;
        EXPECT_EQ(keypad.Scroll, s.Scroll) << s.Key;
    }
}

// The count starts at Start. One request already marks the load cancelled but returns false, and
// only the third request since Start returns true.
TEST(ImageWindowCancel, TheThirdRequestInARowEndsLoading) {
    TLoadCancel cancel;
    EXPECT_FALSE(cancel.Cancelled());
    EXPECT_FALSE(cancel.Request());
    EXPECT_TRUE(cancel.Cancelled());
    EXPECT_FALSE(cancel.Request());
    cancel.Start(); // a new load counts afresh
    EXPECT_FALSE(cancel.Cancelled());
    EXPECT_FALSE(cancel.Request());
    EXPECT_FALSE(cancel.Request());
    EXPECT_TRUE(cancel.Request());
}

// The window waits for the main load to end; a second close-all pass runs at the next idle.
TEST(ImageWindowIdle, RequestsWaitForTheLoadAndClearTheirFlags) {
    // While the main window loads, doidle runs the close-all pass and clears its flag, but leaves
    // the new-window request pending. Once loading ends, it posts the request's message and clears
    // that flag. The third pass adds no call.
    TMainState state;
    TFakeFrameHost host;
    TScriptedPrompter prompter;
    state.FirstIdle = false;
    state.NewWindowRequest = true;
    state.CloseAllImageWindows = true;
    state.Display.Loading = true;
    doidle(state, host, prompter);
    EXPECT_EQ(host.Calls, QStringList{"closeallimagewindows()"});
    EXPECT_TRUE(state.NewWindowRequest);
    EXPECT_FALSE(state.CloseAllImageWindows);
    state.Display.Loading = false;
    doidle(state, host, prompter);
    EXPECT_EQ(host.Calls.last(), "Post(2052)");
    EXPECT_FALSE(state.NewWindowRequest);
    doidle(state, host, prompter);
    EXPECT_EQ(host.Calls.size(), 2);
}

} // namespace
