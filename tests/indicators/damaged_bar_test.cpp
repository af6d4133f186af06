// One damaged bar (a figure that is NaN, endless or past the largest bar
// figure) among 1,500 sound ones, against the same stock with that bar
// sound: every series loses exactly the values that read the damaged
// figure, and a series with a carried state loses only that bar's and comes
// back to the sound stock's values.
#include "indicators/bias.h"
#include "indicators/chip.h"
#include "indicators/dmi.h"
#include "indicators/institutional.h"
#include "indicators/kd.h"
#include "indicators/macd.h"
#include "indicators/momentum.h"
#include "indicators/moving_average.h"
#include "indicators/price_lines.h"
#include "indicators/rsi.h"
#include "indicators/sar.h"
#include "indicators/williams.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace ind;

namespace {

// kBars is the length of the stock, kDamaged is the one bar whose figure is damaged, and kSettled
// is the bar from which a series with a carried state must again match the sound stock within
// 1e-3.
constexpr int kBars = 1500, kDamaged = 700, kSettled = 1100;

// Bars sit at 1..kBars and element 0 is left blank. The fixed seed gives the same stock on every
// call, so the sound and damaged stocks differ only where damagedStock writes.
std::vector<BarRecord> soundStock() {
    std::mt19937 rng(66);
    std::vector<BarRecord> rows(kBars + 1);
    float p = 80;
    for (int i = 1; i <= kBars; ++i) {
        BarRecord& b = rows[size_t(i)];
        // Each step moves the close by (x - 1000) / 25000 with x in 0..2000, which is -4% to +4%.
        // The close is floored at 1, so prices stay positive.
        p = std::max(1.0f, p * (1 + float(int(rng() % 2001) - 1000) / 25000));
        const float o = p * (1 + float(int(rng() % 201) - 100) / 10000);
        b.Open = o;
        b.Close = p;
        // The high is up to 99/4000 (about 2.5%) above the larger of open and close, and the low
        // as far below the smaller one. This keeps Low <= Open, Close <= High on every bar.
        b.High = std::max(o, p) * (1 + float(rng() % 100) / 4000);
        b.Low = std::min(o, p) * (1 - float(rng() % 100) / 4000);
        // Volume, trades and margin balance start at 1, so they are never zero. Short balance,
        // holdings and day-trade volume may be 0.
        b.Volume = float(1 + rng() % 30000);
        b.Trades = float(1 + rng() % 3000);
        b.MarginBal = float(1 + rng() % 90000);
        b.ShortBal = float(rng() % 20000);
        b.ForeignHold = float(rng() % 900000);
        b.DayTradeVol = float(rng() % 5000);
        // The net figures are signed, from -10000 to 10000 for the foreign net and from -1000 to
        // 1000 for the other two.
        b.ForeignNet = float(int(rng() % 20001) - 10000);
        b.TrustNet = float(int(rng() % 2001) - 1000);
        b.DealerNet = float(int(rng() % 2001) - 1000);
    }
    return rows;
}

using Field = float BarRecord::*;

// A range of bars a value reads, relative to its own bar.
struct Reads {
    // back and ahead bound an inclusive range of bars. For example, {C, -19, 0} means the closes
    // of the value's own bar and the 19 before it.
    Field field;
    int back, ahead;
};

// A series with a carried state reads `fields` of every bar up to its own;
// any other reads exactly `window`.
struct Case {
    std::string name;
    std::function<Series(BarSpan)> series;
    bool carried;
    std::vector<Field> fields;
    std::vector<Reads> window;
    // This decides whether damaging f may change the series at all. A carried series checks its
    // field list; a windowed one checks whether any range reads f.
    bool reads(Field f) const {
        if (carried)
            return std::find(fields.begin(), fields.end(), f) != fields.end();
        return std::any_of(window.begin(), window.end(), [&](const Reads& r) { return r.field == f; });
    }
    // This is true when bar j's range [j + back, j + ahead] covers kDamaged. For MA 20 (back -19),
    // bar 719 covers 700..719 and so loses its value. Bar 720 starts at 701 and keeps it.
    bool readsDamaged(Field f, int j) const {
        return std::any_of(window.begin(), window.end(), [&](const Reads& r) {
            return r.field == f && j + r.back <= kDamaged && kDamaged <= j + r.ahead;
        });
    }
};

// Carried cases list only the fields they read; windowed cases list every range a value reads.
// costsOnlyItsReaders relies on these lists being exact.
std::vector<Case> cases() {
    constexpr Field C = &BarRecord::Close, H = &BarRecord::High, L = &BarRecord::Low, O = &BarRecord::Open,
                    V = &BarRecord::Volume;
    const auto sar = [](BarSpan b) { return parabolicSar(b, 1, 10, 0.02f, 0.2f).level; };
    // Every field gets the same range, with ahead defaulting to 0. Range thirds passes -11, -1:
    // the eleven bars before its own, never its own.
    const auto inWindow = [](std::vector<Field> fields, int back, int ahead = 0) {
        std::vector<Reads> r;
        for (Field f : fields)
            r.push_back({f, back, ahead});
        return r;
    };
    // A line of C(j) and C(j - 10), and its 6-bar average.
    const std::vector<Reads> line = {{C, 0, 0}, {C, -10, -10}}, average = {{C, -5, 0}, {C, -15, -10}};
    // Foreign change reads the holding of its own bar and of the bar before. So a damaged holding
    // at 700 costs bars 700 and 701.
    return {
        {"RSI 6", [](BarSpan b) { return rsiPair(b, 6, 12).first; }, true, {C}, {}},
        {"RSI 12", [](BarSpan b) { return rsiPair(b, 6, 12).second; }, true, {C}, {}},
        {"RSI 9 alone", [](BarSpan b) { return rsi(b, 9); }, true, {C}, {}},
        {"K", [](BarSpan b) { return kdChart(b, 9).k; }, true, {H, L, C}, {}},
        {"D", [](BarSpan b) { return kdChart(b, 9).d; }, true, {H, L, C}, {}},
        {"J", [](BarSpan b) { return kdChart(b, 9).j; }, true, {H, L, C}, {}},
        {"DIF", [](BarSpan b) { return macd(b, 12, 26, 9).dif; }, true, {H, L, C}, {}},
        {"MACD", [](BarSpan b) { return macd(b, 12, 26, 9).signal; }, true, {H, L, C}, {}},
        {"OSC", [](BarSpan b) { return macd(b, 12, 26, 9).histogram; }, true, {H, L, C}, {}},
        {"EMA 12", [](BarSpan b) { return exponentialAverage(closes(b), 12); }, true, {C}, {}},
        {"+DI", [](BarSpan b) { return dmi(b, 14).plusDI; }, true, {H, L, C}, {}},
        {"-DI", [](BarSpan b) { return dmi(b, 14).minusDI; }, true, {H, L, C}, {}},
        {"ADX", [](BarSpan b) { return dmi(b, 14).adx; }, true, {H, L, C}, {}},
        {"SAR", sar, true, {H, L, C}, {}},
        {"MA 20", [](BarSpan b) { return movingAverage(closes(b), 20); }, false, {}, inWindow({C}, -19)},
        {"volume MA 5", [](BarSpan b) { return movingAverage(volumes(b), 5); }, false, {}, inWindow({V}, -4)},
        {"band top", [](BarSpan b) { return bollingerBand(closes(b), 20, 2).upper; }, false, {}, inWindow({C}, -19)},
        {"band bottom", [](BarSpan b) { return bollingerBand(closes(b), 20, 2).lower; }, false, {},
         inWindow({C}, -19)},
        {"MTM", [](BarSpan b) { return momentum(b, 10, 6).line; }, false, {}, line},
        {"MTM average", [](BarSpan b) { return momentum(b, 10, 6).average; }, false, {}, average},
        {"price OSC", [](BarSpan b) { return priceOscillator(b, 10, 6).line; }, false, {}, line},
        {"price OSC average", [](BarSpan b) { return priceOscillator(b, 10, 6).average; }, false, {}, average},
        {"VR 13", [](BarSpan b) { return volumeRatio(b, 13); }, false, {}, {{V, -12, 0}, {C, -13, 0}}},
        {"VR 26", [](BarSpan b) { return volumeRatio(b, 26); }, false, {}, {{V, -25, 0}, {C, -26, 0}}},
        {"mid price", midPrice, false, {}, inWindow({H, L, C}, 0)},
        {"BIAS panel", [](BarSpan b) { return biasPanel(b, 6); }, false, {}, inWindow({C}, -5)},
        {"BIAS picture", [](BarSpan b) { return biasPicture(b, 12); }, false, {}, inWindow({C}, -11)},
        {"%R", [](BarSpan b) { return williams(b, 9); }, false, {}, {{H, -8, 0}, {L, -8, 0}, {C, 0, 0}}},
        {"pressure", [](BarSpan b) { return pressureSupport(b, false).pressure; }, false, {},
         inWindow({O, H, L, C}, 0)},
        {"support (other mode)", [](BarSpan b) { return pressureSupport(b, true).support; }, false, {},
         inWindow({H, L, C}, 0)},
        {"range thirds", [](BarSpan b) { return rangeThirds(b).pressure; }, false, {}, inWindow({H, L}, -11, -1)},
        {"short usage", [](BarSpan b) { return marginUsage(b, 50).shortUsage; }, false, {},
         inWindow({&BarRecord::ShortBal}, 0)},
        {"margin usage", [](BarSpan b) { return marginUsage(b, 50).marginUsage; }, false, {},
         inWindow({&BarRecord::MarginBal}, 0)},
        {"short/margin", shortMarginRatio, false, {}, inWindow({&BarRecord::ShortBal, &BarRecord::MarginBal}, 0)},
        {"foreign change", foreignHoldChange, false, {},
         {{&BarRecord::ForeignHold, 0, 0}, {&BarRecord::ForeignHold, -1, -1}}},
        {"day-trade share", dayTradeShare, false, {}, inWindow({&BarRecord::DayTradeVol, V}, 0)},
        {"turnover", [](BarSpan b) { return turnover(b, 1e4f); }, false, {}, inWindow({V}, 0)},
        {"lots per trade", [](BarSpan b) { return lotsPerTrade(b, false); }, false, {},
         inWindow({V, &BarRecord::Trades}, 0)},
    };
}

struct Damage {
    const char* name;
    float value;
};
// These are NaN, both infinities, and 1e31, which is finite but beyond 1e30. The checked-span test
// below holds 1e30 as sound.
const Damage kDamages[] = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                           {"+inf", std::numeric_limits<float>::infinity()},
                           {"-inf", -std::numeric_limits<float>::infinity()},
                           {"1e31", 1e31f}};
