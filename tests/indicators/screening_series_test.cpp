#include "indicators/screening_series.h"

#include "indicators/macd.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace ind;

namespace {

// Bars 1..n (element 0 is no bar) with the closes given; high and low as given
// or equal to the close.
std::vector<BarRecord> bars(const std::vector<float>& closes, const std::vector<float>& highs = {},
                            const std::vector<float>& lows = {}) {
    std::vector<BarRecord> b(closes.size() + 1);
    for (size_t i = 0; i < closes.size(); ++i) {
        BarRecord& x = b[i + 1];
        x.Close = x.Open = closes[i];
        x.High = highs.empty() ? closes[i] : highs[i];
        x.Low = lows.empty() ? closes[i] : lows[i];
        x.Volume = 100 + float(i);
    }
    return b;
}

// A wavy series long enough for every indicator.
std::vector<BarRecord> wavy(int n) {
    std::vector<float> c, h, l;
    for (int i = 0; i < n; ++i) {
        const float x = 50 + 8 * std::sin(i * 0.37f) + 0.05f * i;
        c.push_back(x);
        h.push_back(x + 1 + 0.5f * std::cos(i * 1.1f));
        l.push_back(x - 1 - 0.4f * std::sin(i * 0.7f));
    }
    return bars(c, h, l);
}

} // namespace

TEST(ScreenSeries, AverageNeedsItsWindowAndABarBeforeItForThePreviousValue) {
    const auto b = wavy(30);
    EXPECT_FALSE(screenAverage(b.data(), 19, 20, &BarRecord::Close).now);
    const auto atPeriod = screenAverage(b.data(), 20, 20, &BarRecord::Close);
    EXPECT_TRUE(atPeriod.now);
    EXPECT_FALSE(atPeriod.prev); // would need bar 0
    const auto later = screenAverage(b.data(), 21, 20, &BarRecord::Close);
    double sum = 0, prev = 0;
    for (int i = 2; i <= 21; ++i)
        sum += b[i].Close;
    for (int i = 1; i <= 20; ++i)
        prev += b[i].Close;
    EXPECT_NEAR(*later.now, sum / 20, 1e-4);
    EXPECT_NEAR(*later.prev, prev / 20, 1e-4);
    EXPECT_FALSE(screenAverage(b.data(), 21, 0, &BarRecord::Close).now); // a switched-off line
    EXPECT_NEAR(*screenAverage(b.data(), 3, 3, &BarRecord::Volume).now, 101, 1e-6);
}

TEST(ScreenSeries, AHugeNewestBarLeavesThePreviousAverageWhole) {
    // The previous bar's average does not hold the newest bar, however large.
    for (const float spike : {1e8f, 1e10f, 1e20f, 1e30f}) {
        auto b = wavy(40);
        b[40].Close = spike;
        for (const int n : {5, 20}) {
            double prev = 0;
            for (int i = 40 - n; i <= 39; ++i)
                prev += b[i].Close;
            const auto a = screenAverage(b.data(), 40, n, &BarRecord::Close);
            ASSERT_TRUE(a.prev);
            EXPECT_NEAR(*a.prev, prev / n, 1e-5 * prev / n) << "spike " << spike << " period " << n;
        }
    }
}

TEST(ScreenSeries, RsiByHandAndEachPeriodOnItsOwn) {
    const auto b = bars({10, 11, 10, 12, 13});
    const auto x = screenRsi(checkedSpan(b.data(), 5), 2);
    EXPECT_NEAR(*x.now, 90, 1e-4);
    EXPECT_NEAR(*x.prev, 83.3333f, 1e-3);
    const auto first = screenRsi(checkedSpan(b.data(), 4), 2); // r = n + 2: nothing one bar earlier
    EXPECT_NEAR(*first.now, 83.3333f, 1e-3);
    EXPECT_FALSE(first.prev);

    // Periods 14 and 6 at r = 15: the first does not fit, the second does.
    const auto w = wavy(15);
    EXPECT_FALSE(screenRsi(checkedSpan(w.data(), 15), 14).now);
    EXPECT_TRUE(screenRsi(checkedSpan(w.data(), 15), 6).now);

    EXPECT_FLOAT_EQ(*screenRsi(checkedSpan(bars({5, 5, 5, 5, 5}).data(), 5), 2).now, 0);     // no change at all
    EXPECT_FLOAT_EQ(*screenRsi(checkedSpan(bars({1, 2, 3, 4, 5, 6}).data(), 6), 2).now, 100); // only rises
    EXPECT_FALSE(screenRsi(checkedSpan(b.data(), 5), 0).now);
}

