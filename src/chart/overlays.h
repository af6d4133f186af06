#pragma once
// The price overlays of a full repaint: legend values, the market-index
// overlay, the per-bar screening reference line and deduction markers, and
// the moving-average, Bollinger and volume-average lines.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "chart/geometry.h"
#include "runtime/ui/graphics.h"

void DrawLegendValues(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);

// Whether bar i's value of a series could not be formed: it has none, or
// none the chart can draw (core/sound_figures.h), while the series had a
// value before and a bar up to it is damaged. Otherwise a bar lacking a
// value has none yet (before the series' period), which the legends leave
// blank.
bool valueMissing(const ChartData& d, const ind::Series& s, int i);
// The legend's text of the value of bar i in `pattern`: blank where the bar
// has none yet, kMissingFigure where it could not be formed.
QString legendFigure(const ChartData& d, const ind::Series& s, int i, QStringView pattern);
// The index bars on a price scale of their own, under the bars.
void DrawIndexOverlay(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);

// What a chart style marks on each bar: the deduction marker of the
// highest-numbered price average (from `fromAverage` down to 1) whose
// period reaches back exactly to the bar, in its full or short form, and
// the screening reference line left of the first bar dated after the
// frame's reference date.
struct BarMarks {
    int fromAverage = 6;
    bool fullForm = true;
    bool referenceLine = true;
    bool referenceDrawn = false; // once per paint
    void draw(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, int i, const Candle& c);
};

// The price averages (or the three Bollinger lines, dotted) and the volume
// averages over the bars on screen.
void DrawAverageLines(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);

// A series as a line over the bars on screen: it starts at the first bar
// whose value is above 0 and whose y passes `startsAt`; from there every
// bar with a value is joined to the one before.
template <typename Y, typename Starts>
void drawSeriesLine(rt::TwipsCanvas& g, const ind::Series& s, int firstBar, int lastBar, const BarLayout& L,
                    rt::ColorRef colour, Y y, Starts startsAt) {
    bool started = false;
    double px = 0, py = 0;
    for (int i = firstBar, n = 0; i <= lastBar; ++i, ++n) {
        if (!s.has(i))
            continue;
        const double x = slotLeft(n, L.pitch) + L.bodyHalf;
        const double yy = y(s[i]);
        if (!started) {
            if (!(s[i] > 0) || !startsAt(yy))
                continue;
            started = true;
            g.PSet(x, yy, colour);
        } else {
            g.Line(px, py, x, yy, colour);
        }
        px = x;
        py = yy;
    }
}
