// The main window started offscreen in a temporary home: its layout, its commands and toolbar
// pictures, its idle work and the settings it writes when it closes.

#include "main_window_fixture.h"

#include "companion_windows.h"
#include "folder_list.h"
#include "folder_tree_model.h"
#include "format_registry.h"
#include "main_commands.h"
#include "password.h"
#include "path_text.h"
#include "pg_image.h"
#include "platform_test_support.h"
#include "registry.h"
#include "scripted_prompter.h"
#include "settings_store.h"
#include "thumb_grid.h"
#include "thumb_shared.h"
#include "tips.h"
#include "user_folders.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDrag>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr TRegHive User = TRegHive::CurrentUser;

// The icon theme for one test.
class TIconTheme {
public:
    // Saves the process-wide icon theme name and search paths, then switches to the given theme;
    // an empty searchPaths list leaves the current search paths in place, so only the name
    // changes.
    explicit TIconTheme(const QString& name, const QStringList& searchPaths = {})
        : FName(QIcon::themeName()), FSearchPaths(QIcon::themeSearchPaths()) {
        if (!searchPaths.isEmpty()) QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setThemeName(name);
    }
    // Puts the saved search paths back before the saved name, so the old name is looked up in its
    // own folders again; later tests see the theme they started with.
    ~TIconTheme() {
        QIcon::setThemeSearchPaths(FSearchPaths);
        QIcon::setThemeName(FName);
    }
    // Copying is deleted because each copy would restore the saved theme again when it is
    // destroyed.
    TIconTheme(const TIconTheme&) = delete;
    TIconTheme& operator=(const TIconTheme&) = delete;

private:
    QString FName;
    QStringList FSearchPaths;
};

// The strongest colour of a picture, 0 for one all grey or transparent.
int MaxSaturation(const QImage& image) {
    // Scans every pixel and keeps the highest HSV saturation, 0 to 255, among pixels with any
    // alpha; fully transparent pixels are skipped so their colour values cannot count. A pure red
    // pixel gives 255, a mid grey 0.
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() > 0) most = std::max(most, colour.hsvSaturation());
        }
    return most;
}

// Returns true at the first pixel with nonzero alpha, and false for an image that is wholly
// transparent or has no pixels, so an icon counts as drawn if any pixel shows.
bool Drawn(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0) return true;
    return false;
}

