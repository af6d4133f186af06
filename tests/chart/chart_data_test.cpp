#include "chart/chart_data.h"
#include "chart/styles.h"
#include "core/barload.h"
#include "core/globals.h"
#include "core/settings.h"
#include "indicators/chip.h"
#include "indicators/institutional.h"
#include "indicators/kd.h"
#include "indicators/momentum.h"
#include "indicators/moving_average.h"
#include "indicators/price_lines.h"
#include "indicators/rsi.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "support/store.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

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
    }
    void TearDown() override {
        gChartType = 0;
        gAltMode = 0;
        gPeriod = 1;
    }
    // A load as the chart window makes it: the stock shown in the box and
    // caption once read, the pictures laid out when it has no bars.
    void load(QString& c) {
        LoadStockBars(c, gPeriod, ChartOptions{bollinger, overlay, gChartType, gAltMode != 0}, d);
        if (gCurStock < 1)
            return;
        boxText = d.boxText();
        captionText = d.caption();
        if (d.barCount < 1)
            ++setPicCalls;
    }
    void load(const QString& code) {
        QString c = code;
        load(c);
    }

    TempProgramFolder store;
    rt::ScriptedDialogs dialogs;
    ChartData d;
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
    ASSERT_EQ(d.barCount, 480);
    EXPECT_EQ(+d.bars[1].Close, 200);
    EXPECT_EQ(+d.bars[281].Close, 480);
    EXPECT_EQ(+d.bars[282].Close, 1);
    EXPECT_EQ(+d.bars[480].Close, 199);
    EXPECT_EQ(+d.bars[0].Open, 200); // the RangeBar keeps the oldest record number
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
        d = ChartData{}; // each image is a fresh visit: a reload of the one on screen says nothing again
        d.barCount = 99;
        load("1101");
        EXPECT_EQ(gCurStock, 2);
        EXPECT_EQ(d.barCount, 0) << c.newest << " " << c.oldest << " " << c.count;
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
    EXPECT_EQ(d.barCount, 0);
    EXPECT_EQ(setPicCalls, 1);
    // The range record without bars: High 0, Low 30000, Volume 0.
    EXPECT_EQ(+d.bars[0].High, 0);
    EXPECT_EQ(+d.bars[0].Low, 30000);
    EXPECT_EQ(+d.bars[0].Volume, 0);
    load("0000");
    EXPECT_FALSE(store.exists("KD/2330.KD"));
    EXPECT_FALSE(store.exists("KD/0000.KD"));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(BarLoadTest, FailedReadEndsTheLoadWithTheTablesCleared) {
    store.writeBars("1101", 1, makeDailyBars(30, 1131202));
    load("1101");
    ASSERT_EQ(d.barCount, 30);
    ASSERT_TRUE(QDir(store.path() + "KD").removeRecursively()); // the bar folder is gone
    EXPECT_THROW(load("1101"), rt::Failure);
    EXPECT_EQ(gCurStock, 2);
    EXPECT_EQ(d.barCount, 0);
    for (const BarRecord& b : d.bars)
        ASSERT_TRUE(b.isBlank() && b.Close == 0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(BarLoadTest, UnknownCodeLeavesTheTablesAndNamesNoTitle) {
    store.writeBars("1101", 1, makeDailyBars(30, 1131202));
    load("1101");
    ASSERT_EQ(d.barCount, 30);
    boxText.clear();
    gCurCode = "9999";
    load(gCurCode);
    EXPECT_EQ(gCurStock, 0);
    EXPECT_EQ(d.barCount, 30);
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
    EXPECT_EQ(d.barCount, 40);
    EXPECT_EQ(+d.bars[0].High, +bars.back().High);
    EXPECT_EQ(+d.bars[0].Low, 31000); // the true lowest Low, whatever its size
    EXPECT_EQ(+d.bars[0].Volume, 900);
    EXPECT_EQ(+d.bars[0].Close, +d.bars[1].Close);
    EXPECT_FLOAT_EQ(d.marginBase, 100 * 2500 / 100.0f);
    EXPECT_FLOAT_EQ(d.turnoverBase, 100 * 100);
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
    ASSERT_EQ(d.barCount, 3);
    const BarRecord& live = d.bars[3];
    EXPECT_EQ(live.key(), 1131204);
    EXPECT_FLOAT_EQ(live.Open, 41.5f);
    EXPECT_FLOAT_EQ(live.Close, 43);
    EXPECT_FLOAT_EQ(live.High, 45);
    EXPECT_FLOAT_EQ(live.Low, 40.5f);
    EXPECT_FLOAT_EQ(live.Volume, 600);
    EXPECT_FLOAT_EQ(live.DealerNet, 12);
    EXPECT_FLOAT_EQ(live.MarginBal, 777);
    EXPECT_EQ(+d.bars[0].High, 45); // the live bar counts in the range
    EXPECT_EQ(captionText, "週-1101  台泥");

    // Once the week's bar is stored (same date as the newest day) there is none.
    store.writeBars("1101", 2, {makeBar(1131122, 40), makeBar(1131129, 41), makeBar(1131204, 43)});
    load("1101");
    EXPECT_EQ(d.barCount, 3);
    EXPECT_FLOAT_EQ(d.bars[3].Open, 43);
}

TEST_F(BarLoadTest, LiveBarComparesWholeDates) {
    // The month file stops a year ago on 15 December; the daily bars of this
    // December share month and day with it but are all newer.
    store.writeBars("1101", 3, {makeBar(1121115, 30), makeBar(1121215, 31)});
    store.writeBars("1101", 1, {makeBar(1131213, 50, 10), makeBar(1131215, 52, 20)});
    gPeriod = 3;
    load("1101");
    ASSERT_EQ(d.barCount, 3);
    EXPECT_EQ(d.bars[3].key(), 1131215);
    EXPECT_FLOAT_EQ(d.bars[3].Volume, 30);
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
    ASSERT_EQ(d.barCount, 480);
    EXPECT_EQ(d.bars[1].key(), weeks[1].key());
    EXPECT_EQ(d.bars[480].key(), 1131202);
    EXPECT_FLOAT_EQ(d.bars[480].Close, 70);
    // Stock bar i (after the shift) is weeks[i]; the index has weeks[i] too
    // except at 100.
    for (int i = 1; i < 480; ++i) {
        if (i == 100)
            EXPECT_EQ(d.indexBars[size_t(i)].key(), 0);
        else
            EXPECT_EQ(d.indexBars[size_t(i)].key(), d.bars[size_t(i)].key()) << i;
    }
    EXPECT_FLOAT_EQ(d.indexBars[99].Close, weeks[99].Close + 1000);
    EXPECT_FLOAT_EQ(d.indexBars[480].Close, 17000);
}

TEST_F(BarLoadTest, IndexBarsOnlyWithTheOverlay) {
    const auto days = makeDailyBars(10, 1131202);
    store.writeBars("1101", 1, days);
    store.writeBars("0000", 1, days);
    load("1101");
    EXPECT_TRUE(d.indexBars.empty());
    overlay = true;
    load("1101");
    EXPECT_EQ(d.indexBars[10].key(), days[9].key());
}

TEST_F(BarLoadTest, DerivationFillsAveragesOrBandAndVolumeAverages) {
    store.writeBars("1101", 1, makeDailyBars(100, 1131202));
    gMAPeriods[1][4] = -2; // a bad period ends only its own series
    gMAPeriods[1][5] = 700;
    gMAPeriods[1][9] = 40;
    load("1101");
    const int16_t expected[7] = {0, 5, 10, 20, 65, -2, 700};
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(d.maPeriods[k], expected[k]);
    EXPECT_FALSE(d.priceMA[1].has(4));
    EXPECT_GT(d.priceMA[1][5], 0);
    EXPECT_FALSE(d.priceMA[4].has(64));
    EXPECT_GT(d.priceMA[4][65], 0);
    EXPECT_EQ(d.priceMA[5].first(), 101);
    EXPECT_EQ(d.priceMA[6].first(), 101);
    EXPECT_GT(d.volumeMA[1][100], 0); // volume averages still derived
    EXPECT_GT(d.volumeMA[4][100], 0);
    EXPECT_NE(d.pressure[1], 0);

    bollinger = true;
    load("1101");
    EXPECT_EQ(d.maPeriods[2], 20);
    EXPECT_EQ(d.maPeriods[1], 0);
    EXPECT_GT(d.band.upper[20], d.band.middle[20]);
    EXPECT_LT(d.band.lower[20], d.band.middle[20]);
    for (int k = 1; k <= 6; ++k) // no price averages beside the band
        EXPECT_EQ(d.priceMA[k].first(), d.priceMA[k].count() + 1);
    EXPECT_GT(d.volumeMA[1][100], 0);

    gBollParams[1][0] = 0; // a band period below 1 leaves the band out only
    load("1101");
    EXPECT_FALSE(d.band.middle.has(100));
    EXPECT_GT(d.volumeMA[2][100], 0);
}

namespace {

// Same bars with a value and the same bits in each.
bool sameSeries(const ind::Series& a, const ind::Series& b) {
    if (a.count() != b.count())
        return false;
    for (int i = 0; i <= a.count(); ++i)
        if (a.has(i) != b.has(i) || (a.has(i) && std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])))
            return false;
    return true;
}

} // namespace

