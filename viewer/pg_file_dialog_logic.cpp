/*
 * Stateless helpers for the open and save dialogs. They turn pipe-separated filters into Qt name
 * filters and map between filter positions and the registry's listed extensions. They also read
 * and replace a file's extension and compute where the preview, information pane and dialog go.
 * Only TPGPreviewThrottle keeps state between calls: the last reported percent and tick, with time
 * taken from the clock function it is given.
 */
#include "pg_file_dialog_logic.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <numbers>

QStringList PGNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts come in name and pattern pairs, and an odd trailing part is dropped.
    // "Bitmaps|*.bmp;*.dib|All|*.*" gives "Bitmaps (*.bmp *.dib)" and "All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == u"*.*") pattern = QStringLiteral("*");
        }
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

namespace {

template <class T>
std::vector<std::string> listedExtensions(const std::vector<std::unique_ptr<T>>& list) {
    std::vector<std::string> extensions;
    // Registry order is kept, so an extension's index plus FirstPosition is its filter position.
    for (const auto& entry : list)
        if (entry->ListedInDialogs) extensions.push_back(entry->Extension);
    return extensions;
}

// Index of the dot that starts the extension of the last component, or -1.
qsizetype extensionDot(const QString& path) {
    // A dot counts only after the first character of the last component. "/a/.bashrc" has start 3
    // and dot 3, so it has no extension, while "x.tar.gz" answers its last dot.
    const qsizetype start = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > start ? dot : -1;
}

} // namespace

TPGDialogFormats TPGDialogFormats::Open(const TPGRegistry& registry) {
    return {listedExtensions(registry.Readers()), 2};
}

TPGDialogFormats TPGDialogFormats::Save(const TPGRegistry& registry) {
    return {listedExtensions(registry.Writers()), 1};
}

std::string TPGDialogFormats::ExtensionAt(int position) const {
    // In the open dialog, position 2 reads Extensions[0]. Positions before FirstPosition or past
    // the list answer an empty string.
    const int i = position - FirstPosition;
    return i >= 0 && i < Count() ? Extensions[i] : std::string();
}

int TPGDialogFormats::PositionOf(const QString& fileName) const {
    const auto extension = PGFileExtension(fileName);
    if (!extension) return 0;
    // "photo.JPG" looks for "jpg". The first match wins, so a repeated extension always gets its
    // earliest position.
    const std::string wanted = extension->toLower().toStdString();
    const auto found = std::find(Extensions.begin(), Extensions.end(), wanted);
    return found == Extensions.end() ? 0 : FirstPosition + int(found - Extensions.begin());
}

std::optional<QString> PGFileExtension(const QString& path) {
    const qsizetype dot = extensionDot(path);
    if (dot < 0) return std::nullopt;
    return path.mid(dot + 1);
}

QString PGWithExtension(const QString& fileName, const QString& extension) {
    // A name that already has any extension, matching or not, comes back unchanged.
    if (extensionDot(fileName) >= 0) return fileName;
    return fileName + u'.' + extension;
}

std::optional<QString> PGTypeChangeText(const QString& path, const QString& currentFolder,
                                        const QString& extension, bool isFolder) {
    if (isFolder) return std::nullopt;
    const qsizetype dot = extensionDot(path);
    // An old extension is replaced, not added to: "/home/u/pic.bmp" with "png" becomes
    // "/home/u/pic.png".
    const QString changed = (dot < 0 ? path : path.left(dot)) + u'.' + extension;
    const qsizetype slash = changed.lastIndexOf(u'/');
    const QString folder = changed.left(std::max<qsizetype>(slash, 0));
    // A file right under the root has an empty folder part, which is compared as "/". Both sides
    // are cleaned, so "/home/u/" equals "/home/u", and in that folder only "pic.png" is returned.
    if (slash >= 0 && QDir::cleanPath(folder.isEmpty() ? QStringLiteral("/") : folder) ==
                          QDir::cleanPath(currentFolder))
        return changed.mid(slash + 1);
    return changed;
}

