// Week and month bars from the daily bars, the decision after a converted
// day, and the choice of old downloads to purge.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/weekmonth.h"
#include "daily_test_support.h"
#include "support/store.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Daily bars on the given dates, close = the day of the month, volume 100.
std::vector<BarRecord> barsOn(std::initializer_list<int> keys) {
    std::vector<BarRecord> v;
    for (int k : keys) {
        BarRecord b = makeBar(k, float(k % 100), 100, float(k % 100) - 0.5f, float(k % 100) + 1, float(k % 100) - 1);
        b.DealerNet = 2;
        b.MarginBal = float(k % 100) * 10;
        v.push_back(b);
    }
    return v;
}

TEST(WeekMonthBar, GathersTheDaysAfterThePreviousPeriod) {
    // Week of 2014-12-01..05 after the week bar of 2014-11-28.
    const auto days = barsOn({1031126, 1031127, 1031128, 1031201, 1031202, 1031203, 1031204, 1031205, 1031208});
    const std::optional<BarRecord> w = periodBar(days, 1031205, 1031128, 5);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->key(), 1031205);
    EXPECT_FLOAT_EQ(w->Open, 0.5f);   // 2014-12-01
    EXPECT_FLOAT_EQ(w->Close, 5);     // 2014-12-05
    EXPECT_FLOAT_EQ(w->High, 6);
    EXPECT_FLOAT_EQ(w->Low, 0);
    EXPECT_FLOAT_EQ(w->Volume, 500);
    EXPECT_FLOAT_EQ(w->DealerNet, 10);
    EXPECT_FLOAT_EQ(w->MarginBal, 50); // the balance of T, not a sum
}

TEST(WeekMonthBar, FoundFromTheNewestBar) {
    // The stock did not trade on the newest day: its newest bar is T.
    const auto days = barsOn({1031128, 1031201, 1031202, 1031203, 1031204, 1031205});
    const std::optional<BarRecord> w = periodBar(days, 1031205, 1031128, 5);
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->Volume, 500);
    // No bar on T: none.
    EXPECT_FALSE(periodBar(barsOn({1031201, 1031202, 1031204}), 1031205, 1031128, 5));
    EXPECT_FALSE(periodBar({}, 1031205, 1031128, 5));
}

TEST(WeekMonthBar, DaysUpToThePreviousEndStayOut) {
    // The stock did not trade on E (2014-11-28): its 11-27 belongs to the week before.
    const auto days = barsOn({1031126, 1031127, 1031202, 1031203, 1031204, 1031205, 1031208});
    const std::optional<BarRecord> w = periodBar(days, 1031205, 1031128, 5);
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->Volume, 400);
    EXPECT_FLOAT_EQ(w->Open, 1.5f);
    // A day of a former year with E's month and day is no end of this period.
    const auto year = barsOn({1021130, 1031127, 1031128});
    EXPECT_FLOAT_EQ(periodBar(year, 1031128, 1031031, 26)->Volume, 200);
    // The limit of earlier days, and a month with no earlier month bar.
    std::vector<BarRecord> many = makeDailyBars(40, 1031128);
    EXPECT_FLOAT_EQ(periodBar(many, 1031128, 0, 26)->Volume, 2700);
    EXPECT_FLOAT_EQ(periodBar(many, 1031128, 0, 5)->Volume, 600);
}

