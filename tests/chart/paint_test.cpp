/*
 * Tests chart painting end to end: bars written to the store are drawn by PaintChart, and pixels
 * on the window canvas are checked against candle geometry rebuilt from the globals the paint
 * leaves behind (pitch, body width, first bar, price and volume scales). Sub-panel drawing goes
 * through drawSubPanelsWith with recording picture painters, to show that each one runs with its
 * slot from gPanelOrder even when another raises or throws. Further tests cover the background
 * button's scheme switch, the colour scheme tables and text cell positions.
 */
#include "chart/colors.h"
#include "chart/geometry.h"
#include "chart/paint.h"
#include "chart/subpanels.h"
#include "chartwin/chart_fixture.h"
#include "runtime/error.h"

#include <QLabel>

namespace {

// Bars rising on even days and falling on odd ones, volumes growing.
std::vector<BarRecord> zigzag(int count, int endKey, float base) {
    auto bars = makeDailyBars(count, endKey, base, 0.1f);
    for (size_t i = 0; i < bars.size(); ++i) {
        BarRecord& b = bars[i];
        const float c = b.Close;
        // Even indexes open one point below the close and rise, odd ones open above and fall; once
        // loaded, bars[i] sits in slot i + 1, which is why the check below expects rising on odd
        // slots.
        b.Open = i % 2 ? c + 1 : c - 1;
        b.High = c + 2;
        b.Low = c - 2;
        // Growing volumes give every volume box a different height.
        b.Volume = float(100 + i);
    }
    return bars;
}

using ChartPaintTest = ChartWindowTest;

} // namespace

TEST_F(ChartPaintTest, CandlesVolumesFrameAndGrid) {
    auto bars = zigzag(300, 1131202, 500);
    // With open equal to close this bar has a flat body, which is drawn in the falling colour and
    // checked below.
    bars[298].Open = bars[298].Close; // bar 299 closes where it opened
    store.writeBars("2330", 1, bars);
    gCurCode = "2330";
    PaintChart();
    ASSERT_EQ(gBarCount, 300);
    EXPECT_EQ(gPlotRight, 26056);
    EXPECT_EQ(gBarPitch, 138);
    EXPECT_EQ(gBodyWidth, 108);
    // 300 bars with 180 shown: the first bar on screen is 300 - 180 + 1 = 121, so bars 121..300
    // fill the plot.
    EXPECT_EQ(gFirstBar, 121);
    EXPECT_EQ(w->Label1[10]->text(), "日.Ｋ線");
    EXPECT_EQ(w->windowTitle(), "日-2330  台積電");

    const rt::ColorRef rising = gChartColors[1], falling = gChartColors[2];
    // The frame line at the plot's left edge is drawn in scheme colour 5, both in the price band
    // and in the volume band.
    EXPECT_EQ(at(gPlotLeft, 735), gChartColors[5]);
    EXPECT_EQ(at(gPlotLeft, 3600), gChartColors[5]);
    EXPECT_EQ(at(1125, 1040), gChartColors[6]); // price grid left of the first slot
    EXPECT_EQ(at(1125, 3860), gChartColors[6]); // volume grid

    const PriceScale s{gPriceTop, gPriceRange, gPriceStep, gPriceScale};
    const BarLayout L{gBarPitch, gBodyWidth, gBodyHalf, gFirstBar};
    // The first two slots cover both directions, 298 sits next to the flat bar and 300 is the last
    // bar.
    for (int i : {int(gFirstBar), gFirstBar + 1, 298, 300}) {
        const Candle c = candle(gBars[size_t(i)], i - gFirstBar, L, s, gVolStep);
        const rt::ColorRef colour = c.rising ? rising : falling;
        EXPECT_EQ(c.rising, i % 2 == 1) << i; // bars[i - 1] rises when i - 1 is even
        EXPECT_EQ(at((c.x1 + c.x2) / 2.0, (c.yO + c.yC) / 2.0), colour) << i;
        EXPECT_EQ(at(c.xm, c.yH + 10), colour) << i;     // upper shadow
        EXPECT_EQ(at(c.x1 + 30, 4800), colour) << i;     // volume box
        // Thirty twips above the volume box top must still be background, so the box stops at
        // volumeTop.
        EXPECT_EQ(at(c.x1 + 30, c.volumeTop - 30), gChartColors[0]) << i;
    }
    // The last bar's x is the right end of its body, not of its slot.
    EXPECT_EQ(gLastBarX, slotLeft(300 - gFirstBar, gBarPitch) + gBodyWidth);
    // A flat body is one line in the falling colour.
    const Candle flat = candle(gBars[299], 299 - gFirstBar, L, s, gVolStep);
    ASSERT_EQ(flat.yO, flat.yC);
    EXPECT_EQ(at(flat.x1 + 15, flat.yO), falling);
    // One line only: 30 twips above and below the body line are not in the falling colour.
    EXPECT_NE(at(flat.x1 + 15, flat.yO - 30), falling);
    EXPECT_NE(at(flat.x1 + 15, flat.yO + 30), falling);
    // The highest High on screen stands at the top of the band, the lowest
    // Low at its bottom.
    EXPECT_EQ(priceY(gBars[0].DealerNet, s), 800);
    EXPECT_EQ(priceY(gBars[0].TrustNet, s), 3440);
}

