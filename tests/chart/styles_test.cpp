/*
 * Checks the price-chart styles, the style table, the index overlay and the SAR circles by reading
 * pixels back from the fixture's canvas. Each test builds bars, frames them, sets the globals the
 * painters read (average periods and colours, gKodi, the SAR period) before painting, then probes
 * points taken from candle geometry through bar(). Positions are in twips, 15 to a pixel, so
 * offsets of 15, 30 or 60 reach one, two or four pixels in.
 */
#include "chart/geometry.h"
#include "chart/overlays.h"
#include "chart/paint.h"
#include "chart/sar.h"
#include "chart/styles.h"
#include "paint_fixture.h"

namespace {

using StyleTest = PaintTest;

// Geometry of bar i, counted from 1 as d.bars is; the slot passed on is i less the frame's first
// bar.
Candle bar(const ChartData& d, const ChartFrame& f, int i) {
    return candle(d.bars[size_t(i)], i - f.layout.firstBar, f.layout, f.price, f.volStep);
}

} // namespace

// Style 9 lies outside the table and gets style 0's entry.
TEST_F(StyleTest, TableNamesEveryStyle) {
    for (int16_t t = 0; t <= 5; ++t) {
        EXPECT_EQ(chartStyle(t).name, kChartTypeNames[t]);
        EXPECT_EQ(chartStyle(t).endsRepaint, t == 2) << t;
    }
    EXPECT_EQ(chartStyle(9).name, kChartTypeNames[0]);
}

// Style 1 runs each bar from the close before to its own: 10 to 12 rises, 12 to 11 falls, and 11
// to 11 counts as falling. DrawStyleBars returns false, so a repaint goes on to the averages and
// SAR.
TEST_F(StyleTest, TowerRunsFromTheCloseBefore) {
    const ChartData d = closes({10, 12, 11, 11});
    const ChartFrame f = frame(d);
    EXPECT_FALSE(DrawStyleBars(g, d, f, 1));
    const rt::ColorRef rising = colours.chart[1], falling = colours.chart[2];
    const Candle c1 = bar(d, f, 1), c2 = bar(d, f, 2), c3 = bar(d, f, 3), c4 = bar(d, f, 4);
    EXPECT_EQ(at(c1.x1 + 30, c1.yC), falling); // the first bar is flat at its close
    // With no close before it, bar 1 has no height: four pixels above its close is background.
    EXPECT_EQ(at(c1.x1 + 30, c1.yC - 60), colours.chart[0]);
    EXPECT_EQ(at(c2.xm, (c1.yC + c2.yC) / 2.0), rising);
    EXPECT_EQ(at(c3.xm, (c2.yC + c3.yC) / 2.0), falling);
    EXPECT_EQ(at(c4.xm, c4.yC), falling); // an unchanged close falls
    // Volume boxes are outlines.
    EXPECT_EQ(at(c2.x1, 4800), rising);
    // The box's left edge has the bar's colour, but a point inside it is background.
    EXPECT_EQ(at(c2.xm, 4700), colours.chart[0]);
}

// On the rising first bar (open 10, close 11), the open tick shows one pixel inside the left edge
// only, the close tick inside the right edge only.
TEST_F(StyleTest, BarChartTicksOpenLeftAndCloseRight) {
    const ChartData d = chart({{10, 12, 8, 11}, {11, 12, 9, 10}});
    const ChartFrame f = frame(d);
    DrawStyleBars(g, d, f, 5);
    const Candle c = bar(d, f, 1);
    const rt::ColorRef rising = colours.chart[1];
    EXPECT_EQ(at(c.x1 + 15, c.yO), rising);
    EXPECT_NE(at(c.x2 - 15, c.yO), rising);
    EXPECT_EQ(at(c.x2 - 15, c.yC), rising);
    EXPECT_NE(at(c.x1 + 15, c.yC), rising);
    EXPECT_EQ(at(c.xm, (c.yH + c.yL) / 2.0), rising);
    // Unlike style 1, this style fills the volume box.
    EXPECT_EQ(at(c.xm, 4700), rising); // filled volume box
}