// Counts the paints a widget gets.
class TPaintCounter : public QObject {
public:
    // Paint events seen since the count was last set; callers set it to zero before the change
    // they measure.
    int Paints = 0;

protected:
    // Returning false lets every event, paints included, go on to the watched widget, so it still
    // draws as usual while being counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// Runs the layout test once for each layout number given by the instantiation below.
class MainWindowLayout : public MainWindow, public ::testing::WithParamInterface<int> {};

TEST_P(MainWindowLayout, ArrangesThePanelsAndWritesTheSettingsAtShutdown) {
    const int layout = GetParam();
    // The layout is stored before Start, and the same number is expected back in the store after
    // Close.
    Store("GMXLayout", QString::number(layout));
    Start();
    // The arrangement decides both splitter orientations and which child the file grid panel
    // holds, so the checks below follow it instead of listing each layout.
    const TLayoutArrangement arrangement = LayoutArrangement(layout);
    auto* outer = Child<QSplitter>("splMain");
    auto* left = Child<QSplitter>("pnlLeft");
    EXPECT_EQ(outer->orientation(), arrangement.LeftAboveImage ? Qt::Vertical : Qt::Horizontal);
    EXPECT_EQ(left->orientation(), arrangement.ModeBesideGrid ? Qt::Horizontal : Qt::Vertical);
    EXPECT_EQ(outer->widget(0), left);
    EXPECT_EQ(left->widget(0)->objectName(), "pgcModes");
    // When image and grid are swapped, the panel named pnlFileGrid holds the image widget instead
    // of the file box; the lookup takes only direct children, so a deeper widget of the same name
    // cannot match.
    const QString gridHolds = arrangement.ImageAndGridSwapped ? "PGImage" : "FileBox";
    EXPECT_EQ(Child<QWidget>("pnlFileGrid")
                  ->findChild<QWidget*>(gridHolds, Qt::FindDirectChildrenOnly)
                  ->objectName(),
              gridHolds);
    // Fixed size and position; the store receives them back as WPWidth 624 and WPLeft 20 after
    // Close.
    EXPECT_EQ(Window->size(), QSize(624, 460));
    EXPECT_EQ(Window->pos(), QPoint(20, 14));
    // The left panel's width is checked only when it sits beside the image; above the image its
    // width follows the window.
    if (!arrangement.LeftAboveImage) {
        EXPECT_EQ(left->width(), 346);
    }

    for (const char* bar : {"MenuBar", "MainToolbar"})
        EXPECT_TRUE(Child<QToolBar>(bar)->isVisible()) << bar;
    for (const char* bar : {"SlideshowToolbar", "EditingToolbar"})
        EXPECT_FALSE(Child<QToolBar>(bar)->isVisible()) << bar;
    EXPECT_TRUE(Window->statusBar()->isVisible());
    QStringList menus;
    for (QAction* menu : Child<QMenuBar>("mnuMain")->actions()) menus << menu->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Thumbnails", "&View", "&Window", "&Help"}));
    EXPECT_TRUE(Child<QAction>("mkExit")->isEnabled());
    EXPECT_FALSE(Child<QAction>("mkOptions")->isEnabled());

    // Getting Started appears from the event loop rather than from Start, so the loop runs until
    // the companion stub has recorded it.
    ASSERT_TRUE(RunUntil([&] { return Companions.Shown.contains("Getting Started"); }));
    // Measured before Close along the outer splitter's axis, height when the left panel is above
    // the image and width when beside it; this is the number expected as FileGridWidth.
    const int leftSize = arrangement.LeftAboveImage ? left->height() : left->width();
    Close();
    // No prompt may appear during a normal run and shutdown; on failure the shown texts are joined
    // with | for the message.
    EXPECT_TRUE(Prompter.Shown().empty()) << Prompter.ShownTexts().join(u'|').toStdString();
    EXPECT_EQ(Stored("GMXLayout"), QString::number(layout));
    EXPECT_EQ(Stored("WPWidth"), "624");
    EXPECT_EQ(Stored("WPLeft"), "20");
    EXPECT_EQ(Stored("FileGridWidth"), QString::number(leftSize));
    EXPECT_EQ(Stored("GetStarted"), "False");
    EXPECT_EQ(Stored("Version"), ProductVersionText());
}

// Range is half-open, so adding one makes the last layout, LayoutCount, part of the suite.
INSTANTIATE_TEST_SUITE_P(AllLayouts, MainWindowLayout, ::testing::Range(1, LayoutCount + 1));

TEST_F(MainWindow, ListsTheLastFolderAndShowsItsFirstImage) {
    // b.bmp is written before A.bmp, so the expected order A.bmp, b.bmp comes from a
    // case-insensitive name sort and not from creation order; notes.txt is not an image and must
    // not be listed.
    const QString b = WriteImage("b.bmp", 30);
    const QString a = WriteImage("A.bmp", 20);
    WriteWholeFile(Home.Path() + "pics/notes.txt", "not an image");
    Store("LastDir", Home.Path() + "pics/");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    auto* files = Child<TlbxThumbGrid>("FileBox");
    // The image loads after Start returns, so the loop waits for a graphic; its width, 20, tells
    // that A.bmp, the first listed file, was shown.
    ASSERT_TRUE(RunUntil([&] { return Child<TPGImage>("PGImage")->PixelGraphic() != nullptr; }));
    EXPECT_EQ(Listed(files), QStringList({"A.bmp", "b.bmp"}));
    EXPECT_EQ(Child<TPGImage>("PGImage")->PixelGraphic()->Width(), 20);

    // A later start of the program hands over the other image.
    Window->InstanceStarted({b});
    ASSERT_TRUE(
        RunUntil([&] { return Child<TPGImage>("PGImage")->PixelGraphic()->Width() == 30; }));
    // The handed-over file becomes current in both the window state and the folder list, so the
    // grid and the image agree.
    EXPECT_EQ(Window->State().CurrentFile, b);
    EXPECT_EQ(files->AttachedListbox()->CurrentPath(), b);
    Close();
    EXPECT_EQ(Stored("LastDir"), Home.Path() + "pics/");
    // With GetStarted and TipsOnStart stored as False, no companion window is shown at all.
    EXPECT_TRUE(Companions.Shown.isEmpty());
    EXPECT_EQ(a, Home.Path() + "pics/A.bmp");
}

TEST_F(MainWindow, StartFileIsShownInItsFolder) {
    const QString image = WriteImage("c.bmp", 12);
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start({image});
    ASSERT_TRUE(RunUntil([&] { return Child<TPGImage>("PGImage")->PixelGraphic() != nullptr; }));
    EXPECT_EQ(Window->State().CurrentFile, image);
    EXPECT_EQ(Listed(Child<TlbxThumbGrid>("FileBox")), QStringList{"c.bmp"});
    EXPECT_EQ(Window->windowTitle(), "Glimmet - c.bmp");
}

TEST_F(MainWindow, RefusedPasswordClosesWithoutWritingTheStore) {
    // The stored value comes from calcaccesspw of secret; with it in place the window asks for a
    // password before it opens.
    Store("TwainHandle", QString::number(calcaccesspw("secret")));
    const QByteArray before = ReadWholeFile(TRegistry::UserFilePath());
    // Three wrong answers, one per dialog; after the third the window closes itself, as the three
    // recorded dialogs and the closing message show.
    Companions.Passwords = QStringList{"a", "b", "c"};
    Open();
    ASSERT_TRUE(RunUntil([&] { return !Window->isVisible(); }));
    EXPECT_EQ(Companions.Shown, QStringList(3, "Password Dialog"));
    EXPECT_EQ(Prompter.ShownTexts().last(), "Glimmet will now close.");
    // The window is destroyed before the file is compared, so anything it would write on the way
    // out has had its chance; the bytes must equal those read before Open.
    Window.reset();
    EXPECT_EQ(ReadWholeFile(TRegistry::UserFilePath()), before);
}

TEST_F(MainWindow, TipOfTheDayAtTheFirstIdle) {
    // The file claims two tips but defines only Tip_1; the tip shown is #1 with that text.
    WriteWholeFile(Resources + "gmtips.ini", "[Tips]\nNumber=2\nTip_1=Only tip\n");
    Store("GetStarted", "False");
    Start();
    ASSERT_TRUE(RunUntil([&] { return !Companions.Shown.isEmpty(); }));
    EXPECT_EQ(Companions.Shown, QStringList{"Tip of the Day #1: Only tip"});
    Close();

    // Without the tips file the second start gets the cannot-locate prompt instead of a companion
    // window, and TipsOnStart is stored as False after Close.
    QFile::remove(Resources + "gmtips.ini");
    Start();
    ASSERT_TRUE(RunUntil([&] { return !Prompter.Shown().empty(); }));
    EXPECT_EQ(Prompter.ShownTexts(),
              QStringList{"Glimmet cannot locate the 'Tip of the Day' file, gmtips.ini in your "
                          "Glimmet program folder"});
    Close();
    EXPECT_EQ(Stored("TipsOnStart"), "False");
}

TEST_F(MainWindow, ResetSettingsBringsTheBarsBack) {
    // Menu and status bar start hidden and the editing toolbar shown, the reverse of what the
    // reset gives, so each bar's change can be seen.
    Store("MenuViz", "False");
    Store("StatusViz", "False");
    Store("EditingViz", "True");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    EXPECT_FALSE(Child<QToolBar>("MenuBar")->isVisible());
    EXPECT_TRUE(Child<QToolBar>("EditingToolbar")->isVisible());
    EXPECT_FALSE(Window->statusBar()->isVisible());
    Child<QAction>("mkResetSettings")->trigger();
    EXPECT_TRUE(Child<QToolBar>("MenuBar")->isVisible());
    EXPECT_FALSE(Child<QToolBar>("EditingToolbar")->isVisible());
    EXPECT_TRUE(Window->statusBar()->isVisible());
    // After the reset, characters 1 to 4 of the option digits all read 1.
    EXPECT_EQ(Window->State().Options.Digits().mid(1, 4), "1111");
    // The status bar command still toggles after a reset and hides the bar again, which the store
    // receives as StatusViz False.
    Child<QAction>("mkStatusBar")->trigger();
    EXPECT_FALSE(Window->statusBar()->isVisible());
    // The slideshow toolbar shows only while a slideshow runs; its setting is toggled all the same.
    QAction* slideshowBar = Child<QAction>("mkSlideshowToolbar");
    EXPECT_TRUE(slideshowBar->isEnabled());
    EXPECT_TRUE(slideshowBar->isChecked());
    slideshowBar->trigger();
    EXPECT_FALSE(slideshowBar->isChecked());
    // Unticked, and still hidden because no slideshow runs; the store receives SlideshowViz False.
    EXPECT_FALSE(Child<QToolBar>("SlideshowToolbar")->isVisible());
    Close();
    EXPECT_EQ(Stored("MenuViz"), "True");
    EXPECT_EQ(Stored("StatusViz"), "False");
    EXPECT_EQ(Stored("SlideshowViz"), "False");
}

TEST_F(MainWindow, HintsShowAfterThreeQuartersOfASecondForSevenAndAHalf) {
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    // The 750 ms wake-up delay is style-wide; the 7500 ms duration is set per widget, so buttons
    // from two places on the bar and the thumbnail grid are each checked.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 750);
    auto* bar = Child<QToolBar>("MainToolbar");
    for (const char* name : {"btnfirst", "mkSave"})
        EXPECT_EQ(bar->widgetForAction(Child<QAction>(name))->toolTipDuration(), 7500) << name;
    EXPECT_EQ(Child<TlbxThumbGrid>("FileBox")->toolTipDuration(), 7500);
    Close();
    // A second window keeps the same style.
    QStyle* style = QApplication::style();
    Start();
    // The pointer is compared, not the hint values, so a second window must not install a new
    // style object.
    EXPECT_EQ(QApplication::style(), style);
    Close();
}

TEST_F(MainWindow, FileListButtonsOfTheMainToolbarWaitForTheirCommands) {
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    auto* bar = Child<QToolBar>("MainToolbar");
    for (const char* name : {"btnthumbmode", "btnsort", "btnrandom"}) {
        QAction* action = Child<QAction>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_TRUE(bar->actions().contains(action)) << name;
        // Sorting is the folder list's: enabled in Folders mode. The file display is the grid's.
        EXPECT_EQ(action->isEnabled(), QString(name) != "btnrandom") << name;
    }
    // The button drops down the sorting menu of its action.
    QAction* sort = Child<QAction>("btnsort");
    // The sort button is a tool button that pops up its action's menu at the first press, and that
    // menu holds the five sort items; the same sorting appears in the Thumbnails menu as File
    // Sorting.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(sort));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    ASSERT_NE(sort->menu(), nullptr);
    for (const char* name :
         {"mkSortName", "mkSortType", "mkSortSize", "mkSortDate", "mkSortDescending"})
        EXPECT_TRUE(sort->menu()->actions().contains(Child<QAction>(name))) << name;
    QStringList thumbnails;
    // Index 2 is &Thumbnails, the third entry in the menu bar order checked by the layout test.
    for (QAction* item : Child<QMenuBar>("mnuMain")->actions().at(2)->menu()->actions())
        thumbnails << item->text();
    EXPECT_TRUE(thumbnails.contains("File Sorting")) << thumbnails.join(u'|').toStdString();
    Close();
}

TEST_F(MainWindow, BackgroundOfTheImageArea) {
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Store("OverrideBGColor", "True");
    // The stored colour sets the starting colour, the palette's Button colour, and is expected
    // back unchanged after ApplyBackground was called with other colours, so applying a colour
    // does not store it.
    Store("BGColor", "$8000000F");
    Start();
    auto* image = Child<TPGImage>("PGImage");
    EXPECT_EQ(image->Color(), QApplication::palette().color(QPalette::Button));
    TFrameHost& host = *Window;
    // Expected mapping: 0x0000FF gives red, so the low byte is red; values with 0x80 in the top
    // byte give palette colours; 0x0200FF00 gives plain green, its top byte 0x02 leaving the
    // colour as it is.
    const std::pair<uint32_t, QColor> cases[] = {
        {0x0000FF, QColor(255, 0, 0)},
        {0x80000005, QApplication::palette().color(QPalette::Base)},
        {0x80000018, QApplication::palette().color(QPalette::ToolTipBase)},
        {0x0200FF00, QColor(0, 255, 0)}};
    for (const auto& [colour, expected] : cases) {
        host.ApplyBackground(colour);
        // Printed in hex on failure so the case can be matched to the table.
        EXPECT_EQ(image->Color(), expected) << std::hex << colour;
    }
    Close();
    EXPECT_EQ(Stored("BGColor"), "$8000000F");
}

TEST_F(MainWindow, ResetSettingsGivesTheModePanelHalfTheLeftPanelInLayoutsFiveAndSix) {
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    // Both layouts run in one test, each with its own Start and Close, sharing the stored
    // settings.
    for (const char* layout : {"5", "6"}) {
        Store("GMXLayout", layout);
        Start();
        // A toolbar at the side makes the left panel narrower than the window.
        auto* main = Child<QToolBar>("MainToolbar");
        Window->addToolBar(Qt::LeftToolBarArea, main);
        main->show();
        Child<QAction>("mkResetSettings")->trigger();
        auto* left = Child<QSplitter>("pnlLeft");
        // Guards the point of the check: if the left panel were as wide as the window, half of it
        // would not tell the panel from the window.
        ASSERT_LT(left->width(), Window->width()) << layout;
        // Integer half: a 401-pixel panel expects 200 for the mode panel.
        EXPECT_EQ(left->sizes().value(0), left->width() / 2) << layout;
        Close();
    }
}

TEST_F(MainWindow, FavoritesListsAreFoundWhateverTheCaseOfTheirExtension) {
    const QString image = WriteImage("d.bmp", 14);
    // The uppercase .FVT list holds the image's path followed by CR LF; the empty home.fvt must
    // also be listed, notes.txt must not.
    WriteWholeFile(Data + "Trip.FVT", (image + "\r\n").toUtf8());
    WriteWholeFile(Data + "home.fvt", "");
    WriteWholeFile(Data + "notes.txt", "");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Store("CurrentBookmark", "Trip");
    Store("Options", "111114210101020010001119"); // Favorites mode
    Start();
    auto* lists = Child<QListWidget>("lbxBookmarks");
    QStringList names;
    for (int row = 0; row < lists->count(); ++row) names << lists->item(row)->text();
    // The order of the list is not part of the rule, so names are sorted before comparing.
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, QStringList({"home", "Trip"}));
    ASSERT_NE(lists->currentItem(), nullptr);
    EXPECT_EQ(lists->currentItem()->text(), "Trip");
    // The current list, Trip, names d.bmp, so that image becomes the current file once loaded.
    ASSERT_TRUE(RunUntil([&] { return Window->State().CurrentFile == image; }));
    Close();
}

