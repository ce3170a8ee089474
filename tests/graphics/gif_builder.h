#pragma once
// GIF files assembled in code, for the cases no encoder writes.

#include "pg_stream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// LZW data for a code sequence, each code at the width a decoder reads it with: the minimum
// code size byte, the codes packed least significant bit first, sub-blocks and terminator.
inline std::vector<uint8_t> lzwData(int minCodeSize, const std::vector<int>& codes) {
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1, next = clear + 2;
    bool first = true;
    std::vector<uint8_t> packed;
    uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc |= uint32_t(code) << bits, bits += width;
        for (; bits >= 8; bits -= 8, acc >>= 8) packed.push_back(uint8_t(acc));
        if (code == clear) {
            width = minCodeSize + 1, next = clear + 2, first = true;
        } else if (first) {
            first = false;
        } else if (next < 4096 && ++next == 1 << width && width < 12) {
            ++width;
        }
    }
    if (bits > 0) packed.push_back(uint8_t(acc));
    std::vector<uint8_t> out{uint8_t(minCodeSize)};
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + long(at), packed.begin() + long(at + n));
    }
    out.push_back(0);
    return out;
}

// Clear, the pixels as literal codes, end: never compressed, so the width grows every time the
// table reaches the next power of two and the table fills without a clear.
inline std::vector<uint8_t> literals(int minCodeSize, const std::vector<int>& pixels) {
    std::vector<int> codes{1 << minCodeSize};
    codes.insert(codes.end(), pixels.begin(), pixels.end());
    codes.push_back((1 << minCodeSize) + 1);
    return lzwData(minCodeSize, codes);
}

// A GIF assembled block by block; the global table is a grey ramp of 2^depth entries.
struct GifBuilder {
    std::vector<uint8_t> B;

    explicit GifBuilder(int globalDepth, int width = 8, int height = 8) {
        B = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0};
        PutLE16(&B[6], uint16_t(width));
        PutLE16(&B[8], uint16_t(height));
        if (globalDepth > 0) {
            B[10] = uint8_t(0x80 | (globalDepth - 1));
            for (int i = 0; i < 1 << globalDepth; ++i)
                B.insert(B.end(), 3, uint8_t(i * 255 / ((1 << globalDepth) - 1)));
        }
    }
    GifBuilder& Frame(int w, int h, const std::vector<uint8_t>& data, uint8_t flags = 0,
                      int left = 0, int top = 0) {
        std::vector<uint8_t> d{',', 0, 0, 0, 0, 0, 0, 0, 0, flags};
        PutLE16(&d[1], uint16_t(left));
        PutLE16(&d[3], uint16_t(top));
        PutLE16(&d[5], uint16_t(w));
        PutLE16(&d[7], uint16_t(h));
        B.insert(B.end(), d.begin(), d.end());
        B.insert(B.end(), data.begin(), data.end());
        return *this;
    }
    // A graphic control block for the next frame; a negative index means no transparency.
    GifBuilder& Control(int disposal, int transparentIndex = -1, int delay = 0) {
        const uint8_t flags = uint8_t(disposal << 2 | (transparentIndex >= 0 ? 1 : 0));
        std::vector<uint8_t> c{'!', 0xF9, 4, flags, 0, 0, uint8_t(transparentIndex), 0};
        PutLE16(&c[4], uint16_t(delay));
        B.insert(B.end(), c.begin(), c.end());
        return *this;
    }
    GifBuilder& Raw(const std::vector<uint8_t>& bytes) {
        B.insert(B.end(), bytes.begin(), bytes.end());
        return *this;
    }
    std::vector<uint8_t> Done() const {
        std::vector<uint8_t> out = B;
        out.push_back(';');
        return out;
    }
};
