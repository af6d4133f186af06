#include "chart/overlays.h"

// Stand-ins: the overlays are not painted yet.
void DrawLegendValues(rt::TwipsCanvas&) {}
void DrawIndexOverlay(rt::TwipsCanvas&) {}
void DrawBarMarks(rt::TwipsCanvas&, int, const Candle&) {}
void DrawAverageLines(rt::TwipsCanvas&) {}
