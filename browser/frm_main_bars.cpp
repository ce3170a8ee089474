// The main window's menus, toolbars and status bar, built from the command table, and the
// toolbars' docking state.

#include "frm_main.h"

#include "main_commands.h"
#include "toolbar_state.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// The desktop theme's picture when it has one, ours otherwise.
QIcon Picture(const char* name) {
    // The fallback path is built from the same Latin-1 name, so the name "zoom-in" looks for a
    // theme icon called zoom-in and otherwise loads ":/icons/zoom-in.svg" from the resources
    // registered in CreateBars.
    const QString icon = QString::fromLatin1(name);
    return QIcon::fromTheme(icon, QIcon(":/icons/" + icon + ".svg"));
}

// Bottom, left and right map one to one; every other area, Qt::NoToolBarArea included, becomes
// Top, so the result is never Floating.
TDockSide SideOf(Qt::ToolBarArea area) {
    switch (area) {
    case Qt::BottomToolBarArea:
        return TDockSide::Bottom;
    case Qt::LeftToolBarArea:
        return TDockSide::Left;
    case Qt::RightToolBarArea:
        return TDockSide::Right;
    default:
        return TDockSide::Top;
    }
}

// Floating has no Qt area and falls to the default Top, although ApplyToolbarDocks replaces
// Floating with the last side before it gets here.
Qt::ToolBarArea AreaOf(TDockSide side) {
    switch (side) {
    case TDockSide::Bottom:
        return Qt::BottomToolBarArea;
    case TDockSide::Left:
        return Qt::LeftToolBarArea;
    case TDockSide::Right:
        return Qt::RightToolBarArea;
    default:
        return Qt::TopToolBarArea;
    }
}

// On top and bottom a line of toolbars runs left to right, so x is the place along the line and y
// the offset across; on left and right the two swap. Floating counts as vertical.
bool Horizontal(TDockSide side) {
    return side == TDockSide::Top || side == TDockSide::Bottom;
}

// One entry per toolbar in MainToolbars order, docked at the top on both sides, with the table's
// row and place and zero float coordinates; ApplyToolbarDocks starts from this list and overrides
// it by name.
std::vector<TToolbarDock> DefaultDocks() {
    std::vector<TToolbarDock> docks;
    for (const TToolbar& bar : MainToolbars())
        docks.push_back({bar.Name, bar.VisibleByDefault, TDockSide::Top, TDockSide::Top,
                         bar.DefaultRow, bar.DefaultPos, 0, 0});
    return docks;
}

// Square icon sizes in pixels, large or small, applied to every toolbar here and again in
// ApplyBars.
QSize ToolbarIconSize(bool large) {
    return large ? QSize(32, 32) : QSize(20, 20);
}

} // namespace

