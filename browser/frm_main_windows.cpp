// The main window's side of the image windows and the program's window order: opening a
// window, the Window menu, the window commands, adding windows to the favorites and closing
// them all.

#include "frm_main.h"

#include "dlg_file_info.h"
#include "dlg_zoom.h"
#include "main_commands.h"
#include "pg_image.h"
#include "prompter.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>

namespace {

// Reads the modifier state when it is called rather than from an event, so a click on the
// new-window button checks Ctrl as it stands at that moment.
bool ControlHeld() {
    return QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

// An empty id means the window order had no window in that direction, and then nothing is raised.
// An id the tracker no longer maps to a widget is skipped the same way.
void Front(std::optional<TWindowId> id) {
    if (!id) return;
    if (QWidget* window = TWindowTracker::WindowOf(*id)) TWindowTracker::Activate(window);
}

} // namespace

// What an image window asks of the program, answered by the main window.
class TMainImageWindowHost final : public TImageWindowHost {
public:
    // Holds a reference to the main window, so it must not outlive the TfrmMain that keeps it in
    // FImageWindowHost.
    explicit TMainImageWindowHost(TfrmMain& main) : FMain(main) {}
    // Windows not yet freed go with the main window; each stops and waits for its load.
    ~TMainImageWindowHost() override {
        // A QPointer whose window has already been deleted yields nullptr, and deleting nullptr
        // does nothing, so only live windows are freed here.
        for (const QPointer<Tfrmnewwindow>& window : FMain.FImageWindows) delete window.data();
    }
    TMainImageWindowHost(const TMainImageWindowHost&) = delete;
    TMainImageWindowHost& operator=(const TMainImageWindowHost&) = delete;

    int AskZoom(int percent, QWidget* window) override {
        // The modal guard on the main window lasts for the whole dialog and ends when
        // AskCustomZoom returns.
        const TModalCommand modal(FMain);
        return AskCustomZoom(percent, window);
    }
    void ShowMainWindow() override { FMain.showmainwindow(); }
    void NextWindow() override { FMain.nextwindow(); }
    void NextImageWindow(bool forward) override { FMain.nextimagewindow(forward); }
    void RandomImageWindow() override { FMain.randomimagewindow(); }
    void CloseAllImageWindows() override { FMain.closeallimagewindows(); }
    void AddWindowsToFavorites() override { FMain.AddWindowsToFavorites(); }
    void MinimiseAll() override { FMain.minimizeAll(); }
    void AddToFavorites(const QString& path) override { FMain.AddToFavoritesList({path}); }
    void ShowFileInfo(const QString& path, QWidget* window) override {
        const TModalCommand modal(FMain);
        TdlgFileInfo dialog(path, FMain.Descriptions(), FMain.FFocusDescription, window);
        dialog.exec();
    }
    void ShowFullScreenThumbs() override {
        // The key in an image window triggers the main window's own action, and only while that
        // action is enabled. A missing action gives a null pointer and is skipped.
        QAction* command = FMain.FActions.value("mkFSThumbs");
        if (command && command->isEnabled()) command->trigger();
    }

private:
    TfrmMain& FMain;
};

bool TfrmMain::IsImageWindow(const QWidget* window) {
    // True only for a Tfrmnewwindow or a type derived from it. A null widget gives false.
    return dynamic_cast<const Tfrmnewwindow*>(window) != nullptr;
}

void TfrmMain::ConnectWindows() {
    // Needs the mkCloseAllWindows action to exist and to sit in a menu, because WindowMenu
    // dereferences it.
    FImageWindowHost = std::make_unique<TMainImageWindowHost>(*this);
    // The two window commands are enabled as the menu opens, when image windows exist.
    connect(WindowMenu(), &QMenu::aboutToShow, this, [this] { mnuWindowsClick(); });
}

QMenu* TfrmMain::WindowMenu() const {
    // The Window menu is found as the first QMenu that holds the close-all action. If that action
    // is in no menu, nullptr is returned.
    for (QObject* owner : FActions.value("mkCloseAllWindows")->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner)) return menu;
    return nullptr;
}

