#pragma once
// Parabolic SAR circles on the price area (while "SAR" is ticked).
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "indicators/sar.h"
#include "runtime/ui/graphics.h"

#include <QStringList>
#include <optional>

// The period setting of the current period, rounded; 0 switches SAR off.
int sarPeriod(int16_t period);

// Draws a circle at each bar's level from the first bar on screen and
// returns the walk, whose log (ind::sarLog) goes to the window's list.
// Nothing at all (no circle, no walk) with a period of 0 or below, or not
// below the bar count.
std::optional<ind::Sar> DrawSAR(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
