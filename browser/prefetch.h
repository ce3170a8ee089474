#pragma once
// The picture decoded ahead of the next step through the list: kept while its file and the way
// it would be loaded stay the same, so the step shows it without a decode.

#include "display_load.h"
#include "thumb_files.h"

#include <QSize>
#include <QString>

#include <optional>

// What makes a decoded picture the one a load would give: the file as it is now, and the
// request's area and fast reduction.
struct TPrefetchKey {
    QString Path;
    int64_t MTime = 0;
    int64_t Size = 0;
    QSize Area;
    bool Fast = false;
    int FastMethod = 1;
    bool Shrink = true;
    bool operator==(const TPrefetchKey&) const = default;
};

TPrefetchKey PrefetchKey(const TDisplayLoadRequest& request, const TFileStamp& stamp);

// One picture: the memory of a second one at most.
class TPrefetchCache {
public:
    // The picture decoded for exactly this key. An entry of the same file that no longer
    // matches (changed on disk, another area or reduction) is dropped.
    std::optional<TDisplayLoaded> Take(const TPrefetchKey& key);
    void Put(const TPrefetchKey& key, TDisplayLoaded loaded);
    void Drop(const QString& path);
    void Clear() { FEntry.reset(); }

private:
    struct TEntry {
        TPrefetchKey Key;
        TDisplayLoaded Loaded;
    };
    std::optional<TEntry> FEntry;
};
