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
#include "daily_test_support.h"
#include "datafeed/wrong_bars.h"
#include "runtime/files.h"
#include "support/bar_match.h"
#include "support/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>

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

// ---------------------------------------------------------------------------
// The steps of a run as the daily window hands them over: which days and
// builds are made and in what order, what the boxes say of them, the files
// written and the list of what was left out, on the window's store (0050
// and 1101 up to Friday 1031205, 0050's week file up to the week before).
namespace evening_steps {

// A day's quote lines for the two stocks and one new listing, every price
// of the day the close.
QByteArray dayOf(float close) {
    const QString c = QString::number(close);
    return dayFileBytes({QStringLiteral("0050,台灣50,%1,%1,%1,%1,9000,5").arg(c),
                         QStringLiteral("1101,台泥,%1,%1,%1,%1,1000,10").arg(c),
                         QStringLiteral("6666,新秀,%1,%1,%1,%1,100,1").arg(c)});
}

// Answers each box by its title (yes where none is given) and keeps the
// boxes in order.
class Boxes : public EveningHost {
public:
    std::map<QString, int> answers;
    std::vector<rt::Notice> boxes;
    QStringList leftOut; // as the run last gave it
    int ask(const rt::Notice& box) override {
        boxes.push_back(box);
        const auto a = answers.find(box.title);
        return a != answers.end() ? a->second : rt::vbYes;
    }
    void leftOutChanged(const QStringList& list) override { leftOut = list; }
    QStringList titles() const {
        QStringList t;
        for (const rt::Notice& b : boxes)
            t << b.title;
        return t;
    }
    // The boxes whose text starts with head.
    QStringList starting(const QString& head) const {
        QStringList t;
        for (const rt::Notice& b : boxes)
            if (b.text.startsWith(head))
                t << b.text;
        return t;
    }
};

class DailyEvening : public ::testing::Test {
protected:
    void SetUp() override {
        folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                               {QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1}});
        LoadStockList();
        calendarUntil(1031205);
        folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031121, 50), makeBar(1031128, 50)});
    }
    void calendarUntil(int key) { writeCalendarUntil(folder, key); }
    // Today set, and the record of the steps under way kept as the window's
    // opening keeps it.
    void open(int todayKey) {
        today.reset(); // before the new clock: its end restores the real one
        today = std::make_unique<FixedToday>(rocDate(todayKey));
        keepStepsUnderWay();
    }
    // The run of the queued days from what the store and Down hold, the
    // boxes answered afresh.
    EveningRun run(const QStringList& queue) {
        host = Boxes{};
        host.answers = answers;
        EveningInput in;
        in.queue = queue;
        in.count = int(queue.size());
        in.calendarNewest = calendarNewest(1);
        in.newestKey = in.calendarNewest.key();
        in.leftOut = readSkippedStocks();
        return runEvening(in, host);
    }
    static BarRecord newest(const char* code, int period = 1) {
        return BarFile(barFilePath(QString::fromLatin1(code), period)).newest();
    }
    static std::vector<BarRecord> bars(const char* code, int period = 1) {
        return BarFile(barFilePath(QString::fromLatin1(code), period)).readInOrder();
    }

    TempProgramFolder folder;
    std::unique_ptr<FixedToday> today;
    std::map<QString, int> answers;
    Boxes host;
};

const QString kDone = QStringLiteral("轉 換 完 畢 ！      ");

TEST_F(DailyEvening, DaysThatCannotBeTradingDaysAreRefused) {
    folder.writeBytes(QStringLiteral("Down/1031207.txt"), dayOf(1)); // Sunday
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), dayOf(62)); // after today
    open(1031208);
    const EveningRun r =
        run({QStringLiteral("1031207.txt"), QStringLiteral("1031208.txt"), QStringLiteral("1031209.txt")});
    EXPECT_EQ(host.titles(), (QStringList{QStringLiteral("轉換中止"), QStringLiteral("轉換中止"), QStringLiteral("日線轉換")}));
    EXPECT_TRUE(host.boxes[0].text.startsWith(QStringLiteral("1031207.txt：該日為星期日")));
    EXPECT_TRUE(host.boxes[1].text.startsWith(QStringLiteral("1031209.txt：該日尚未到來")));
    EXPECT_EQ(r.daysConverted, std::vector<int>{1031208});
    EXPECT_EQ(newest("0050").key(), 1031208);
}

