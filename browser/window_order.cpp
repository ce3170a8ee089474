/*
 * Keeps the program's top-level windows in the order they were opened, each with an activation
 * stamp taken from a counter, and answers the window-switching commands from that list.
 * TWindowTracker filters the application's events: an activation stamps a window, a show adds it
 * unstamped, a hide sent by the program marks it hidden, and destruction removes it. The entry
 * with the largest stamp counts as the active window, and the commands choose among the others.
 * PreviousImage alone keeps state between calls: a position in the list.
 */
#include "window_order.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

// Each activation takes the next clock value, so stamps are unique and rising; a new window is
// appended with its stamp.
void TWindowOrder::Activated(TWindowId id, bool imageWindow) {
    auto entry = std::find_if(FEntries.begin(), FEntries.end(),
                              [id](const TEntry& e) { return e.Id == id; });
    if (entry == FEntries.end()) {
        FEntries.push_back({id, imageWindow, false, ++FClock});
        return;
    }
    entry->Activation = ++FClock;
    entry->Hidden = false;
}

// A new window gets stamp 0, below every activation, so Next reaches it before any activated
// window. A known window keeps its stamp and is only unhidden.
void TWindowOrder::Shown(TWindowId id, bool imageWindow) {
    const bool known =
        std::any_of(FEntries.begin(), FEntries.end(), [id](const TEntry& e) { return e.Id == id; });
    if (!known) FEntries.push_back({id, imageWindow, false, 0});
    SetHidden(id, false);
}

void TWindowOrder::Removed(TWindowId id) {
    std::erase_if(FEntries, [id](const TEntry& e) { return e.Id == id; });
}

void TWindowOrder::SetHidden(TWindowId id, bool hidden) {
    for (TEntry& entry : FEntries)
        if (entry.Id == id) entry.Hidden = hidden;
}

// On a tie, such as several never-activated windows at 0, max_element returns the first listed
// window, so before any activation the first opened window counts as active.
std::optional<TWindowId> TWindowOrder::active() const {
    const auto last =
        std::max_element(FEntries.begin(), FEntries.end(), [](const TEntry& a, const TEntry& b) {
            return a.Activation < b.Activation;
        });
    if (last == FEntries.end()) return std::nullopt;
    return last->Id;
}

// Hidden windows, the active one and, when asked, non-image windows are skipped. Of the rest the
// smallest stamp wins, and only a strictly smaller stamp replaces the current choice, so a tie
// goes to the earliest listed window.
std::optional<TWindowId> TWindowOrder::leastRecent(bool imageOnly) const {
    const std::optional<TWindowId> current = active();
    const TEntry* found = nullptr;
    for (const TEntry& entry : FEntries) {
        if (entry.Hidden || entry.Id == current || (imageOnly && !entry.ImageWindow)) continue;
        if (!found || entry.Activation < found->Activation) found = &entry;
    }
    if (!found) return std::nullopt;
    return found->Id;
}

std::optional<TWindowId> TWindowOrder::Next() const {
    return leastRecent(false);
}

std::optional<TWindowId> TWindowOrder::NextImage() const {
    return leastRecent(true);
}

// The position is clamped to the size, then stepped back one with wrap-around. With 3 entries and
// FPosition 0, the tries look at 2, then 1, then 0. After removals FPosition may exceed the size;
// min then makes the walk start at the last entry. With fewer than 10 entries, the same entry may
// be looked at more than once.
std::optional<TWindowId> TWindowOrder::PreviousImage() {
    if (FEntries.empty()) return std::nullopt;
    const std::optional<TWindowId> current = active();
    const size_t count = FEntries.size();
    for (int tries = 0; tries < 10; ++tries) {
        FPosition = (std::min(FPosition, count) + count - 1) % count;
        const TEntry& entry = FEntries[FPosition];
        if (entry.ImageWindow && !entry.Hidden && entry.Id != current) return entry.Id;
    }
    return std::nullopt;
}

// Draws uniformly over all entries, hidden and active ones included; after 21 misses it answers
// nothing, even when an image window exists.
std::optional<TWindowId> TWindowOrder::Random(std::mt19937& random) const {
    if (FEntries.empty()) return std::nullopt;
    std::uniform_int_distribution<size_t> position(0, FEntries.size() - 1);
    for (int tries = 0; tries < 21; ++tries) {
        const TEntry& entry = FEntries[position(random)];
        if (entry.ImageWindow) return entry.Id;
    }
    return std::nullopt;
}

std::vector<TWindowId> TWindowOrder::ImageWindows() const {
    std::vector<TWindowId> windows;
    for (const TEntry& entry : FEntries)
        if (entry.ImageWindow) windows.push_back(entry.Id);
    return windows;
}

TWindowTracker::TWindowTracker(std::function<bool(const QWidget*)> isImageWindow)
    : FIsImageWindow(std::move(isImageWindow)) {
    qApp->installEventFilter(this);
}

TWindowTracker::~TWindowTracker() {
    qApp->removeEventFilter(this);
}

// Always answers false, so every event still reaches its window. Only top-level widgets count. A
// Hide or Show sent by the window system is spontaneous and is ignored, so a minimised window is
// neither hidden nor added again; a hide made by the program marks the window hidden.
bool TWindowTracker::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::WindowActivate && type != QEvent::Hide && type != QEvent::Show)
        return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !window->isWindow()) return false;
    const auto id = reinterpret_cast<TWindowId>(window);
    if (type == QEvent::WindowActivate)
        track(window, true);
    else if (event->spontaneous()) // minimising hides by the window system; it stays listed
        return false;
    else if (type == QEvent::Show)
        track(window, false);
    else
        FOrder.SetHidden(id, true);
    return false;
}

// The destroyed connection is made only the first time an id is seen, because insert fails for a
// known one. The lambda captures the id, not the widget, which is being destroyed when the lambda
// runs.
void TWindowTracker::track(QWidget* window, bool activated) {
    const auto id = reinterpret_cast<TWindowId>(window);
    if (activated)
        FOrder.Activated(id, FIsImageWindow(window));
    else
        FOrder.Shown(id, FIsImageWindow(window));
    if (!FWatched.insert(id).second) return;
    connect(window, &QObject::destroyed, this, [this, id] {
        FOrder.Removed(id);
        FWatched.erase(id);
    });
}

void TWindowTracker::Activate(QWidget* window) {
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
}

// Ids are widget addresses, so an id is matched against the live top-level widgets rather than
// cast back; the id of a destroyed window finds nothing.
QWidget* TWindowTracker::WindowOf(TWindowId id) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (reinterpret_cast<TWindowId>(window) == id) return window;
    return nullptr;
}
