/*
 * Assembles WMF and EMF byte images for tests. Each builder appends records to a byte vector as
 * Record, RecordBytes or Raw are called. Bytes then puts the headers in front, adds the end record
 * unless WithoutEOF was called, and fills in sizes counted from what was appended. All values go
 * out little-endian through put16 and put32. The free helpers build a solid packed DIB and split
 * byte strings into 16- or 32-bit words to pass as record parameters.
 */
#pragma once
// Builds Windows metafiles and enhanced metafiles record by record, for well-formed and
// malformed test files.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mfb {

// Appends the low 16 bits of v, low byte first; any higher bits are dropped.
inline void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
// Low half first, so the four bytes come out lowest first.
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF), put16(b, v >> 16);
}

} // namespace mfb

// Records are kept apart from the header so that Bytes can count the file size and the largest
// record only after all records are in.
class TWMFBuilder {
public:
    // Written before the standard header only when the builder is built with one: four 16-bit box
    // values, then units per inch.
    struct TPlaceable {
        int16_t Box[4] = {0, 0, 1000, 500};
        uint16_t UnitsPerInch = 1000;
    };
    // Without a placeable header, or with one.
    explicit TWMFBuilder(uint16_t objects = 8) : FObjects(objects) {}
    TWMFBuilder(TPlaceable placeable, uint16_t objects = 8)
        : FObjects(objects), FPlaceable(true), FHeader(placeable) {}

    // A record of 16-bit parameters, in the order the file stores them.
    TWMFBuilder& Record(uint16_t function, std::initializer_list<int> params) {
        return Record(function, std::vector<int>(params));
    }
    // The size counts 16-bit words: 2 for the size field, 1 for the function, 1 per parameter. Two
    // parameters give size 5, 10 bytes. FLargest keeps the biggest size for the header.
    TWMFBuilder& Record(uint16_t function, const std::vector<int>& params) {
        mfb::put32(FRecords, uint32_t(3 + params.size()));
        FLargest = std::max(FLargest, uint32_t(3 + params.size()));
        mfb::put16(FRecords, function);
        // Each parameter is cut to 16 bits, so -1 goes in as 0xFFFF.
        for (int p : params) mfb::put16(FRecords, uint32_t(p));
        return *this;
    }
    // Bytes as they stand, for records that lie about their size.
    TWMFBuilder& Raw(const std::vector<uint8_t>& bytes) {
        // Raw bytes count toward the file size but never toward the largest-record field.
        FRecords.insert(FRecords.end(), bytes.begin(), bytes.end());
        return *this;
    }
    TWMFBuilder& WithoutEOF() {
        FEOF = false;
        return *this;
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        if (FPlaceable) {
            // The placeable part is a fixed key word, a zero 16-bit word, the box, units per inch
            // and a zero 32-bit word: 20 bytes in all.
            mfb::put32(out, 0x9AC6CDD7);
            mfb::put16(out, 0);
            for (int16_t v : FHeader.Box) mfb::put16(out, uint16_t(v));
            mfb::put16(out, FHeader.UnitsPerInch);
            mfb::put32(out, 0);
            uint16_t sum = 0;
            // The checksum XORs the ten 16-bit words of those 20 bytes, so it must be written
            // right after them.
            for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(out[i] | out[i + 1] << 8);
            mfb::put16(out, sum);
        }
        std::vector<uint8_t> records = FRecords;
        // The end record is 3 words with function 0. It is added to a copy, so Bytes stays const
        // and gives the same result on every call.
        if (FEOF) mfb::put32(records, 3), mfb::put16(records, 0);
        mfb::put16(out, 1);
        mfb::put16(out, 9);
        mfb::put16(out, 0x300);
        // The standard header is 18 bytes, 9 words, and the size includes it: with no records
        // beyond the end record the size is 9 + 3 = 12.
        mfb::put32(out, uint32_t(9 + records.size() / 2));
        mfb::put16(out, FObjects);
        mfb::put32(out, FLargest); // players may check records against it
        mfb::put16(out, 0);
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }

private:
    uint16_t FObjects;
    // Starts at 64, so the header never reports a largest record under 64 words, however small the
    // records are.
    uint32_t FLargest = 64;
    bool FPlaceable = false;
    TPlaceable FHeader;
    bool FEOF = true;
    std::vector<uint8_t> FRecords;
};

class TEMFBuilder {
public:
    struct TFrame {
        int32_t Bounds[4] = {0, 0, 100, 50};    // device units, inclusive
        int32_t Frame[4] = {0, 0, 10000, 5000}; // 0.01 mm: 100 mm by 50 mm
        int32_t Device[2] = {1000, 500};        // reference pixels
        int32_t Millimeters[2] = {100, 50};
        // The fields written below fill 88 bytes; a larger HeaderSize pads with zeros before the
        // description.
        uint32_t HeaderSize = 88;
        std::u16string Description;
        uint16_t Handles = 8;
        std::vector<uint32_t> Palette; // 0x00BBGGRR, written with the EOF record
    };
    TEMFBuilder() = default;
    explicit TEMFBuilder(TFrame frame) : F(std::move(frame)) {}

