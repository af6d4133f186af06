/*
 * Exercises the dollar-cost averaging backtest over bar files written into a temporary program
 * folder. runDcaBacktest buys a fixed amount at spaced closes of each stock, newest first, and
 * returns rows, skipped stocks and a summary. The text helpers format these results, and
 * writeTimeCsv saves the rows. The fixture loads a stock list and writes 0050 bars into files 1 to
 * 3; a monthly run stops with rt::Failure once file 3 is gone. Free tests check the fee, the box
 * parsing and the summary text without any files.
 */
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "screening/dca_backtest.h"
#include "support/store.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Dates step one day from firstKey, wrapping to day 1 after 28 and moving to the next month, so
// 1130101 with ten closes gives 1130101 to 1130110.
std::vector<BarRecord> closes(int firstKey, std::initializer_list<float> cs) {
    // Weekly-looking bars a week apart (the dates only have to rise).
    std::vector<BarRecord> bars;
    int day = firstKey % 100;
    int ym = firstKey / 100;
    for (float c : cs) {
        bars.push_back(makeBar(ym * 100 + day, c));
        if (++day > 28) {
            day = 1;
            ++ym;
        }
    }
    return bars;
}

class DcaEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The list mixes four-character codes with the five- and six-character 00001 and 00679B.
        folder.writeStockList({{"0050", "台灣50"}, {"2330", "台積電"}, {"2454", "聯發科"}, {"6547", "高端"},
                               {"00679B", "美債20"}, {"00001", "櫃買"}});
        LoadStockList();
        for (int p = 1; p <= 3; ++p)
            folder.writeBars("0050", p, {makeBar(1131206, 190)});
    }
    // Runs one stock and expects one row and no skip; the streamed reason is only built when the
    // check fails, so front() is read only on a nonempty list, and an empty row is returned when
    // none came.
    DcaRow only(const QString& code, const DcaParams& p) {
        const DcaResult r = runDcaBacktest({code}, p);
        EXPECT_TRUE(r.skipped.empty()) << r.skipped.front().reason.toStdString();
        EXPECT_EQ(r.rows.size(), 1u);
        return r.rows.empty() ? DcaRow{} : r.rows.front();
    }
    TempProgramFolder folder;
};

TEST_F(DcaEngine, HandComputedWeeklyRow) {
    // Weekly closes 8, 12.5 and 10 at 5000 each buy 625 + 400 + 500 = 1525 shares, and the daily
    // file's newest close 11 values them at 16775.
    folder.writeBars("2330", 2, {makeBar(1131115, 8), makeBar(1131122, 12.5f), makeBar(1131129, 10)});
    folder.writeBars("2330", 1, {makeBar(1131202, 10.5f), makeBar(1131203, 11)});
    const DcaResult r = runDcaBacktest({"2330"}, {DcaPeriod::Weekly, 5000, 24});
    ASSERT_EQ(r.rows.size(), 1u);
    const DcaRow& row = r.rows[0];
    EXPECT_FLOAT_EQ(row.shares, 1525);
    EXPECT_EQ(row.feeTotal, 60);
    EXPECT_EQ(row.invested, 15000);
    EXPECT_EQ(row.value, 16775);
    EXPECT_EQ(row.sellFee, 24);
    EXPECT_EQ(row.tax, 50);
    // Net 1641 = 16775 − 15000 − 60 buy fees − 24 sell fee − 50 tax; the cost price is 15060 /
    // 1525 = 9.8754.
    EXPECT_FLOAT_EQ(row.net, 1641);
    EXPECT_NEAR(row.costPrice, 9.8754, 1e-4);
    // In the line, 1.56 is 12.50 / 8.00 and 10.9% is 1641 / 15060.
    EXPECT_EQ(timeCsvLine(row), QStringLiteral("2330,台積電,1131115,12.50,8.00,1.56,3,15000,60,15060,1525.0,9.88,11.00,"
                                               "16775,24,50,1641,10.9%,13.6%,27.3%"));
    // The newest date is that of the 0050 bars, 1131206, not the stock's own newest daily bar at
    // 1131203.
    EXPECT_EQ(r.summary.newestDate, QStringLiteral("113.12.6"));
    EXPECT_EQ(r.summary.rows, 1);
    EXPECT_EQ(r.summary.positive, 1);
    EXPECT_EQ(positiveRateText(r.summary), QStringLiteral("100.0%"));
    EXPECT_EQ(totalReturnText(r.summary), QStringLiteral("10.9%"));
    EXPECT_EQ(longestTestText(r.summary.longest, DcaPeriod::Weekly), QStringLiteral("0 . 1"));
}

