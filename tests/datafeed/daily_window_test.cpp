// The daily-data window: opening, the queue, and "轉檔" with what follows it.
#include "core/barfile.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/daily_convert.h"
#include "datafeed/daily_data_window.h"
#include "datafeed/steps_under_way.h"
#include "datafeed/weekmonth.h"
#include "daily_test_support.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/server_settings.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/shell.h"
#include "runtime/store_guard.h"
#include "support/store.h"
#include "support/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <string>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

const QString kWeb = QStringLiteral("https://web.example/");

// A day's quote lines for the stocks of the fixture and one new listing,
// every price of the day the close.
QByteArray dayOf(float close) {
    const QString c = QString::number(close);
    return dayFileBytes({QStringLiteral("0050,台灣50,%1,%1,%1,%1,9000,5").arg(c),
                         QStringLiteral("1101,台泥,%1,%1,%1,%1,1000,10").arg(c),
                         QStringLiteral("6666,新秀,%1,%1,%1,%1,100,1").arg(c)});
}

class DailyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        folder.writeStockList({{QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1},
                               {QStringLiteral("1101"), QStringLiteral("台泥"), 300, 1}});
        LoadStockList();
        calendarUntil(1031205);
        folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031121, 50), makeBar(1031128, 50)});
        rt::setServerSetting(QStringLiteral("WEBHOST"), kWeb);
        gWarn = 2;
    }
    void TearDown() override {
        if (dailyDataWindowExists())
            delete &dailyDataWindow();
        rt::setServerSetting(QStringLiteral("WEBHOST"), QString());
        gWarn = 0;
    }
    void calendarUntil(int key) { writeCalendarUntil(folder, key); }
    BarRecord newest(const char* code, int period = 1) {
        return BarFile(barFilePath(QString::fromLatin1(code), period)).newest();
    }
    QStringList titles() const {
        QStringList t;
        for (const auto& b : dialogs.boxes)
            t << b.title;
        return t;
    }
    bool restored(const DailyDataWindow& w) {
        return child<QPushButton>(w, "cmdTranGo")->isEnabled() && child<QPushButton>(w, "cmdData")->isEnabled() && w.keyPreview() && !child<QLabel>(w, "lblPrg")->isVisible() &&
               !w.converting();
    }

    TempProgramFolder folder;
    DailyWindowOpener opener;
    rt::ScriptedDialogs dialogs;
    rt::RecordingShell shell;
    QObject listener; // its connections end with the test
};

TEST_F(DailyWindow, OpeningProposesTheRangeAndQueuesReadyFiles) {
    folder.writeText(QStringLiteral("INI/DL_Pos.ini"), {QStringLiteral("5")});
    folder.writeBytes(QStringLiteral("Down/1031206.txt"), dayOf(1));
    folder.writeBytes(QStringLiteral("Down/1031207.txt"), dayOf(1)); // a Sunday: never looked at
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(1));
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), dayOf(1).left(50000));
    folder.writeBytes(QStringLiteral("Down/1031210.txt"), dayOf(1));
    DailyDataWindow& w = opener.openOn(1031210);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("日資料轉檔"));
    EXPECT_EQ(child<QLabel>(w, "Label2")->text(), QStringLiteral("103-12-5"));
    EXPECT_EQ(child<QLineEdit>(w, "Text1")->text(), QStringLiteral("1031206"));
    EXPECT_EQ(child<QLineEdit>(w, "Text2")->text(), QStringLiteral("1031210"));
    EXPECT_EQ(queueItems(w), (QStringList{QStringLiteral("1031206.txt"), QStringLiteral("1031208.txt"),
                                     QStringLiteral("1031210.txt")}));
    EXPECT_EQ(child<QLabel>(w, "lblDay")->text(), QStringLiteral("3"));
    // The file of exactly 50000 bytes is kept out, and named with the reason.
    EXPECT_EQ(leftOut(w), QStringList{QStringLiteral("1031209.txt: 檔案不完整（50000 位元組，須大於 50000），未列入待轉資料")});
    EXPECT_TRUE(child<QRadioButton>(w, "optWWW_0")->isChecked());
    EXPECT_EQ(folder.readText(QStringLiteral("INI/DL_Pos.ini")), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(dialogs.boxes.empty());

    // The date boxes take Sundays in; a click on an item sets the end box.
    child<QLineEdit>(w, "Text1")->setText(QStringLiteral("1031207"));
    w.cmdOK_Click();
    EXPECT_EQ(queueItems(w).first(), QStringLiteral("1031207.txt"));
    child<QListWidget>(w, "List1")->itemClicked(child<QListWidget>(w, "List1")->item(1));
    EXPECT_EQ(child<QLineEdit>(w, "Text2")->text(), QStringLiteral("1031208"));
}

TEST_F(DailyWindow, ErrorPageInDownIsNotQueued) {
    QByteArray page = "<html>\r\n";
    while (page.size() <= 60000)
        page += "<p>error</p>\r\n";
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), page);
    DailyDataWindow& w = opener.openOn(1031208);
    EXPECT_EQ(child<QListWidget>(w, "List1")->count(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("資料檔錯誤"));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("1031208.txt 第 1 行")));
}