TEST_F(DailyEvening, MonthEndBuildsMonthsAndPurgesOnlyDownloads) {
    calendarUntil(1031128);
    folder.writeBytes(QStringLiteral("Down/1031201.txt"), dayOf(61));
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    for (const char* name : {"1031001.txt", "1031001~1030901_20.csv"}) {
        folder.writeBytes(QStringLiteral("Down/") + QString::fromLatin1(name), "x");
        QFile f(gDownPath + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    open(1031201);
    const EveningRun r = run({QStringLiteral("1031201.txt")});
    // The calendar stock's month file made from the daily bars says so when
    // the run ends.
    EXPECT_EQ(host.titles(), (QStringList{QStringLiteral("刪除舊檔確認"), QStringLiteral("日線轉換"), QStringLiteral("日線轉換")}));
    EXPECT_TRUE(host.boxes[1].text.startsWith(QStringLiteral("0050 的月線檔已由日線重建：共 ")));
    ASSERT_EQ(r.builds.size(), 2u);
    EXPECT_EQ(r.builds[1].period, 2);
    EXPECT_EQ(r.builds[1].targetKey, 1031128);
    const BarRecord m = newest("1101", 3);
    EXPECT_EQ(m.key(), 1031128);
    // No month file yet: made from all the daily bars, a bar per calendar
    // month, November's of its 20 trading days.
    EXPECT_FLOAT_EQ(m.Volume, 2000);
    EXPECT_GT(BarFile(barFilePath(QStringLiteral("1101"), 3)).header().count, 1);
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/1031001.txt")));
    EXPECT_TRUE(folder.exists(QStringLiteral("Down/1031001~1030901_20.csv")));
    EXPECT_TRUE(folder.exists(QStringLiteral("Down/1031201.txt")));
}

TEST_F(DailyEvening, WeekAfterAHolidayIsConfirmed) {
    // The Monday after the last week bar's week was a holiday.
    folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031128, 50)});
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), dayOf(62));
    answers[QStringLiteral("週線轉換確認")] = rt::vbCancel;
    open(1031209);
    run({QStringLiteral("1031209.txt")});
    ASSERT_EQ(host.titles(), (QStringList{QStringLiteral("週線轉換確認"), QStringLiteral("日線轉換")}));
    EXPECT_TRUE(host.boxes[0].text.startsWith(QStringLiteral("請確認：")));
    EXPECT_EQ(host.boxes[0].style & 0x0F, rt::vbOKCancel);
    EXPECT_EQ(newest("0050", 2).key(), 1031128);

    // Declined, that week is not asked again: the next day converted asks
    // whether the day before it (T) ended the week.
    folder.writeBytes(QStringLiteral("Down/1031210.txt"), dayOf(63));
    open(1031210);
    run({QStringLiteral("1031210.txt")});
    ASSERT_EQ(host.titles(), (QStringList{QStringLiteral("週線轉換確認"), QStringLiteral("日線轉換")}));
    EXPECT_EQ(host.boxes[0].text, QStringLiteral("請確認：") +
                                      QLocale::system().toString(QDate(2014, 12, 9), QLocale::ShortFormat) +
                                      QStringLiteral(" 是否為該週最後一個交易日？ (長假後可能誤判，請按[取消] 即可)"));
    EXPECT_EQ(newest("0050", 2).key(), 1031128);
}