// The loaded stock tells its series which figures its bars hold unsound, so
// that on sound bars they test none; they pass over a damaged bar exactly as
// over bars they test one by one, the unfinished week's included. A figure
// past 1e30 that no series passed over would be summed into a value.
TEST_F(BarLoadTest, TheLoadedSeriesPassOverEveryDamagedBar) {
    struct Case {
        const char* what;
        int period, bar; // the damaged day, counted from the oldest
        float BarRecord::*field;
    };
    const Case cases[] = {{"a close", 1, 30, &BarRecord::Close},
                          {"a high", 1, 60, &BarRecord::High},
                          {"a volume", 1, 1, &BarRecord::Volume},
                          {"a foreign net", 1, 45, &BarRecord::ForeignNet},
                          {"a short balance", 1, 60, &BarRecord::ShortBal},
                          {"the unfinished week's dealer net", 2, 60, &BarRecord::DealerNet},
                          {"the unfinished week's close", 2, 60, &BarRecord::Close}};
    for (const Case& c : cases) {
        std::vector<BarRecord> days = makeDailyBars(60, 1131204);
        for (BarRecord& b : days) {
            b.ForeignNet = b.Close * 3 - 100;
            b.MarginBal = 5000;
            b.ShortBal = b.Volume;
        }
        days[size_t(c.bar - 1)].*c.field = 1e31f;
        store.writeBars("1101", 1, days);
        store.writeBars("1101", 2, {makeBar(1131122, 40), makeBar(1131129, 41)});
        gPeriod = int16_t(c.period);
        load("1101");
        ASSERT_GT(d.barCount, 2) << c.what;
        const ind::BarSpan loaded = d.span(), tested = ind::checkedSpan(d.bars.data(), d.barCount, 0);
        EXPECT_TRUE(sameSeries(ind::rsiPair(loaded, 6, 12).first, ind::rsiPair(tested, 6, 12).first)) << c.what;
        EXPECT_TRUE(sameSeries(ind::kdChart(loaded, 2).k, ind::kdChart(tested, 2).k)) << c.what;
        EXPECT_TRUE(sameSeries(ind::volumeRatio(loaded, 2), ind::volumeRatio(tested, 2))) << c.what;
        EXPECT_TRUE(sameSeries(ind::shortMarginRatio(loaded), ind::shortMarginRatio(tested))) << c.what;
        EXPECT_TRUE(sameSeries(d.pressure, ind::pressureSupport(tested, false).pressure)) << c.what;
        const ind::InstTotals totals = ind::institutionalTotals(loaded, 1), totalsTested = ind::institutionalTotals(tested, 1);
        const std::vector<double>&all = totals.total[ind::InstAll], &allTested = totalsTested.total[ind::InstAll];
        EXPECT_TRUE(all.size() == allTested.size() &&
                    std::memcmp(all.data(), allTested.data(), all.size() * sizeof(double)) == 0)
            << c.what;
        EXPECT_TRUE(std::isnan(all[size_t(d.barCount)]) ==
                    (c.field == &BarRecord::DealerNet || (c.field == &BarRecord::ForeignNet && c.bar == 60)))
            << c.what;
    }
}

