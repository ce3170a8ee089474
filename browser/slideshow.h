#pragma once
// The slideshow without a widget: the delay of each track position, the order of its steps,
// and the random order that shows each listed picture once a round.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <random>

// The options digit of each order.
enum class TSlideOrder { Reverse = 1, Forward = 2, Random = 3 };

constexpr int SlideshowDelayPositions = 20;
constexpr int SlideshowDefaultDelay = 5; // the track's position after a reset

// Positions 0..10 are seconds; above, 5 seconds a position: 11 -> 15, 20 -> 60.
int SlideshowDelaySeconds(int position);
// The timer's interval: the delay, or 1 ms at position 0 so the next step follows each display.
int SlideshowInterval(int position);
// "5 sec".
QString SlideshowDelayText(int position);

// The pictures of one round of the random order, kept by path: a path no longer listed drops
// out, a newly listed one joins the round, and none is shown twice in a round because the list
// changed under it.
class TRandomRound {
public:
    void Restart() { FShown.clear(); }
    // The next picture of the round. At the end of a round: nothing without looping; with it, a
    // new round starts at once, and with two or more pictures its first is not the one just
    // shown.
    std::optional<QString> Pick(const QStringList& listed, const QString& justShown, bool loop,
                                std::mt19937& random);

private:
    QSet<QString> FShown;
};

struct TSlideStep {
    bool Stop = false;
    int Index = 0; // the item to show
};

struct TSlideContext {
    TSlideOrder Order = TSlideOrder::Forward;
    bool Loop = true;
    int Current = -1;
    QStringList Listed;
};

// One timer step: forward and reverse step by one, wrapping only when looping; without looping
// the show stops at an end. Random takes the round's next picture.
TSlideStep SlideshowStep(const TSlideContext& context, TRandomRound& round, std::mt19937& random);