TEST_F(ChartPaintTest, IndexPricesAboveTheOldStartValues) {
    store.writeBars("0000", 1, zigzag(200, 1131202, 31000));
    gCurCode = "0000";
    PaintChart();
    ASSERT_EQ(gBarCount, 200);
    float low = 1e9f;
    for (int i = gFirstBar; i <= gBarCount; ++i)
        low = std::min(low, gBars[size_t(i)].Low);
    EXPECT_GT(low, 30000);
    // The band bottom follows the lowest Low of the bars on screen, even when it is above 30000.
    EXPECT_FLOAT_EQ(gBars[0].TrustNet, low);
    EXPECT_FLOAT_EQ(gPriceTop - gPriceRange, low);
}

TEST_F(ChartPaintTest, StockWithoutBarsShowsOnlyTheFrame) {
    store.writeBars("2330", 1, zigzag(50, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    const QString typeLabel = w->Label1[10]->text();
    // Code 1101 has no bars written, so this paint draws only the frame and leaves the type label
    // as it was.
    gChartType = 4;
    gCurCode = "1101";
    PaintChart();
    EXPECT_EQ(gBarCount, 0);
    EXPECT_EQ(w->Label1[10]->text(), typeLabel);
    EXPECT_EQ(at(gPlotLeft, 735), gChartColors[5]);
    const int x1 = slotLeft(0, gBarPitch);
    EXPECT_EQ(at(x1 + 30, 4800), gChartColors[0]);
    EXPECT_EQ(w->Pic[1]->canvas().BackColor, gChartColors[0]);
}

TEST_F(ChartPaintTest, UnknownCodeLeavesThePicture) {
    store.writeBars("2330", 1, zigzag(50, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    // A copy is taken so the comparison below is against the picture before the second paint.
    const QImage before = w->canvas().image().copy();
    const QString typeLabel = w->Label1[10]->text();
    gChartType = 1;
    gCurCode = "9999";
    PaintChart();
    gChartType = 0;
    EXPECT_EQ(w->canvas().image(), before);
    EXPECT_EQ(w->Label1[10]->text(), typeLabel);
    EXPECT_EQ(dialogs.last().text, "此代號或名稱不存在！ 可以輸入部分股票名稱查詢！   ");
}

TEST_F(ChartPaintTest, SubPanelsRepaintOnlyTheBandUnderTheVolumes) {
    store.writeBars("2330", 1, zigzag(300, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    rt::TwipsCanvas& g = w->canvas();
    // One marker box goes in the price band and one below the volumes; only the lower one should
    // be erased by DrawSubPanels.
    g.BoxFill(20000, 2000, 20100, 2100, rt::QBColor(13));
    g.BoxFill(20000, 7000, 20100, 7100, rt::QBColor(13));
    gPanelType = 5;
    DrawSubPanels();
    EXPECT_EQ(at(20050, 2050), rt::QBColor(13));
    EXPECT_EQ(at(20050, 7050), gChartColors[0]);
    EXPECT_EQ(at(gPlotLeft, 5130), gChartColors[5]);
    EXPECT_EQ(at(gPlotRight + 30, 6340), gChartColors[5]);
    EXPECT_EQ(at(1115, 5370), gChartColors[6]);
    // The date axis marks the first bar on screen.
    int marked = 0;
    // Scans a strip 300 twips wide from x 1151, in the date axis rows, for any non-background
    // pixel.
    for (int x = 1151; x < 1151 + 300; x += 15)
        for (int y = 4900; y < 5100; y += 15)
            marked += at(x, y) != gChartColors[0];
    EXPECT_GT(marked, 0);
}

TEST_F(ChartPaintTest, EachPictureRunsOnItsOwn) {
    store.writeBars("2330", 1, zigzag(300, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    // Swapping two entries shows that painters get their slot from gPanelOrder, not from their own
    // number; it is swapped back at the end.
    std::swap(gPanelOrder[1][4], gPanelOrder[1][7]);
    std::vector<std::pair<int, int16_t>> calls;
    std::array<PicturePainter, 19> pictures;
    for (int k = 1; k <= 19; ++k) {
        pictures[size_t(k - 1)] = [&calls, k](int16_t slot) {
            calls.push_back({k, slot});
            // Picture 3 raises a runtime error and picture 12 throws a standard exception; all 19
            // pictures must still be called.
            if (k == 3)
                rt::raise(rt::ErrOverflow);
            if (k == 12)
                throw std::runtime_error("broken");
        };
    }
    // The run clears gIndVal[9] at the first bar on screen but must leave the slot before it
    // untouched.
    gIndVal[9][gFirstBar] = 5;
    gIndVal[9][gFirstBar - 1] = 7;
    w->canvas().BoxFill(20000, 7000, 20100, 7100, rt::QBColor(13));
    bool panel = false;
    // The panel painter raises too; the frame step still has to erase the marker box.
    drawSubPanelsWith(pictures, [&] {
        panel = true;
        rt::raise(rt::ErrDivByZero);
    });
    ASSERT_EQ(calls.size(), 19u);
    for (int k = 1; k <= 19; ++k)
        EXPECT_EQ(calls[size_t(k - 1)], std::make_pair(k, gPanelOrder[1][k]));
    EXPECT_EQ(calls[3].second, 7);
    EXPECT_EQ(calls[6].second, 4);
    EXPECT_TRUE(panel);
    EXPECT_EQ(at(20050, 7050), gChartColors[0]); // the frame step still ran
    EXPECT_EQ(gIndVal[9][gFirstBar], 0);
    EXPECT_EQ(gIndVal[9][gFirstBar - 1], 7);
    std::swap(gPanelOrder[1][4], gPanelOrder[1][7]);

    // Without bars the pictures, the frame and the readout still run, the
    // panel kind does not.
    gBarCount = 0;
    calls.clear();
    panel = false;
    drawSubPanelsWith(pictures, [&] { panel = true; });
    EXPECT_EQ(calls.size(), 19u);
    EXPECT_FALSE(panel);

    // Kinds 0 and 13 have no panel painter; 12 has one.
    EXPECT_FALSE(panelPainter(0));
    EXPECT_FALSE(panelPainter(13));
    EXPECT_TRUE(panelPainter(12));
}

TEST_F(ChartPaintTest, BackgroundButtonSwitchesTheScheme) {
    store.writeBars("2330", 1, zigzag(100, 1131202, 500));
    gCurCode = "2330";
    PaintChart();
    EXPECT_EQ(at(600, 4000), rt::QBColor(0));
    // The button toggles the scheme: the first click turns the background white, the second turns
    // it back to black.
    w->cmdBaoTa_Click(0);
    EXPECT_EQ(gChartColors[0], rt::QBColor(15));
    EXPECT_EQ(at(600, 4000), rt::QBColor(15));
    EXPECT_EQ(at(gPlotLeft, 735), rt::QBColor(4));
    for (rt::CanvasWidget* p : w->Pic)
        EXPECT_EQ(p->canvas().BackColor, rt::QBColor(15));
    for (QLabel* l : w->Label1) // hidden ones too
        EXPECT_EQ(rt::fromQColor(l->palette().color(QPalette::Window)), rt::QBColor(15)) << l->objectName().toStdString();
    EXPECT_EQ(rt::fromQColor(w->Label1[0]->palette().color(QPalette::WindowText)), gChartColors[3]);
    // The new background erases the pictures.
    EXPECT_EQ(rt::fromQColor(w->Pic[1]->canvas().pixelAt(gPlotLeft - 15, gRowHeight / 2.0)), rt::QBColor(15));
    EXPECT_EQ(w->mStripColors[1], rt::QBColor(2));
    w->cmdBaoTa_Click(0);
    EXPECT_EQ(at(600, 4000), rt::QBColor(0));
}

TEST(ColorSchemes, Tables) {
    // Every mode but -1 gives the dark table.
    for (int16_t mode : {0, 1, 5, -2}) {
        const ColorScheme s = colorScheme(mode);
        EXPECT_EQ(s.chart[0], rt::QBColor(0)) << mode;
        EXPECT_EQ(s.chart[6], rt::RGB(37, 37, 37));
        EXPECT_EQ(s.chart[2], rt::QBColor(7));
        EXPECT_EQ(s.bar[3], rt::QBColor(12));
        EXPECT_EQ(s.lineA[6], rt::QBColor(14));
    }
    const ColorScheme white = colorScheme(-1);
    const int chart[9] = {15, 12, 9, 9, 0, 4, 7, 2, 11};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(white.chart[i], rt::QBColor(chart[i])) << i;
    EXPECT_EQ(white.bar[0], rt::QBColor(2));
    EXPECT_EQ(white.lineA[5], rt::QBColor(5));
}

TEST(TextCells, Positions) {
    rt::TwipsCanvas g;
    // Each row is column, row, x, y: CurrentY is 240 × (column + 1) and CurrentX is 120 × (row −
    // 1), e.g. 21.5 and 3 give y 5400 and x 240.
    const float cells[][4] = {{1, 1, 0, 480}, {22, 1, 0, 5520}, {21.5f, 3, 240, 5400}, {1.95f, 1, 0, 708}};
    for (const auto& c : cells) {
        MoveToCell(c[0], c[1], g);
        EXPECT_FLOAT_EQ(float(g.CurrentX), c[2]);
        EXPECT_FLOAT_EQ(float(g.CurrentY), c[3]);
    }
    gLabelX = 26206;
    // The right cell starts at gLabelX, and row 24 lands at y 240 × 25 = 6000.
    MoveToRightCell(24, g);
    EXPECT_EQ(g.CurrentX, 26206);
    EXPECT_EQ(g.CurrentY, 6000);
}
