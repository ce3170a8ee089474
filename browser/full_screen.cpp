/*
 * TFullScreenModel keeps the full-screen and hide-all flags, and apply is the only place that
 * enters or leaves full screen on its view. Each accepted change, but not a hide-all request that
 * changes nothing, ends with StatesChanged so the view can redo its bars. BarVisibility turns the
 * settings and the states into which bars show.
 */
#include "full_screen.h"

#include "settings_table.h"

bool TFullScreenModel::SetFullScreen(bool on, bool keepPlacement) {
    if (on && FView.ListEmpty()) return false;
    // Leaving full screen also ends hide-all.
    if (!on) FHideAll = false;
    apply(on, keepPlacement);
    FView.StatesChanged();
    return true;
}

void TFullScreenModel::apply(bool on, bool keepPlacement) {
    if (on) {
        // The placement is saved unless keepPlacement is set and one was saved before. For
        // example, the first entry saves; a later entry with keepPlacement does not.
        // FPlacementSaved is never cleared.
        const bool save = !(keepPlacement && FPlacementSaved);
        FView.ShowFullScreen(save);
        FPlacementSaved = FPlacementSaved || save;
    } else if (FFullScreen) {
        FView.ShowNormalScreen();
    }
    FFullScreen = on;
}

bool TFullScreenModel::SetHideAll(bool on) {
    // Asking for the state already set succeeds without calling StatesChanged.
    if (on == FHideAll) return true;
    if (on) {
        if (FView.ListEmpty()) return false;
        FHideAllTurnedFullScreenOn = !FFullScreen;
        if (!FFullScreen) apply(true, false);
        FHideAll = true;
    } else {
        FHideAll = false;
        // If full screen was off before hide-all, leaving turns it off again. If it was already
        // on, it stays on and keeps the saved placement.
        apply(!FHideAllTurnedFullScreenOn, true);
    }
    FView.StatesChanged();
    return true;
}

TBarVisibility BarVisibility(const TSettings& s, bool slideshow, bool fullScreen, bool hideAll) {
    // Example: full screen with HideAllInFS shows the menu bar by its setting and nothing else.
    if (hideAll || (fullScreen && s.HideAllInFS)) return {s.MenuViz, false, false, false, false};
    return {s.MenuViz, s.ToolbarViz, s.SlideshowViz && slideshow, s.EditingViz && !slideshow,
            s.StatusViz};
}
