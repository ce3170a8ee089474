/*
 * Gives the file grid a context menu made from actions the window already owns, and wires it up
 * late. The constructor only watches the window. The first Show event finds the grid by object
 * name, builds the menu and connects it. The menu opens only while the window reports a current
 * file.
 */
#include "file_popup.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QEvent>
#include <QMenu>

namespace {

constexpr const char* Commands[] = {"puFullScreen", "puFSThumbs", "mkFileDescription"};

} // namespace

std::span<const char* const> FilePopupCommands() {
    return Commands;
}

TFilePopup::TFilePopup(QWidget& window, std::function<bool()> hasCurrentFile)
    : FWindow(window), FHasCurrentFile(std::move(hasCurrentFile)) {
    FWindow.installEventFilter(this);
}

bool TFilePopup::eventFilter(QObject* watched, QEvent* event) {
    // Returns false so the Show event still reaches the window. Once FView is set, later shows do
    // not attach again.
    if (watched == &FWindow && event->type() == QEvent::Show && !FView) Attach();
    return false;
}

void TFilePopup::Attach() {
    FView = FWindow.findChild<QWidget*>("FileBox");
    // Without a widget named FileBox nothing is wired, and the next Show tries again.
    if (!FView) return;
    if (!FMenu) {
        FMenu = new QMenu(&FWindow);
        FMenu->setObjectName("FilePopup");
        // Actions missing from the window are skipped, so the menu may hold fewer items than the
        // list names.
        for (const char* name : FilePopupCommands())
            if (QAction* action = FWindow.findChild<QAction*>(name)) FMenu->addAction(action);
    }
    FView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FView, &QWidget::customContextMenuRequested, this, &TFilePopup::PopupAt);
}

void TFilePopup::PopupAt(const QPoint& viewportPoint) {
    if (!FMenu || !FView || !FHasCurrentFile()) return;
    const auto* area = qobject_cast<QAbstractScrollArea*>(FView);
    // For a scroll area the point is relative to its viewport, so that is the widget that maps it
    // to the screen.
    const QWidget* surface = area ? area->viewport() : FView.data();
    FMenu->popup(surface->mapToGlobal(viewportPoint));
}
