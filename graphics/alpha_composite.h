#pragma once
// One colour sample with straight alpha laid over an opaque one, rounded exactly as the PNG
// library composites 8-bit samples, so a picture with alpha shows alike whatever its format.

#include <cstdint>

constexpr uint8_t PGCompositeOver(uint32_t sample, uint32_t alpha, uint32_t below) {
    const uint32_t sum = sample * alpha + below * (255 - alpha) + 128;
    return static_cast<uint8_t>((sum + (sum >> 8)) >> 8);
}
