#include "chart/sar.h"

// Stand-in: no SAR dots yet.
void DrawSAR(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