TEST_F(MainWindow, ToolbarButtonSizeIsReadWhenTheWindowIsCreated) {
    Store("LargeToolbarImages", "False"); // large by default on this screen
    // Opened with the reset argument; the icon size is read when the window is built, before
    // set-up runs the reset.
    Open({"/RESET"});
    EXPECT_EQ(Child<QToolBar>("MainToolbar")->iconSize(), QSize(20, 20));
    // The reset in set-up comes after it: the size read stays for this run.
    ASSERT_TRUE(RunUntil([&] { return Window->State().SetupFinished; }));
    EXPECT_EQ(Child<QToolBar>("MainToolbar")->iconSize(), QSize(20, 20));
    Close();
    EXPECT_EQ(Stored("LargeToolbarImages"), "False");
    // The reset request is stored as done, and the small size chosen before it stays in the store.
    EXPECT_EQ(Stored("DoReset"), "False");

    Open();
    // A second window without the argument reads the same small size for the other toolbar as
    // well.
    EXPECT_EQ(Child<QToolBar>("EditingToolbar")->iconSize(), QSize(20, 20));
    Close();
}

TEST_F(MainWindow, ToolbarPlacesSurviveARestart) {
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    auto* main = Child<QToolBar>("MainToolbar");
    // Moved to the left area after Start; the next Start must place it there again while the menu
    // bar stays at the top.
    Window->addToolBar(Qt::LeftToolBarArea, main);
    main->show();
    Close();
    Start();
    EXPECT_EQ(Window->toolBarArea(Child<QToolBar>("MainToolbar")), Qt::LeftToolBarArea);
    EXPECT_EQ(Window->toolBarArea(Child<QToolBar>("MenuBar")), Qt::TopToolBarArea);
}