TEST(WeekMonthDecision, AfterAConvertedDay) {
    const BarRecord friday = makeBar(1031205, 1), monday = makeBar(1031208, 1), tuesday = makeBar(1031209, 1);
    const BarRecord lastWeek = makeBar(1031128, 1);
    const struct {
        BarRecord d, t;
        std::optional<BarRecord> w;
        WeekAction week;
        bool month;
    } cases[] = {
        {monday, friday, lastWeek, WeekAction::Build, false},
        {tuesday, monday, lastWeek, WeekAction::Ask, false},          // 11 days after the week bar
        {tuesday, monday, makeBar(1031201, 1), WeekAction::None, false}, // 8 days
        {tuesday, monday, makeBar(1031130, 1), WeekAction::Ask, false},  // 9 days
        // No week file yet: a new week makes them all.
        {monday, friday, std::nullopt, WeekAction::Build, false},
        {tuesday, monday, std::nullopt, WeekAction::None, false},
        {makeBar(1031201, 1), makeBar(1031128, 1), makeBar(1031121, 1), WeekAction::Build, true},
    };
    for (const auto& c : cases) {
        const PeriodDecision d = decidePeriods(c.d, c.t, c.w);
        EXPECT_EQ(d.week, c.week) << c.d.key();
        EXPECT_EQ(d.month, c.month) << c.d.key();
        EXPECT_EQ(d.target.key(), c.t.key());
    }
}

class WeekMonthBuild : public ::testing::Test {
protected:
    void SetUp() override {
        folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                               {QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1},
                               {QStringLiteral("1102"), QStringLiteral("亞泥"), 300, 1},
                               {QStringLiteral("1103"), QStringLiteral("嘉泥"), 300, 1},
                               {QStringLiteral("1104"), QStringLiteral("環泥"), 300, 1}});
        LoadStockList();
        const auto days = barsOn({1031127, 1031128, 1031201, 1031202, 1031203, 1031204, 1031205, 1031208});
        for (const char* c : {"0050", "1101", "1102"})
            folder.writeBars(QString::fromLatin1(c), 1, days);
        folder.writeBars(QStringLiteral("0050"), 2, barsOn({1031121, 1031128}));
        // 1101 is a week behind the calendar; 1102 is level with it; 1103 has
        // no daily bars at all; 1104 did not trade on T.
        folder.writeBars(QStringLiteral("1101"), 2, barsOn({1031121}));
        folder.writeBars(QStringLiteral("1102"), 2, barsOn({1031121, 1031128}));
        folder.writeBars(QStringLiteral("1104"), 1, barsOn({1031128, 1031201, 1031208}));
        folder.writeBars(QStringLiteral("1104"), 2, barsOn({1031128}));
    }
    std::vector<BarRecord> weeks(const char* code) {
        return BarFile(barFilePath(QString::fromLatin1(code), 2)).readInOrder();
    }
    TempProgramFolder folder;
};

TEST_F(WeekMonthBuild, EachStockDecidesByItsOwnFile) {
    const std::optional<PeriodDecision> d = calendarPeriodDecision();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->week, WeekAction::Build);
    EXPECT_EQ(d->target.key(), 1031205);
    const QByteArray before1104 = folder.readBytes(QStringLiteral("kw/1104.KW"));

    int calls = 0;
    const PeriodBuild r = buildPeriodBars(1, d->target, [&](int, int count) {
        ++calls;
        EXPECT_EQ(count, 5);
    });
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(r.noBar, 2);
    // Appended after their older week bar, whatever the calendar's file says.
    ASSERT_EQ(weeks("1101").size(), 2u);
    EXPECT_EQ(weeks("1101").back().key(), 1031205);
    EXPECT_FLOAT_EQ(weeks("1101").back().Volume, 500);
    ASSERT_EQ(weeks("0050").size(), 3u);
    EXPECT_FLOAT_EQ(weeks("0050").back().Open, 0.5f);
    // No daily bars, no bar on T: no file made, the file left as it was.
    EXPECT_FALSE(folder.exists(QStringLiteral("kw/1103.KW")));
    EXPECT_EQ(folder.readBytes(QStringLiteral("kw/1104.KW")), before1104);

    // Built again (the Monday reconverted): each newest week bar is replaced,
    // gathered from the same five days.
    buildPeriodBars(1, d->target);
    ASSERT_EQ(weeks("1101").size(), 2u);
    EXPECT_FLOAT_EQ(weeks("1101").back().Volume, 500);
    ASSERT_EQ(weeks("0050").size(), 3u);
    EXPECT_FLOAT_EQ(weeks("0050").back().Volume, 500);
}

