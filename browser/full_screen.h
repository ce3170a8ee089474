#pragma once
// Full screen and the hide-all state without a widget: when each may start, and what leaving
// one does to the other.

// What the two states change in the window.
class TFullScreenView {
public:
    virtual ~TFullScreenView() = default;
    virtual bool ListEmpty() const = 0;
    // The window covers its screen; with savePlacement its placement is remembered first.
    virtual void ShowFullScreen(bool savePlacement) = 0;
    // The remembered placement comes back.
    virtual void ShowNormalScreen() = 0;
    // The bars, scroll bars and the fit follow the states.
    virtual void StatesChanged() = 0;
};

class TFullScreenModel {
public:
    explicit TFullScreenModel(TFullScreenView& view) : FView(view) {}

    bool FullScreen() const { return FFullScreen; }
    bool HideAll() const { return FHideAll; }

    // Refused (false) when turning on with an empty list. With keepPlacement a placement saved
    // before is kept.
    bool SetFullScreen(bool on, bool keepPlacement = false);
    // Entering needs a list with items and turns full screen on when it is off. Leaving turns
    // full screen off when entering turned it on, and on again otherwise.
    bool SetHideAll(bool on);

private:
    void apply(bool on, bool keepPlacement);

    TFullScreenView& FView;
    bool FFullScreen = false;
    bool FHideAll = false;
    bool FHideAllTurnedFullScreenOn = false;
    bool FPlacementSaved = false;
};

struct TSettings;

// The bars of the window: each shows by its setting, the slideshow toolbar only during a
// slideshow and the editing toolbar only outside one; no toolbar nor status bar in the hide-all
// state, nor in full screen with HideAllInFS. The menu bar follows its setting alone.
struct TBarVisibility {
    bool Menu = false, MainToolbar = false, SlideshowToolbar = false, EditingToolbar = false,
         StatusBar = false;
};
TBarVisibility BarVisibility(const TSettings& settings, bool slideshow, bool fullScreen,
                             bool hideAll);
