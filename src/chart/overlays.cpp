/*
 * Draws the overlays of a full repaint from a ChartData, using the frame's scales, layout and
 * colours. valueMissing feeds legendFigure, and the legend's value lambda uses that to print the
 * newest bar's figures or a dash. The index overlay and the average lines walk the bars on screen
 * from the layout's first bar, counting slots from 0 so that x stays aligned across skipped bars.
 * BarMarks keeps referenceDrawn between calls, so one instance serves a whole pass over the bars.
 */
#include "chart/overlays.h"
#include "chart/colors.h"
#include "core/globals.h"
#include "core/sound_figures.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <algorithm>

// A sound value, or a bar before the series' first value, is never missing; otherwise the value is
// missing only if the first damaged bar, searched up to i capped at the bar count, comes at or
// before i.
bool valueMissing(const ChartData& d, const ind::Series& s, int i) {
    if (ind::soundValue(s, i) || s.first() > i)
        return false;
    return firstUnsoundBar(d.bars.data(), std::min<int>(i, d.barCount)) <= i;
}

QString legendFigure(const ChartData& d, const ind::Series& s, int i, QStringView pattern) {
    if (valueMissing(d, s, i))
        return kMissingFigure;
    return s.has(i) ? rt::Format(s[i], pattern) : QString();
}

void DrawLegendValues(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const rt::ColorRef* c = f.colours.chart;
    const int last = d.barCount;
    SetForeColor(c[4], g);
    MoveToCell(1, 1.4f, g);
    g.Print(d.info.name());
    MoveToCell(4, 2, g);
    // Capital is shown to one decimal with its unit after it, right-aligned at the panel row's
    // right edge.
    PrintFigure(rt::Format(d.info.Capital, u"0.0") + QStringLiteral(" 億"), panelRowRight(f.edges.plotLeft), g, kMissingFigure);
    // A value the newest bar has none of yet is left out; one that could
    // not be formed reads as a dash.
    const auto value = [&](float row, float col, const ind::Series& s, QStringView pattern, double right) {
        const QString text = legendFigure(d, s, last, pattern);
        if (text.isEmpty())
            return;
        MoveToCell(row, col, g);
        PrintFigure(text, right, g, kMissingFigure);
    };
    // Rows 15 to 18 hold the four volume averages: row 15 shows volumeMA[1] and row 18 shows
    // volumeMA[4].
    for (int row = 15; row <= 18; ++row)
        value(float(row), 3.2f, d.volumeMA[row - 14], u"######", kVolumeAverageBoxRight);
    SetForeColor(c[2], g);
    MoveToCell(2, 1.2f, g);
    // A market number above 3 shows the name at entry 0.
    g.Print(d.code() + u' ' + gMarketNames[d.info.Market <= 3 ? d.info.Market : 0]);
    value(5, 3.8f, d.pressure, u"0.00", kPressureBoxRight);
    SetForeColor(c[1], g);
    value(6, 3.8f, d.support, u"0.00", kPressureBoxRight);
}

void DrawIndexOverlay(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    // Bars run from 0 to barCount inclusive, so the index needs barCount + 1 entries.
    if (d.indexBars.size() < size_t(d.barCount) + 1)
        return;
    // The index's own range on screen, from its first bar that has one: a
    // fixed start value would cap an index that trades above it.
    bool any = false;
    float hi = 0, lo = 0;
    for (int i = f.layout.firstBar; i <= d.barCount; ++i) {
        const BarRecord& b = d.indexBars[size_t(i)];
        if (!soundPrices(b))
            continue; // a damaged index bar has no part in the scale
        if (b.High > hi)
            hi = b.High;
        // hi starts at 0 and only grows; lo is the smallest positive low seen, so a bar without a
        // low never sets it.
        if (b.Low > 0 && (!any || b.Low < lo)) {
            lo = b.Low;
            any = true;
        }
    }
    if (!any)
        return;
    const PriceScale s = priceScale(hi, lo);
    const rt::ColorRef colour = rt::QBColor(6);
    g.DrawStyle = 0;
    g.DrawWidth = 3;
    bool started = false;
    double px = 0, py = 0;
    for (int i = f.layout.firstBar, n = 0; i <= d.barCount; ++i, ++n) {
        const float close = d.indexBars[size_t(i)].Close;
        if (!(close > 0) || !soundFigure(close))
            continue;
        const double x = slotLeft(n, f.layout.pitch) + f.layout.bodyHalf;
        const double y = priceYReal(close, s);
        if (!started) {
            // Only the starting point must lie inside the price area (735..3600); later closes are
            // joined wherever they fall, and bars without a close are bridged.
            if (!(y > 735 && y < 3600))
                continue;
            started = true;
            g.PSet(x, y, colour);
        } else {
            g.Line(px, py, x, y, colour);
        }
        px = x;
        py = y;
    }
    g.DrawWidth = 1;
}