    TEMFBuilder& Record(uint32_t type, std::initializer_list<uint32_t> params) {
        return Record(type, std::vector<uint32_t>(params));
    }
    // The size is in bytes: 8 for type and size, plus 4 per parameter, so three parameters give
    // 20.
    TEMFBuilder& Record(uint32_t type, const std::vector<uint32_t>& params) {
        mfb::put32(FRecords, type);
        mfb::put32(FRecords, uint32_t(8 + 4 * params.size()));
        for (uint32_t p : params) mfb::put32(FRecords, p);
        return *this;
    }
    // A record of raw parameter bytes, padded to 4.
    TEMFBuilder& RecordBytes(uint32_t type, std::vector<uint8_t> params) {
        while (params.size() % 4) params.push_back(0);
        mfb::put32(FRecords, type);
        mfb::put32(FRecords, uint32_t(8 + params.size()));
        FRecords.insert(FRecords.end(), params.begin(), params.end());
        return *this;
    }
    TEMFBuilder& Raw(const std::vector<uint8_t>& bytes) {
        FRecords.insert(FRecords.end(), bytes.begin(), bytes.end());
        return *this;
    }
    TEMFBuilder& WithoutEOF() {
        FEOF = false;
        return *this;
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> head;
        // The description is UTF-16, two bytes per unit, and its space is rounded up to 4. A
        // 3-unit description takes 8 bytes, making size 88 + 8 = 96 by default.
        const uint32_t descBytes = uint32_t(2 * F.Description.size());
        const uint32_t size = F.HeaderSize + ((descBytes + 3) & ~3u);
        mfb::put32(head, 1);
        mfb::put32(head, size);
        for (int32_t v : F.Bounds) mfb::put32(head, uint32_t(v));
        for (int32_t v : F.Frame) mfb::put32(head, uint32_t(v));
        mfb::put32(head, 0x464D4520);
        mfb::put32(head, 0x10000);
        // The byte count is patched once the whole file is built; the record count stays zero.
        mfb::put32(head, 0); // bytes, set below
        mfb::put32(head, 0); // records
        mfb::put16(head, F.Handles);
        mfb::put16(head, 0);
        mfb::put32(head, uint32_t(F.Description.size()));
        // The description offset points just past the fixed header, or is 0 when there is no
        // description.
        mfb::put32(head, descBytes ? F.HeaderSize : 0);
        mfb::put32(head, uint32_t(F.Palette.size()));
        for (int32_t v : F.Device) mfb::put32(head, uint32_t(v));
        for (int32_t v : F.Millimeters) mfb::put32(head, uint32_t(v));
        while (head.size() < F.HeaderSize) head.push_back(0);
        for (char16_t c : F.Description) mfb::put16(head, c);
        while (head.size() < size) head.push_back(0);
        std::vector<uint8_t> out = head;
        out.insert(out.end(), FRecords.begin(), FRecords.end());
        // End record: type 14, its size, the entry count, 16 (the byte at which the entries
        // start), the entries, and the size again as its last word. Five words plus the entries,
        // so two entries give 28.
        if (FEOF) {
            mfb::put32(out, 14);
            mfb::put32(out, uint32_t(20 + 4 * F.Palette.size()));
            mfb::put32(out, uint32_t(F.Palette.size()));
            mfb::put32(out, 16);
            for (uint32_t c : F.Palette) mfb::put32(out, c);
            mfb::put32(out, uint32_t(20 + 4 * F.Palette.size()));
        }
        const uint32_t total = uint32_t(out.size());
        // Offset 48 is where the byte-count word was written (4 + 4 + 16 + 16 + 4 + 4 bytes in);
        // it now gets the full length, end record included.
        for (int i = 0; i < 4; ++i) out[48 + size_t(i)] = uint8_t(total >> (8 * i));
        return out;
    }

private:
    TFrame F;
    bool FEOF = true;
    std::vector<uint8_t> FRecords;
};

// A 24-bit packed DIB of w x h pixels of one colour (0x00BBGGRR).
inline std::vector<uint8_t> SolidDIB(int w, int h, uint32_t color) {
    std::vector<uint8_t> b;
    // A 40-byte info header: its size, width, height, one plane, 24 bits, and six zero words.
    mfb::put32(b, 40);
    mfb::put32(b, uint32_t(w));
    mfb::put32(b, uint32_t(h));
    mfb::put16(b, 1);
    mfb::put16(b, 24);
    for (int i = 0; i < 6; ++i) mfb::put32(b, 0);
    // Rows are padded to 4 bytes; a width of 3 gives 9 pixel bytes in a 12-byte row.
    const int row = (3 * w + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < row; ++x)
            b.push_back(x < 3 * w ? uint8_t(color >> (8 * (2 - x % 3))) : 0);
    return b;
}

// Little-endian 32-bit words of bytes, padded with zeros.
inline std::vector<uint32_t> Words32(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    // Byte i lands at bits 8*(i%4) of word i/4, so 5 bytes make two words, the second holding only
    // byte 4.
    for (size_t i = 0; i < bytes.size(); ++i) words[i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
    return words;
}

// 16-bit words of bytes, padded with a zero.
inline std::vector<int> Words16(const std::vector<uint8_t>& bytes) {
    std::vector<int> words((bytes.size() + 1) / 2);
    // Same packing in pairs, low byte first; 3 bytes give two words, the second holding only the
    // third byte.
    for (size_t i = 0; i < bytes.size(); ++i) words[i / 2] |= int(bytes[i]) << (8 * (i % 2));
    return words;
}
