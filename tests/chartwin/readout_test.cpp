#include "chartwin/readout.h"
#include "core/globals.h"
#include "support/store.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// A three-bar stock with chip data, by hand.
ChartData fixture() {
    ChartData d;
    d.barCount = 3;
    d.bars.resize(4);
    d.marginBase = 200;   // ceiling 20000
    d.turnoverBase = 500; // capital 5
    BarRecord& b1 = d.bars[1] = makeBar(1131202, 10.00f, 1000, 9.8f, 10.1f, 9.7f); // Monday
    b1.MarginBal = 1000;
    b1.ShortBal = 50;
    b1.ForeignHold = 3000;
    b1.ForeignPct = 12.5f;
    BarRecord& b2 = d.bars[2] = makeBar(1131203, 11.00f, 2000, 10.5f, 11.0f, 10.2f); // limit up
    b2.MarginBal = 1200;
    b2.ShortBal = 40;
    b2.ForeignHold = 2900;
    b2.ForeignPct = 12.1f;
    b2.ForeignNet = -100;
    b2.TrustNet = 30;
    b2.DealerNet = 20;
    b2.DayTradeVol = 150;
    BarRecord& b3 = d.bars[3] = makeBar(1131204, 9.90f, 0, 10.8f, 11.0f, 9.90f); // limit down, no volume
    b3.MarginBal = 0;
    b3.ShortBal = 40;
    d.bars[0] = d.bars[1];
    return d;
}

ReadoutContext context(const ChartData& d) {
    ReadoutContext c;
    c.data = &d;
    c.code = QStringLiteral("1234");
    c.instFormat = QStringLiteral("###,###,###");
    c.holdPeriod = 3;
    return c;
}

TEST(Readout, PriceStripAgainstThePreviousBar) {
    const ChartData d = fixture();
    const Readout r = computeReadout(context(d), 2);
    EXPECT_EQ(r.date, "1131203");
    EXPECT_EQ(r.dateAndDay, "1131203, 二");
    EXPECT_EQ(r.limitUp, 1100);
    EXPECT_EQ(r.limitDown, 900);
    EXPECT_EQ(r.prices[3].text, "11.00");
    EXPECT_EQ(r.prices[3].mark, Mark::LimitUp);
    EXPECT_EQ(r.prices[3].tone, Tone::Flat);
    EXPECT_EQ(r.prices[0].tone, Tone::Rising); // 10.5 above 10.00
    EXPECT_EQ(r.marker, "▲");
    EXPECT_EQ(r.markerTone, Tone::Rising);
    EXPECT_EQ(r.change, "1.00");
    EXPECT_EQ(r.ratio, "10.00 %");
    EXPECT_EQ(r.volume, "2000");
    EXPECT_EQ(*r.holdAverage.text, "10.5"); // mean of the two newest closes

    const Readout down = computeReadout(context(d), 3);
    EXPECT_EQ(down.limitDown, 990);
    EXPECT_EQ(down.marker, "▼"); // 9.90 is the limit-down price of 11.00 exactly
    EXPECT_EQ(down.prices[2].mark, Mark::LimitDown);
    EXPECT_EQ(down.prices[1].mark, Mark::None); // 11.00 is the previous close: flat
    EXPECT_EQ(down.prices[1].tone, Tone::Flat);
}

// A damaged record's price far past any market's compares as the largest
// of its sign; one that is no number compares with nothing, as a first bar
// does (no tone, no marker).
TEST(Readout, HugeAndNoNumberClosesAgainstAPreviousOf100) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const struct {
        float previous, close;
        const char* marker;
        Tone markerTone, closeTone;
        Mark mark;
    } cases[] = {
        {100, 1e37f, "△", Tone::Rising, Tone::Rising, Mark::None},
        {100, inf, "△", Tone::Rising, Tone::Rising, Mark::None},
        {100, -1e37f, "▽", Tone::Falling, Tone::Falling, Mark::None},
        {1e37f, 100, "▽", Tone::Falling, Tone::Falling, Mark::None},
        {100, nan, "", Tone::Text, Tone::Text, Mark::None},
        {nan, 100, "", Tone::Text, Tone::Text, Mark::None},
        {100, 110, "▲", Tone::Rising, Tone::Flat, Mark::LimitUp},
        {100, 100, "平", Tone::Flat, Tone::Flat, Mark::None},
    };
    for (const auto& c : cases) {
        ChartData d = fixture();
        d.bars[1].Close = c.previous;
        d.bars[2] = makeBar(1131203, 100, 2000, 100, 100, 100);
        d.bars[2].Close = c.close;
        const Readout r = computeReadout(context(d), 2);
        const std::string what = std::to_string(c.previous) + " then " + std::to_string(c.close);
        EXPECT_EQ(r.marker, QString::fromUtf8(c.marker)) << what;
        EXPECT_EQ(r.markerTone, c.markerTone) << what;
        EXPECT_EQ(r.prices[3].tone, c.closeTone) << what;
        EXPECT_EQ(r.prices[3].mark, c.mark) << what;
    }
}