TEST_F(MainWindow, CommandsAreEnabledExactlyWhenTheyHaveAHandler) {
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    for (const TCommand& command : MainCommands()) {
        if (!command.Name[0]) continue; // a separator
        const QAction* action = Child<QAction>(command.Name);
        ASSERT_NE(action, nullptr) << command.Name;
        // The folder is empty: of the commands that follow the list, only sorting is allowed.
        // The false-extension filter is hidden, so disabled, while false extensions are not
        // supported; Stop waits for a load or an animation, Undo and Save for a change to the
        // picture.
        const QString name = command.Name;
        // Each of these three needs something to act on, a load, an animation or a change, and
        // none exists right after an empty start.
        const bool waits = name == "btnstop" || name == "mkUndo" || name == "mkSave";
        // Example: btnsort is governed by the status yet allowed, so with a handler and visible it
        // is enabled; mkUndo waits, so it is disabled whether it has a handler or not.
        const bool allowed =
            (!StatusGoverns(name) || name == "btnsort") && action->isVisible() && !waits;
        EXPECT_EQ(action->isEnabled(), command.Handler != nullptr && allowed) << command.Name;
        EXPECT_EQ(action->text(), command.Caption) << command.Name;
        // A null Shortcut is compared as an empty string, so such an action must carry no
        // shortcut.
        EXPECT_EQ(action->shortcut(), QKeySequence(command.Shortcut ? command.Shortcut : ""))
            << command.Name;
    }
    // Each bar command toggles the setting it shows, and its tick follows.
    for (const TCommand& command : MainCommands()) {
        // Shows is a pointer to a member of the settings; commands without one are skipped.
        if (!command.Shows) continue;
        QAction* action = Child<QAction>(command.Name);
        // Read before the trigger, so each toggle is checked from whatever the previous command
        // left.
        const bool before = Window->State().Settings.*command.Shows;
        action->trigger();
        EXPECT_EQ(Window->State().Settings.*command.Shows, !before) << command.Name;
        EXPECT_EQ(action->isChecked(), !before) << command.Name;
    }
    Close();
}

TEST_F(MainWindow, ToolbarPicturesWithoutAnIconThemeInBothSizes) {
    // A theme name no folder provides, so every button falls back to the built-in pictures.
    const TIconTheme theme("glimmet-no-such-theme");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    for (const bool large : {true, false}) {
        Store("LargeToolbarImages", large ? "True" : "False");
        Start();
        const QSize size = large ? QSize(32, 32) : QSize(20, 20);
        for (const QString& bar : ToolbarNames())
            EXPECT_EQ(Child<QToolBar>(bar.toLatin1())->iconSize(), size) << bar.toStdString();
        for (const QAction* button : ToolbarButtons()) {
            const std::string name = button->objectName().toStdString();
            ASSERT_FALSE(button->icon().isNull()) << name;
            const QImage normal = button->icon().pixmap(size).toImage();
            EXPECT_EQ(normal.size(), size) << name;
            EXPECT_TRUE(Drawn(normal)) << name;
            // The disabled picture must differ from the normal one, so the greyed state is really
            // drawn.
            EXPECT_NE(button->icon().pixmap(size, QIcon::Disabled).toImage(), normal) << name;
        }
        Close();
    }
}