// What a day's conversion names in a box of its own before the run ends,
// and the bars it leaves.
TEST_F(DailyEvening, ADayNamesWhatItFoundInTheStocksLines) {
    const QString path1101 = barFilePath(QStringLiteral("1101"), 1);
    const struct {
        const char* what;
        QStringList lines;
        bool lostNewest;    // a power loss left 1101's header on disk without its bar
        QStringList parts;  // of the box before the end
        float close1101;
    } cases[] = {
        // The later line is the bar that stays, as each line's bar
        // replaces the one before. Line 1 is the blank padding.
        {"a stock listed twice",
         {QStringLiteral("0050,台灣50,60,61,59,61,9000,5"), QStringLiteral("1101,台泥,30,31,29,30.5,1000,10"),
          QStringLiteral("6666,新秀,10,11,9,10,100,1"), QStringLiteral("1101,台泥,30,32,29,31.5,1200,12")},
         false,
         {QStringLiteral("下列股票在日資料檔中出現多次，以最後一行為準：\n\n1031208.txt 第 3、5 行：1101 台泥")},
         31.5f},
        // The file reads as before, the day goes after its newest bar, and
        // the stock is named with its file, which lost that bar.
        {"a file that lost its newest bar",
         {QStringLiteral("0050,台灣50,60,61,59,61,9000,5"), QStringLiteral("1101,台泥,30,31,29,30.5,1000,10")},
         true,
         {QStringLiteral("最新的一筆 K 線未寫入而遺失"), QStringLiteral("1101 台泥: ") + path1101},
         30.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calendarUntil(1031205);
        folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031121, 50), makeBar(1031128, 50)});
        folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayFileBytes(c.lines));
        const BarFile file(path1101);
        const BarFileHeader h = file.header();
        const int before = file.newest().key();
        if (c.lostNewest) {
            QByteArray cut = folder.readBytes(QStringLiteral("KD/1101.KD"));
            BarRecord header;
            std::memcpy(&header, cut.constData() + (gHeaderRec - 1) * kBarRecordSize, sizeof header);
            header.Close = float(h.newest + 1); // the header of an append whose bar never came
            header.Volume = float(h.count + 1);
            std::memcpy(cut.data() + (gHeaderRec - 1) * kBarRecordSize, &header, sizeof header);
            folder.writeBytes(QStringLiteral("KD/1101.KD"), cut);
        }
        open(1031208);
        const EveningRun r = run({QStringLiteral("1031208.txt")});
        ASSERT_EQ(host.titles(), (QStringList{QStringLiteral("DataTranGo:"), QStringLiteral("日線轉換")}));
        for (const QString& part : c.parts)
            EXPECT_TRUE(host.boxes[0].text.contains(part)) << host.boxes[0].text.toStdString();
        EXPECT_EQ(host.boxes[1].text, kDone);
        EXPECT_EQ(r.daysConverted, std::vector<int>{1031208});
        const std::vector<BarRecord> held = file.readInOrder();
        ASSERT_EQ(int(held.size()), h.count + 1);
        EXPECT_EQ(held[held.size() - 2].key(), before);
        EXPECT_EQ(held.back().key(), 1031208);
        EXPECT_FLOAT_EQ(+held.back().Close, c.close1101);
    }
}

TEST_F(DailyEvening, DecliningToReconvertAReQueuedDaySkipsOnlyThatDay) {
    // The last run left 1101 out of 1031208, which is also the newest day
    // converted; 1031209 waits behind it.
    calendarUntil(1031208);
    folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031128, 50), makeBar(1031205, 50)});
    folder.writeText(QStringLiteral("Down/未轉入股票.txt"),
                     {QStringLiteral("1031208.txt 未轉入："), QStringLiteral("1101 台泥: 檔案損毀")});
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), dayOf(62));
    const BarRecord before = newest("0050");
    answers[QStringLiteral("重覆轉檔")] = rt::vbNo;
    open(1031209);
    const EveningRun r = run({QStringLiteral("1031208.txt"), QStringLiteral("1031209.txt")});
    EXPECT_EQ(host.titles(), (QStringList{QStringLiteral("重覆轉檔"), QStringLiteral("日線轉換")}));
    EXPECT_EQ(r.daysConverted, std::vector<int>{1031209});
    EXPECT_EQ(newest("0050").key(), 1031209);
    EXPECT_FLOAT_EQ(newest("1101").Close, 62);
    const std::vector<BarRecord> held = bars("0050");
    EXPECT_THAT(held[held.size() - 2], BarIs(before)); // the declined day as it was
}

