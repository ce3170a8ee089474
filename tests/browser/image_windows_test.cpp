// Image windows opened from the main window: by a copy of the shown picture and by a load on
// the worker, closed while loading, after three cancels, the Window menu, closing them all and
// the program's end with a window still loading.

#include "main_window_fixture.h"

#include "background_worker.h"
#include "frm_new_window.h"
#include "image_window.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Reports a tenth done, then waits to be opened; a stop request ends the wait unless the gate
// ignores it. Loads as the program does once through.
class TGate {
public:
    // The loader reports progress 0 of 10, which shows as "Loading: 10%". It then polls every 2 ms
    // until opened. A stop request ends the wait only once IgnoreStopFor has passed since the
    // loader began. Stopped or not, it then runs the normal load and sets Finished. The lambda
    // holds this, so the gate must outlive the job.
    TDisplayLoader Loader() {
        return [this](const TDisplayLoadRequest& request, TJobContext& context) {
            ++Started;
            context.Progress(0, 10);
            const auto until = std::chrono::steady_clock::now() + IgnoreStopFor;
            while (!Open) {
                if (context.StopRequested()) {
                    StopSeen = true;
                    if (std::chrono::steady_clock::now() >= until) break;
                }
                std::this_thread::sleep_for(2ms);
            }
            TDisplayLoaded loaded = RunDisplayLoad(request, context);
            Finished = true;
            return loaded;
        };
    }
    std::chrono::milliseconds IgnoreStopFor = 0ms;
    // Atomic because the worker sets these while the test thread reads them.
    std::atomic<bool> Open = false, StopSeen = false, Finished = false;
    std::atomic<int> Started = 0;
};

// Switches off the start-up dialogs and mode hints, so the Prompter sees only the prompts a test
// provokes.
class ImageWindows : public MainWindow {
protected:
    ImageWindows() {
        Store("GetStarted", "False");
        Store("TipsOnStart", "False");
        SilenceModeHints();
    }
    // Writes WarningNewWindow as False and saves it, so the Image Display Size hint is not shown.
    void SilenceSizeHint() {
        TRegistry registry;
        registry.WriteString(TRegHive::CurrentUser, SettingsKeys::Warning, "WarningNewWindow",
                             "False");
        registry.Save();
    }
    void StartIn(const QString& folder) {
        Store("LastDir", folder);
        Start();
        // Waits until the folder's first picture has loaded and been shown.
        ASSERT_TRUE(
            RunUntil([&] { return Idle() && !Window->State().Display.LastShown.isEmpty(); }));
    }
    bool Idle() const { return !Window->State().Display.Loading; }
    void ShowItem(int index) {
        Child<TlbxThumbGrid>("FileBox")->MoveTo(index);
        Window->ShowImage(true, false);
        ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    }
    void Trigger(const char* command) { Child<QAction>(command)->trigger(); }
    // Null unless exactly one image window is open.
    Tfrmnewwindow* Only() const {
        const std::vector<Tfrmnewwindow*> windows = Window->ImageWindows();
        return windows.size() == 1 ? windows.front() : nullptr;
    }
    // Opens a window that loads its file through the gate: the main window is loading.
    QPointer<Tfrmnewwindow> OpenLoading(TGate& gate, int item) {
        // The main window loads through a gate that never opens, so it is still loading when
        // mkNewWindow fires. The plan for that case cancels the main load and loads the new window
        // from file.
        TGate mainGate;
        Window->SetDisplayLoader(mainGate.Loader());
        Window->SetImageWindowLoader(gate.Loader());
        // A picture decoded ahead is taken only while its file stays as it was.
        QFile file(Window->CurrentList().PathAt(item));
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                         QFileDevice::FileModificationTime);
        file.close();
        Child<TlbxThumbGrid>("FileBox")->MoveTo(item);
        Window->ShowImage(true, false);
        EXPECT_FALSE(Idle());
        const size_t before = Window->ImageWindows().size();
        Trigger("mkNewWindow");
        EXPECT_TRUE(
            RunUntil([&] { return Window->ImageWindows().size() > before && gate.Started > 0; }));
        // Later main-window loads run without a gate again.
        Window->SetDisplayLoader(RunDisplayLoad);
        return Window->ImageWindows().back();
    }
    // Emitting aboutToShow rebuilds the menu; separators are skipped so only the command and
    // window texts remain.
    QStringList WindowItems() {
        QMenu* menu = Window->WindowMenu();
        emit menu->aboutToShow();
        QStringList items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) items << action->text();
        return items;
    }
};

// A missing image yields 0xFFFFFFFF, which matches none of the tested colours, so the check fails
// instead of dereferencing null.
uint32_t PixelOf(const TPixelGraphic* image, int x, int y) {
    return image ? image->GetPixelColor(x, y) : 0xFFFFFFFF;
}