TEST_F(DailyWindow, MissingOrOldChart) {
    // An empty calendar file is removed and reported by its path; downloading
    // is off.
    folder.writeBytes(QStringLiteral("KD/0050.KD"), QByteArray());
    DailyDataWindow& w = opener.openOn(1031208);
    EXPECT_FALSE(folder.exists(QStringLiteral("KD/0050.KD")));
    const QString named = QStringLiteral("找不到檔案：") + barFilePath(QStringLiteral("0050"), 1) +
                          QStringLiteral("\n\n此檔為交易日曆，請自最新線圖檔(R7.exe或R7.zip)取出此檔放回後再轉檔。");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("無線圖檔"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbCritical);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("線圖檔尚未安裝！請下載最新線圖檔，否則無歷史線圖資料！ \n\n"
                                                  "可選自解檔(R7.exe)或zip檔(R7.zip)，存到\\Lunvara資料夾再解壓縮。\n\n") +
                                       named);
    EXPECT_FALSE(child<QPushButton>(w, "cmdData")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(w, "Text1")->text(), QString());
    EXPECT_EQ(shell.urls(), QStringList{kWeb + QStringLiteral("p_download.htm")});
    // 轉檔, with dates typed or not, names the file again: no download and
    // no date can stand in for it.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed);
        if (typed) {
            QTest::keyClicks(child<QLineEdit>(w, "Text1"), QStringLiteral("1031208"));
            QTest::keyClick(child<QLineEdit>(w, "Text1"), Qt::Key_Return);
            QTest::keyClicks(child<QLineEdit>(w, "Text2"), QStringLiteral("1031208"));
            QTest::keyClick(child<QLineEdit>(w, "Text2"), Qt::Key_Return);
        }
        dialogs.boxes.clear();
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
        ASSERT_EQ(titles(), QStringList{QStringLiteral("轉換中止")});
        EXPECT_EQ(dialogs.last().text, named + QStringLiteral("   "));
    }
    delete &w;

    // Sixteen days behind: advised to take the full package.
    dialogs.boxes.clear();
    calendarUntil(1031120);
    opener.openOn(1031207);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("線圖太舊"));
    delete &dailyDataWindow();
    dialogs.boxes.clear();
    opener.openOn(1031206);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DailyWindow, ConvertsTheQueueAndBuildsTheWeek) {
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), dayOf(62));
    DailyDataWindow& w = opener.openOn(1031209);
    ASSERT_EQ(child<QListWidget>(w, "List1")->count(), 2);
    int refills = 0;
    QObject::connect(&appEvents(), &AppEvents::stockListChanged, &listener, [&] {
        // Still inside the run: the store is held, "下載" and "轉檔" are off
        // and Esc does not close the window.
        ++refills;
        EXPECT_EQ(rt::StoreWriteGuard::holder(), QStringLiteral("日資料轉檔"));
        EXPECT_TRUE(w.converting());
        EXPECT_FALSE(child<QPushButton>(w, "cmdData")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(w, "cmdTranGo")->isEnabled());
        EXPECT_FALSE(w.keyPreview());
    });
    std::vector<int> days;
    int finished = 0;
    QObject::connect(&appEvents(), &AppEvents::dayConverted, &listener, [&](int day) { days.push_back(day); });
    QObject::connect(&appEvents(), &AppEvents::dailyUpdateFinished, &listener, [&] { ++finished; });
    child<QPushButton>(w, "cmdTranGo")->click();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("日線轉換")});
    EXPECT_EQ(dialogs.last().text, QStringLiteral("轉 換 完 畢 ！      "));
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(days, (std::vector<int>{1031208, 1031209}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(newest("0050").key(), 1031209);
    EXPECT_FLOAT_EQ(newest("1101").Close, 62);
    EXPECT_EQ(newest("6666").key(), 1031209);
    // Monday's conversion built the week that ended on Friday.
    EXPECT_EQ(newest("0050", 2).key(), 1031205);
    EXPECT_EQ(newest("1101", 2).key(), 1031205);
    EXPECT_FALSE(folder.exists(QStringLiteral("kw/6666.KW")));
    // The new listing joined the stock list and the group.
    EXPECT_GT(FindCodeIndex(QStringLiteral("6666")), 0);
    EXPECT_EQ(folder.readText(QStringLiteral("Me/新股.me")), QStringList{QStringLiteral("6666  新秀")});
    // The next range is proposed: nothing left to convert.
    EXPECT_EQ(child<QLabel>(w, "Label2")->text(), QStringLiteral("103-12-9"));
    EXPECT_EQ(child<QListWidget>(w, "List1")->count(), 0);
    EXPECT_TRUE(restored(w));
    EXPECT_EQ(rt::StoreWriteGuard::holder(), QString());
}

// The bar repaints at most every few tens of milliseconds during a run, yet a
// box shows it where the run stands: the end box over a full bar.
TEST_F(DailyWindow, ItsBoxesShowTheBarWhereTheRunStands) {
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), dayOf(62));
    DailyDataWindow& w = opener.openOn(1031209);
    struct BarAtEachBox : rt::ScriptedDialogs {
        QLabel* bar = nullptr;
        std::vector<int> widths;
        int msgBox(const QString& text, int style, const QString& title) override {
            widths.push_back(bar->width());
            return ScriptedDialogs::msgBox(text, style, title);
        }
    } atBox;
    atBox.bar = child<QLabel>(w, "lblPrg");
    QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
    ASSERT_EQ(atBox.boxes.size(), 1u);
    EXPECT_EQ(atBox.boxes.back().text, QStringLiteral("轉 換 完 畢 ！      "));
    EXPECT_EQ(atBox.widths.back(), rt::toPixels(kProgressTrackTwips - 60));
}

TEST_F(DailyWindow, EveryWayOutRestoresTheWindow) {
    DailyDataWindow& w = opener.openOn(1031209);
    // Nothing queued.
    child<QPushButton>(w, "cmdTranGo")->click();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("轉換中止")});
    EXPECT_EQ(dialogs.last().text, QStringLiteral("無資料檔！ 請先下載檔案或修改開始日期"));
    EXPECT_TRUE(restored(w));

    // The same day again, declined.
    dialogs.boxes.clear();
    folder.writeBytes(QStringLiteral("Down/1031205.txt"), dayOf(70));
    child<QLineEdit>(w, "Text1")->setText(QStringLiteral("1031205"));
    w.cmdOK_Click();
    dialogs.answers = {rt::vbNo};
    child<QPushButton>(w, "cmdTranGo")->click();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("重覆轉檔")});
    EXPECT_FLOAT_EQ(newest("0050").Close, makeDailyBars(30, 1031205).back().Close);
    EXPECT_TRUE(restored(w));

    // A short line stops the file with its code in the title (as the last
    // line it would be a line cut: see the cut-file test).
    dialogs.boxes.clear();
    const QByteArray bad = dayFileBytes({QStringLiteral("0050,台灣50,70,72,70,71,9000,5"), QStringLiteral("1101,台泥,30,31,29"),
                                         QStringLiteral("6666,新秀,70,72,70,71,100,1")});
    folder.writeBytes(QStringLiteral("Down/1031205.txt"), bad);
    child<QPushButton>(w, "cmdTranGo")->click(); // queued while it was sound
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("重覆轉檔"), QStringLiteral("DataTranGo:1101")}));
    // The day stopped is not done: the calendar stock, written last, keeps
    // the bar it had.
    EXPECT_FLOAT_EQ(newest("0050").Close, makeDailyBars(30, 1031205).back().Close);
    EXPECT_TRUE(restored(w));

    // Another writer holds the store.
    dialogs.boxes.clear();
    {
        rt::StoreWriteGuard other(QStringLiteral("代號維護"));
        child<QPushButton>(w, "cmdTranGo")->click();
    }
    EXPECT_EQ(titles(), QStringList{QStringLiteral("轉換中止")});
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("代號維護")));
    EXPECT_TRUE(restored(w));

    // A failure of another kind ends the run half way (here a listener of
    // the program's notices runs out of memory): the application tells it,
    // and the window and the store are free again.
    dialogs.boxes.clear();
    folder.writeBytes(QStringLiteral("Down/1031205.txt"), dayOf(72));
    {
        lvtest::ExpectEscapedFailures escapes;
        QObject::connect(&appEvents(), &AppEvents::dayConverted, &listener, [] { throw std::bad_alloc(); });
        dialogs.answers = {rt::vbYes}; // convert the day again
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
        QObject::disconnect(&appEvents(), &AppEvents::dayConverted, &listener, nullptr);
        ASSERT_EQ(escapes.escaped.size(), 1u);
        EXPECT_EQ(escapes.escaped[0].kind, QStringLiteral("std::bad_alloc"));
    }
    EXPECT_TRUE(restored(w));
    rt::StoreWriteGuard next(QStringLiteral("代號維護"));
    EXPECT_TRUE(next.owns());
}

