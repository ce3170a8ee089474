/*
 * Implements the three streams over memory, a borrowed byte span and a stdio file. The two
 * in-memory streams share the seek and read helpers. A position may lie past the end, where reads
 * return 0, and only a negative target raises EStreamError. The memory stream at least doubles its
 * vector when it grows and zero-fills any gap a write leaves. The file stream maps each call to
 * stdio and keeps the size of a file opened for reading.
 */
#include "pg_stream.h"

#include "pixel_memory.h"

#include <algorithm>
#include <cstring>

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (Write(buffer, count) != count) throw EStreamError("Stream write error");
}

namespace {

int64_t seekTarget(int64_t position, int64_t size, int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::Begin     ? 0
                   : origin == TSeekOrigin::Current ? position
                                                    : size;
    // There is no upper bound, so seeking past the end is allowed; a later memory write fills the
    // gap.
    int64_t target = base + offset;
    if (target < 0) throw EStreamError("Stream seek error");
    return target;
}

int64_t readFrom(std::span<const uint8_t> data, int64_t& position, void* buffer, int64_t count) {
    int64_t size = static_cast<int64_t>(data.size());
    if (count <= 0 || position >= size) return 0;
    int64_t n = std::min(count, size - position);
    std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
    position += n;
    return n;
}

} // namespace

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    return readFrom(FData, FPosition, buffer, count);
}

// Appends copy straight in; only a write past a gap or over old bytes zero-fills first.
int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const size_t end = static_cast<size_t>(FPosition + count);
    // Capacity at least doubles, so a run of small appends recopies the bytes only a few times.
    // For example, capacity 100 and a write ending at 150 grow the vector to 200.
    if (end > FData.capacity()) grow(std::max(end, 2 * FData.capacity()));
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (static_cast<size_t>(FPosition) == FData.size()) {
        FData.insert(FData.end(), bytes, bytes + count);
    } else {
        // For a write that starts past the end, resize zero-fills the gap before the bytes land.
        if (end > FData.size()) FData.resize(end);
        std::memcpy(FData.data() + FPosition, bytes, static_cast<size_t>(count));
    }
    FPosition += count;
    return count;
}

void TMemoryStream::Reserve(int64_t count) {
    // A negative count reserves nothing beyond the position, and the room reserved is exactly what
    // was asked, without doubling.
    const size_t end = static_cast<size_t>(FPosition + std::max<int64_t>(count, 0));
    if (end > FData.capacity()) grow(end);
}

// A whole encoded photo is tens of megabytes: new room is advised to huge pages before the old
// bytes are copied in, so filling it does not fault on every 4 KiB page.
void TMemoryStream::grow(size_t capacity) {
    std::vector<uint8_t> larger;
    larger.reserve(capacity);
    AdviseHugePages(larger.data(), capacity);
    // The new capacity is above the old size, so the copy fits the reserved block and does not
    // reallocate away from the advised memory.
    larger.assign(FData.begin(), FData.end());
    FData.swap(larger);
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = seekTarget(FPosition, Size(), offset, origin);
    return FPosition;
}

int64_t TBorrowedStream::Read(void* buffer, int64_t count) {
    return readFrom(FData, FPosition, buffer, count);
}

int64_t TBorrowedStream::Write(const void*, int64_t) {
    throw EStreamError("Stream write error");
}

int64_t TBorrowedStream::Seek(int64_t offset, TSeekOrigin origin) {
    FPosition = seekTarget(FPosition, Size(), offset, origin);
    return FPosition;
}

TFileStream::TFileStream(const std::filesystem::path& path, TMode mode) {
    // Create mode opens with w+b, which truncates the file and still allows reading back what was
    // written.
    FFile = std::fopen(path.c_str(), mode == fmOpenRead ? "rb" : "w+b");
    if (!FFile)
        throw EStreamError((mode == fmOpenRead ? "Cannot open file \"" : "Cannot create file \"") +
                           path.string() + "\". " + std::strerror(errno));
    if (mode == fmOpenRead) {
        // The size is measured once here, and Size answers it from then on.
        fseeko(FFile, 0, SEEK_END);
        FReadSize = ftello(FFile);
        fseeko(FFile, 0, SEEK_SET);
    }
}

// Closes without reporting a failure; Close is the call that reports a lost write.
TFileStream::~TFileStream() {
    if (FFile) std::fclose(FFile);
}

void TFileStream::Close() {
    if (!FFile) return;
    bool ok = std::fflush(FFile) == 0;
    // fclose is evaluated first, so the file is released even when the flush failed.
    ok = std::fclose(FFile) == 0 && ok;
    FFile = nullptr;
    if (!ok) throw EStreamError("Stream write error");
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), FFile));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), FFile));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == TSeekOrigin::Begin     ? SEEK_SET
                 : origin == TSeekOrigin::Current ? SEEK_CUR
                                                  : SEEK_END;
    // Position() seeks by 0 from the current place, and that case asks only ftello without doing a
    // real seek.
    if (!(origin == TSeekOrigin::Current && offset == 0) && fseeko(FFile, offset, whence) != 0)
        throw EStreamError("Stream seek error");
    return ftello(FFile);
}

int64_t TFileStream::Size() {
    if (FReadSize >= 0) return FReadSize;
    // A created or adopted file is measured on every call by seeking to the end and back to the
    // current place.
    off_t here = ftello(FFile);
    fseeko(FFile, 0, SEEK_END);
    off_t size = ftello(FFile);
    fseeko(FFile, here, SEEK_SET);
    return size;
}