TEST_F(WeekMonthBuild, OlderBarIsSkippedAndEmptyFileRemoved) {
    folder.writeBars(QStringLiteral("1102"), 2, barsOn({1031212}));
    folder.writeBytes(QStringLiteral("kw/1103.KW"), QByteArray());
    buildPeriodBars(1, makeBar(1031205, 1));
    EXPECT_EQ(weeks("1102").size(), 1u);
    EXPECT_EQ(weeks("1102").back().key(), 1031212);
    EXPECT_FALSE(folder.exists(QStringLiteral("kw/1103.KW")));
}

TEST_F(WeekMonthBuild, AStockWithoutAPeriodFileGetsAllItsPeriodsAndADamagedOneIsSkipped) {
    // 1103 has daily bars now but no week or month file; 1102's week file is
    // damaged (cut short).
    folder.writeBars(QStringLiteral("1103"), 1, barsOn({1031127, 1031128, 1031201, 1031202, 1031205, 1031208}));
    const QByteArray cut = folder.readBytes(QStringLiteral("kw/1102.KW")).left(100);
    folder.writeBytes(QStringLiteral("kw/1102.KW"), cut);
    const PeriodBuild r = buildPeriodBars(1, makeBar(1031205, 1));
    EXPECT_EQ(r.created, 1);
    ASSERT_EQ(weeks("1103").size(), 2u); // the days after T wait for their week
    EXPECT_EQ(weeks("1103")[0].key(), 1031128);
    EXPECT_FLOAT_EQ(weeks("1103")[0].Volume, 200);
    EXPECT_EQ(weeks("1103")[1].key(), 1031205);
    EXPECT_FLOAT_EQ(weeks("1103")[1].Volume, 300);
    EXPECT_FLOAT_EQ(weeks("1103")[1].Open, 0.5f); // Monday 1 December opens the week
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(skippedEntry(r.skipped[0]),
              QStringLiteral("1102 亞泥: 檔案損毀：") + barFilePath(QStringLiteral("1102"), 2));
    EXPECT_EQ(folder.readBytes(QStringLiteral("kw/1102.KW")), cut);
    EXPECT_EQ(weeks("1104").size(), 1u); // the others went on

    buildPeriodBars(2, makeBar(1031128, 1));
    const std::vector<BarRecord> months = BarFile(barFilePath(QStringLiteral("1103"), 3)).readInOrder();
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].key(), 1031128);
}

TEST(WeekMonthPurge, OnlyOldDownloadsOfThisProgram) {
    const struct {
        const char* name;
        bool download;
    } cases[] = {
        {"1031201.txt", true},     {"991201.txt", true},        {"1031201-F3.txt", true},
        {"otc.txt", true},         {"OTC.TXT", true},           {"1031201-C1.csv", true},
        {"1031201-F2.htm", true},  {"1031201-T31.txt", true},   {"1031201~1031125_5.csv", false},
        {"1031201-F0.txt", true},  {"1031201-F2-.txt", true},   {"TMP2.txt", false},
        {"notes.txt", false},      {"1031201-X9.txt", false},   {"1031201.txt.bak", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDownloadFile(QString::fromLatin1(c.name)), c.download) << c.name;

    TempProgramFolder folder;
    const QDateTime now = QDateTime::currentDateTime();
    const auto put = [&](const char* name, int daysOld) {
        const QString path = gDownPath + QString::fromLatin1(name);
        rt::writeAtomic(path, "x");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(now.addDays(-daysOld), QFileDevice::FileModificationTime));
    };
    put("1031101.txt", 21);
    put("1031101-F3.txt", 30);
    put("1031120.txt", 20);
    put("1031101~1031001_20.csv", 60);
    put("readme.txt", 60);
    QStringList got = purgeCandidates(gDownPath, now);
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("1031101-F3.txt"), QStringLiteral("1031101.txt")}));
}

} // namespace
