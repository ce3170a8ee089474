#pragma once
// A budget of pixel memory shared by decodes running at the same time: each holds a lease of
// what its picture may take until it is done, and one that does not fit beside the others
// waits. A lease larger than the whole budget runs once nothing else holds any, so no picture
// waits for ever.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class TPGPixelBudget;

// Returns its bytes when it goes; an empty lease holds nothing.
class TPGPixelLease {
public:
    TPGPixelLease() = default;
    TPGPixelLease(TPGPixelLease&& other) noexcept;
    TPGPixelLease& operator=(TPGPixelLease&& other) noexcept;
    ~TPGPixelLease();
    explicit operator bool() const { return FBudget != nullptr; }

private:
    friend class TPGPixelBudget;
    TPGPixelLease(TPGPixelBudget& budget, int64_t bytes) : FBudget(&budget), FBytes(bytes) {}
    void release();

    TPGPixelBudget* FBudget = nullptr;
    int64_t FBytes = 0;
};

class TPGPixelBudget {
public:
    explicit TPGPixelBudget(int64_t bytes) : FLimit(bytes) {}
    // The budget of the program's thumbnail decodes.
    static TPGPixelBudget& Shared();

    // Waits until the bytes fit, asking stop every few milliseconds; an empty lease when it
    // answered true first.
    TPGPixelLease Acquire(int64_t bytes, const std::function<bool()>& stop);
    int64_t Held() const;

private:
    friend class TPGPixelLease;
    void give(int64_t bytes);

    const int64_t FLimit;
    mutable std::mutex FLock;
    std::condition_variable FFreed;
    int64_t FHeld = 0;
    int FLeases = 0;
};