TEST_F(MainWindow, ThemePictureWinsOverOurs) {
    QTemporaryDir themes;
    // A minimal freedesktop-style theme in a temporary folder: an index.theme naming one fixed
    // 16-pixel actions folder, which holds a single red go-next picture.
    const QString folder = themes.path() + "/glimmet-test/";
    QDir().mkpath(folder + "16x16/actions");
    WriteWholeFile(folder + "index.theme", "[Icon Theme]\nName=glimmet-test\n"
                                           "Directories=16x16/actions\n\n"
                                           "[16x16/actions]\nSize=16\nType=Fixed\n");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder + "16x16/actions/go-next.png"));
    // The temporary folder goes on the search path so the theme can be found; the old paths come
    // back when the theme object leaves scope.
    const TIconTheme theme("glimmet-test", {themes.path()});
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    const QImage next = Child<QAction>("btnnext")->icon().pixmap(QSize(16, 16)).toImage();
    // The centre pixel is red only if the theme's go-next picture was used for btnnext.
    EXPECT_EQ(next.pixelColor(8, 8), QColor(Qt::red));
    // The theme lacks the others: they keep ours.
    const QImage previous = Child<QAction>("btnprevious")->icon().pixmap(QSize(16, 16)).toImage();
    // Drawn rules out an empty picture for btnprevious, and the centre check rules out the red
    // picture being used for it too.
    EXPECT_TRUE(Drawn(previous));
    EXPECT_NE(previous.pixelColor(8, 8), QColor(Qt::red));
    Close();
}

TEST_F(MainWindow, DisabledToolbarButtonsAreDrawnGreyed) {
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    QAction* waiting = nullptr; // a button whose command has no handler yet
    // Takes the first main-bar command without a handler; the null check ignores later matches.
    for (const TCommand& command : MainCommands())
        if (!waiting && command.Bar == TCommandBar::Main && !command.Handler)
            waiting = Child<QAction>(command.Name);
    ASSERT_NE(waiting, nullptr);
    QWidget* button = Child<QToolBar>("MainToolbar")->widgetForAction(waiting);
    // Grabbed while disabled, then enabled by hand and grabbed again, so the same button with the
    // same picture is compared in both states.
    const QImage disabled = button->grab().toImage();
    waiting->setEnabled(true);
    const QImage enabled = button->grab().toImage();
    EXPECT_GT(MaxSaturation(enabled), 0) << waiting->objectName().toStdString();
    // Greyed means less saturated: the disabled grab's strongest colour must fall below the
    // enabled grab's, which itself must have some colour.
    EXPECT_LT(MaxSaturation(disabled), MaxSaturation(enabled))
        << waiting->objectName().toStdString();
    Close();
}

TEST_F(MainWindow, IdleWorkGoesOnBehindAModalWindowButAHandedOverFileWaits) {
    WriteImage("a.bmp", 20);
    WriteImage("b.bmp", 30);
    const QString c = WriteImage("c.bmp", 40);
    Store("LastDir", Home.Path() + "pics/");
    Store("TipsOnStart", "False");
    bool shownBehind = false;
    bool selectionShown = false;
    QString pendingMeanwhile;
    // Runs while Getting Started is shown; a modal dialog is opened on top so the checks below
    // happen behind it.
    Companions.DuringGettingStarted = [&](QWidget* parent) {
        QDialog dialog(parent);
        dialog.setModal(true);
        dialog.show();
        // The folder's first image, shown after the first idle posted Getting Started.
        shownBehind = RunUntil([&] { return ImageWidth() == 20; });
        // Clicking the second cell selects b.bmp, shown once its width, 30, appears.
        ClickCell(*Child<TlbxThumbGrid>("FileBox"), 1);
        selectionShown = RunUntil([&] { return ImageWidth() == 30; });
        // A file handed over while a modal window is open is held in PendingStartFile; after 100
        // ms more of event processing it must still be pending.
        Window->InstanceStarted({c});
        // A predicate that never holds turns the call into a plain wait of event processing for
        // the given time.
        RunUntil([] { return false; }, 100);
        pendingMeanwhile = Window->State().PendingStartFile;
    };
    Start();
    ASSERT_TRUE(RunUntil([&] { return Companions.Shown.contains("Getting Started"); }));
    EXPECT_TRUE(shownBehind);
    EXPECT_TRUE(selectionShown);
    // The dialog is destroyed when the callback returns; only after that may the pending file be
    // shown.
    EXPECT_EQ(pendingMeanwhile, c);
    // Once the modal windows are closed, the handed-over file is shown.
    ASSERT_TRUE(RunUntil([&] { return ImageWidth() == 40; }));
    EXPECT_EQ(Window->State().CurrentFile, c);
    Close();
}

TEST_F(MainWindow, ReaderWarningsAskThroughThePrompterWhileTheWindowLives) {
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    // The queued Cancel answers the warning box, which then returns false.
    Prompter.QueueAnswer(TPromptAnswer::Cancel);
    EXPECT_FALSE(PGShowWarningBox("PNG Warning", "Bad CRC", true));
    EXPECT_EQ(Prompter.ShownTexts(), QStringList{"Bad CRC"});
    Close();
    // Without the window no box is shown and the library goes on.
    EXPECT_TRUE(PGShowWarningBox("PNG Warning", "Bad CRC", true));
    // Still one shown prompt: the call after Close reached no prompter.
    EXPECT_EQ(Prompter.Shown().size(), 1u);
}

