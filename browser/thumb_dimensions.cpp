/*
 * Produces dimension texts for image files. GetImageDimensions first asks TCachedDoubleStringList
 * by path and modification time. On a miss it opens the file, reads the header through HeaderInfo,
 * formats it with DimensionText and stores the result. The cache keeps pairs in a list in storage
 * order, with a hash from path to list position, and mirrors each store and removal into the
 * profile file. That file is loaded lazily and written by Flush.
 */
#include "thumb_dimensions.h"

#include "descriptions.h"
#include "format_registry.h"
#include "pg_stream.h"
#include "safe_file.h"
#include "thumb_files.h"

#include <QFileInfo>

namespace {
// The value keeps the time after the last comma; a dimension text has no comma.
QString storedValue(const QString& text, int64_t mtime) {
    // Example: the text 640x480x24bit with time 12345 is stored as 640x480x24bit,12345.
    return text + QLatin1Char(',') + QString::number(mtime);
}

std::optional<QString> textOf(const QString& value, int64_t mtime) {
    const qsizetype comma = value.lastIndexOf(QLatin1Char(','));
    // No comma, or a comma in first place (an empty text), counts as no entry; so does a time that
    // fails to parse or differs.
    if (comma <= 0) return std::nullopt;
    bool ok = false;
    const qlonglong stored = value.mid(comma + 1).toLongLong(&ok);
    if (!ok || stored != mtime) return std::nullopt;
    return value.left(comma);
}

QString headerDimensions(const QString& path, std::optional<int64_t>& mtime) {
    std::optional<TOpenedFile> opened = OpenRegularFile(path);
    if (!opened) return {};
    // mtime is set only once the file has opened, so an unopenable file leaves it empty and
    // GetImageDimensions stores nothing.
    mtime = opened->Stamp.MTime;
    return DimensionText(HeaderInfo(*opened->Stream, QFileInfo(path).suffix().toStdString()));
}
} // namespace

TCachedDoubleStringList::~TCachedDoubleStringList() {
    Flush();
}

void TCachedDoubleStringList::SetCacheDirectory(const QString& folder) {
    Flush();
    FDirectory = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + '/';
    FFile.reset();
    FFileRead = false;
}

TIniFile* TCachedDoubleStringList::file() {
    if (FDirectory.isEmpty()) return nullptr;
    if (!FFileRead) {
        // The file is marked as read before loading, so a failed load is not retried until
        // SetCacheDirectory resets the flag.
        FFileRead = true;
        FFile = TIniFile::Load(FDirectory + CacheFilename);
    }
    return FFile ? &*FFile : nullptr;
}

std::optional<QString> TCachedDoubleStringList::Lookup(const QString& path, int64_t mtime) {
    if (auto found = FByPath.find(path); found != FByPath.end()) {
        const TPair& pair = **found;
        // A memory hit with another time answers nothing and does not consult the file, because
        // Store wrote the same pair there.
        if (pair.MTime == mtime) return pair.Text;
        return std::nullopt;
    }
    TIniFile* ini = file();
    if (!ini) return std::nullopt;
    const std::optional<QString> value = ini->ReadString(Section, EncodeDescriptionKey(path));
    return value ? textOf(*value, mtime) : std::nullopt;
}

void TCachedDoubleStringList::forget(const QString& path) {
    if (auto found = FByPath.find(path); found != FByPath.end()) {
        FPairs.erase(*found);
        FByPath.erase(found);
    }
}

void TCachedDoubleStringList::Store(const QString& path, const QString& text, int64_t mtime) {
    if (text.isEmpty()) {
        Remove(path);
        return;
    }
    forget(path);
    FPairs.push_back({path, text, mtime});
    FByPath.insert(path, std::prev(FPairs.end()));
    while (FPairs.size() > static_cast<size_t>(MemoryCacheCount)) forget(FPairs.front().Path);
    if (TIniFile* ini = file())
        ini->WriteString(Section, EncodeDescriptionKey(path), storedValue(text, mtime));
}

void TCachedDoubleStringList::Remove(const QString& path) {
    forget(path);
    if (TIniFile* ini = file()) ini->DeleteKey(Section, EncodeDescriptionKey(path));
}

void TCachedDoubleStringList::Flush() {
    // There is nothing to write when no file was loaded or nothing changed.
    if (!FFile || !FFile->Modified()) return;
    try {
        FFile->Save(FDirectory + CacheFilename);
    } catch (const EFileWriteError&) {
        // A cache never reports; the changes stay for the next flush.
    }
}

TPGImageInfo HeaderInfo(TStream& stream, const std::string& extension) {
    TPGImageInfo info;
    try {
        if (const TFileFormatReader* reader = PGRegistry().FindReader(stream, extension))
            reader->GetInfo(stream, 0, info);
    } catch (...) {
        info = {};
    }
    // The stream is rewound even after a failure, so the caller reads from the start.
    stream.Seek(0, TSeekOrigin::Begin);
    return info;
}

QString DimensionText(const TPGImageInfo& info) {
    if (info.Width <= 0 || info.Height <= 0) return {};
    return QStringLiteral("%1x%2x%3bit").arg(info.Width).arg(info.Height).arg(info.BitCount);
}

QString GetImageDimensions(TCachedDoubleStringList& cache, const QString& path, bool useCache) {
    if (useCache) {
        if (std::optional<TFileStamp> stamp = RegularFileStamp(path))
            if (std::optional<QString> text = cache.Lookup(path, stamp->MTime)) return *text;
    }
    std::optional<int64_t> mtime;
    const QString text = headerDimensions(path, mtime);
    if (useCache && mtime && !text.isEmpty()) cache.Store(path, text, *mtime);
    return text;
}
