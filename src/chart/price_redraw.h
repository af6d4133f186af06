#pragma once
// The pressure and support redraw: over the chart already on the window,
// the price averages again in black, the bars on screen as plain candles
// and the two level lines, without a repaint. The next repaint brings the
// chart's own style back.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "indicators/price_lines.h"
#include "runtime/ui/graphics.h"

#include <optional>

enum class PressureLevels {
    Loaded,      // the levels of the load, each bar showing the one before
    RangeThirds, // levels from the eleven bars before each bar, with volumes
};

// The redraw needs this many bars for levels from the range.
constexpr int kRangeThirdsMinBars = 12;

// Draws the redraw with the chosen levels and returns them (the window's
// readout shows them until the next load). With RangeThirds and fewer than
// kRangeThirdsMinBars bars nothing is drawn and nothing returned. With
// Loaded a failing step ends the redraw and passes on; with RangeThirds it
// is skipped.
std::optional<ind::PressureSupport> RedrawPressureSupport(rt::TwipsCanvas& g, const ChartData& d,
                                                          const ChartFrame& f, PressureLevels levels);
