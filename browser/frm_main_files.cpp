// The main window's File Open and file-information commands and the runner that visits the
// selected files.

#include "frm_main.h"

#include "descriptions.h"
#include "dlg_file_info.h"
#include "file_description.h"
#include "pg_open_dialog.h"

#include <QFileInfo>
#include <QStatusBar>

// Made on first use, so it takes whatever FState.DescriptionsFile holds then; a later change of
// that path is not picked up.
TDescriptionStore& TfrmMain::Descriptions() {
    // The store's path is fixed once set-up has run.
    if (!FDescriptions)
        FDescriptions = std::make_unique<TDescriptionStore>(FState.DescriptionsFile, FPrompter);
    return *FDescriptions;
}

int TfrmMain::SelectedCount() const {
    // Full screen counts as exactly one file, the shown one; a browse mode other than folders or
    // favorites gives 0.
    if (FullScreen()) return 1;
    if (FState.BrowseMode == BrowseFolders) return FFolderList.SelectedCount();
    if (FState.BrowseMode == BrowseFavorites) return FFavoritesList.SelectedCount();
    return 0;
}

// The paths are gathered before any step runs; for each file the status bar shows progress(file)'s
// text and then step(file) runs. With nothing selected the loop is skipped.
void TfrmMain::RunForSelection(const std::function<QString(const QString& file)>& progress,
                               const std::function<void(const QString& file)>& step) {
    QStringList files;
    if (FullScreen()) {
        files << FState.CurrentFile;
    } else {
        const TFileListModel& list = CurrentList();
        for (const int index : list.SelectedIndexes()) files << list.PathAt(index);
    }
    // The destructor clears the status bar message however the loop ends, even when a step throws.
    struct TClearOnExit {
        QStatusBar* Bar;
        ~TClearOnExit() { Bar->clearMessage(); }
    } clear{statusBar()};
    for (const QString& file : files) {
        statusBar()->showMessage(progress(file));
        step(file);
    }
}

void TfrmMain::mkOpenClick(const TCommand&) {
    QString chosen;
    {
        // The dialog and the modal state end with this block, before directshow shows the chosen
        // file; a cancelled dialog leaves chosen empty and nothing is shown.
        const TModalCommand modal(*this);
        TPGOpenDialog dialog(FPrompter, this);
        // In folder browsing the dialog starts in the tree's folder, otherwise in the folder of
        // the current file.
        dialog.SetInitialDir(FState.BrowseMode == BrowseFolders
                                 ? TreeFolder()
                                 : QFileInfo(FState.CurrentFile).path());
        dialog.SetOptions(PGOpenOptions({ofHideReadOnly, ofShareAware, ofFileMustExist}));
        if (dialog.Execute()) chosen = dialog.FileName();
    }
    if (!chosen.isEmpty()) directshow(chosen);
}

void TfrmMain::mkFileInfoClick(const TCommand&) {
    // With no current file the command does nothing.
    if (FState.CurrentFile.isEmpty()) return;
    const TModalCommand modal(*this);
    TdlgFileInfo window(FState.CurrentFile, Descriptions(), FFocusDescription, this);
    window.exec();
}

void TfrmMain::mkFileDescriptionClick(const TCommand& sender) {
    // The description memo of the display arrives with it; until then it starts empty.
    const TModalCommand modal(*this);
    mkFileDescription(*this, Descriptions(), FFocusDescription, QString(),
                      [&] { mkFileInfoClick(sender); });
}
