#include "indicators/bias.h"
#include "indicators/dmi.h"
#include "indicators/kd.h"
#include "indicators/macd.h"
#include "indicators/momentum.h"
#include "indicators/moving_average.h"
#include "indicators/price_lines.h"
#include "indicators/rsi.h"
#include "indicators/williams.h"

#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <vector>

using namespace ind;

namespace {

// A bar table with element 0 left blank, bars given as High, Low, Close
// (and a volume).
struct Hlc {
    float high, low, close, volume = 100;
};
struct Table {
    explicit Table(const std::vector<Hlc>& bars) : rows(bars.size() + 1) {
        for (size_t i = 0; i < bars.size(); ++i) {
            BarRecord& b = rows[i + 1];
            b.High = bars[i].high;
            b.Low = bars[i].low;
            b.Close = bars[i].close;
            b.Open = bars[i].close;
            b.Volume = bars[i].volume;
        }
    }
    static Table ofCloses(const std::vector<float>& closes) {
        std::vector<Hlc> bars;
        for (float c : closes)
            bars.push_back({c, c, c});
        return Table(bars);
    }
    BarSpan span() const { return {rows.data(), int(rows.size()) - 1}; }
    std::vector<BarRecord> rows;
};

// Expected values bar by bar from bar 1; nullopt for "no value".
using Expect = std::vector<std::optional<float>>;
constexpr std::nullopt_t none = std::nullopt;

void expectSeries(const Series& s, const Expect& want, const char* what) {
    ASSERT_EQ(s.count(), int(want.size())) << what;
    EXPECT_FALSE(s.has(0)) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        const int bar = int(i) + 1;
        if (!want[i]) {
            EXPECT_FALSE(s.has(bar)) << what << " bar " << bar << " = " << s[bar];
        } else {
            ASSERT_TRUE(s.has(bar)) << what << " bar " << bar;
            EXPECT_NEAR(s[bar], *want[i], 1e-3) << what << " bar " << bar;
        }
    }
}

Expect nothing(int n) { return Expect(size_t(n), none); }

} // namespace

TEST(MovingAverage, SlidingWindows) {
    Series v(100);
    for (int i = 1; i <= 100; ++i)
        v.set(i, float(i));
    struct Case {
        int period;
        int first;
        float firstValue;
    } cases[] = {{5, 5, 3}, {65, 65, 33}, {100, 100, 50.5f}, {0, 0, 0}, {-3, 0, 0}, {101, 0, 0}, {600, 0, 0}};
    for (const Case& c : cases) {
        const Series out = movingAverage(v, c.period);
        EXPECT_EQ(out.count(), 100);
        if (c.first == 0) {
            EXPECT_EQ(out.first(), 101) << c.period;
            continue;
        }
        EXPECT_EQ(out.first(), c.first) << c.period;
        EXPECT_FLOAT_EQ(out[c.first], c.firstValue);
        EXPECT_FLOAT_EQ(out[100], 100 - (c.period - 1) / 2.0f);
    }
}

TEST(MovingAverage, BollingerBand) {
    const Series closes = ind::closes(Table::ofCloses({10, 11, 12, 13, 14}).span());
    for (float m : {2.0f, 2.5f}) {
        const Bollinger b = bollingerBand(closes, 5, m);
        EXPECT_FLOAT_EQ(b.middle[5], 12);
        EXPECT_NEAR(b.upper[5], 12 + m * std::sqrt(2.0f), 1e-5);
        EXPECT_NEAR(b.lower[5], 12 - m * std::sqrt(2.0f), 1e-5);
        EXPECT_FALSE(b.middle.has(4));
    }
    EXPECT_EQ(bollingerBand(closes, 0, 2).middle.first(), 6);
    EXPECT_EQ(bollingerBand(closes, 6, 2).upper.first(), 6);

    // Equal closes whose running sums round below a zero variance.
    Series flat(480);
    for (int i = 1; i <= 480; ++i)
        flat.set(i, 10.1f);
    const Bollinger b = bollingerBand(flat, 20, 2);
    for (int i = 20; i <= 480; ++i) {
        ASSERT_TRUE(b.upper.has(i)) << i;
        ASSERT_NEAR(b.upper[i], b.middle[i], 0.01f) << i;
        ASSERT_NEAR(b.lower[i], b.middle[i], 0.01f) << i;
    }
}

