#include "rgb_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Distinct bytes, so that any byte taken from the wrong place shows.
std::vector<uint8_t> numbered(size_t pixels) {
    std::vector<uint8_t> bytes(3 * pixels);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

} // namespace

TEST(SwapRedBlue, EveryPixelSwappedInPlaceAndIntoAnotherBuffer) {
    // Around the 16-pixel blocks: none, tails alone, one block, blocks with tails.
    for (size_t pixels : {0, 1, 5, 15, 16, 17, 31, 32, 33, 85}) {
        SCOPED_TRACE(pixels);
        const std::vector<uint8_t> source = numbered(pixels);
        std::vector<uint8_t> expected(source.size());
        for (size_t p = 0; p < pixels; ++p)
            for (size_t c = 0; c < 3; ++c) expected[3 * p + c] = source[3 * p + 2 - c];

        std::vector<uint8_t> inPlace = source;
        PGSwapRedBlue(inPlace.data(), inPlace.data(), pixels);
        EXPECT_EQ(inPlace, expected);

        // One guard byte past the end must stay untouched.
        std::vector<uint8_t> copy(source.size() + 1, 0xEE);
        PGSwapRedBlue(source.data(), copy.data(), pixels);
        EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end() - 1), expected);
        EXPECT_EQ(copy.back(), 0xEE);
    }
}