TEST_F(DailyWindow, ClosingDuringARunWaitsForItsEnd) {
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
    DailyDataWindow& w = opener.openOn(1031208);
    QObject::connect(&appEvents(), &AppEvents::stockListChanged, &listener, [&] {
        child<QPushButton>(w, "cmdExit")->click();
        EXPECT_FALSE(w.isVisible());
    });
    child<QPushButton>(w, "cmdTranGo")->click();
    EXPECT_EQ(newest("0050").key(), 1031208);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("日線轉換")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dailyDataWindowExists());
}

TEST_F(DailyWindow, SelectedItemLimitsTheRun) {
    for (int key : {1031208, 1031209, 1031210})
        folder.writeBytes(QStringLiteral("Down/%1.txt").arg(key), dayOf(float(key % 100)));
    DailyDataWindow& w = opener.openOn(1031210);
    ASSERT_EQ(child<QListWidget>(w, "List1")->count(), 3);
    child<QListWidget>(w, "List1")->setCurrentRow(1);
    child<QPushButton>(w, "cmdTranGo")->click();
    EXPECT_EQ(newest("0050").key(), 1031209);
}

TEST_F(DailyWindow, FridayWithoutChipDataAsksFirst) {
    std::vector<BarRecord> bars = makeDailyBars(30, 1031205); // MarginBal 0 on the Friday
    folder.writeBars(QStringLiteral("0050"), 1, bars);
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
    DailyDataWindow& w = opener.openOn(1031208);
    dialogs.answers = {rt::vbNo};
    child<QPushButton>(w, "cmdTranGo")->click();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("轉檔確認")});
    EXPECT_EQ(newest("0050").key(), 1031205);
    EXPECT_TRUE(restored(w));
}

// The Tuesday after a holiday Monday in Down, the week file up to the week
// before: a record of the steps under way as the opening finds it. One the
// program would have written stays as written and 轉檔 does what it says;
// one naming a step the program never makes, the store owing nothing, is
// removed (left, a day to come would be obeyed once it comes), and 轉檔 does
// what it does without a record: the week before the Tuesday asked of once,
// no finished week asked of again and cut short.
TEST_F(DailyWindow, AtTheOpeningTheRecordOfStepsUnderWayStaysOnlyIfTheProgramWouldHaveWrittenIt) {
    using S = StepUnderWay;
    const QString asked = QStringLiteral("請確認：") +
                          QLocale::system().toString(QDate(2014, 12, 5), QLocale::ShortFormat) +
                          QStringLiteral(" 是否為該週最後一個交易日？ (長假後可能誤判，請按[取消] 即可)");
    const QStringList askedAndDone = {asked, QStringLiteral("轉 換 完 畢 ！      ")};
    const QList<int> weeksBuilt = {1031121, 1031128, 1031205};
    QByteArray wrongCheck = stepsText({{S::Day, 1031209}});
    wrongCheck.replace(wrongCheck.size() - 9, 8, "00000000");
    const struct {
        const char* what;
        std::optional<QByteArray> record;
        bool kept; // as written after the opening, or not there
        QStringList boxes; // of 轉檔
        QList<int> weeks;  // of 0050's week file after 轉檔
    } cases[] = {
        {"no record", std::nullopt, false, askedAndDone, weeksBuilt},
        {"the Tuesday under way, the week before it marked to confirm",
         stepsText({{S::Week, 1031205, true}, {S::Day, 1031209}}), true, askedAndDone, weeksBuilt},
        {"a week to confirm inside the week the file holds", stepsText({{S::Week, 1031126, true}}), false,
         askedAndDone, weeksBuilt},
        {"a Sunday", stepsText({{S::Day, 1031207}}), false, askedAndDone, weeksBuilt},
        {"a Saturday no day file in Down was served for", stepsText({{S::Day, 1031206}}), false, askedAndDone,
         weeksBuilt},
        {"a day to come", stepsText({{S::Day, 1031210}}), false, askedAndDone, weeksBuilt},
        {"a wrong check line", wrongCheck, false, askedAndDone, weeksBuilt},
        {"the newest day converted again, its file gone from Down", stepsText({{S::Day, 1031205}}), true,
         {QStringLiteral("1031205.txt 轉檔未完成，須先轉入該日，才能轉入其後的日期。請重新下載該日資料後再轉檔。   ")},
         {1031121, 1031128}},
    };
    const QString record = QFileInfo(stepsUnderWayFile()).fileName();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calendarUntil(1031205);
        folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031121, 50), makeBar(1031128, 50)});
        folder.writeBytes(QStringLiteral("Down/1031209.txt"), dayOf(62));
        QFile::remove(folder.path() + record);
        if (c.record)
            folder.writeBytes(record, *c.record);
        dialogs.boxes.clear();
        DailyDataWindow& w = opener.openOn(1031209);
        if (c.kept)
            EXPECT_EQ(folder.readBytes(record), *c.record);
        else
            EXPECT_FALSE(folder.exists(record));
        EXPECT_TRUE(dialogs.boxes.empty());
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
        QStringList boxes;
        for (const auto& b : dialogs.boxes)
            boxes << b.text;
        EXPECT_EQ(boxes, c.boxes);
        QList<int> weeks;
        for (const BarRecord& b : BarFile(barFilePath(QStringLiteral("0050"), 2)).readInOrder())
            weeks << b.key();
        EXPECT_EQ(weeks, c.weeks);
        delete &w;
    }
}

