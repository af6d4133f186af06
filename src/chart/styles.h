#pragma once
// The six chart styles: "Ｋ線" (0), "寶塔線" (1), "新三價線" (2), "傻瓜線" (3),
// "操盤線" (4) and "美國線" (5), each a painter of the bars on screen with
// their volume boxes and marks.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "runtime/ui/graphics.h"

#include <QString>

using StylePainter = void (*)(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);

struct ChartStyle {
    QString name;
    StylePainter paint;
    // The style draws its own date axis and the repaint ends with it: no
    // average lines, panels or SAR (the three-line break, whose slots are
    // lines, not bars).
    bool endsRepaint;
};

// The style of a chart type 0..5; type 0 for any other value.
const ChartStyle& chartStyle(int16_t chartType);

// Draws the bars on screen in the given style. True when the style ends
// the repaint itself.
bool DrawStyleBars(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, int16_t chartType);

// The stock as the three-line break shows it: its lines in place of its
// bars (element 0 the lines' range record), checked as loaded bars are
// (checkBars), and no derived series, so the frame, the scales, the readout
// and the panels' series work on the lines. The newest lines fill the
// screen like the newest bars.
ChartData lineBreakChart(const ChartData& d);
