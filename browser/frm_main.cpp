/*
 * The main window. It builds the splitter panels, the mode tabs, the file grid and the picture
 * pane, and connects the commands. It implements the frame host so the shared set-up, idle and
 * shutdown routines can drive it. Set-up runs once, after the first show has painted. Idle work
 * runs each time the event loop is about to block, kept from re-entering itself and from running
 * during set-up. Custom events carry the messages the window posts to itself. The destructor stops
 * display jobs and the folder listing before the widgets they fill are destroyed.
 */
#include "frm_main.h"

#include "companion_windows.h"
#include "direct_show.h"
#include "folder_reader.h"
#include "folder_tree_model.h"
#include "idle_dispatch.h"
#include "pg_image.h"
#include "pg_qt_view.h"
#include "prompter.h"
#include "settings_store.h"
#include "setup.h"
#include "shutdown.h"
#include "thumb_grid.h"
#include "thumb_shared.h"
#include "tips.h"
#include "warning_box.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPalette>
#include <QProcess>
#include <QProxyStyle>
#include <QRandomGenerator>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A plain panel whose vertical layout has no margins. PlaceImageAndGrid moves the grid and the
// picture between two of these.
QWidget* Area(const char* name, QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(name);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    return area;
}

// The program's hint timing: a hint shows 750 ms after the pointer comes to rest and stays 7.5 s.
class THintStyle : public QProxyStyle {
public:
    using QProxyStyle::polish;
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Only the wake-up delay is changed; every other hint comes from the wrapped style.
        if (hint == SH_ToolTip_WakeUpDelay) return 750;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    // Every widget is polished by the application's style when it is first shown.
    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        // A negative duration means the widget still has the default, so a duration set explicitly
        // in code is left alone.
        if (widget->toolTipDuration() < 0) widget->setToolTipDuration(7500);
    }
};

// Once per program, over the style in use.
void InstallHintTiming() {
    QStyle* current = QApplication::style();
    // A second call finds the proxy already installed and returns, so proxies never stack.
    if (dynamic_cast<THintStyle*>(current)) return;
    // The proxy wraps a new instance of the current style, looked up by name, and the application
    // takes ownership of it.
    QApplication::setStyle(new THintStyle(QStyleFactory::create(current->name())));
}

// A stored colour as drawn: a system colour (high byte 0x80) takes the matching colour of the
// desktop's palette; any other high byte is dropped.
QColor DisplayColour(uint32_t colour) {
    if (colour >> 24 != 0x80) return QColor::fromRgb(PGToQRgb(colour & 0xFFFFFF));
    struct TSystemColour {
        uint32_t Number;
        QPalette::ColorRole Role;
    };
    static constexpr TSystemColour SystemColours[] = {{4, QPalette::Window},
                                                      {5, QPalette::Base},
                                                      {7, QPalette::WindowText},
                                                      {8, QPalette::Text},
                                                      {12, QPalette::Dark},
                                                      {13, QPalette::Highlight},
                                                      {14, QPalette::HighlightedText},
                                                      {15, QPalette::Button},
                                                      {16, QPalette::Dark},
                                                      {18, QPalette::ButtonText},
                                                      {20, QPalette::Light},
                                                      {21, QPalette::Shadow},
                                                      {22, QPalette::Midlight},
                                                      {23, QPalette::ToolTipText},
                                                      {24, QPalette::ToolTipBase}};
    // An unknown number falls back to the window colour. Only the low byte selects the entry.
    // Example: 0x8000000D picks entry 13, the highlight colour.
    QPalette::ColorRole role = QPalette::Window;
    for (const TSystemColour& system : SystemColours)
        if (system.Number == (colour & 0xFF)) role = system.Role;
    return QApplication::palette().color(role);
}

} // namespace

QEvent::Type TMainMessageEvent::EventType() {
    // Registered on first use; later calls return the same type, so the posted events and the test
    // in customEvent agree.
    static const Type type = static_cast<Type>(registerEventType());
    return type;
}

TfrmMain::TfrmMain(TMainWindowContext context)
    : FRegistry(context.Registry), FPrompter(context.Prompter), FCompanions(context.Companions),
      FArguments(context.Arguments), FFolders(context.Folders), FExecutable(context.Executable),
      FScreen(context.Screen) {
    FListing = std::make_unique<TFolderListing>(FFolderList);
    setObjectName("frmMain");
    setWindowTitle("Glimmet");
    FState.Settings = DefaultSettings(FScreen);
    // The toolbar image size is read here, before CreateBars builds the bars.
    FState.Settings.LargeToolbarImages = ReadLargeToolbarImages(FRegistry, FScreen);
    // Reader warnings ask the user through this window's prompter while the window lives.
    SetPGWarningBox(PrompterWarningBox(FPrompter));
    CreatePanels();
    CreateBars();
    CreateStatusBar();
    ConnectCommands();
    // Called with resetSizes false, so only the arrangement changes here and the panel sizes are
    // left alone.
    SetGMXLayout(FState.Settings.GMXLayout, false);
    resize(FState.Settings.WPWidth, FState.Settings.WPHeight);
    // aboutToBlock fires whenever the event loop has run out of events, which is what drives
    // RunIdle. It is connected after every widget exists.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { RunIdle(); });
}

