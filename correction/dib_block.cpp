/*
 * Checks a packed DIB (header, then colour table or masks, then pixel rows) and measures where
 * each part lies, and owns the global memory block a result is written into. CheckDib fills a
 * TDibBlock through MeasureDib, then rejects bad sizes and depths and any layout whose arithmetic
 * overflows or whose end passes a known size. TResultBlock::Allocate takes and locks a block.
 * Release or ReleaseLocked hands the block on, after which the destructor no longer frees it.
 */
#include "dib_block.h"

#include <string.h>
#include <sys/mman.h>

namespace {

// biCompression value for which the table is three 32-bit masks, 12 bytes, whatever biClrUsed
// says.
constexpr uint32_t BitFields = 3;
// Allocate refuses results above 2 GiB.
constexpr uint64_t ResultLimit = uint64_t(1) << 31;

constexpr uintptr_t HugePage = uintptr_t(2) << 20;

// A large answer is fresh memory from the kernel that nothing has touched yet: asked for huge
// pages, it faults once per 2 MiB instead of once per 4 KiB as it is written.
void adviseHugePages(void* p, uint64_t size) {
    // Start rounds up and end rounds down, so only whole 2 MiB pages inside the block are advised:
    // p = 0x1000 and size 5 MiB give start 0x200000 and end 0x400000, one huge page.
    const uintptr_t start = (uintptr_t(p) + HugePage - 1) / HugePage * HugePage;
    const uintptr_t end = (uintptr_t(p) + size) / HugePage * HugePage;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Entries of the colour table when biClrUsed is 0.
uint64_t defaultEntries(int bits) {
    // 24-bit pictures have no table unless biClrUsed names one.
    return bits == 4 ? 16 : bits == 8 ? 256 : 0;
}

} // namespace

// Bit n of depths admits depth n; the range check keeps the shift below 32.
bool InDepths(int bits, uint32_t depths) {
    return bits > 0 && bits < 32 && (depths >> bits & 1u) != 0;
}

// Rows are padded to whole 32-bit words: width 5 at 24 bits gives (120 + 31) / 32 * 4 = 16 bytes.
int64_t StrideOf(int64_t width, int bits) {
    return (width * bits + 31) / 32 * 4;
}

// The fields are set even when it answers false, because CheckDib still reads them for its size
// and depth codes.
bool MeasureDib(uint8_t* bytes, TDibBlock& dib) {
    memcpy(&dib.Header, bytes, sizeof dib.Header);
    const BITMAPINFOHEADER& h = dib.Header;
    dib.Bytes = bytes;
    dib.Bits = h.biBitCount;
    dib.Width = h.biWidth;
    // A negative height marks top-down rows; negating in 64 bits keeps INT_MIN from overflowing.
    dib.Height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    dib.Stride = StrideOf(dib.Width, dib.Bits);
    const uint64_t entries = h.biClrUsed ? h.biClrUsed : defaultEntries(dib.Bits);
    dib.TableBytes = h.biCompression == BitFields ? 12 : entries * 4;
    dib.PixelOffset = uint64_t(h.biSize) + dib.TableBytes;
    uint64_t end = 0;
    return !__builtin_mul_overflow(uint64_t(dib.Stride), uint64_t(dib.Height), &dib.PixelBytes) &&
           !__builtin_add_overflow(dib.PixelOffset, dib.PixelBytes, &end);
}

bool HeaderFits(const TDibBlock& dib) {
    return dib.Header.biSize >= sizeof(BITMAPINFOHEADER);
}

// A size of 0 means the size is unknown: the end check is skipped. Size and depth faults are
// reported before layout faults, so a picture with both gets VuxBadSize or VuxBadDepth.
int32_t CheckDib(void* bytes, uint64_t size, uint32_t depths, TDibBlock& dib) {
    const bool sizeKnown = size != 0;
    if (!bytes || (sizeKnown && size < sizeof(BITMAPINFOHEADER))) return VuxNoInput;
    const bool measured = MeasureDib(static_cast<uint8_t*>(bytes), dib);
    if (dib.Header.biWidth <= 0 || dib.Header.biHeight == 0) return VuxBadSize;
    if (!InDepths(dib.Bits, depths)) return VuxBadDepth;
    if (!measured || !HeaderFits(dib) || (sizeKnown && dib.End() > size)) return VuxNoInput;
    return VuxDone;
}

TResultBlock::~TResultBlock() {
    if (!FHandle) return;
    GlobalUnlock(FHandle);
    GlobalFree(FHandle);
}

// The caller's failure code comes back for a size of 0, a size above the limit, or a lock that
// fails; in the last case the handle is freed again.
int32_t TResultBlock::Allocate(uint64_t size, int32_t failure) {
    if (size == 0 || size > ResultLimit) return failure;
    FHandle = GlobalAlloc(size_t(size));
    FBytes = static_cast<uint8_t*>(GlobalLock(FHandle));
    if (!FBytes) {
        GlobalFree(FHandle);
        FHandle = nullptr;
        return failure;
    }
    FSize = size;
    adviseHugePages(FBytes, size);
    return VuxDone;
}

// Unlocks and gives the handle to the caller; ReleaseLocked instead keeps the lock and returns the
// pointer. After either, the destructor does nothing.
HGLOBAL TResultBlock::Release() {
    HGLOBAL handle = FHandle;
    GlobalUnlock(handle);
    FHandle = nullptr;
    FBytes = nullptr;
    return handle;
}

void* TResultBlock::ReleaseLocked() {
    void* bytes = FBytes;
    FHandle = nullptr;
    FBytes = nullptr;
    return bytes;
}
