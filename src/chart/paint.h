#pragma once
// The painting driver: the whole chart of gCurCode on the chart window.
#include "runtime/ui/graphics.h"

#include <QString>
#include <cstdint>

// Layout and scale values of the last repaint (read by the other painters,
// the indicator pictures and the readout).
extern float gBarPitch;       // twips per bar slot
extern int16_t gBodyWidth;
extern int16_t gBodyHalf;
extern int16_t gFirstBar;     // first bar on screen
extern float gPriceTop;       // price at y 800
extern float gPriceRange;
extern float gPriceStep;      // between price labels
extern float gPriceScale;     // twips per price unit
extern float gVisRange;       // highest High - lowest Low on screen, 1 when 0
extern float gVolTop;
extern float gVolStep;        // a fifth of the volume scale: 240 twips
extern rt::ColorRef gBarColor;
extern float gLastBarX;       // right edge of the newest bar drawn

// The chart style names by gChartType.
extern const QString kChartTypeNames[6];

// Loads the bars of gCurCode and repaints the chart, the panels and the SAR.
// A failing step is skipped and painting goes on.
void PaintChart();

// Clears the chart window and draws the legend titles, frame and grids.
void DrawPriceLegend();
