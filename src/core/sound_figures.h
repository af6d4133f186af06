#pragma once
// Which figures of a bar the chart can scale and draw. A damaged record (a
// hand-edited day converted, one bad record in a bar package) may hold a
// figure past any market's, an endless one or no number at all: such a
// figure is left out of every scale and drawn as missing, so that it costs
// only its own bar.
#include "core/records.h"

#include <cmath>

// The largest figure a bar may carry: what the day-file check lets through,
// and what the chart's single-precision sums over 480 bars still carry.
inline constexpr float kLargestBarFigure = 1e30f;

// A finite number no larger than kLargestBarFigure.
inline bool soundFigure(float v) { return std::fabs(v) <= kLargestBarFigure; }

// The open, high, low and close all sound: the bar has a place in the price
// area.
inline bool soundPrices(const BarRecord& b) {
    return soundFigure(b.Open) && soundFigure(b.High) && soundFigure(b.Low) && soundFigure(b.Close);
}

// Every figure of the bar sound (prices, volume, trades, chip figures).
inline bool soundFigures(const BarRecord& b) {
    return soundPrices(b) && soundFigure(b.Volume) && soundFigure(b.Trades) && soundFigure(b.MarginBal) &&
           soundFigure(b.ShortBal) && soundFigure(b.ForeignHold) && soundFigure(b.ForeignPct) &&
           soundFigure(b.DealerNet) && soundFigure(b.TrustNet) && soundFigure(b.DayTradeVol) &&
           soundFigure(b.ForeignNet);
}

// The first of bars 1..count whose figures are not all sound; count + 1
// when there is none. A value a bar from there on lacks could not be formed
// (a figure it takes in is missing), which the legends read as "-"; before
// it the bar simply has none yet.
inline int firstUnsoundBar(const BarRecord* table, int count) {
    for (int i = 1; i <= count; ++i)
        if (!soundFigures(table[i]))
            return i;
    return count + 1;
}
