#pragma once
// How fast each animated GIF plays: the frame interval the user chose with ',' and '.', kept
// under the file's full path in section "Timing" of "giftiming.ini" in the data folder. Paths
// that would break the profile format ("=", "%", line breaks, a leading ";" or "[") are stored
// escaped as descriptions are.

#include <QString>

inline constexpr int GifIntervalMin = 10;     // a 0 ms timer would fire without pause
inline constexpr int GifIntervalMax = 100000; // ms
inline const QString GifTimingFile = QStringLiteral("giftiming.ini");
inline const QString GifTimingSection = QStringLiteral("Timing");

int ClampGifInterval(long long interval);
// The ',' key: 90 %, truncated, never below GifIntervalMin.
int FasterGifInterval(int interval);
// The '.' key: 110 %, truncated, never above GifIntervalMax.
int SlowerGifInterval(int interval);

// The interval stored for the file, clamped; the default when the profile cannot be read or
// holds no whole number for it.
int ReadGifInterval(const QString& dataFolder, const QString& file, int defaultInterval);
// When an animation stops: nothing unless remember is on. The default interval removes the key,
// so the file plays at the default from then on; any other is stored. Failures are ignored, as
// a lost speed is not worth a message.
void WriteGifInterval(const QString& dataFolder, const QString& file, int interval,
                      int defaultInterval, bool remember);