TfrmMain::~TfrmMain() {
    qApp->removeEventFilter(this); // no key reaches a window half destroyed
    FDisplayJobs.StopAll();
    FListing.reset(); // its jobs stop before the lists they fill go
    // The warning box set in the constructor refers to this window's prompter, so it is cleared
    // before the window goes.
    SetPGWarningBox(nullptr);
    HideSplash();
}

void TfrmMain::CreatePanels() {
    FOuter = new QSplitter(this);
    FOuter->setObjectName("splMain");
    FOuter->setChildrenCollapsible(false);
    FLeft = new QSplitter(FOuter);
    FLeft->setObjectName("pnlLeft");
    FLeft->setChildrenCollapsible(false);
    FModes = new QTabWidget(FLeft);
    FModes->setObjectName("pgcModes");
    auto* treePage = new QWidget(FModes);
    treePage->setObjectName("tsFolders");
    FTree = new QTreeView(treePage);
    FTree->setObjectName("directorylist");
    // The model's parent is the tree view, so Qt deletes it along with the view.
    FTreeModel = new TFolderTreeModel(StandardRoots(), FTree);
    FTree->setModel(FTreeModel);
    FTree->header()->hide();
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    CreateTreeButtons(treePage);
    FModes->addTab(treePage, "Folders");
    FBookmarks = new QListWidget(FModes);
    FBookmarks->setObjectName("lbxBookmarks");
    FModes->addTab(FBookmarks, "Favorites");
    FGridArea = Area("pnlFileGrid", FLeft);
    FLeft->addWidget(FModes);
    FLeft->addWidget(FGridArea);
    // Index 1 is the grid area, which takes the extra space; the mode tabs keep their size.
    FLeft->setStretchFactor(1, 1);
    FImageArea = Area("pnlImage", FOuter);
    FOuter->addWidget(FLeft);
    FOuter->addWidget(FImageArea);
    FOuter->setStretchFactor(1, 1);
    FFileBox = new TlbxThumbGrid(FGridArea);
    FFileBox->setObjectName("FileBox");
    FFileBox->SetSharedThumbnailFolder(SharedThumbRoot());
    FImage = new TPGImage(FImageArea);
    FImage->setObjectName("PGImage");
    FImage->SetCenter(true);
    setCentralWidget(FOuter);
}

void TfrmMain::ConnectCommands() {
    connect(FModes, &QTabWidget::currentChanged, this, [this](int index) {
        // Index 1 is the Favorites tab added in CreatePanels; any other index means browsing by
        // folder.
        pgcModesChange(index == 1 ? BrowseFavorites : BrowseFolders, true, false);
    });
    ConnectLists();
    ConnectDisplay();
    ConnectSlideshow();
    ConnectWindows();
    ConnectEditing();
    connect(FBookmarks, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // If the load throws, the current bookmark name is left unchanged. If the refresh throws,
        // the name has already been set.
        try {
            LoadBookmarkFile(item->data(Qt::UserRole).toString());
            FCurrentBookmark = item->text();
            RefreshFileList();
        } catch (const std::exception&) {
            FPrompter.Message(TPromptKind::Error, DisplayMessages::Processing);
        }
    });
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show leads to set-up; later shows, such as after restoring from minimised, do
    // nothing here.
    if (!FState.FirstShow) return;
    FState.FirstShow = false;
    // After the window has been painted once, as the splash has.
    QTimer::singleShot(0, this, [this] { RunSetup(); });
}

void TfrmMain::RunSetup() {
    if (!isVisible()) return; // closed before set-up could run
    const TSetupContext context{ClassifyCommandLine(FArguments), FFolders, FExecutable, FScreen};
    // FInSetup keeps RunIdle out while Setup runs, even if an event loop is entered inside it.
    FInSetup = true;
    ::Setup(FState, FRegistry, *this, FPrompter, context);
    FInSetup = false;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    FIdleInstalled = false; // a closed window dispatches nothing more
    delete FThumbView;      // hands the grid back
    FPointer.SetActive(false);
    stopanimgif(); // its speed is remembered
    // Unsaved changes are offered for saving before FormClose stores the settings and the image
    // windows close.
    checksavechanges();
    FormClose(FState, FRegistry, *this, FPrompter, {FFolders, FExecutable});
    CloseImageWindowsAtExit();
    // Removes one override cursor, such as the busy pointer set by StopActivity.
    QApplication::restoreOverrideCursor();
    event->accept();
}

