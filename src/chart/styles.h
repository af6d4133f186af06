#pragma once
// The chart styles other than "Ｋ線": "寶塔線" (1), "新三價線" (2), "傻瓜線" (3),
// "操盤線" (4) and "美國線" (5).
#include "runtime/ui/graphics.h"

// Draws the bars on screen in the style of gChartType. True when the style
// ends the repaint itself (the three-line-break chart).
bool DrawStyleBars(rt::TwipsCanvas& g);
