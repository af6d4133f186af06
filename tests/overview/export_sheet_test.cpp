/*
 * Tests the history export and the trade plan sheet. The fixture writes a stock list with two
 * index codes and four stocks, along with three daily bars for 1101. historyExportLines turns bars
 * into CSV lines, each compared with the bar before. exportStockHistory writes one stock's file
 * for a period and returns its path, or none when it skips the stock. buildTradePlan reads the
 * daily, weekly and monthly bars to build the sheet, and writeTradePlan writes it.
 */
#include "overview/history_export.h"
#include "overview/trade_plan.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "support/store.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.writeStockList({{"0000", "加權指", 0, 0}, {"00001", "櫃買指", 0, 0}, {"0050", "台灣50", 100, 1},
                              {"1101", "台泥", 300, 1}, {"2330", "台積電", 100, 1}, {"2409", "友*達", 100, 1}});
        LoadStockList();
        store.writeBars("1101", 1, makeDailyBars(3, 1141212));
    }
    TempProgramFolder store;
};

} // namespace

// Fractions keep at most seven significant digits (1234567.5f gives 1234568), while whole values
// print every digit without an exponent. 16777217.0f is stored as the float 16777216.
TEST(PlainNumber, SevenDigitsNoExponentWholeValuesKeepEveryDigit) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {{12, "12"}, {-3, "-3"}, {0.5f, "0.5"}, {1234567, "1234567"}, {1234567.5f, "1234568"},
                 {12345678, "12345678"}, {435123456, "435123456"}, {-435123456, "-435123456"},
                 {16777217.0f, "16777216"}, {-2.5e9f, "-2500000000"}, {0.00001f, "0.00001"}, {0, "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(plainNumber(c.v), c.text) << c.v;
}

TEST_F(ExportTest, SixBarsGiveFiveLinesAgainstTheBarBefore) {
    std::vector<BarRecord> bars = makeDailyBars(6, 1141212, 9, 0.1f);
    bars[4].Close = 9.5f;
    bars[5] = makeBar(1141212, 10, 1234, 9.6f, 10.2f, 9.4f);
    bars[5].MarginBal = 435123456;
    bars[4].MarginBal = 0;
    bars[5].ShortBal = -2;
    bars[5].ForeignHold = 10;
    bars[4].ForeignHold = 12.4f;
    bars[5].DealerNet = -3, bars[5].TrustNet = 0.5f, bars[5].DayTradeVol = 12;
    bars[1].Close = 0; // the next line's ratio has no base
    const std::optional<QStringList> l = historyExportLines(bars);
    ASSERT_TRUE(l);
    ASSERT_EQ(l->size(), 6);
    EXPECT_EQ((*l)[0], "日期,開盤,最高,最低,收盤,量,漲跌,漲跌幅,資+-,券+-,外資+-,自營+-,投信+-,當沖量");
    EXPECT_EQ((*l)[5], "2025-12-12,9.60,10.20,9.40,10.00,1234,0.50,5.26%,435123456,-2,-2,-3,0.5,12");
    EXPECT_EQ((*l)[2].split(u',')[7], "");
    EXPECT_FALSE((*l)[3].split(u',')[7].isEmpty());
    bars.pop_back();
    EXPECT_FALSE(historyExportLines(bars));
}

// The 485 bars wrap the ring. The export still holds 480 lines with the header, in strictly rising
// date order and ending at the newest bar. The file uses CRLF without a byte order mark.
TEST_F(ExportTest, StockFilesOfEachPeriodAndWhatIsSkipped) {
    const qint64 ref = *historyReferenceLength();
    // A ring that has wrapped: written in date order across record 1.
    const std::vector<BarRecord> many = makeDailyBars(485, 1141212);
    store.writeBars("2330", 1, many);
    const std::optional<QString> p = exportStockHistory("2330", "台積電", 1, ref);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, historyExportFolder() + "歷史2330台積電D.csv");
    const QByteArray bytes = rt::readAll(*p);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = store.readText("Close/歷史2330台積電D.csv");
    ASSERT_EQ(lines.size(), 480);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2024-")) || lines[1].startsWith(QStringLiteral("2023-")));
    EXPECT_TRUE(lines[479].startsWith("2025-12-12,"));
    for (int i = 2; i < lines.size(); ++i)
        ASSERT_LT(lines[i - 1].left(10), lines[i].left(10)) << i;

    // Period 3 ends the file name in "M" where period 1 gives "D", and the '*' is dropped from the
    // name. Five bars, a missing file and a path-like code each give no file. A bar file cut by
    // one byte also gives no file and is left as it was.
    store.writeBars("2409", 3, makeDailyBars(7, 1141212));
    EXPECT_EQ(exportStockHistory("2409", "友*達", 3, ref), historyExportFolder() + "歷史2409友達M.csv");
    store.writeBars("2409", 2, makeDailyBars(5, 1141212));
    EXPECT_FALSE(exportStockHistory("2409", "友達", 2, ref));  // five bars
    EXPECT_FALSE(exportStockHistory("0050", "台灣50", 1, ref)); // no file
    EXPECT_FALSE(exportStockHistory("../x", "x", 1, ref));
    QByteArray cut = store.readBytes("KD/2330.KD");
    cut.chop(1);
    store.writeBytes("KD/2330.KD", cut);
    EXPECT_FALSE(exportStockHistory("2330", "台積電", 1, ref));
    EXPECT_EQ(store.readBytes("KD/2330.KD"), cut);
}