void TfrmMain::RunIdle() {
    // Modal windows do not stop it: the picture behind Getting Started is shown all the same.
    // What must wait for them waits on its own (directshow).
    if (!FIdleInstalled || FInIdle || FInSetup) return;
    // FInIdle stops a nested event loop inside doidle from starting idle work again.
    FInIdle = true;
    doidle(FState, *this, FPrompter);
    FInIdle = false;
}

void TfrmMain::customEvent(QEvent* event) {
    // Display events are handled first. Everything else goes to the window's own messages or to
    // the base class.
    if (DisplayEvent(event)) return;
    if (event->type() != TMainMessageEvent::EventType()) return QMainWindow::customEvent(event);
    switch (static_cast<TMainMessageEvent*>(event)->Message) {
    case TMainMessage::CameraSource:
        // The acquisition wizard that takes the source over is not part of the program yet.
        TakeCameraSource(FState);
        break;
    case TMainMessage::GettingStarted:
        // The companion returns the new Getting Started setting, which replaces the stored one.
        FState.Settings.GetStarted =
            FCompanions.ShowGettingStarted(this, FState.Settings.GetStarted);
        break;
    case TMainMessage::TipOfTheDay:
        showTipsOnStart();
        break;
    case TMainMessage::NewImageWindow:
        OpenImageWindow(true);
        break;
    }
}

void TfrmMain::InstanceStarted(const QStringList& arguments) {
    // Another start handed its arguments over, so the window comes to the front before they are
    // acted on.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    HandOver(arguments, FState, FPrompter);
}

void TfrmMain::showTipsOnStart() {
    const std::optional<TTipsFile> tips = TTipsFile::Load(FFolders.Resources + "gmtips.ini");
    // Without the tips file the warning shows and tips on start are switched off.
    if (!tips) {
        FPrompter.Message(TPromptKind::Warning,
                          "Glimmet cannot locate the 'Tip of the Day' file, gmtips.ini in your "
                          "Glimmet program folder");
        FState.Settings.TipsOnStart = false;
        return;
    }
    // The cursor gets the tip count, the count stored last time and a random source that returns a
    // value below its bound. Its count is stored for the next start.
    TTipCursor cursor(tips->Count(), FState.PreviousTipCount,
                      [](int bound) { return QRandomGenerator::global()->bounded(bound); });
    FState.PreviousTipCount = cursor.Count();
    FState.Settings.TipsOnStart =
        FCompanions.ShowTipOfTheDay(this, *tips, cursor, FState.Settings.TipsOnStart);
}

void TfrmMain::SetGMXLayout(int layout, bool resetSizes) {
    // The same layout changes nothing, not even a repaint.
    if (layout == FLayout) return;
    // The scope object lasts until the function returns, so it covers the rearrangement, any size
    // reset and the repaint.
    const TRearrangeScope scope(*this);
    ArrangeLayout(layout);
    FLayout = layout;
    FState.Settings.GMXLayout = layout;
    if (resetSizes)
        ApplyPanelSizes(
            ResetLayoutSizes(FState.Settings, layout, FState.BrowseMode, FScreen, size()));
    RepaintGrid();
}

void TfrmMain::ArrangeLayout(int layout) {
    const TLayoutArrangement arrangement = LayoutArrangement(layout);
    FOuter->setOrientation(arrangement.LeftAboveImage ? Qt::Vertical : Qt::Horizontal);
    FLeft->setOrientation(arrangement.ModeBesideGrid ? Qt::Horizontal : Qt::Vertical);
    // In full screen the picture and the grid are never swapped.
    PlaceImageAndGrid(arrangement.ImageAndGridSwapped && !FullScreen());
}

// In layouts 2 and 6 the picture takes the grid's panel and the grid the picture's.
void TfrmMain::PlaceImageAndGrid(bool swapped) {
    QWidget* inGrid = swapped ? static_cast<QWidget*>(FImage) : FFileBox;
    QWidget* inImage = swapped ? static_cast<QWidget*>(FFileBox) : FImage;
    // Both widgets leave both panels before either is added again, so neither ends up in two
    // layouts.
    for (QWidget* widget : {static_cast<QWidget*>(FImage), static_cast<QWidget*>(FFileBox)}) {
        FGridArea->layout()->removeWidget(widget);
        FImageArea->layout()->removeWidget(widget);
    }
    FGridArea->layout()->addWidget(inGrid);
    FImageArea->layout()->addWidget(inImage);
    // A widget moved while its new panel was hidden would stay hidden in it.
    inGrid->show();
    inImage->show();
}

