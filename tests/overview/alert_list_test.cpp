/*
 * Tests the alert list file helpers and the alert check. readAlertList loads and sorts the list
 * file and reports its short lines, and putAlertLine keeps one sorted line per stock.
 * runAlertCheck compares each line's four levels with the newest bar of its stock and returns rows
 * of cells, each with text and colours, plus a hit count and a list of problems. Most cases get
 * their bars through readerOf from an in-memory hash. The last test passes no reader, so the bars
 * are read from the program folder.
 */
#include "core/globals.h"
#include "overview/alert_check.h"
#include "overview/alert_list_file.h"
#include "runtime/files.h"
#include "support/store.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// A fixed check date keeps the day counts stable: a list date of 11-30-2024 gives "5" in cell 13,
// and 12-01-2024 gives "4".
const QDate kToday(2024, 12, 5);

// The lambda captures the hash by value, so it stays valid after the caller's hash is gone. An
// unknown code returns a NewestBar that carries only a problem text, ending in the same
// missing-file message the store reader gives, and runAlertCheck collects these into its problems.
NewestBarReader readerOf(const QHash<QString, BarRecord>& bars) {
    return [bars](const QString& code) {
        NewestBar nb;
        if (bars.contains(code))
            nb.bar = bars.value(code);
        else
            nb.problem = code + QStringLiteral(" 檔案不存在！   ");
        return nb;
    };
}

// A ten-character line is reported by its 1-based number (2) and dropped, while an
// eleven-character line is kept. The empty third line is neither kept nor reported. The kept lines
// come back sorted as text, so "12345678901" sorts between 1101 and 2330.
TEST(AlertListFile, ReadKeepsLongLinesSortedAndReportsShortOnes) {
    TempProgramFolder folder;
    folder.writeText(QStringLiteral("Me/警示股.csv"),
                     {QStringLiteral("2330  台積電,1,2,3,4,5,6,12-01-2024"), QStringLiteral("1234567890"),
                      QString(), QStringLiteral("12345678901"), QStringLiteral("1101  台泥,1,2,0,0,0,0,12-01-2024")});
    const AlertListRead r = readAlertList(alertListPath());
    EXPECT_EQ(r.lines, (QStringList{QStringLiteral("1101  台泥,1,2,0,0,0,0,12-01-2024"), QStringLiteral("12345678901"),
                                    QStringLiteral("2330  台積電,1,2,3,4,5,6,12-01-2024")}));
    EXPECT_EQ(r.shortLines, std::vector<int>{2});
    EXPECT_TRUE(readAlertList(gMePath + QStringLiteral("none.csv")).lines.isEmpty());
}

// Lines are matched by their whole stock code. "23301" therefore stays beside "2330", while the
// second 2330 line replaces the first with its new levels and date and keeps the sorted place.
TEST(AlertListFile, PutReplacesTheSameStockAndKeepsOrder) {
    QStringList list;
    putAlertLine(list, alertLine(QStringLiteral("2330  台積電"), {"1", "2", "3", "0", "0", "0"}, QDate(2024, 1, 2)));
    putAlertLine(list, alertLine(QStringLiteral("1101  台泥"), {"1", "2", "3", "0", "0", "0"}, QDate(2024, 1, 2)));
    putAlertLine(list, alertLine(QStringLiteral("23301 甲"), {"1", "2", "3", "0", "0", "0"}, QDate(2024, 1, 2)));
    putAlertLine(list, alertLine(QStringLiteral("2330  台積電"), {"9", "2", "3", "0", "0", "0"}, kToday));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].left(4), QStringLiteral("1101"));
    EXPECT_EQ(list[1], QStringLiteral("2330  台積電,9,2,3,0,0,0,12-05-2024"));
    EXPECT_EQ(list[2].left(5), QStringLiteral("23301"));
    // Dates are written as MM-DD-YYYY with the year padded to four digits. A slash form and month
    // 13 both fail to parse.
    EXPECT_EQ(alertDateText(QDate(987, 3, 4)), QStringLiteral("03-04-0987"));
    EXPECT_FALSE(parseAlertDate(QStringLiteral("2024/12/01")));
    EXPECT_FALSE(parseAlertDate(QStringLiteral("13-01-2024")));
}

// makeBar takes the date, close, volume, open, high and low. The four levels after the base price
// 48 and base volume 900 are tested as follows: low <= stop-loss, high >= take-profit, volume <=
// low volume level, and volume >= high volume level. Each test passes on equality, a 0 level never
// hits, and the near misses 44.9, 55.1, 999 and 1001 all fail.
TEST(AlertCheck, LevelsHitWhenMetExactlyAndNeverAtZero) {
    const QHash<QString, BarRecord> bars = {
        {"1101", makeBar(1131205, 50, 1000, 50, 55, 45)},
    };
    struct Case { const char* levels; std::array<int, 4> backs; bool hit; };
    const Case cases[] = {
        {"45,0,0,0", {10, -1, -1, -1}, true},   // Low equal to the stop-loss
        {"0,55,0,0", {-1, 12, -1, -1}, true},   // High equal to the take-profit
        {"0,0,1000,0", {-1, -1, 10, -1}, true}, // Volume equal to the low level
        {"0,0,0,1000", {-1, -1, -1, 12}, true},
        {"44.9,55.1,999,1001", {-1, -1, -1, -1}, false},
        {"0,0,-5,0", {-1, -1, -1, -1}, false},
    };
    for (const Case& c : cases) {
        const QString line = QStringLiteral("1101  台泥,48,900,") + QString::fromLatin1(c.levels) + QStringLiteral(",12-01-2024");
        const AlertCheckResult r = runAlertCheck({line}, kToday, readerOf(bars));
        ASSERT_EQ(r.rows.size(), 1u);
        // Cells 3 to 6 hold the four levels. A hit colours a stop-loss cell 10 and the other
        // levels 12, and -1 means no colour.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r.rows[0].cells[size_t(3 + k)].back, c.backs[size_t(k)]) << c.levels << " " << k;
        EXPECT_EQ(r.hits(), c.hit ? 1 : 0) << c.levels;
        // Cell 0 is coloured 14 exactly when some level of the row hits.
        EXPECT_EQ(r.rows[0].cells[0].back, c.hit ? 14 : -1);
    }
}

