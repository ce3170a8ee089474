/*
 * Keeps each GIF's chosen frame interval in the timing profile. The step functions move an
 * interval within the allowed range, ReadGifInterval looks it up, and WriteGifInterval stores or
 * removes it; all of them clamp through ClampGifInterval.
 */
#include "gif_timing.h"

#include "descriptions.h"
#include "ini_file.h"
#include "safe_file.h"

#include <QDir>

#include <algorithm>

namespace {

QString profileIn(const QString& dataFolder) {
    return QDir(dataFolder).filePath(GifTimingFile);
}

} // namespace

int ClampGifInterval(long long interval) {
    return int(std::clamp<long long>(interval, GifIntervalMin, GifIntervalMax));
}

// The product is taken in long long so a large int cannot overflow. 100 becomes 90, while 10
// becomes 9 and is clamped back to 10.
int FasterGifInterval(int interval) {
    return ClampGifInterval(interval * 9LL / 10);
}

// 10 becomes 11. Without the wider product, intervals above about 195 million would overflow
// before the division.
int SlowerGifInterval(int interval) {
    return ClampGifInterval(interval * 11LL / 10);
}

int ReadGifInterval(const QString& dataFolder, const QString& file, int defaultInterval) {
    const int fallback = ClampGifInterval(defaultInterval);
    const std::optional<TIniFile> ini = TIniFile::Load(profileIn(dataFolder));
    if (!ini) return fallback;
    const std::optional<QString> value =
        ini->ReadString(GifTimingSection, EncodeDescriptionKey(file));
    if (!value) return fallback;
    bool ok = false;
    const long long stored = value->toLongLong(&ok);
    return ok ? ClampGifInterval(stored) : fallback;
}

void WriteGifInterval(const QString& dataFolder, const QString& file, int interval,
                      int defaultInterval, bool remember) {
    if (!remember) return;
    const QString path = profileIn(dataFolder);
    std::optional<TIniFile> ini = TIniFile::Load(path);
    if (!ini) return;
    const QString key = EncodeDescriptionKey(file);
    const int kept = ClampGifInterval(interval);
    // Both sides are clamped before the comparison, so an interval that clamps to the default is
    // removed too, and the profile holds only intervals that differ from it.
    if (kept == ClampGifInterval(defaultInterval))
        ini->DeleteKey(GifTimingSection, key);
    else
        ini->WriteString(GifTimingSection, key, QString::number(kept));
    if (!ini->Modified()) return;
    try {
        ini->Save(path);
    } catch (const EFileWriteError&) {
        // The old profile stays; the speed is simply not remembered.
    }
}
