#pragma once
// Parabolic SAR dots on the price area (while "SAR" is ticked).
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "runtime/ui/graphics.h"

void DrawSAR(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