struct NamedField {
    const char* name;
    Field field;
};
// Trades and the foreign net are damaged here although most cases never read them. For those
// cases, reads() is false and every bar must come out bit for bit as in the sound stock.
const NamedField kFields[] = {
    {"close", &BarRecord::Close},         {"high", &BarRecord::High},          {"low", &BarRecord::Low},
    {"volume", &BarRecord::Volume},       {"trades", &BarRecord::Trades},      {"margin", &BarRecord::MarginBal},
    {"short", &BarRecord::ShortBal},      {"foreign", &BarRecord::ForeignHold}, {"day trade", &BarRecord::DayTradeVol},
    {"foreign net", &BarRecord::ForeignNet},
};

// The result is a copy of the sound rows with only the given field of bar kDamaged replaced.
std::vector<BarRecord> damagedStock(const std::vector<BarRecord>& sound, Field field, float value) {
    std::vector<BarRecord> rows = sound;
    // The float's exact bits are copied into the member picked by the pointer, so a NaN lands as
    // that NaN pattern.
    std::memcpy(&(rows[kDamaged].*field), &value, sizeof value);
    return rows;
}

bool sameBits(const Series& a, const Series& b, int i) {
    // Both series must agree on whether bar i has a value, and where it does, on the raw bits. So
    // 0 and -0 count as different.
    return a.has(i) == b.has(i) && (!a.has(i) || std::bit_cast<uint32_t>(a[i]) == std::bit_cast<uint32_t>(b[i]));
}

