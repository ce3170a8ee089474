// The slideshow and full screen of the main window, offscreen: a show visits the list and
// stops, its toolbar takes the editing toolbar's place, full screen comes back to the window's
// placement in every layout, and the full-screen thumbnails give the grid back.

#include "main_window_fixture.h"

#include "dlg_thumb_view.h"
#include "multishow.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Three white 16 x 10 BMPs, a, b and c, in the pictures folder, which is stored as LastDir before
// each test starts.
class MainWindowSlideshow : public MainWindow {
protected:
    MainWindowSlideshow() {
        Store("GetStarted", "False");
        Store("TipsOnStart", "False");
        SilenceModeHints();
        QDir().mkpath(Home.Path() + "pics");
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            FilledImage({16, 10}, 0xFFFFFF)
                ->SaveToFile(QFile::encodeName(Home.Path() + "pics/" + name).toStdString());
        Store("LastDir", Home.Path() + "pics/");
    }
    // The options are stored in their encoded form before Start, so the window reads them at
    // start-up. The wait ends once a picture has been shown and loading is over.
    void StartWith(const TOptions& options) {
        Store("Options", options.Encoded());
        Start();
        ASSERT_TRUE(RunUntil([&] {
            return !Window->State().Display.LastShown.isEmpty() && !Window->State().Display.Loading;
        }));
    }
    QString Shown() const { return QFileInfo(Window->State().Display.LastShown).fileName(); }
};

TEST_F(MainWindowSlideshow, AShowWithoutLoopVisitsEveryItemAndStops) {
    TOptions options;
    options.SetValue(TOptionField::SlideshowDelay, 0);
    options.SetFlag(TOptionField::Loop, false);
    options.SetValue(TOptionField::SlideshowOrder, int(TSlideOrder::Forward));
    // Both toolbars are set visible, so the test can see the slideshow toolbar take the editing
    // toolbar's place.
    Store("SlideshowViz", "True");
    Store("EditingViz", "True");
    StartWith(options);
    EXPECT_TRUE(Child<QToolBar>("EditingToolbar")->isVisible());
    EXPECT_EQ(Child<QSlider>("DelayTrack")->value(), 0);
    QStringList visited;
    QObject receiver;
    TFileListModel& list = Window->CurrentList();
    // Records every change of the current item. a.bmp is already current, so only the items the
    // show moves to are recorded.
    list.Listen(&receiver, [&](TListChange change) {
        if (change == TListChange::Current) visited << QFileInfo(list.CurrentPath()).fileName();
    });
    Child<QAction>("btnslideshow")->trigger();
    EXPECT_TRUE(Window->SlideshowRunning());
    EXPECT_TRUE(Child<QToolBar>("SlideshowToolbar")->isVisible());
    EXPECT_FALSE(Child<QToolBar>("EditingToolbar")->isVisible());
    // Without Loop and with a delay of 0, the show stops by itself after the last item.
    ASSERT_TRUE(RunUntil([&] { return !Window->SlideshowRunning(); }));
    EXPECT_EQ(visited, QStringList({"b.bmp", "c.bmp"}));
    EXPECT_EQ(Shown(), "c.bmp");
    EXPECT_FALSE(Child<QToolBar>("SlideshowToolbar")->isVisible());
    EXPECT_TRUE(Child<QToolBar>("EditingToolbar")->isVisible());
    // When the show ends, the toggle button is unchecked as well.
    EXPECT_FALSE(Child<QAction>("btnslideshow")->isChecked());
    Close();
}

