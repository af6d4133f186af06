#include "chart/paint.h"
#include "chart/colors.h"
#include "chart/geometry.h"
#include "chart/overlays.h"
#include "chart/sar.h"
#include "chart/skip.h"
#include "chart/styles.h"
#include "chart/subpanels.h"
#include "chartwin/Form2.h"
#include "chartwin/layout.h"
#include "core/barload.h"
#include "core/globals.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>

float gBarPitch = 0;
int16_t gBodyWidth = 0;
int16_t gBodyHalf = 0;
int16_t gFirstBar = 1;
float gPriceTop = 0;
float gPriceRange = 11;
float gPriceStep = 1;
float gPriceScale = 240;
float gVisRange = 1;
float gVolTop = 50;
float gVolStep = 10;
rt::ColorRef gBarColor = 0;
float gLastBarX = 0;

const QString kChartTypeNames[6] = {QStringLiteral("Ｋ線"),   QStringLiteral("寶塔線"), QStringLiteral("新三價線"),
                                    QStringLiteral("傻瓜線"), QStringLiteral("操盤線"), QStringLiteral("美國線")};

namespace {


void print(rt::TwipsCanvas& g, const CellText& t) {
    SetForeColor(t.colour, g);
    MoveToCell(t.row, t.col, g);
    g.Print(t.text);
}

// Chart type 0: candles and their volume boxes.
void drawCandles(rt::TwipsCanvas& g, const PriceScale& s) {
    const BarLayout L{gBarPitch, gBodyWidth, gBodyHalf, gFirstBar};
    for (int i = gFirstBar, n = 0; i <= gBarCount; ++i, ++n) {
        skipFailing([&] {
            const Candle c = candle(gBars[size_t(i)], n, L, s, gVolStep);
            gBarColor = c.rising ? gChartColors[1] : gChartColors[2];
            g.Line(c.xm, c.yH, c.xm, c.yO, gBarColor);
            g.Line(c.xm, c.yC, c.xm, c.yL, gBarColor);
            g.BoxFill(c.x1, c.yO, c.x2, c.yC, gBarColor);
            DrawBarMarks(g, i, c);
            g.BoxFill(c.x1, 4810, c.x2, c.volumeTop, gBarColor);
            gLastBarX = c.x2;
        });
    }
}

} // namespace

void DrawPriceLegend() {
    Form2& w = chartWindow();
    rt::TwipsCanvas& g = w.canvas();
    g.Cls();
    const bool bollinger = w.chkBOOL->isChecked();
    const int p = gPeriod >= 1 && gPeriod <= 3 ? gPeriod : 1;
    for (const CellText& t : priceLegend(bollinger, p))
        print(g, t);
    const int right = gPlotRight + 30;
    g.Box(gPlotLeft, 735, right, 4820, gChartColors[5]);
    g.Line(gPlotLeft, 3600, right, 3600, gChartColors[5]);
    for (int i = 0; i <= 11; ++i)
        g.Line(1110, 800 + 240 * i, right, 800 + 240 * i, gChartColors[6]);
    for (int i = 12; i <= 15; ++i)
        g.Line(1110, 980 + 240 * i, right, 980 + 240 * i, gChartColors[6]);
}

void PaintChart() {
    Form2& w = chartWindow();
    rt::TwipsCanvas& g = w.canvas();
    skipFailing([] { LoadStockBars(gCurCode); });
    if (gCurStock < 1)
        return;
    skipFailing(DrawPriceLegend);
    skipFailing([&] { w.Frame2[1]->hide(); });
    skipFailing([&] { w.focusStockBox(); });
    if (gBarCount <= 0) {
        SetForeColor(gChartColors[4], g);
        return;
    }

    skipFailing([&] {
        const BarLayout L = barLayout(gPlotWidth, gBarsShown, gBarCount, rt::twipsPerPixel());
        gBarPitch = L.pitch;
        gBodyWidth = L.bodyWidth;
        gBodyHalf = L.bodyHalf;
        gFirstBar = L.firstBar;
    });
    const ScreenRange r = screenRange(gBars.data(), gFirstBar, gBarCount, gBarsShown, gBars[0]);
    gBars[0].DealerNet = r.high;
    gBars[0].TrustNet = r.low;
    gVolTop = r.volume;
    gVisRange = r.high - r.low;
    if (gVisRange == 0)
        gVisRange = 1;

    skipFailing([&] {
        const QString letter = gPeriod == 1 ? QStringLiteral("日") : gPeriod == 2 ? QStringLiteral("週") : QStringLiteral("月");
        w.Label1[10]->setText(letter + u'.' + kChartTypeNames[gChartType >= 0 && gChartType <= 5 ? gChartType : 0]);
    });
    skipFailing([&] { DrawLegendValues(g); });
    if (w.chkK0000->isChecked())
        skipFailing([&] { DrawIndexOverlay(g); });

    const PriceScale s = priceScale(r.high, r.low);
    gPriceTop = s.top;
    gPriceRange = s.range;
    gPriceStep = s.step;
    gPriceScale = s.scale;
    gVolTop = volumeTop(gVolTop);
    gVolStep = gVolTop / 5;

    skipFailing([&] {
        SetForeColor(gChartColors[4], g);
        const auto prices = priceLabels(s);
        for (int v = 0; v <= 11; ++v) {
            MoveToRightCell(float(v) + 1.95f, g);
            g.Print(prices[size_t(v)]);
        }
        const auto volumes = volumeLabels(gVolTop, gVolStep);
        for (int v = 0; v <= 4; ++v) {
            MoveToRightCell(float(v) + 13.75f, g);
            g.Print(volumes[size_t(v)]);
        }
    });

    if (gChartType == 0) {
        drawCandles(g, s);
    } else {
        bool ended = false;
        skipFailing([&] { ended = DrawStyleBars(g); });
        if (ended)
            return;
    }
    skipFailing([&] { DrawAverageLines(g); });
    skipFailing(DrawSubPanels);
    skipFailing(DrawSAR);
    if (gDrawMode != 0) {
        gDrawMode = 0;
        gDrawClicks = 0;
        skipFailing([&] { w.endToolMode(); });
    }
    SetForeColor(gChartColors[4], g);
}