TEST_F(DailyWindow, AnEndedRunAnnouncesTheUpdateEvenWithoutANewDay) {
    // A run that converted something or found nothing new ends the update;
    // a declined or failed start does not.
    int finished = 0;
    QObject::connect(&appEvents(), &AppEvents::dailyUpdateFinished, &listener, [&] { ++finished; });
    DailyDataWindow& w = opener.openOn(1031209);
    child<QPushButton>(w, "cmdTranGo")->click(); // nothing queued
    EXPECT_EQ(finished, 0);
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
    child<QLineEdit>(w, "Text1")->setText(QStringLiteral("1031208"));
    w.cmdOK_Click();
    child<QPushButton>(w, "cmdTranGo")->click();
    EXPECT_EQ(finished, 1);
}

} // namespace

TEST_F(DailyWindow, ADamagedStockIsLeftOutListedAndKeptUntilTheNextConversion) {
    // 1101's bar file is cut short; 0050 and the new listing convert all the same.
    const QByteArray cut = folder.readBytes(QStringLiteral("KD/1101.KD")).left(1000);
    folder.writeBytes(QStringLiteral("KD/1101.KD"), cut);
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), "1101,台泥,1,1,1,1,1,1\r\n"); // too small to be whole
    DailyDataWindow& w = opener.openOn(1031209);
    EXPECT_EQ(queueItems(w), QStringList{QStringLiteral("1031208.txt")});
    const QString small = QStringLiteral("1031209.txt: 檔案不完整（%1 位元組，須大於 50000），未列入待轉資料")
                              .arg(folder.readBytes(QStringLiteral("Down/1031209.txt")).size());
    EXPECT_EQ(leftOut(w), QStringList{small});

    dialogs.boxes.clear();
    child<QPushButton>(w, "cmdTranGo")->click();
    EXPECT_EQ(newest("0050").key(), 1031208);
    EXPECT_EQ(newest("6666").key(), 1031208);
    EXPECT_EQ(folder.readBytes(QStringLiteral("KD/1101.KD")), cut);
    const QString entry = QStringLiteral("1101 台泥: 檔案損毀：") + barFilePath(QStringLiteral("1101"), 1);
    // The Monday also builds last week's bars, where 1101 is left out again.
    const QStringList skipped{QStringLiteral("1031208.txt 未轉入："), entry, QStringLiteral("[週線] 未轉入："), entry};
    // Reported once, in the list of what was left out, then the run completes.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("日線轉換"), QStringLiteral("日線轉換")}));
    EXPECT_TRUE(dialogs.boxes[0].text.contains(entry));
    EXPECT_EQ(leftOut(w), QStringList{small} + skipped) << leftOut(w).join(u'\n').toStdString();
    EXPECT_EQ(folder.readText(QStringLiteral("Down/未轉入股票.txt")), skipped);

    // Opened again, the window still shows it and offers the missed day
    // again, although the calendar stock has it.
    delete &w;
    DailyDataWindow& again = opener.openOn(1031209);
    EXPECT_EQ(leftOut(again), QStringList{small} + skipped);
    EXPECT_EQ(queueItems(again), QStringList{QStringLiteral("1031208.txt")});

    // 1101 mended, the day converted once more: 1101 gets it, the stocks
    // that had it keep one bar of it, and the list starts afresh.
    folder.writeBars(QStringLiteral("1101"), 1, makeDailyBars(30, 1031205));
    const int count0050 = BarFile(barFilePath(QStringLiteral("0050"), 1)).header().count;
    dialogs.boxes.clear();
    dialogs.answers = {rt::vbYes}; // the day is the calendar stock's newest: replace it
    child<QPushButton>(again, "cmdTranGo")->click();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("重覆轉檔"), QStringLiteral("日線轉換")}));
    EXPECT_EQ(newest("1101").key(), 1031208);
    EXPECT_FLOAT_EQ(newest("1101").Close, 61);
    EXPECT_EQ(BarFile(barFilePath(QStringLiteral("0050"), 1)).header().count, count0050);
    EXPECT_EQ(leftOut(again), QStringList{small});
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/未轉入股票.txt")));

    // The next conversion starts afresh too.
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), dayOf(62));
    again.cmdOK_Click();
    child<QPushButton>(again, "cmdTranGo")->click();
    EXPECT_EQ(leftOut(again), QStringList());
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/未轉入股票.txt")));
}

// 1101's daily file whose newest bar holds no date (its day 127): the
// Monday makes it whole, keeping its 29 other bars, and both days go into
// it; one box names the bar that went and where to get it back, nothing is
// left out, and the next opening proposes no day for it.
TEST_F(DailyWindow, AStockFileWithABarOfNoDateIsMadeWholeByTheDayAndNotProposedAgain) {
    QByteArray image = folder.readBytes(QStringLiteral("KD/1101.KD"));
    auto* recs = reinterpret_cast<BarRecord*>(image.data());
    BarRecord& bad = recs[int(+recs[gHeaderRec - 1].Close) - 1];
    bad.Day = 127;
    const BarRecord dropped = bad;
    folder.writeBytes(QStringLiteral("KD/1101.KD"), image);
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), dayOf(62));
    DailyDataWindow& w = opener.openOn(1031209);
    ASSERT_EQ(queueItems(w), (QStringList{QStringLiteral("1031208.txt"), QStringLiteral("1031209.txt")}));

    dialogs.boxes.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
    const std::vector<BarRecord> bars = BarFile(barFilePath(QStringLiteral("1101"), 1)).readForWriter();
    ASSERT_EQ(bars.size(), 31u);
    EXPECT_EQ(bars[28].key(), 1031204);
    EXPECT_EQ(bars[29].key(), 1031208);
    EXPECT_FLOAT_EQ(+bars[29].Close, 61);
    EXPECT_EQ(bars[30].key(), 1031209);
    const QString named = QStringLiteral("1101 台泥: 檔案損毀：") + barFilePath(QStringLiteral("1101"), 1);
    QStringList boxes;
    for (const auto& b : dialogs.boxes)
        if (b.text.contains(named))
            boxes << b.text;
    ASSERT_EQ(boxes.size(), 1) << titles().join(u' ').toStdString();
    EXPECT_EQ(boxes[0], QStringLiteral("下列股票的日線檔已損毀，已修復並轉入：\n\n") + named +
                            QStringLiteral("，已刪除下列 1 筆無法確定日期的 K 線，其餘 29 筆保留：\n"
                                           "　第 30 筆（共 30 筆）：103/12/127 開 %1 高 %2 低 %3 收 %4 量 %5\n\n"
                                           "如需補回這些日期的 K 線，請自最新線圖檔(R7.exe或R7.zip)取出該股日線檔覆蓋後再轉檔。")
                                .arg(rt::SingleText(dropped.Open), rt::SingleText(dropped.High),
                                     rt::SingleText(dropped.Low), rt::SingleText(dropped.Close),
                                     rt::SingleText(dropped.Volume)));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("轉 換 完 畢 ！      "));
    EXPECT_EQ(leftOut(w), QStringList());
    EXPECT_FALSE(folder.exists(QStringLiteral("Down/未轉入股票.txt")));

    delete &w;
    DailyDataWindow& again = opener.openOn(1031209);
    EXPECT_EQ(queueItems(again), QStringList());
    EXPECT_EQ(leftOut(again), QStringList());
}