TEST_F(MainWindow, ATreeClickListsTheFolderAndTheMenusSortAndFilterIt) {
    WriteImage("b.bmp", 30);
    WriteImage("A.bmp", 20);
    const QString other = Home.Path() + "other/";
    QDir().mkpath(other);
    // Four files of 1, 5, 3 and 7 bytes give a known size order, and only notes.txt lacks an image
    // extension.
    WriteWholeFile(other + "small.png", "1");
    WriteWholeFile(other + "large.gif", "12345");
    WriteWholeFile(other + "middle.jpg", "123");
    WriteWholeFile(other + "notes.txt", "1234567");
    Store("LastDir", Home.Path() + "pics/");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    auto* files = Child<TlbxThumbGrid>("FileBox");
    auto* tree = Child<QTreeView>("directorylist");
    ASSERT_TRUE(RunUntil([&] { return Listed(files) == QStringList({"A.bmp", "b.bmp"}); }));
    EXPECT_EQ(Child<QLabel>("lblSelect")->text(), "Selected: 1 of 2");
    // Opening the menu ticks the stored filter and sort field.
    QMenu* thumbnails = Child<QMenuBar>("mnuMain")->actions().at(2)->menu();
    // The ticks are set when the menu is about to show, so the signal is emitted by hand instead
    // of opening the menu.
    emit thumbnails->aboutToShow();
    EXPECT_TRUE(Child<QAction>("mkFilterAll")->isChecked());
    EXPECT_TRUE(Child<QAction>("mkSortName")->isChecked());
    EXPECT_FALSE(Child<QAction>("mkSortDescending")->isChecked());
    EXPECT_FALSE(Child<QAction>("mkFilterFalse")->isVisible());

    // Moving the tree's node alone lists nothing; the click does.
    TFolderTreeModel* model = static_cast<TFolderTreeModel*>(tree->model());
    // Tree paths carry no trailing slash, so the folder's path goes through RemoveSlash first.
    tree->setCurrentIndex(model->IndexOf(RemoveSlash(other)));
    // After 100 ms the old folder is still listed: moving the node does not list it.
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(Listed(files), QStringList({"A.bmp", "b.bmp"}));
    Window->DirBoxClick();
    ASSERT_TRUE(RunUntil([&] {
        return Listed(files) == QStringList({"large.gif", "middle.jpg", "small.png"});
    }));
    EXPECT_EQ(Child<QLabel>("lblSelect")->text(), "Selected: 1 of 3");

    // Ascending by size gives small 1, middle 3, large 5 bytes; descending reverses it while the
    // size tick stays.
    Child<QAction>("mkSortSize")->trigger();
    EXPECT_EQ(Listed(files), QStringList({"small.png", "middle.jpg", "large.gif"}));
    Child<QAction>("mkSortDescending")->trigger();
    EXPECT_EQ(Listed(files), QStringList({"large.gif", "middle.jpg", "small.png"}));
    EXPECT_TRUE(Child<QAction>("mkSortDescending")->isChecked());
    EXPECT_TRUE(Child<QAction>("mkSortSize")->isChecked());
    EXPECT_FALSE(Child<QAction>("mkSortName")->isChecked());

    Child<QAction>("mkFilterGIF")->trigger();
    ASSERT_TRUE(RunUntil([&] { return Listed(files) == QStringList({"large.gif"}); }));
    EXPECT_TRUE(Child<QAction>("mkFilterGIF")->isChecked());
    EXPECT_FALSE(Child<QAction>("mkFilterAll")->isChecked());
    EXPECT_FALSE(Child<QAction>("mkFilterFalse")->isVisible());
    // With all files listed, notes.txt, at 7 bytes the largest, comes first because the list is
    // still sorted by size, descending.
    Child<QAction>("mkFilterFiles")->trigger();
    ASSERT_TRUE(RunUntil([&] { return Listed(files).size() == 4; }));
    EXPECT_EQ(Listed(files).first(), "notes.txt");
    EXPECT_EQ(Child<QLabel>("lblSelect")->text(), "Selected: 1 of 4");

    // Nothing selected: the caption names the folder.
    Window->FolderList().ClearSelection();
    // The caption shows the folder path with its trailing slash.
    EXPECT_EQ(Window->windowTitle(), "Glimmet - Folder: " + other);
    EXPECT_EQ(Child<QLabel>("lblSelect")->text(), "Selected: 0 of 4");
    Close();
    // The store receives *.* as the current filter.
    EXPECT_EQ(Stored("CurrentFilter"), "*.*");
}

TEST_F(MainWindow, FavoritesModeTakesItsListDisablesSortingAndShowsItsHintOnce) {
    const QString image = WriteImage("d.bmp", 14);
    WriteWholeFile(Data + "Trip.fvt", (image + "\r\n").toUtf8());
    Store("LastDir", Home.Path() + "pics/");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Store("CurrentBookmark", "Trip");
    Start();
    auto* modes = Child<QTabWidget>("pgcModes");
    // Answered not to show again; the answer is queued before the tab changes because the hint
    // appears during the switch.
    Prompter.QueueHintAnswer(false);
    modes->setCurrentIndex(1);
    EXPECT_EQ(Window->State().BrowseMode, BrowseFavorites);
    // Answering the hint clears WarningModeFour, which keeps it from returning on later switches.
    EXPECT_FALSE(Window->State().Warnings.WarningModeFour);
    ASSERT_FALSE(Prompter.Shown().empty());
    const THint hint = std::get<THint>(Prompter.Shown().back());
    EXPECT_EQ(hint.Heading, "Favorites Mode");
    EXPECT_TRUE(hint.Text.endsWith("click \"File|Add To Favorites\"")) << hint.Text.toStdString();
    // In Favorites mode the sort button, the sort items and the filters are disabled; sorting
    // comes back in Folders mode.
    EXPECT_FALSE(Child<QAction>("btnsort")->isEnabled());
    EXPECT_FALSE(Child<QAction>("mkSortName")->isEnabled());
    EXPECT_FALSE(Child<QAction>("mkFilterGIF")->isEnabled());
    EXPECT_EQ(Window->FavoritesList().Paths(), QStringList{image});
    // The heading names the favorites list in quotes; in Folders mode it names the folder's last
    // part, pics.
    EXPECT_EQ(Window->GetModeHeading(), "All images in \"Trip\"");

    Prompter.QueueHintAnswer(false);
    modes->setCurrentIndex(0);
    EXPECT_EQ(std::get<THint>(Prompter.Shown().back()).Heading, "Folders Mode");
    const size_t shown = Prompter.Shown().size();
    // Both hints were answered "not again".
    modes->setCurrentIndex(1);
    modes->setCurrentIndex(0);
    // No new prompt after the second round of switches.
    EXPECT_EQ(Prompter.Shown().size(), shown);
    EXPECT_TRUE(Child<QAction>("mkSortName")->isEnabled());
    EXPECT_EQ(Window->GetModeHeading(), "All images in \"pics\"");
    Close();
}

