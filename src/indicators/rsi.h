#pragma once
// Relative strength index with Wilder smoothing.
#include "indicators/series.h"

namespace ind {

// RSI of period n over the closes. The seed averages the rises and the
// falls of bars 2..n+1; the first value follows one smoothing step, at bar
// n + 2. A window without any change reads 0 (its denominator counts as
// 1). No value anywhere for a period below 1. A bar whose close is not
// sound is passed over (sound_bars.h).
Series rsi(BarSpan bars, int n);

// RSI of two periods at once, as the chart shows them: the same values as
// two calls of rsi, computed side by side.
struct RsiPair {
    Series first, second;
};
RsiPair rsiPair(BarSpan bars, int n1, int n2);

// Two periods on the percent scale, with 20 .. 80 guide levels.
Display rsiDisplay(int n1, int n2);

} // namespace ind