// The first bar where a series of the damaged stock departs from what the
// sound stock's values allow.
testing::AssertionResult costsOnlyItsReaders(const Case& c, Field damaged, const Series& want, const Series& got) {
    // Counts are compared first, so the bar loop never indexes past either series.
    if (got.count() != want.count())
        return testing::AssertionFailure() << got.count() << " bars";
    for (int j = 1; j <= got.count(); ++j) {
        const auto fail = [&](const char* why) {
            return testing::AssertionFailure() << "bar " << j << " " << why << ": " << (got.has(j) ? got[j] : NAN)
                                               << " for " << (want.has(j) ? want[j] : NAN);
        };
        // Wherever a value exists, even on bars that read the damage, it must pass soundFigure.
        if (got.has(j) && !soundFigure(got[j]))
            return fail("holds no sound value");
        // If the damaged field is not read, or the bar comes before the damage, nothing the value
        // reads has changed. Such values must be bit-identical.
        if (!c.reads(damaged) || j < kDamaged) {
            if (!sameBits(got, want, j))
                return fail("changed");
        } else if (c.carried ? j == kDamaged : c.readsDamaged(damaged, j)) {
            if (got.has(j))
                return fail("reads the damaged figure");
        } else if (got.has(j) != want.has(j)) {
            return fail("lost its value");
        } else if (got.has(j)) {
            // A sliding sum goes on from sums of its own after the gap, so
            // its last bits may differ; a carried state has settled by
            // kSettled.
            const double off = std::fabs(double(got[j]) - want[j]);
            // A windowed value must lie within 1e-5 of the sound value, relative to its size and
            // at least 1. For example, want = 50 allows 5e-4. A carried value is left unchecked
            // until kSettled, then must lie within 1e-3 absolute.
            if (!c.carried ? off > 1e-5 * std::max(1.0f, std::fabs(want[j])) : j >= kSettled && off > 1e-3)
                return fail("is off");
        }
    }
    return testing::AssertionSuccess();
}