TEST(DcaFee, RoundedHalfEvenWithFloor) {
    // The fee never goes below 20, so both 100 and 5000 pay 20.
    const std::pair<int, int> cases[] = {{5000, 20}, {14035, 20}, {15000, 21}, {20000, 29}, {100, 20}};
    for (auto [amount, fee] : cases)
        EXPECT_EQ(dcaFee(amount), fee) << amount;
}

// The boxes as the start button reads them: the amount by its leading
// number, the number of buys as one whole number of 16 bits, not below 0.
TEST(DcaBoxes, AmountAndNumberOfBuys) {
    // 2.5 and 3.5 round half to even, to 2 and 4. "5次" gives an amount from its leading number but
    // no buy count. -1 and 32768 give an amount but no count, and 99999999999 and 1e400 give
    // neither.
    const struct {
        const char* text;
        std::optional<int32_t> amount;
        std::optional<int> buys;
    } cases[] = {
        {"5000", 5000, 5000},   {" 24 ", 24, 24},          {"2.5", 2, 2},   {"3.5", 4, 4},
        {"abc", 0, std::nullopt}, {"5次", 5, std::nullopt}, {"-1", -1, std::nullopt},
        {"32767", 32767, 32767}, {"32768", 32768, std::nullopt}, {"0", 0, 0},
        {"2147483647", 2147483647, std::nullopt}, {"99999999999", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dcaAmount(QString::fromUtf8(c.text)), c.amount) << c.text;
        EXPECT_EQ(dcaBuyLimit(QString::fromUtf8(c.text)), c.buys) << c.text;
    }
}