TEST_F(MainWindow, EachModeKeepsItsPanelHeightWhereThePanelIsAboveTheGrid) {
    Store("GMXLayout", "1");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    // Mode hints would prompt at each switch; they are silenced so the prompter stays empty.
    SilenceModeHints();
    Start();
    auto* left = Child<QSplitter>("pnlLeft");
    auto* modes = Child<QTabWidget>("pgcModes");
    // Sizes sum to the splitter height less one handle, so the first size is kept as asked; a
    // 400-pixel splitter with a 5-pixel handle gets 150 and 245.
    left->setSizes({150, left->height() - 150 - left->handleWidth()});
    // The size actually given is read back, in case the splitter adjusted it.
    const int folders = left->sizes().value(0);
    // Leaving Folders mode saves the current panel height as Mode3Height.
    modes->setCurrentIndex(1);
    EXPECT_EQ(Window->State().Settings.Mode3Height, folders);
    left->setSizes({90, left->height() - 90 - left->handleWidth()});
    const int favorites = left->sizes().value(0);
    // Leaving Favorites saves its height as Mode4Height and brings back the Folders height.
    modes->setCurrentIndex(0);
    EXPECT_EQ(Window->State().Settings.Mode4Height, favorites);
    EXPECT_EQ(left->sizes().value(0), folders);
    EXPECT_TRUE(Prompter.Shown().empty());
    Close();
}

TEST_F(MainWindow, TreeMenuCreatesAFolderAndOffersNothingForTheRoot) {
    WriteImage("a.bmp", 10);
    Store("LastDir", Home.Path() + "pics/");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    QStringList enabled;
    // Called with the popup menu: records the enabled items that are not separators and, while a
    // text answer is queued, triggers the create-folder item.
    Window->OnDirPopup = [&](QMenu& menu) {
        enabled.clear();
        for (QAction* action : menu.actions())
            if (action->isEnabled() && !action->isSeparator()) enabled << action->objectName();
        // With no queued answer nothing is triggered, so the second popup only records.
        if (Prompter.Pending() == 0) return;
        for (QAction* action : menu.actions())
            if (action->objectName() == "puCreateSubDir") action->trigger();
    };
    Prompter.QueueTextAnswer("made");
    // The popup works on the tree's current folder, pics, as TreeFolder confirms below.
    Window->PopDirPopup({});
    EXPECT_EQ(enabled,
              QStringList({"puCreateSubDir", "RenameDirectory1", "puDeleteDir", "Refresh1"}));
    // The name from the queued text answer becomes a new folder under pics, and the tree gains a
    // node for it while its current folder stays pics.
    EXPECT_TRUE(QFileInfo(Home.Path() + "pics/made").isDir());
    TFrameHost& host = *Window;
    EXPECT_EQ(host.TreeFolder(), Home.Path() + "pics/");
    auto* tree = Child<QTreeView>("directorylist");
    const QModelIndex made =
        static_cast<TFolderTreeModel*>(tree->model())->IndexOf(Home.Path() + "pics/made");
    EXPECT_TRUE(made.isValid());

    // For the root only creating a folder and refreshing are offered; renaming and deleting are
    // not.
    host.SetTreeFolder("/");
    Window->PopDirPopup({});
    EXPECT_EQ(enabled, QStringList({"puCreateSubDir", "Refresh1"}));
    Close();
}

// A folder dragged ten pixels out of the tree goes as its file URL, for copying, moving or
// linking; the file label tells what the drop did.
TEST_F(MainWindow, AFolderDraggedOutOfTheTreeGoesAsItsURL) {
    WriteImage("a.bmp", 10);
    Store("LastDir", Home.Path() + "pics/");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    auto* tree = Child<QTreeView>("directorylist");
    const QModelIndex pics =
        static_cast<TFolderTreeModel*>(tree->model())->IndexOf(Home.Path() + "pics");
    ASSERT_TRUE(pics.isValid());
    // Each drag starts from the centre of the pics node.
    const QPoint at = tree->visualRect(pics).center();
    const struct {
        Qt::DropAction Done;
        QString Label;
    } cases[] = {{Qt::CopyAction, "Copied successfully"},
                 {Qt::MoveAction, "Moved successfully"},
                 {Qt::LinkAction, "Link created successfully"},
                 {Qt::IgnoreAction, "unchanged"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label.toStdString());
        // Reset for each case, so IgnoreAction shows as the label keeping this text.
        Child<QLabel>("lblFile")->setText("unchanged");
        QList<QUrl> urls;
        Qt::DropActions offered;
        // Receives the drag instead of a drag loop: records the URLs and offered actions and
        // returns the case's result as what the drop did.
        Window->OnTreeDrag = [&](QDrag& drag, Qt::DropActions actions) {
            urls = drag.mimeData()->urls();
            offered = actions;
            return c.Done;
        };
        QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &press);
        // A 12-pixel move, past the ten pixels at which the drag starts.
        const QPoint to = at + QPoint(12, 0);
        QMouseEvent move(QEvent::MouseMove, to, tree->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &move);
        EXPECT_EQ(urls, QList<QUrl>{QUrl::fromLocalFile(Home.Path() + "pics")});
        EXPECT_EQ(offered, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        EXPECT_EQ(Child<QLabel>("lblFile")->text(), c.Label);
        // The release ends the press, so the next case starts with no button held.
        QMouseEvent release(QEvent::MouseButtonRelease, to, tree->viewport()->mapToGlobal(to),
                            Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &release);
    }
    Close();
}

