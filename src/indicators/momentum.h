#pragma once
// Momentum (MTM) and the price oscillator (OSC), each with its average, and
// the volume ratio (VR) and mid-price deviation.
#include "indicators/series.h"

namespace ind {

// A line and its m-bar average: the line from bar n + 1 on, the average
// (summed afresh for each bar) from bar n + m + 1 on. No line for n below
// 1, no average for m below 1. A line reading a close that is not sound
// has no value, nor has an average over it (sound_bars.h).
struct WithAverage {
    Series line, average;
};
// C(j) - C(j - n).
WithAverage momentum(BarSpan bars, int n, int m);
// C(j) * 100 / C(j - n) - 100; a bar whose earlier close is 0 has no value,
// and neither has an average whose window holds such a bar.
WithAverage priceOscillator(BarSpan bars, int n, int m);

// Volume ratio in per cent from bar n + 1 on: over the n changes up to bar
// j, (UP + FLAT / 2) * 100 / (DOWN + FLAT / 2) with the volumes of the
// rising, unchanged and falling bars; a zero denominator reads 0. No value
// anywhere for a period below 1, and none where a volume of the n bars or
// a close from the bar before them is not sound.
Series volumeRatio(BarSpan bars, int n);

// C - (H + L) / 2 of every bar whose three are sound.
Series midPrice(BarSpan bars);

Display momentumDisplay(int line, int average); // symmetric around zero
Display volumeRatioDisplay(int n1, int n2);     // lowest to highest on screen
Display midPriceDisplay();                      // symmetric around zero

} // namespace ind
