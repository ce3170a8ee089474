#pragma once
// The main window's state that outlives any one command: the settings, the hint flags, the
// options, the folders and lists kept beside them, and the flags of deferred work that the idle
// dispatcher carries out.

#include "options_string.h"
#include "settings_table.h"
#include "tips.h"
#include "warning_flags.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the image area shows and how.
struct TDisplayState {
    QString LastShown;    // ShowImage without force does nothing while the list's item is it
    bool Loading = false; // deferred commands wait while it is set
    bool NoImage = true;  // nothing valid is displayed: zoom commands do nothing
    bool ShrinkThisLoad = true;
    bool ZoomMode = false; // the user zoomed: resizes apply the zoom again instead of the fit
    int ZoomPercent = 100;
    int FastFactor = 1; // the JPEG reduction of the shown picture
    int GifFrameCount = 0;
    bool CurrentFromOutside = false; // directshow set the current file; the list does not
    bool Incremental = false;        // this load shows the picture while it is decoded
    bool IncrementalHeld = false;    // not after a mode change
};

struct TMainState {
    TSettings Settings;
    TWarningFlags Warnings;
    TOptions Options;
    int BrowseMode = BrowseFolders;

    // Start-up.
    bool StartupInProgress = true; // while set, closing the window saves nothing
    bool FirstShow = true;
    bool FirstIdle = true;
    bool SetupFinished = false;
    bool NewVersion = false;   // the stored version was not ours
    bool HintsReset = false;   // the Warning key was deleted; it is not written back
    bool CloseRequest = false; // the start-up password was refused

    // Deferred work.
    QString PendingStartFile;
    std::optional<QString> PendingCameraSource;
    bool PendingDisplay = false;
    bool NewWindowRequest = false;     // an image window loads its file once the main load ended
    bool CloseAllImageWindows = false; // another pass for windows that were still loading
    bool FolderListRefresh = false;
    TDisplayState Display;

    // Files and lists.
    QString CurrentFile;
    QString CacheFolder;
    QString DescriptionsFile; // empty while descriptions are off
    QString SheetInvalidPicture;
    QString GridMissingPicture, GridUnsupportedPicture;
    QStringList FilesToDelete;
    QStringList FavoriteFolders;
    QStringList RecentFolders;
    bool FavoriteFoldersReloadPending = false; // the user edits "favdir.txt": keep the file

    int PreviousTipCount = InitialTipCount;
};

// The product version, and "Glimmet " followed by it.
QString ProductVersion();
QString ProductVersionText();
