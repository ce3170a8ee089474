// The main window's folder tree, folder list, favorites list and image area: reading folders
// into the list, the mode switch, the status texts and the filter and sort commands.

#include "frm_main.h"

#include "file_masks.h"
#include "file_routines.h"
#include "folder_reader.h"
#include "folder_tree_model.h"
#include "list_files.h"
#include "main_commands.h"
#include "options_string.h"
#include "path_text.h"
#include "pg_image.h"
#include "prompter.h"
#include "thumb_grid.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

namespace {

// Shown once per mode by ShowModeHint when the user first switches to that mode.
const QString FoldersModeText = QStringLiteral(
    "This mode allows you to view images on your system by browsing through your folders.  "
    "Select a folder in the left pane to see a list of all the images it contains.");
const QString FavoritesModeText = QStringLiteral(
    "This mode displays images that you have added to favorites while in folders mode for "
    "later viewing.  To add an image to favorites select it and click \"File|Add To "
    "Favorites\"");

bool InMenu(const TCommand& command, const char* menu) {
    // The whole path must match, so "Thumbnails/File Filter" matches only that submenu and not
    // "Thumbnails"; a command with no menu never matches.
    return command.Menu && QString(command.Menu) == menu;
}

} // namespace

void TfrmMain::SetTreeFolder(const QString& folder) {
    // The path is cleaned and passed through RemoveSlash before lookup; a folder the tree model
    // cannot find leaves the tree as it was, without any message.
    const QModelIndex index = FTreeModel->IndexOf(RemoveSlash(QDir::cleanPath(folder)));
    if (!index.isValid()) return;
    FTree->setCurrentIndex(index);
    FTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

QString TfrmMain::TreeFolder() const {
    const QModelIndex index = FTree->currentIndex();
    // Empty when the tree has no current item; otherwise the path goes through AddSlash, and
    // FLastListed and the status texts compare and show it in that form.
    return index.isValid() ? AddSlash(FTreeModel->PathOf(index)) : QString();
}

void TfrmMain::ConnectLists() {
    connect(FTree, &QTreeView::clicked, this, [this] { DirBoxClick(); });
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { DirBoxChange(); });
    connect(FTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopDirPopup(at); });
    // Both lists report changes, but only the one belonging to the current mode updates the view;
    // a change of the current item only records the file and does not display it.
    for (TFileListModel* list : {&FFolderList, &FFavoritesList})
        list->Listen(this, [this, list](TListChange change) {
            if (list != &CurrentList()) return;
            if (change == TListChange::Current) setcurrfile(list->CurrentPath());
            ShowListInView();
            doselectstatus();
        });
    FListing->OnFinished = [this](bool listed) { ListingFinished(listed); };
    // Every directoryChanged restarts the single-shot timer, so a burst of changes gives one
    // refresh 300 ms after the last of them.
    FWatcher = new QFileSystemWatcher(this);
    FWatchTimer = new QTimer(this);
    FWatchTimer->setSingleShot(true);
    FWatchTimer->setInterval(300);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, FWatchTimer,
            qOverload<>(&QTimer::start));
    connect(FWatchTimer, &QTimer::timeout, this, [this] { FolderChangedOnDisk(); });
    // The scroll position saved by FolderChangedOnDisk is restored once the rows are back; while
    // some files are still unsettled the timer is restarted so the folder is read again later.
    FListing->OnRefreshed = [this] {
        ShowListInView();
        FFileBox->verticalScrollBar()->setValue(FWatchScroll);
        doselectstatus();
        if (FListing->HasUnsettledFiles()) FWatchTimer->start();
    };
    // A click on a cell shows its file, unless it is the one shown or the cell is in the
    // full-screen thumbnails.
    FFileBox->OnItemMouseUp = [this](Qt::MouseButton) {
        const TFileListModel& list = CurrentList();
        if (!FSThumbs() && list.CurrentIndex() >= 0 &&
            list.CurrentPath() != FState.Display.LastShown)
            FState.PendingDisplay = true;
    };
    // Attaches the current mode's list to the grid before any folder has been read.
    ShowListInView();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Every mouse move in the application reaches FPointer before any filter runs.
    if (event->type() == QEvent::MouseMove) FPointer.Moved();
    // The filters run in this order and the first to consume the event stops it from going
    // further.
    if (FilterKey(watched, event) || FilterWheel(watched, event) ||
        FilterStatusClick(watched, event) || FilterDoubleClick(watched, event))
        return true;
    if (watched == FImage && event->type() == QEvent::Resize) ImagePanelResized();
    // Past this point only the folder tree and its viewport are handled; every other widget gets
    // the base filter.
    if (watched != FTree && watched != FTree->viewport())
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyRelease:
        DirBoxKeyUp();
        break;
    case QEvent::MouseButtonPress:
        // A press arms a drag and records where it began, in the coordinates of the widget that
        // got it.
        FTreePress = static_cast<QMouseEvent*>(event)->position().toPoint();
        FTreeDragPending = true;
        break;
    case QEvent::MouseButtonRelease:
        FTreeDragPending = false;
        break;
    case QEvent::MouseMove: {
        const QPoint moved = static_cast<QMouseEvent*>(event)->position().toPoint() - FTreePress;
        // The move has to reach 10 pixels along either axis; the first such move starts the drag,
        // disarms it and is consumed.
        if (FTreeDragPending && (std::abs(moved.x()) >= 10 || std::abs(moved.y()) >= 10)) {
            FTreeDragPending = false;
            StartTreeDrag();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The grid shows the mode's list, which owns the selection and the current file.
void TfrmMain::ShowListInView() {
    TFileListModel& list = CurrentList();
    // The grid is reattached only when the mode's list differs from the one it shows, then always
    // rebuilt.
    if (FFileBox->AttachedListbox() != &list) FFileBox->SetAttachedListbox(&list);
    FFileBox->Rebuild(true, true);
}

TFileListModel& TfrmMain::CurrentList() {
    // Any mode other than BrowseFolders means the favorites list.
    return FState.BrowseMode == BrowseFolders ? FFolderList : FFavoritesList;
}

void TfrmMain::SetDirectory(const QString& path, bool reread, bool showFirst) {
    FState.FolderListRefresh = false;
    // The current file is cleared first, so while a folder is read the status shows no image.
    clearcurrfile();
    if (!path.isEmpty()) SetTreeFolder(path);
    // The flag is consumed, and reset, by ListingFinished once the read or resort ends.
    FShowFirstWhenListed = showFirst;
    const TSettings& s = FState.Settings;
    const auto field = static_cast<TSortField>(s.iCurrentSortField);
    // Without a reread the rows already read are resorted with the current settings; when no read
    // is running the finish runs at once, otherwise OnFinished calls it when the read ends.
    if (!reread) {
        FListing->Resort(field, s.bReverseSort);
        if (!FListing->Reading()) ListingFinished(true);
        return;
    }
    const QString folder = TreeFolder();
    // With no folder selected the list is emptied and reported as listed, so no error message
    // appears.
    if (folder.isEmpty()) {
        FListing->Clear();
        ListingFinished(true);
        return;
    }
    FListing->Read({folder, s.CurrentFilter, s.SupportFalseExt}, field, s.bReverseSort);
    // Rows show in the grid as they come.
    if (FState.BrowseMode == BrowseFolders) ShowListInView();
}

void TfrmMain::ListingFinished(bool listed) {
    // Only a failed read brings the error message; the steps that follow still run, and the folder
    // is then not watched.
    if (!listed)
        FPrompter.Message(TPromptKind::Error, "An error was encountered changing to the folder, " +
                                                  TreeFolder() +
                                                  ".  It may no longer be available!");
    if (FState.BrowseMode == BrowseFolders) UpdateThumbGrid();
    // A file requested by SelectAndShowFile during the read comes first, then a stored position,
    // then showing the first file; only one of the three runs. The requested file is shown even
    // when the list does not contain it.
    if (!FSelectWhenListed.isEmpty()) {
        const QString file = std::exchange(FSelectWhenListed, QString());
        const int index = FFolderList.IndexOf(file);
        if (index >= 0) SetCurrentPosition(FFolderList, index);
        FState.CurrentFile = file;
        FState.Display.CurrentFromOutside = true;
        ShowImage(true, true);
    } else if (FStoredPosition) {
        readposition();
    } else if (FShowFirstWhenListed && FFolderList.Count() > 0) {
        FState.PendingDisplay = true;
    }
    FShowFirstWhenListed = false;
    // Only a folder read successfully in folders mode is watched; anything else clears the watch.
    WatchListedFolder(listed && FState.BrowseMode == BrowseFolders ? TreeFolder() : QString());
    doselectstatus();
    RepaintGrid();
}

void TfrmMain::WatchListedFolder(const QString& folder) {
    // Stopping the timer drops a refresh pending for the previous folder; at most one folder is
    // watched at a time.
    FWatchTimer->stop();
    if (!FWatcher->directories().isEmpty()) FWatcher->removePaths(FWatcher->directories());
    if (!folder.isEmpty()) FWatcher->addPath(folder);
}

// 300 ms after the last change; not while a modal window is open or the list is being read.
void TfrmMain::FolderChangedOnDisk() {
    // Restarting the timer retries 300 ms later instead of losing the change.
    if (ModalWindowOpen() || FListing->Reading()) return FWatchTimer->start();
    // OnRefreshed puts the grid back at this scroll position after the refresh.
    FWatchScroll = FFileBox->verticalScrollBar()->value();
    FListing->Refresh();
}

void TfrmMain::directorylistChange() {
    FState.FolderListRefresh = false;
    // Pending changes are handled before the folder is left, then the folder is reread and its
    // first file shown.
    checksavechanges();
    SetDirectory({}, true, true);
    // Clicks and key releases in the tree compare against this folder to decide whether a refresh
    // is needed.
    FLastListed = TreeFolder();
    doselectstatus();
}

void TfrmMain::DirBoxClick() {
    // A press that turned into a drag is not taken as a choice of folder.
    if (FTreeDragPending) return;
    StopSlideshow();
    // A different folder stops the slideshow and only sets FolderListRefresh; no folder is read
    // here.
    if (TreeFolder() != FLastListed) FState.FolderListRefresh = true;
}

void TfrmMain::DirBoxKeyUp() {
    if (TreeFolder() != FLastListed) FState.FolderListRefresh = true;
}

void TfrmMain::DirBoxChange() {
    // Moving the tree's current item only updates the status texts; rereading is left to
    // FolderListRefresh.
    doselectstatus();
}

void TfrmMain::RefreshFileList() {
    // Folders mode rereads the folder; favorites only redraw the grid from the list they hold.
    if (FState.BrowseMode == BrowseFolders) return directorylistChange();
    UpdateThumbGrid();
    doselectstatus();
}

void TfrmMain::UpdateThumbGrid() {
    TFileListModel& list = CurrentList();
    ShowListInView();
    // A non-empty list always leaves with a current item and at least one selection, both index 0
    // when none was set.
    if (list.Count() > 0 && list.CurrentIndex() < 0) list.SetCurrentIndex(0);
    if (list.Count() > 0 && list.SelectedCount() == 0) list.SetSelected(0, true);
    setcurrfile(list.CurrentPath());
    RepaintGrid();
}

void TfrmMain::SelectModePage(int browseMode, bool handedOver) {
    // The blocker keeps the tab change from firing the page's change handler, so pgcModesChange
    // runs once, marked as not chosen by the user.
    const QSignalBlocker block(FModes);
    FModes->setCurrentIndex(browseMode == BrowseFavorites ? 1 : 0);
    pgcModesChange(browseMode, false, handedOver);
}

void TfrmMain::pgcModesChange(int browseMode, bool userChanged, bool handedOver) {
    // The drop targets of the grid come with the file commands; nothing here takes drops yet.
    StopSlideshow();
    checksavechanges();
    clearcurrfile();
    // The first load after a mode change is held back from incremental display; beginLoad clears
    // this flag again.
    FState.Display.IncrementalHeld = true;
    // With the mode panel above the grid, the height the user left is stored for the mode being
    // left: BrowseMode still holds the old mode at this point, so folders write Mode3Height and
    // favorites Mode4Height.
    const bool panelAbove = !LayoutArrangement(FLayout).ModeBesideGrid;
    if (panelAbove && FState.SetupFinished && userChanged)
        (FState.BrowseMode == BrowseFavorites ? FState.Settings.Mode4Height
                                              : FState.Settings.Mode3Height) =
            FLeft->sizes().value(0);
    if (browseMode == BrowseFolders) {
        FState.BrowseMode = BrowseFolders;
        if (panelAbove) SetModePanelSize(ModePanelHeight(FState.Settings, browseMode));
        doselectstatus();
        updatedirectory(true);
    } else {
        if (panelAbove) SetModePanelSize(ModePanelHeight(FState.Settings, browseMode));
        FState.BrowseMode = BrowseFavorites;
        // Favorites stop watching the folder, and their selection is cleared.
        FListing->Clear(); // a folder read still running has nothing to show here
        WatchListedFolder({});
        FFavoritesList.ClearSelection();
    }
    FLeft->refresh();
    doselectstatus();
    RepaintGrid();
    // Only a page the user chose: a reset of the settings keeps the mode it had.
    if (!ModalWindowOpen() && FState.SetupFinished && userChanged && !handedOver)
        ShowModeHint(browseMode);
    // Before setup finishes, only favorites rebuild the grid.
    if (FState.SetupFinished || browseMode == BrowseFavorites) UpdateThumbGrid();
}

void TfrmMain::ShowModeHint(int browseMode) {
    const bool folders = browseMode == BrowseFolders;
    // The flag is replaced with showwarning's result, so once that is false the hint for this mode
    // does not appear again.
    bool& pending = folders ? FState.Warnings.WarningModeThree : FState.Warnings.WarningModeFour;
    if (pending)
        pending = showwarning(folders ? "Folders Mode" : "Favorites Mode",
                              folders ? FoldersModeText : FavoritesModeText, true);
}

bool TfrmMain::checkifhasitems(bool selected) const {
    // CurrentList has no const form, hence the cast.
    return ::checkifhasitems(const_cast<TfrmMain*>(this)->CurrentList(), selected);
}

void TfrmMain::storeposition(bool bySelection) {
    // Remembers the position in the current list; ListingFinished restores it after a reread when
    // no file was requested.
    FStoredPosition = ::storeposition(CurrentList(), bySelection);
}

void TfrmMain::readposition() {
    // The stored position is taken out as it is applied, so a second call does nothing.
    if (FStoredPosition) ::readposition(CurrentList(), *std::exchange(FStoredPosition, {}));
}

QString TfrmMain::GetModeHeading() const {
    return ::GetModeHeading(FState.BrowseMode, TreeFolder(), FCurrentBookmark);
}

QString TfrmMain::GetFolderDisplayName(const QString& path) const {
    return ::GetFolderDisplayName(path, ShellFolder("MY PICTURES"), ShellFolder("PERSONAL"));
}

void TfrmMain::setcurrfile(const QString& file) {
    // Only records the path: nothing is loaded and the file label is not touched.
    FState.CurrentFile = file;
}

void TfrmMain::clearcurrfile() {
    FState.CurrentFile.clear();
    FFileLabel->clear();
    FFileLabel->setToolTip("No Image");
    doselectstatus();
}

void TfrmMain::doselectstatus() {
    // A snapshot of the list, the tree and the shown state goes to ::doselectstatus, which
    // computes all the texts; ApplyStatus then applies them.
    const TFileListModel& list = CurrentList();
    TListStatus status;
    status.BrowseMode = FState.BrowseMode;
    status.CurrentIndex = list.CurrentIndex();
    status.SelectedCount = list.SelectedCount();
    status.Total = list.Count();
    // An image counts as shown only when there is a current file and the last load did not leave
    // the area empty.
    status.ImageShown = !FState.CurrentFile.isEmpty() && !FState.Display.NoImage;
    status.TreePath = TreeFolder();
    status.ListName = FCurrentBookmark;
    ApplyStatus(::doselectstatus(status));
}

void TfrmMain::ApplyStatus(const TStatusTexts& texts) {
    FSelectLabel->setText(texts.SelectLabel);
    // A non-empty caption replaces the window title and clears the file label, as when no image is
    // shown.
    if (!texts.Caption.isEmpty()) {
        FFileLabel->clear();
        FFileLabel->setToolTip("No Image");
        setWindowTitle(texts.Caption);
    }
    const bool folders = FState.BrowseMode == BrowseFolders;
    for (const TCommand& command : MainCommands()) {
        QAction* action = FActions.value(command.Name);
        if (!action) continue;
        // Commands governed by the status are enabled only when they have a handler and the texts
        // list them; the filter and sort commands are enabled only in folders mode, and for a
        // command that falls under both rules the second one decides.
        if (StatusGoverns(command.Name))
            action->setEnabled(command.Handler && texts.Enabled.contains(command.Name));
        if (InMenu(command, "Thumbnails/File Filter") || InMenu(command, "Thumbnails/File Sorting"))
            action->setEnabled(command.Handler && folders);
    }
    // These three are shown or hidden according to the texts rather than enabled or greyed.
    for (const char* modal : {"btnbookmark", "mkAddtoFavorites", "btnRemoveBookmark"})
        if (QAction* action = FActions.value(modal))
            action->setVisible(texts.Shown.contains(modal));
}

void TfrmMain::TickThumbnailsMenu() {
    const TSettings& s = FState.Settings;
    // The filter command that matches the current filter is ticked and the others unticked, so
    // exactly one or none is ticked.
    const QString ticked = TickedFilterCommand(s.CurrentFilter);
    for (const TFilterCommand& filter : FilterCommands()) {
        QAction* action = FActions.value(filter.Name);
        action->setCheckable(true);
        action->setChecked(ticked == filter.Name);
    }
    FActions.value("mkFilterFalse")->setVisible(s.SupportFalseExt);
    // The index in this array is the stored sort field, the same order as the list in mkSortClick;
    // the two lists must stay in step.
    const char* sorts[] = {"mkSortName", "mkSortType", "mkSortSize", "mkSortDate"};
    for (int field = 0; field < 4; ++field) {
        QAction* action = FActions.value(sorts[field]);
        action->setCheckable(true);
        action->setChecked(s.iCurrentSortField == field);
    }
    FActions.value("mkSortDescending")->setCheckable(true);
    FActions.value("mkSortDescending")->setChecked(s.bReverseSort);
    // The stored thumbnail mode 0 to 2 is the index in this array, the same numbers
    // SetThumbModeFromCommand uses.
    const char* modes[] = {"pukFilenames", "pukSmallThumbs", "pukThumbnails"};
    for (int mode = 0; mode < 3; ++mode) {
        QAction* action = FActions.value(modes[mode]);
        action->setCheckable(true);
        action->setChecked(s.ThumbMode == mode);
    }
}

void TfrmMain::mkeffalseClick(const TCommand& sender) {
    // A command name with no filter gives an empty filter; the folder is then reread with it.
    FState.Settings.CurrentFilter = FilterOfCommand(sender.Name).value_or(QString());
    TickThumbnailsMenu();
    updatedirectory(true);
}

void TfrmMain::mkSortClick(const TCommand& sender) {
    TSettings& s = FState.Settings;
    const QString name = sender.Name;
    const QStringList fields{"mkSortName", "mkSortType", "mkSortSize", "mkSortDate"};
    if (name == "mkSortDescending")
        s.bReverseSort = !s.bReverseSort;
    else
        s.iCurrentSortField = static_cast<int>(fields.indexOf(name));
    TickThumbnailsMenu();
    // Only a resort, no reread, and the first file is shown afterwards.
    SetDirectory({}, false, true);
}

void TfrmMain::popFileSortPopup(const TCommand&) {
    TickThumbnailsMenu();
    // The button's menu built in CreateBars opens at the pointer, with ticks refreshed first.
    FActions.value("btnsort")->menu()->popup(QCursor::pos());
}

void TfrmMain::UpdateFitIndicators() {
    FShrinkLabel->setEnabled(FState.Options.Flag(TOptionField::Shrink));
    FStretchLabel->setEnabled(FState.Options.Flag(TOptionField::Stretch));
    FFastLabel->setEnabled(FState.Settings.Fast);
    FActions.value("mkfast")->setChecked(FState.Settings.Fast);
    // The fit indicators change how the picture fits, so the panel is refitted as well.
    ShowSlideshowOptions();
    ImagePanelResized();
}

void TfrmMain::FillFavoritesLists(const QString& currentBookmark) {
    // The list name falls back to "<default>", while the matching below compares the argument as
    // given, so an empty argument loads no file.
    FCurrentBookmark = currentBookmark.isEmpty() ? QStringLiteral("<default>") : currentBookmark;
    FBookmarks->clear();
    const QDir data(FFolders.whereisdata());
    // Without QDir::CaseSensitive the filter matches "Trip.FVT" too, as directshow does.
    for (const QFileInfo& list : data.entryInfoList({"*.fvt"}, QDir::Files, QDir::Name)) {
        auto* item = new QListWidgetItem(list.completeBaseName(), FBookmarks);
        item->setData(Qt::UserRole, list.absoluteFilePath());
        if (currentBookmark == item->text() && currentBookmark != "<default>") {
            FBookmarks->setCurrentItem(item);
            // Loading can throw when the file cannot be read, and the exception leaves this
            // function.
            LoadBookmarkFile(list.absoluteFilePath());
        }
    }
}

void TfrmMain::ApplyThumbMode(int mode) {
    // Grid settings are applied first so the mode takes effect with them.
    ApplyGridSettings();
    ::ApplyThumbMode(*FFileBox, mode);
}

// The settings the grid takes from the window, read again whenever the mode is applied.
void TfrmMain::ApplyGridSettings() {
    const TSettings& s = FState.Settings;
    // The setters are batched between BeginUpdate and EndUpdate so the grid is not rebuilt for
    // each one.
    FFileBox->BeginUpdate();
    FFileBox->SetErrorThumb(FState.GridMissingPicture);
    FFileBox->SetNonSupportedFormatThumb(FState.GridUnsupportedPicture);
    FFileBox->SetSupportedFormats(s.SupportFalseExt ? FileMasks::AllImagesWithFalseExtensions
                                                    : FileMasks::AllImages);
    // Changing the folder saves and reloads the index.
    if (QDir(FFileBox->DiskCacheDirectory()) != QDir(FState.CacheFolder))
        FFileBox->SetDiskCacheDirectory(FState.CacheFolder);
    FFileBox->SetDiskCacheMaxCacheCount(s.DiskCacheMaxCount);
    FFileBox->SetJPEGThumbnails(s.JPEGThumbnails);
    FFileBox->SetHideFileExtensions(s.HideFileExt);
    FFileBox->SetThumbButtons(s.ThumbnailButtons);
    // -1 keeps the grid's own sizes; it ignores what it does not accept.
    FFileBox->SetThumbnailWidth(s.ThumbnailWidth);
    FFileBox->SetThumbnailHeight(s.ThumbnailHeight);
    FFileBox->SetIconInfoColumnWidth(s.IconInfoColumnWidth);
    FFileBox->SetFilenameColumnWidth(s.FilenameColumnWidth);
    FFileBox->SetWriteSharedThumbnails(s.WriteSharedThumbnails);
    // Fewer than 16 bits per pixel means a 256-colour screen.
    FFileBox->SetColours256(FScreen.Depth < 16);
    FFileBox->EndUpdate(false);
}

void TfrmMain::SetThumbModeFromCommand(const TCommand& sender) {
    const QString name = sender.Name;
    const int mode = name == "pukFilenames"     ? 0
                     : name == "pukSmallThumbs" ? 1
                     : name == "pukThumbnails"  ? 2
                                                : NextThumbMode(FState.Settings.ThumbMode);
    FState.Settings.ThumbMode = mode;
    TickThumbnailsMenu();
    ApplyThumbMode(mode);
}

void TfrmMain::RepaintGrid() {
    // Only schedules a repaint of what is there; nothing is rebuilt.
    FFileBox->viewport()->update();
}

bool TfrmMain::IsSupportedImage(const QString& path) const {
    // Checked with no filter, so any supported picture passes, with false extensions only when the
    // setting allows them.
    return PassesFilter(path, QString(), FState.Settings.SupportFalseExt);
}

// Once the folder's last batch has come when it is still being read.
void TfrmMain::SelectAndShowFile(const QString& path) {
    // While reading, the path waits for ListingFinished, and showing the first file is cancelled
    // so it cannot win over the request.
    if (FListing->Reading()) {
        FSelectWhenListed = path;
        FShowFirstWhenListed = false;
        return;
    }
    const int index = CurrentList().IndexOf(path);
    // A file the list does not hold is still shown, as a file from outside the list.
    if (index >= 0) SetCurrentPosition(CurrentList(), index);
    FState.CurrentFile = path;
    FState.Display.CurrentFromOutside = true;
    ShowImage(true, true);
}

void TfrmMain::LoadBookmarkFile(const QString& path) {
    std::optional<QStringList> entries = ReadListFile(path);
    // On failure the favorites list keeps its previous paths.
    if (!entries) throw std::runtime_error("Cannot read the favorites list");
    FFavoritesList.SetPaths(*entries);
}
