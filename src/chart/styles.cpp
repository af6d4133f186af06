#include "chart/styles.h"

// Stand-in: the other styles draw nothing yet.
bool DrawStyleBars(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) { return false; }