TEST_F(ExportTest, TradePlanSheet) {
    store.writeBars("0050", 1, makeDailyBars(3, 1141212));
    // Newest daily bar O 10 C 11 H 12 L 9.5 after O 10 C 10.4.
    store.writeBars("2330", 1, {makeBar(1141211, 10.4f, 500, 10), makeBar(1141212, 11, 3000, 10, 12, 9.5f)});
    store.writeBars("2330", 2, {makeBar(1141205, 20, 1, 18), makeBar(1141212, 30, 1, 26)});
    store.writeBars("2330", 3, {makeBar(1141128, 40, 1, 36), makeBar(1141212, 50, 1, 46)});
    // One daily bar: the record before it is blank.
    store.writeBars("1101", 2, {makeBar(1141212, 1, 1)});
    store.writeBars("1101", 3, {makeBar(1141212, 1, 1)});
    QFile::remove(barFilePath("1101", 1));
    store.writeBars("1101", 1, {makeBar(1141212, 20, 1, 14, 21, 12)});
    std::vector<int> seen;
    const TradePlan plan = buildTradePlan({"0000", "2330", "1101", "9999"}, [&](int i) { seen.push_back(i); });
    EXPECT_EQ(seen, std::vector<int>({0, 1, 2, 3}));
    EXPECT_EQ(plan.leftOut, QStringList({"0000", "9999"}));
    ASSERT_EQ(plan.lines.size(), 3 + 4 + 1);
    EXPECT_EQ(plan.lines[0], ",,,,操盤表-操盤線");
    EXPECT_EQ(plan.lines[1], "個股,2025-12-12,日開盤價,日收盤,日最高,日最低,日成交量,週開盤價,月開盤價");
    EXPECT_EQ(plan.lines[2], QString(55, u'-'));
    EXPECT_EQ(plan.lines[3], "2330 台積電,昨日,10.20,11.00,12.00,9.50,3000.00,28.00,48.00");
    EXPECT_EQ(plan.lines[4], "2330 台積電,今日,10.50,,,,,19.00,38.00");
    EXPECT_EQ(plan.lines[5], "1101 台泥,昨日,0.00,20.00,21.00,0.00,1.00,1.00,1.00");
    // The sheet ends with an empty line, so the file ends in CRLF twice.
    EXPECT_EQ(plan.lines[7], "");
    writeTradePlan(plan);
    EXPECT_TRUE(rt::readAll(tradePlanPath()).endsWith("00\r\n\r\n"));

    // Without the calendar stock nothing is built and the old sheet stays.
    const QByteArray old = rt::readAll(tradePlanPath());
    QFile::remove(barFilePath("0050", 1));
    EXPECT_THROW(buildTradePlan({"2330"}), rt::Failure);
    EXPECT_EQ(rt::readAll(tradePlanPath()), old);
}

// The newest bar sits in record 1, and the previous one is taken from record 480: (14 + 13) / 2 =
// 13.50, while today is (10 + 11) / 2 = 10.50. The same bars serve as the weekly and monthly data,
// so those columns swap the two averages.
TEST_F(ExportTest, TradePlanTakesThePreviousBarAcrossRecordOne) {
    store.writeBars("0050", 1, makeDailyBars(3, 1141212));
    std::vector<BarRecord> d = makeDailyBars(481, 1141212, 10, 0);
    d[479].Open = 14, d[479].Close = 13; // previous, in record 480
    d[480] = makeBar(1141212, 11, 1, 10, 12, 9); // newest, in record 1
    store.writeBars("2330", 1, d);
    store.writeBars("2330", 2, d);
    store.writeBars("2330", 3, d);
    const TradePlan plan = buildTradePlan({"2330"});
    EXPECT_EQ(plan.lines[3], "2330 台積電,昨日,13.50,11.00,13.50,9.00,1.00,10.50,10.50");
    EXPECT_EQ(plan.lines[4], "2330 台積電,今日,10.50,,,,,13.50,13.50");
}
