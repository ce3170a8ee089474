#include "rgb_order.h"

#include <cstring>

namespace {

using TBytes16 = uint8_t __attribute__((vector_size(16)));

// Sixteen pixels as three 16-byte vectors, all loaded before any is stored, so the swap works in
// place; each output vector draws on two neighbouring input vectors (the middle one on three).
__attribute__((always_inline)) inline size_t swapBlocks(const uint8_t* src, uint8_t* dst,
                                                        size_t pixels) {
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        TBytes16 v0, v1, v2;
        std::memcpy(&v0, src + 3 * i, 16);
        std::memcpy(&v1, src + 3 * i + 16, 16);
        std::memcpy(&v2, src + 3 * i + 32, 16);
        const TBytes16 out0 =
            __builtin_shufflevector(v0, v1, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 17);
        // The byte from v2 is put in at the second step, in the slot left for it here.
        const TBytes16 mid = __builtin_shufflevector(v0, v1, 16, 15, 20, 19, 18, 23, 22, 21, 26, 25,
                                                     24, 29, 28, 27, 0, 31);
        const TBytes16 out1 =
            __builtin_shufflevector(mid, v2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 15);
        const TBytes16 out2 = __builtin_shufflevector(v1, v2, 14, 19, 18, 17, 22, 21, 20, 25, 24,
                                                      23, 28, 27, 26, 31, 30, 29);
        std::memcpy(dst + 3 * i, &out0, 16);
        std::memcpy(dst + 3 * i + 16, &out1, 16);
        std::memcpy(dst + 3 * i + 32, &out2, 16);
    }
    return i;
}

// Byte shuffles are fast only with SSSE3 on x86, which not every x86-64 processor has; without
// it the vector code is slower than the plain loop.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) size_t swapShuffled(const uint8_t* src, uint8_t* dst,
                                                     size_t pixels) {
    return swapBlocks(src, dst, pixels);
}

size_t swapVectors(const uint8_t* src, uint8_t* dst, size_t pixels) {
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    return shuffles ? swapShuffled(src, dst, pixels) : 0;
}
#else
size_t swapVectors(const uint8_t* src, uint8_t* dst, size_t pixels) {
    return swapBlocks(src, dst, pixels);
}
#endif

} // namespace

void PGSwapRedBlue(const uint8_t* src, uint8_t* dst, size_t pixels) {
    for (size_t i = swapVectors(src, dst, pixels); i < pixels; ++i) {
        const uint8_t red = src[3 * i];
        dst[3 * i] = src[3 * i + 2];
        dst[3 * i + 1] = src[3 * i + 1];
        dst[3 * i + 2] = red;
    }
}
