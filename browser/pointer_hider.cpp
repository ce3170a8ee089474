/*
 * A single-shot timer measures the still spell and is restarted by each Moved and by
 * SetActive(true). When it fires, spellEnded hides the pointer through FApply(true) unless
 * FMayHide refuses, and show reverses it. FHidden makes each change call FApply only once.
 */
#include "pointer_hider.h"

TPointerHider::TPointerHider(std::function<bool()> mayHide, std::function<void(bool)> apply,
                             std::chrono::milliseconds still)
    : FMayHide(std::move(mayHide)), FApply(std::move(apply)) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(still);
    connect(&FTimer, &QTimer::timeout, this, [this] { spellEnded(); });
}

// A hidden pointer never outlives its owner's full screen.
TPointerHider::~TPointerHider() {
    show();
}

void TPointerHider::SetActive(bool on) {
    FActive = on;
    if (on) {
        FTimer.start();
    } else {
        FTimer.stop();
        show();
    }
}

void TPointerHider::Moved() {
    show();
    if (FActive) FTimer.start();
}

void TPointerHider::spellEnded() {
    if (!FActive || FHidden) return;
    // After a refusal the timer is rearmed, so the question comes again one spell later.
    if (!FMayHide()) return FTimer.start();
    FHidden = true;
    FApply(true);
}

void TPointerHider::show() {
    if (!FHidden) return;
    FHidden = false;
    FApply(false);
}