// Every span the chart hands its series was checked once: on sound bars it
// names no figure, so that no series tests a bar, for the loaded bars, the
// three-line break's lines and a copy of the data, whose span reads the
// copy's own bars. A damaged figure that a line carries is named, and the
// series over the lines are those over lines tested bar by bar.
TEST_F(BarLoadTest, TheChartsSpansAreCheckedOnce) {
    // A climb: every bar after the first makes a line, a copy of the bar.
    std::vector<BarRecord> days = makeDailyBars(60, 1131204);
    for (BarRecord& b : days) {
        b.ForeignNet = b.Close * 3 - 100;
        b.MarginBal = 5000;
        b.ShortBal = b.Volume;
    }
    store.writeBars("1101", 1, days);
    gPeriod = 1;
    load("1101");
    ASSERT_EQ(d.barCount, 60);
    const ChartData lines = lineBreakChart(d);
    ASSERT_EQ(lines.barCount, 59);
    const ChartData& loaded = d;
    const auto copy = std::make_unique<const ChartData>(d);
    for (const ChartData* c : {&loaded, &lines, copy.get()}) {
        EXPECT_EQ(c->span().count(), c->barCount);
        EXPECT_EQ(c->span().mayBeUnsound(), 0u);
        EXPECT_EQ(&c->span()[1], &c->bars[1]);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int figure; // its bit in kSpanFigureFields
        float value;
    } cases[] = {{1, nan}, {4, 1e31f}, {6, nan}, {13, -1e31f}};
    for (const auto& c : cases) {
        const std::string what = "figure " + std::to_string(c.figure);
        std::vector<BarRecord> damaged = days;
        std::memcpy(&(damaged[29].*ind::kSpanFigureFields[c.figure]), &c.value, sizeof c.value);
        store.writeBars("1101", 1, damaged);
        load("1101");
        const ChartData l = lineBreakChart(d);
        ASSERT_EQ(l.barCount, 59) << what;
        const ind::BarSpan checked = l.span(), tested = ind::checkedSpan(l.bars.data(), l.barCount, 0);
        EXPECT_EQ(checked.mayBeUnsound(), 1u << c.figure) << what;
        EXPECT_TRUE(sameSeries(ind::kdChart(checked, 9).k, ind::kdChart(tested, 9).k)) << what;
        EXPECT_TRUE(sameSeries(ind::volumeRatio(checked, 5), ind::volumeRatio(tested, 5))) << what;
        EXPECT_TRUE(sameSeries(ind::shortMarginRatio(checked), ind::shortMarginRatio(tested))) << what;
        EXPECT_TRUE(sameSeries(ind::marginUsage(checked, 50).marginUsage, ind::marginUsage(tested, 50).marginUsage))
            << what;
        const ind::InstTotals totals = ind::institutionalTotals(checked, 1), totalsTested = ind::institutionalTotals(tested, 1);
        const std::vector<double>&all = totals.total[ind::InstAll], &allTested = totalsTested.total[ind::InstAll];
        EXPECT_TRUE(all.size() == allTested.size() &&
                    std::memcmp(all.data(), allTested.data(), all.size() * sizeof(double)) == 0)
            << what;
    }
}

