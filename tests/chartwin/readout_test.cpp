#include "chartwin/readout.h"
#include "core/globals.h"
#include "runtime/format.h"
#include "support/store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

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

// A damaged figure (no number, endless, past 1e30) in the bar read or the
// bar before: each readout figure made from it (one that moves when that
// figure moves) reads as a dash on its label, never as 0.00 or a number
// made of it; the others keep their texts. A figure the bar holds itself
// (a balance, a net) is shown as held when it is a number.
TEST(Readout, AFigureMadeOfADamagedOneReadsADash) {
    const struct {
        const char* name;
        float BarRecord::*member;
    } fields[] = {
        {"close", &BarRecord::Close},          {"volume", &BarRecord::Volume},
        {"margin", &BarRecord::MarginBal},     {"short", &BarRecord::ShortBal},
        {"foreign holding", &BarRecord::ForeignHold}, {"foreign net", &BarRecord::ForeignNet},
        {"trust net", &BarRecord::TrustNet},   {"dealer net", &BarRecord::DealerNet},
        {"day trades", &BarRecord::DayTradeVol},
    };
    const float bad[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 2e30f};
    // The figures a bar holds itself: side 0, 3, 6, 7, 10, 12..14.
    const std::set<int> held = {3, 6, 9, 10, 13, 15, 16, 17};
    const auto texts = [](const ChartData& d) {
        const Readout r = computeReadout(context(d), 2);
        std::vector<QString> t = {r.change, r.ratio, *r.holdAverage.text};
        for (int i = 0; i <= 15; ++i)
            t.push_back(r.side[size_t(i)].text.value_or(QStringLiteral("(kept)")));
        // As a label shows it.
        for (QString& x : t)
            if (rt::holdsNoFigure(x))
                x = QStringLiteral("-");
        return t;
    };
    const auto set = [](ChartData& d, int bar, float BarRecord::*m, float v) {
        std::memcpy(&(d.bars[size_t(bar)].*m), &v, sizeof v);
    };
    ChartData base = fixture();
    base.bars[1].DayTradeVol = 120;
    base.bars[1].ForeignNet = 40;
    const std::vector<QString> sound = texts(base);
    for (const auto& f : fields) {
        for (int bar : {1, 2}) {
            float v;
            std::memcpy(&v, &(base.bars[size_t(bar)].*f.member), sizeof v);
            ChartData up = base, down = base;
            set(up, bar, f.member, v * 1.5f + 3);
            set(down, bar, f.member, v * 0.5f + 1);
            const std::vector<QString> a = texts(up), b = texts(down);
            for (float x : bad) {
                SCOPED_TRACE(std::string(f.name) + " of bar " + std::to_string(bar) + ": " + std::to_string(x));
                ChartData d = base;
                set(d, bar, f.member, x);
                const std::vector<QString> r = texts(d);
                for (size_t k = 0; k < r.size(); ++k) {
                    const bool madeOfIt = a[k] != sound[k] || b[k] != sound[k];
                    if (madeOfIt && !(std::isfinite(x) && held.count(int(k)))) {
                        EXPECT_EQ(r[k].toStdString(), "-") << "figure " << k;
                    } else if (!madeOfIt) {
                        EXPECT_EQ(r[k].toStdString(), sound[k].toStdString()) << "figure " << k;
                    }
                }
            }
        }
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
