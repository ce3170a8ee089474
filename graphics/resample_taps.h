#pragma once
// The taps of a resampling rule along one axis.

#include <cstdint>

// Source pixels and weights of one destination pixel along one axis: Lo weighs WLo, the pixels
// between WMid each, Hi weighs WHi, and the sum is divided by Divisor.
struct Taps {
    int Lo = 0, Hi = 0;
    int64_t WLo = 1, WHi = 0, WMid = 0, Divisor = 1;
    bool Valid = false;
};
