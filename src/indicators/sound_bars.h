#pragma once
// How the indicators take a bar whose figures are not sound
// (core/sound_figures.h): no value can be formed from such a figure, and it
// costs no more than the values that would read it.
//
// An indicator with a carried state (a smoothing, a running total) passes
// over the bar: the bar has no value, and the state carries on from the
// last sound bar as if the bar were not there, so every later bar has its
// value. A value read from a fixed window of bars has none where its window
// holds the bar, and only there. On bars that are all sound, neither changes
// a value, and a span that knows its bars sound in the figures read
// (BarSpan::mayBeUnsound) is not looked at bar by bar.
#include "indicators/series.h"

#include <vector>

namespace ind {

// Which figures of a bar an indicator reads (SpanFigure bits), and whether
// a bar has them all sound. A span that answers for those figures
// (BarSpan::mayBeUnsound) passes every bar at once.
struct SoundCheck {
    unsigned figures;
    bool operator()(const BarRecord& b) const {
        for (int k = 0; k < kSpanFigureCount; ++k)
            if ((figures & 1u << k) && !soundFigure(barField(b, kSpanFigureFields[k])))
                return false;
        return true;
    }
    // No bar of the span fails the check.
    bool passesAll(BarSpan bars) const { return !(bars.mayBeUnsound() & figures); }
};
inline constexpr SoundCheck soundClose{kCloseFigure};
inline constexpr SoundCheck soundHighLow{kHighFigure | kLowFigure};
inline constexpr SoundCheck soundHighLowClose{kHighFigure | kLowFigure | kCloseFigure};
inline constexpr SoundCheck soundVolume{kVolumeFigure};

// The bars of a span whose figures pass a check, in their order, as a span
// of their own; nothing (passesOver() false, no copy) when every bar passes.
class SoundBars {
public:
    SoundBars(BarSpan bars, SoundCheck sound);
    // The values of a series that is not a number, endless or past the
    // largest bar figure are left out.
    explicit SoundBars(const Series& values);

    bool passesOver() const { return !from_.empty(); }
    // The kept bars, which hold the checked figures sound.
    BarSpan span() const { return {table_.data(), int(from_.size()) - 1, keptMayBeUnsound_}; }
    Series values() const; // the kept values of a series, in their order
    // The bar that the k-th kept bar is (k from 1).
    int from(int k) const { return from_[size_t(k)]; }
    // The first kept bar at or after bar i, as a number of the kept bars.
    int keptFrom(int i) const;
    // A series of the kept bars placed back at their bars, over the
    // original count; the bars left out have no value.
    Series spread(const Series& kept) const;

private:
    std::vector<BarRecord> table_; // element 0 is not a bar
    std::vector<float> values_;    // the same for a series' values
    std::vector<int> from_;        // element 0 unused
    int count_ = 0;
    unsigned keptMayBeUnsound_ = kSpanFigures;
};

// The bars of a span (or values of a series) that fail a check, as running
// counts, to tell which windows hold one; nothing when none fails.
class UnsoundBars {
public:
    UnsoundBars(BarSpan bars, SoundCheck sound);
    explicit UnsoundBars(const Series& values);

    bool any() const { return !upTo_.empty(); }
    // Whether bars from..to, as far as they exist, hold one.
    bool within(int from, int to) const;
    // Clears every bar j of s whose value reads bars j + back .. j + ahead
    // (back <= ahead <= 0) when they hold one.
    void clearReaders(Series& s, int back, int ahead) const;

private:
    std::vector<int> upTo_; // element i: how many of bars 1..i fail
};

} // namespace ind
