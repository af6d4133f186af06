#include "core/app_hooks.h"
#include "core/barload.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "support/store.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A bar file laid out record by record: records 1..480 as given (blank
// otherwise) and the header slots as given.
QByteArray rawBarFile(const std::vector<std::pair<int, BarRecord>>& recs, float newest, float oldest, float count) {
    QByteArray data(481 * kBarRecordSize, '\0');
    for (const auto& [n, b] : recs)
        std::memcpy(data.data() + (n - 1) * kBarRecordSize, &b, kBarRecordSize);
    BarRecord h;
    h.Close = newest;
    h.Open = oldest;
    h.Volume = count;
    std::memcpy(data.data() + 480 * kBarRecordSize, &h, kBarRecordSize);
    return data;
}

class BarLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultSettings();
        store.writeStockList({{"0000", "加權指", 0, 0}, {"1101", "台泥", 100, 1}, {"2330", "台積電", 2593, 1}});
        LoadStockList();
        gPeriod = 1;
        gChartType = 0;
        gAltMode = 0;
        gChartShowStock = [this](const QString& box, const QString& caption) {
            boxText = box;
            captionText = caption;
        };
        gChartSetPic2 = [this] { ++setPicCalls; };
        gChartIndexOverlayTicked = [this] { return overlay; };
        gChartBollingerTicked = [this] { return bollinger; };
    }
    void TearDown() override {
        gChartShowStock = nullptr;
        gChartSetPic2 = nullptr;
        gChartIndexOverlayTicked = nullptr;
        gChartBollingerTicked = nullptr;
        gChartType = 0;
        gAltMode = 0;
        gPeriod = 1;
    }
    void load(const QString& code) {
        QString c = code;
        LoadStockBars(c);
    }
    std::vector<BarRecord> loaded() const { return {gBars.begin() + 1, gBars.begin() + 1 + gBarCount}; }

    TempProgramFolder store;
    rt::ScriptedDialogs dialogs;
    QString boxText, captionText;
    int setPicCalls = 0;
    bool overlay = false, bollinger = false;
};

} // namespace

TEST_F(BarLoadTest, FullRingIsReadFromTheOldestRecordRound) {
    std::vector<std::pair<int, BarRecord>> recs;
    // Record r holds a bar whose close is r; dates rise from record 200 on.
    for (int r = 1; r <= 480; ++r) {
        const int order = r >= 200 ? r - 200 : r + 280;
        BarRecord b = makeBar(1000101 + order, float(r));
        b.Year = int16_t(90 + order / 300);
        b.Month = int16_t(1 + order % 300 / 28);
        b.Day = int16_t(1 + order % 300 % 28);
        recs.push_back({r, b});
    }
    store.writeBytes("KD/1101.KD", rawBarFile(recs, 199, 200, 480));
    load("1101");
    ASSERT_EQ(gBarCount, 480);
    EXPECT_EQ(gBars[1].Close, 200);
    EXPECT_EQ(gBars[281].Close, 480);
    EXPECT_EQ(gBars[282].Close, 1);
    EXPECT_EQ(gBars[480].Close, 199);
    EXPECT_EQ(gBars[0].Open, 200); // the RangeBar keeps the oldest record number
    EXPECT_EQ(boxText, "1101  台泥");
    EXPECT_EQ(captionText, "日-1101  台泥");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(BarLoadTest, DamagedHeaderLoadsNoBarsAndSaysSo) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float newest, oldest, count;
    } cases[] = {{1, 1, 481}, {1, 0, 5}, {1, 481, 5}, {0, 1, 5}, {481, 1, 5}, {nan, 1, 5}, {1, 1, 1e9f}};
    const BarRecord bar = makeBar(1131202, 50);
    for (const Case& c : cases) {
        store.writeBytes("KD/1101.KD", rawBarFile({{1, bar}, {480, bar}}, c.newest, c.oldest, c.count));
        dialogs.boxes.clear();
        setPicCalls = 0;
        gBarCount = 99;
        load("1101");
        EXPECT_EQ(gCurStock, 2);
        EXPECT_EQ(gBarCount, 0) << c.newest << " " << c.oldest << " " << c.count;
        EXPECT_EQ(setPicCalls, 1);
        ASSERT_EQ(dialogs.boxes.size(), 1u); // once, naming the file
        EXPECT_EQ(dialogs.last().text, "檔案損毀：" + store.path() + "KD/1101.KD");
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    }
}

