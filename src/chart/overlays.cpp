#include "chart/overlays.h"

// Stand-ins: the overlays are not painted yet.
void DrawLegendValues(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawIndexOverlay(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawBarMarks(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int, const Candle&) {}
void DrawAverageLines(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