std::vector<Tfrmnewwindow*> TfrmMain::ImageWindows() const {
    std::vector<Tfrmnewwindow*> windows;
    // Skips entries whose window has been deleted, and hidden windows. The list is built afresh on
    // each call, so callers see closes that happened in between.
    for (const QPointer<Tfrmnewwindow>& window : FImageWindows)
        if (window && window->isVisible()) windows.push_back(window);
    return windows;
}

void TfrmMain::punewindowClick(const TCommand& sender) {
    // Ctrl on the new-window button closes every image window instead of opening one.
    if (QString(sender.Name) == "btnnewwindow" && ControlHeld()) return closeallimagewindows();
    const TDisplayState& d = FState.Display;
    const std::vector<Tfrmnewwindow*> windows = ImageWindows();
    // A window counts as already open when its File equals the current path exactly.
    const auto open = std::find_if(windows.begin(), windows.end(), [&](Tfrmnewwindow* window) {
        return window->File() == FState.CurrentFile;
    });
    TNewWindowRequest request;
    request.ImageShown = !d.NoImage;
    request.AlreadyOpen = open != windows.end();
    request.MainLoading = d.Loading;
    request.FastFactor = d.FastFactor;
    request.AnimationRunning = FGif != nullptr;
    request.HasCurrentFile = !FState.CurrentFile.isEmpty();
    request.OtherWindowLoading =
        std::any_of(windows.begin(), windows.end(), [](auto* w) { return w->Loading(); });
    request.UseThreads = FState.Settings.UseThreads;
    const TNewWindowPlan plan = PlanNewWindow(request);
    switch (plan.Action) {
    case TNewWindowAction::Nothing:
        return;
    case TNewWindowAction::FrontExisting:
        // open is dereferenced here, so PlanNewWindow may choose FrontExisting only when
        // AlreadyOpen was set.
        return TWindowTracker::Activate(*open);
    case TNewWindowAction::Beep:
        return Performbeep();
    case TNewWindowAction::Copy:
    case TNewWindowAction::LoadAtIdle:
        break;
    }
    // The main load is cancelled first. With LoadAtIdle, the window is opened later from
    // NewWindowRequest, once that load has ended.
    if (plan.CancelMainLoad) FLoadJob.Cancel();
    // The Window menu is made visible when a window is requested; nothing in this file hides it
    // again.
    WindowMenu()->menuAction()->setVisible(true);
    if (plan.Action == TNewWindowAction::Copy)
        OpenImageWindow(false);
    else
        FState.NewWindowRequest = true; // once the cancelled load has ended
}

// fromFile false gives the new window a copy of the main window's decoded picture; true makes it
// decode the file itself. Dead QPointers are pruned first so the list does not keep growing. A
// failure in the constructor or in dostart shows an error message.
void TfrmMain::OpenImageWindow(bool fromFile) {
    try {
        std::erase_if(FImageWindows, [](const QPointer<Tfrmnewwindow>& w) { return w.isNull(); });
        auto* window = new Tfrmnewwindow(*this, *FImageWindowHost, FImageWindowLoader);
        FImageWindows.emplace_back(window);
        TImageWindowStart start;
        start.File = FState.CurrentFile;
        start.Picture = fromFile ? nullptr : FImage->PixelGraphic();
        start.FastFactor = FState.Display.FastFactor;
        start.Available = screen()->availableGeometry();
        // The main window's frame size minus its client size estimates the new window's frame. For
        // example, a 1024x768 frame around a 1008x730 client gives 16x38.
        start.FrameExtra = frameGeometry().size() - geometry().size();
        window->dostart(std::move(start));
    } catch (const std::exception&) {
        FPrompter.Message(TPromptKind::Error, ImageWindowTexts::CreateFailed);
    }
}

void TfrmMain::nextwindow() {
    Front(FWindowTracker.Order().Next());
}

void TfrmMain::nextimagewindow(bool forward) {
    TWindowOrder& order = FWindowTracker.Order();
    Front(forward ? order.NextImage() : order.PreviousImage());
}