TEST_F(BarLoadTest, MissingFileHoldsNoBarsAndIsNotCreated) {
    overlay = true; // the index's file is looked at too
    load("2330");
    EXPECT_EQ(gCurStock, 3);
    EXPECT_EQ(gBarCount, 0);
    EXPECT_EQ(setPicCalls, 1);
    load("0000");
    EXPECT_FALSE(store.exists("KD/2330.KD"));
    EXPECT_FALSE(store.exists("KD/0000.KD"));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(BarLoadTest, FailedReadEndsTheLoadWithTheTablesCleared) {
    store.writeBars("1101", 1, makeDailyBars(30, 1131202));
    load("1101");
    ASSERT_EQ(gBarCount, 30);
    ASSERT_TRUE(QDir(store.path() + "KD").removeRecursively()); // the bar folder is gone
    EXPECT_THROW(load("1101"), rt::Failure);
    EXPECT_EQ(gCurStock, 2);
    EXPECT_EQ(gBarCount, 0);
    for (int i = 0; i <= 480; ++i)
        ASSERT_TRUE(gBars[size_t(i)].isBlank() && gBars[size_t(i)].Close == 0) << i;
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(BarLoadTest, UnknownCodeLeavesTheTablesAndNamesNoTitle) {
    store.writeBars("1101", 1, makeDailyBars(30, 1131202));
    load("1101");
    ASSERT_EQ(gBarCount, 30);
    boxText.clear();
    gCurCode = "9999";
    LoadStockBars(gCurCode);
    EXPECT_EQ(gCurStock, 0);
    EXPECT_EQ(gBarCount, 30);
    EXPECT_TRUE(boxText.isEmpty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "此代號或名稱不存在！ 可以輸入部分股票名稱查詢！   ");
    EXPECT_EQ(dialogs.last().title, "");
}

TEST_F(BarLoadTest, DailyChartHasNoLiveBarAndRangeCoversEveryBar) {
    auto bars = makeDailyBars(40, 1131202, 31000, 10); // lows far above the old start value
    bars[7].Volume = 900;
    store.writeBars("1101", 1, bars);
    store.writeBars("1101", 2, {makeBar(1131115, 10)});
    load("1101");
    EXPECT_EQ(gBarCount, 40);
    EXPECT_EQ(gBars[0].High, bars.back().High);
    EXPECT_EQ(gBars[0].Low, 31000); // the true lowest Low, whatever its size
    EXPECT_EQ(gBars[0].Volume, 900);
    EXPECT_EQ(gBars[0].Close, gBars[1].Close);
    EXPECT_FLOAT_EQ(gMarginBase, 100 * 2500 / 100.0f);
    EXPECT_FLOAT_EQ(gTurnoverBase, 100 * 100);
}

TEST_F(BarLoadTest, WeekChartAddsTheUnfinishedWeek) {
    // Stored weeks end on Friday 2024-11-29 (1131129); Monday to Wednesday
    // of the next week are in the daily file.
    store.writeBars("1101", 2, {makeBar(1131122, 40), makeBar(1131129, 41)});
    std::vector<BarRecord> days = {makeBar(1131128, 39), makeBar(1131129, 41, 500),
                                   makeBar(1131202, 42, 100, 41.5f, 43, 41),
                                   makeBar(1131203, 44, 200, 42, 45, 40.5f),
                                   makeBar(1131204, 43, 300, 44, 44.5f, 42.5f)};
    days[4].MarginBal = 777;
    days[2].DealerNet = 5;
    days[4].DealerNet = 7;
    store.writeBars("1101", 1, days);
    gPeriod = 2;
    load("1101");
    ASSERT_EQ(gBarCount, 3);
    const BarRecord& live = gBars[3];
    EXPECT_EQ(live.key(), 1131204);
    EXPECT_FLOAT_EQ(live.Open, 41.5f);
    EXPECT_FLOAT_EQ(live.Close, 43);
    EXPECT_FLOAT_EQ(live.High, 45);
    EXPECT_FLOAT_EQ(live.Low, 40.5f);
    EXPECT_FLOAT_EQ(live.Volume, 600);
    EXPECT_FLOAT_EQ(live.DealerNet, 12);
    EXPECT_FLOAT_EQ(live.MarginBal, 777);
    EXPECT_EQ(gBars[0].High, 45); // the live bar counts in the range
    EXPECT_EQ(captionText, "週-1101  台泥");

    // Once the week's bar is stored (same date as the newest day) there is none.
    store.writeBars("1101", 2, {makeBar(1131122, 40), makeBar(1131129, 41), makeBar(1131204, 43)});
    load("1101");
    EXPECT_EQ(gBarCount, 3);
    EXPECT_FLOAT_EQ(gBars[3].Open, 43);
}

TEST_F(BarLoadTest, LiveBarComparesWholeDates) {
    // The month file stops a year ago on 15 December; the daily bars of this
    // December share month and day with it but are all newer.
    store.writeBars("1101", 3, {makeBar(1121115, 30), makeBar(1121215, 31)});
    store.writeBars("1101", 1, {makeBar(1131213, 50, 10), makeBar(1131215, 52, 20)});
    gPeriod = 3;
    load("1101");
    ASSERT_EQ(gBarCount, 3);
    EXPECT_EQ(gBars[3].key(), 1131215);
    EXPECT_FLOAT_EQ(gBars[3].Volume, 30);
    EXPECT_EQ(captionText, "月-1101  台泥");
}

TEST_F(BarLoadTest, FullWeekFileDropsItsOldestForTheLiveBarWithTheIndexInStep) {
    auto weeks = makeDailyBars(480, 1131129, 20, 0.1f);
    auto indexWeeks = weeks;
    indexWeeks.erase(indexWeeks.begin() + 100); // one week the index lacks
    for (auto& b : indexWeeks)
        b.Close += 1000;
    store.writeBars("1101", 2, weeks);
    store.writeBars("0000", 2, indexWeeks);
    store.writeBars("1101", 1, {makeBar(1131129, 1), makeBar(1131202, 70)});
    store.writeBars("0000", 1, {makeBar(1131129, 1), makeBar(1131202, 17000)});
    overlay = true;
    gPeriod = 2;
    load("1101");
    ASSERT_EQ(gBarCount, 480);
    EXPECT_EQ(gBars[1].key(), weeks[1].key());
    EXPECT_EQ(gBars[480].key(), 1131202);
    EXPECT_FLOAT_EQ(gBars[480].Close, 70);
    // Stock bar i (after the shift) is weeks[i]; the index has weeks[i] too
    // except at 100.
    for (int i = 1; i < 480; ++i) {
        if (i == 100)
            EXPECT_EQ(gIndexBars[size_t(i)].key(), 0);
        else
            EXPECT_EQ(gIndexBars[size_t(i)].key(), gBars[size_t(i)].key()) << i;
    }
    EXPECT_FLOAT_EQ(gIndexBars[99].Close, weeks[99].Close + 1000);
    EXPECT_FLOAT_EQ(gIndexBars[480].Close, 17000);
}

TEST_F(BarLoadTest, IndexBarsOnlyWithTheOverlay) {
    const auto days = makeDailyBars(10, 1131202);
    store.writeBars("1101", 1, days);
    store.writeBars("0000", 1, days);
    load("1101");
    for (int i = 0; i <= 480; ++i)
        ASSERT_EQ(gIndexBars[size_t(i)].key(), 0);
    overlay = true;
    load("1101");
    EXPECT_EQ(gIndexBars[10].key(), days[9].key());
}

// --- Derived series ---

TEST(DerivedSeries, MovingAverageWindows) {
    float v[101] = {};
    for (int i = 1; i <= 100; ++i)
        v[i] = float(i);
    struct Case {
        int period;
        bool made;
        int first;
        float firstValue;
    } cases[] = {{5, true, 5, 3}, {65, true, 65, 33}, {100, true, 100, 50.5f},
                 {0, false, 0, 0}, {-3, false, 0, 0}, {101, false, 0, 0}, {600, false, 0, 0}};
    for (const Case& c : cases) {
        float out[481] = {};
        EXPECT_EQ(movingAverage(v, 100, c.period, out), c.made) << c.period;
        if (!c.made) {
            for (float x : out)
                ASSERT_EQ(x, 0);
            continue;
        }
        EXPECT_EQ(out[c.first - 1], 0);
        EXPECT_FLOAT_EQ(out[c.first], c.firstValue);
        EXPECT_FLOAT_EQ(out[100], 100 - (c.period - 1) / 2.0f);
        EXPECT_EQ(out[101], 0);
    }
}

TEST(DerivedSeries, BollingerBand) {
    const float closes[] = {0, 10, 11, 12, 13, 14};
    for (float m : {2.0f, 2.5f}) {
        float up[481] = {}, mid[481] = {}, low[481] = {};
        ASSERT_TRUE(bollingerBand(closes, 5, 5, m, up, mid, low));
        EXPECT_FLOAT_EQ(mid[5], 12);
        EXPECT_NEAR(up[5], 12 + m * std::sqrt(2.0f), 1e-5);
        EXPECT_NEAR(low[5], 12 - m * std::sqrt(2.0f), 1e-5);
        EXPECT_EQ(mid[4], 0);
    }
    float up[481] = {}, mid[481] = {}, low[481] = {};
    EXPECT_FALSE(bollingerBand(closes, 5, 0, 2, up, mid, low));
    EXPECT_FALSE(bollingerBand(closes, 5, 6, 2, up, mid, low));

    // Equal closes whose running sums round below a zero variance.
    float flat[481];
    for (float& c : flat)
        c = 10.1f;
    ASSERT_TRUE(bollingerBand(flat, 480, 20, 2, up, mid, low));
    for (int i = 20; i <= 480; ++i) {
        ASSERT_FALSE(std::isnan(up[i])) << i;
        ASSERT_NEAR(up[i], mid[i], 0.01f) << i;
        ASSERT_NEAR(low[i], mid[i], 0.01f) << i;
    }
}

TEST(DerivedSeries, PressureAndSupport) {
    BarRecord bars[2];
    bars[1] = makeBar(1131202, 10.5f, 100, 10, 11, 9);
    float p[2] = {}, s[2] = {};
    pressureSupport(bars, 1, false, p, s);
    EXPECT_FLOAT_EQ(p[1], 11.65f);
    EXPECT_FLOAT_EQ(s[1], 9.35f);
    pressureSupport(bars, 1, true, p, s);
    EXPECT_FLOAT_EQ(p[1], 10);
    EXPECT_FLOAT_EQ(s[1], 9.5f);
}

TEST(DerivedSeries, StyleBars) {
    BarRecord bars[4];
    bars[1] = makeBar(1131202, 12, 100, 10, 13, 9);
    bars[2] = makeBar(1131203, 14, 100, 12, 15, 11);
    bars[3] = makeBar(1131204, 9, 100, 9.5f, 10, 8);
    BarRecord ha[4], real[4];
    std::copy(bars, bars + 4, ha);
    std::copy(bars, bars + 4, real);
    rewriteStyleBars(ha, 3, 3);
    rewriteStyleBars(real, 3, 4);
    EXPECT_FLOAT_EQ(ha[1].Open, 10); // bar 1 keeps its values
    EXPECT_FLOAT_EQ(ha[2].Open, 11); // mean of bar 1's open and close
    EXPECT_FLOAT_EQ(ha[2].Close, (15 + 12 + 11 + 14) / 4.0f);
    EXPECT_FLOAT_EQ(ha[3].Open, (ha[2].Open + ha[2].Close) / 2); // from bar 2 as rewritten
    EXPECT_FLOAT_EQ(real[3].Close, 9);
    EXPECT_FLOAT_EQ(real[3].Open, 12.5f);
    EXPECT_FLOAT_EQ(real[3].High, 12.5f); // at least the new open
    EXPECT_FLOAT_EQ(real[3].Low, 8);
    BarRecord same[4];
    std::copy(bars, bars + 4, same);
    rewriteStyleBars(same, 3, 0);
    EXPECT_FLOAT_EQ(same[3].Open, 9.5f);
}

TEST_F(BarLoadTest, DerivationFillsAveragesOrBandAndVolumeAverages) {
    store.writeBars("1101", 1, makeDailyBars(100, 1131202));
    gMAPeriods[1][4] = -2; // a bad period ends only its own series
    gMAPeriods[1][5] = 700;
    gMAPeriods[1][9] = 40;
    load("1101");
    const int16_t expected[7] = {0, 5, 10, 20, 65, -2, 700};
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(gMAPeriodsNow[k], expected[k]);
    EXPECT_EQ(gMASeries[1][4], 0);
    EXPECT_GT(gMASeries[1][5], 0);
    EXPECT_EQ(gMASeries[4][64], 0);
    EXPECT_GT(gMASeries[4][65], 0);
    for (int i = 0; i <= 480; ++i) {
        ASSERT_EQ(gMASeries[5][i], 0);
        ASSERT_EQ(gMASeries[6][i], 0);
    }
    EXPECT_GT(gMASeries[7][100], 0); // volume averages still derived
    EXPECT_GT(gMASeries[10][100], 0);
    EXPECT_NE(gIndVal[13][1], 0);

    bollinger = true;
    load("1101");
    EXPECT_EQ(gMAPeriodsNow[2], 20);
    EXPECT_EQ(gMAPeriodsNow[1], 0);
    EXPECT_GT(gMASeries[1][20], gMASeries[2][20]);
    EXPECT_LT(gMASeries[3][20], gMASeries[2][20]);
    for (int i = 0; i <= 480; ++i)
        ASSERT_EQ(gMASeries[4][i], 0);
    EXPECT_GT(gMASeries[7][100], 0);

    gBollParams[1][0] = 0; // a band period below 1 leaves the band out only
    load("1101");
    EXPECT_EQ(gMASeries[2][100], 0);
    EXPECT_GT(gMASeries[8][100], 0);
}
