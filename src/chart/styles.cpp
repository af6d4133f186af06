#include "chart/styles.h"
#include "chart/geometry.h"
#include "chart/overlays.h"
#include "chart/paint.h"
#include "chart/skip.h"
#include "core/sound_figures.h"
#include "indicators/line_break.h"

namespace {

rt::ColorRef barColour(const ChartFrame& f, bool rising) { return f.colours.chart[rising ? 1 : 2]; }

// "美國線": a high-low bar with the open ticked left and the close right.
void DrawBarChart(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    BarMarks marks{6, true, true};
    for (int i = f.layout.firstBar, n = 0; i <= d.barCount; ++i, ++n) {
        skipFailing([&] {
            const Candle c = candle(d.bars[size_t(i)], n, f.layout, f.price, f.volStep);
            const rt::ColorRef colour = barColour(f, c.rising);
            if (c.priced) {
                g.Line(c.xm, c.yH, c.xm, c.yL, colour);
                g.BoxFill(c.x1, c.yO, c.xm, c.yO, colour);
                g.BoxFill(c.xm, c.yC, c.x2, c.yC, colour);
            }
            marks.draw(g, d, f, i, c);
            if (c.hasVolume)
                g.BoxFill(c.x1, 4810, c.x2, c.volumeTop, colour);
        });
    }
}

// "寶塔線": a box from the close before to the close.
void DrawTowerChart(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    BarMarks marks{4, false, false};
    for (int i = f.layout.firstBar, n = 0; i <= d.barCount; ++i, ++n) {
        skipFailing([&] {
            const Candle c = candle(d.bars[size_t(i)], n, f.layout, f.price, f.volStep);
            // The range record holds bar 1's own close: the first bar is flat.
            // So is a bar after a missing close, which has none to start from.
            int32_t yP = c.yC;
            const float before = d.bars[size_t(i - 1)].Close;
            if (soundFigure(before))
                skipFailing([&] { yP = priceY(before, f.price); });
            const rt::ColorRef colour = barColour(f, c.yC < yP);
            if (c.priced)
                g.BoxFill(c.x1, yP, c.x2, c.yC, colour);
            marks.draw(g, d, f, i, c);
            if (c.hasVolume)
                g.Box(c.x1, 4810, c.x2, c.volumeTop, colour);
        });
    }
}

// "傻瓜線" and "操盤線": candles of the bars as the load reworked them; the
// first rises with a close above its first average (or the upper band).
template <bool AgainstAverage>
void DrawReworkedCandles(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    BarMarks marks{4, true, false};
    const ind::Series& average = d.bollinger ? d.band.upper : d.priceMA[1];
    for (int i = f.layout.firstBar, n = 0; i <= d.barCount; ++i, ++n) {
        skipFailing([&] {
            const BarRecord& b = d.bars[size_t(i)];
            const Candle c = candle(b, n, f.layout, f.price, f.volStep);
            const bool rising = AgainstAverage ? b.Close > average.valueOr(i, 0) : c.rising;
            const rt::ColorRef colour = barColour(f, rising);
            if (c.priced) {
                g.Line(c.xm, c.yH, c.xm, c.yC, colour);
                g.Line(c.xm, c.yO, c.xm, c.yL, colour);
                g.BoxFill(c.x1, c.yO, c.x2, c.yC, colour);
            }
            marks.draw(g, d, f, i, c);
            if (c.hasVolume)
                g.Box(c.x1, 4810, c.x2, c.volumeTop, colour);
        });
    }
}

// "新三價線" over the lines of lineBreakChart: a box from the line's start to
// its close, up lines rising; then the lines' date axis.
void DrawLineBreak(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    for (int i = f.layout.firstBar, n = 0; i <= d.barCount; ++i, ++n) {
        skipFailing([&] {
            const BarRecord& b = d.bars[size_t(i)];
            const Candle c = candle(b, n, f.layout, f.price, f.volStep);
            const bool up = b.Close == b.High && b.Close != b.Low;
            const rt::ColorRef colour = barColour(f, up);
            // A line stands on its close, top and bottom alone (the bar it
            // copies may lack an open); its volume box on its volume.
            skipFailing([&] {
                const int32_t yStart = priceY(up ? b.Low : b.High, f.price), yC = priceY(b.Close, f.price);
                g.BoxFill(c.x1, yStart, c.x2, yC, colour);
            });
            if (c.hasVolume)
                g.Box(c.x1, 4810, c.x2, c.volumeTop, colour);
        });
    }
    SetForeColor(legendInk(rt::QBColor(14), g.BackColor), g);
    // Lines of neighbouring months stand a slot apart.
    const auto marks = dateMarks(d.bars.data(), f.layout.firstBar, d.barCount, d.period >= 3 ? 2 : 1);
    const auto width = [&g](const QString& t) { return g.TextWidth(t); };
    for (const PlacedMark& m : placeDateMarks(marks, f.layout.pitch, width, f.edges.plotRight)) {
        g.CurrentX = m.x;
        g.CurrentY = 4900;
        g.Print(m.text);
    }
}

} // namespace

const ChartStyle& chartStyle(int16_t type) {
    static const ChartStyle kStyles[6] = {
        {QStringLiteral("Ｋ線"), DrawCandles, false},
        {QStringLiteral("寶塔線"), DrawTowerChart, false},
        {QStringLiteral("新三價線"), DrawLineBreak, true},
        {QStringLiteral("傻瓜線"), DrawReworkedCandles<true>, false},
        {QStringLiteral("操盤線"), DrawReworkedCandles<false>, false},
        {QStringLiteral("美國線"), DrawBarChart, false},
    };
    return kStyles[type >= 0 && type <= 5 ? type : 0];
}

bool DrawStyleBars(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, int16_t chartType) {
    const ChartStyle& s = chartStyle(chartType);
    s.paint(g, d, f);
    return s.endsRepaint;
}

ChartData lineBreakChart(const ChartData& d) {
    ChartData lines;
    lines.stock = d.stock;
    lines.period = d.period;
    lines.info = d.info;
    lines.marginBase = d.marginBase;
    lines.turnoverBase = d.turnoverBase;
    lines.damagedFile = d.damagedFile;
    ind::LineBreak lb = ind::threeLineBreak(d.span());
    lines.barCount = int16_t(lb.count);
    lines.bars = std::move(lb.table);
    checkBars(lines);
    const int n = lines.barCount;
    for (ind::Series& s : lines.priceMA)
        s = ind::Series(n);
    for (ind::Series& s : lines.volumeMA)
        s = ind::Series(n);
    lines.band = {ind::Series(n), ind::Series(n), ind::Series(n)};
    lines.pressure = ind::Series(n);
    lines.support = ind::Series(n);
    return lines;
}