TEST_F(MainWindowSlideshow, MultishowFillsTheCellsOfItsCanvasAndGivesTheAreaBack) {
    TOptions options;
    options.SetValue(TOptionField::SlideshowDelay, 0);
    // A 2 x 2 grid of cells.
    Store("SSMultiVert", "2");
    Store("SSMultiHorz", "2");
    StartWith(options);
    Child<QAction>("btnmultishow")->trigger();
    ASSERT_TRUE(RunUntil([&] { return Child<TPGImage>("MultiCanvas") != nullptr; }));
    auto* canvas = Child<TPGImage>("MultiCanvas");
    EXPECT_TRUE(canvas->isVisible());
    // Every cell gets a picture (white on black), the margins stay black.
    const auto cellsFilled = [&] {
        const TPixelGraphic* image = canvas->PixelGraphic();
        if (!image) return false;
        const int w = image->Width(), h = image->Height();
        // Checks the centres of three cells for a non-black pixel, with (0, 0), in the margin,
        // still black.
        for (const QPoint centre :
             {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4)})
            if (image->GetPixelColor(centre.x(), centre.y()) == 0) return false;
        return image->GetPixelColor(0, 0) == 0;
    };
    ASSERT_TRUE(RunUntil(cellsFilled));
    EXPECT_TRUE(Child<QAction>("btnmultishow")->isChecked());
    Child<QAction>("btnmultishow")->trigger();
    EXPECT_FALSE(Window->SlideshowRunning());
    EXPECT_FALSE(canvas->isVisible());
    // After the show stops, the window shows a picture again.
    ASSERT_TRUE(RunUntil([&] { return !Window->State().Display.NoImage; }));
    Close();
}

TEST_F(MainWindowSlideshow, DelayKeysOrderButtonsAndResetAreStoredInTheOptions) {
    TOptions options;
    options.SetValue(TOptionField::SlideshowDelay, 12);
    StartWith(options);
    Child<QAction>("btnssrandom")->trigger();
    EXPECT_TRUE(Child<QAction>("btnssrandom")->isChecked());
    EXPECT_FALSE(Child<QAction>("btnssup")->isChecked());
    // Choosing the random button stores order 3 and unchecks the other order buttons.
    EXPECT_EQ(Window->State().Options.Value(TOptionField::SlideshowOrder), 3);
    // The slider position and the delay shown differ: position 11 reads "15 sec", while 11 is what
    // the options store.
    Child<QSlider>("DelayTrack")->setValue(11);
    EXPECT_EQ(Window->State().Options.Value(TOptionField::SlideshowDelay), 11);
    EXPECT_EQ(Child<QLineEdit>("DelayText")->text(), "15 sec");
    Child<QAction>("btnssloop")->trigger();
    EXPECT_FALSE(Window->State().Options.Flag(TOptionField::Loop));
    Close();
    // Only the first DigitCount characters of the stored options are decoded; closing wrote the
    // delay of 11.
    EXPECT_EQ(TOptions::FromDigits(Stored("Options").left(TOptions::DigitCount))
                  ->Value(TOptionField::SlideshowDelay),
              11);
}

TEST_F(MainWindowSlideshow, FullScreenHidesThePanelsAndGivesThePlacementBack) {
    StartWith(TOptions());
    const QRect before = Window->geometry();
    auto* left = Child<QSplitter>("pnlLeft");
    // Answers the full-screen hint once. The last check of this section expects exactly one prompt
    // across the whole test.
    Prompter.QueueHintAnswer(false); // the full-screen hint, once
    Child<QAction>("btnfullscreen")->trigger();
    EXPECT_TRUE(Window->FullScreen());
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(Child<QAction>("btnthumbmode")->isEnabled());
    // Hide-all from full screen keeps it; Esc ends hide-all, then full screen.
    Window->dohideall(true);
    EXPECT_FALSE(Window->statusBar()->isVisible());
    Window->dohideall(false);
    EXPECT_TRUE(Window->FullScreen());
    EXPECT_TRUE(Window->statusBar()->isVisible());
    Child<QAction>("btnfullscreen")->trigger();
    EXPECT_FALSE(Window->FullScreen());
    EXPECT_TRUE(left->isVisible());
    // Leaving full screen may restore the geometry only later, so the test waits for it.
    ASSERT_TRUE(RunUntil([&] { return Window->geometry() == before; }));
    EXPECT_EQ(Prompter.Shown().size(), 1u);

    // A double click on an item of the list toggles full screen too; one beside the items not.
    auto* grid = Child<TlbxThumbGrid>("FileBox");
    // Sends the double click with its global position mapped from the viewport, as the mouse
    // delivers it.
    const auto doubleClick = [&](QPointF at) {
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(grid->viewport(), &twice);
    };
    doubleClick(grid->CellRect(0).center());
    EXPECT_TRUE(Window->FullScreen());
    doubleClick(grid->CellRect(0).center());
    EXPECT_FALSE(Window->FullScreen());
    doubleClick(QPointF(grid->viewport()->width() - 2, grid->viewport()->height() - 2));
    EXPECT_FALSE(Window->FullScreen());
    // And so does the file pop-up menu's entry.
    QMenu* popup = Child<QMenu>("FilePopup");
    ASSERT_NE(popup, nullptr);
    QAction* entry = Child<QAction>("puFullScreen");
    EXPECT_TRUE(popup->actions().contains(entry));
    EXPECT_TRUE(popup->actions().contains(Child<QAction>("puFSThumbs")));
    entry->trigger();
    EXPECT_TRUE(Window->FullScreen());
    entry->trigger();
    EXPECT_FALSE(Window->FullScreen());
    Close();
}

