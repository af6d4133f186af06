#pragma once
// Moving averages of the price area and the Bollinger band.
#include "indicators/series.h"

namespace ind {

// Simple moving average over `period` bars with a sliding single-precision
// sum (one addition and one subtraction a bar): a value from bar `period`
// on. A sum that stops being finite is added up afresh, window by window,
// until the bars it was made of have left the window; so is the window a
// bar leaves when that bar was large enough against what stays for its
// rounding to matter (a huge figure swallows the others' share).
// No value anywhere for a period below 1 or above the bar count, and none
// where the window holds a value that is not sound.
Series movingAverage(const Series& values, int period);
// The averages of the same values over periods[0..n-1] at once, into
// out[0..n-1]: each exactly what movingAverage gives for its period, the
// sums of different periods run side by side.
void movingAverages(const Series& values, const int* periods, int n, Series* out);
// The averages of several series of the same bars at once (the closes' and
// the volumes'), each exactly what movingAverage gives for its series and
// period: out[k] for periods[k], k 0..n-1, of each set.
struct AverageSet {
    const Series* values;
    const int* periods;
    int n;
    Series* out;
};
void movingAverages(const AverageSet* sets, int setCount);

// Bollinger band over `period` closes with `multiple` population standard
// deviations, each window worked out on its own in double precision and
// the values kept single. No value anywhere for a period below 1 or above
// the bar count, and none where the window holds a close that is not sound.
struct Bollinger {
    Series upper, middle, lower;
};
Bollinger bollingerBand(const Series& closes, int period, float multiple);

} // namespace ind
