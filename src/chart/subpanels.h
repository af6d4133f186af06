#pragma once
// The band under the volume area: the switchable panel's frame and date
// axis and the painter of the selected panel kind.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "chart/switch_panels.h"

#include <QString>

// Number formats of the readout: 0 the price strip's volume, 1..5 the
// switchable panel's five values (rows 21..25; seven blanks hide a value),
// 6 the strip's prices.
extern QString gPanelText[7];
// Where the panel's captions of rows 21..25 end (twips; 0 without a
// caption), indexes 1..5 as in gPanelText: the readout writes each row's
// value after its caption, never over it.
extern double gPanelCaptionRight[6];

// The band from y 4870 down cleared, the panel frame and grid, work series
// 8..12 cleared from the first bar on screen, the captions' ends forgotten,
// the date axis.
void DrawPanelFrame(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);

// The painter of a switchable panel kind; null outside 1..12.
PanelPainter panelPainter(int16_t kind);
