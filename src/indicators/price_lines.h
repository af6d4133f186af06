#pragma once
// Series of the price area derived from each bar on its own: the pressure
// and support lines, and the reworked candles of two chart styles.
#include "indicators/series.h"

namespace ind {

// Pressure and support of every bar. Normal mode: the close plus and minus
// the distance from the Low to the tick-snapped bar mean; alternative mode:
// the bar's middle and a third of the way from Low to Close. A bar whose
// prices (that the mode reads) are not all sound has neither.
struct PressureSupport {
    Series pressure, support;
};
PressureSupport pressureSupport(BarSpan bars, bool altMode);

// Pressure and support from the range of the eleven bars before each bar:
// over bars a-11..a-1, pressure = HH - (HH - LL) / 3 and support = HH -
// (HH - LL) * 2 / 3, with HH and LL measured from the window's first bar.
// Levels run from bar 12 to the bar after the newest (count + 1), so the
// series holds count + 1 bars; bars 1..11 have none, nor has a bar whose
// eleven hold a high or low that is not sound.
PressureSupport rangeThirds(BarSpan bars);

// Rewrites bars 2..count in place for chart styles 3 (averaged close) and
// 4 (real close): each opens at the middle of the bar before as rewritten,
// and its High and Low take in the new open and close. Bar 1 keeps its
// values, and so do a bar whose prices are not sound (core/sound_figures.h)
// and the bar after it; any other style leaves the bars.
void rewriteStyleBars(BarRecord* table, int count, int chartType);

} // namespace ind
