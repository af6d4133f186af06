// The download source setting, the proposed range and the dates of queue items.
#include "datafeed/daily_range.h"
#include "daily_test_support.h"
#include "support/store.h"

#include "runtime/error.h"

#include <gtest/gtest.h>

namespace {

// Each case maps the lines of the setting file to the index it should give: out-of-range,
// non-numeric and empty input give 0, only the first line counts, and "1.6" gives 2.
TEST(DailyRange, DownloadSourceSetting) {
    const struct {
        QStringList lines;
        int index;
    } cases[] = {
        {{QStringLiteral("5")}, 0},  {{QStringLiteral("-1")}, 0}, {{QStringLiteral("abc")}, 0},
        {{}, 0},                     {{QString()}, 0},            {{QStringLiteral("1")}, 1},
        {{QStringLiteral("2"), QStringLiteral("0")}, 2},          {{QStringLiteral("1.6")}, 2},
        {{QStringLiteral(" 0.4")}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDownloadSource(c.lines), c.index) << c.lines.join(u'|').toStdString();

    // The fresh folder has no setting file yet, so reading falls back to index 0.
    TempProgramFolder folder;
    EXPECT_EQ(readDownloadSource(), 0);
    writeDownloadSource(2);
    // The index is stored as a single line of text in INI/DL_Pos.ini.
    EXPECT_EQ(folder.readText(QStringLiteral("INI/DL_Pos.ini")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(readDownloadSource(), 2);
}

// The proposal starts on the day after the newest bar and ends today.
TEST(DailyRange, ProposedRange) {
    // Newest bar Friday 2014-12-05, today Wednesday 2014-12-10.
    DailyRange r = proposeRange(makeBar(1031205, 10), rocDate(1031210));
    EXPECT_EQ(r.start, rocDate(1031206));
    EXPECT_EQ(r.end, rocDate(1031210));
    // The day is written without a leading zero, as in "103-12-5".
    EXPECT_EQ(newestDayText(makeBar(1031205, 10)), QStringLiteral("103-12-5"));
    // With the flag set, Sunday 2014-12-07 is left out, so four of the five days remain.
    std::vector<QDate> days = daysOf(r.start, r.end, true);
    std::vector<QDate> expected = {rocDate(1031206), rocDate(1031208), rocDate(1031209), rocDate(1031210)};
    EXPECT_EQ(days, expected);
    EXPECT_EQ(daysOf(r.start, r.end, false).size(), 5u);

    // A Saturday's bar proposes the Monday after it.
    EXPECT_EQ(proposeRange(makeBar(1031206, 10), rocDate(1031210)).start, rocDate(1031208));
    // No bars: today alone.
    r = proposeRange(BarRecord{}, rocDate(1031210));
    EXPECT_EQ(r.start, rocDate(1031210));
    EXPECT_EQ(r.end, rocDate(1031210));
}

// The start is 2014-11-21; the chart is too old 16 days later but not at 15.
TEST(DailyRange, ChartTooOldAfterFifteenDays) {
    const QDate start = proposeRange(makeBar(1031120, 10), rocDate(1031207)).start;
    EXPECT_EQ(start, rocDate(1031121));
    EXPECT_TRUE(chartTooOld(start, rocDate(1031207)));
    EXPECT_FALSE(chartTooOld(start, rocDate(1031206)));
}

TEST(DailyRange, TypedDatesAndItemDates) {
    EXPECT_EQ(typedDate(QStringLiteral("1031201")), rocDate(1031201));
    // A six-digit text is still read as an ROC year, so year 99 becomes 2010.
    EXPECT_EQ(typedDate(QStringLiteral("991231")), QDate(2010, 12, 31));
    EXPECT_FALSE(typedDate(QStringLiteral("1031341")));
    EXPECT_FALSE(typedDate(QStringLiteral("abc")));
    EXPECT_FALSE(typedDate(QString()));

    // The ".txt" suffix is ignored when reading the date.
    const ItemDate d = itemDate(QStringLiteral("1031201.txt"));
    EXPECT_EQ(d.year, 103);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 1);
    // The key packs the fields as year*10000 + month*100 + day.
    EXPECT_EQ(itemDate(QStringLiteral("991201")).key(), 991201);
    // A year beyond a bar's field is an overflow, not a wrapped small year.
    EXPECT_THROW(itemDate(QStringLiteral("99999991201.txt")), rt::Failure);

    const QDate today = rocDate(1031210);
    // An acceptable past weekday gives an empty reason; Sundays, future days and names that are
    // not valid dates each give their own text.
    EXPECT_EQ(refusedDayReason(itemDate(QStringLiteral("1031209")), today), QString());
    EXPECT_EQ(refusedDayReason(itemDate(QStringLiteral("1031207")), today), QStringLiteral("該日為星期日"));
    EXPECT_EQ(refusedDayReason(itemDate(QStringLiteral("1031211")), today), QStringLiteral("該日尚未到來"));
    EXPECT_EQ(refusedDayReason(itemDate(QStringLiteral("1031341")), today), QStringLiteral("檔名不是日期"));
    EXPECT_EQ(refusedDayReason(itemDate(QStringLiteral("otc")), today), QStringLiteral("檔名不是日期"));
}

} // namespace