// However a run ends, a failure included, Down keeps what the window lists
// as left out: what every day left out, until that day is converted again,
// and a day begun and not done as such, so that it is offered again.
TEST_F(DailyWindow, TheListOfStocksLeftOutInDownIsTrueHoweverARunEnds) {
    const QStringList earlier = {QStringLiteral("1031201.txt 未轉入："), QStringLiteral("2001 股2001: 檔案損毀")};
    const QString entry = QStringLiteral("1101 台泥: 檔案損毀：") + barFilePath(QStringLiteral("1101"), 1);
    const QString begun = QString::fromUtf8(kDayInProgress);
    enum Stop { GroupFails, WeekFails, CutFirst };
    const struct {
        const char* what;
        bool damaged; // 1101's bar file cut short: the day leaves it out
        Stop stop;
        int calendar; // the calendar stock's newest day after the run
        QStringList listed;
    } cases[] = {
        // The new listing 6666 cannot join "新股.me": the day stops before
        // it is done.
        {"a failure before the day is done", false, GroupFails, 1031205,
         earlier + QStringList{QStringLiteral("1031208.txt 未轉入："), begun}},
        {"the same, 1101 left out", true, GroupFails, 1031205,
         earlier + QStringList{QStringLiteral("1031208.txt 未轉入："), entry, begun}},
        // The calendar stock's week file is damaged: the week the day calls
        // for cannot be decided, so the run stops before the day begins.
        {"the calendar stock's week file damaged", true, WeekFails, 1031205, earlier},
        // The day file cut after it was queued: the run stops before it.
        {"stopped before any day", false, CutFirst, 1031205, earlier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        calendarUntil(1031205);
        if (c.damaged)
            folder.writeBytes(QStringLiteral("KD/1101.KD"), folder.readBytes(QStringLiteral("KD/1101.KD")).left(1000));
        QDir(folder.path()).mkpath(QStringLiteral("Me/新股.me"));
        if (c.stop != GroupFails)
            QDir(folder.path()).rmdir(QStringLiteral("Me/新股.me"));
        folder.writeText(QStringLiteral("Down/未轉入股票.txt"), earlier);
        folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
        DailyDataWindow& w = opener.openOn(1031208);
        ASSERT_EQ(queueItems(w), QStringList{QStringLiteral("1031208.txt")});
        ASSERT_EQ(leftOut(w), earlier);
        if (c.stop == CutFirst)
            folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61) + "1101,x,30,31,29,30.5,84137,3");
        if (c.stop == WeekFails)
            folder.writeBytes(QStringLiteral("kw/0050.KW"), QByteArray(1000, 'x'));
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
        EXPECT_EQ(dialogs.last().title, (c.stop == CutFirst ? QStringLiteral("轉換中止") : QStringLiteral("TransErr")));
        if (c.stop == WeekFails) {
            EXPECT_EQ(dialogs.last().text, QStringLiteral("檔案損毀：") + barFilePath(QStringLiteral("0050"), 2) +
                                               QStringLiteral("\n\n請刪除此檔後再轉檔：此檔由日線重建（下一個新週開始時）。"
                                                              "日線只保留最近 480 個交易日，故只能重建約 96 週（原週線最多保留 480 週），"
                                                              "更早的週線不會重建。如需更早的週線，請重新安裝最新線圖檔(R7.exe或R7.zip)。"));
        }
        EXPECT_EQ(newest("0050").key(), c.calendar);
        // The window shows it (after the entry of the cut file, if any).
        EXPECT_EQ(leftOut(w).mid(c.stop == CutFirst ? 1 : 0), c.listed);
        EXPECT_EQ(folder.readText(QStringLiteral("Down/未轉入股票.txt")), c.listed);
        EXPECT_TRUE(restored(w));
        delete &w;
        // Opened again, it offers the day begun (the calendar stock's
        // newest or not).
        if (c.stop != CutFirst) {
            DailyDataWindow& again = opener.openOn(1031208);
            EXPECT_TRUE(queueItems(again).contains(QStringLiteral("1031208.txt")));
            delete &again;
        }
        QFile::remove(folder.path() + QStringLiteral("kw/0050.KW"));
    }
}