TEST_F(StyleTest, FoolsLineRisesAgainstTheFirstAverage) {
    // A 3-bar first average gives bars 3 and 4 a value to compare against.
    gMAPeriods[1][0] = 3;
    const ChartData d = chart({{10, 10.5f, 9.5f, 10}, {10, 10.5f, 9.5f, 10}, {12, 12.5f, 8, 9}, {9, 13, 9, 12.8f}});
    const ChartFrame f = frame(d);
    DrawStyleBars(g, d, f, 3);
    // Bar 1 has no average yet and rises; later bars compare their
    // reworked close with the average.
    const rt::ColorRef rising = colours.chart[1], falling = colours.chart[2];
    for (int i = 1; i <= 4; ++i) {
        // Bars 1 and 2 rise whatever their close; later bars rise only when their close in d.bars
        // is above priceMA[1].
        const bool up = i < 3 || d.bars[size_t(i)].Close > d.priceMA[1][i];
        const Candle c = bar(d, f, i);
        EXPECT_EQ(at(c.x1, 4800), up ? rising : falling) << i;
    }
}

TEST_F(StyleTest, LineBreakShowsItsNewestLinesOnTheirOwnScale) {
    ChartData lines = lineBreakChart(closes({10, 11, 12, 11, 9}));
    ASSERT_EQ(lines.barCount, 3);
    ChartFrame f = frame(lines);
    // Style 2 ends the repaint and rescales the frame to the lines, which is why f is not const:
    // its top becomes 12, the highest line end.
    EXPECT_TRUE(DrawStyleBars(g, lines, f, 2));
    EXPECT_EQ(f.price.top, 12);
    EXPECT_EQ(at(bar(lines, f, 1).xm, priceY(10.5f, f.price)), colours.chart[1]);
    EXPECT_EQ(at(bar(lines, f, 3).xm, priceY(10, f.price)), colours.chart[2]);
    EXPECT_EQ(lineBreakChart(closes({7, 7, 7})).barCount, 0);

    // A long climb makes far more lines than the screen holds: the newest
    // fill the plot, scaled to themselves, and nothing runs past its edge.
    std::vector<float> climb;
    // Each close is 10 + i, except every seventh, 10 + i / 2, which dips below the one before.
    for (int i = 0; i < 300; ++i)
        climb.push_back(10 + float(i) * (i % 7 == 6 ? 0.5f : 1));
    lines = lineBreakChart(closes(climb));
    ASSERT_GT(lines.barCount, 60);
    g.Cls();
    // With 60 bars in view the frame starts 59 lines before the last.
    f = frame(lines, 60);
    DrawStyleBars(g, lines, f, 2);
    EXPECT_EQ(f.layout.firstBar, lines.barCount - 59);
    for (int i = f.layout.firstBar; i <= lines.barCount; ++i) {
        const Candle c = bar(lines, f, i);
        // Rows 800 to 3440 are the price plot's.
        ASSERT_GE(c.yH, 800) << i;
        ASSERT_LE(c.yL, 3440) << i;
    }
    // Four pixels right of the plot, over prices and volumes, neither bar colour appears.
    const int right = edges.plotRight + 60;
    EXPECT_EQ(count(colours.chart[1], right, 800, right + 3000, 4810) + count(colours.chart[2], right, 800, right + 3000, 4810),
              0);
    // The date axis labels the lines on screen.
    EXPECT_GT(painted(1151, 4900, 1151 + 600, 5100), 0);
}

TEST_F(StyleTest, DeductionMarkersAndTheReferenceLine) {
    std::vector<float> cs;
    for (int i = 0; i < 30; ++i)
        cs.push_back(20 + float(i % 3));
    // Periods 5, 10, 10 and 40 over 30 bars; colour 14 differs from both bar colours.
    int16_t* ma = gMAPeriods[1];
    ma[0] = 5;
    ma[1] = 10;
    ma[2] = 10;
    ma[3] = 40;
    gMAColors[0] = rt::QBColor(14); // apart from the bars' colours
    gMAColors[1] = rt::QBColor(13);
    gMAColors[2] = rt::QBColor(11);
    for (int kodi : {1, 0}) {
        gKodi = int16_t(kodi);
        g.Cls();
        const ChartData d = closes(cs);
        ChartFrame f = frame(d);
        f.referenceDate = "1120305";
        DrawStyleBars(g, d, f, 0);
        // A marker sits under the bar its period counts back from the last, inclusive: 30 - 5 + 1
        // = 26 and 30 - 10 + 1 = 21.
        const Candle five = bar(d, f, 26), ten = bar(d, f, 21);
        EXPECT_EQ(at(five.xm, 3600), rt::QBColor(14));
        EXPECT_EQ(at(ten.xm, 3600), rt::QBColor(11)) << "the higher-numbered of two equal periods";
        // Colour 13, the first 10-bar average's, appears nowhere in the marker strip.
        EXPECT_EQ(count(rt::QBColor(13), 1100, 3530, edges.plotRight, 3670), 0);
        EXPECT_EQ(at(edges.plotRight + 45, five.yC), rt::QBColor(14)); // tick right of the plot
        // Only with gKodi set does the marker's column carry a dotted line through the price plot;
        // the tick shows either way.
        const int dotted = count(rt::QBColor(14), five.xm, 800, five.xm, 3440);
        if (kodi)
            EXPECT_GT(dotted, 10);
        else
            EXPECT_EQ(dotted, 0);
        // The line stands left of bar 6, the first dated after 5 March.
        const Candle six = bar(d, f, 6);
        EXPECT_GT(count(rt::QBColor(7), six.x1 - 15, 800, six.x1 - 15, 4810), 20);
        EXPECT_EQ(count(rt::QBColor(7), bar(d, f, 7).x1 - 15, 800, bar(d, f, 7).x1 - 15, 4810), 0);
    }
    // The tower's short form has no tick and no dotted line.
    gKodi = 1;
    g.Cls();
    const ChartData d = closes(cs);
    const ChartFrame f = frame(d);
    DrawStyleBars(g, d, f, 1);
    const Candle five = bar(d, f, 26);
    EXPECT_EQ(at(five.xm, 3600), rt::QBColor(14));
    EXPECT_NE(at(edges.plotRight + 45, five.yC), rt::QBColor(14));
    EXPECT_LT(count(rt::QBColor(14), five.xm, 800, five.xm, 3440), 3);
}

