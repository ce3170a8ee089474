#pragma once
// Tfrmnewwindow: a top-level window of its own that shows one picture, either a copy of the
// main window's or loaded from its file on the background worker. Its rules are in
// image_window.h; what it asks of the main window goes through TImageWindowHost.

#include "background_worker.h"
#include "display_load.h"
#include "display_math.h"
#include "image_window.h"

#include <QMainWindow>

class QAction;
class QMenu;
class QToolBar;
class TMainWindowServices;
class TPGImage;
class TPixelGraphic;

// The window commands that act on the program rather than on one image window.
class TImageWindowHost {
public:
    virtual ~TImageWindowHost() = default;
    // The custom zoom window, modal to the asking window; -1 after Cancel.
    virtual int AskZoom(int percent, QWidget* window) = 0;
    virtual void ShowMainWindow() = 0;
    virtual void NextWindow() = 0;
    virtual void NextImageWindow(bool forward) = 0;
    virtual void RandomImageWindow() = 0;
    virtual void CloseAllImageWindows() = 0;
    virtual void AddWindowsToFavorites() = 0;
    virtual void MinimiseAll() = 0;
    // Moves an existing file's path to the end of the favorites list.
    virtual void AddToFavorites(const QString& path) = 0;
    virtual void ShowFileInfo(const QString& path, QWidget* window) = 0;
    virtual void ShowFullScreenThumbs() = 0;
};

struct TImageWindowStart {
    QString File;
    // The displayed picture, copied at once; none: the window loads the file.
    const TPixelGraphic* Picture = nullptr;
    int FastFactor = 1; // the reduction the picture was decoded at
    QRect Available;    // of the screen the window opens on
    QSize FrameExtra;   // what the window frame adds to the client size
};

class Tfrmnewwindow : public QMainWindow {
public:
    Tfrmnewwindow(TMainWindowServices& services, TImageWindowHost& host,
                  TDisplayLoader loader = RunDisplayLoad);
    ~Tfrmnewwindow() override;

    // Shows the window with its picture, or starts its load; a failure closes it.
    void dostart(TImageWindowStart start);

    const QString& File() const { return FFile; }
    bool Loading() const { return FLoading; }
    bool Creating() const { return FCreating; }
    bool ThinBorder() const { return FThin; }
    int ZoomPercent() const { return FZoom; }
    TPGImage& Viewer() { return *FImage; }

    void puCancelLoadClick();
    void zoom(bool in);
    void specialzoom(int percent);
    void mkCustomClick();
    void mkShrinkClick();
    void mkstretchClick();
    void mkThinBorderClick();
    void mkdefaultClick();
    void BtnBookmarkClick();
    void btnFileInfoClick();
    // Closes even while loading: the load is stopped and waited for. For the program's end.
    void CloseNow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void CreateToolbar();
    void CreatePopup();
    void ApplyBorder();
    void ApplySize(const TImageWindowStart& start);
    void ShowWindow();
    void dothreadload();
    void LoadFinished(TJobFinishedEvent& event);
    void EndLoad();
    void UpdateImageDisplay();
    void ShowZoomCaption();
    void RunKey(const TImageWindowKey& key);
    void Fail(const QString& message);

    TMainWindowServices& FServices;
    TImageWindowHost& FHost;
    TDisplayLoader FLoader;
    QString FFile;
    bool FStretch = false, FShrink = true, FThin = false;
    int FZoom = 100;
    bool FCreating = true, FLoading = true;
    TLoadCancel FCancel;
    TPGImage* FImage = nullptr;
    QToolBar* FToolbar = nullptr;
    QAction* FCancelAction = nullptr;
    QAction* FPrintAction = nullptr;
    bool FMaximised = false;
    TWheelNotches FWheel;
    QMenu* FPopup = nullptr;
    TJobHandle FJob;
    // Last: its job stops before anything it reads goes.
    TJobOwner FJobs{*this};
};