TEST_F(DcaEngine, BuyCountsAndOrder) {
    // Closes 1..n oldest first, so the shares tell which bars were bought.
    auto sharesOf = [](std::initializer_list<float> bought) {
        // The running sum is rounded to float after every buy, so the expected share count is
        // built step by step in float precision.
        double s = 0;
        for (float c : bought)
            s = float(s + 1000.0 / c);
        return float(s);
    };
    // One daily bar at 5 sets the current price for every run below.
    folder.writeBars("2330", 1, {makeBar(1131206, 5)});
    folder.writeBars("2330", 2, closes(1130101, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // Ten weekly closes under a limit of 24 are all bought, and the start is the oldest bar.
    DcaRow r = only("2330", {DcaPeriod::Weekly, 1000, 24});
    EXPECT_EQ(r.n, 10);
    EXPECT_EQ(r.startYear * 10000 + r.startMonth * 100 + r.startDay, 1130101);

    folder.writeBars("2330", 2, closes(1130101, {1, 2, 3, 4, 5}));
    // Two-week buys take every second bar from the newest: closes 5, 3 and 1.
    r = only("2330", {DcaPeriod::TwoWeeks, 1000, 24});
    EXPECT_EQ(r.n, 3);
    EXPECT_FLOAT_EQ(r.shares, sharesOf({5, 3, 1}));

    folder.writeBars("2330", 2, closes(1130101, {1, 2, 3, 4, 5, 6, 7, 8}));
    // Four-week buys take every fourth bar from the newest, closes 8 and 4, so the start is the
    // bar with close 4, dated 1130104.
    r = only("2330", {DcaPeriod::FourWeeks, 1000, 24});
    EXPECT_EQ(r.n, 2);
    EXPECT_FLOAT_EQ(r.shares, sharesOf({8, 4}));
    EXPECT_EQ(r.startYear * 10000 + r.startMonth * 100 + r.startDay, 1130104);

    // 482 daily bars: the ring has wrapped and its newest bar is record 2, so
    // the buys go records 2, 1, 480, 479.
    std::vector<BarRecord> days = makeDailyBars(482, 1131206, 10, 0.25f);
    folder.writeBars("2330", 1, days);
    ASSERT_EQ(BarFile(barFilePath("2330", 1)).header().newest, 2);
    // A limit of 4 buys the four newest closes, and the start day is that of the oldest of them,
    // days[478].
    r = only("2330", {DcaPeriod::Daily, 1000, 4});
    EXPECT_EQ(r.n, 4);
    EXPECT_FLOAT_EQ(r.shares, sharesOf({days[481].Close, days[480].Close, days[479].Close, days[478].Close}));
    EXPECT_EQ(r.startDay, +days[478].Day);
    // A limit of 0 sets no limit and buys 480 times from the 482 bars written.
    EXPECT_EQ(only("2330", {DcaPeriod::Daily, 1000, 0}).n, 480);
}

TEST(DcaSummaryText, LongestTest) {
    const struct {
        int n;
        DcaPeriod p;
        const char* want;
    } cases[] = {
        {240, DcaPeriod::Daily, "0 . 11"},     {24, DcaPeriod::Weekly, "0 . 6"},
        {24, DcaPeriod::TwoWeeks, "0 . 11"},   {24, DcaPeriod::Monthly, "2 . 0"},
        {480, DcaPeriod::Daily, "1 . 10"},     {25, DcaPeriod::Monthly, "2 . 1"},
    };
    // Monthly counts show the form: 24 buys read "2 . 0" and 25 read "2 . 1".
    for (const auto& c : cases)
        EXPECT_EQ(longestTestText(c.n, c.p), QString::fromUtf8(c.want)) << c.n << " " << int(c.p);
    // An empty summary gives empty rate and return texts rather than 0%.
    EXPECT_EQ(positiveRateText({}), QString());
    EXPECT_EQ(totalReturnText({}), QString());
}

TEST_F(DcaEngine, FieldForms) {
    // 100 dollars at 200: half a share, a value of 100, no tax, a loss.
    folder.writeBars("2330", 1, {makeBar(1131206, 200)});
    // 100 at a close of 200 buys half a share worth 100 against 100 invested, so only the fees
    // make the net negative.
    const DcaRow r = only("2330", {DcaPeriod::Daily, 100, 24});
    const QStringList f = timeCsvLine(r).split(u',');
    ASSERT_EQ(f.size(), 20);
    // Half a share is written without a leading zero.
    EXPECT_EQ(f[10], QStringLiteral(".5"));
    EXPECT_EQ(f[15], QString());
    EXPECT_EQ(f[16], QStringLiteral("-40"));
    // The empty tax field shows as two adjacent commas.
    EXPECT_TRUE(timeCsvLine(r).contains(QStringLiteral(",,")));
}

TEST_F(DcaEngine, Candidates) {
    // All stocks: four characters only, the index "0000" included.
    folder.writeStockList({{"0000", "加權"}, {"00001", "櫃買"}, {"0050", "台灣50"}, {"00679B", "美債20"},
                           {"2330", "台積電"}});
    LoadStockList();
    // Only four-character codes are candidates, so 00001 and 00679B are left out while the index
    // 0000 stays.
    EXPECT_EQ(allStockCandidates(), (QStringList{"0000", "0050", "2330"}));

    // Groups: shared stocks once, sorted; short, blank and unknown lines and
    // missing files passed over.
    folder.writeText("Me/a.me", {"2330  台積電", "0050  台灣50", "", "12", "9999  不存在"});
    folder.writeText("Find/1131206.log", {"00679B美債20", "2330  台積電"});
    // The log line without a space between code and name still yields 00679B; 2330, listed in both
    // files, appears once.
    const QStringList got = stockListCandidates(
        {folder.path() + "Me/a.me", folder.path() + "Find/1131206.log", folder.path() + "Me/gone.me"});
    EXPECT_EQ(got, (QStringList{"0050", "00679B", "2330"}));

    const std::pair<const char*, const char*> single[] = {
        {"0050 台灣50", "0050"}, {"  2330", "2330"}, {"00679B 美債20", "00679B"}, {"1234567", "123456"}, {"23", "23"}};
    for (auto [box, code] : single)
        EXPECT_EQ(singleStockCode(QString::fromUtf8(box)), QString::fromUtf8(code)) << box;
}

TEST_F(DcaEngine, MissingFilesGiveNoRowSilently) {
    // A new listing: daily bars, no weekly file. Another stock: no daily file.
    folder.writeBars("2330", 1, {makeBar(1131206, 500)});
    folder.writeBars("2454", 2, {makeBar(1131206, 900)});
    // Neither stock has the file the run reads: no row and no skip entry, so a missing bar file is
    // not an error.
    const DcaResult r = runDcaBacktest({"2330", "2454"}, {DcaPeriod::Weekly, 5000, 24});
    EXPECT_TRUE(r.rows.empty());
    EXPECT_TRUE(r.skipped.empty());
    // The run does not create the files it found missing.
    EXPECT_FALSE(folder.exists("kw/2330.KW"));
    EXPECT_FALSE(folder.exists("KD/2454.KD"));
    EXPECT_EQ(positiveRateText(r.summary), QString());
}

TEST_F(DcaEngine, FaultyStocksAreSkippedAndReported) {
    folder.writeBars("2330", 1, {makeBar(1131205, 500), makeBar(1131206, 0)}); // newest close 0
    folder.writeBars("2454", 1, {makeBar(1131205, 0), makeBar(1131206, 900)}); // bought at 0
    folder.writeBytes("KD/6547.KD", QByteArray(481 * 66, '\x7f'));             // damaged header
    folder.writeBars("0050", 1, {makeBar(1131205, 180), makeBar(1131206, 190)});
    // 9999 is in neither the stock list nor the folder; the skipped stocks come back in input
    // order, each with a reason.
    const DcaResult r = runDcaBacktest({"2330", "2454", "6547", "9999", "0050"}, {DcaPeriod::Daily, 5000, 24});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].code, QStringLiteral("0050"));
    ASSERT_EQ(r.skipped.size(), 4u);
    QStringList codes;
    for (const DcaSkip& s : r.skipped) {
        codes << s.code;
        EXPECT_FALSE(s.reason.isEmpty());
    }
    EXPECT_EQ(codes, (QStringList{"2330", "2454", "6547", "9999"}));
    EXPECT_EQ(r.summary.rows, 1);
}

