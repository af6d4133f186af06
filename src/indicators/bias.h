#pragma once
// BIAS: how far the close stands from its simple moving average, in per
// cent. The switchable panel and the picture part on a window whose closes
// average to 0, so each has its own definition.
#include "indicators/series.h"

namespace ind {

// The panel's BIAS of period n: from bar n on, C * 100 / A - 100 with A the
// single-precision sum of the window's closes divided by n; a bar whose
// average is 0 reads 0. No value anywhere for a period below 1, and none
// where a close of the window is not sound.
Series biasPanel(BarSpan bars, int n);

// The picture's BIAS of period n: the same ratio; a bar whose average is 0
// has no value.
Series biasPicture(BarSpan bars, int n);

// Two periods on a scale symmetric around the zero line.
Display biasDisplay(int n1, int n2);

} // namespace ind