// Loading the stock on screen again gives the series its bars and settings
// give now, whichever of them changed since the last load: each series as
// derived afresh from the loaded bars.
TEST_F(BarLoadTest, ALoadAgainDerivesFromTheBarsAndSettingsOfNow) {
    std::vector<BarRecord> days = makeDailyBars(120, 1131204);
    for (BarRecord& b : days) { // bars of some range, whose lines differ by mode
        b.Open = b.Close - 0.35f;
        b.High = b.Close + 0.8f;
        b.Low = b.Close - 1.1f;
    }
    const auto writeDays = [&](int bar, float BarRecord::*field, float value) {
        std::vector<BarRecord> changed = days;
        changed[size_t(bar)].*field = value;
        store.writeBars("1101", 1, changed);
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a close in the bar file", [&] { writeDays(100, &BarRecord::Close, 77.25f); }},
        {"a volume in the bar file", [&] { writeDays(119, &BarRecord::Volume, 5000); }},
        {"a damaged close in the bar file", [&] { writeDays(60, &BarRecord::Close, 1e31f); }},
        {"a price average's period", [&] { gMAPeriods[1][0] = 7; }},
        {"a volume average's period", [&] { gMAPeriods[1][7] = 3; }},
        {"the alternative mode", [&] { gAltMode = -1; }},
        {"the chart style", [&] { gChartType = 4; }},
        {"the band in place of the averages", [&] { bollinger = true; }},
        {"the band's width", [&] {
             bollinger = true;
             load("1101");
             gBollParams[1][1] = 3.5f;
         }},
    };
    for (const auto& c : cases) {
        SetDefaultSettings();
        gAltMode = 0;
        gChartType = 0;
        bollinger = false;
        store.writeBars("1101", 1, days);
        load("1101");
        c.change();
        load("1101");
        ASSERT_EQ(d.barCount, 120) << c.what;
        const ind::BarSpan bars = d.span();
        EXPECT_EQ(bars.mayBeUnsound(), ind::checkedSpan(d.bars.data(), d.barCount).mayBeUnsound()) << c.what;
        const ind::PressureSupport ps = ind::pressureSupport(bars, gAltMode != 0);
        EXPECT_TRUE(sameSeries(d.pressure, ps.pressure)) << c.what;
        EXPECT_TRUE(sameSeries(d.support, ps.support)) << c.what;
        const ind::Series closes = ind::closes(bars), volumes = ind::volumes(bars);
        if (!bollinger) {
            for (int k = 1; k <= 6; ++k)
                EXPECT_TRUE(sameSeries(d.priceMA[k], ind::movingAverage(closes, gMAPeriods[1][k - 1])))
                    << c.what << " " << k;
        } else {
            const ind::Bollinger band = ind::bollingerBand(closes, int(gBollParams[1][0]), gBollParams[1][1]);
            EXPECT_TRUE(sameSeries(d.band.upper, band.upper)) << c.what;
            EXPECT_TRUE(sameSeries(d.band.lower, band.lower)) << c.what;
        }
        for (int k = 1; k <= 4; ++k)
            EXPECT_TRUE(sameSeries(d.volumeMA[k], ind::movingAverage(volumes, gMAPeriods[1][k + 5])))
                << c.what << " " << k;
    }
    SetDefaultSettings();
}
