#pragma once
// TfrmMain: the main window. It maps its widgets to the start-up, layout, idle and shutdown
// logic beside it (setup.h, shutdown.h, idle_dispatch.h, direct_show.h, window_layout.h).

#include "background_worker.h"
#include "descriptions.h"
#include "display_load.h"
#include "display_math.h"
#include "dlg_thumb_view.h"
#include "file_list_model.h"
#include "file_popup.h"
#include "folder_list.h"
#include "folders.h"
#include "frame_host.h"
#include "frm_new_window.h"
#include "full_screen.h"
#include "main_editing.h"
#include "main_state.h"
#include "main_window_services.h"
#include "pointer_hider.h"
#include "prefetch.h"
#include "screen_saver.h"
#include "slideshow.h"
#include "window_order.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <random>

class QAction;
class QDrag;
class QLabel;
class QLineEdit;
class QSlider;
class QListWidget;
class QMenu;
class QFileSystemWatcher;
class QProgressBar;
class QPushButton;
class QTimer;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeView;
class TCompanionWindows;
class TFolderListing;
class TFolderTreeModel;
class TGifCompositor;
enum class TGridMove;
struct TKeyAction;
struct TKeyEvent;
struct TKeyState;
class TPGImage;
class TlbxThumbGrid;
class TPrompter;
class TRegistry;
struct TCommand;

struct TMainWindowContext {
    TRegistry& Registry;
    TPrompter& Prompter;
    TCompanionWindows& Companions;
    QStringList Arguments; // without the program name
    TFolders Folders;
    QString Executable;
    TScreenMetrics Screen;
};

// A window message the main window posts to itself.
class TMainMessageEvent : public QEvent {
public:
    static Type EventType();
    explicit TMainMessageEvent(TMainMessage message) : QEvent(EventType()), Message(message) {}
    TMainMessage Message;
};