TEST(ScreenSeries, KdFlatWindowThenANormalOne) {
    // Period 3; bars 9..11 flat at 20, then bar 12 breaks out: the window at
    // r - 1 = 11 is flat, the one at 12 is not.
    std::vector<float> c = {10, 12, 11, 13, 12, 14, 15, 16, 20, 20, 20, 26};
    std::vector<float> h = c, l = c;
    const auto b = bars(c, h, l);
    const auto kd = screenKd(checkedSpan(b.data(), 12), 3);
    const float rsv = (26.0f - 20) * 100 / (26 - 20); // window 10..12: low 20, high 26
    EXPECT_NEAR(*kd.k, rsv / 3, 1e-4);
    EXPECT_NEAR(*kd.d, rsv / 9, 1e-4);
    EXPECT_FLOAT_EQ(*kd.kPrev, 0);
    EXPECT_FLOAT_EQ(*kd.dPrev, 0);

    // At r = 11 the window is flat: every value 0, the previous ones kept.
    const auto flat = screenKd(checkedSpan(b.data(), 11), 3);
    EXPECT_FLOAT_EQ(*flat.k, 0);
    EXPECT_FLOAT_EQ(*flat.d, 0);
    EXPECT_FLOAT_EQ(*flat.kMinusD, 0);
    EXPECT_FLOAT_EQ(*flat.j, 0);
    EXPECT_TRUE(flat.kPrev);
}

TEST(ScreenSeries, KdWindowAndMinimum) {
    // Prices above 15000: the window's low is a real low, not 15000.
    std::vector<float> c, h, l;
    for (int i = 0; i < 12; ++i) {
        c.push_back(16000 + 10 * i);
        h.push_back(16005 + 10 * i);
        l.push_back(15995 + 10 * i);
    }
    const auto b = bars(c, h, l);
    EXPECT_FALSE(screenKd(checkedSpan(b.data(), 10), 9).k); // fewer than 11 bars
    const auto kd = screenKd(checkedSpan(b.data(), 11), 9);  // steps 9, 10, 11
    ASSERT_TRUE(kd.k);
    // Each window: low = L(i-8), high = H(i): RSV = (C - L) / (H - L).
    auto rsv = [&](int i) { return (c[i - 1] - l[i - 9]) * 100 / (h[i - 1] - l[i - 9]); };
    float k = 50, d = 50, kp = 0;
    for (int i = 9; i <= 11; ++i) {
        kp = k;
        k = (2 * k + rsv(i)) / 3;
        d = (2 * d + k) / 3;
    }
    EXPECT_NEAR(*kd.k, k, 1e-3);
    EXPECT_NEAR(*kd.d, d, 1e-3);
    EXPECT_NEAR(*kd.kPrev, kp, 1e-3);
    // The first step has no step before it.
    const auto w = wavy(20);
    EXPECT_FALSE(screenKd(checkedSpan(w.data(), 11), 11).kPrev);
    EXPECT_TRUE(screenKd(checkedSpan(w.data(), 11), 11).k);
    EXPECT_FALSE(screenKd(checkedSpan(w.data(), 11), 12).k); // no step at all: nothing
}

TEST(ScreenSeries, MacdStartsOnlyWhenEveryValueExists) {
    const auto b = wavy(40);
    EXPECT_FALSE(screenMacd(checkedSpan(b.data(), 35), 12, 26, 9).dif);
    const auto m = screenMacd(checkedSpan(b.data(), 36), 12, 26, 9);
    ASSERT_TRUE(m.dif && m.difPrev && m.sig && m.sigPrev && m.hist && m.histPrev && m.histPrev2);

    // The values of the chart's MACD at the last three bars: the signal
    // seeded at bar 34, so nothing of it at 33.
    const Macd lines = macd(checkedSpan(b.data(), 36), 12, 26, 9);
    EXPECT_FALSE(lines.signal.has(33));
    EXPECT_FLOAT_EQ(*m.dif, lines.dif[36]);
    EXPECT_FLOAT_EQ(*m.sigPrev, lines.signal[35]);
    EXPECT_FLOAT_EQ(*m.histPrev2, lines.histogram[34]);
}