// Answering the size hint with false clears WarningNewWindow. The copy is the viewer's own
// picture. Its client is 301 by 201 plus the toolbar, and the background is navy. Asking again for
// the same file opens no second window and shows no second hint.
TEST_F(ImageWindows, ByCopyOfTheShownPictureSizedToIt) {
    const QString a = WriteColoured("a.bmp", 300, 200, 0x0000FF);
    Store("NewWindowFullSize", "False");
    Prompter.QueueHintAnswer(false);
    StartIn(Home.Path() + "pics/");
    Trigger("mkNewWindow");
    Tfrmnewwindow* window = Only();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Prompter.ShownTexts().last(), "Image Display Size");
    EXPECT_FALSE(Window->State().Warnings.WarningNewWindow);
    EXPECT_EQ(window->File(), a);
    EXPECT_FALSE(window->Loading());
    EXPECT_FALSE(window->Creating());
    EXPECT_EQ(window->windowTitle(), "Glimmet - a.bmp");
    const TPixelGraphic* copy = window->Viewer().PixelGraphic();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, Child<TPGImage>("PGImage")->PixelGraphic()) << "a copy of its own";
    EXPECT_EQ(copy->Width(), 300);
    EXPECT_EQ(PixelOf(copy, 150, 100), 0x0000FFu);
    // The client area fits the picture plus one pixel, and the toolbar below the caption.
    const auto* toolbar = window->findChild<QToolBar*>("ImageWindowToolbar");
    EXPECT_EQ(window->size(), QSize(301, 201 + toolbar->sizeHint().height()));
    EXPECT_EQ(window->Viewer().Color(), QColor(0, 0, 128)) << "navy without OverrideBGColor";
    // The same file again only brings its window forward.
    Trigger("btnnewwindow");
    EXPECT_EQ(Window->ImageWindows().size(), 1u);
    EXPECT_EQ(Prompter.ShownTexts().size(), 1) << "the hint is shown once";
    Close();
}

// A thin border makes a tool window without a visible toolbar, sized 81x61 for an 80x60 picture.
// Toggling it gives a normal window with the toolbar, still visible.
TEST_F(ImageWindows, AThinBorderWindowFitsASmallPictureWithoutToolbar) {
    SilenceSizeHint();
    Store("NewWindowFullSize", "False");
    Store("ThinBorder", "True");
    WriteColoured("a.bmp", 80, 60, 0x0000FF);
    StartIn(Home.Path() + "pics/");
    Trigger("mkNewWindow");
    Tfrmnewwindow* window = Only();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->ThinBorder());
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(window->findChild<QToolBar*>("ImageWindowToolbar")->isVisible());
    EXPECT_EQ(window->size(), QSize(81, 61));
    window->mkThinBorderClick();
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(window->findChild<QToolBar*>("ImageWindowToolbar")->isVisible());
    EXPECT_TRUE(window->isVisible());
    Close();
}

// Zooming in from 400 reaches 500 and stops there; from 6 it goes down to 5 and stops. The caption
// carries the percent. Shrink switches the viewer from zoom to shrink mode.
TEST_F(ImageWindows, ZoomStopsAt500AndTheCaptionFollows) {
    SilenceSizeHint();
    WriteColoured("a.bmp", 300, 200, 0x00FF00);
    StartIn(Home.Path() + "pics/");
    Trigger("mkNewWindow");
    Tfrmnewwindow* window = Only();
    ASSERT_NE(window, nullptr);
    window->specialzoom(400);
    EXPECT_EQ(window->windowTitle(), "Glimmet - a.bmp (400%)");
    EXPECT_EQ(window->Viewer().Stretch(), sZoomKAR);
    window->zoom(true);
    EXPECT_EQ(window->ZoomPercent(), 500);
    window->zoom(true);
    EXPECT_EQ(window->ZoomPercent(), 500) << "refused at 500 %";
    window->specialzoom(6);
    window->zoom(false);
    EXPECT_EQ(window->ZoomPercent(), 5);
    window->zoom(false);
    EXPECT_EQ(window->ZoomPercent(), 5) << "refused below 6 %";
    EXPECT_EQ(window->windowTitle(), "Glimmet - a.bmp (5%)");
    window->mkShrinkClick();
    EXPECT_EQ(window->Viewer().Stretch(), sShrinkKAR);
    Close();
}

