#include "tiff_decode.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace {

// From byte `from` on, each sample adds to the one a pixel before; the running sums stay in
// registers instead of being read back from the row.
template <size_t N>
void undoScalar(std::span<uint8_t> row, size_t from) {
    std::array<uint8_t, N> sum{};
    if (from >= N) std::memcpy(sum.data(), &row[from - N], N);
    size_t i = from;
    for (; i + N <= row.size(); i += N)
        for (size_t k = 0; k < N; ++k)
            row[i + k] = sum[k] = static_cast<uint8_t>(sum[k] + row[i + k]);
    for (; i < row.size() && i >= N; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - N]);
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels at a time (sixteen of one sample): the sums inside the group take two shifted
// additions (four for one sample), then the group adds the last pixel of the group before, which
// a byte shuffle spreads over every pixel. Answers where the scalar loop takes over: each group
// loads 16 bytes but stores only its own.
template <int N>
__attribute__((target("ssse3"))) size_t undoVectors(uint8_t* row, size_t size) {
    constexpr int group = N == 3 ? 12 : 16;
    alignas(16) uint8_t last[16];
    for (int k = 0; k < 16; ++k) last[k] = static_cast<uint8_t>(group - N + k % N);
    const __m128i spread = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
    __m128i carry = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= size; i += group) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        v = _mm_add_epi8(v, _mm_slli_si128(v, N));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 2 * N));
        if constexpr (N == 1) {
            v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
            v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
        }
        v = _mm_add_epi8(v, carry);
        carry = _mm_shuffle_epi8(v, spread);
        std::memcpy(row + i, &v, group);
    }
    return i;
}

template <int N>
size_t undoFast(std::span<uint8_t> row) {
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    return shuffles ? undoVectors<N>(row.data(), row.size()) : 0;
}
#else
template <int N>
size_t undoFast(std::span<uint8_t>) {
    return 0;
}
#endif

template <int N>
void undoPredictor(std::span<uint8_t> row) {
    undoScalar<N>(row, undoFast<N>(row));
}

} // namespace

void UndoTIFFHorizontalPredictor(std::span<uint8_t> row, int samplesPerPixel) {
    switch (samplesPerPixel) {
    case 1:
        return undoPredictor<1>(row);
    case 3:
        return undoPredictor<3>(row);
    default:
        return undoPredictor<4>(row);
    }
}
