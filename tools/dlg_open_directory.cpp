/*
 * A Qt dialog for choosing a folder: a prompt label, an editable path line, a folder tree and a
 * row of buttons. Choosing a node in the tree writes its path, with a trailing slash, into the
 * line. OK runs ChooserAccept on that text, stores the accepted folder and closes the dialog. Run
 * shows the dialog at the remembered height and returns the folder, or nothing when the dialog is
 * cancelled. Create, rename and delete, and the favourites list, come from callbacks set after
 * construction and are enabled to match the current folder. The caller's height variable is held
 * by reference and updated on every close. TQtFolderChooser owns one dialog and passes Choose on
 * to Run.
 */
#include "dlg_open_directory.h"

#include "folder_tree_model.h"
#include "path_text.h"
#include "prompter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int ChooserWidth = 366;
constexpr int SmallestHeight = 286;

// Falls back to the primary screen, and to a fixed 1024 x 768 area when there is no screen at all.
QRect ScreenArea(const QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// openDlgHeight is a reference, read in FormShow and written in done, so the caller's int must
// outlive the dialog. Widgets created without a parent become the dialog's children once the
// layout is set on this.
TdlgOpenDirectory::TdlgOpenDirectory(TPrompter& prompter, int& openDlgHeight, QWidget* parent)
    : QDialog(parent), FPrompter(prompter), FOpenDlgHeight(openDlgHeight),
      FTree(std::make_unique<TFolderTreeModel>()) {
    setWindowTitle(QStringLiteral("Select folder"));
    lbldlgopen = new QLabel;
    lbldlgopen->setTextFormat(Qt::PlainText);
    lbldlgopen->setWordWrap(true);
    directoryedit = new QLineEdit;
    directorylist = new QTreeView;
    directorylist->setModel(FTree.get());
    directorylist->setHeaderHidden(true);
    directorylist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnShowFavDir = new QPushButton(QStringLiteral("Go to.."));
    btnewdir = new QPushButton(QStringLiteral("New Folder"));
    btnrefresh = new QPushButton(QStringLiteral("Refresh"));
    OKbtn = new QPushButton(QStringLiteral("OK"));
    OKcancel = new QPushButton(QStringLiteral("Cancel"));
    OKbtn->setDefault(true);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {btnShowFavDir, btnewdir, btnrefresh}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(OKbtn);
    buttons->addWidget(OKcancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbldlgopen);
    layout->addWidget(directoryedit);
    layout->addWidget(directorylist, 1);
    layout->addLayout(buttons);
    setFixedWidth(ChooserWidth);
    setMinimumHeight(SmallestHeight);

    // The selection model only exists after setModel, so this connect must follow that call.
    connect(directorylist->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) directoryedit->setText(AddSlash(FTree->PathOf(current)));
                UpdateFolderCommands();
            });
    connect(OKbtn, &QPushButton::clicked, this, [this] { OKbtnClick(); });
    connect(OKcancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnrefresh, &QPushButton::clicked, this, [this] { FTree->Refresh(); });
    connect(btnShowFavDir, &QPushButton::clicked, this, [this] { ShowFavourites(); });
    // BuildTreeMenu creates FCreate, FRename and FDelete; the button connection and
    // UpdateFolderCommands below use them, so it must run first.
    BuildTreeMenu();
    connect(btnewdir, &QPushButton::clicked, FCreate, &QAction::trigger);
    UpdateFolderCommands();
}

TdlgOpenDirectory::~TdlgOpenDirectory() = default;

void TdlgOpenDirectory::BuildTreeMenu() {
    // Right-clicking the tree shows the actions added to it as a context menu.
    directorylist->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Every menu entry starts disabled and belongs to the tree view.
    auto add = [this](const char* caption) {
        auto* action = new QAction(QString::fromUtf8(caption), directorylist);
        action->setEnabled(false);
        directorylist->addAction(action);
        return action;
    };
    // Favourites and the folder moves arrive with their own parts of the program.
    add("Add Folder to Favorites");
    FCreate = add("Create Sub-Directory");
    FRename = add("Rename Directory");
    add("Move Directory..");
    add("Copy Directory..");
    FDelete = add("Delete Directory");
    connect(FCreate, &QAction::triggered, this, [this] { RunFolderCommand(FCommands.Create); });
    connect(FRename, &QAction::triggered, this, [this] { RunFolderCommand(FCommands.Rename); });
    connect(FDelete, &QAction::triggered, this, [this] { RunFolderCommand(FCommands.Delete); });
    // The refresh entry is added last and stays enabled.
    auto* refresh = new QAction(QStringLiteral("Refresh"), directorylist);
    connect(refresh, &QAction::triggered, this, [this] { FTree->Refresh(); });
    directorylist->addAction(refresh);
}

void TdlgOpenDirectory::SetFolderCommands(TChooserFolderCommands commands) {
    FCommands = std::move(commands);
    UpdateFolderCommands();
}