// Opening cancels the main load, so the main window is idle. The window shows the gate's 10% in
// its caption and has no picture until the gate opens; then it shows b.bmp in red.
TEST_F(ImageWindows, ByTheWorkerWhileTheMainWindowLoads) {
    SilenceSizeHint();
    WriteColoured("a.bmp", 40, 30, 0x0000FF);
    const QString b = WriteColoured("b.bmp", 300, 200, 0xFF0000);
    StartIn(Home.Path() + "pics/");
    TGate gate;
    QPointer<Tfrmnewwindow> window = OpenLoading(gate, 1);
    ASSERT_TRUE(window);
    EXPECT_TRUE(Idle()) << "the main load was cancelled first";
    EXPECT_TRUE(window->Loading());
    EXPECT_EQ(window->File(), b);
    EXPECT_TRUE(RunUntil([&] { return window->windowTitle() == "Loading: 10%"; }));
    EXPECT_EQ(window->Viewer().PixelGraphic(), nullptr) << "nothing is decoded into the viewer";
    gate.Open = true;
    ASSERT_TRUE(RunUntil([&] { return !window->Loading(); }));
    EXPECT_EQ(window->windowTitle(), "Glimmet - b.bmp");
    EXPECT_EQ(PixelOf(window->Viewer().PixelGraphic(), 10, 10), 0xFF0000u);
    EXPECT_TRUE(window->isVisible());
    Close();
}

// Cutting the file to 20 bytes while the gate holds makes the load fail. The window then closes
// itself, and the error message is shown.
TEST_F(ImageWindows, AFailedLoadClosesTheWindowWithItsMessage) {
    SilenceSizeHint();
    WriteColoured("a.bmp", 40, 30, 0x0000FF);
    WriteColoured("b.bmp", 40, 30, 0x0000FF);
    StartIn(Home.Path() + "pics/");
    TGate gate;
    QPointer<Tfrmnewwindow> window = OpenLoading(gate, 1);
    ASSERT_TRUE(window);
    QFile::resize(window->File(), 20); // the header is cut off before the gate opens
    gate.Open = true;
    ASSERT_TRUE(RunUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(Prompter.ShownTexts().contains("Error loading image into new window."));
    Close();
}

// Closing a loading window is refused and becomes a cancel. The gate stops at once, and the
// cancelled load then closes the window.
TEST_F(ImageWindows, ClosingWhileLoadingCancelsInstead) {
    SilenceSizeHint();
    WriteColoured("a.bmp", 40, 30, 0x0000FF);
    WriteColoured("b.bmp", 40, 30, 0x0000FF);
    StartIn(Home.Path() + "pics/");
    TGate gate;
    QPointer<Tfrmnewwindow> window = OpenLoading(gate, 1);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->close()) << "a loading window stays";
    EXPECT_TRUE(window->isVisible());
    // The stop request reaches the decoder; the cancelled load closes the window.
    ASSERT_TRUE(RunUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(gate.StopSeen);
    Close();
}

// The gate ignores stops for 300 ms. Two cancel clicks plus the refused close make three requests
// in a row, which end loading, so a second close succeeds. Deletion is deferred: the job is still
// running at close, and Finished is true once deferred deletes are handled.
TEST_F(ImageWindows, AfterThreeCancelsTheWindowClosesAndWaitsForItsJob) {
    SilenceSizeHint();
    WriteColoured("a.bmp", 40, 30, 0x0000FF);
    WriteColoured("b.bmp", 300, 200, 0x0000FF);
    StartIn(Home.Path() + "pics/");
    TGate gate;
    gate.IgnoreStopFor = 300ms; // a decoder slow to notice
    QPointer<Tfrmnewwindow> window = OpenLoading(gate, 1);
    ASSERT_TRUE(window);
    window->puCancelLoadClick();
    window->puCancelLoadClick();
    EXPECT_TRUE(window->Loading());
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->Loading()) << "the third request in a row ends loading";
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(gate.Finished) << "the job still runs while the window closes";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(gate.Finished) << "freed only once its job had ended";
    Close();
}

// With no image windows the menu holds only its two commands, both disabled. Each window adds its
// caption. Favorites a and other.bmp become other.bmp, a, b: a moves to the end and b is appended.
TEST_F(ImageWindows, TheWindowMenuListsThemAndClosesThemAll) {
    SilenceSizeHint();
    const QString a = WriteColoured("a.bmp", 40, 30, 0x0000FF);
    WriteColoured("b.bmp", 40, 30, 0x00FF00);
    StartIn(Home.Path() + "pics/");
    const QStringList commands{"&Close all other windows", "&Add all other windows to Favorites"};
    EXPECT_EQ(WindowItems(), commands);
    EXPECT_FALSE(Child<QAction>("mkCloseAllWindows")->isEnabled());
    EXPECT_FALSE(Child<QAction>("mkAddWindowsToFavorites")->isEnabled());
    Trigger("mkNewWindow");
    ShowItem(1);
    Trigger("mkNewWindow");
    EXPECT_EQ(WindowItems(), (commands + QStringList{"Glimmet - a.bmp", "Glimmet - b.bmp"}));
    EXPECT_TRUE(Child<QAction>("mkCloseAllWindows")->isEnabled());
    // Add all: both files move to the end of the favorites list, the missing one beeps.
    Window->FavoritesList().SetPaths({a, Home.Path() + "pics/other.bmp"});
    Trigger("mkAddWindowsToFavorites");
    EXPECT_EQ(Window->FavoritesList().Paths(),
              (QStringList{Home.Path() + "pics/other.bmp", a, Home.Path() + "pics/b.bmp"}));
    Trigger("mkCloseAllWindows");
    ASSERT_TRUE(RunUntil([&] { return Window->ImageWindows().empty(); }));
    EXPECT_EQ(WindowItems(), commands);
    EXPECT_FALSE(Child<QAction>("mkCloseAllWindows")->isEnabled());
    Close();
}