void BarMarks::draw(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, int i, const Candle& c) {
    const BarRecord& b = d.bars[size_t(i)];
    if (referenceLine && !referenceDrawn && !f.referenceDate.isEmpty() && b.holdsDate()) {
        const QString date = rt::Format(b.Year, u"000") + rt::Format(b.Month, u"00") + rt::Format(b.Day, u"00");
        if (date > f.referenceDate) {
            g.DrawStyle = 2;
            g.Line(c.x1 - 15, 800, c.x1 - 15, 4810, rt::QBColor(7));
            g.DrawStyle = 0;
            referenceDrawn = true;
        }
    }
    // back counts the bars from i to the newest inclusive: with 100 bars, bar 81 gives 20, so the
    // average of period 20 marks it.
    const int back = d.barCount - i + 1;
    // The highest-numbered matching average wins, and the break keeps it to one marker per bar.
    for (int k = std::min(fromAverage, 6); k >= 1; --k) {
        if (d.maPeriods[k] != back)
            continue;
        const rt::ColorRef colour = gMAColors[k - 1];
        if (fullForm && c.priced)
            g.Line(f.edges.plotRight, c.yC, f.edges.plotRight + 90, c.yC, colour);
        g.Line(c.xm, 3530, c.xm, 3670, colour);
        g.BoxFill(c.xm - 15, 3580, c.xm + 15, 3620, colour);
        if (fullForm && gKodi == 1) {
            g.DrawStyle = 2;
            g.Line(c.xm, 800, c.xm, 4810, colour);
            g.DrawStyle = 0;
        }
        break;
    }
}

void DrawAverageLines(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const int p = d.period >= 1 && d.period <= 3 ? d.period : 1;
    const BarLayout& L = f.layout;
    auto priceAt = [&](float v) { return priceYReal(v, f.price); };
    auto inPriceArea = [](double y) { return y > 735 && y < 3600; };
    if (!d.bollinger) {
        g.DrawStyle = 0;
        // Slots 0..5 of gMAPeriods are the price averages and slots 6..9 the volume averages; a
        // period below 1 leaves that line out.
        for (int k = 1; k <= 6; ++k)
            if (gMAPeriods[p][k - 1] >= 1)
                drawSeriesLine(g, d.priceMA[k], L.firstBar, d.barCount, L, gMAColors[k - 1], priceAt, inPriceArea);
    } else {
        g.DrawStyle = 2;
        const ind::Series* band[3] = {&d.band.upper, &d.band.middle, &d.band.lower};
        for (int k = 0; k < 3; ++k)
            drawSeriesLine(g, *band[k], L.firstBar, d.barCount, L, gMAColors[k], priceAt, inPriceArea);
    }
    g.DrawStyle = 0;
    // Each volume step is 240 twips above the 4810 base: with volStep 1000, a value of 2500 sits
    // at 4810 - 600 = 4210.
    auto volumeAt = [&](float v) { return 4810 - rt::roundHalfEven(double(v) * 240 / f.volStep); };
    for (int k = 1; k <= 4; ++k)
        if (gMAPeriods[p][k + 5] >= 1)
            drawSeriesLine(g, d.volumeMA[k], L.firstBar, d.barCount, L, gMAColors[k + 5], volumeAt,
                           [](double y) { return y > 3600; });
}
