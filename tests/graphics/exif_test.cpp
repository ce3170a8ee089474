// The orientation of an Exif block, read and set upright, on blocks built here: both byte
// orders, every cut of a block, and directories that point outside it.

#include "exif.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A TIFF block in the given order whose first directory holds the entries given as
// (tag, type, value) with one value each, followed by the next-directory link.
struct TEntry {
    uint16_t Tag, Type;
    uint32_t Value;
};

class TTiffBuilder {
public:
    explicit TTiffBuilder(bool little) : FLittle(little) {}
    std::vector<uint8_t> Build(const std::vector<TEntry>& entries, uint32_t directory = 8) {
        FBytes.clear();
        FBytes.push_back(FLittle ? 'I' : 'M');
        FBytes.push_back(FLittle ? 'I' : 'M');
        U16(42);
        U32(directory);
        U16(uint16_t(entries.size()));
        for (const TEntry& e : entries) {
            U16(e.Tag);
            U16(e.Type);
            U32(1);
            if (e.Type == 3) {
                U16(uint16_t(e.Value));
                U16(0);
            } else {
                U32(e.Value);
            }
        }
        U32(0);
        return FBytes;
    }

private:
    void U16(uint16_t v) {
        const uint8_t lo = uint8_t(v), hi = uint8_t(v >> 8);
        FBytes.insert(FBytes.end(), {FLittle ? lo : hi, FLittle ? hi : lo});
    }
    void U32(uint32_t v) {
        U16(uint16_t(FLittle ? v : v >> 16));
        U16(uint16_t(FLittle ? v >> 16 : v));
    }
    bool FLittle;
    std::vector<uint8_t> FBytes;
};

constexpr uint16_t Short = 3, Long = 4, Orientation = 0x0112;
// Resolution unit first, so the orientation entry is the second: its value at bytes 30..31.
const std::vector<TEntry> Sideways{{0x0128, Short, 2}, {Orientation, Short, 6}};
constexpr size_t ValueAt = 30, EntryEnd = 34;

TEST(Exif, EveryCutOfTheBlockChangesAtMostTheOrientationValue) {
    for (const bool little : {true, false}) {
        const std::vector<uint8_t> whole = TTiffBuilder(little).Build(Sideways);
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE((little ? "II, cut at " : "MM, cut at ") + std::to_string(cut));
            const std::vector<uint8_t> block(whole.begin(), whole.begin() + long(cut));
            EXPECT_EQ(ExifOrientation(block), cut >= EntryEnd ? 6 : 1);
            std::vector<uint8_t> upright = block;
            SetExifUpright(upright);
            std::vector<uint8_t> expected = block;
            if (cut >= EntryEnd) {
                expected[ValueAt] = little ? 1 : 0;
                expected[ValueAt + 1] = little ? 0 : 1;
            }
            EXPECT_EQ(upright, expected);
            EXPECT_EQ(ExifOrientation(upright), 1);
        }
    }
}

struct TBadBlock {
    const char* Name;
    std::vector<uint8_t> Block;
    int Read;         // what ExifOrientation answers
    size_t Rewritten; // the most bytes SetExifUpright may change: those of a whole value
};

std::vector<TBadBlock> BadBlocks() {
    TTiffBuilder ii(true), mm(false);
    std::vector<uint8_t> mixed = ii.Build(Sideways);
    mixed[1] = 'M';
    std::vector<uint8_t> notTiff = mm.Build(Sideways);
    notTiff[3] = 43;
    std::vector<uint8_t> manyEntries = mm.Build({{0x0128, Short, 2}});
    manyEntries[8] = manyEntries[9] = 0xFF;
    return {
        {"DirectoryBeyondTheBlock", ii.Build(Sideways, 4000), 1, 0},
        {"DirectoryAtTheLargestOffset", mm.Build(Sideways, 0xFFFFFFFF), 1, 0},
        {"DirectoryInTheLastByte", ii.Build(Sideways, 33), 1, 0},
        {"MoreEntriesThanBytes", manyEntries, 1, 0},
        {"OrientationAsLong", mm.Build({{Orientation, Long, 6}}), 6, 1},
        {"OrientationAsLongLittleEndian", ii.Build({{Orientation, Long, 8}}), 8, 1},
        // The high half of a LONG counts: 0x10006 is no orientation, and becomes 1 whole.
        {"OrientationAsLongOutOfRange", mm.Build({{Orientation, Long, 0x10006}}), 1, 2},
        {"OrientationAsRational", ii.Build({{Orientation, 5, 6}}), 1, 0},
        {"OrientationOutOfRange", ii.Build({{Orientation, Short, 9}}), 1, 1},
        {"MixedByteOrderMark", mixed, 1, 0},
        {"NotATiffBlock", notTiff, 1, 0},
        {"NoOrientation", ii.Build({{0x0128, Short, 2}}), 1, 0},
        {"Upright", mm.Build({{Orientation, Short, 1}}), 1, 0},
        {"Mirrored", ii.Build({{Orientation, Short, 2}}), 2, 1},
    };
}

TEST(Exif, OnlyAWholeShortOrLongEntryInsideTheBlockIsRewritten) {
    for (const TBadBlock& c : BadBlocks()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ExifOrientation(c.Block), c.Read);
        std::vector<uint8_t> upright = c.Block;
        SetExifUpright(upright);
        EXPECT_EQ(ExifOrientation(upright), 1);
        size_t changed = 0;
        for (size_t i = 0; i < upright.size(); ++i) changed += upright[i] != c.Block[i];
        EXPECT_EQ(changed, c.Rewritten);
    }
}

} // namespace