// A damaged file of the calendar stock, daily, week or month, is named with
// what to do when the window opens and again at 轉檔, which then writes
// nothing; done as it says (the daily file taken from the chart package,
// the week or month file deleted), the next 轉檔 converts the days and the
// builds make the period files again from the daily bars.
TEST_F(DailyWindow, ADamagedCalendarFileIsNamedWithWhatToDoAndDoingItGetsTheUserOut) {
    const QString week = QStringLiteral("日線只保留最近 480 個交易日，故只能重建約 96 週（原週線最多保留 480 週），"
                                        "更早的週線不會重建。如需更早的週線，請重新安裝最新線圖檔(R7.exe或R7.zip)。");
    const QString month = QStringLiteral("日線只保留最近 480 個交易日，故只能重建約 22 個月（原月線最多保留 480 個月），"
                                         "更早的月線不會重建。如需更早的月線，請重新安裝最新線圖檔(R7.exe或R7.zip)。");
    const QString advice[] = {
        QStringLiteral("此檔為交易日曆，請自最新線圖檔(R7.exe或R7.zip)取出此檔覆蓋後再轉檔。"),
        QStringLiteral("請刪除此檔後再轉檔：此檔由日線重建（下一個新週開始時）。") + week,
        QStringLiteral("請刪除此檔後再轉檔：此檔由日線重建（下一個新月開始時）。") + month,
    };
    // A file no bar file is, or one whose newest bar holds no date (a
    // damaged byte: its day 127, its month 13).
    enum class Damage { Garbage, Day127, Month13 };
    for (const int period : {1, 2, 3})
        for (const Damage damage : {Damage::Garbage, Damage::Day127, Damage::Month13}) {
            SCOPED_TRACE(std::to_string(period) + (damage == Damage::Garbage ? ", garbage"
                                                   : damage == Damage::Day127 ? ", day 127"
                                                                              : ", month 13"));
            // Up to Friday 1031128; the Monday opens a week and a month.
            calendarUntil(1031128);
            folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031121, 50), makeBar(1031128, 50)});
            folder.writeBars(QStringLiteral("0050"), 3, {makeBar(1031031, 50)});
            folder.writeBytes(QStringLiteral("Down/1031201.txt"), dayOf(61));
            folder.writeBytes(QStringLiteral("Down/1031202.txt"), dayOf(62));
            const QString path = barFilePath(QStringLiteral("0050"), period);
            const QString rel = QString(path).remove(folder.path());
            QByteArray image = folder.readBytes(rel);
            if (damage == Damage::Garbage) {
                image = QByteArray(1000, 'x');
            } else {
                auto* recs = reinterpret_cast<BarRecord*>(image.data());
                BarRecord& newest = recs[int(recs[gHeaderRec - 1].Close) - 1];
                if (damage == Damage::Day127)
                    newest.Day = 127;
                else
                    newest.Month = 13;
            }
            QFile::remove(path);
            folder.writeBytes(rel, image);
            const QString box = QStringLiteral("檔案損毀：") + path + QStringLiteral("\n\n") + advice[period - 1];
            dialogs.boxes.clear();
            DailyDataWindow& w = opener.openOn(1031202);
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.last().text, box);
            dialogs.boxes.clear();
            QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.last().title, QStringLiteral("TransErr"));
            EXPECT_EQ(dialogs.last().text, box);
            EXPECT_EQ(newest("1101").key(), 1031128);
            EXPECT_EQ(folder.readBytes(rel), image);
            EXPECT_TRUE(restored(w));

            if (period == 1)
                calendarUntil(1031128);
            else
                QFile::remove(path);
            dialogs.boxes.clear();
            QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
            EXPECT_FALSE(titles().contains(QStringLiteral("TransErr")));
            for (const char* code : {"0050", "1101"})
                EXPECT_EQ(newest(code).key(), 1031202) << code;
            for (const int p : {2, 3})
                EXPECT_EQ(newest("0050", p).key(), 1031128) << p;
            // The file made again says what came back of it.
            if (period != 1) {
                const int made = int(BarFile(path).readInOrder().size());
                const auto box = std::find_if(dialogs.boxes.begin(), dialogs.boxes.end(), [](const auto& b) {
                    return b.text.startsWith(QStringLiteral("0050 的"));
                });
                ASSERT_NE(box, dialogs.boxes.end());
                EXPECT_EQ(box->title, QStringLiteral("日線轉換"));
                EXPECT_EQ(box->text, period == 2 ? QStringLiteral("0050 的週線檔已由日線重建：共 %1 週。\n\n").arg(made) + week
                                                 : QStringLiteral("0050 的月線檔已由日線重建：共 %1 個月。\n\n").arg(made) + month);
            }
            delete &w;
        }
}

// With no day to convert, the build that a damaged period file of the
// calendar stock showed owed at the opening is made at 轉檔 once the user
// has deleted the file as told, whatever the record said before.
TEST_F(DailyWindow, TheBuildADamagedCalendarPeriodFileShowedOwedIsMadeOnceTheFileIsDeleted) {
    for (const int barPeriod : {2, 3}) {
        SCOPED_TRACE(barPeriod);
        calendarUntil(1031128);
        QFile::remove(stepsUnderWayFile());
        const QString path = barFilePath(QStringLiteral("0050"), barPeriod);
        QFile::remove(path);
        folder.writeBytes(QString(path).remove(folder.path()), QByteArray(1000, 'x'));
        dialogs.boxes.clear();
        DailyDataWindow& w = opener.openOn(1031128);
        ASSERT_EQ(titles().size(), 1);
        EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("檔案損毀：") + path)) << dialogs.last().text.toStdString();

        ASSERT_TRUE(QFile::remove(path));
        dialogs.boxes.clear();
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
        EXPECT_FALSE(titles().contains(QStringLiteral("轉換中止"))) << dialogs.last().text.toStdString();
        const int t = barPeriod == 2 ? 1031121 : 1031031;
        const std::vector<BarRecord> days = BarFile(barFilePath(QStringLiteral("0050"), 1)).readInOrder();
        EXPECT_EQ(BarFile(path).readInOrder().size(), allPeriodBars(days, t, barPeriod - 1).size());
        EXPECT_EQ(newest("0050", barPeriod).key(), t);
        EXPECT_TRUE(readStepsUnderWay().empty());
        delete &w;
    }
}

// A record rebuilt from the store owes the week before a holiday Monday as
// a week to confirm, as the window would have asked converting the Tuesday:
// 轉檔 asks it, and declined, the week is not built and leaves the record.
TEST_F(DailyWindow, AWeekToConfirmInARecordRebuiltFromTheStoreIsAsked) {
    std::vector<BarRecord> days = makeDailyBars(31, 1031209);
    days.erase(days.end() - 2); // the Monday 1031208, a holiday
    for (const char* code : {"0050", "1101"})
        folder.writeBars(QString::fromLatin1(code), 1, days);
    folder.writeBars(QStringLiteral("0050"), 2, {makeBar(1031121, 50), makeBar(1031128, 50)});
    QFile::remove(stepsUnderWayFile());
    DailyDataWindow& w = opener.openOn(1031209);
    ASSERT_EQ(readStepsUnderWay(), (std::vector<StepUnderWay>{{StepUnderWay::Week, 1031205, true}}));
    dialogs.boxes.clear();
    dialogs.answers = {rt::vbCancel};
    QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("週線轉換確認"));
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("請確認：") +
                                         QLocale::system().toString(QDate(2014, 12, 5), QLocale::ShortFormat) +
                                         QStringLiteral(" 是否為該週最後一個交易日？ (長假後可能誤判，請按[取消] 即可)"));
    EXPECT_EQ(newest("0050", 2).key(), 1031128);
    EXPECT_TRUE(readStepsUnderWay().empty());
}