TEST_F(StyleTest, IndexOverlayOnItsOwnScale) {
    ChartData d = closes({10, 11, 12, 13});
    // Index bars are numbered like d.bars, leaving slot 0 unused; a close of 0 marks a bar with no
    // index value.
    d.indexBars.resize(5);
    const float index[5] = {0, 31000, 0, 31500, 32000}; // bar 2 has no index bar
    for (int i = 1; i <= 4; ++i) {
        d.indexBars[size_t(i)].Close = index[i];
        d.indexBars[size_t(i)].High = index[i] + 100;
        d.indexBars[size_t(i)].Low = index[i] > 0 ? index[i] - 100 : 0;
    }
    const ChartFrame f = frame(d);
    DrawIndexOverlay(g, d, f);
    const rt::ColorRef line = rt::QBColor(6);
    // From bar 1 (its low is the band's bottom) straight over bar 2 to bar 3.
    const PriceScale s = priceScale(32100, 30900);
    EXPECT_EQ(at(bar(d, f, 1).xm, priceY(31000, s)), line);
    EXPECT_EQ(at(bar(d, f, 4).xm, priceY(32000, s)), line);
    // The line crosses bar 2's column at 31250, midway between its ends.
    EXPECT_EQ(count(line, bar(d, f, 2).xm, 800, bar(d, f, 2).xm, priceY(31300, s) - 60), 0);
}

TEST_F(StyleTest, SarCirclesAndLog) {
    const ChartData d = chart({{9, 10, 8, 9},
                               {10, 11, 9, 10.5f},
                               {11, 12, 10, 11.5f},
                               {12, 13, 11, 12.5f},
                               {12, 12, 9, 9.5f},
                               {9, 10, 8, 8.5f},
                               {8, 9, 7, 7.5f},
                               {10, 12, 10, 11.9f}});
    const ChartFrame f = frame(d);
    // Periods of 0, -1, 8 and 9 over these 8 bars give no walk and draw nothing.
    for (int n : {0, -1, 8, 9}) {
        gSarParams[1][2] = float(n);
        EXPECT_FALSE(DrawSAR(g, d, f)) << n;
    }
    EXPECT_EQ(count(rt::QBColor(9), 1100, 735, edges.plotRight, 3600), 0);
    gSarParams[1][2] = 2;
    const auto walk = DrawSAR(g, d, f);
    ASSERT_TRUE(walk);
    const QStringList log = ind::sarLog(*walk);
    EXPECT_EQ(log.size(), 10);
    EXPECT_EQ(log.front(), "02:8 U");
    // A circle of radius 20 around the level of bar 6 (12, a new fall).
    const Candle c6 = bar(d, f, 6);
    EXPECT_GT(count(rt::QBColor(9), c6.xm - 30, priceY(12, f.price) - 30, c6.xm + 30, priceY(12, f.price) + 30), 0);
    EXPECT_EQ(count(rt::QBColor(9), bar(d, f, 1).x1, 735, bar(d, f, 1).x2, 3600), 0); // bar 1 has no level
}