TEST(PriceLines, PressureAndSupport) {
    BarRecord bars[2];
    bars[1].Open = 10;
    bars[1].High = 11;
    bars[1].Low = 9;
    bars[1].Close = 10.5f;
    const PressureSupport normal = pressureSupport({bars, 1}, false);
    EXPECT_FLOAT_EQ(normal.pressure[1], 11.65f); // pivot 10.125 snaps to 10.15
    EXPECT_FLOAT_EQ(normal.support[1], 9.35f);
    const PressureSupport alt = pressureSupport({bars, 1}, true);
    EXPECT_FLOAT_EQ(alt.pressure[1], 10);
    EXPECT_FLOAT_EQ(alt.support[1], 9.5f);
}

TEST(PriceLines, StyleBars) {
    BarRecord bars[4];
    auto set = [&](int i, float o, float h, float l, float c) {
        bars[i].Open = o;
        bars[i].High = h;
        bars[i].Low = l;
        bars[i].Close = c;
    };
    set(1, 10, 13, 9, 12);
    set(2, 12, 15, 11, 14);
    set(3, 9.5f, 10, 8, 9);
    BarRecord ha[4], real[4], same[4];
    std::copy(bars, bars + 4, ha);
    std::copy(bars, bars + 4, real);
    std::copy(bars, bars + 4, same);
    rewriteStyleBars(ha, 3, 3);
    rewriteStyleBars(real, 3, 4);
    rewriteStyleBars(same, 3, 0);
    EXPECT_FLOAT_EQ(ha[1].Open, 10); // bar 1 keeps its values
    EXPECT_FLOAT_EQ(ha[2].Open, 11); // mean of bar 1's open and close
    EXPECT_FLOAT_EQ(ha[2].Close, (15 + 12 + 11 + 14) / 4.0f);
    EXPECT_FLOAT_EQ(ha[3].Open, (ha[2].Open + ha[2].Close) / 2); // from bar 2 as rewritten
    EXPECT_FLOAT_EQ(real[3].Close, 9);
    EXPECT_FLOAT_EQ(real[3].Open, 12.5f);
    EXPECT_FLOAT_EQ(real[3].High, 12.5f); // at least the new open
    EXPECT_FLOAT_EQ(real[3].Low, 8);
    EXPECT_FLOAT_EQ(same[3].Open, 9.5f);
}

TEST(Rsi, WilderSmoothingAfterOneStep) {
    struct Case {
        const char* what;
        std::vector<float> closes;
        int n;
        Expect want;
    } cases[] = {
        {"mixed", {10, 11, 10, 12, 11}, 2, {none, none, none, 83.333f, 50}},
        {"only rising", {1, 2, 3, 4, 5}, 2, {none, none, none, 100, 100}},
        {"never changing", {7, 7, 7, 7}, 2, {none, none, none, 0}},
        {"too few bars", {1, 2, 3}, 2, nothing(3)},
        {"period 0", {1, 2, 3, 4}, 0, nothing(4)},
    };
    for (const Case& c : cases)
        expectSeries(rsi(Table::ofCloses(c.closes).span(), c.n), c.want, c.what);
}

