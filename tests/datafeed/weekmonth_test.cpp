// Week and month bars from the daily bars, the decision after a converted
// day, and the choice of old downloads to purge.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/weekmonth.h"
#include "daily_test_support.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "support/other_user.h"
#include "support/store.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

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

// The bar of T's week or month among a stock's period bars up to T; none
// when the stock did not trade in that period.
std::optional<BarRecord> periodBar(const std::vector<BarRecord>& days, int targetKey, int period) {
    const std::vector<BarRecord> bars = allPeriodBars(days, targetKey, period);
    if (bars.empty() || periodOf(bars.back(), period) != periodOf(makeBar(targetKey, 0), period))
        return std::nullopt;
    return bars.back();
}

TEST(WeekMonthBar, GathersTheDaysAfterThePreviousPeriod) {
    // Week of 2014-12-01..05 after the week bar of 2014-11-28.
    const auto days = barsOn({1031126, 1031127, 1031128, 1031201, 1031202, 1031203, 1031204, 1031205, 1031208});
    const std::optional<BarRecord> w = periodBar(days, 1031205, 1);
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
    const std::optional<BarRecord> w = periodBar(days, 1031205, 1);
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->Volume, 500);
    // No bar on T: the week still gets its bar, dated its last trading day.
    const std::optional<BarRecord> noFriday = periodBar(barsOn({1031201, 1031202, 1031204, 1031208}), 1031205, 1);
    ASSERT_TRUE(noFriday);
    EXPECT_EQ(noFriday->key(), 1031204);
    EXPECT_FLOAT_EQ(noFriday->Volume, 300);
    EXPECT_FLOAT_EQ(noFriday->Open, 0.5f);
    // No day in the week: none.
    EXPECT_FALSE(periodBar(barsOn({1031128, 1031208}), 1031205, 1));
    EXPECT_FALSE(periodBar({}, 1031205, 1));
}

TEST(WeekMonthBar, DaysUpToThePreviousEndStayOut) {
    // The stock did not trade on E (2014-11-28): its 11-27 belongs to the week before.
    const auto days = barsOn({1031126, 1031127, 1031202, 1031203, 1031204, 1031205, 1031208});
    const std::optional<BarRecord> w = periodBar(days, 1031205, 1);
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->Volume, 400);
    EXPECT_FLOAT_EQ(w->Open, 1.5f);
    // A day of a former year in the same month is of another period.
    const auto year = barsOn({1021130, 1031127, 1031128});
    EXPECT_FLOAT_EQ(periodBar(year, 1031128, 2)->Volume, 200);
    // The month gathers its twenty weekdays, the week its five.
    std::vector<BarRecord> many = makeDailyBars(40, 1031128);
    EXPECT_FLOAT_EQ(periodBar(many, 1031128, 2)->Volume, 2000);
    EXPECT_FLOAT_EQ(periodBar(many, 1031128, 1)->Volume, 500);
}

