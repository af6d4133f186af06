#pragma once
// Parabolic SAR circles on the price area (while "SAR" is ticked).
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "runtime/ui/graphics.h"

#include <QStringList>
#include <optional>

// The period setting of the current period, rounded; 0 switches SAR off.
int sarPeriod(int16_t period);

// Draws a circle at each bar's level from the first bar on screen and
// returns the log of the walk for the window's list. Nothing at all (no
// circle, no log) with a period of 0 or below, or not below the bar count.
std::optional<QStringList> DrawSAR(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