// Over a span checked for no figure, where every series tests each bar it
// reads (as over a figure some bar holds unsound), and as the chart and the
// screening check a span once for all their series.
TEST(DamagedBar, CostsOnlyTheValuesThatReadIt) {
    const std::vector<BarRecord> sound = soundStock();
    // Each case runs over a span checked for no figure (mask 0) and over one checked for all
    // figures. The outcome must be the same either way.
    for (const bool checked : {false, true}) {
        const auto span = [&](const std::vector<BarRecord>& rows) {
            return checked ? checkedSpan(rows.data(), kBars) : checkedSpan(rows.data(), kBars, 0);
        };
        for (const Case& c : cases()) {
            // The sound series must have a value at kDamaged. Otherwise losing it there would test
            // nothing.
            const Series want = c.series(span(sound));
            ASSERT_TRUE(want.has(kDamaged)) << c.name;
            // Each case meets every pairing of the 10 fields with the 4 damages.
            for (const NamedField& f : kFields)
                for (const Damage& d : kDamages) {
                    const std::vector<BarRecord> rows = damagedStock(sound, f.field, d.value);
                    EXPECT_TRUE(costsOnlyItsReaders(c, f.field, want, c.series(span(rows))))
                        << c.name << ", " << d.name << " in the " << f.name << (checked ? ", checked span" : "");
                }
        }
    }
}

