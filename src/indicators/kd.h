#pragma once
// The stochastic KD. The chart (its panel and its pictures) and screening
// treat a window whose high equals its low differently, so each has its
// own definition.
#include "indicators/series.h"

#include <vector>

namespace ind {

// Highest High and lowest Low of bars i-n+1..i (n of at least 1), measured
// from the window's first bar so that no fixed start value caps a series
// that trades above it, such as the market index.
struct Window {
    float high = 0, low = 0;
};
Window highLowWindow(BarSpan bars, int i, int n);

// highLowWindow for every bar i from n to the bar count at once
// (element i; the others are left at 0), with exactly the values, bit for
// bit, that highLowWindow gives, NaN and negative zero included.
std::vector<Window> highLowWindows(BarSpan bars, int n);

// The same extremes as two columns, for loops that take many bars at once:
// high()[i] and low()[i] for i from n to the bar count (the elements
// before n are unspecified). Empty for a period below 1 or above the bar
// count.
class HighLowColumns {
public:
    HighLowColumns(BarSpan bars, int n);
    bool empty() const { return values_.empty(); }
    const float* high() const { return values_.data(); }
    const float* low() const { return values_.data() + stride_; }

private:
    UnsetVector<float> values_; // the extremes, then room to work
    size_t stride_ = 0;
};

// The chart's KD of period n: from bar n on, K' and D' start at 50, RSV =
// (C - LL) * 100 / (HH - LL), K = (RSV + 2K') / 3, D = (K + 2D') / 3, J =
// 3K - 2D. A flat window keeps the previous RSV (0 before the first). No
// value anywhere for a period below 1 or above the bar count. A bar whose
// high, low or close is not sound is passed over (sound_bars.h): the
// windows after it reach over it to n sound bars.
struct KD {
    Series k, d, j;
};
KD kdChart(BarSpan bars, int n);

// Screening's KD differs again: see screenKd in screening_series.h.

// K, D and J on the percent scale with the 50 line.
Display kdDisplay(int n);

} // namespace ind
