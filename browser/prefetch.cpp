/*
 * Holds at most one decoded picture. Take hands it out only on a full key match, and for the same
 * path it empties the entry either way.
 */
#include "prefetch.h"

TPrefetchKey PrefetchKey(const TDisplayLoadRequest& r, const TFileStamp& stamp) {
    return {r.Path, stamp.MTime, stamp.Size, r.Area, r.Fast, r.FastMethod, r.Shrink};
}

std::optional<TDisplayLoaded> TPrefetchCache::Take(const TPrefetchKey& key) {
    // An entry for another path survives the lookup.
    if (!FEntry || FEntry->Key.Path != key.Path) return std::nullopt;
    std::optional<TDisplayLoaded> loaded;
    if (FEntry->Key == key) loaded = std::move(FEntry->Loaded);
    FEntry.reset();
    return loaded;
}

void TPrefetchCache::Put(const TPrefetchKey& key, TDisplayLoaded loaded) {
    FEntry.emplace(TEntry{key, std::move(loaded)});
}

void TPrefetchCache::Drop(const QString& path) {
    if (FEntry && FEntry->Key.Path == path) FEntry.reset();
}
