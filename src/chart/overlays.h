#pragma once
// The price overlays of a full repaint: legend values, the market-index
// overlay, the per-bar screening reference line and deduction markers, and
// the moving-average, Bollinger and volume-average lines.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "chart/geometry.h"
#include "runtime/ui/graphics.h"

void DrawLegendValues(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
// The index bars on a price scale of their own.
void DrawIndexOverlay(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
// Bar i, drawn at the given candle.
void DrawBarMarks(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, int i, const Candle& c);
void DrawAverageLines(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
