#include "dlg_thumb_view.h"

#include "file_list_model.h"
#include "thumb_grid.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

TdlgThumbView::TdlgThumbView(TlbxThumbGrid& grid, QWidget& owner)
    : QDialog(&owner, Qt::Dialog | Qt::FramelessWindowHint), FGrid(&grid),
      FHome(grid.parentWidget()), FOwner(owner) {
    setObjectName("dlgThumbView");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&grid);
    grid.show();
}

TdlgThumbView::~TdlgThumbView() {
    GiveBack();
}

void TdlgThumbView::ShowOverScreen() {
    QScreen* screen = FOwner.screen();
    create();
    if (screen) windowHandle()->setScreen(screen);
    showFullScreen();
    // Without a window manager to apply the state, the window covers the screen itself.
    if (screen) setGeometry(screen->geometry());
    if (FGrid) FGrid->setFocus();
}

void TdlgThumbView::done(int result) {
    GiveBack();
    QDialog::done(result);
    if (OnClosed) OnClosed();
}

// Without its former parent (the owner is going) the grid goes with the dialog.
void TdlgThumbView::GiveBack() {
    if (!FGrid || !FHome || FGrid->parentWidget() != this) return;
    layout()->removeWidget(FGrid);
    FGrid->setParent(FHome);
    FGrid->hide();
}