// Several stocks left out of one day and of the week it builds, each for
// a reason of its own: every one is listed under its step with why, in the
// run's list and in Down.
TEST_F(DailyEvening, EveryStockLeftOutOfAStepIsListedWithWhy) {
    folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                           {QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1},
                           {QStringLiteral("1102"), QStringLiteral("亞泥"), 300, 1},
                           {QStringLiteral("2330"), QStringLiteral("台積電"), 2593, 1}});
    LoadStockList();
    folder.writeBars(QStringLiteral("2330"), 1, makeDailyBars(30, 1031205));
    // 1101's bar file is cut short, 1102's cannot be read (a folder stands
    // in its place), 2317's line has a price below 0.
    folder.writeBytes(QStringLiteral("KD/1101.KD"), folder.readBytes(QStringLiteral("KD/1101.KD")).left(1000));
    QDir(folder.path()).mkpath(QStringLiteral("KD/1102.KD"));
    folder.writeBytes(QStringLiteral("Down/1031208.txt"),
                      dayFileBytes({QStringLiteral("0050,台灣50,60,61,59,61,9000,5"), QStringLiteral("1101,台泥,30,31,29,30.5,1000,10"),
                                    QStringLiteral("1102,亞泥,40,41,39,40.5,1000,10"), QStringLiteral("2317,鴻海,-100,101,99,100,5000,1"),
                                    QStringLiteral("2330,台積電,500,510,495,505,30000,1")}));
    open(1031208);
    const EveningRun r = run({QStringLiteral("1031208.txt")});
    EXPECT_EQ(newest("2330").key(), 1031208);
    const QStringList stocks = {QStringLiteral("1101 台泥: 檔案損毀：") + barFilePath(QStringLiteral("1101"), 1),
                                QStringLiteral("1102 亞泥: 路徑/檔案存取錯誤：") + barFilePath(QStringLiteral("1102"), 1)};
    // Line 1 is the blank padding of the fixture.
    const QStringList listed = QStringList{QStringLiteral("1031208.txt 未轉入：")} + stocks +
                               QStringList{QStringLiteral("2317 鴻海: 第 5 行價格為負數"), QStringLiteral("[週線] 未轉入：")} +
                               stocks;
    const std::string want = listed.join(u'\n').toStdString();
    EXPECT_EQ(folder.readText(QStringLiteral("Down/未轉入股票.txt")).join(u'\n').toStdString(), want);
    EXPECT_EQ(r.leftOut.join(u'\n').toStdString(), want);
    EXPECT_EQ(host.leftOut, r.leftOut);
}

// A week or month folder that is gone is made again, and the user is told
// how much of its history the builds give back from the daily bars.
TEST_F(DailyEvening, ARemadeWeekOrMonthFolderSaysItsOlderHistoryIsNotRebuilt) {
    calendarUntil(1031128);
    folder.writeBytes(QStringLiteral("Down/1031201.txt"), dayOf(61));
    for (const char* dir : {"kw", "km"})
        QDir(folder.path() + QString::fromLatin1(dir)).removeRecursively();
    open(1031201);
    run({QStringLiteral("1031201.txt")});
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.front().title, QStringLiteral("日線轉換"));
    EXPECT_EQ(host.boxes.front().text,
              QStringLiteral("週線資料夾已不存在，已重新建立：") + barFolder(2) +
                  QStringLiteral("\n\n轉檔產生週線時，各股週線由日線重建；日線只保留最近 480 個交易日，故只能重建約 96 週"
                                 "（原週線最多保留 480 週），更早的週線不會重建。如需更早的週線，請重新安裝最新線圖檔(R7.exe或R7.zip)。"
                                 "\n\n月線資料夾已不存在，已重新建立：") +
                  barFolder(3) +
                  QStringLiteral("\n\n轉檔產生月線時，各股月線由日線重建；日線只保留最近 480 個交易日，故只能重建約 22 個月"
                                 "（原月線最多保留 480 個月），更早的月線不會重建。如需更早的月線，請重新安裝最新線圖檔(R7.exe或R7.zip)。"));
    // The Monday's builds made every file from the daily bars.
    const std::vector<BarRecord> days = bars("0050");
    for (const int period : {1, 2})
        EXPECT_EQ(BarFile(barFilePath(QStringLiteral("0050"), period + 1)).readInOrder().size(),
                  allPeriodBars(days, 1031128, period).size())
            << period;
    // The folders' box said it for the calendar stock's files too: neither
    // this run nor the next one tells them again.
    EXPECT_EQ(host.starting(QStringLiteral("0050 的")), QStringList());
    QStringList queue;
    for (const int key : {1031202, 1031203, 1031204, 1031205, 1031208}) {
        folder.writeBytes(QStringLiteral("Down/%1.txt").arg(key), dayOf(62));
        queue << QStringLiteral("%1.txt").arg(key);
    }
    open(1031208);
    run(queue);
    EXPECT_EQ(newest("0050", 2).key(), 1031205); // a week built onto the file made before
    EXPECT_EQ(host.starting(QStringLiteral("0050 的")), QStringList());
}