// The week and month of a day are the calendar's: the Julian day number of
// its Monday, its year and month; a date the calendar has not (month 13, 30
// February, year 0) goes by its key. Around the ends of the years reckoned
// by arithmetic, leap years and their exceptions, and dates no day has.
TEST(WeekMonthBar, ThePeriodOfADayIsTheCalendars) {
    std::vector<int> years; // of the Republic
    for (const auto& [from, to] : {std::pair{-1915, -1905}, {-15, 200}, {480, 495}, {8080, 8095}, {30000, 30001}})
        for (int y = from; y <= to; ++y)
            years.push_back(y);
    int checked = 0;
    for (const int y : years)
        for (int m = 0; m <= 13; ++m)
            for (int d = 0; d <= 32; ++d) {
                BarRecord b;
                b.Year = int16_t(y);
                b.Month = int16_t(m);
                b.Day = int16_t(d);
                const QDate date(y + 1911, m, d);
                const qint64 week = date.isValid() ? date.addDays(1 - date.dayOfWeek()).toJulianDay() : b.key() / 100;
                const qint64 month = date.isValid() ? qint64(date.year()) * 100 + date.month() : b.key() / 100;
                ASSERT_EQ(periodOf(b, 1), week) << y << "-" << m << "-" << d;
                ASSERT_EQ(periodOf(b, 2), month) << y << "-" << m << "-" << d;
                ++checked;
            }
    EXPECT_GT(checked, 100000);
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
    EXPECT_EQ(r.written, 4);
    EXPECT_EQ(r.noBar, 1);
    // Appended after their older week bar, whatever the calendar's file
    // says; 1101, a week behind, gets the week it missed too.
    ASSERT_EQ(weeks("1101").size(), 3u);
    EXPECT_EQ(weeks("1101")[1].key(), 1031128);
    EXPECT_FLOAT_EQ(weeks("1101")[1].Volume, 200);
    EXPECT_EQ(weeks("1101").back().key(), 1031205);
    EXPECT_FLOAT_EQ(weeks("1101").back().Volume, 500);
    ASSERT_EQ(weeks("0050").size(), 3u);
    EXPECT_FLOAT_EQ(weeks("0050").back().Open, 0.5f);
    // No daily bars: no file made. 1104 did not trade on T: its week is
    // dated the Monday, its one day of that week.
    EXPECT_FALSE(folder.exists(QStringLiteral("kw/1103.KW")));
    EXPECT_NE(folder.readBytes(QStringLiteral("kw/1104.KW")), before1104);
    ASSERT_EQ(weeks("1104").size(), 2u);
    EXPECT_EQ(weeks("1104").back().key(), 1031201);
    EXPECT_FLOAT_EQ(weeks("1104").back().Volume, 100);

    // Built again (the Monday reconverted): each newest week bar is replaced,
    // gathered from the same five days.
    buildPeriodBars(1, d->target);
    ASSERT_EQ(weeks("1101").size(), 3u);
    EXPECT_FLOAT_EQ(weeks("1101").back().Volume, 500);
    ASSERT_EQ(weeks("0050").size(), 3u);
    EXPECT_FLOAT_EQ(weeks("0050").back().Volume, 500);
}

// A week file further on than the daily bars reach holds a date no build
// gave it: it is made whole from the daily bars and named. An empty file of
// a stock without daily bars goes.
TEST_F(WeekMonthBuild, AFileFurtherOnIsMadeWholeAndAnEmptyFileRemoved) {
    folder.writeBars(QStringLiteral("1102"), 2, barsOn({1031212}));
    folder.writeBytes(QStringLiteral("kw/1103.KW"), QByteArray());
    const PeriodBuild r = buildPeriodBars(1, makeBar(1031205, 1));
    ASSERT_EQ(r.remade.size(), 1u);
    EXPECT_EQ(r.remade[0].code, QStringLiteral("1102"));
    EXPECT_EQ(r.remade[0].why, QStringLiteral("檔案損毀：") + barFilePath(QStringLiteral("1102"), 2));
    EXPECT_EQ(r.written, 3); // 0050, 1101, 1104
    ASSERT_EQ(weeks("1102").size(), 2u);
    EXPECT_EQ(weeks("1102")[0].key(), 1031128);
    EXPECT_EQ(weeks("1102")[1].key(), 1031205);
    EXPECT_FALSE(folder.exists(QStringLiteral("kw/1103.KW")));

    // Built further before (the build redone for an earlier week, as after
    // the calendar stock's week file was made again): left as it is,
    // neither named nor counted written.
    const QByteArray built = folder.readBytes(QStringLiteral("kw/1102.KW"));
    const PeriodBuild earlier = buildPeriodBars(1, makeBar(1031128, 1));
    EXPECT_TRUE(earlier.remade.empty());
    EXPECT_EQ(folder.readBytes(QStringLiteral("kw/1102.KW")), built);
    EXPECT_EQ(earlier.noBar, 5);
}

