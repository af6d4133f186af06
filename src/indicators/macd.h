#pragma once
// MACD over the weighted price (H + L + 2C) / 4.
#include "indicators/series.h"

namespace ind {

// Exponential average of period n: seeded at bar n by the plain mean of
// bars 1..n, then E(j) = E(j-1) + (x(j) - E(j-1)) * 2 / (n + 1). A value
// that is not sound (or none) is passed over (sound_bars.h).
Series exponentialAverage(const Series& values, int n);

// DIF = fast EMA - slow EMA from the bar where both exist (the larger
// period); the signal line is seeded `signal` - 1 bars later by the mean of
// the DIF values up to that bar, then smoothed with 2 / (signal + 1);
// histogram = DIF - signal. Every value is a single-precision real before
// it feeds the next. Nothing for periods below 1 or too few bars for the
// signal's seed. A bar whose high, low or close is not sound is passed
// over (sound_bars.h).
struct Macd {
    Series dif, signal, histogram;
};
Macd macd(BarSpan bars, int fast, int slow, int signal);

// DIF, signal and their difference as bars around the zero line.
Display macdDisplay();

} // namespace ind