TEST_F(DcaEngine, HighPricesAndLongCodes) {
    // Every close above 30000: the lowest buy is the lowest close bought.
    folder.writeBars("2330", 1, {makeBar(1131204, 35000), makeBar(1131205, 41000), makeBar(1131206, 38000)});
    DcaRow r = only("2330", {DcaPeriod::Daily, 50000, 24});
    // Low and high are the lowest and highest closes bought, here with every close above 30000.
    EXPECT_FLOAT_EQ(r.low, 35000);
    EXPECT_FLOAT_EQ(r.high, 41000);

    folder.writeBars("00679B", 1, {makeBar(1131205, 30), makeBar(1131206, 31)});
    // The six-character code taken from the box text reaches the run whole.
    r = only(singleStockCode(QStringLiteral("00679B 美債20")), {DcaPeriod::Daily, 5000, 24});
    EXPECT_EQ(r.code, QStringLiteral("00679B"));
    EXPECT_EQ(r.n, 2);
}

TEST_F(DcaEngine, TotalsBeyond32Bits) {
    // Each row costs about 1.5 billion: two of them pass what 32 bits hold.
    for (const char* code : {"2330", "2454"})
        folder.writeBars(code, 1, {makeBar(1131206, 1000000)});
    // At 1.5 billion per buy, each row costs over 1.5 billion, so the summed cost of two rows
    // needs 64 bits.
    const DcaResult r = runDcaBacktest({"2330", "2454"}, {DcaPeriod::Daily, 1500000000, 24});
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.summary.costTotal, 2 * int64_t(r.rows[0].cost()));
    EXPECT_GT(r.summary.costTotal, int64_t(INT32_MAX));
    EXPECT_EQ(totalReturnText(r.summary), QStringLiteral("-0.6%"));
}

TEST_F(DcaEngine, CalendarStockWithoutBarsStopsTheRun) {
    QFile::remove(barFilePath("0050", 3));
    // The monthly run reads 0050's file 3, and without it the whole run throws instead of skipping
    // the stock.
    EXPECT_THROW(runDcaBacktest({"2330"}, {DcaPeriod::Monthly, 5000, 24}), rt::Failure);
}

TEST_F(DcaEngine, ProgressAndCancel) {
    folder.writeBars("2330", 1, {makeBar(1131206, 500)});
    folder.writeBars("2454", 1, {makeBar(1131206, 900)});
    std::vector<int> seen;
    // The callback gets (done, total), encoded here as done*10+total; it returns false once one
    // stock is done, so it is called once with 1 of 2, the run stops and the row already made is
    // kept.
    const DcaResult r = runDcaBacktest({"2330", "2454"}, {DcaPeriod::Daily, 5000, 24}, [&](int done, int total) {
        seen.push_back(done * 10 + total);
        return done < 1;
    });
    EXPECT_EQ(seen, (std::vector<int>{12}));
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.rows.size(), 1u);
}

TEST_F(DcaEngine, TimeCsvIsCp950WithCrLf) {
    folder.writeBars("2330", 1, {makeBar(1131206, 500)});
    const DcaResult r = runDcaBacktest({"2330"}, {DcaPeriod::Daily, 5000, 24});
    writeTimeCsv(timeCsvPath(), r.rows);
    const QByteArray bytes = folder.readBytes("Time.csv");
    // The file is CP950 text: the header, then one line per row, each ended by CRLF, two in all.
    EXPECT_TRUE(bytes.startsWith(rt::toCp950(timeCsvHeader()) + "\r\n"));
    EXPECT_TRUE(bytes.endsWith(rt::toCp950(timeCsvLine(r.rows[0])) + "\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 2);
}

} // namespace
