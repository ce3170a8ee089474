/*
 * Converts a delay track position into seconds, a timer interval and a label, and computes each
 * timer step. The random order uses TRandomRound's set of shown paths, so each listed path is
 * picked once per round.
 */
#include "slideshow.h"

#include "display_math.h"

#include <algorithm>

int SlideshowDelaySeconds(int position) {
    position = std::clamp(position, 0, SlideshowDelayPositions);
    // The position is clamped to 0..20; position 12 gives 5 * 12 - 40 = 20 seconds.
    return position <= 10 ? position : 5 * position - 40;
}

int SlideshowInterval(int position) {
    const int seconds = SlideshowDelaySeconds(position);
    return seconds == 0 ? 1 : seconds * 1000;
}

QString SlideshowDelayText(int position) {
    return QStringLiteral("%1 sec").arg(SlideshowDelaySeconds(position));
}

namespace {

QStringList notShown(const QStringList& listed, const QSet<QString>& shown) {
    QStringList left;
    for (const QString& path : listed)
        if (!shown.contains(path)) left << path;
    return left;
}

} // namespace

std::optional<QString> TRandomRound::Pick(const QStringList& listed, const QString& justShown,
                                          bool loop, std::mt19937& random) {
    QStringList left = notShown(listed, FShown);
    if (left.isEmpty()) {
        if (!loop || listed.isEmpty()) return std::nullopt;
        FShown.clear();
        left = listed;
        // The just-shown path is dropped only when two or more pictures are left, so a one-picture
        // list keeps showing.
        if (left.size() >= 2) left.removeAll(justShown);
    }
    const QString picked = left.at(*RandomIndex(int(left.size()), random));
    FShown.insert(picked);
    return picked;
}

TSlideStep SlideshowStep(const TSlideContext& c, TRandomRound& round, std::mt19937& random) {
    const int count = int(c.Listed.size());
    if (c.Order == TSlideOrder::Random) {
        // A current index outside the list passes an empty path as the one just shown.
        const QString shown = c.Current >= 0 && c.Current < count ? c.Listed.at(c.Current) : "";
        const std::optional<QString> next = round.Pick(c.Listed, shown, c.Loop, random);
        if (!next) return {true, c.Current};
        // indexOf returns the first listed position of the picked path.
        return {false, int(c.Listed.indexOf(*next))};
    }
    const int step = c.Order == TSlideOrder::Forward ? 1 : -1;
    const TStepResult moved = StepIndex(c.Current, step, {count, c.Loop, false});
    // An empty list, or reaching an end without looping, stops the show and keeps the current
    // index.
    if (count == 0 || (moved.BoundReached && !c.Loop)) return {true, c.Current};
    return {false, moved.Index};
}