TEST_F(WeekMonthBuild, AStockWithoutAPeriodFileGetsAllItsPeriodsAndADamagedOneIsMadeWhole) {
    // 1103 has daily bars now but no week or month file; 1102's week file is
    // damaged (cut short: no ring to follow).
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
    EXPECT_TRUE(r.skipped.empty());
    ASSERT_EQ(r.remade.size(), 1u);
    EXPECT_EQ(r.remade[0].why, QStringLiteral("檔案損毀：") + barFilePath(QStringLiteral("1102"), 2));
    EXPECT_FALSE(r.remade[0].kept);
    EXPECT_EQ(r.remade[0].bars, 2);
    ASSERT_EQ(weeks("1102").size(), 2u);
    EXPECT_EQ(weeks("1102").back().key(), 1031205);
    EXPECT_EQ(weeks("1104").size(), 2u); // the others went on

    buildPeriodBars(2, makeBar(1031128, 1));
    const std::vector<BarRecord> months = BarFile(barFilePath(QStringLiteral("1103"), 3)).readInOrder();
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].key(), 1031128);
}

// A damaged period file built further than T before, made whole by a
// build to T: the bars it holds for certain stay, the two whose places it
// cannot tell apart go and are named, the daily bars give back the periods
// they reach (from its own bar of their first, partial period on) up to the
// newest one the file still held, and the same build run again leaves the
// file as it is, whatever T. Where the daily bars reach only T's period,
// the file's own bar of it gives way to theirs up to T, as the build gives.
TEST(WeekMonthBuildPaths, ADamagedFileMadeWholeForAnEarlierTKeepsItsLaterPeriodsAndStaysSoBuiltAgain) {
    TempProgramFolder folder;
    folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                           {QStringLiteral("1102"), QStringLiteral("亞泥"), 300, 1}});
    LoadStockList();
    // The weekdays of June to 26 December 2014.
    std::vector<BarRecord> history;
    for (QDate d(2014, 6, 2); d <= QDate(2014, 12, 26); d = d.addDays(1))
        if (d.dayOfWeek() <= 5) {
            const float c = 20 + float(d.dayOfYear() % 13);
            history.push_back(makeBar(rt::rocKey(d), c, float(100 + d.day()), c - 0.5f, c + 1, c - 1));
        }
    // The first day the daily ring holds, and T.
    const std::pair<int, int> cases[] = {
        {1030917, 1030917}, {1030917, 1031015}, {1030917, 1031224}, {1031222, 1031224}};
    for (const int period : {1, 2})
        for (const auto& [firstDay, target] : cases) {
            const int from = firstDay; // a lambda cannot capture a structured binding under clang 14
            SCOPED_TRACE((period == 1 ? "week, days from " : "month, days from ") + std::to_string(from) + ", T " +
                         std::to_string(target));
            std::vector<BarRecord> days;
            std::copy_if(history.begin(), history.end(), std::back_inserter(days),
                         [from](const BarRecord& b) { return b.key() >= from; });
            for (const char* code : {"0050", "1102"})
                folder.writeBars(QString::fromLatin1(code), 1, days);
            const QString name = period == 1 ? QStringLiteral("kw/1102.KW") : QStringLiteral("km/1102.KM");
            QFile::remove(folder.path() + (period == 1 ? QStringLiteral("kw/0050.KW") : QStringLiteral("km/0050.KM")));
            // The file as built up to the newest day, its third bar's date
            // damaged into the second one's.
            const std::vector<BarRecord> built = allPeriodBars(history, 1031226, period);
            std::vector<BarRecord> damaged = built;
            damaged[2].Month = damaged[1].Month;
            damaged[2].Day = damaged[1].Day;
            folder.writeBars(QStringLiteral("1102"), period + 1, built);
            QByteArray image = folder.readBytes(name);
            image.replace(2 * sizeof(BarRecord), sizeof(BarRecord),
                          QByteArray(reinterpret_cast<const char*>(&damaged[2]), sizeof(BarRecord)));
            folder.writeBytes(name, image);

            const PeriodBuild r = buildPeriodBars(period, makeBar(target, 0));
            ASSERT_EQ(r.remade.size(), 1u);
            EXPECT_TRUE(r.remade[0].kept);
            ASSERT_EQ(r.remade[0].inDoubt.size(), 2u);
            EXPECT_EQ(r.remade[0].inDoubt[0].record, 2);
            EXPECT_EQ(std::memcmp(&r.remade[0].inDoubt[0].bar, &built[1], sizeof(BarRecord)), 0);
            EXPECT_EQ(r.remade[0].inDoubt[1].record, 3);
            EXPECT_EQ(std::memcmp(&r.remade[0].inDoubt[1].bar, &damaged[2], sizeof(BarRecord)), 0);
            // All but those two; built up to T where the file's newest
            // period is T's.
            std::vector<BarRecord> want;
            for (size_t i = 0; i < built.size(); ++i)
                if (i != 1 && i != 2)
                    want.push_back(built[i]);
            if (periodOf(want.back(), period) == periodOf(makeBar(target, 0), period))
                want.back() = allPeriodBars(days, target, period).back();
            const std::vector<BarRecord> got = BarFile(barFilePath(QStringLiteral("1102"), period + 1)).readInOrder();
            EXPECT_EQ(got.size(), want.size());
            for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
                EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(BarRecord)), 0) << "bar " << i << ", " << got[i].key();
            EXPECT_EQ(r.remade[0].bars, int(want.size()));

            const QByteArray once = folder.readBytes(name);
            const PeriodBuild again = buildPeriodBars(period, makeBar(target, 0));
            EXPECT_TRUE(again.remade.empty());
            EXPECT_EQ(folder.readBytes(name), once);
        }
}