// A copied window and a loading one are open. One pass closes the copy, keeps the loading window
// and sets the close-all flag. A later pass closes the loading window and clears the flag.
TEST_F(ImageWindows, CloseAllTakesAnotherPassForALoadingWindow) {
    SilenceSizeHint();
    WriteColoured("a.bmp", 40, 30, 0x0000FF);
    WriteColoured("b.bmp", 40, 30, 0x0000FF);
    StartIn(Home.Path() + "pics/");
    Trigger("mkNewWindow");
    TGate gate;
    gate.IgnoreStopFor = 200ms;
    QPointer<Tfrmnewwindow> loading = OpenLoading(gate, 1);
    ASSERT_TRUE(loading);
    ASSERT_EQ(Window->ImageWindows().size(), 2u);
    Window->closeallimagewindows();
    EXPECT_TRUE(Window->State().CloseAllImageWindows) << "one is still loading";
    EXPECT_EQ(Window->ImageWindows(), (std::vector<Tfrmnewwindow*>{loading.data()}));
    ASSERT_TRUE(RunUntil([&] { return loading.isNull(); }));
    EXPECT_FALSE(Window->State().CloseAllImageWindows);
    Close();
}

// B moves a, already in the list, to the end. After a is deleted, the bookmark button reports it
// missing and leaves the list as it was.
TEST_F(ImageWindows, AddToFavoritesMovesThePathToTheEndOrReportsItMissing) {
    SilenceSizeHint();
    const QString a = WriteColoured("a.bmp", 40, 30, 0x0000FF);
    const QString b = WriteColoured("b.bmp", 40, 30, 0x0000FF);
    StartIn(Home.Path() + "pics/");
    Trigger("mkNewWindow");
    Tfrmnewwindow* window = Only();
    ASSERT_NE(window, nullptr);
    Window->FavoritesList().SetPaths({a, b});
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QCoreApplication::sendEvent(window, &key);
    EXPECT_EQ(Window->FavoritesList().Paths(), (QStringList{b, a}));
    QFile::remove(a);
    window->BtnBookmarkClick();
    EXPECT_EQ(Prompter.ShownTexts().last(),
              "The file, " + a + " cannot be located.  It may have been moved or deleted!");
    EXPECT_EQ(Window->FavoritesList().Paths(), (QStringList{b, a}));
    Close();
}

// T moves the main window's thumbnail grid into dlgThumbView covering the screen, and turning that
// off puts it back in the main window.
TEST_F(ImageWindows, TOpensTheFullScreenThumbnailsOfTheMainWindow) {
    SilenceSizeHint();
    WriteColoured("a.bmp", 40, 30, 0x0000FF);
    StartIn(Home.Path() + "pics/");
    Trigger("mkNewWindow");
    Tfrmnewwindow* window = Only();
    ASSERT_NE(window, nullptr);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "t");
    QCoreApplication::sendEvent(window, &key);
    ASSERT_TRUE(Window->FSThumbs());
    auto* grid = Child<TlbxThumbGrid>("FileBox");
    EXPECT_EQ(grid->window()->objectName(), "dlgThumbView");
    EXPECT_EQ(grid->window()->geometry(), Window->screen()->geometry());
    Window->setFSThumbs(false);
    EXPECT_EQ(grid->window(), Window.get());
    Close();
}

// The gate ignores the stop for 100 ms. Closing the main window still destroys the loading window
// and waits for its job to end. WPWidth being stored, not "<missing>", shows the settings were
// written.
TEST_F(ImageWindows, TheProgramEndsWithAWindowStillLoading) {
    SilenceSizeHint();
    WriteColoured("a.bmp", 40, 30, 0x0000FF);
    WriteColoured("b.bmp", 40, 30, 0x0000FF);
    StartIn(Home.Path() + "pics/");
    TGate gate;
    gate.IgnoreStopFor = 100ms;
    QPointer<Tfrmnewwindow> window = OpenLoading(gate, 1);
    ASSERT_TRUE(window);
    Close();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(gate.StopSeen);
    EXPECT_TRUE(gate.Finished) << "the job was joined";
    EXPECT_NE(Stored("WPWidth"), "<missing>") << "the settings were written first";
}

} // namespace
