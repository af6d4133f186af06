// The evening's run without a window: what it converts and builds, in
// which order, and where its questions stop it.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/daily_evening.h"
#include "datafeed/steps_under_way.h"
#include "datafeed/daily_range.h"
#include "runtime/text.h"
#include "support/store.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

// The lines as a day file (cp950, CR LF), past the size of a whole one.
QByteArray dayOf(float close) {
    const QString c = QString::number(close);
    QByteArray body;
    for (const QString& l : {QStringLiteral("0050,台灣50,%1,%1,%1,%1,9000,5").arg(c),
                             QStringLiteral("1101,台泥,%1,%1,%1,%1,1000,10").arg(c)})
        body += rt::toCp950(l) + "\r\n";
    return QByteArray(50001 - body.size(), ' ') + "\r\n" + body;
}

// Answers each question by its title (yes where none is given) and keeps
// what the run showed, in order.
class Host : public EveningHost {
public:
    std::map<QString, int> answers;
    QStringList titles, texts, events;
    int ask(const rt::Notice& box) override {
        titles << box.title;
        texts << box.text;
        const auto a = answers.find(box.title);
        return a != answers.end() ? a->second : rt::vbYes;
    }
    void step(const QString& text) override {
        if (text.contains(QStringLiteral("線轉換")))
            events << text;
    }
    void dayBegun(const QString& dateText, int) override { events << dateText; }
};

// A program folder whose calendar stock ends on calendarTo (its margin
// balance there lastMargin), with week and month files and the day files of
// Thursday 27 November 2014 to the Monday after, on a fixed today.
struct Evening {
    explicit Evening(int calendarTo = 1031127, float lastMargin = 100) {
        setDailyClock([] { return QDate(2014, 12, 1); });
        folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                               {QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1}});
        LoadStockList();
        std::vector<BarRecord> bars = makeDailyBars(30, calendarTo);
        for (BarRecord& b : bars)
            b.MarginBal = 100;
        bars.back().MarginBal = lastMargin;
        folder.writeBars(QStringLiteral("0050"), 1, bars);
        folder.writeBars(QStringLiteral("1101"), 1, bars);
        folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031114, 50), makeBar(1031121, 50)});
        folder.writeBars(QStringLiteral("0050"), 3, {makeBar(1030930, 50), makeBar(1031031, 50)});
        for (const int day : {1031127, 1031128, 1031201})
            folder.writeBytes(QStringLiteral("Down/%1.txt").arg(day), dayOf(float(day % 100)));
    }
    ~Evening() { setDailyClock({}); }
    EveningRun run(const QStringList& queue) {
        EveningInput in;
        in.queue = queue;
        in.count = int(queue.size());
        in.calendarNewest = Evening::newest("0050");
        in.newestKey = in.calendarNewest.key();
        return runEvening(in, host);
    }
    static BarRecord newest(const char* code, int period = 1) {
        return BarFile(barFilePath(QString::fromLatin1(code), period)).newest();
    }

    TempProgramFolder folder;
    Host host;
};

TEST(EveningEngine, ConvertsEachDayThenBuildsTheWeekAndMonthItCallsFor) {
    Evening e;
    Host& host = e.host;
    host.answers[QStringLiteral("刪除舊檔確認")] = rt::vbNo;
    const EveningRun r = e.run({QStringLiteral("1031128.txt"), QStringLiteral("1031201.txt")});
    EXPECT_EQ(r.stop, EveningRun::Stop::None);
    EXPECT_EQ(r.daysConverted, (std::vector<int>{1031128, 1031201}));
    // Friday's day calls for no build; Monday's, in a new week and month,
    // for both, made once it is done.
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("1031128"), QStringLiteral("1031201"),
                                        QStringLiteral("[週] 線轉換"), QStringLiteral("[月] 線轉換")}));
    ASSERT_EQ(r.builds.size(), 2u);
    EXPECT_EQ(r.builds[0].period, 1);
    EXPECT_EQ(r.builds[1].period, 2);
    for (const EveningRun::Build& b : r.builds)
        EXPECT_EQ(b.targetKey, 1031128);
    EXPECT_EQ(host.titles, (QStringList{QStringLiteral("刪除舊檔確認"), QStringLiteral("日線轉換")}));
    EXPECT_EQ(host.texts.back(), QStringLiteral("轉 換 完 畢 ！      "));
    EXPECT_TRUE(r.proposeAgain);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.newestKey, 1031201);
    EXPECT_EQ(Evening::newest("1101").key(), 1031201);
    EXPECT_EQ(Evening::newest("0050", 2).key(), 1031128);
    EXPECT_EQ(Evening::newest("0050", 3).key(), 1031128);
    EXPECT_EQ(Evening::newest("1101", 2).key(), 1031128);
    EXPECT_EQ(Evening::newest("1101", 3).key(), 1031128);
    EXPECT_TRUE(readStepsUnderWay().empty());
    EXPECT_TRUE(r.leftOut.isEmpty());
}

// Where a question or what the store holds stops the run, and what it then
// leaves as it was.
TEST(EveningEngine, StopsWhereAQuestionOrADayUnderWayStopsIt) {
    struct Case {
        const char* name;
        int calendarTo;        // the calendar stock's newest day
        float lastMargin;      // its margin balance (0: Friday's chip data missing)
        QStringList queue;
        int dayUnderWay;       // a day the record holds as begun, its file gone
        const char* declined;  // the title answered no
        EveningRun::Stop stop;
        QString lastBox;       // the last box's title
    };
    const Case cases[] = {
        {"Friday's chip data missing, declined", 1031128, 0, {QStringLiteral("1031201.txt")}, 0, "轉檔確認",
         EveningRun::Stop::Friday, QStringLiteral("轉檔確認")},
        {"the newest day again, declined", 1031127, 100, {QStringLiteral("1031127.txt")}, 0, "重覆轉檔",
         EveningRun::Stop::None, QStringLiteral("重覆轉檔")},
        {"nothing queued or owed", 1031127, 100, {}, 0, "", EveningRun::Stop::Nothing, QStringLiteral("轉換中止")},
        {"a later day after one under way", 1031127, 100, {QStringLiteral("1031201.txt")}, 1031128, "",
         EveningRun::Stop::Waiting, QStringLiteral("轉換中止")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Evening e(c.calendarTo, c.lastMargin);
        Host& host = e.host;
        if (c.dayUnderWay) {
            enterStep({StepUnderWay::Day, c.dayUnderWay});
            QFile::remove(downFile(QStringLiteral("%1.txt").arg(c.dayUnderWay)));
        }
        host.answers[QString::fromUtf8(c.declined)] = rt::vbNo;
        const EveningRun r = e.run(c.queue);
        EXPECT_EQ(r.stop, c.stop);
        ASSERT_FALSE(host.titles.isEmpty());
        EXPECT_EQ(host.titles.back(), c.lastBox);
        EXPECT_TRUE(r.daysConverted.empty());
        EXPECT_FALSE(r.proposeAgain);
        // Nothing written: the calendar stock is where it was.
        EXPECT_EQ(Evening::newest("0050").key(), c.calendarTo);
        EXPECT_EQ(Evening::newest("1101").key(), c.calendarTo);
        if (c.stop == EveningRun::Stop::Waiting) {
            EXPECT_EQ(r.cause.left(12), QStringLiteral("1031128.txt "));
        }
    }
}

} // namespace