// Four months of weekdays for stocks that trade in different ways, fed one
// day at a time with the calendar stock deciding the weeks and months as
// the conversion does, against the same daily bars built at once.
TEST(WeekMonthBuildPaths, DayByDayAndAtOnceGiveTheSameFiles) {
    TempProgramFolder folder;
    const QDate first(2014, 9, 1), last(2014, 12, 31), fed(2014, 10, 1);
    const struct Stock {
        const char* code;
        std::function<bool(const QDate&)> trades;
    } stocks[] = {
        {"0050", [](const QDate&) { return true; }},
        {"1101", [](const QDate&) { return true; }},
        {"1102", [](const QDate& d) { return d.dayOfWeek() != 5; }}, // never on a Friday
        {"1103", [](const QDate& d) { return d < QDate(2014, 11, 3) || d > QDate(2014, 11, 28); }}, // suspended
        {"1104", [](const QDate& d) { return d >= QDate(2014, 11, 12); }}, // listed on a Wednesday
    };
    std::vector<StockSpec> list;
    for (const Stock& st : stocks)
        list.push_back({QString::fromLatin1(st.code), QStringLiteral("股"), 100, 1});
    folder.writeStockList(list);
    LoadStockList();
    auto barOf = [](const QDate& d, int n) {
        const int key = (d.year() - 1911) * 10000 + d.month() * 100 + d.day();
        const float c = 20 + float((d.dayOfYear() * 7 + n * 3) % 11);
        BarRecord b = makeBar(key, c, float(100 + d.day() + n), c - 0.5f, c + 1, c - 1);
        b.MarginBal = float(d.day() * 10 + n);
        b.ForeignNet = float(n - d.dayOfWeek());
        b.Trades = float(d.day());
        return b;
    };
    // Daily bars before the first fed day; no week or month files yet.
    for (const Stock& st : stocks) {
        std::vector<BarRecord> before;
        for (QDate d = first; d < fed; d = d.addDays(1))
            if (d.dayOfWeek() <= 5 && st.trades(d))
                before.push_back(barOf(d, int(&st - stocks)));
        if (!before.empty())
            folder.writeBars(QString::fromLatin1(st.code), 1, before);
    }
    BarRecord weekEnd, monthEnd;
    for (QDate d = fed; d <= last; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        for (const Stock& st : stocks)
            if (st.trades(d))
                BarFile(barFilePath(QString::fromLatin1(st.code), 1)).append(barOf(d, int(&st - stocks)));
        const std::optional<PeriodDecision> p = calendarPeriodDecision();
        ASSERT_TRUE(p);
        if (p->week != WeekAction::None) {
            buildPeriodBars(1, p->target);
            weekEnd = p->target;
        }
        if (p->month) {
            buildPeriodBars(2, p->target);
            monthEnd = p->target;
        }
    }
    ASSERT_EQ(weekEnd.key(), 1031226);
    ASSERT_EQ(monthEnd.key(), 1031128);

    std::map<QString, QByteArray> dayByDay;
    for (const char* dir : {"kw", "km"})
        for (const QString& f : QDir(folder.path() + QString::fromLatin1(dir)).entryList(QDir::Files)) {
            const QString name = QString::fromLatin1(dir) + u'/' + f;
            dayByDay[name] = folder.readBytes(name);
            QFile::remove(folder.path() + name);
        }
    buildPeriodBars(1, weekEnd);
    buildPeriodBars(2, monthEnd);
    for (const Stock& st : stocks)
        for (const char* ext : {"kw/%1.KW", "km/%1.KM"}) {
            const QString name = QString::fromLatin1(ext).arg(QString::fromLatin1(st.code));
            ASSERT_TRUE(dayByDay.count(name)) << name.toStdString();
            EXPECT_EQ(folder.readBytes(name), dayByDay[name]) << name.toStdString();
        }

    // Every week the stock traded in has its bar, dated its last trading
    // day: 1102's weeks end on Thursdays, 1103 has none while suspended.
    const auto weeksOf = [](const char* code) { return BarFile(barFilePath(QString::fromLatin1(code), 2)).readInOrder(); };
    EXPECT_EQ(weeksOf("1101").size(), 17u);
    ASSERT_EQ(weeksOf("1102").size(), 17u);
    for (const BarRecord& w : weeksOf("1102"))
        EXPECT_EQ(QDate(w.Year + 1911, w.Month, w.Day).dayOfWeek(), 4) << w.key();
    EXPECT_EQ(weeksOf("1103").size(), 13u);
    ASSERT_EQ(weeksOf("1104").size(), 7u);
    EXPECT_EQ(weeksOf("1104")[0].key(), 1031114);
    EXPECT_FLOAT_EQ(weeksOf("1104")[0].Open, barOf(QDate(2014, 11, 12), 4).Open);
    const std::vector<BarRecord> months = BarFile(barFilePath(QStringLiteral("1103"), 3)).readInOrder();
    ASSERT_EQ(months.size(), 2u); // September and October; November it did not trade
    EXPECT_EQ(months.back().key(), 1031031);
}

