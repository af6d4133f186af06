/*
 * Checks the bottom-panel painters: the scale-top rules, each panel kind's readout patterns in
 * gPanelText and values in gIndVal, the RSI difference, and optional renders to look at. Every
 * paint is preceded by DrawPanelFrame, and kinds are reached through panelPainter. Panels write
 * into shared gIndVal rows, so each draw overwrites what the one before left.
 */
#include "chart/paint.h"
#include "chart/overlays.h"
#include "chart/sar.h"
#include "chart/styles.h"
#include "chart/subpanels.h"
#include "chart/switch_panels.h"
#include "paint_fixture.h"

#include <cmath>

using PanelTest = PaintTest;

// Each rule lifts the largest value to its next step: margin 1200 gives 1500 but 1300 gives 2000.
// An exact step stays for ratio (4.5 to 5) and turnover (2.5), while lots move on from 5 to 10.
TEST(PanelScales, TopsOfTheKindsGrowingFromZero) {
    struct Case {
        double (*rule)(double);
        double largest, top;
    } cases[] = {
        {marginScaleTop, 0, 1000},    {marginScaleTop, 999, 1000},  {marginScaleTop, 1200, 1500},
        {marginScaleTop, 1300, 2000}, {ratioScaleTop, 0, 5},        {ratioScaleTop, 4.5, 5},
        {ratioScaleTop, 4.6, 10},     {turnoverScaleTop, 2.5, 2.5}, {turnoverScaleTop, 2.6, 5},
        {lotsScaleTop, 4.9, 5},       {lotsScaleTop, 5, 10},        {lotsScaleTop, 12, 15},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.rule(c.largest), c.top) << c.largest;
}

// Every kind over an ordinary stock and over stocks that leave nothing to
// compute: each keeps its readout patterns and its values finite.
TEST_F(PanelTest, EveryKindPaintsAndSetsItsReadout) {
    std::vector<Ohlc> bars;
    for (int i = 0; i < 120; ++i) {
        const float c = 50 + 5 * std::sin(float(i) / 7);
        bars.push_back({c - 0.3f, c + 1, c - 1, c, 1000 + float(i % 9) * 100});
    }
    ChartData d = chart(bars);
    for (int i = 1; i <= d.barCount; ++i) {
        BarRecord& b = d.bars[size_t(i)];
        b.Trades = 200;
        b.MarginBal = 1200;
        b.ShortBal = float(i % 5) * 10;
        b.ForeignHold = 5000 + float(i);
        b.ForeignPct = 12.5f;
        b.DayTradeVol = 100;
    }
    // The margin and turnover bases derive from the stock's margin ceiling and capital, as the
    // panels divide by them.
    d.info.setCapital(10);
    d.marginBase = float(d.info.MarginCeiling) / 100;
    d.turnoverBase = d.info.Capital * 100;
    // Seven spaces mark a pattern slot left without a readout.
    const QString blank = "       ";
    struct Case {
        int16_t kind;
        QString p[5];
    } cases[] = {
        {1, {"0", "0", "0.00 \\%", "0.00 \\%", "0.00 \\%"}},
        {2, {blank, blank, "0", "0.00 \\%", "0"}},
        {3, {blank, blank, " 0.00", " 0.00", " 0.00"}},
        {4, {blank, "0.00", "0.00", "0.00", "0.00"}},
        {5, {blank, blank, "0.00", "0.00", blank}},
        {6, {blank, blank, "##0.00", "##0.00", "##0.00"}},
        {7, {blank, blank, "0.00", "0.00", blank}}, // the third period is 0
        {8, {blank, blank, "0", "0", "0.00 \\%"}},
        {9, {blank, blank, blank, "0.00 \\%", blank}},
        {10, {blank, blank, "0.00", "0.00", blank}},
        {11, {blank, blank, "0.00", "0.00", blank}},
        {12, {blank, blank, "0", "0", "0.00"}},
    };
    const ChartFrame f = frame(d, 100);
    for (const Case& c : cases) {
        g.Cls();
        DrawPanelFrame(g, d, f);
        panelPainter(c.kind)(g, d, f);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(gPanelText[k + 1], c.p[k]) << "kind " << c.kind << " pattern " << k + 1;
        // More than 20 pixels must be painted in the panel rows, 5140 to 6320.
        EXPECT_GT(painted(1151, 5140, edges.plotRight, 6320), 20) << "kind " << c.kind;
    }
    // Worked readout values of the newest bar.
    DrawPanelFrame(g, d, f);
    DrawMarginPanel(g, d, f);
    // For bar 120 the margin panel puts the balance of 1200 in row 12 and 1200 over marginBase in
    // row 9.
    EXPECT_FLOAT_EQ(gIndVal[12][120], 1200);
    EXPECT_FLOAT_EQ(gIndVal[9][120], 1200 / d.marginBase);
    // Bar 120's short balance is (120 % 5) * 10 = 0.
    EXPECT_FLOAT_EQ(gIndVal[10][120], 0); // 120 % 5 == 0: no short balance
    // The volume panel overwrites row 10 with volume over the 200 trades.
    DrawVolumeTradesPanel(g, d, f);
    EXPECT_FLOAT_EQ(gIndVal[10][120], d.bars[120].Volume / 200);

    // Periods of 0, below 0 or beyond the bars, and stocks of 1 or 2 bars or
    // flat prices: nothing throws and no value is left non-finite.
    for (int16_t* row : {gOscPeriods[1], gMacdPeriods[1], gMomPeriods[1]})
        for (int k = 0; k < 6; ++k)
            row[k] = int16_t(k % 3 == 0 ? 0 : k % 3 == 1 ? -4 : 600);
    // The stock above, one bar, two bars and five flat closes.
    for (const ChartData& odd : {d, closes({7}), closes({7, 7}), closes({5, 5, 5, 5, 5})}) {
        const ChartFrame of = frame(odd, 0);
        for (int16_t kind = 1; kind <= 12; ++kind) {
            DrawPanelFrame(g, odd, of);
            EXPECT_NO_THROW(panelPainter(kind)(g, odd, of)) << kind;
            // Rows 8 to 12, every bar up to gMaxBars.
            for (int row = 8; row <= 12; ++row)
                for (int i = 0; i <= gMaxBars; ++i)
                    ASSERT_TRUE(std::isfinite(gIndVal[row][i])) << kind << " row " << row << " bar " << i;
        }
    }
}