void TfrmMain::ApplyPanelSizes(const TPanelSizes& sizes) {
    // The layout is activated first so the splitters report their current width or height.
    layout()->activate();
    auto apply = [](QSplitter* splitter, int first) {
        const int total =
            splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
        // The second pane gets what is left after the first pane and the handle, at least 1.
        // Example: width 1000, first 300, handle 5 gives {300, 695}.
        splitter->setSizes({first, std::max(total - first - splitter->handleWidth(), 1)});
    };
    apply(FOuter, sizes.LeftPanel);
    apply(FLeft, sizes.ModePanel);
}

void TfrmMain::SetModePanelSize(int size) {
    // Zero or less leaves the mode panel as it is. The split is measured by height whatever
    // FLeft's orientation.
    if (size <= 0) return;
    const int total = FLeft->height();
    FLeft->setSizes({size, std::max(total - size - FLeft->handleWidth(), 1)});
}

void TfrmMain::reseteverything() {
    FState.Options.ResetLeadingPositions();
    TSettings& s = FState.Settings;
    // Every bar is shown again except the editing bar.
    s.MenuViz = s.ToolbarViz = s.SlideshowViz = s.StatusViz = true;
    s.EditingViz = false;
    ApplyBars();
    resize(ResetWindowSize(size()));
    layout()->activate();
    const TResetSizes sizes =
        ResetEverythingSizes(s, FLayout, FState.BrowseMode, FScreen, size(), FLeft->width());
    // When the reset gives no mode panel size, FLeft keeps its current first size.
    ApplyPanelSizes({sizes.LeftPanel, sizes.ModePanel.value_or(FLeft->sizes().value(0))});
    pgcModesChange(FState.BrowseMode, false, false);
}

void TfrmMain::PrepareWindow() {
    FIdleInstalled = true;
    InstallHintTiming();
}

void TfrmMain::ApplyBackground(uint32_t colour) {
    FImage->SetColor(DisplayColour(colour));
}

void TfrmMain::SetExternalPrintCaption(const QString& caption) {
    FActions.value("mkExternalPrint")->setText(caption);
}

void TfrmMain::RestoreWindow(const TWindowPlacement& placement) {
    move(placement.Geometry.topLeft());
    resize(placement.Geometry.size());
    // The geometry is applied first, so un-maximising returns to it.
    if (placement.Maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

QSize TfrmMain::ClientSize() const {
    // ClientSize is const, but the layout must be activated for FOuter's size to be current.
    const_cast<TfrmMain*>(this)->layout()->activate();
    return FOuter->size();
}

void TfrmMain::HideSplash() {
    if (FSplash) FSplash->close();
}

QString TfrmMain::AskPassword() {
    return FCompanions.AskPassword(this);
}

// A program is started, any other file opened with the desktop's choice for it.
bool TfrmMain::LaunchProgram(const QString& path) {
    // A program started detached runs on its own and is not waited for.
    if (QFileInfo(path).isExecutable()) return QProcess::startDetached(path, {});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool TfrmMain::ModalWindowOpen() const {
    return QApplication::activeModalWidget() != nullptr;
}

void TfrmMain::Post(TMainMessage message) {
    // The event is queued and later delivered to customEvent; Qt takes ownership of it.
    QCoreApplication::postEvent(this, new TMainMessageEvent(message));
}

void TfrmMain::StopActivity() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TWindowPlacement TfrmMain::WindowPlacement() const {
    return {QRect(pos(), size()), isMaximized()};
}

TPanelGeometry TfrmMain::PanelGeometry() const {
    return {FLeft->size(), FModes->size()};
}

bool TfrmMain::BookmarkSelected() const {
    // A current item alone is not enough; it must also be selected.
    return FBookmarks->currentItem() && FBookmarks->currentItem()->isSelected();
}

std::optional<QString> TfrmMain::FixPath(const QString& path, bool trailingSeparator) const {
    std::optional<QString> fixed = fixpath(path, trailingSeparator, FFolders.Program);
    // A failure shows "Dir Error" and returns nothing to the caller.
    if (!fixed) FPrompter.Message(TPromptKind::Error, "Dir Error");
    return fixed;
}

void TfrmMain::writereg() {
    ::writereg(FState, FRegistry, *this, FPrompter, {FFolders, FExecutable});
}

bool TfrmMain::showwarning(const QString& heading, const QString& text, bool offer) {
    return FPrompter.ShowHint({heading, text, offer});
}

void TfrmMain::directshow(const QString& path) {
    ::directshow(path, FState, *this, FPrompter);
}

void TfrmMain::resetregistry(bool keepMainKey) {
    ::resetregistry(FRegistry, keepMainKey);
    // Hints are marked as reset only when the main key is kept.
    if (keepMainKey) FState.HintsReset = true;
}
