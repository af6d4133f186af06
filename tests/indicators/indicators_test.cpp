#include "indicators/bias.h"
#include "indicators/chip.h"
#include "indicators/line_break.h"
#include "indicators/sar.h"
#include "indicators/dmi.h"
#include "indicators/kd.h"
#include "indicators/macd.h"
#include "indicators/momentum.h"
#include "indicators/moving_average.h"
#include "indicators/price_lines.h"
#include "indicators/rsi.h"
#include "indicators/williams.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <random>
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
    BarSpan span() const { return checkedSpan(rows.data(), int(rows.size()) - 1); }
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

// A window sum that stops being a number (two volumes of 3e38 overflow the
// float, an endless or no figure from a damaged record) costs only the
// averages whose window holds the bad bars: once they have left it, the
// averages are those of sound bars again.
TEST(MovingAverage, ASumThatStopsBeingFiniteRecoversOnceItsBarsLeaveTheWindow) {
    const struct {
        const char* what;
        float bad;
    } cases[] = {
        {"3e38", 3e38f},
        {"an endless figure", std::numeric_limits<float>::infinity()},
        {"no number", std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        Series v(20);
        for (int i = 1; i <= 20; ++i)
            v.set(i, i == 8 || i == 9 ? c.bad : 10.0f);
        const Series out = movingAverage(v, 3);
        for (int i = 3; i <= 20; ++i) {
            if (i >= 8 && i <= 11)
                continue; // windows holding a bad bar
            ASSERT_TRUE(out.has(i)) << c.what << " bar " << i;
            EXPECT_EQ(out[i], 10.0f) << c.what << " bar " << i;
        }
        EXPECT_FALSE(std::isfinite(out[9])) << c.what;
    }
}

// One huge but finite figure swallows the other bars of its window into the
// sum's rounding; once it has left the window, every average is that of the
// window's own bars again, to the last bar, for price-like and volume-like
// bars, every spike size and period. Windows without the spike that come
// before it are the plain sliding sum's, bit for bit.
TEST(MovingAverage, AHugeFigureCostsOnlyTheWindowsThatHoldIt) {
    constexpr int bars = 1500, spikeBar = 700;
    std::mt19937 random(7);
    // Closes in ticks of 0.05 wandering between 50 and 150; volumes in whole
    // lots, their sums over long periods past float's exact whole numbers.
    Series closes(bars), volumes(bars);
    float close = 100;
    for (int i = 1; i <= bars; ++i) {
        close = std::clamp(close + 0.05f * float(int(random() % 81) - 40), 50.0f, 150.0f);
        closes.set(i, close);
        volumes.set(i, float(1000 + random() % 80000));
    }
    const auto sliding = [](const Series& v, int period, int last) {
        std::vector<float> out(size_t(last) + 1);
        float s = 0;
        for (int i = 1; i <= period; ++i)
            s += v[i];
        out[size_t(period)] = s / float(period);
        for (int i = period + 1; i <= last; ++i) {
            s = s + v[i] - v[i - period];
            out[size_t(i)] = s / float(period);
        }
        return out;
    };
    for (const Series* sound : {&closes, &volumes}) {
        const char* what = sound == &closes ? "closes" : "volumes";
        for (const float spike : {1e8f, 1e10f, 1e15f, 1e20f, 1e25f, 1e30f}) {
            Series v = *sound;
            v.set(spikeBar, spike);
            for (const int period : {5, 20, 65, 120, 240, 480}) {
                const Series out = movingAverage(v, period);
                const std::vector<float> before = sliding(v, period, spikeBar - 1);
                for (int i = period; i < spikeBar; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(before[size_t(i)]))
                        << what << " spike " << spike << " period " << period << " bar " << i;
                for (int i = spikeBar + period; i <= bars; ++i) {
                    double s = 0;
                    for (int k = i - period + 1; k <= i; ++k)
                        s += v[k];
                    const double want = s / period;
                    ASSERT_LE(std::fabs(out[i] - want), 1e-5 * want)
                        << what << " spike " << spike << " period " << period << " bar " << i << ": " << out[i]
                        << " vs " << want;
                }
            }
        }
    }
}

// The averages of several series taken together (the chart's closes and
// volumes) are each series' own, bit for bit, whatever the other series
// holds: a sum that stops being finite, a swallowing figure or no number in
// one costs no lane of the other, in any order of periods.
TEST(MovingAverage, SeriesTakenTogetherAreEachTheirOwn) {
    constexpr int bars = 300;
    std::mt19937 random(11);
    Series closes(bars), volumes(bars);
    for (int i = 1; i <= bars; ++i) {
        closes.set(i, 50 + 0.05f * float(random() % 400));
        volumes.set(i, float(1000 + random() % 80000));
    }
    closes.set(40, std::numeric_limits<float>::quiet_NaN());
    closes.set(200, 1e25f);
    volumes.set(120, 3e38f);
    volumes.set(121, 3e38f);
    volumes.set(250, std::numeric_limits<float>::infinity());
    const int closePeriods[6] = {65, 5, 300, 0, 5, 1};
    const int volumePeriods[4] = {20, 301, 2, 10};
    Series closeOut[6], volumeOut[4];
    const AverageSet sets[2] = {{&closes, closePeriods, 6, closeOut}, {&volumes, volumePeriods, 4, volumeOut}};
    movingAverages(sets, 2);
    for (const AverageSet& set : sets)
        for (int k = 0; k < set.n; ++k) {
            const Series alone = movingAverage(*set.values, set.periods[k]);
            for (int i = 0; i <= bars; ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(set.out[k].data()[i]), std::bit_cast<uint32_t>(alone.data()[i]))
                    << "period " << set.periods[k] << " bar " << i;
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

// The band's half-width against the population deviation of each window
// worked out exactly: a quiet stock near 29.9 moving by single ticks, and a
// stock at 24 with one bad close that has long left the window.
TEST(MovingAverage, BollingerBandMatchesExactDeviation) {
    const int period = 20;
    const float multiple = 2;
    Series quiet(480), outlier(480);
    const int ticks[] = {0, 1, -1, 2, 0, -2, 1, 3, -1, 0, 2, -3, 1, 0};
    for (int i = 1; i <= 480; ++i) {
        quiet.set(i, 29.9f + 0.05f * ticks[i % 14]);
        outlier.set(i, i == 60 ? 2400.0f : 24.0f + 0.05f * ticks[(i * 5) % 14]);
    }
    for (const Series* closes : {&quiet, &outlier}) {
        const Bollinger b = bollingerBand(*closes, period, multiple);
        const int from = closes == &outlier ? 60 + period : period;
        for (int i = from; i <= 480; ++i) {
            long double mean = 0, var = 0;
            for (int k = i - period + 1; k <= i; ++k)
                mean += (*closes)[k];
            mean /= period;
            for (int k = i - period + 1; k <= i; ++k)
                var += ((*closes)[k] - mean) * ((*closes)[k] - mean);
            const double half = double(multiple * std::sqrt(var / period));
            ASSERT_NEAR(b.upper[i] - b.middle[i], half, half * 0.001) << i;
            ASSERT_NEAR(b.middle[i] - b.lower[i], half, half * 0.001) << i;
        }
    }
}

TEST(PriceLines, PressureAndSupport) {
    BarRecord bars[2];
    bars[1].Open = 10;
    bars[1].High = 11;
    bars[1].Low = 9;
    bars[1].Close = 10.5f;
    const PressureSupport normal = pressureSupport(checkedSpan(bars, 1), false);
    EXPECT_FLOAT_EQ(normal.pressure[1], 11.65f); // pivot 10.125 snaps to 10.15
    EXPECT_FLOAT_EQ(normal.support[1], 9.35f);
    const PressureSupport alt = pressureSupport(checkedSpan(bars, 1), true);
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
        {"an index above any fixed start value",
         {{16000, 15500, 15800}},
         1,
         {53.333f},
         {51.111f},
         {57.778f}},
        {"period 0", {{1, 1, 1}}, 0, {none}, {none}, {none}},
    };
    for (const Case& c : cases) {
        const KD kd = kdChart(Table(c.bars).span(), c.n);
        expectSeries(kd.k, c.k, c.what);
        expectSeries(kd.d, c.d, c.what);
        expectSeries(kd.j, c.j, c.what);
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

TEST(Macd, SignalSeededFromTheDifValuesUpToItsBar) {
    const Table t = Table::ofCloses({1, 2, 3, 4, 2, 6});
    const Macd m = macd(t.span(), 2, 3, 2);
    expectSeries(m.dif, {none, none, 0.5f, 0.5f, 0, 0.58333f}, "dif");
    expectSeries(m.signal, {none, none, none, 0.5f, 0.16667f, 0.44444f}, "signal");
    expectSeries(m.histogram, {none, none, none, 0, -0.16667f, 0.13889f}, "histogram");
    // The seed does not move when later bars change.
    const Macd shorter = macd(Table::ofCloses({1, 2, 3, 4}).span(), 2, 3, 2);
    EXPECT_FLOAT_EQ(shorter.signal[4], m.signal[4]);
    // A fast period longer than the slow one starts DIF where both exist.
    EXPECT_EQ(macd(t.span(), 3, 2, 2).dif.first(), 3);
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

TEST(ChipSeries, QuotientsReadZeroWithoutADivisor) {
    // Two bars: one with data, one with no volume, trades or balances.
    std::vector<BarRecord> rows(3);
    BarRecord& a = rows[1];
    a.Volume = 200;
    a.Trades = 50;
    a.MarginBal = 400;
    a.ShortBal = 100;
    a.ForeignHold = 80;
    a.DayTradeVol = 30;
    BarRecord& b = rows[2];
    b.ForeignHold = 50;
    const BarSpan bars = checkedSpan(rows.data(), 2);

    const MarginUsage usage = marginUsage(bars, 20);
    expectSeries(usage.shortUsage, {5, 0}, "short usage");
    expectSeries(usage.marginUsage, {20, 0}, "margin usage");
    expectSeries(marginUsage(bars, 0).marginUsage, {0, 0}, "no margin ceiling");
    expectSeries(shortMarginRatio(bars), {25, 0}, "short/margin");
    expectSeries(foreignHoldChange(bars), {80, -30}, "first bar's change is its holding");
    expectSeries(dayTradeShare(bars), {15, 0}, "day-trade share");
    expectSeries(turnover(bars, 1000), {0.2f, 0}, "turnover");
    expectSeries(turnover(bars, 0), nothing(2), "no capital");
    expectSeries(lotsPerTrade(bars, false), {4, 0}, "lots per trade");
    expectSeries(lotsPerTrade(bars, true), {400, 0}, "the market index");
}

TEST(Sar, TurnsBothWaysAndLogsEachRaise) {
    const Table t({{10, 8, 9},
                   {11, 9, 10.5f},
                   {12, 10, 11.5f},
                   {13, 11, 12.5f},
                   {12, 9, 9.5f},
                   {10, 8, 8.5f},
                   {9, 7, 7.5f},
                   {12, 10, 11.9f}});
    const Sar s = parabolicSar(t.span(), 1, 2, 0.02f, 0.2f);
    expectSeries(s.level, {none, 8, 8.12f, 8.3528f, 8.63163f, 12, 11.84f, 7}, "SAR");
    const std::vector<char> rising = {0, 0, 1, 1, 1, 1, 0, 0, 1};
    EXPECT_EQ(s.rising, rising);
    const QStringList log = {"02:8 U", "--up AF:0.04", "03:8.12 U", "--up AF:0.06", "04:8.3528 U",
                             "05:8.631632 U", "06:12 D", "--dn AF:0.04", "07:11.84 D", "08:7 U"};
    EXPECT_EQ(sarLog(s), log);

    // Starting on screen at bar 5: the trend starts afresh there.
    const Sar later = parabolicSar(t.span(), 5, 2, 0.02f, 0.2f);
    EXPECT_EQ(later.level.first(), 5);
    EXPECT_FLOAT_EQ(later.level[5], 13); // close nearer the low: falling at the high
    EXPECT_FALSE(later.rising[5]);

    // A close midway between the window's extremes starts a falling trend.
    const Sar tie = parabolicSar(Table({{12, 8, 10}, {12, 8, 10}, {12, 8, 10}}).span(), 1, 2, 0.02f, 0.2f);
    EXPECT_FLOAT_EQ(tie.level[2], 12);
    EXPECT_FALSE(tie.rising[2]);

    // An index far above any fixed start value starts at its own low.
    const Sar index = parabolicSar(Table({{101000, 100000, 100900}, {101500, 100500, 101400}, {102000, 101000, 101900}}).span(),
                                   1, 2, 0.02f, 0.2f);
    EXPECT_FLOAT_EQ(index.level[2], 100000);

    for (int n : {0, -3, 8, 9}) {
        const Sar none = parabolicSar(t.span(), 1, n, 0.02f, 0.2f);
        EXPECT_EQ(none.level.first(), 9) << n;
        EXPECT_TRUE(sarLog(none).isEmpty()) << n;
    }
}

TEST(LineBreak, ReversesOnlyPastTheLineThreeBack) {
    struct Case {
        const char* what;
        std::vector<float> closes;
        std::vector<float> high, low;
        std::vector<char> up;
    } cases[] = {
        {"two up lines, a pause, a down line", {10, 11, 12, 11, 9}, {11, 12, 11}, {10, 11, 9}, {1, 1, 0}},
        // After three rising lines the close must fall below the line three
        // back (10), not only below the newest bottom (12).
        {"a dip above the older bottoms adds nothing",
         {10, 11, 12, 13, 11.5f, 9.5f},
         {11, 12, 13, 12},
         {10, 11, 12, 9.5f},
         {1, 1, 1, 0}},
        {"all closes equal", {7, 7, 7}, {}, {}, {}},
        {"a single bar", {7}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const Table t = Table::ofCloses(c.closes);
        const LineBreak lb = threeLineBreak(t.span());
        ASSERT_EQ(lb.count, int(c.high.size())) << c.what;
        for (int i = 1; i <= lb.count; ++i) {
            EXPECT_FLOAT_EQ(lb.table[size_t(i)].High, c.high[size_t(i - 1)]) << c.what << " line " << i;
            EXPECT_FLOAT_EQ(lb.table[size_t(i)].Low, c.low[size_t(i - 1)]) << c.what << " line " << i;
            EXPECT_EQ(lb.up[size_t(i)], c.up[size_t(i - 1)]) << c.what << " line " << i;
        }
    }
    // A line is a copy of the bar that made it; the range record spans them all.
    Table t = Table::ofCloses({10, 11, 12, 11, 9});
    t.rows[5].Year = 112;
    t.rows[5].Volume = 900;
    const LineBreak lb = threeLineBreak(t.span());
    EXPECT_EQ(+lb.table[3].Year, 112);
    EXPECT_FLOAT_EQ(lb.table[3].Volume, 900);
    EXPECT_FLOAT_EQ(lb.table[0].High, 12);
    EXPECT_FLOAT_EQ(lb.table[0].Low, 9);
    EXPECT_FLOAT_EQ(lb.table[0].Close, 11);
    EXPECT_FLOAT_EQ(lb.table[0].Volume, 900);
}

TEST(PriceLines, RangeThirdsOfTheElevenBarsBefore) {
    std::vector<Hlc> bars(11, Hlc{29, 28, 28.5f});
    bars[3] = {30, 28, 29};
    bars[7] = {29, 27, 28};
    const PressureSupport r = rangeThirds(Table(bars).span());
    ASSERT_EQ(r.pressure.count(), 12); // one level for the bar after the newest
    EXPECT_EQ(r.pressure.first(), 12);
    EXPECT_FLOAT_EQ(r.pressure[12], 29);
    EXPECT_FLOAT_EQ(r.support[12], 28);

    const PressureSupport flat = rangeThirds(Table(std::vector<Hlc>(11, Hlc{20, 20, 20})).span());
    EXPECT_FLOAT_EQ(flat.pressure[12], 20);
    EXPECT_FLOAT_EQ(flat.support[12], 20);
    // The index trades above any fixed start value of the lowest low.
    const PressureSupport index = rangeThirds(Table(std::vector<Hlc>(11, Hlc{100300, 100000, 100200})).span());
    EXPECT_FLOAT_EQ(index.support[12], 100100);
    EXPECT_EQ(rangeThirds(Table(std::vector<Hlc>(10, Hlc{20, 20, 20})).span()).pressure.first(), 12);
}

// Values worked out once by a widely used indicator library over a
// 480-bar random walk, compared where the definitions agree.
TEST(Golden, AgreesWithAStandardLibrary) {
    QFile f(QStringLiteral(LUNVARA_FIXTURES "/indicators/golden.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList head = lines[0].split(u',');
    std::map<QString, std::vector<std::optional<float>>> col;
    std::vector<Hlc> bars;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u',');
        bars.push_back({f[1].toFloat(), f[2].toFloat(), f[3].toFloat()});
        for (int c = 4; c < head.size(); ++c)
            col[head[c]].push_back(f[c].isEmpty() ? std::nullopt : std::optional<float>(f[c].toFloat()));
    }
    const Table t(bars);
    const int count = int(bars.size());
    ASSERT_EQ(count, 480);
    // Each series from its first compared bar, with its tolerance; `sign`
    // flips the library's negative Williams %R.
    auto compare = [&](const char* name, const Series& s, int from, float tol, float sign = 1) {
        int compared = 0;
        for (int i = from; i <= count; ++i) {
            const auto& want = col[QString::fromLatin1(name)][size_t(i - 1)];
            if (!want)
                continue;
            ASSERT_TRUE(s.has(i)) << name << " bar " << i;
            EXPECT_NEAR(s[i], sign * *want, tol) << name << " bar " << i;
            ++compared;
        }
        EXPECT_GT(compared, 200) << name;
    };
    compare("rsi6", rsi(t.span(), 6), 8, 0.006f); // the library rounds to two decimals
    compare("ema12", exponentialAverage(ind::closes(t.span()), 12), 1, 2e-4f);
    compare("roc10", priceOscillator(t.span(), 10, 0).line, 1, 2e-4f);
    compare("willr14", williams(t.span(), 14), 1, 2e-4f, -1);
    compare("k9", kdChart(t.span(), 9).k, 60, 1e-3f);
    const Dmi d = dmi(t.span(), 14);
    compare("pdi14", d.plusDI, 200, 1e-2f);
    compare("mdi14", d.minusDI, 200, 1e-2f);
    compare("adx14", d.adx, 200, 1e-2f);
    const Macd m = macd(t.span(), 12, 26, 9); // over (H + L + 2C) / 4, as the library was fed
    compare("dif", m.dif, 1, 1e-3f);
    compare("signal", m.signal, 1, 1e-3f);
    compare("hist", m.histogram, 1, 1e-3f);
}