TEST(Readout, WeekChartsHaveNoLimits) {
    const ChartData d = fixture();
    ReadoutContext c = context(d);
    c.period = 2;
    const Readout r = computeReadout(c, 2);
    EXPECT_EQ(r.limitUp, 0);
    EXPECT_EQ(r.marker, "△");
    EXPECT_EQ(r.prices[3].mark, Mark::None);
}

TEST(Readout, FirstBarComparesWithNothing) {
    const ChartData d = fixture();
    const Readout r = computeReadout(context(d), 1);
    EXPECT_FALSE(r.hasPrevious);
    EXPECT_TRUE(r.marker.isEmpty());
    EXPECT_TRUE(r.change.isEmpty());
    EXPECT_TRUE(r.ratio.isEmpty());
    EXPECT_EQ(r.limitUp, 0);
    for (int i : {2, 5, 8})
        EXPECT_EQ(*r.side[size_t(i)].text, "") << i;
    EXPECT_EQ(r.prices[3].tone, Tone::Text);
    EXPECT_EQ(*r.side[0].text, "1,000");
}

TEST(Readout, SidePanelFigures) {
    ChartData d = fixture();
    ReadoutContext c = context(d);
    double inst[5][gMaxBars + 1] = {};
    inst[1][2] = -100;
    inst[4][2] = -50;
    c.instSeries = inst;
    const Readout r = computeReadout(c, 2);
    const char* want[21] = {"1,200", "6.00%", "200",   "40",   "0.20%", "-10", "2,900",  "12.10%", "-100", "-50", "150",
                            "4.00%", "20",    "30",    "-100", "2.50%", nullptr, "-100", "",       "",     "-50"};
    for (int i = 0; i < 21; ++i) {
        if (!want[i])
            continue;
        ASSERT_TRUE(r.side[size_t(i)].text) << i;
        EXPECT_EQ(*r.side[size_t(i)].text, QString::fromUtf8(want[i])) << i;
    }
    EXPECT_FALSE(r.side[16].text); // the foreign net-buying picture's
    EXPECT_EQ(r.side[2].tone, Tone::Red);   // margin grew
    EXPECT_EQ(r.side[5].tone, Tone::Red);   // shorts fell: red
    EXPECT_EQ(r.side[8].tone, Tone::Green); // holding fell
    EXPECT_EQ(r.side[9].tone, Tone::Green); // net selling
    EXPECT_EQ(r.side[12].tone, Tone::Red);

    // No margin empties its ratio and change; no volume keeps the ratio of
    // institutions to volume as it was; no bases show "-".
    d.marginBase = 0;
    d.turnoverBase = 0;
    const Readout r3 = computeReadout(c, 3);
    EXPECT_EQ(*r3.side[0].text, "");
    EXPECT_EQ(*r3.side[1].text, "");
    EXPECT_EQ(*r3.side[2].text, "");
    EXPECT_EQ(*r3.side[4].text, "-");
    EXPECT_EQ(*r3.side[11].text, "-");
    EXPECT_EQ(*r3.side[15].text, ""); // no institutional trading on bar 3
}

TEST(Readout, IndexBalancesScaled) {
    const ChartData d = fixture();
    ReadoutContext c = context(d);
    c.code = QStringLiteral("0000");
    const Readout r = computeReadout(c, 2);
    EXPECT_EQ(*r.side[0].text, "1,200,000");
    EXPECT_EQ(*r.side[3].text, "4,000");
    EXPECT_EQ(*r.side[5].text, "-1,000");
}

TEST(Readout, CursorBarFromX) {
    ChartFrame f;
    f.layout.pitch = 100;
    f.layout.bodyHalf = 35;
    f.layout.firstBar = 11;
    const std::pair<float, int> cases[] = {
        {1186, 11}, {1236, 11}, {1237, 12}, {1286, 12}, {1152, 11}, {1151 + 35 + 100 * 9, 20}, {5000, 21},
    };
    for (auto [x, bar] : cases)
        EXPECT_EQ(cursorBarAt(x, f, 20), bar) << x;
    EXPECT_EQ(cursorBarAt(1200, f, 0), 0);
}

} // namespace