// The one pass over a span names exactly the figures some bar holds
// unsound, whichever bar, and leaves the figures it was not asked about as
// may-be; figures at the edge of sound count as sound.
TEST(DamagedBar, ACheckedSpanNamesTheFiguresNotSound) {
    constexpr int kCount = 7;
    std::vector<BarRecord> sound(kCount + 1);
    // Bar i holds edges[i - 1] in every span figure. These are zeros of both signs, ±1e30, the
    // smallest denormal and two plain values, and all must count as sound.
    const float edges[] = {0.0f, -0.0f, 1e30f, -1e30f, std::numeric_limits<float>::denorm_min(), -3.5f, 12.25f};
    for (int i = 1; i <= kCount; ++i)
        for (float BarRecord::*field : kSpanFigureFields) {
            const float v = edges[size_t(i - 1)];
            std::memcpy(&(sound[size_t(i)].*field), &v, sizeof v);
        }
    // No figure is flagged over all seven bars, nor over an empty span.
    EXPECT_EQ(checkedSpan(sound.data(), kCount).mayBeUnsound(), 0u);
    EXPECT_EQ(checkedSpan(sound.data(), 0).mayBeUnsound(), 0u);
    const unsigned prices = kCloseFigure | kHighFigure | kLowFigure;
    // With only the prices asked, the prices come back clear. Every figure not asked about is
    // reported as may-be unsound.
    EXPECT_EQ(checkedSpan(sound.data(), kCount, prices).mayBeUnsound(), kSpanFigures & ~prices);
    // Each of these lies outside ±1e30 or is no number: NaN of both signs, the infinities, the
    // next float above 1e30, -1e31 and the largest float.
    const float beyond[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::nextafter(1e30f, 2e30f), -1e31f, std::numeric_limits<float>::max()};
    // Every figure gets every bad value, at the first bar and at the last.
    for (int k = 0; k < kSpanFigureCount; ++k)
        for (const float v : beyond)
            for (const int at : {1, kCount}) {
                std::vector<BarRecord> rows = sound;
                std::memcpy(&(rows[size_t(at)].*kSpanFigureFields[k]), &v, sizeof v);
                const std::string what = "figure " + std::to_string(k) + " " + std::to_string(v) + " at bar " +
                                         std::to_string(at);
                // Exactly figure k's bit is set, whichever bar holds the bad value.
                EXPECT_EQ(checkedSpan(rows.data(), kCount).mayBeUnsound(), 1u << k) << what;
                // A span of kCount - 1 bars stops before bar 7, so a bad value there goes unseen.
                EXPECT_EQ(checkedSpan(rows.data(), kCount - 1).mayBeUnsound(), at == kCount ? 0u : 1u << k) << what;
                // With the prices asked, figure k is flagged only if it is a price. The unasked
                // figures are reported regardless.
                EXPECT_EQ(checkedSpan(rows.data(), kCount, prices).mayBeUnsound(),
                          (kSpanFigures & ~prices) | (1u << k & prices))
                    << what;
            }
}

// The running totals pass over a net figure that is not sound: its own row
// and that of the three together have no value on its bar, and every total
// after it goes on without it.
TEST(DamagedBar, InstitutionalTotalsGoOnWithoutTheDamagedNet) {
    const std::vector<BarRecord> sound = soundStock();
    const InstTotals want = institutionalTotals(checkedSpan(sound.data(), kBars), 1);
    // This is the sound foreign net at the damaged bar. Every later total must lack exactly this
    // amount.
    const float net = sound[kDamaged].ForeignNet;
    for (const Damage& d : kDamages) {
        const std::vector<BarRecord> rows = damagedStock(sound, &BarRecord::ForeignNet, d.value);
        const InstTotals got = institutionalTotals(checkedSpan(rows.data(), kBars), 1);
        // The foreign row and the row of all three read the damaged net.
        for (int c : {InstForeign, InstAll}) {
            for (size_t j = 1; j <= kBars; ++j) {
                const double g = got.total[c][j], w = want.total[c][j];
                const std::string at =
                    std::string(d.name) + ", row " + std::to_string(c) + ", bar " + std::to_string(j);
                // Before the damage, totals match exactly. At the damaged bar, the total is NaN.
                // After it, the total is the sound total minus net, within 1e-6 relative (at least
                // 1e-6). For example, a sound total of 5000 with net 350 must give 4650.
                if (j < kDamaged)
                    ASSERT_EQ(g, w) << at;
                else if (j == kDamaged)
                    ASSERT_TRUE(std::isnan(g)) << at << ": " << g;
                else
                    ASSERT_NEAR(g, w - net, 1e-6 * std::max(1.0, std::fabs(w))) << at;
            }
        }
        // The trust row never reads the foreign net, so all its totals must equal the sound ones.
        EXPECT_EQ(got.total[InstTrust], want.total[InstTrust]) << d.name;
        // The NaN at kDamaged must not reach the low of the foreign row or the high of the row of
        // all three.
        EXPECT_TRUE(std::isfinite(got.low[InstForeign]) && std::isfinite(got.high[InstAll])) << d.name;
    }
}

} // namespace
