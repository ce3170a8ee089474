#pragma once
// The pointer over a full-screen picture: it goes after a spell without motion and comes back
// with the next motion. No widget: what hiding means is the owner's callback, and the spell is
// given, so tests run it in milliseconds.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class TPointerHider : public QObject {
public:
    // mayHide: asked when the spell ends (a menu or a question may want the pointer); apply:
    // called once on each change, true when the pointer goes.
    TPointerHider(std::function<bool()> mayHide, std::function<void(bool hidden)> apply,
                  std::chrono::milliseconds still = std::chrono::seconds(2));
    ~TPointerHider() override;
    TPointerHider(const TPointerHider&) = delete;
    TPointerHider& operator=(const TPointerHider&) = delete;

    // While active, the spell runs from the last motion; turning off brings the pointer back.
    void SetActive(bool on);
    void SetStill(std::chrono::milliseconds still) { FTimer.setInterval(still); }
    void Moved();
    bool Active() const { return FActive; }
    bool Hidden() const { return FHidden; }

private:
    void spellEnded();
    void show();

    std::function<bool()> FMayHide;
    std::function<void(bool)> FApply;
    QTimer FTimer;
    bool FActive = false;
    bool FHidden = false;
};