// A week file damaged so that it cannot tell two of its bars apart (one's
// date moved into the other's week) is made whole, and the box names the
// file, what came back, and those two bars with their place and figures.
TEST_F(DailyEvening, AWeekFileMadeWholeNamesTheBarsItCouldNotPlace) {
    calendarUntil(1031128);
    folder.writeBytes(QStringLiteral("Down/1031201.txt"), dayOf(61));
    // Four weeks before the daily bars, then the weeks they give.
    std::vector<BarRecord> weeks{makeBar(1030905, 10, 100, 9.5f, 10.5f, 9), makeBar(1030912, 29.25f, 300, 28, 30, 27.5f),
                                 makeBar(1030919, 20, 200, 19, 21.5f, 18.75f), makeBar(1030926, 12)};
    for (const BarRecord& b : allPeriodBars(bars("1101"), 1031128, 1))
        weeks.push_back(b);
    folder.writeBars(QStringLiteral("1101"), 2, weeks);
    QByteArray image = folder.readBytes(QStringLiteral("kw/1101.KW"));
    reinterpret_cast<BarRecord*>(image.data())[2].Day = 10; // 0919 read as 0910
    folder.writeBytes(QStringLiteral("kw/1101.KW"), image);

    open(1031201);
    const EveningRun r = run({QStringLiteral("1031201.txt")});
    const QStringList remade = host.starting(QStringLiteral("下列股票的週線檔"));
    ASSERT_EQ(remade.size(), 1) << host.titles().join(u',').toStdString();
    EXPECT_EQ(remade[0], QStringLiteral("下列股票的週線檔已損毀，已重建：\n\n1101 台泥: 檔案損毀：") +
                             barFilePath(QStringLiteral("1101"), 2) +
                             QStringLiteral("，已保留其完好的週線，其後由日線補齊（共 %1 週）；下列週線無法確定其位置，未保留："
                                            "第 2 筆 1030912 開 28 高 30 低 27.5 收 29.25 量 300、"
                                            "第 3 筆 1030910 開 19 高 21.5 低 18.75 收 20 量 200")
                                 .arg(weeks.size() - 2));
    ASSERT_FALSE(r.builds.empty());
    ASSERT_EQ(r.builds[0].remade.size(), 1u);
    EXPECT_EQ(r.builds[0].remade[0].code, QStringLiteral("1101"));
    const std::vector<BarRecord> kept = bars("1101", 2);
    ASSERT_EQ(kept.size(), weeks.size() - 2);
    EXPECT_EQ(kept[0].key(), 1030905);
    EXPECT_EQ(kept[1].key(), 1030926);
}

// The calendar stock's period file deleted as its damage asked, the run
// makes it from the daily bars for the build owed and adds the period the
// day after it ends: the box counts what the file holds when the run ends.
TEST_F(DailyEvening, ACalendarPeriodFileMadeAgainIsToldWithThePeriodsItHoldsAtTheRunsEnd) {
    for (const int barPeriod : {2, 3}) {
        SCOPED_TRACE(barPeriod);
        calendarUntil(1031128);
        QFile::remove(stepsUnderWayFile());
        folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031121, 50)});
        folder.writeBars(QStringLiteral("0050"), 3, {makeBar(1031031, 50)});
        const QString path = barFilePath(QStringLiteral("0050"), barPeriod);
        QFile::remove(path);
        folder.writeBytes(QString(path).remove(folder.path()), QByteArray(1000, 'x'));
        folder.writeBytes(QStringLiteral("Down/1031201.txt"), dayOf(61));
        // The opening keeps the record from the damaged file; then the
        // user deletes the file as told.
        open(1031201);
        ASSERT_TRUE(QFile::remove(path));
        run({QStringLiteral("1031201.txt")});
        const size_t held = BarFile(path).readInOrder().size();
        EXPECT_EQ(held, allPeriodBars(bars("0050"), 1031128, barPeriod - 1).size());
        const QString told = barPeriod == 2 ? QStringLiteral("0050 的週線檔已由日線重建：共 %1 週。").arg(held)
                                            : QStringLiteral("0050 的月線檔已由日線重建：共 %1 個月。").arg(held);
        const QStringList boxes = host.starting(QStringLiteral("0050 的"));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(told)) << told.toStdString();
    }
}

// A chip date under way whose texts are gone from Down: the run says it
// stays unfinished and what to do, and never that the run is done.
TEST_F(DailyEvening, AChipDateLeftUnfinishedIsNeverFollowedByDone) {
    rt::writeAtomic(stepsUnderWayFile(), stepsText({{StepUnderWay::Chip, 1031205}}));
    open(1031205);
    const EveningRun r = run({});
    EXPECT_EQ(host.titles(), QStringList{QStringLiteral("資券法人")});
    EXPECT_EQ(host.boxes.back().text,
              QStringLiteral("1031205 的資券法人轉檔未完成：\n\nDown 中已無該日的資券法人資料，請在 [資券法人] 重新下載並轉檔。"));
    EXPECT_TRUE(r.chipDatesMerged.empty());
    EXPECT_EQ(stepKeys(readStepsUnderWay(), StepUnderWay::Chip), std::vector<int>{1031205});
}

} // namespace evening_steps