// In layouts 2 and 6 the picture and the grid change panels; full screen puts them back in their
// own, and leaving it exchanges them again and returns the window to its placement.
class MainWindowLayouts : public MainWindowSlideshow, public ::testing::WithParamInterface<int> {
protected:
    // Returns the object name of the widget's parent, which is how the tests tell which panel
    // holds the grid or the picture.
    QString ParentOf(const char* name) const {
        return Child<QWidget>(name)->parentWidget()->objectName();
    }
};

TEST_P(MainWindowLayouts, FullScreenOnAndOffRestoresPanelsAndPlacement) {
    Store("GMXLayout", QString::number(GetParam()));
    StartWith(TOptions());
    // Layouts 2 and 6 exchange the grid and picture panels; the expected parents follow from that.
    const bool swapped = GetParam() == 2 || GetParam() == 6;
    const QString gridPanel = swapped ? "pnlImage" : "pnlFileGrid";
    const QString imagePanel = swapped ? "pnlFileGrid" : "pnlImage";
    ASSERT_EQ(ParentOf("FileBox"), gridPanel);
    const QRect before = Window->geometry();
    // The main splitter's sizes are kept, to compare its first part after full screen ends.
    const QList<int> outer = Child<QSplitter>("splMain")->sizes();
    Prompter.QueueHintAnswer(false);
    Window->dofullscreen(true);
    // Full screen is complete once the window covers the screen.
    ASSERT_TRUE(RunUntil([&] { return Window->geometry() == Window->screen()->geometry(); }));
    EXPECT_EQ(ParentOf("PGImage"), "pnlImage");
    EXPECT_EQ(ParentOf("FileBox"), "pnlFileGrid");
    EXPECT_FALSE(Child<QSplitter>("pnlLeft")->isVisible());
    Window->dofullscreen(false);
    ASSERT_TRUE(RunUntil([&] { return Window->geometry() == before; }));
    EXPECT_EQ(ParentOf("FileBox"), gridPanel);
    EXPECT_EQ(ParentOf("PGImage"), imagePanel);
    EXPECT_TRUE(Child<QWidget>("FileBox")->isVisible());
    EXPECT_TRUE(Child<QWidget>("PGImage")->isVisible());
    // The splitter may settle its handle once, by a frame's width.
    EXPECT_NEAR(Child<QSplitter>("splMain")->sizes().value(0), outer.value(0), 2);
    Close();
}

// Layouts that exchange panels, and two plain ones that must keep theirs.
INSTANTIATE_TEST_SUITE_P(Exchanged, MainWindowLayouts, ::testing::Values(2, 6));
INSTANTIATE_TEST_SUITE_P(Plain, MainWindowLayouts, ::testing::Values(1, 4));

// A key pressed and released at the widget that has the focus, as the keyboard gives it.
void Key(int key) {
    // Sends to whatever widget has the focus; the caller must wait for a focus first.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Space carries the text " "; other keys carry none.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
    QCoreApplication::sendEvent(focus, &press);
    QCoreApplication::sendEvent(focus, &release);
}

