#pragma once
// The program's own order of its top-level windows, most recently activated first, and the
// window commands that walk it. TWindowOrder knows windows only by an id; TWindowTracker feeds
// it from the activations Qt reports and brings the chosen window forward.

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <unordered_set>
#include <vector>

class QWidget;

using TWindowId = uintptr_t;

class TWindowOrder {
public:
    // Moves the window to the front, adding it when new.
    void Activated(TWindowId id, bool imageWindow);
    // A window shown but not yet activated joins as the least recently activated one.
    void Shown(TWindowId id, bool imageWindow);
    void Removed(TWindowId id);
    // A hidden window is skipped by the next-window command until shown again.
    void SetHidden(TWindowId id, bool hidden);

    // The least recently activated shown window other than the active one.
    std::optional<TWindowId> Next() const;
    // The least recently activated image window other than the active one.
    std::optional<TWindowId> NextImage() const;
    // Walks a remembered position back through the windows in the order they were opened, at
    // most 10 tries, to an image window other than the active one.
    std::optional<TWindowId> PreviousImage();
    // Up to 21 random positions until one holds an image window.
    std::optional<TWindowId> Random(std::mt19937& random) const;

    // The image windows in the order they were opened.
    std::vector<TWindowId> ImageWindows() const;
    bool HasImageWindows() const { return !ImageWindows().empty(); }

private:
    struct TEntry {
        TWindowId Id;
        bool ImageWindow;
        bool Hidden = false;
        uint64_t Activation; // larger: more recent
    };
    std::optional<TWindowId> leastRecent(bool imageOnly) const;
    std::optional<TWindowId> active() const;

    std::vector<TEntry> FEntries; // in the order they were opened
    uint64_t FClock = 0;
    size_t FPosition = 0;
};

// Watches every top-level window of the program: activations reorder the list, and a window
// leaves it when destroyed. Image windows are those the predicate names.
class TWindowTracker : public QObject {
public:
    explicit TWindowTracker(std::function<bool(const QWidget*)> isImageWindow);
    ~TWindowTracker() override;

    TWindowOrder& Order() { return FOrder; }
    // Restores a minimised window, raises it and asks for it to become active; the window
    // manager may refuse, and only a real activation moves it in the list.
    static void Activate(QWidget* window);
    // The live window of an id, or nullptr.
    static QWidget* WindowOf(TWindowId id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void track(QWidget* window, bool activated);

    std::function<bool(const QWidget*)> FIsImageWindow;
    TWindowOrder FOrder;
    std::unordered_set<TWindowId> FWatched;
};