void TdlgOpenDirectory::UpdateFolderCommands() {
    const QModelIndex current = directorylist->currentIndex();
    const QString folder = current.isValid() ? FTree->PathOf(current) : QString();
    // Rename and delete also need the Offered callback to approve the folder. Example: with
    // Offered unset, both stay disabled even when their callbacks are set.
    const bool offered = !folder.isEmpty() && FCommands.Offered && FCommands.Offered(folder);
    // Creating needs only a current folder and a Create callback; the New Folder button copies the
    // same state.
    FCreate->setEnabled(!folder.isEmpty() && FCommands.Create);
    btnewdir->setEnabled(FCreate->isEnabled());
    FRename->setEnabled(offered && FCommands.Rename);
    FDelete->setEnabled(offered && FCommands.Delete);
}

// The tree is read again and shows where the command left it.
void TdlgOpenDirectory::RunFolderCommand(
    const std::function<std::optional<QString>(const QString&)>& command) {
    const QModelIndex current = directorylist->currentIndex();
    if (!command || !current.isValid()) return;
    // The command gets the current folder's path and returns the folder to select next, or nothing
    // to leave the tree as it is.
    const std::optional<QString> next = command(FTree->PathOf(current));
    if (!next) return;
    // The tree is refreshed first, so a folder the command has just made or renamed can be found
    // by SelectFolder.
    FTree->Refresh();
    SelectFolder(RemoveSlash(*next));
}

void TdlgOpenDirectory::SetFavouriteFolders(std::function<QStringList()> folders) {
    FFavourites = std::move(folders);
}

void TdlgOpenDirectory::ShowFavourites() {
    // The menu is built again on each click from the favourites callback, with a disabled
    // placeholder when the list is empty, and opens at the button's lower-left corner.
    QMenu menu(this);
    for (const QString& folder : FFavourites ? FFavourites() : QStringList())
        connect(menu.addAction(folder), &QAction::triggered, this,
                [this, folder] { GoTo(folder); });
    if (menu.isEmpty()) menu.addAction(QStringLiteral("(no favourite folders)"))->setEnabled(false);
    menu.exec(btnShowFavDir->mapToGlobal(QPoint(0, btnShowFavDir->height())));
}

void TdlgOpenDirectory::SelectFolder(const QString& folder) {
    const QModelIndex index = FTree->IndexOf(folder);
    // A path the model cannot find leaves the selection unchanged; GoTo relies on this to notice
    // failure.
    if (!index.isValid()) return;
    directorylist->setCurrentIndex(index);
    directorylist->scrollTo(index);
}

void TdlgOpenDirectory::GoTo(const QString& folder) {
    const QString before = AddSlash(FTree->PathOf(directorylist->currentIndex()));
    // Both sides carry a trailing slash, so "dir" and "dir/" count as the same folder and nothing
    // is done.
    if (AddSlash(folder) == before) return;
    SelectFolder(RemoveSlash(folder));
    // If the selection still shows the old folder, the target could not be found, so a warning is
    // shown.
    if (AddSlash(FTree->PathOf(directorylist->currentIndex())) == before)
        FPrompter.Message(TPromptKind::Warning,
                          QStringLiteral("Error encountered changing to the selected folder, it "
                                         "may be on a drive which is unavailable!"));
}

void TdlgOpenDirectory::FormShow(const QString& exchange) {
    lbldlgopen->setText(ChooserPrompt(exchange));
    const QRect area = ScreenArea(*this);
    // The height comes from ChooserHeight, using the remembered height and the screen height. The
    // dialog is centred across and placed down the screen by ChooserTop.
    const int height = ChooserHeight(FOpenDlgHeight, area.height());
    resize(ChooserWidth, height);
    move(area.left() + (area.width() - ChooserWidth) / 2,
         ChooserTop(height, area.top(), area.height()));
    // Each showing starts with no chosen folder.
    FChosen.clear();
}

void TdlgOpenDirectory::OKbtnClick() {
    // ChooserAccept may prompt the user; when it returns nothing, the dialog stays open.
    const std::optional<QString> folder = ChooserAccept(directoryedit->text(), FPrompter);
    if (!folder) return;
    FChosen = *folder;
    FTree->Refresh();
    accept();
}

// QDialog's accept and reject both end up here, so the height is remembered whether the dialog is
// confirmed or cancelled.
void TdlgOpenDirectory::done(int result) {
    FOpenDlgHeight = height();
    QDialog::done(result);
}

std::optional<QString> TdlgOpenDirectory::Run(const QString& exchange) {
    FormShow(exchange);
    // exec blocks until the dialog closes; only an accepted close returns the folder.
    if (exec() != QDialog::Accepted) return std::nullopt;
    return FChosen;
}

TQtFolderChooser::TQtFolderChooser(TPrompter& prompter, int& openDlgHeight, QWidget* parent)
    : FWindow(std::make_unique<TdlgOpenDirectory>(prompter, openDlgHeight, parent)) {}

TQtFolderChooser::~TQtFolderChooser() = default;

// The prompt is passed on as the exchange text, which ChooserPrompt turns into the label.
std::optional<QString> TQtFolderChooser::Choose(const QString& prompt) {
    return FWindow->Run(prompt);
}
