#pragma once
// The painters of the price and volume areas. Each draws one part of the
// chart of `d` on a canvas with the scales of `f`; the chart window calls
// them in the order of a repaint.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "runtime/ui/graphics.h"

#include <QString>

// The chart style names by gChartType.
extern const QString kChartTypeNames[6];
// The chart type label of the price strip: the period's letter and the style.
QString chartTypeLabel(int16_t period, int16_t chartType);

// Clears the canvas and draws the legend titles, frame and grids.
void DrawPriceLegend(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
// The price labels right of the price area and the volume labels right of
// the volume area.
void DrawScaleLabels(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
// Chart type 0: candles and their volume boxes for the bars on screen. A
// bar that fails to draw is skipped.
void DrawCandles(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
