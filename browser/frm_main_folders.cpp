// The folder tree's pop-up menu, its buttons and a folder dragged out of it.

#include "frm_main.h"

#include "file_routines.h"
#include "folder_commands.h"
#include "folder_tree_model.h"
#include "path_text.h"

#include <QBoxLayout>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeView>
#include <QUrl>

namespace {

// Lays the two buttons out again whenever the tree's page changes its width.
class TButtonsLayouter : public QObject {
public:
    // Parented to page, the filter is deleted together with it.
    TButtonsLayouter(QWidget* page, std::function<void()> layout)
        : QObject(page), FLayout(std::move(layout)) {
        page->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) FLayout();
        // Returning false lets the resize still reach the page itself.
        return false;
    }

private:
    std::function<void()> FLayout;
};

} // namespace

void TfrmMain::CreateTreeButtons(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // The tree takes all the spare height; the row of buttons sits below it.
    column->addWidget(FTree, 1);
    auto* row = new QHBoxLayout;
    FFavoriteFoldersButton = new QPushButton("Favorite Folders", page);
    FFavoriteFoldersButton->setObjectName("btnFavoriteFolders");
    FFavoriteFoldersButton->setEnabled(false); // the favorite folders come with their own commands
    FCreateFolderButton = new QPushButton("Create Folder", page);
    FCreateFolderButton->setObjectName("btnCreateFolder");
    connect(FCreateFolderButton, &QPushButton::clicked, this, [this] { puCreateSubDirClick(); });
    row->addWidget(FFavoriteFoldersButton);
    row->addWidget(FCreateFolderButton);
    row->addStretch();
    column->addLayout(row);
    // Kept alive by its parent, the page; no pointer to it is needed.
    new TButtonsLayouter(page, [this] { LayoutTreeButtons(); });
}

void TfrmMain::LayoutTreeButtons() {
    // Each button gets half the page width minus 3, capped at the scaled 105; e.g. at scale 1 a
    // page 180 wide gives min(105, 87) = 87, which is under 89, so the caption shortens to
    // "Create".
    const int width = std::min(FScreen.Scaled(105), FTree->parentWidget()->width() / 2 - 3);
    for (QPushButton* button : {FFavoriteFoldersButton, FCreateFolderButton})
        button->setFixedWidth(std::max(width, 1));
    FCreateFolderButton->setText(width < FScreen.Scaled(89) ? "Create" : "Create Folder");
}

void TfrmMain::PopDirPopup(const QPoint& at) {
    const QString folder = TreeFolder();
    const bool offered = FolderCommandsOffered(folder);
    QMenu menu(this);
    menu.setObjectName("puDirectory");
    auto add = [&](const QString& name, const QString& caption, bool enabled,
                   void (TfrmMain::*handler)()) {
        QAction* action = menu.addAction(caption);
        action->setObjectName(name);
        // An item without a handler always stays disabled and is connected to nothing.
        action->setEnabled(enabled && handler);
        if (handler) connect(action, &QAction::triggered, this, handler);
    };
    add("puCreateSubDir", "Create Sub-Folder", !folder.isEmpty(), &TfrmMain::puCreateSubDirClick);
    // Rename and delete need a folder that FolderCommandsOffered accepts; creating only needs some
    // folder selected.
    add("RenameDirectory1", "Rename Folder", offered, &TfrmMain::RenameDirectory1Click);
    add("puDeleteDir", "Delete Folder", offered, &TfrmMain::puDeleteDirClick);
    // Moving and copying folders and the favorite folders come with their own commands.
    add("mkMoveDir", "Move Folder", false, nullptr);
    add("mkCopyDir", "Copy Folder", false, nullptr);
    menu.addSeparator();
    add("puAddFavoriteFolder", "Add to Favorite Folders", false, nullptr);
    add("Refresh1", "Refresh", true, &TfrmMain::Refresh1Click);
    // The menu lives on the stack, so OnDirPopup may use it only during this call, and it is given
    // the menu instead of having it shown.
    if (OnDirPopup) return OnDirPopup(menu);
    menu.exec(FTree->viewport()->mapToGlobal(at));
}

void TfrmMain::puCreateSubDirClick() {
    const QString parent = TreeFolder();
    if (parent.isEmpty()) return;
    const TFolderResult made = createnewdir(parent, FPrompter);
    if (made.Outcome != TFolderOutcome::Done) return;
    // The tree is refreshed to show the new folder, then the parent is selected again.
    FTreeModel->Refresh();
    SetTreeFolder(parent);
}

void TfrmMain::RenameDirectory1Click() {
    const QString folder = TreeFolder();
    if (!FolderCommandsOffered(folder)) return;
    const TFolderResult renamed = renamedirectory(folder, FPrompter);
    if (renamed.Outcome != TFolderOutcome::Done) return;
    FTreeModel->Refresh();
    // The new selection is the old folder's path after the rename, and the list is re-read for the
    // renamed folder.
    SetTreeFolder(PathAfterRename(folder, folder, renamed.Path));
    directorylistChange();
}

void TfrmMain::puDeleteDirClick() {
    const QString folder = TreeFolder();
    if (!FolderCommandsOffered(folder)) return;
    // The parent is taken before deletion so that it can be selected when the folder is gone.
    const QString parent = FolderOf(RemoveSlash(folder));
    const bool toTrash = FState.Settings.MoveToRecycleBin;
    // Any outcome but Cancelled refreshes the tree; if the folder still exists afterwards it stays
    // selected.
    if (dodeletedir(folder, FPrompter, toTrash) == TFolderOutcome::Cancelled) return;
    FTreeModel->Refresh();
    if (!SafeFolderExists(folder)) SetTreeFolder(parent);
    directorylistChange();
}

void TfrmMain::Refresh1Click() {
    const QString folder = TreeFolder();
    FTreeModel->Refresh();
    // Refreshing can move the selection, so the folder selected before is selected again.
    if (!folder.isEmpty() && TreeFolder() != folder) SetTreeFolder(folder);
    directorylistChange();
}

void TfrmMain::StartTreeDrag() {
    const QString folder = TreeFolder();
    if (folder.isEmpty()) return;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(RemoveSlash(folder))});
    auto* drag = new QDrag(FTree);
    drag->setMimeData(data);
    // Turning drops off keeps the folder from being dropped back onto this window; they are
    // accepted again once the drag ends.
    setAcceptDrops(false); // not onto this window itself
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // When no OnTreeDrag is set the drag runs itself with copying as its default action.
    const Qt::DropAction done =
        OnTreeDrag ? OnTreeDrag(*drag, offered) : drag->exec(offered, Qt::CopyAction);
    setAcceptDrops(true);
    const QString text = done == Qt::CopyAction   ? "Copied successfully"
                         : done == Qt::MoveAction ? "Moved successfully"
                         : done == Qt::LinkAction ? "Link created successfully"
                                                  : QString();
    // Any other outcome, such as an ignored drag, leaves the label and the tree as they were.
    if (text.isEmpty()) return;
    FFileLabel->setText(text);
    FTreeModel->Refresh();
}
