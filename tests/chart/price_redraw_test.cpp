#include "chart/geometry.h"
#include "chart/price_redraw.h"
#include "paint_fixture.h"

namespace {

class RedrawTest : public PaintTest {
protected:
    // Eleven bars between 27 and 30 (the range the first level comes from),
    // then `extra` more around 28.5.
    std::vector<Ohlc> ranged(int extra) {
        std::vector<Ohlc> bars;
        for (int i = 0; i < 11; ++i)
            bars.push_back({28, i == 4 ? 30.0f : 29.0f, i == 7 ? 27.0f : 28.0f, 28.5f});
        for (int i = 0; i < extra; ++i)
            bars.push_back({28.4f, 29.2f, 27.8f, 28.6f});
        return bars;
    }
    double x(const ChartFrame& f, int bar) const {
        return slotLeft(bar - f.layout.firstBar, f.layout.pitch) + f.layout.bodyHalf;
    }
    const rt::ColorRef levelColour = rt::RGB(76, 255, 194);
};

TEST_F(RedrawTest, RangeLevelsNeedTwelveBarsAndComeFromTheElevenBefore) {
    ChartData d = chart(ranged(0));
    ChartFrame f = frame(d);
    const QImage before = g.image().copy();
    EXPECT_FALSE(RedrawPressureSupport(g, d, f, PressureLevels::RangeThirds));
    EXPECT_EQ(g.image(), before);

    // With twelve bars the one level is a grey point at bar 12.
    d = chart(ranged(1));
    f = frame(d);
    ASSERT_TRUE(RedrawPressureSupport(g, d, f, PressureLevels::RangeThirds));
    EXPECT_EQ(at(x(f, 12), priceYReal(29, f.price)), rt::QBColor(7));

    d = chart(ranged(5));
    f = frame(d);
    const auto levels = RedrawPressureSupport(g, d, f, PressureLevels::RangeThirds);
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->pressure.first(), 12);
    EXPECT_FLOAT_EQ(levels->pressure[12], 29);
    EXPECT_FLOAT_EQ(levels->support[12], 28);
    // From bar 12 on the line runs in its colour; nothing of it stands left
    // of bar 12.
    EXPECT_GT(count(levelColour, x(f, 12), 800, x(f, 16), 3440), 0);
    EXPECT_EQ(count(levelColour, 1151, 800, x(f, 12) - 15, 3440), 0);
    // The volume boxes are drawn again as outlines.
    const Candle c = candle(d.bars[14], 13, f.layout, f.price, f.volStep);
    EXPECT_EQ(at(c.x1, 4810), c.rising ? colours.chart[1] : colours.chart[2]);
}

TEST_F(RedrawTest, LoadedLevelsShowTheBarBeforeOverPlainCandles) {
    std::vector<Ohlc> bars;
    for (int i = 0; i < 40; ++i) {
        const float c = 50 + float(i % 7) - float(i % 3);
        bars.push_back({c - 0.5f, c + 1, c - 1, c});
    }
    ChartData d = chart(bars, ChartOptions{false, false, 1, false});
    ChartFrame f = frame(d);
    const auto levels = RedrawPressureSupport(g, d, f, PressureLevels::Loaded);
    ASSERT_TRUE(levels);
    const rt::ColorRef pressure = rt::QBColor(10);
    // The first bar shows its own level, every later bar the one before it.
    EXPECT_EQ(at(x(f, 1), priceYReal(d.pressure[1], f.price)), pressure);
    for (int j : {5, 20, 39})
        EXPECT_EQ(at(x(f, j), priceYReal(d.pressure[j - 1], f.price)), pressure) << j;
    // Candles whatever the style: a grey wick above the body.
    const Candle c = candle(d.bars[30], 29, f.layout, f.price, f.volStep);
    EXPECT_EQ(at(c.xm, c.yH), rt::QBColor(7));
}

TEST_F(RedrawTest, AveragesTurnBlack) {
    colours = colorScheme(-1);
    g.BackColor = colours.chart[0];
    g.Cls();
    std::vector<float> cs;
    for (int i = 0; i < 60; ++i)
        cs.push_back(40 + float(i) * 0.3f);
    ChartData d = closes(cs);
    ChartFrame f = frame(d);
    const int k = 1; // the five-bar average
    const int bar = 45;
    const double y = priceYReal(d.priceMA[k][bar], f.price);
    RedrawPressureSupport(g, d, f, PressureLevels::Loaded);
    EXPECT_EQ(at(x(f, bar), y), rt::QBColor(0));
}

} // namespace
