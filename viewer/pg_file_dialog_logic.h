#pragma once
// What the open and save dialogs decide, without widgets: their filter lists and positions, the
// file names they propose, where the preview and its information go and how the progress clock
// turns.

#include "format_registry.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Options of a file dialog, one bit each, in the order they are stored.
enum TOpenOption : uint8_t {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden
};
using TOpenOptions = uint32_t;

constexpr TOpenOptions PGOpenOptions(std::initializer_list<TOpenOption> options) {
    TOpenOptions set = 0;
    for (TOpenOption o : options) set |= 1u << o;
    return set;
}
constexpr bool PGHasOption(TOpenOptions set, TOpenOption option) {
    return (set >> option) & 1u;
}

// A "Name|patterns|Name|patterns" filter as Qt name filters, "Name (*.a *.b)". The "; "
// between patterns becomes a space, and "*.*" becomes "*": on Linux it would hide every name
// without a dot.
QStringList PGNameFilters(const QString& filter);

// The formats a dialog lists, in filter order, and the filter position of the first one.
struct TPGDialogFormats {
    std::vector<std::string> Extensions; // lower case, without the dot
    int FirstPosition = 1;

    // Readers after the "Image files" entry that combines them, so from position 2.
    static TPGDialogFormats Open(const TPGRegistry& registry);
    // One entry per writer, from position 1.
    static TPGDialogFormats Save(const TPGRegistry& registry);

    int Count() const { return static_cast<int>(Extensions.size()); }
    // The extension at a filter position (from 1); empty outside the formats.
    std::string ExtensionAt(int position) const;
    // The position of the first format with the file name's extension, compared in lower case;
    // 0 when none has it.
    int PositionOf(const QString& fileName) const;
};

// The extension of a path's last component, without the dot; a leading dot starts a hidden
// name, not an extension. Nothing when the component has no dot after its first character.
std::optional<QString> PGFileExtension(const QString& path);
// The name with "." + extension added when its last component has no extension.
QString PGWithExtension(const QString& fileName, const QString& extension);
// The name box after the save type changed to a format with the given extension: the path with
// that extension, only the file name when the path lies in the current folder. Nothing for a
// path that is an existing folder.
std::optional<QString> PGTypeChangeText(const QString& path, const QString& currentFolder,
                                        const QString& extension, bool isFolder);

// The largest picture a preview loads; above it the pane shows the information only.
inline constexpr int64_t PGPreviewPixelLimit = 100'000'000;

// The size a w x h picture takes in an area: kept when it fits, otherwise fitted keeping its
// aspect ratio. With limits each side stays within 1 .. the picture's own side (the preview's
// fit); without, a side may come out 0 (the paint's fit of a picture already fitted).
QSize PGFitPicture(int w, int h, int areaW, int areaH, bool limits);
// Top-left of a picture of the given size centred in rect, halves rounded toward zero.
QPoint PGCentred(const QRect& rect, QSize size);

// The information pane's lines: format, sub-format, options and the size line, empty ones left
// out.
QStringList PGInfoLines(const TPGImageInfo& info);
// Top of line k of n in a pane of the given height.
int PGInfoLineTop(int k, int paneHeight, int lines);

// Decides which progress reports of a preview reach the dialog: a report when the percent
// changed and either a new 100 ms tick or a new sixteenth of the way began.
class TPGPreviewThrottle {
public:
    using TClock = std::function<int64_t()>; // milliseconds
    explicit TPGPreviewThrottle(TClock clock);
    // The percent to report for step of max, or nothing.
    std::optional<int> Report(int step, int max);

private:
    TClock FClock;
    int FLastPercent = 0;
    int64_t FLastTick;
};

// Ends of the progress clock's hands on its 15 x 15 face; both start at the centre (7, 7). The
// minute hand goes round once per stage, the hour hand once per twelve stages.
struct TPGClockHands {
    QPoint Minute, Hour;
    bool operator==(const TPGClockHands&) const = default;
};
TPGClockHands PGClockHands(int stage, int percent);

// The panes in pixels of a dialog font with the given average character width and height:
// preview 92 x 85 and information 92 x 33 dialog units, placed at y 20 and 110 of a panel
// 144 units high.
struct TPGPaneGeometry {
    QRect Preview, Info;
    QSize Panel;
};
TPGPaneGeometry PGPaneGeometry(int averageCharWidth, int charHeight);
// Where a dialog of the given size goes on a screen's available area: centred across, a third
// of the spare height down.
QPoint PGDialogPosition(const QRect& available, QSize dialog);
