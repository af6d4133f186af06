#pragma once
// The chart styles other than "Ｋ線": "寶塔線" (1), "新三價線" (2), "傻瓜線" (3),
// "操盤線" (4) and "美國線" (5).
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "runtime/ui/graphics.h"

// Draws the bars on screen in the given style. True when the style ends
// the repaint itself (the three-line-break chart).
bool DrawStyleBars(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, int16_t chartType);