// A day file cut in its last line, whether or not a line end follows the
// cut, is kept out of the queue and named; cut after it was queued, it is
// refused at the conversion.
TEST_F(DailyWindow, ADayFileCutInItsLastLineIsNeitherQueuedNorConverted) {
    const struct {
        const char* what;
        QString tail; // after the whole lines
        QString named;
    } cases[] = {
        {"no line end", QStringLiteral("1101,台泥,30,31,29,30.5,84137,3"), QStringLiteral("1101,台泥,30,31,29,30.5,84137,3")},
        {"cut at a field, then a line end", QStringLiteral("1101,台泥,30,31,29,30.5\r\n"),
         QStringLiteral("1101,台泥,30,31,29,30.5")},
    };
    const QByteArray kd = folder.readBytes(QStringLiteral("KD/1101.KD"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.boxes.clear();
        folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
        folder.writeBytes(QStringLiteral("Down/1031209.txt"), dayOf(62) + rt::toCp950(c.tail));
        DailyDataWindow& w = opener.openOn(1031209);
        const QString named = QStringLiteral("1031209.txt: 檔案不完整（最後一行被截斷），未列入待轉資料：") + c.named;
        EXPECT_EQ(queueItems(w), QStringList{QStringLiteral("1031208.txt")});
        EXPECT_EQ(leftOut(w), QStringList{named});

        // Cut after it was queued: refused at the conversion, nothing
        // written, and the run stops before the days after it.
        folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61) + rt::toCp950(c.tail));
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
        EXPECT_EQ(titles(), QStringList{QStringLiteral("轉換中止")});
        EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("1031208.txt：最後一行不完整")));
        EXPECT_EQ(newest("0050").key(), 1031205);
        EXPECT_EQ(folder.readBytes(QStringLiteral("KD/1101.KD")), kd);
        EXPECT_FALSE(folder.exists(QStringLiteral("KD/6666.KD")));
        EXPECT_EQ(leftOut(w), (QStringList{named, QStringLiteral("1031208.txt: 檔案不完整（最後一行被截斷），未列入待轉資料：") +
                                                      c.named}));
        EXPECT_TRUE(restored(w));
        delete &w;
    }
}

// A day with markedly fewer stocks than the last converted day (a file cut
// at a line end) is named with both counts and converted only when the
// user confirms; declined, nothing is written and the run stops there.
TEST_F(DailyWindow, ADayWithMarkedlyFewerStocksIsConvertedOnlyWhenConfirmed) {
    QStringList lastDay = {QStringLiteral("0050,台灣50,60,61,59,60,9000,5"), QStringLiteral("1101,台泥,30,31,29,30,1000,10")};
    for (int code = 2001; code <= 2018; ++code)
        lastDay << QStringLiteral("%1,股%1,10,11,9,10,100,1").arg(code);
    folder.writeBytes(QStringLiteral("Down/1031205.txt"), dayFileBytes(lastDay));
    folder.writeBytes(QStringLiteral("Down/1031208.txt"), dayOf(61));
    // The last day queued renames 1101.
    folder.writeBytes(QStringLiteral("Down/1031209.txt"), QByteArray(dayOf(62)).replace(rt::toCp950(QStringLiteral("台泥")),
                                                                                          rt::toCp950(QStringLiteral("台泥新"))));
    // What an earlier run left out (of a day no longer in Down).
    folder.writeText(QStringLiteral("Down/未轉入股票.txt"), {QStringLiteral("1031201.txt 未轉入："), QStringLiteral("2001 股2001: 檔案損毀")});
    int finished = 0, refills = 0;
    QObject::connect(&appEvents(), &AppEvents::dailyUpdateFinished, &listener, [&] { ++finished; });
    QObject::connect(&appEvents(), &AppEvents::stockListChanged, &listener, [&] { ++refills; });
    DailyDataWindow& w = opener.openOn(1031209);
    const QStringList skipped = {QStringLiteral("1031201.txt 未轉入："), QStringLiteral("2001 股2001: 檔案損毀")};
    const QString counts = QStringLiteral("股票 3 檔，前一轉檔日 1031205.txt 有 20 檔");
    EXPECT_EQ(queueItems(w), (QStringList{QStringLiteral("1031208.txt"), QStringLiteral("1031209.txt")}));
    EXPECT_EQ(leftOut(w), (QStringList{QStringLiteral("1031208.txt: ") + counts + QStringLiteral("，可能不完整，轉檔時須確認"),
                                       QStringLiteral("1031209.txt: ") + counts + QStringLiteral("，可能不完整，轉檔時須確認")} +
                           skipped));
    EXPECT_TRUE(dialogs.boxes.empty());
    // Each entry is read whole in the list, wrapped within its width.
    const auto* list = child<QListWidget>(w, "leftOutList");
    for (int i = 0; i < list->count(); ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        EXPECT_LE(r.right(), list->viewport()->width());
        const QRect need = list->fontMetrics().boundingRect(QRect(0, 0, r.width(), 10000), Qt::TextWordWrap, list->item(i)->text());
        EXPECT_LE(need.height(), r.height()) << i;
    }

    const QByteArray kd = folder.readBytes(QStringLiteral("KD/1101.KD"));
    const QByteArray info = folder.readBytes(QStringLiteral("info.orv"));
    dialogs.answers = {rt::vbNo};
    QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
    ASSERT_EQ(titles(), QStringList{QStringLiteral("轉檔確認")});
    EXPECT_EQ(dialogs.last().text, QStringLiteral("1031208.txt：") + counts + QStringLiteral("，檔案可能不完整。\n\n確定要轉檔嗎？"));
    EXPECT_EQ(dialogs.last().buttons(), rt::vbYesNo);
    EXPECT_TRUE(dialogs.last().style & rt::vbDefaultButton2) << "否 is the default: Enter converts nothing";
    EXPECT_EQ(folder.readBytes(QStringLiteral("KD/1101.KD")), kd);
    EXPECT_FALSE(folder.exists(QStringLiteral("KD/6666.KD")));
    EXPECT_TRUE(leftOut(w).contains(QStringLiteral("1031208.txt: ") + counts + QStringLiteral("，可能不完整，未轉檔")));
    EXPECT_TRUE(restored(w));
    // Declined, the run changed nothing: no name of the last day taken, no
    // refill, no alert check, and what the last run left out still listed.
    EXPECT_EQ(folder.readBytes(QStringLiteral("info.orv")), info);
    EXPECT_EQ(child<QListWidget>(w, "List3")->count(), 0);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(refills, 0);
    EXPECT_EQ(leftOut(w).mid(leftOut(w).size() - 2), skipped);
    EXPECT_EQ(folder.readText(QStringLiteral("Down/未轉入股票.txt")), skipped);

    // Confirmed, the day converts (the run stopped on it left it selected:
    // the run goes up to it), and the next day compares with it.
    dialogs.boxes.clear();
    dialogs.answers = {rt::vbYes};
    QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("轉檔確認"), QStringLiteral("日線轉換")}));
    EXPECT_EQ(newest("1101").key(), 1031208);
    EXPECT_EQ(queueItems(w), QStringList{QStringLiteral("1031209.txt")});
    // What the earlier run left out of another day stands until that day
    // is converted again.
    EXPECT_EQ(leftOut(w), skipped);
    // Names from the last day queued, as after every conversion.
    EXPECT_EQ(child<QListWidget>(w, "List3")->count(), 1);
    EXPECT_EQ(finished, 1);
}