TEST(Kd, ChartKeepsTheLastRsvInAFlatWindow) {
    struct Case {
        const char* what;
        std::vector<Hlc> bars;
        int n;
        Expect k, d, j;
    } cases[] = {
        {"close at the high, then again",
         {{10, 8, 9}, {11, 9, 10}, {12, 10, 12}, {12, 12, 12}},
         3,
         {none, none, 66.667f, 77.778f},
         {none, none, 55.556f, 62.963f},
         {none, none, 88.889f, 107.407f}},
        {"flat window",
         {{11, 9, 10}, {11, 9, 11}, {10, 10, 10}, {10, 10, 10}},
         2,
         {none, 66.667f, 61.111f, 57.407f},
         {none, 55.556f, 57.407f, 57.407f},
         {none, 88.889f, 68.519f, 57.407f}},
        {"lows above 15000 count from 15000",
         {{16000, 15500, 15800}},
         1,
         {60},
         {53.333f},
         {73.333f}},
        {"period 0", {{1, 1, 1}}, 0, {none}, {none}, {none}},
    };
    for (const Case& c : cases) {
        const KD kd = kdChart(Table(c.bars).span(), c.n);
        expectSeries(kd.k, c.k, c.what);
        expectSeries(kd.d, c.d, c.what);
        expectSeries(kd.j, c.j, c.what);
    }
}