QSize PGFitPicture(int w, int h, int areaW, int areaH, bool limits) {
    // A picture that fits, or any size or area that is not positive, comes back unchanged.
    if ((w <= areaW && h <= areaH) || w <= 0 || h <= 0 || areaW <= 0 || areaH <= 0) return {w, h};
    const double a = double(w) / h;
    int fitW = areaW, fitH = areaH;
    // The limiting side is filled and the other is truncated. 400 x 200 in a 100 x 100 area has
    // ratio 2 against 1, so it becomes 100 x 50.
    if (double(areaW) / areaH >= a)
        fitW = static_cast<int>(a * areaH);
    else
        fitH = static_cast<int>(areaW / a);
    if (limits) fitW = std::clamp(fitW, 1, w), fitH = std::clamp(fitH, 1, h);
    return {fitW, fitH};
}

QPoint PGCentred(const QRect& rect, QSize size) {
    const int right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
    // (0, 0, 100, 100) with 30 x 20 gives (35, 40). A size larger than the rect gets a negative
    // offset: 130 wide gives -15.
    return {(rect.x() + right - size.width()) / 2, (rect.y() + bottom - size.height()) / 2};
}

QStringList PGInfoLines(const TPGImageInfo& info) {
    QString size = QStringLiteral("%1x%2x%3 %4 bit")
                       .arg(info.Width)
                       .arg(info.Height)
                       .arg(QString::fromStdString(info.Colors))
                       .arg(info.BitCount);
    // More than one image appends the count, as ", 3".
    if (info.ImageCount > 1) size += QStringLiteral(", ") + QString::number(info.ImageCount);
    QStringList lines;
    for (const std::string& text : {info.FormatName, info.SubFormat, info.Options})
        if (!text.empty()) lines << QString::fromStdString(text);
    return lines << size;
}

int PGInfoLineTop(int k, int paneHeight, int lines) {
    return lines > 0 ? k * paneHeight / lines : 0;
}

TPGPreviewThrottle::TPGPreviewThrottle(TClock clock)
    : FClock(std::move(clock)), FLastTick(FClock()) {}

std::optional<int> TPGPreviewThrottle::Report(int step, int max) {
    if (max <= 0) return std::nullopt;
    // The 64-bit product keeps step times 100 from overflowing, and a max of 0 or less reports
    // nothing.
    const int percent = static_cast<int>(int64_t(step) * 100 / max);
    if (percent == FLastPercent) return std::nullopt;
    const int64_t tick = FClock();
    // Within the same 100 ms tick, a change is reported only when the percent enters a new group
    // of 16. Moving from 15 to 16 is reported at once, while a move from 16 to 17 waits for the
    // next tick.
    if (tick / 100 == FLastTick / 100 && percent / 16 == FLastPercent / 16) return std::nullopt;
    FLastPercent = percent, FLastTick = tick;
    return percent;
}

TPGClockHands PGClockHands(int stage, int percent) {
    constexpr double turn = 2 * std::numbers::pi;
    const double m = percent * turn / 100;
    // The hour hand moves a twelfth of a turn per stage plus a twelfth of the minute angle. Stage
    // 1 at 25 percent puts the minute end at (14, 7) and the hour end at (8, 1).
    const double h = ((stage - 1) * turn + m) / 12;
    auto end = [](double angle, double length) {
        // Angles run clockwise from twelve o'clock, so the cosine is subtracted from the centre's
        // y.
        return QPoint(7 + static_cast<int>(std::nearbyint(length * std::sin(angle))),
                      7 - static_cast<int>(std::nearbyint(length * std::cos(angle))));
    };
    return {end(m, 7), end(h, 6)};
}

TPGPaneGeometry PGPaneGeometry(int averageCharWidth, int charHeight) {
    // Dialog units: a quarter of the average character width, an eighth of its height.
    auto x = [&](int units) { return (units * averageCharWidth + 2) / 4; };
    auto y = [&](int units) { return (units * charHeight + 4) / 8; };
    // Units are rounded to the nearest pixel. With a 6-pixel average width and 13-pixel height,
    // x(92) is 138 and y(85) is 138.
    return {QRect(0, y(20), x(92), y(85)), QRect(x(1), y(110), x(92), y(33)), QSize(x(96), y(144))};
}

QPoint PGDialogPosition(const QRect& available, QSize dialog) {
    // (0, 0, 1920, 1080) with an 800 x 600 dialog gives (560, 160).
    return {available.x() + (available.width() - dialog.width()) / 2,
            available.y() + (available.height() - dialog.height()) / 3};
}
