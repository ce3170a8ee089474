/*
 * Counts held bytes and leases against a limit under one mutex. A lease gives its bytes back once,
 * when it is destroyed or assigned over.
 */
#include "pixel_budget.h"

#include <chrono>
#include <utility>

TPGPixelLease::TPGPixelLease(TPGPixelLease&& other) noexcept
    : FBudget(std::exchange(other.FBudget, nullptr)), FBytes(std::exchange(other.FBytes, 0)) {}

TPGPixelLease& TPGPixelLease::operator=(TPGPixelLease&& other) noexcept {
    if (this != &other) {
        release();
        FBudget = std::exchange(other.FBudget, nullptr);
        FBytes = std::exchange(other.FBytes, 0);
    }
    return *this;
}

TPGPixelLease::~TPGPixelLease() {
    release();
}

void TPGPixelLease::release() {
    // The pointer is cleared before give, so a lease that was moved from or already released gives
    // nothing.
    if (FBudget) std::exchange(FBudget, nullptr)->give(FBytes);
}

TPGPixelBudget& TPGPixelBudget::Shared() {
    // Beside the program's own few tens of megabytes, browsing stays within about 300.
    static TPGPixelBudget budget(int64_t(192) << 20);
    return budget;
}

TPGPixelLease TPGPixelBudget::Acquire(int64_t bytes, const std::function<bool()>& stop) {
    std::unique_lock lock(FLock);
    // With no lease held, any size is let through, so a picture larger than the limit still runs
    // alone. The 20 ms timeout lets stop be asked even when no lease is freed.
    while (FLeases > 0 && FHeld + bytes > FLimit) {
        if (stop()) return {};
        FFreed.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (stop()) return {};
    FHeld += bytes;
    ++FLeases;
    return TPGPixelLease(*this, bytes);
}

int64_t TPGPixelBudget::Held() const {
    std::lock_guard lock(FLock);
    return FHeld;
}

void TPGPixelBudget::give(int64_t bytes) {
    {
        std::lock_guard lock(FLock);
        FHeld -= bytes;
        --FLeases;
    }
    FFreed.notify_all();
}