// A last line of seven sound fields lacks only its trades, or is a record
// cut at its last comma: the day is queued and named, and converted (the
// trades 0) only when the user confirms.
TEST_F(DailyWindow, ALastLineWithoutTradesIsConvertedOnlyWhenConfirmed) {
    folder.writeBytes(QStringLiteral("Down/1031208.txt"),
                      dayOf(61) + rt::toCp950(QStringLiteral("1102,亞泥,40,41,39,40.5,2000\r\n")));
    DailyDataWindow& w = opener.openOn(1031208);
    EXPECT_EQ(queueItems(w), QStringList{QStringLiteral("1031208.txt")});
    const QString doubt = QStringLiteral("最後一行只有 7 欄（缺成交筆數）");
    EXPECT_EQ(leftOut(w), QStringList{QStringLiteral("1031208.txt: ") + doubt +
                                      QStringLiteral("，可能不完整，轉檔時須確認：1102,亞泥,40,41,39,40.5,2000")});
    const struct {
        rt::MsgAnswer answer;
        bool converted;
    } answers[] = {{rt::vbNo, false}, {rt::vbYes, true}};
    for (const auto& a : answers) {
        dialogs.boxes.clear();
        dialogs.answers = {a.answer};
        QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
        ASSERT_FALSE(dialogs.boxes.empty());
        EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("轉檔確認"));
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("1031208.txt：") + doubt + QStringLiteral("，檔案可能不完整。\n\n確定要轉檔嗎？"));
        EXPECT_EQ(dialogs.boxes[0].buttons(), rt::vbYesNo);
        EXPECT_TRUE(dialogs.boxes[0].style & rt::vbDefaultButton2) << "否 is the default: Enter converts nothing";
        EXPECT_EQ(folder.exists(QStringLiteral("KD/1102.KD")), a.converted);
        EXPECT_EQ(newest("0050").key(), a.converted ? 1031208 : 1031205);
    }
    EXPECT_FLOAT_EQ(newest("1102").Trades, 0);
    EXPECT_FLOAT_EQ(newest("1102").Volume, 2000);
}

// A stock line with a figure past the number range, or with prices that
// cannot be a day's trading, is named with its line and why under "未轉入"
// and left out; the rest of the day converts.
TEST_F(DailyWindow, LinesThatCannotBeADaysTradingAreNamedAndTheRestConverted) {
    const QString tooHigh = QStringLiteral("1101  ,台泥,337.37,350.65,334.00,1e10,65025,7812");
    const QString huge = QStringLiteral("2317,鴻海,100,101,99,1e400,84137,3715");
    const QString negative = QStringLiteral("2330,台積電,-500,510,495,505,30000,1");
    folder.writeBytes(QStringLiteral("Down/1031208.txt"),
                      dayFileBytes({huge, tooHigh, QStringLiteral("0050,台灣50,60,61,59,61,9000,5"), negative,
                                    QStringLiteral("6667,新秀二,0,0,0,0,0,0")}));
    const QByteArray kd1101 = folder.readBytes(QStringLiteral("KD/1101.KD"));
    DailyDataWindow& w = opener.openOn(1031208);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(queueItems(w), QStringList{QStringLiteral("1031208.txt")});
    // Line 1 is the blank padding of the fixture.
    EXPECT_EQ(leftOut(w), QStringList{QStringLiteral("1031208.txt: 第 2 行數值超出範圍，該股不轉入：") + huge +
                                      QStringLiteral("；第 3 行開盤或收盤價不在最低價與最高價之間，該股不轉入：") + tooHigh +
                                      QStringLiteral("；第 5 行價格為負數，該股不轉入：") + negative});
    QTest::mouseClick(child<QPushButton>(w, "cmdTranGo"), Qt::LeftButton);
    ASSERT_EQ(titles(), (QStringList{QStringLiteral("DataTranGo:"), QStringLiteral("日線轉換")}));
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("下列資料行無法讀取或數值不合理，未轉入：\n\n"
                                                    "1031208.txt 第 2 行（數值超出範圍）：") + huge +
                                         QStringLiteral("\n1031208.txt 第 3 行（開盤或收盤價不在最低價與最高價之間）：") + tooHigh +
                                         QStringLiteral("\n1031208.txt 第 5 行（價格為負數）：") + negative);
    EXPECT_EQ(folder.readBytes(QStringLiteral("KD/1101.KD")), kd1101);
    EXPECT_FALSE(folder.exists(QStringLiteral("KD/2317.KD")));
    EXPECT_FALSE(folder.exists(QStringLiteral("KD/2330.KD")));
    // The rest converted, a stock without trades (a line of zeros) too.
    EXPECT_EQ(newest("0050").key(), 1031208);
    EXPECT_EQ(newest("6667").key(), 1031208);
    // The stocks left out stay listed with why, in the window and in Down,
    // once the boxes are gone; the day is offered again, for a day file
    // mended.
    const QStringList listed = {QStringLiteral("1031208.txt 未轉入："), QStringLiteral("2317 鴻海: 第 2 行數值超出範圍"),
                                QStringLiteral("1101 台泥: 第 3 行開盤或收盤價不在最低價與最高價之間"),
                                QStringLiteral("2330 台積電: 第 5 行價格為負數")};
    EXPECT_EQ(folder.readText(QStringLiteral("Down/未轉入股票.txt")), listed);
    EXPECT_EQ(leftOut(w).mid(leftOut(w).size() - listed.size()), listed);
    EXPECT_EQ(queueItems(w), QStringList{QStringLiteral("1031208.txt")});
}

TEST_F(DailyWindow, ItsOpeningBoxComesOnceTheWindowIsShown) {
    // A box from the opening steps inside the show itself would stand over a
    // window not yet mapped (a black rectangle on a bare X server).
    calendarUntil(1031104);
    FixedToday today(rocDate(1031205));
    DailyDataWindow& w = dailyDataWindow();
    w.show();
    EXPECT_TRUE(dialogs.boxes.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("線圖太舊"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.objectName(), QStringLiteral("frmDataTran"));
}