void TfrmMain::CreateBars() {
    // The linker keeps the resources of a static library only when they are named.
    Q_INIT_RESOURCE(toolbar_icons);
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName("mnuMain");
    // Keyed by menu path: the top-level names from MainMenus first, then submenus such as
    // "View/Zoom", added the first time a command names them.
    std::map<QString, QMenu*> menus;
    for (const TMenu& menu : MainMenus())
        menus[menu.Name] = menuBar->addMenu(QString::fromUtf8(menu.Caption));
    // Splits at the last slash, so "Thumbnails/File Sorting" adds a "File Sorting" submenu under
    // "Thumbnails". The parent path must already be in the map, or at() throws; a nested submenu
    // therefore needs its parent created by an earlier command.
    auto menuFor = [&](const QString& path) {
        if (!menus.contains(path)) {
            const qsizetype slash = path.lastIndexOf(u'/');
            menus[path] = menus.at(path.left(slash))->addMenu(path.mid(slash + 1));
        }
        return menus.at(path);
    };
    // Keyed by the toolbar's command set, so each toolbar in MainToolbars must have its own
    // Commands value; with two alike, the later toolbar replaces the earlier one in the map.
    std::map<TCommandBar, QToolBar*> bars;
    for (const TToolbar& toolbar : MainToolbars()) {
        auto* bar = new QToolBar(toolbar.Name, this);
        bar->setObjectName(toolbar.Name);
        bar->setIconSize(ToolbarIconSize(FState.Settings.LargeToolbarImages));
        bars[toolbar.Commands] = bar;
    }
    // The menu bar rides on the toolbar whose Commands is None, so it docks, moves and hides like
    // the other toolbars; MainToolbars must contain that toolbar or at() throws.
    bars.at(TCommandBar::None)->addWidget(menuBar);
    for (const TCommand& command : MainCommands()) {
        // A caption of "-" marks a separator, which goes only into the command's menu and gets no
        // action, toolbar place or name.
        if (QString(command.Caption) == "-") {
            menuFor(command.Menu)->addSeparator();
            continue;
        }
        auto* action = new QAction(command.Caption, this);
        action->setObjectName(command.Name);
        // An empty hint falls back to the caption; Hint must not be null, since its first
        // character is read.
        action->setToolTip(command.Hint[0] ? command.Hint : command.Caption);
        // A command without a handler still appears, greyed out.
        action->setEnabled(command.Handler != nullptr);
        action->setVisible(!command.Hidden);
        // Commands with a Shows pointer toggle a bool in the settings; ApplyBars keeps their ticks
        // in step with it.
        action->setCheckable(command.Shows != nullptr);
        if (command.Picture) action->setIcon(Picture(command.Picture));
        // The lambda keeps a reference into the MainCommands() table, so that table must outlive
        // the window; the handler receives the command, which is how one handler such as
        // mkSortClick tells several commands apart by name.
        if (command.Handler)
            connect(action, &QAction::triggered, this,
                    [this, &command] { (this->*command.Handler)(command); });
        // The keys work even while the menu bar is hidden.
        if (command.Shortcut) {
            action->setShortcut(QKeySequence(command.Shortcut));
            addAction(action);
        }
        if (command.Menu) menuFor(command.Menu)->addAction(action);
        // Commands with a bar of None stay off every toolbar; the None toolbar holds only the menu
        // bar.
        if (command.Bar != TCommandBar::None) bars.at(command.Bar)->addAction(action);
        // Later code finds actions by command name through this map, for example ApplyStatus,
        // TickThumbnailsMenu and the zoom menu.
        FActions.insert(command.Name, action);
    }
    // Some command must have named "View/Zoom" by now, or at() throws; ConnectDisplay makes these
    // actions checkable and ticks them.
    FZoomMenu = menus.at("View/Zoom");
    // The sort button only opens a menu of the sorting commands (a menu of its own: an action
    // takes over the menu it is given).
    QAction* sort = FActions.value("btnsort");
    auto* sortMenu = new QMenu(this);
    // The same action objects are added, not copies, so a tick set on one shows in both the
    // submenu and the button's menu.
    sortMenu->addActions(menus.at("Thumbnails/File Sorting")->actions());
    sort->setMenu(sortMenu);
    // The ticks and the false-extension item follow the settings whenever a menu opens.
    for (QMenu* menu : {menus.at("Thumbnails"), sortMenu})
        connect(menu, &QMenu::aboutToShow, this, [this] { TickThumbnailsMenu(); });
    // widgetForAction gives null when the sort action is not on the main toolbar, and then the
    // mode is left alone; InstantPopup opens the menu on a plain click.
    if (auto* button =
            qobject_cast<QToolButton*>(bars.at(TCommandBar::Main)->widgetForAction(sort)))
        button->setPopupMode(QToolButton::InstantPopup);
    // An empty list lays the toolbars out by the table's defaults.
    ApplyToolbarDocks({});
    TickThumbnailsMenu();
}