TEST(ScreenSeries, DmiAdxSeedIsTheMeanOfItsDx) {
    const auto b = wavy(40);
    ScreenDmi d;
    EXPECT_FALSE(screenDmi(checkedSpan(b.data(), 28), 14, d));
    ASSERT_TRUE(screenDmi(checkedSpan(b.data(), 29), 14, d));
    EXPECT_FALSE(d.plusDI.at(15));
    EXPECT_TRUE(d.plusDI.at(16));
    EXPECT_FALSE(d.adx.at(28));
    double mean = 0;
    for (int i = 16; i <= 29; ++i)
        mean += *d.dx.at(i);
    EXPECT_NEAR(*d.adx.at(29), mean / 14, 1e-4);

    // A flat stretch: no true range, so no DI and no DX there.
    const auto flat = bars(std::vector<float>(12, 10));
    ASSERT_TRUE(screenDmi(checkedSpan(flat.data(), 12), 3, d));
    EXPECT_FALSE(d.plusDI.at(8));
    EXPECT_FLOAT_EQ(*d.adx.at(12), 0);
}

namespace {

// One bar with a figure that is not sound, at 200 of 480: the KD and DMI
// pass over it and are back to the sound stock's values by the last bar,
// RSI and MACD too; an average has none where its window holds it, and the
// sound one where it does not. The bars checked for no figure (every series
// tests each bar), and as the screening checks them once for all its series.
TEST(ScreenSeries, ADamagedBarIsPassedOver) {
    const std::vector<BarRecord> sound = wavy(kScreenBars);
    const int r = kScreenBars;
    for (const bool checked : {false, true})
        for (float bad : {std::nanf(""), INFINITY, -INFINITY, 1e31f})
            for (auto [name, field] : {std::pair{"close", &BarRecord::Close}, std::pair{"high", &BarRecord::High},
                                       std::pair{"low", &BarRecord::Low}}) {
                std::vector<BarRecord> rows = sound;
                std::memcpy(&(rows[200].*field), &bad, sizeof bad);
                const std::string what = std::to_string(bad) + " in the " + name + (checked ? ", checked span" : "");
                const auto damaged = [&](int upTo) {
                    return checked ? checkedSpan(rows.data(), upTo, kScreenSpanFigures)
                                   : checkedSpan(rows.data(), upTo, 0);
                };
                const ScreenKd kd = screenKd(damaged(r), 9), kdWant = screenKd(checkedSpan(sound.data(), r), 9);
                ASSERT_TRUE(kd.k && kd.d && kd.j) << what;
                EXPECT_NEAR(*kd.k, *kdWant.k, 1e-3) << what;
                EXPECT_NEAR(*kd.j, *kdWant.j, 1e-3) << what;
                EXPECT_FALSE(screenKd(damaged(200), 9).k) << what;
                ScreenDmi dmi, dmiWant;
                ASSERT_TRUE(screenDmi(damaged(r), 14, dmi)) << what;
                ASSERT_TRUE(screenDmi(checkedSpan(sound.data(), r), 14, dmiWant)) << what;
                EXPECT_FALSE(dmi.adx.at(200)) << what;
                ASSERT_TRUE(dmi.adx.at(201) && dmi.plusDI.at(r)) << what;
                EXPECT_NEAR(*dmi.adx.at(r), *dmiWant.adx.at(r), 1e-3) << what;
                EXPECT_NEAR(*dmi.plusDI.at(r), *dmiWant.plusDI.at(r), 1e-3) << what;
                const ScreenMacd macd = screenMacd(damaged(r), 12, 26, 9);
                ASSERT_TRUE(macd.dif && macd.sig) << what;
                EXPECT_NEAR(*macd.dif, *screenMacd(checkedSpan(sound.data(), r), 12, 26, 9).dif, 1e-3) << what;
                if (field == &BarRecord::Close) {
                    EXPECT_NEAR(*screenRsi(damaged(r), 6).now, *screenRsi(checkedSpan(sound.data(), r), 6).now, 1e-3) << what;
                    for (int at : {200, 204}) {
                        const ScreenAverage a = screenAverage(rows.data(), at, 5, &BarRecord::Close);
                        EXPECT_FALSE(a.now) << what << " at " << at;
                        EXPECT_EQ(a.prev.has_value(), at == 200) << what << " at " << at;
                        if (at == 200) {
                            EXPECT_EQ(*a.prev, *screenAverage(sound.data(), 199, 5, &BarRecord::Close).now) << what;
                        }
                    }
                    const ScreenAverage after = screenAverage(rows.data(), 205, 5, &BarRecord::Close);
                    EXPECT_EQ(after.now, screenAverage(sound.data(), 205, 5, &BarRecord::Close).now) << what;
                    EXPECT_FALSE(after.prev) << what;
                }
            }
}

} // namespace
