/*
 * Paints the fixed parts of the chart and the candle style: the legend, frame and grids, the scale
 * labels, and the candles with their volume boxes and per-bar marks, all from the frame's layout
 * and scales.
 */
#include "chart/paint.h"
#include "chart/colors.h"
#include "chart/geometry.h"
#include "chart/overlays.h"
#include "chart/skip.h"

const QString kChartTypeNames[6] = {QStringLiteral("Ｋ線"),   QStringLiteral("寶塔線"), QStringLiteral("新三價線"),
                                    QStringLiteral("傻瓜線"), QStringLiteral("操盤線"), QStringLiteral("美國線")};

QString chartTypeLabel(int16_t period, int16_t chartType) {
    const QString letter = period == 1 ? QStringLiteral("日") : period == 2 ? QStringLiteral("週") : QStringLiteral("月");
    // Any period other than 1 or 2 reads as monthly; a chart type outside 0..5 falls back to the
    // first name.
    return letter + u'.' + kChartTypeNames[chartType >= 0 && chartType <= 5 ? chartType : 0];
}

void DrawPriceLegend(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    g.Cls();
    const int p = d.period >= 1 && d.period <= 3 ? d.period : 1;
    for (const CellText& t : priceLegend(d.bollinger, p, f.colours)) {
        SetForeColor(legendInk(t.colour, g.BackColor), g);
        MoveToCell(t.row, t.col, g);
        g.Print(t.text);
    }
    const rt::ColorRef* c = f.colours.chart;
    const int left = f.edges.plotLeft, right = f.edges.plotRight + 30;
    g.Box(left, 735, right, 4820, c[5]);
    // The frame spans 735..4820, with the 3600 line dividing price above from volume below; the
    // price grid has twelve lines from 800 to 3440 and the volume grid four from 3860 to 4580,
    // both 240 apart.
    g.Line(left, 3600, right, 3600, c[5]);
    for (int i = 0; i <= 11; ++i)
        g.Line(1110, 800 + 240 * i, right, 800 + 240 * i, c[6]);
    for (int i = 12; i <= 15; ++i)
        g.Line(1110, 980 + 240 * i, right, 980 + 240 * i, c[6]);
}

void DrawScaleLabels(rt::TwipsCanvas& g, const ChartData&, const ChartFrame& f) {
    SetForeColor(f.colours.chart[4], g);
    const auto prices = priceLabels(f.price);
    for (int v = 0; v <= 11; ++v) {
        MoveToRightCell(float(v) + 1.95f, f.edges.labelX, g);
        PrintFigure(prices[size_t(v)], f.edges.labelRight(), g, kMissingFigure);
    }
    const auto volumes = volumeLabels(f.volTop, f.volStep);
    for (int v = 0; v <= 4; ++v) {
        MoveToRightCell(float(v) + 13.75f, f.edges.labelX, g);
        PrintFigure(volumes[size_t(v)], f.edges.labelRight(), g, kMissingFigure);
    }
}

void DrawCandles(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    // A fresh BarMarks on each call lets the reference line be drawn once in every paint.
    BarMarks marks{6, true, true};
    for (int i = f.layout.firstBar, n = 0; i <= d.barCount; ++i, ++n) {
        skipFailing([&] {
            const Candle c = candle(d.bars[size_t(i)], n, f.layout, f.price, f.volStep);
            const rt::ColorRef colour = c.rising ? f.colours.chart[1] : f.colours.chart[2];
            if (c.priced) {
                g.Line(c.xm, c.yH, c.xm, c.yO, colour);
                g.Line(c.xm, c.yC, c.xm, c.yL, colour);
                g.BoxFill(c.x1, c.yO, c.x2, c.yC, colour);
            }
            // The marks come after the candle so they are drawn over it, and before the volume
            // box.
            marks.draw(g, d, f, i, c);
            if (c.hasVolume)
                g.BoxFill(c.x1, 4810, c.x2, c.volumeTop, colour);
        });
    }
}