// The file label takes stretch 1 and so fills the left; the permanent widgets line up on the right
// in the order added: zoom, progress gauge, Shrink, Stretch, Fast and the selection count.
void TfrmMain::CreateStatusBar() {
    FFileLabel = new QLabel(this);
    FFileLabel->setObjectName("lblFile");
    statusBar()->addWidget(FFileLabel, 1);
    FZoomLabel = new QLabel("Zoom: 100%", this);
    FZoomLabel->setObjectName("lblZoom");
    statusBar()->addPermanentWidget(FZoomLabel);
    // The gauge stays hidden until a progress event of the current load shows it; showok hides it
    // again.
    FGauge = new QProgressBar(this);
    FGauge->setObjectName("gauge");
    FGauge->setRange(0, 100);
    FGauge->setMaximumWidth(120);
    FGauge->hide();
    statusBar()->addPermanentWidget(FGauge);
    // Each indicator is named "lbl" plus its text, e.g. "lblShrink"; UpdateFitIndicators enables
    // or greys these labels rather than hiding them.
    auto indicator = [this](const char* name) {
        auto* label = new QLabel(name, this);
        label->setObjectName(QString("lbl") + name);
        statusBar()->addPermanentWidget(label);
        return label;
    };
    FShrinkLabel = indicator("Shrink");
    FStretchLabel = indicator("Stretch");
    FFastLabel = indicator("Fast");
    FSelectLabel = new QLabel(this);
    FSelectLabel->setObjectName("lblSelect");
    statusBar()->addPermanentWidget(FSelectLabel);
}

void TfrmMain::mkExitClick(const TCommand&) {
    close();
}

void TfrmMain::mkResetSettingsClick(const TCommand&) {
    reseteverything();
}

void TfrmMain::mkGettingStartedClick(const TCommand&) {
    Post(TMainMessage::GettingStarted);
}

void TfrmMain::mkTipOfTheDayClick(const TCommand&) {
    showTipsOnStart();
}

void TfrmMain::ToggleBar(const TCommand& sender) {
    // Shows points to a bool member of the settings; flipping it and calling ApplyBars also
    // refreshes the command's tick.
    bool& shown = FState.Settings.*sender.Shows;
    shown = !shown;
    ApplyBars();
}

QToolBar* TfrmMain::Toolbar(const QString& name) const {
    // CreateBars gave each toolbar its table name as object name; only direct children are
    // searched, and null comes back for an unknown name.
    return findChild<QToolBar*>(name, Qt::FindDirectChildrenOnly);
}

void TfrmMain::ApplyBars() {
    const TSettings& s = FState.Settings;
    // Visibility combines the settings with the slideshow, full-screen and hide-all states, so a
    // bar switched on in the settings can still be hidden.
    const TBarVisibility shown =
        BarVisibility(s, FSlideRunning, FScreenModel.FullScreen(), FScreenModel.HideAll());
    // Every toolbar name in MainToolbars must appear here, or the at() below throws.
    const std::map<QString, bool> bars{{"MenuBar", shown.Menu},
                                       {"MainToolbar", shown.MainToolbar},
                                       {"SlideshowToolbar", shown.SlideshowToolbar},
                                       {"EditingToolbar", shown.EditingToolbar}};
    for (const TToolbar& toolbar : MainToolbars()) {
        QToolBar* bar = Toolbar(toolbar.Name);
        bar->setVisible(bars.at(toolbar.Name));
        bar->setIconSize(ToolbarIconSize(s.LargeToolbarImages));
    }
    statusBar()->setVisible(shown.StatusBar);
    // Ticks follow the stored setting, not the computed visibility: a toolbar hidden only because
    // of full screen stays ticked.
    for (const TCommand& command : MainCommands())
        if (command.Shows) FActions.value(command.Name)->setChecked(s.*command.Shows);
}

// Overrides QMainWindow's context menu for the toolbar area with the same toggle actions that the
// menus use.
QMenu* TfrmMain::createPopupMenu() {
    auto* menu = new QMenu(this);
    for (const TCommand& command : MainCommands())
        if (command.Shows) menu->addAction(FActions.value(command.Name));
    return menu;
}

