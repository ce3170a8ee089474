/*
 * Checks that a memory stream writes at its position: it appends at the end, overwrites inside,
 * grows when a write crosses the end, and fills any gap left by seeking past the end with zero
 * bytes. Each case runs its steps on a fresh stream, then compares the final position and the
 * whole contents with the expected values.
 */
#include "pg_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Copies the stream's bytes into a string so contents compare, and print, as text.
std::string textOf(const TMemoryStream& s) {
    return {s.Data().begin(), s.Data().end()};
}

void put(TStream& s, const std::string& text) {
    s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

} // namespace

TEST(MemoryStream, WritesAppendOverwriteAndFillGapsWithZeros) {
    std::string grown;
    // Expected contents of the last case: 3000 blocks of 1000 bytes cycling 'a' to 'z', with byte
    // 2999000, the first of the last block, overwritten by '!'. The length stays 3000000 while the
    // position ends at 2999001.
    for (int i = 0; i < 3000; ++i) grown += std::string(1000, char('a' + i % 26));
    grown[2999000] = '!';
    const struct {
        const char* What;
        std::function<void(TMemoryStream&)> Steps;
        std::string Data;
        int64_t Position;
    } cases[] = {
        {"appends", [](TMemoryStream& s) { put(s, "abc"), put(s, "de"); }, "abcde", 5},
        {"overwrites inside",
         [](TMemoryStream& s) { put(s, "abcdef"), s.SetPosition(2), put(s, "XY"); }, "abXYef", 4},
        {"overwrites past the end",
         [](TMemoryStream& s) { put(s, "abcd"), s.SetPosition(3), put(s, "XYZ"); }, "abcXYZ", 6},
        {"writes after a gap",
         [](TMemoryStream& s) { put(s, "ab"), s.SetPosition(5), put(s, "c"); },
         std::string("ab\0\0\0c", 6), 6},
        {"reserved room stays unwritten",
         [](TMemoryStream& s) { put(s, "ab"), s.Reserve(1000), put(s, "cd"); }, "abcd", 4},
        // Megabytes written a kilobyte at a time: the room grows many times over.
        {"grows across many writes",
         [](TMemoryStream& s) {
             for (int i = 0; i < 3000; ++i) put(s, std::string(1000, char('a' + i % 26)));
             s.SetPosition(2999000), put(s, "!");
         },
         grown, 2999001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream s;
        c.Steps(s);
        EXPECT_EQ(s.Position(), c.Position);
        // Compared as a whole without printing megabytes when they differ.
        EXPECT_TRUE(textOf(s) == c.Data) << textOf(s).substr(0, 40);
    }
}