// The RSI panel's difference starts at the second period + 2, whichever
// period is longer; before the first line starts it is minus the second.
TEST_F(PanelTest, RsiDifferenceFromTheSecondPeriod) {
    std::vector<Ohlc> bars;
    for (int i = 0; i < 60; ++i) {
        const float c = 50 + 5 * std::sin(float(i) / 3);
        bars.push_back({c, c + 1, c - 1, c, 1000});
    }
    const ChartData d = chart(bars);
    const ChartFrame f = frame(d, 100);
    struct Case {
        int16_t p1, p2;
    } cases[] = {{6, 12}, {12, 6}, {9, 9}};
    for (const Case& c : cases) {
        gOscPeriods[1][0] = c.p1;
        gOscPeriods[1][1] = c.p2;
        DrawPanelFrame(g, d, f);
        DrawRSIPanel(g, d, f);
        // The bar at the second period + 1 has no difference yet. With 12/6, bars 8 to 13 come
        // before the first line starts at 14, so their difference is minus row 9.
        EXPECT_FLOAT_EQ(gIndVal[10][c.p2 + 1], 0) << c.p1 << "/" << c.p2;
        for (int j = c.p2 + 2; j <= d.barCount; ++j) {
            ASSERT_GT(gIndVal[9][j], 0) << j;
            const float first = j >= c.p1 + 2 ? gIndVal[8][j] : 0.0f;
            EXPECT_FLOAT_EQ(gIndVal[10][j], first - gIndVal[9][j]) << c.p1 << "/" << c.p2 << " bar " << j;
        }
    }
}

// Renders of every style and panel kind for looking at by eye; written only
// when LUNVARA_RENDER_DIR names a folder.
TEST_F(PanelTest, RendersForInspection) {
    // Skipped unless the variable names a folder.
    const QByteArray dir = qgetenv("LUNVARA_RENDER_DIR");
    if (dir.isEmpty())
        GTEST_SKIP();
    std::vector<Ohlc> bars;
    float c = 60;
    for (int i = 0; i < 200; ++i) {
        const float o = c;
        // Closes wander but never below 10.
        c = std::max(10.0f, c + 2.2f * std::sin(float(i) * 0.37f) + 0.9f * std::cos(float(i) * 1.3f));
        bars.push_back({o, std::max(o, c) + 0.8f, std::min(o, c) - 0.8f, c, 800 + 600 * std::fabs(std::sin(float(i)))});
    }
    gSarParams[1][2] = 10;
    for (int16_t style = 0; style <= 5; ++style) {
        ChartData d = chart(bars, ChartOptions{false, false, style, false});
        for (int i = 1; i <= d.barCount; ++i) {
            BarRecord& b = d.bars[size_t(i)];
            b.Trades = 300;
            b.MarginBal = 3000 + 10 * float(i);
            b.ShortBal = 200 + float(i % 17) * 20;
            b.ForeignHold = 9000 + 40 * float(i);
            b.DayTradeVol = b.Volume / 4;
        }
        d.info.setCapital(30);
        d.marginBase = float(d.info.MarginCeiling) / 100;
        d.turnoverBase = d.info.Capital * 100;
        // Style 2 paints line-break data, so the data is converted before framing.
        if (style == 2)
            d = lineBreakChart(d);
        ChartFrame f = frame(d, 120);
        g.Cls();
        DrawPriceLegend(g, d, f);
        DrawLegendValues(g, d, f);
        DrawScaleLabels(g, d, f);
        const bool ended = DrawStyleBars(g, d, f, style);
        // Averages and SAR follow only when the style did not end the repaint.
        if (!ended) {
            DrawAverageLines(g, d, f);
            DrawSAR(g, d, f);
        }
        // Every panel kind is rendered only under style 0; other styles only kind 1.
        for (int16_t kind = 1; kind <= (style == 0 ? 12 : 1); ++kind) {
            DrawPanelFrame(g, d, f);
            panelPainter(kind)(g, d, f);
            // Only the top 1920 by 440 pixels are saved, one file per style and kind.
            g.image().copy(0, 0, 1920, 440).save(QString::fromUtf8(dir) + QStringLiteral("/style%1_kind%2.png").arg(style).arg(kind));
        }
    }
}
