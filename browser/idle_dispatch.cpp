/*
 * Turns the main state into idle flags, lets PlanIdle choose the actions, and runs them in the
 * planned order. An action that answers a one-shot request resets that request's field in the
 * state, so the next idle does not plan it again. Messages posted to the host move the slower work
 * out of the idle pass. A pending camera source stays pending until TakeCameraSource consumes it.
 */
#include "idle_dispatch.h"

#include "direct_show.h"
#include "frame_host.h"
#include "prompter.h"

#include <utility>

namespace {

void RunAction(TIdleAction action, TMainState& state, TFrameHost& host, TPrompter& prompter) {
    switch (action) {
    case TIdleAction::CloseProgram:
        // The request is reset before the message and the close, so it is served once whatever
        // those calls then do.
        state.CloseRequest = false;
        prompter.Message(TPromptKind::Information, "Glimmet will now close.");
        host.CloseProgram();
        break;
    case TIdleAction::ShowStartFile: {
        // A copy: listing the folder clears the current file on the way.
        const QString file = std::exchange(state.PendingStartFile, QString());
        state.CurrentFile = file;
        directshow(file, state, host, prompter);
        break;
    }
    case TIdleAction::PostNewImageWindow:
        state.NewWindowRequest = false;
        host.Post(TMainMessage::NewImageWindow);
        break;
    case TIdleAction::CloseAllImageWindows:
        state.CloseAllImageWindows = false;
        host.closeallimagewindows();
        break;
    case TIdleAction::RefreshFileList:
        state.FolderListRefresh = false;
        host.RefreshFileList();
        break;
    case TIdleAction::RepaintGrid:
        state.FirstIdle = false;
        host.RepaintGrid();
        break;
    case TIdleAction::PostGettingStarted:
        host.Post(TMainMessage::GettingStarted);
        break;
    case TIdleAction::PostTipOfTheDay:
        host.Post(TMainMessage::TipOfTheDay);
        break;
    case TIdleAction::PostCamera:
        host.Post(TMainMessage::CameraSource);
        break;
    case TIdleAction::ShowImage:
        state.PendingDisplay = false;
        host.ShowImage();
        break;
    case TIdleAction::DeleteSelection:
    case TIdleAction::RenameSelection:
    case TIdleAction::MoveCopySelection:
    case TIdleAction::RefreshTree:
    case TIdleAction::RepaintImage:
        // Planned only from the flags of the file and tree commands, which the
        // state does not hold yet.
        break;
    }
}

} // namespace

// Copies only what the state holds. ModalWindowOpen is left as TIdleFlags starts it, and doidle
// fills it in from the host.
TIdleFlags IdleFlags(const TMainState& state) {
    TIdleFlags flags;
    flags.CloseRequest = state.CloseRequest;
    flags.PendingStartFile = !state.PendingStartFile.isEmpty();
    flags.FolderListRefresh = state.FolderListRefresh;
    flags.FirstIdle = state.FirstIdle;
    flags.GetStarted = state.Settings.GetStarted;
    flags.TipsOnStart = state.Settings.TipsOnStart;
    flags.SetupFinished = state.SetupFinished;
    flags.PendingCamera = state.PendingCameraSource.has_value();
    flags.PendingDisplay = state.PendingDisplay;
    flags.NewWindowRequest = state.NewWindowRequest;
    flags.CloseAllImageWindows = state.CloseAllImageWindows;
    flags.ImageLoading = state.Display.Loading;
    return flags;
}

// The flags are read once, before any action runs, so changes an action makes to the state count
// only from the next idle.
void doidle(TMainState& state, TFrameHost& host, TPrompter& prompter) {
    TIdleFlags flags = IdleFlags(state);
    flags.ModalWindowOpen = host.ModalWindowOpen();
    for (TIdleAction action : PlanIdle(flags)) RunAction(action, state, host, prompter);
}

// Moves the pending source into the settings and empties it, so later idle flags show no camera
// request. Returns false, leaving the settings as they are, when nothing was pending.
bool TakeCameraSource(TMainState& state) {
    if (!state.PendingCameraSource) return false;
    state.Settings.CameraSource = *std::exchange(state.PendingCameraSource, std::nullopt);
    return true;
}
