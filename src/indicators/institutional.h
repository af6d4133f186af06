#pragma once
// Running totals of institutional net buying over the bars on screen.
#include "indicators/series.h"

#include <vector>

namespace ind {

// Rows of the totals: foreign investors, investment trusts, dealers and the
// three together.
enum InstRow { InstForeign = 1, InstTrust = 2, InstDealer = 3, InstAll = 4 };

// total[c][j] is the sum of series c's net buying over bars firstBar..j,
// added in double precision, for j = firstBar..count; it is 0 for the
// columns before firstBar, so every total starts from the first bar on
// screen. A net figure that is not sound (core/sound_figures.h) is passed
// over: its row's total and that of the three together are NaN (no value) on
// its bar, and the totals go on from the bar before. low[c] and high[c] are
// the lowest and highest total over those bars taken together with 0 (low
// never above 0, high never below it).
struct InstTotals {
    std::vector<double> total[5];
    double low[5] = {}, high[5] = {};
};
InstTotals institutionalTotals(BarSpan bars, int firstBar);

} // namespace ind