// A file brought up from its newest period on holds what the whole daily
// ring gives from that period: where the ring's first days lie within it (a
// stock listed since, or a ring whose older days have gone), and where the
// file is some periods behind with days after T, further back than a
// period's days.
TEST(WeekMonthBuildPaths, AFileBroughtUpTakesItsNewestPeriodsFromTheWholeRing) {
    const struct Case {
        int period;
        QDate ringFrom, ringTo, builtTo, target;
        bool olderBar; // the file holds a period before the ring's first day
    } cases[] = {
        {1, {2014, 11, 12}, {2014, 11, 17}, {2014, 11, 13}, {2014, 11, 14}, true},
        {2, {2014, 11, 12}, {2014, 12, 2}, {2014, 11, 20}, {2014, 11, 28}, true},
        {1, {2014, 9, 1}, {2014, 12, 31}, {2014, 11, 14}, {2014, 12, 19}, false},
        {2, {2014, 6, 2}, {2014, 12, 31}, {2014, 9, 30}, {2014, 11, 28}, false},
        {1, {2014, 9, 1}, {2015, 3, 31}, {2014, 12, 3}, {2014, 12, 12}, false},
    };
    const auto keyOf = [](const QDate& d) { return (d.year() - 1911) * 10000 + d.month() * 100 + d.day(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(keyOf(c.ringFrom) * 10 + c.period);
        TempProgramFolder folder;
        folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                               {QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1}});
        LoadStockList();
        std::vector<BarRecord> days;
        for (QDate d = c.ringFrom; d <= c.ringTo; d = d.addDays(1))
            if (d.dayOfWeek() <= 5) {
                BarRecord b = makeBar(keyOf(d), float(d.dayOfYear() % 13 + 20), float(100 + d.day()), 19, 40, 18);
                b.MarginBal = float(d.day());
                days.push_back(b);
            }
        std::vector<BarRecord> older;
        if (c.olderBar)
            older.push_back(makeBar(keyOf(c.ringFrom.addDays(c.period == 1 ? -7 : -31)), 9, 900, 8, 10, 7));
        std::vector<BarRecord> built = older;
        for (const BarRecord& b : allPeriodBars(days, keyOf(c.builtTo), c.period))
            built.push_back(b);
        std::vector<BarRecord> expected = older;
        for (const BarRecord& b : allPeriodBars(days, keyOf(c.target), c.period))
            expected.push_back(b);
        for (const QString& code : {QStringLiteral("0050"), QStringLiteral("1101")}) {
            folder.writeBars(code, 1, days);
            folder.writeBars(code, c.period + 1, built);
        }
        const PeriodBuild r = buildPeriodBars(c.period, makeBar(keyOf(c.target), 1));
        EXPECT_EQ(r.written, 2);
        for (const QString& code : {QStringLiteral("0050"), QStringLiteral("1101")}) {
            const std::vector<BarRecord> bars = BarFile(barFilePath(code, c.period + 1)).readInOrder();
            ASSERT_EQ(bars.size(), expected.size());
            for (size_t i = 0; i < bars.size(); ++i)
                EXPECT_EQ(std::memcmp(&bars[i], &expected[i], sizeof(BarRecord)), 0) << i << ' ' << bars[i].key();
        }
    }
}