TEST_F(MainWindow, TheFileBoxIsTheThumbnailGridOfTheListedFolder) {
    const QString a = WriteImage("a.bmp", 20);
    const QString b = WriteImage("b.bmp", 30);
    // Both pictures exist in the resources folder, so the grid is given their paths.
    for (const char* picture : {"missing.res", "invalid.res"})
        WriteWholeFile(Resources + picture, "picture");
    Store("LastDir", Home.Path() + "pics/");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Store("WriteSharedThumbnails", "False");
    Start();
    auto* grid = Child<TlbxThumbGrid>("FileBox");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(RunUntil([&] { return ImageWidth() == 20; }));
    EXPECT_EQ(grid->AttachedListbox(), &Window->FolderList());
    // Large thumbnails, the shared thumbnail folder, the two resource pictures and the window's
    // cache folder; shared thumbnails are not written because the store says so.
    EXPECT_EQ(grid->ThumbDisplayType(), tdtLargeIcon);
    EXPECT_EQ(grid->SharedThumbnailFolder(), SharedThumbRoot());
    EXPECT_FALSE(grid->WriteSharedThumbnails());
    EXPECT_EQ(grid->ErrorThumb(), Resources + "missing.res");
    EXPECT_EQ(grid->NonSupportedFormatThumb(), Resources + "invalid.res");
    EXPECT_EQ(QDir(grid->DiskCacheDirectory()), QDir(Window->State().CacheFolder));
    // Painted cells ask for their thumbnails, which the ring then holds.
    for (const QString& path : {a, b}) {
        // Painted cells request thumbnails; each request must end as a held thumb that did not
        // fail.
        ASSERT_TRUE(RunUntil([&] { return grid->Producer().Thumb(path).has_value(); }))
            << path.toStdString();
        EXPECT_FALSE(grid->Producer().Thumb(path)->Failed) << path.toStdString();
    }
    // A cell's centre maps back to its own index.
    EXPECT_EQ(grid->ItemAt(grid->CellRect(1).center()), 1);

    // A click selects b.bmp in the folder list and makes it current; the image follows once
    // loaded.
    ClickCell(*grid, 1);
    EXPECT_EQ(Window->State().CurrentFile, b);
    EXPECT_EQ(Window->FolderList().SelectedIndexes(), std::vector<int>{1});
    ASSERT_TRUE(RunUntil([&] { return ImageWidth() == 30; }));
    // A click on the shown file's cell loads nothing again.
    ClickCell(*grid, 1);
    EXPECT_FALSE(Window->State().PendingDisplay);
    // A click on another cell sets PendingDisplay until the image of width 20 is shown.
    ClickCell(*grid, 0);
    EXPECT_TRUE(Window->State().PendingDisplay);
    ASSERT_TRUE(RunUntil([&] { return ImageWidth() == 20; }));
    Close();
}

TEST_F(MainWindow, OnlyTheShownListRepaintsTheFileBox) {
    WriteImage("a.bmp", 20);
    Store("LastDir", Home.Path() + "pics/");
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    SilenceModeHints();
    Start();
    // Two favorites paths, one of them never written, give the other list contents and an index to
    // move.
    Window->FavoritesList().SetPaths({Home.Path() + "pics/a.bmp", Home.Path() + "pics/b.bmp"});
    auto* modes = Child<QTabWidget>("pgcModes");
    // Four switches end in Folders mode, where the grid must be attached to the folder list again.
    for (int index : {1, 0, 1, 0}) modes->setCurrentIndex(index);
    auto* grid = Child<TlbxThumbGrid>("FileBox");
    ASSERT_EQ(grid->AttachedListbox(), &Window->FolderList());
    TPaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    // Measures the paints a change causes: waits for the grid to stop repainting, zeroes the
    // count, applies the change and counts the paints in the next 50 ms.
    const auto paintsAfter = [&](const std::function<void()>& change) {
        // Thumbnails still arriving repaint the grid: wait until 200 ms pass without a paint.
        int seen = -1;
        EXPECT_TRUE(RunUntil([&] {
            const bool quiet = counter.Paints == seen;
            seen = counter.Paints;
            if (!quiet) RunUntil([] { return false; }, 200);
            return quiet;
        }));
        counter.Paints = 0;
        change();
        RunUntil([] { return false; }, 50);
        return counter.Paints;
    };
    // Moving the hidden favorites list causes no paint; clearing the shown folder list does.
    EXPECT_EQ(paintsAfter([&] { Window->FavoritesList().SetCurrentIndex(1); }), 0);
    EXPECT_GT(paintsAfter([&] { Window->FolderList().ClearSelection(); }), 0);
    Close();
}

// One case: the command to trigger, the ThumbMode stored before Start, the expected mode index (0
// file names, 1 small thumbnails, 2 thumbnails) and the grid's display type.
struct TThumbModeCase {
    const char* Command;
    int StoredBefore;
    int Mode;
    TThumbDisplayType Type;
};

class MainWindowThumbMode : public MainWindow,
                            public ::testing::WithParamInterface<TThumbModeCase> {};

TEST_P(MainWindowThumbMode, CommandsChooseTheGridsDisplayAndTickIt) {
    const TThumbModeCase c = GetParam();
    Store("ThumbMode", QString::number(c.StoredBefore));
    Store("GetStarted", "False");
    Store("TipsOnStart", "False");
    Start();
    QAction* command = Child<QAction>(c.Command);
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_EQ(Child<TlbxThumbGrid>("FileBox")->ThumbDisplayType(), c.Type);
    const char* items[] = {"pukFilenames", "pukSmallThumbs", "pukThumbnails"};
    // Only the item at the expected mode index may be ticked.
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(Child<QAction>(items[mode])->isChecked(), mode == c.Mode) << items[mode];
    Close();
    // The chosen mode is stored as its index.
    EXPECT_EQ(Stored("ThumbMode"), QString::number(c.Mode));
}

// The first three cases start from another mode so the change shows; the button cases go from 0 to
// 1 and from 2 back to 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, MainWindowThumbMode,
    ::testing::Values(TThumbModeCase{"pukFilenames", 2, 0, tdtFilename},
                      TThumbModeCase{"pukSmallThumbs", 0, 1, tdtIconInfo},
                      TThumbModeCase{"pukThumbnails", 0, 2, tdtLargeIcon},
                      // The button cycles, from the last mode back to the first.
                      TThumbModeCase{"btnthumbmode", 0, 1, tdtIconInfo},
                      TThumbModeCase{"btnthumbmode", 2, 0, tdtFilename}));

} // namespace
