#pragma once
// The price overlays of a full repaint: legend values, the market-index
// overlay, the per-bar screening reference line and deduction markers, and
// the moving-average, Bollinger and volume-average lines.
#include "chart/geometry.h"
#include "runtime/ui/graphics.h"

void DrawLegendValues(rt::TwipsCanvas& g);
// Sets gPriceTop, gPriceRange and gPriceScale for the index (the painter
// replaces them afterwards).
void DrawIndexOverlay(rt::TwipsCanvas& g);
// Bar i, drawn at the given candle.
void DrawBarMarks(rt::TwipsCanvas& g, int i, const Candle& c);
void DrawAverageLines(rt::TwipsCanvas& g);