void TfrmMain::randomimagewindow() {
    Front(FWindowTracker.Order().Random(FRandom));
}

void TfrmMain::showmainwindow() {
    TWindowTracker::Activate(this);
}

void TfrmMain::minimizeAll() {
    // The image windows are minimised first, then the main window.
    for (Tfrmnewwindow* window : ImageWindows()) window->showMinimized();
    showMinimized();
}

// A window still loading only cancels: another pass at the next idle closes it.
void TfrmMain::closeallimagewindows() {
    try {
        for (Tfrmnewwindow* window : ImageWindows()) window->close();
        // A loading window ignores close() and cancels instead. Closed windows are hidden, so a
        // second ImageWindows() that is not empty means some were loading, and the flag asks for
        // another pass.
        FState.CloseAllImageWindows = !ImageWindows().empty();
    } catch (const std::exception&) {
        FPrompter.Message(TPromptKind::Error, ImageWindowTexts::CloseAllFailed);
    }
}

void TfrmMain::mkCloseallClick(const TCommand&) {
    closeallimagewindows();
}

void TfrmMain::mkaddallClick(const TCommand&) {
    AddWindowsToFavorites();
}

void TfrmMain::AddWindowsToFavorites() {
    QStringList files;
    // Each missing file beeps once and is left out; the files that exist are still added.
    for (const Tfrmnewwindow* window : ImageWindows()) {
        if (QFileInfo::exists(window->File()))
            files << window->File();
        else
            Performbeep();
    }
    AddToFavoritesList(files);
}

// Each path moves to the end of the favorites list; the current item stays current.
void TfrmMain::AddToFavoritesList(const QStringList& paths) {
    // Example: favorites [a,b,c] with b current and paths [a,d] become [b,c,a,d], and b is found
    // again at index 0. A path given twice ends up in the list once. With no current item the
    // index is left as it is.
    if (paths.isEmpty()) return;
    const QString current = FFavoritesList.CurrentPath();
    QStringList favorites = FFavoritesList.Paths();
    for (const QString& path : paths) {
        favorites.removeAll(path);
        favorites << path;
    }
    FFavoritesList.SetPaths(favorites);
    if (!current.isEmpty()) FFavoritesList.SetCurrentIndex(FFavoritesList.IndexOf(current));
    // The thumbnail grid is redrawn only when it is showing the favorites.
    if (FState.BrowseMode == BrowseFavorites) UpdateThumbGrid();
}

// Below the two commands, one item per image window with its caption.
void TfrmMain::mnuWindowsClick() {
    // The menu is rebuilt each time it opens. Old items, the separator included, carry the
    // imageWindowItem property and are removed. They are deleted later from the event loop.
    QMenu* menu = WindowMenu();
    for (QAction* item : menu->actions()) {
        if (!item->property("imageWindowItem").toBool()) continue;
        menu->removeAction(item);
        item->deleteLater();
    }
    const std::vector<Tfrmnewwindow*> windows = ImageWindows();
    for (const char* name : {"mkCloseAllWindows", "mkAddWindowsToFavorites"})
        FActions.value(name)->setEnabled(!windows.empty());
    if (!windows.empty()) menu->addSeparator()->setProperty("imageWindowItem", true);
    for (Tfrmnewwindow* window : windows) {
        QAction* item = menu->addAction(window->windowTitle());
        item->setProperty("imageWindowItem", true);
        // The item holds a QPointer, so choosing a window that closed after the menu was built
        // does nothing.
        connect(item, &QAction::triggered, this, [target = QPointer<Tfrmnewwindow>(window)] {
            if (target) TWindowTracker::Activate(target);
        });
    }
}

// The program ends with the main window: every image window goes, a loading one included.
void TfrmMain::CloseImageWindowsAtExit() {
    // CloseNow bypasses the cancel-only close, so loading windows go as well; deleted windows are
    // skipped.
    for (const QPointer<Tfrmnewwindow>& window : FImageWindows)
        if (window) window->CloseNow();
}
