// The slideshow and full screen of the main window, offscreen: a show visits the list and
// stops, its toolbar takes the editing toolbar's place, and full screen comes back to the
// window's placement.

#include "main_window_fixture.h"

#include "multishow.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

namespace {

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
    Store("SlideshowViz", "True");
    Store("EditingViz", "True");
    StartWith(options);
    EXPECT_TRUE(Child<QToolBar>("EditingToolbar")->isVisible());
    EXPECT_EQ(Child<QSlider>("DelayTrack")->value(), 0);
    QStringList visited;
    QObject receiver;
    TFileListModel& list = Window->CurrentList();
    list.Listen(&receiver, [&](TListChange change) {
        if (change == TListChange::Current) visited << QFileInfo(list.CurrentPath()).fileName();
    });
    Child<QAction>("btnslideshow")->trigger();
    EXPECT_TRUE(Window->SlideshowRunning());
    EXPECT_TRUE(Child<QToolBar>("SlideshowToolbar")->isVisible());
    EXPECT_FALSE(Child<QToolBar>("EditingToolbar")->isVisible());
    ASSERT_TRUE(RunUntil([&] { return !Window->SlideshowRunning(); }));
    EXPECT_EQ(visited, QStringList({"b.bmp", "c.bmp"}));
    EXPECT_EQ(Shown(), "c.bmp");
    EXPECT_FALSE(Child<QToolBar>("SlideshowToolbar")->isVisible());
    EXPECT_TRUE(Child<QToolBar>("EditingToolbar")->isVisible());
    EXPECT_FALSE(Child<QAction>("btnslideshow")->isChecked());
    Close();
}

TEST_F(MainWindowSlideshow, MultishowFillsTheCellsOfItsCanvasAndGivesTheAreaBack) {
    TOptions options;
    options.SetValue(TOptionField::SlideshowDelay, 0);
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
    EXPECT_EQ(Window->State().Options.Value(TOptionField::SlideshowOrder), 3);
    Child<QSlider>("DelayTrack")->setValue(11);
    EXPECT_EQ(Window->State().Options.Value(TOptionField::SlideshowDelay), 11);
    EXPECT_EQ(Child<QLineEdit>("DelayText")->text(), "15 sec");
    Child<QAction>("btnssloop")->trigger();
    EXPECT_FALSE(Window->State().Options.Flag(TOptionField::Loop));
    Close();
    EXPECT_EQ(TOptions::FromDigits(Stored("Options").left(TOptions::DigitCount))
                  ->Value(TOptionField::SlideshowDelay),
              11);
}

TEST_F(MainWindowSlideshow, FullScreenHidesThePanelsAndGivesThePlacementBack) {
    StartWith(TOptions());
    const QRect before = Window->geometry();
    auto* left = Child<QSplitter>("pnlLeft");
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
    ASSERT_TRUE(RunUntil([&] { return Window->geometry() == before; }));
    EXPECT_EQ(Prompter.Shown().size(), 1u);
    Close();
}

} // namespace