// A program folder the user may read but not write: the build stops at the
// first stock with the folder as the cause, and no stock is listed.
TEST(WeekMonthBuildPaths, AReadOnlyFolderStopsTheBuildOnceWithItsCause) {
    TempProgramFolder folder;
    folder.writeStockList({{QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1},
                           {QStringLiteral("1102"), QStringLiteral("亞泥"), 300, 1}});
    LoadStockList();
    for (const char* c : {"1101", "1102"})
        folder.writeBars(QString::fromLatin1(c), 1, makeDailyBars(10, 1031205));
    folder.writeBars(QStringLiteral("1101"), 2, makeDailyBars(1, 1031128));
    // Everything belongs to this user; another one reads it but cannot write.
    lvtest::letOthersRead(folder.path());
    const QByteArray week = folder.readBytes(QStringLiteral("kw/1101.KW"));
    const std::optional<QByteArray> got = lvtest::runAsNobody([] {
        const PeriodBuild r = buildPeriodBars(1, makeBar(1031205, 1));
        return "built " + QByteArray::number(int(r.skipped.size()));
    });
    if (!got)
        GTEST_SKIP() << "no user to drop to";
    EXPECT_EQ(QString::fromUtf8(*got), QStringLiteral("%1 沒有使用權限：").arg(int(rt::ErrPermissionDenied)) +
                                          folder.path() + QStringLiteral("kw"));
    EXPECT_EQ(folder.readBytes(QStringLiteral("kw/1101.KW")), week);
    EXPECT_FALSE(folder.exists(QStringLiteral("kw/1102.KW")));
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
