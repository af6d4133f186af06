#pragma once
// Williams %R: 0 with the close at the window's highest High, 100 at its
// lowest Low.
#include "indicators/series.h"

namespace ind {

// From bar n on: (HH - C) * 100 / (HH - LL) over the window of n bars. A
// flat window repeats the last value before it (none on the first bar). No
// value anywhere for a period below 1, and none where a high or low of the
// window, or the close, is not sound.
Series williams(BarSpan bars, int n);

// Up to three periods on the inverted percent scale.
Display williamsDisplay(int n1, int n2, int n3);

} // namespace ind