TEST_F(MainWindowSlideshow, FullScreenThumbnailsBorrowTheGridAndGiveItBack) {
    // Mode 0 shows file names in the grid; the check after closing expects tdtFilename again.
    Store("ThumbMode", "0");
    StartWith(TOptions());
    auto* grid = Child<TlbxThumbGrid>("FileBox");
    QWidget* home = grid->parentWidget();
    TFileListModel& list = Window->CurrentList();
    // Ctrl-pressing items 1 and 2 adds them to the selection of the current item 0, which gives
    // three selected.
    grid->PressItem(1, Qt::ControlModifier);
    grid->PressItem(2, Qt::ControlModifier);
    const std::vector<int> selected = list.SelectedIndexes();
    ASSERT_EQ(selected.size(), 3u);
    Child<QAction>("mkFSThumbs")->trigger();
    auto* view = Child<TdlgThumbView>("dlgThumbView");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Window->FSThumbs());
    // The grid is moved into the full-screen view rather than copied, and its selection comes with
    // it.
    EXPECT_EQ(grid->window(), view);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(view->geometry(), Window->screen()->geometry());
    EXPECT_EQ(grid->ThumbDisplayType(), tdtLargeIcon); // filenames show as thumbnails
    EXPECT_EQ(list.SelectedIndexes(), selected);
    // A click only moves there; Space shows it in the main window.
    ASSERT_EQ(Shown(), "a.bmp");
    ClickCell(*grid, 2);
    EXPECT_EQ(list.CurrentIndex(), 2);
    // Runs events for 100 ms, so that a late display of the clicked item would show up.
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(Shown(), "a.bmp");
    ASSERT_TRUE(RunUntil([] { return QApplication::focusWidget() != nullptr; }));
    Key(Qt::Key_Space);
    ASSERT_TRUE(RunUntil([&] { return Shown() == "c.bmp"; }));
    // Direction keys move the cell and show it, without stepping in full screen.
    Key(Qt::Key_Left);
    EXPECT_EQ(list.CurrentIndex(), 1);
    ASSERT_TRUE(RunUntil([&] { return Shown() == "b.bmp"; }));
    EXPECT_FALSE(Window->FullScreen());
    // Esc closes the thumbnails only.
    list.SelectOnly({0, 2});
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Window->FSThumbs());
    EXPECT_EQ(grid->parentWidget(), home);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->ThumbDisplayType(), tdtFilename);
    EXPECT_EQ(list.SelectedIndexes(), std::vector<int>({0, 2}));
    EXPECT_EQ(Window->State().Settings.ThumbMode, 0);
    EXPECT_TRUE(Window->isVisible());
    // Runs the deferred deletions, after which the view can no longer be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Child<TdlgThumbView>("dlgThumbView"), nullptr);
    // Again, closed by a double click on an item.
    Child<QAction>("mkFSThumbs")->trigger();
    EXPECT_EQ(grid->window(), Child<TdlgThumbView>("dlgThumbView"));
    const QPointF at = grid->CellRect(2).center();
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, {});
    // A double click on an item also closes the thumbnails and returns the grid home.
    QCoreApplication::sendEvent(grid->viewport(), &twice);
    EXPECT_FALSE(Window->FSThumbs());
    EXPECT_EQ(grid->parentWidget(), home);
    Close();
}

// In full screen the pointer goes after resting and comes back with the next motion.
TEST_F(MainWindowSlideshow, FullScreenHidesTheRestingPointer) {
    StartWith(TOptions());
    // A still time of 20 ms, so that the pointer hides within the wait.
    Window->PointerHider().SetStill(std::chrono::milliseconds(20));
    Prompter.QueueHintAnswer(false);
    Window->dofullscreen(true);
    const auto blank = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor && cursor->shape() == Qt::BlankCursor;
    };
    ASSERT_TRUE(RunUntil(blank));
    const QPointF at(50, 50);
    QMouseEvent move(QEvent::MouseMove, at, Window->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     {});
    // The move goes to the window's handle and must clear the blank cursor at once.
    QCoreApplication::sendEvent(Window->windowHandle(), &move);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(RunUntil(blank));
    // Leaving full screen removes the override. The 100 ms run that follows shows it does not come
    // back.
    Window->dofullscreen(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Close();
}

} // namespace