TEST(Kd, ScreeningRestartsFromZeroAfterAFlatWindow) {
    // Eleven one-bar windows whose RSV is 50 hold K and D at 50.
    std::vector<Hlc> even(11, Hlc{12, 10, 11});
    struct Case {
        const char* what;
        std::vector<Hlc> bars;
        int n, r;
        KDAt want;
    } cases[] = {
        {"one step over the whole window", [] {
             std::vector<Hlc> b(11, Hlc{15, 12, 13});
             b[0] = {20, 10, 15};
             b[10].close = 20;
             return b;
         }(), 11, 11, {66.667f, 55.556f, 50, 50, 11.111f, 88.889f}},
        {"flat at r", [&] {
             auto b = even;
             b[10] = {10, 10, 10};
             return b;
         }(), 1, 11, {0, 0, 50, 50, 0, 0}},
        {"flat at r - 1, normal at r", [&] {
             auto b = even;
             b[9] = {10, 10, 10};
             b[10] = {20, 10, 19};
             return b;
         }(), 1, 11, {30, 10, 0, 0, 20, 70}},
        {"r of 10 is too short", even, 1, 10, {}},
        {"period beyond r", even, 20, 11, {50, 50, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const KDAt v = kdScreening(Table(c.bars).span(), c.n, c.r);
        EXPECT_NEAR(v.k, c.want.k, 1e-3) << c.what;
        EXPECT_NEAR(v.d, c.want.d, 1e-3) << c.what;
        EXPECT_NEAR(v.kPrev, c.want.kPrev, 1e-3) << c.what;
        EXPECT_NEAR(v.dPrev, c.want.dPrev, 1e-3) << c.what;
        EXPECT_NEAR(v.kMinusD, c.want.kMinusD, 1e-3) << c.what;
        EXPECT_NEAR(v.j, c.want.j, 1e-3) << c.what;
    }
}

TEST(Bias, PanelAndPictureDifferOnlyOnAZeroAverage) {
    const Table t = Table::ofCloses({10, 12, 12, 0, 0});
    expectSeries(biasPanel(t.span(), 2), {none, 9.0909f, 0, -100, 0}, "panel");
    expectSeries(biasPicture(t.span(), 2), {none, 9.0909f, 0, -100, none}, "picture");
    expectSeries(biasPanel(t.span(), 0), nothing(5), "panel, period 0");
    expectSeries(biasPicture(t.span(), 6), nothing(5), "picture, period beyond the bars");
}

TEST(Williams, RangeAndFlatWindows) {
    struct Case {
        const char* what;
        std::vector<Hlc> bars;
        int n;
        Expect want;
    } cases[] = {
        {"flat window repeats the bar before",
         {{10, 8, 9}, {12, 9, 11}, {11, 11, 11}, {11, 11, 11}},
         2,
         {none, 25, 33.333f, 33.333f}},
        {"close at the high and at the low", {{12, 8, 12}, {12, 8, 8}}, 1, {0, 100}},
        {"flat first bar has nothing to repeat", {{10, 10, 10}, {12, 8, 11}}, 1, {none, 25}},
        {"period 0", {{12, 8, 12}}, 0, {none}},
    };
    for (const Case& c : cases)
        expectSeries(williams(Table(c.bars).span(), c.n), c.want, c.what);
}

TEST(Macd, SignalSeededAtTheSlowBar) {
    const Table t = Table::ofCloses({1, 2, 3, 4, 2, 6});
    const Macd m = macd(t.span(), 2, 3, 2);
    expectSeries(m.dif, {none, none, 0.5f, 0.5f, 0, 0.58333f}, "dif");
    expectSeries(m.signal, {none, none, 0.5f, 0.5f, 0.16667f, 0.44444f}, "signal");
    expectSeries(m.histogram, {none, none, 0, 0, -0.16667f, 0.13889f}, "histogram");
    // The weighted price counts the close twice.
    Table w({{6, 2, 3}, {6, 2, 3}, {6, 2, 3}});
    EXPECT_NEAR(exponentialAverage(ind::closes(w.span()), 3)[3], 3, 1e-6);
    EXPECT_NEAR(macd(w.span(), 1, 2, 1).signal[2], 0, 1e-6);
    // The signal's seed needs bars up to slow + signal - 1.
    EXPECT_EQ(macd(Table::ofCloses({1, 2, 3}).span(), 2, 3, 2).dif.first(), 4);
    EXPECT_EQ(macd(t.span(), 0, 3, 2).dif.first(), 7);
}

TEST(Dmi, WilderSmoothedLines) {
    const Table t({{10, 8, 9}, {11, 9, 10}, {12, 10, 11}, {11, 8, 9}, {13, 9, 12}, {12, 11, 12}});
    const Dmi d = dmi(t.span(), 2);
    expectSeries(d.plusDI, {none, none, none, 20, 38.4615f, 29.4118f}, "+DI");
    expectSeries(d.minusDI, {none, none, none, 40, 15.3846f, 11.7647f}, "-DI");
    expectSeries(d.adx, {none, none, none, none, 38.0952f, 40.4762f}, "ADX");
    // A suspended stretch has no true range: both lines and DX read 0.
    const Dmi flat = dmi(Table::ofCloses({5, 5, 5, 5, 5}).span(), 2);
    expectSeries(flat.plusDI, {none, none, none, 0, 0}, "flat +DI");
    expectSeries(flat.adx, {none, none, none, none, 0}, "flat ADX");
    expectSeries(dmi(t.span(), 0).adx, nothing(6), "period 0");
}

TEST(Momentum, LinesAndTheirAverages) {
    const Table t = Table::ofCloses({10, 11, 13, 12, 15});
    const WithAverage mtm = momentum(t.span(), 2, 2);
    expectSeries(mtm.line, {none, none, 3, 1, 2}, "MTM");
    expectSeries(mtm.average, {none, none, none, none, 1.5f}, "MTM average");
    const WithAverage osc = priceOscillator(t.span(), 2, 2);
    expectSeries(osc.line, {none, none, 30, 9.0909f, 15.3846f}, "OSC");
    expectSeries(osc.average, {none, none, none, none, 12.2378f}, "OSC average");
    expectSeries(momentum(t.span(), 2, 0).average, nothing(5), "no average");
    const WithAverage zero = priceOscillator(Table::ofCloses({0, 11, 13, 14}).span(), 2, 1);
    expectSeries(zero.line, {none, none, none, 27.2727f}, "OSC over a zero close");
    expectSeries(zero.average, {none, none, none, 27.2727f}, "its average");
}

TEST(VolumeRatio, RisingFlatAndFalling) {
    const Table t({{10, 10, 10, 100}, {11, 11, 11, 200}, {11, 11, 11, 300}, {10, 10, 10, 400}});
    expectSeries(volumeRatio(t.span(), 2), {none, none, 233.333f, 27.2727f}, "VR");
    expectSeries(volumeRatio(Table::ofCloses({1, 2, 3}).span(), 2), {none, none, 0}, "nothing falling");
    expectSeries(midPrice(Table({{12, 8, 11}}).span()), {1}, "mid price");
}