// Drawing stays locked and the hourglass shows while the panels are re-arranged.
class TRearrangeScope {
public:
    explicit TRearrangeScope(QWidget& window) : FWindow(window) {
        FWindow.setUpdatesEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TRearrangeScope() {
        QApplication::restoreOverrideCursor();
        FWindow.setUpdatesEnabled(true);
    }
    TRearrangeScope(const TRearrangeScope&) = delete;
    TRearrangeScope& operator=(const TRearrangeScope&) = delete;

private:
    QWidget& FWindow;
};

class TfrmMain;

// A command that opens a modal window, for its lifetime.
class TModalCommand {
public:
    explicit TModalCommand(TfrmMain& window);
    ~TModalCommand();
    TModalCommand(const TModalCommand&) = delete;
    TModalCommand& operator=(const TModalCommand&) = delete;

private:
    TfrmMain& FWindow;
};

class TfrmMain : public QMainWindow,
                 public TFrameHost,
                 public TMainWindowServices,
                 private TFullScreenView {
public:
    explicit TfrmMain(TMainWindowContext context);
    ~TfrmMain() override;

    // The handlers of the command table (main_commands.cpp).
    void mkExitClick(const TCommand& sender);
    void mkResetSettingsClick(const TCommand& sender);
    void mkGettingStartedClick(const TCommand& sender);
    void mkTipOfTheDayClick(const TCommand& sender);
    // The five bar commands: toggles the setting the sender shows.
    void ToggleBar(const TCommand& sender);
    // File Information and File Description (frm_main_files.cpp).
    // File Open: the chosen picture is shown in its folder.
    void mkOpenClick(const TCommand& sender);
    void mkFileInfoClick(const TCommand& sender);
    void mkFileDescriptionClick(const TCommand& sender);
    // Editing, undo, save and save as (frm_main_edit.cpp).
    void imageeditbtnclick(const TCommand& sender);
    void mkUndoClick(const TCommand& sender);
    void mkSaveClick(const TCommand& sender);
    void convertbtnClick(const TCommand& sender);
    void PopEditPopup(const TCommand& sender);
    // Before the shown picture is left: offers to save its changes, which are gone afterwards.
    void checksavechanges();
    TMainEditing& Editing() { return FEditing; }
    void ConnectEditing();
    void mnuEditClick(bool opening);
    friend class TMainEditing;
    // File Filter and File Sorting (frm_main_browse.cpp).
    void mkeffalseClick(const TCommand& sender);
    void mkSortClick(const TCommand& sender);
    // The file display button cycles the modes; the Thumbnails menu's items choose one.
    void SetThumbModeFromCommand(const TCommand& sender);
    void popFileSortPopup(const TCommand& sender);

    // The folder list (frm_main_browse.cpp).
    void SetDirectory(const QString& path, bool reread, bool showFirst);
    void updatedirectory(bool showFirst) { SetDirectory({}, true, showFirst); }
    void directorylistChange();
    void DirBoxClick();
    void DirBoxKeyUp();
    void DirBoxChange();
    void UpdateThumbGrid();
    void doselectstatus();
    // The mode's list: the folder list in Folders mode, else the favorites list.
    TFileListModel& CurrentList();
    TFileListModel& FolderList() { return FFolderList; }
    TFileListModel& FavoritesList() { return FFavoritesList; }
    bool checkifhasitems(bool selected) const;
    void storeposition(bool bySelection);
    void readposition();
    QString GetModeHeading() const;
    QString GetFolderDisplayName(const QString& path) const;
    QString getcurrfile() const { return FState.CurrentFile; }
    void setcurrfile(const QString& file);
    void clearcurrfile();

    // The tree's folder commands (frm_main_folders.cpp).
    void PopDirPopup(const QPoint& at);
    // Tests take the menu instead of it being shown.
    std::function<void(QMenu& menu)> OnDirPopup;
    // Tests answer a folder dragged out of the tree instead of the desktop.
    std::function<Qt::DropAction(QDrag& drag, Qt::DropActions offered)> OnTreeDrag;
    // Tests take the zoom pop-up menu instead of it being shown.
    std::function<void(QMenu& menu)> OnZoomPopup;
    void puCreateSubDirClick();
    void RenameDirectory1Click();
    void puDeleteDirClick();
    void Refresh1Click();

    // The image area (frm_main_display.cpp): the load flag reads the file, the force flag shows
    // it even when it is the one shown.
    void ShowImage(bool load, bool force);
    void firstbtnClick(const TCommand& sender);
    void btnrandomClick(const TCommand& sender);
    void moverandom(bool display);
    // Moves the current item by the step and shows it; answers whether it met an end.
    bool MoveBy(int step);
    void btnzoominClick(const TCommand& sender);
    void btnzoomoutClick(const TCommand& sender);
    void mkZoomClick(const TCommand& sender);
    void mkCustomClick(const TCommand& sender);
    void btnFastClick(const TCommand& sender);
    void btnstopClick(const TCommand& sender);
    // Before a modal window: the animation stops, the window's keys go off and a running load
    // is cancelled. The keys come back with KeysBack, or at the end of a TModalCommand.
    void Keypreparation();
    void KeysBack() { FKeysOn = true; }
    void SetDisplayLoader(TDisplayLoader loader);
    // The slideshow, full screen and the hide-all state (frm_main_slideshow.cpp).
    void btnSlideshowClick(const TCommand& sender);
    void btnMultiShowClick(const TCommand& sender);
    void SlideshowOrderClick(const TCommand& sender);
    void btnssloopClick(const TCommand& sender);
    void BtnssnameClick(const TCommand& sender);
    void ActivateSlideshow(bool multi);
    void StopSlideshow();
    bool SlideshowRunning() const { return FSlideRunning; }
    void FullScreenbtnClick(const TCommand& sender);
    void dofullscreen(bool on);
    void dohideall(bool on);
    bool HideAll() const { return FScreenModel.HideAll(); }
    bool FullScreen() const override { return FScreenModel.FullScreen(); }
    // The grid alone over the whole screen (frm_main_thumb_view.cpp).
    void mkFSThumbsClick(const TCommand& sender);
    void setFSThumbs(bool on);
    bool FSThumbs() const { return FThumbView != nullptr; }
    // In full screen the pointer goes while it rests.
    TPointerHider& PointerHider() { return FPointer; }
    // The GIF animation (frm_main_gif.cpp).
    void stopanimgif();
    void ChangeGifInterval(bool faster);

    const TMainState& State() const { return FState; }
    // Shown until set-up hides it; the window takes it over.
    void SetSplash(QWidget* splash) { FSplash = splash; }
    // The command line of a later start of the program.
    void InstanceStarted(const QStringList& arguments);
    // Image windows and the window order (frm_main_windows.cpp).
    void punewindowClick(const TCommand& sender);
    void mkCloseallClick(const TCommand& sender);
    void mkaddallClick(const TCommand& sender);
    void nextwindow();
    void nextimagewindow(bool forward);
    void randomimagewindow();
    void showmainwindow();
    void minimizeAll();
    void closeallimagewindows() override;
    // The open image windows, in the order they were opened.
    std::vector<Tfrmnewwindow*> ImageWindows() const;
    static bool IsImageWindow(const QWidget* window);
    // Tests put a slow or failing loader in the image windows' place.
    void SetImageWindowLoader(TDisplayLoader loader) { FImageWindowLoader = std::move(loader); }
    // The Window menu; its window items are filled in as it is about to show.
    QMenu* WindowMenu() const;
    void ConnectWindows();
    void OpenImageWindow(bool fromFile);
    void mnuWindowsClick();
    void AddWindowsToFavorites();
    void AddToFavoritesList(const QStringList& paths);
    void CloseImageWindowsAtExit();
    friend class TMainImageWindowHost;

    void SetGMXLayout(int layout, bool resetSizes);
    void reseteverything();
    void showTipsOnStart();
    // The idle dispatcher, whenever the event queue runs empty outside set-up, modal windows
    // included.
    void RunIdle();

    // TMainWindowServices.
    TSettings& Settings() override { return FState.Settings; }
    TWarningFlags& Warnings() override { return FState.Warnings; }
    TPrompter& Prompter() override { return FPrompter; }
    QString GetFolder(TFolderKind kind) const override { return FFolders.GetFolder(kind); }
    std::optional<QString> FixPath(const QString& path, bool trailingSeparator) const override;
    void writereg() override;
    bool showwarning(const QString& heading, const QString& text, bool offer) override;
    void directshow(const QString& path) override;
    void resetregistry(bool keepMainKey) override;
    int SelectedCount() const override;
    void RunForSelection(const std::function<QString(const QString& file)>& progress,
                         const std::function<void(const QString& file)>& step) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    // TFrameHost.
    void PrepareWindow() override;
    void ApplyToolbarDocks(const std::vector<TToolbarDock>& docks) override;
    void ApplyLayout(int layout) override { SetGMXLayout(layout, false); }
    void ApplyBackground(uint32_t colour) override;
    void SetExternalPrintCaption(const QString& caption) override;
    void ApplyBars() override;
    void SetTreeFolder(const QString& folder) override;
    void RestoreWindow(const TWindowPlacement& placement) override;
    QSize ClientSize() const override;
    void ApplyPanelSizes(const TPanelSizes& sizes) override;
    void UpdateFitIndicators() override;
    void FillFavoritesLists(const QString& currentBookmark) override;
    void HideSplash() override;
    void SelectModePage(int browseMode, bool handedOver) override;
    QString AskPassword() override;
    bool LaunchProgram(const QString& path) override;
    void ApplyThumbMode(int mode) override;
    bool ModalWindowOpen() const override;
    QString TreeFolder() const override;
    void RefreshFileList() override;
    void RepaintGrid() override;
    void Post(TMainMessage message) override;
    void ShowImage() override;
    bool IsSupportedImage(const QString& path) const override;
    void SelectAndShowFile(const QString& path) override;
    void LoadBookmarkFile(const QString& path) override;
    void CloseProgram() override { close(); }
    void StopActivity() override;
    TWindowPlacement WindowPlacement() const override;
    std::vector<TToolbarDock> ToolbarDocks() const override;
    TPanelGeometry PanelGeometry() const override;
    bool BookmarkSelected() const override;

    // Construction (frm_main_bars.cpp builds the menus, toolbars and status bar).
    void CreatePanels();
    void CreateBars();
    void CreateStatusBar();
    void ConnectCommands();
    QToolBar* Toolbar(const QString& name) const;
    void ArrangeLayout(int layout);
    void SetModePanelSize(int size);
    void pgcModesChange(int browseMode, bool userChanged, bool handedOver);
    void ShowModeHint(int browseMode);
    void ConnectLists();
    void ShowListInView();
    void ApplyGridSettings();
    void ListingFinished(bool listed);
    void ApplyStatus(const TStatusTexts& texts);
    void TickThumbnailsMenu();
    void CreateTreeButtons(QWidget* page);
    void LayoutTreeButtons();
    void StartTreeDrag();
    void WatchListedFolder(const QString& folder);
    void FolderChangedOnDisk();
    void RunSetup();

    // The image area.
    void ConnectDisplay();
    void beginLoad();
    void showMissing(const QString& file);
    void startLoad(const QString& file);
    bool ShrinkForLoad() const;
    TDisplayLoadRequest RequestFor(const QString& file) const;
    TJobHandle SubmitLoad(const TDisplayLoadRequest& request, int priority);
    void Displayed(TDisplayLoaded loaded);
    void ShowPart(std::unique_ptr<TPixelGraphic>& part);
    void Prefetch();
    void PrefetchFinished(TJobFinishedEvent& event);
    void Performbeep();
    void ShowStopButton();
    bool DisplayEvent(QEvent* event);
    void LoadFinished(TJobFinishedEvent& event);
    // The file label and its hint: the file, the picture's dimensions and the file's size.
    void showLabels(const QString& file, const QString& dimensions);
    void showok();
    QSize ImagePanelSize() const;
    void imagesize();
    void SetZoomLabel(int percent);
    void ApplyZoom(int percent);
    void ToggleFit(TOptionField field);
    void ImagePanelResized();
    void doanimgifsupport(std::shared_ptr<TGifCompositor> animation);
    void ComposeNextFrame();
    void GIfTimerTimer();
    void GifFrameEvent(TJobFinishedEvent& event);
    void ZoomInStep();
    void ZoomOutStep();
    void TickZoomMenu();
    void popStretchPopup(const QPoint& at);
    bool FilterStatusClick(QObject* watched, QEvent* event);
    bool FilterDoubleClick(QObject* watched, QEvent* event);
    // Keys and the wheel (frm_main_keys.cpp).
    TKeyState KeyState() const;
    bool FilterKey(QObject* watched, QEvent* event);
    bool releaseConsumes(TKeyEvent event) const;
    bool OpensMenu(const QKeyEvent& key) const;
    bool RunKey(const TKeyAction& action);
    void MoveGridCell(TGridMove move);
    void AskResetSettings();
    void GoToParentFolder();
    bool FilterWheel(QObject* watched, QEvent* event);
    // The slideshow and full screen.
    void ConnectSlideshow();
    void ShowSlideshowOptions();
    TSlideOrder SlideOrder() const;
    void ResetSlideshowOptions();
    void DelayTrackChange();
    void ChangeSlideshowDelay(int positions);
    void ShowSlideshowButtons();
    void slideshowtimerTimer();
    void RestartSlideshowTimer();
    void ShowSlideshowName(const QString& file);
    void ShowScreenButtons();
    QRect OnPresentScreen(const QRect& placement) const;
    void PlaceImageAndGrid(bool swapped);
    void InhibitScreenSaver(bool on);
    bool MultishowCellLoad(TDisplayLoadRequest& request);
    void RebuildMultiCanvas();
    void MultishowCellLoaded(const QRect& at, const TPixelGraphic& cell);
    void hidemultiss();
    void ThumbViewClosed();
    static bool PointerMayHide();
    static void HidePointer(bool hidden);
    bool FilterThumbViewDoubleClick(QObject* watched, QEvent* event);
    // TFullScreenView.
    bool ListEmpty() const override;
    void ShowFullScreen(bool savePlacement) override;
    void ShowNormalScreen() override;
    void StatesChanged() override;

    TRegistry& FRegistry;
    TPrompter& FPrompter;
    TCompanionWindows& FCompanions;
    const QStringList FArguments;
    const TFolders FFolders;
    const QString FExecutable;
    const TScreenMetrics FScreen;
    TMainState FState;
    int FLayout = 0;
    bool FIdleInstalled = false;
    bool FInIdle = false;
    bool FInSetup = false;
    QString FLastListed;
    QString FCurrentBookmark = QStringLiteral("<default>");
    // Waiting for the last batch of a read: the first image to show, a file to select.
    bool FShowFirstWhenListed = false;
    QString FSelectWhenListed;
    std::optional<int> FStoredPosition;
    QPoint FTreePress;
    bool FTreeDragPending = false;
    TFileListModel FFolderList;
    TFileListModel FFavoritesList;
    std::unique_ptr<TFolderListing> FListing;
    // The listed folder follows what other programs do to it.
    QFileSystemWatcher* FWatcher = nullptr;
    QTimer* FWatchTimer = nullptr;
    int FWatchScroll = 0;
    QPointer<QWidget> FSplash;

    QSplitter* FOuter = nullptr; // left panel and image area
    QSplitter* FLeft = nullptr;  // mode panel and file grid area
    QTabWidget* FModes = nullptr;
    QWidget* FGridArea = nullptr;
    QWidget* FImageArea = nullptr;
    QTreeView* FTree = nullptr;
    TFolderTreeModel* FTreeModel = nullptr;
    QPushButton* FFavoriteFoldersButton = nullptr;
    QPushButton* FCreateFolderButton = nullptr;
    QListWidget* FBookmarks = nullptr;
    TlbxThumbGrid* FFileBox = nullptr;
    TPGImage* FImage = nullptr;
    QLabel* FFileLabel = nullptr;
    QLabel* FSelectLabel = nullptr;
    QLabel* FShrinkLabel = nullptr;
    QLabel* FStretchLabel = nullptr;
    QLabel* FFastLabel = nullptr;
    QLabel* FZoomLabel = nullptr;
    QProgressBar* FGauge = nullptr;
    QMenu* FZoomMenu = nullptr; // View/Zoom
    QHash<QString, QAction*> FActions;

    // The slideshow and full screen.
    bool FSlideRunning = false;
    bool FMultiShow = false;
    bool FShowEnteredHideAll = false;
    TRandomRound FRound;
    QTimer* FSlideTimer = nullptr;
    QSlider* FDelayTrack = nullptr;
    QLineEdit* FDelayText = nullptr;
    QLabel* FNameLabel = nullptr;
    TPGImage* FMultiCanvas = nullptr;
    bool FMultiRebuild = false;
    int FNextCell = 1;
    QRect FLoadingCell; // the multishow cell being loaded; empty for a normal load
    TFullScreenModel FScreenModel{*this};
    TWindowPlacement FNormalPlacement;
    TScreenSaverInhibitor FScreenSaver{SessionInhibitService()};
    QPointer<TdlgThumbView> FThumbView;
    TPointerHider FPointer{&PointerMayHide, &HidePointer};

    // Image windows and the window order.
    TWindowTracker FWindowTracker{&TfrmMain::IsImageWindow};
    std::vector<QPointer<Tfrmnewwindow>> FImageWindows; // its host frees those left over
    TDisplayLoader FImageWindowLoader = RunDisplayLoad;
    std::unique_ptr<TImageWindowHost> FImageWindowHost;

    // The picture shown, and the one being loaded or composed; the size of the shown file.
    QSize FPictureSize;
    int64_t FShownFileSize = 0;
    TDisplayLoader FLoader = RunDisplayLoad;
    TJobHandle FLoadJob, FGifJob;
    // The next item in the direction of travel (0: none known), decoded ahead.
    int FDirection = 1;
    TPrefetchCache FPrefetch;
    TPrefetchKey FPrefetchKey;
    TJobHandle FPrefetchJob;
    std::mt19937 FRandom{std::random_device{}()};
    bool FKeysOn = true;
    TWheelNotches FWheel;
    QTimer* FGifTimer = nullptr;
    int FGifInterval = 500;
    QString FGifFile;
    std::shared_ptr<TGifCompositor> FGif;
    std::unique_ptr<TPixelGraphic> FGifNext;
    bool FGifTickWaiting = false;

    // The descriptions store, made on first use once set-up has fixed its path.
    TDescriptionStore& Descriptions();
    std::unique_ptr<TDescriptionStore> FDescriptions;
    bool FFocusDescription = false;
    TFilePopup FFilePopup{*this, [this] { return !FState.CurrentFile.isEmpty(); }};
    TMainEditing FEditing{*this};
    // Last: its jobs are stopped before anything they post to goes.
    TJobOwner FDisplayJobs{*this};
};