void TfrmMain::ApplyToolbarDocks(const std::vector<TToolbarDock>& docks) {
    // Stored entries replace defaults by name; a stored name with no toolbar is ignored, and when
    // a name is stored twice the later entry wins.
    std::vector<TToolbarDock> all = DefaultDocks();
    for (TToolbarDock& dock : all)
        for (const TToolbarDock& stored : docks)
            if (stored.Name == dock.Name) dock = stored;
    // Qt cannot float a toolbar by itself: a floating one docks where it last was.
    for (TToolbarDock& dock : all)
        if (dock.DockedTo == TDockSide::Floating) dock.DockedTo = dock.LastDock;
    std::stable_sort(all.begin(), all.end(), [](const TToolbarDock& a, const TToolbarDock& b) {
        return std::tie(a.DockedTo, a.DockRow, a.DockPos) <
               std::tie(b.DockedTo, b.DockRow, b.DockPos);
    });
    // Every toolbar is taken out first so that adding them back yields exactly the sorted order.
    for (const TToolbarDock& dock : all) removeToolBar(Toolbar(dock.Name));
    for (size_t i = 0; i < all.size(); ++i) {
        const TToolbarDock& dock = all[i];
        // A break is put only between two toolbars on the same side whose lines differ; the first
        // toolbar on a side needs none. The place value only orders toolbars and is not applied as
        // a pixel offset.
        const bool newLine =
            i > 0 && all[i - 1].DockedTo == dock.DockedTo && all[i - 1].DockRow != dock.DockRow;
        if (newLine) addToolBarBreak(AreaOf(dock.DockedTo));
        QToolBar* bar = Toolbar(dock.Name);
        addToolBar(AreaOf(dock.DockedTo), bar);
        // Visibility is set after the add, so a hidden toolbar keeps its place in the layout.
        bar->setVisible(dock.Visible);
    }
}

std::vector<TToolbarDock> TfrmMain::ToolbarDocks() const {
    std::vector<TToolbarDock> docks;
    // Each toolbar's side, place and float position are read from its current geometry; the line
    // numbers need every entry and are filled in by the second pass.
    for (const QString& name : ToolbarNames()) {
        const QToolBar* bar = Toolbar(name);
        TToolbarDock dock;
        dock.Name = name;
        dock.Visible = !bar->isHidden();
        // SideOf never yields Floating, so LastDock is always a real side and DockedTo alone
        // records floating.
        dock.LastDock = SideOf(toolBarArea(bar));
        dock.DockedTo = bar->isFloating() ? TDockSide::Floating : dock.LastDock;
        dock.DockPos = Horizontal(dock.LastDock) ? bar->x() : bar->y();
        if (bar->isFloating()) {
            // Float coordinates are written only for a floating toolbar; a docked one keeps
            // whatever TToolbarDock holds by default.
            dock.FloatLeft = bar->x();
            dock.FloatTop = bar->y();
        }
        docks.push_back(dock);
    }
    // A line is a distinct offset across the side; lines are numbered in the order of it.
    for (TToolbarDock& dock : docks) {
        const QToolBar* bar = Toolbar(dock.Name);
        const int across = Horizontal(dock.LastDock) ? bar->y() : bar->x();
        std::vector<int> lines;
        for (const TToolbarDock& other : docks) {
            const QToolBar* otherBar = Toolbar(other.Name);
            // A hidden toolbar's own offset is left out of the lines, so lower_bound gives it the
            // line of the first offset at or past it, or one past the last line.
            if (other.LastDock != dock.LastDock || otherBar->isHidden()) continue;
            lines.push_back(Horizontal(other.LastDock) ? otherBar->y() : otherBar->x());
        }
        // Duplicates are removed after sorting, so toolbars sharing an offset share a line number.
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        dock.DockRow =
            static_cast<int>(std::lower_bound(lines.begin(), lines.end(), across) - lines.begin());
    }
    return docks;
}