// Cells 7 to 10 show the bar's high, low, close and volume. Cell 11 shows the change from the base
// price, 52.5 - 50 = "2.50 ". Cell 12 shows that change over the base, 2.5 / 50 = "5.00 %". Cell
// 13 shows the days from 11-30 to 12-05, which is 5.
TEST(AlertCheck, CellsOfOneRow) {
    const QHash<QString, BarRecord> bars = {{"2330", makeBar(1131205, 52.5f, 1234, 52, 53, 51.5f)}};
    const AlertCheckResult r =
        runAlertCheck({QStringLiteral("2330  台積電,50,1000,0,0,0,0,11-30-2024")}, kToday, readerOf(bars));
    const auto& c = r.rows[0].cells;
    const QStringList want = {"2330  台積電", "50", "1000", "0", "0", "0", "0", "53", "51.5", "52.5", "1234",
                              "2.50 ", "5.00 %", "5"};
    for (int j = 0; j < kAlertColumns; ++j)
        EXPECT_EQ(c[size_t(j)].text, want[j]) << j;
    EXPECT_TRUE(c[0].left);
    EXPECT_EQ(c[12].fore, 12);
    EXPECT_EQ(r.rows[0].code, QStringLiteral("2330"));

    // A six-character code is followed by its name at once: the whole code
    // names the bar file.
    const QHash<QString, BarRecord> six = {{"00631L", makeBar(1131205, 120, 10, 120, 121, 119)},
                                           {"00631", makeBar(1131205, 5, 10, 5, 5, 5)}};
    // The bar for "00631" closes at 5, so a close of "120" shows that the six-character code was
    // used whole.
    const AlertCheckResult s =
        runAlertCheck({QStringLiteral("00631L元大正,100,1,0,0,0,0,11-30-2024")}, kToday, readerOf(six));
    EXPECT_EQ(s.rows[0].code, QStringLiteral("00631L"));
    EXPECT_EQ(s.rows[0].cells[9].text, QStringLiteral("120"));
}

// A bar without a date and a missing bar file both show noDataText and leave the levels unchecked.
// A base of 0 leaves the percentage empty, so the change is the close itself (40.00). A date in
// another form leaves the day count empty. Only the missing file becomes a problem.
TEST(AlertCheck, OddInputs) {
    const QHash<QString, BarRecord> bars = {{"2330", makeBar(1131205, 40, 10, 40, 41, 39)}, {"1101", BarRecord{}}};
    const AlertCheckResult r = runAlertCheck(
        {QStringLiteral("1101  台泥,30,100,45,0,200,0,12-01-2024"),  // a bar without a date
         QStringLiteral("2330  台積電,0,100,0,0,0,0,2024-12-01"),    // base 0, a date of another form
         QStringLiteral("2603  長榮,30,100,45,0,200,0,12-01-2024")}, // no bar file
        kToday, readerOf(bars));
    ASSERT_EQ(r.rows.size(), 3u);
    for (int i : {0, 2}) {
        EXPECT_EQ(r.rows[size_t(i)].cells[9].text, noDataText());
        EXPECT_EQ(r.rows[size_t(i)].cells[3].back, -1); // levels not tested against zeros
        EXPECT_EQ(r.rows[size_t(i)].cells[13].text, QStringLiteral("4"));
    }
    EXPECT_EQ(r.rows[1].cells[12].text, QString());
    EXPECT_EQ(r.rows[1].cells[11].text, QStringLiteral("40.00 "));
    EXPECT_EQ(r.rows[1].cells[13].text, QString());
    EXPECT_EQ(r.hits(), 0);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].code, QStringLiteral("2603"));
}

// makeDailyBars(20, 1131205, 50, 1) writes 20 bars whose newest close is 69. The 2330 row
// therefore shows "69" and is the only hit row, while 2603 has no file and yields the missing-file
// problem.
TEST(AlertCheck, ReadsTheNewestBarOfTheStore) {
    TempProgramFolder folder;
    folder.writeBars(QStringLiteral("2330"), 1, makeDailyBars(20, 1131205, 50, 1));
    const AlertCheckResult r = runAlertCheck(
        {QStringLiteral("2330  台積電,60,1,70,0,0,0,12-05-2024"), QStringLiteral("2603  長榮,30,1,45,0,0,0,12-05-2024")},
        kToday);
    EXPECT_EQ(r.rows[0].cells[9].text, QStringLiteral("69"));
    EXPECT_EQ(r.hitRows, std::vector<int>{0});
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_TRUE(r.problems[0].text.endsWith(QStringLiteral(" 檔案不存在！   ")));
}

} // namespace
