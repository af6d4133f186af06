// The chip-data window: opening with its pending dates, dates by hand, and
// "下載" with the merge it starts, against the local HTTPS server.
#include "chip_test_support.h"
#include "core/barfile.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/chip_data_window.h"
#include "datafeed/daily_download.h"
#include "datafeed/steps_under_way.h"
#include "runtime/dates.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/http.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"
#include "support/application.h"
#include "support/disk_limit.h"
#include "support/files_as_nobody.h"
#include "support/store.h"
#include "support/test_server.h"
#include "support/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace {

using namespace chipfx;

class ChipWindow : public ChipServerTest {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        ChipServerTest::SetUp();
        folder.writeStockList({{QStringLiteral("0000"), QStringLiteral("大盤"), 0, 0},
                               {QStringLiteral("00001"), QStringLiteral("櫃指"), 0, 0},
                               {QStringLiteral("1101"), QStringLiteral("台泥"), 369.22f, 1},
                               {QStringLiteral("2330"), QStringLiteral("台積電"), 2593.04f, 1},
                               {QStringLiteral("6488"), QStringLiteral("環球晶"), 10, 2}});
        LoadStockList();
    }
    void TearDown() override {
        if (chipDataWindowExists())
            delete &chipDataWindow();
        ChipServerTest::TearDown();
    }
    // Daily bars up to 1050429 whose chip data are all there but for the
    // newest `missing` dates.
    void barsMissing(int missing) {
        for (const char* code : {"0000", "00001", "1101", "2330", "6488"}) {
            std::vector<BarRecord> bars = makeDailyBars(20, 1050429);
            for (size_t i = 0; i + size_t(missing) < bars.size(); ++i) {
                BarRecord& b = bars[i];
                b.MarginBal = b.ForeignHold = b.ForeignNet = b.TrustNet = b.DealerNet = 1;
            }
            folder.writeBars(QString::fromLatin1(code), 1, bars);
        }
    }
    ChipDataWindow& open() {
        ChipDataWindow& w = chipDataWindow();
        w.setBrowseWait(0);
        w.show();
        return w;
    }
    template <class T> T* child(const char* name) { return lvtest::child<T>(chipDataWindow(), name); }
    void doubleClick(QWidget* w) {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    BarRecord bar(const char* code, int key) {
        BarFile f(barFilePath(QString::fromLatin1(code), 1));
        return f.record(f.findByDate(key / 10000, key / 100 % 100, key % 100));
    }
    rt::ScriptedDialogs dialogs;
    rt::RecordingShell shell;
};

TEST_F(ChipWindow, OpensOnThePendingDatesOrSaysThereAreNoBars) {
    ChipDataWindow& w = open();
    EXPECT_EQ(w.objectName(), QStringLiteral("frmDataGrp"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("資券法人"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("找不到日線檔！ 請先下載線圖檔安裝！  "));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("無日線檔"));
    child<QPushButton>("cmdDownBS")->click();
    EXPECT_EQ(dialogs.last().title, QStringLiteral("提醒"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("目前無待轉日期，必須先轉完日線後再執行下載！   "));
    delete &w;

    barsMissing(2);
    EXPECT_EQ(open().pendingItems(), (QStringList{"1050428", "1050429"}));
    EXPECT_TRUE(chipDataWindow().escapeCloses());
}

// Dates typed by hand through "重轉指定日期↓" and the column headers: a real
// date above the box's floor is listed; anything else is refused with a
// message naming the box and what it takes; a cancelled box says nothing.
TEST_F(ChipWindow, DatesByHand) {
    barsMissing(0);
    rt::FixedToday today(QDate(2016, 5, 3));
    ChipDataWindow& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const struct {
        const char* control; // clicked, or a header double-clicked
        const char* typed;
        const char* message; // empty: taken, or a cancel
    } cases[] = {
        {"cmdReTran", "1000101", "日期須為民國年月日 (例：1050429)，且在 1000101 之後：1000101   "},
        {"cmdReTran", "1050230", "日期須為民國年月日 (例：1050429)，且在 1000101 之後：1050230   "},
        {"cmdReTran", "abc", "日期須為民國年月日 (例：1050429)，且在 1000101 之後：abc   "},
        {"cmdReTran", "1050502", ""},
        {"cmdReTran", "", ""}, // cancelled
        {"Label2_0", "960701", "日期須為民國年月日 (例：1050429)，且在 960701 之後：960701   "},
        {"Label2_1", " 1050429 ", ""},
        {"Label2_0", "../1050429", "日期須為民國年月日 (例：1050429)，且在 960701 之後：../1050429   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.typed);
        dialogs.boxes.clear();
        dialogs.inputs = {QString::fromUtf8(c.typed)};
        if (std::strcmp(c.control, "cmdReTran") == 0)
            QTest::mouseClick(child<QPushButton>(c.control), Qt::LeftButton);
        else
            QTest::mouseDClick(child<QLabel>(c.control), Qt::LeftButton);
        ASSERT_FALSE(dialogs.boxes.empty());
        const bool redo = std::strcmp(c.control, "cmdReTran") == 0;
        EXPECT_EQ(dialogs.boxes[0].title, redo ? QStringLiteral("轉入日期") : QStringLiteral("輸入日期"));
        EXPECT_EQ(dialogs.boxes[0].deflt, redo ? QStringLiteral("1050503") : QString());
        ASSERT_EQ(dialogs.boxes.size(), *c.message ? 2u : 1u);
        if (*c.message) {
            EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.message));
            EXPECT_EQ(dialogs.last().title, dialogs.boxes[0].title);
            EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        }
    }
    EXPECT_EQ(w.pendingItems(), (QStringList{"1050429", "1050502"}));

    // Removing asks first.
    QListWidget* list = child<QListWidget>("List1");
    dialogs.answers = {rt::vbNo, rt::vbYes};
    emit list->itemDoubleClicked(list->item(0));
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("是否移除此日期：1050429"));
    EXPECT_EQ(w.pendingItems(), QStringList{"1050502"});
}

TEST_F(ChipWindow, DownloadThenMergeAndCapitalUpdate) {
    barsMissing(1);
    serveAll(root());
    ChipDataWindow& w = open();
    ASSERT_EQ(w.pendingItems(), QStringList{kDate});
    bool escDuringRun = true;
    QObject::connect(&appEvents(), &AppEvents::chipDataMerged, &w, [&] { escDuringRun = w.escapeCloses(); });
    child<QPushButton>("cmdDownBS")->click();

    EXPECT_FALSE(escDuringRun);
    EXPECT_TRUE(w.escapeCloses());
    EXPECT_EQ(w.pendingItems(), QStringList{"1050429    下載完成   已轉檔！"});
    EXPECT_EQ(w.statusText(), QStringLiteral("轉檔完畢！"));
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.last().title, QStringLiteral("資券法人"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbInformation);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("轉檔完畢！\n共寫入 5 筆日線資料。   "));
    const QStringList log = w.fetchLog();
    EXPECT_TRUE(log.contains(QStringLiteral("1050429 寫入 5 筆")));
    EXPECT_EQ(log.last(), QStringLiteral("股本更新完畢！ 更新數量： 2"));
    EXPECT_EQ(w.capitalChanges(), (QStringList{"00001 櫃指           100.00  (  100.00)  100.0%  上櫃",
                                               "6488  環球晶          43.51  (   33.51)  335.1%  上櫃"}));
    EXPECT_FLOAT_EQ(bar("2330", 1050429).ForeignNet, 6000);
    EXPECT_FLOAT_EQ(bar("0000", 1050429).MarginBal, 6234.567f);
    EXPECT_TRUE(shell.calls.empty());
}

// A failure that is not the program's own ends the run half way (here a
// listener of the merge notice runs out of memory): the application tells
// it, and the window is free again: Esc closes it, and "下載" runs again.
TEST_F(ChipWindow, ARunEndedByAFailureOfAnotherKindLeavesTheWindowUsable) {
    barsMissing(1);
    serveAll(root());
    ChipDataWindow& w = open();
    QObject listener;
    {
        lvtest::ExpectEscapedFailures escapes;
        QObject::connect(&appEvents(), &AppEvents::chipDataMerged, &listener, [] { throw std::bad_alloc(); });
        QTest::mouseClick(child<QPushButton>("cmdDownBS"), Qt::LeftButton);
        QObject::disconnect(&appEvents(), &AppEvents::chipDataMerged, &listener, nullptr);
        ASSERT_EQ(escapes.escaped.size(), 1u);
        EXPECT_EQ(escapes.escaped[0].kind, QStringLiteral("std::bad_alloc"));
    }
    EXPECT_TRUE(w.escapeCloses());
    dialogs.boxes.clear();
    QTest::mouseClick(child<QPushButton>("cmdDownBS"), Qt::LeftButton);
    EXPECT_EQ(w.pendingItems(), QStringList{"1050429    下載完成   已轉檔！"});
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.last().text, QStringLiteral("轉檔完畢！\n共寫入 5 筆日線資料。   "));
}

TEST_F(ChipWindow, OnlyCompleteDatesAreMerged) {
    barsMissing(2);
    serveAll(root(), QStringLiteral("1050428"));
    serveAll(root());
    QFile::remove(root() + QStringLiteral("/rwd/zh/fund/MI_QFIIS@response=csv&date=20160428&selectType=ALLBUT0999"));
    ChipDataWindow& w = open();
    const BarRecord before = bar("2330", 1050428);
    child<QPushButton>("cmdDownBS")->click();

    EXPECT_EQ(w.pendingItems(), (QStringList{"1050428    　失敗　   未轉檔", "1050429    下載完成   已轉檔！"}));
    EXPECT_EQ(w.statusText(), QStringLiteral("資料尚未完全下載！ 請稍後再試！"));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("下載不完整，未轉檔：1050428")));
    const BarRecord after = bar("2330", 1050428);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_FLOAT_EQ(bar("2330", 1050429).ForeignNet, 6000);
    // The page of the failed report opened to look at by hand.
    EXPECT_EQ(shell.urls(), QStringList{chipReferencePage(ChipTag::F1)});
}

TEST_F(ChipWindow, AMergeWithoutTextsSaysSo) {
    barsMissing(1);
    ChipDataWindow& w = open();
    child<QPushButton>("cmdDownGo")->click();
    EXPECT_EQ(w.pendingItems(), QStringList{"1050429   無資料"});
    EXPECT_EQ(w.statusText(), QStringLiteral("無資料可轉檔！"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("沒有寫入任何資料！\n共寫入 0 筆日線資料。\n無資料：1050429   "));
}

// A date typed by hand that the store holds no daily bar of (older than the
// bars a daily file keeps): its texts write nothing, the date is not marked
// done, and the window says why beside the count; a date it holds merges.
TEST_F(ChipWindow, ADateWithoutDailyBarsIsNotDoneAndSaysWhy) {
    barsMissing(1);
    folder.writeBars(QStringLiteral("0050"), 1, makeDailyBars(20, 1050429));
    writeChipTexts(QStringLiteral("1031128"));
    writeChipTexts(kDate);
    ChipDataWindow& w = open();
    ASSERT_EQ(w.pendingItems(), QStringList{kDate});
    dialogs.inputs = {QStringLiteral("1031128")};
    QTest::mouseClick(child<QPushButton>("cmdReTran"), Qt::LeftButton);
    dialogs.boxes.clear();
    QTest::mouseClick(child<QPushButton>("cmdDownGo"), Qt::LeftButton);

    EXPECT_EQ(w.pendingItems(), (QStringList{"1031128   無日線", "1050429   已轉檔！"}));
    const QString why = QStringLiteral("日線檔沒有 1031128 的資料（最早一筆為 1050404，日線只保留最近 480 筆）");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("轉檔完畢！\n共寫入 5 筆日線資料。\n") + why + QStringLiteral("   "));
    EXPECT_TRUE(w.fetchLog().contains(why));

    // The old date alone: nothing written, and the box says why.
    QListWidget* list = child<QListWidget>("List1");
    dialogs.answers = {rt::vbYes};
    emit list->itemDoubleClicked(list->item(1));
    dialogs.boxes.clear();
    QTest::mouseClick(child<QPushButton>("cmdDownGo"), Qt::LeftButton);
    EXPECT_EQ(w.pendingItems(), QStringList{"1031128   無日線   無日線"}); // the item's head kept, as for any status
    EXPECT_EQ(w.statusText(), QStringLiteral("無資料可轉檔！"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("沒有寫入任何資料！\n共寫入 0 筆日線資料。\n") + why + QStringLiteral("   "));
}

TEST_F(ChipWindow, ADamagedBarFileIsNamedOnceForAllDates) {
    barsMissing(2);
    serveAll(root(), QStringLiteral("1050428"));
    serveAll(root());
    BarRecord beyond; // a newest record beyond the ring
    beyond.Close = 9999;
    beyond.Volume = 12;
    rt::RecordFile(barFilePath(QStringLiteral("6488"), 1), kBarRecordSize, rt::RecordFile::ReadWrite).write(481, &beyond);
    ChipDataWindow& w = open();
    child<QPushButton>("cmdDownBS")->click();
    EXPECT_EQ(w.pendingItems(), (QStringList{"1050428    下載完成   已轉檔！", "1050429    下載完成   已轉檔！"}));
    const QString damaged = QStringLiteral("檔案損毀：") + barFilePath(QStringLiteral("6488"), 1);
    int mentions = 0;
    for (const auto& b : dialogs.boxes)
        mentions += int(b.text.count(damaged));
    EXPECT_EQ(mentions, 1);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("下列線圖檔無法寫入，未轉入：\n") + damaged));
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
}

// A daily file whose oldest bar holds no date (its day 127) is made whole
// by the first date merged, which names it once with the bar that went and
// how to get it back; every date is merged into it.
TEST_F(ChipWindow, ADailyFileWithABarOfNoDateIsMadeWholeAndNamedOnce) {
    barsMissing(2);
    serveAll(root(), QStringLiteral("1050428"));
    serveAll(root());
    const QString path = barFilePath(QStringLiteral("6488"), 1);
    BarRecord oldest = BarFile(path).record(1);
    oldest.Day = 127;
    rt::RecordFile(path, kBarRecordSize, rt::RecordFile::ReadWrite).write(1, &oldest);
    ChipDataWindow& w = open();
    child<QPushButton>("cmdDownBS")->click();
    EXPECT_EQ(w.pendingItems(), (QStringList{"1050428    下載完成   已轉檔！", "1050429    下載完成   已轉檔！"}));
    const QString named = QStringLiteral("6488 環球晶: 檔案損毀：") + path;
    int mentions = 0;
    for (const auto& b : dialogs.boxes)
        mentions += int(b.text.count(named));
    EXPECT_EQ(mentions, 1);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("下列股票的日線檔已損毀，已修復並轉入：\n\n") + named))
        << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("取出該股日線檔覆蓋後再轉檔")));
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    const std::vector<BarRecord> bars = BarFile(path).readForWriter();
    ASSERT_FALSE(bars.empty());
    EXPECT_NE(+bars.back().ForeignNet, 0.f);
}

// "轉檔" on a bar folder that takes no writes: the date is not marked done,
// one box says what stopped it and names the folder, and nothing else is
// written (the capital update waits for a run that completes). Opened
// again, the window proposes the date as a merge not finished, until a
// run's status takes the place of that mark.
TEST_F(ChipWindow, AMergeThatCannotWriteLeavesItsDateNotDoneAndSaysWhyOnce) {
    const QString kd = folder.path() + QStringLiteral("KD");
    const struct {
        const char* what;
        QString cause;
        std::function<void(const std::function<void()>&)> within;
        QString proposed; // the date as the window opens
    } cases[] = {
        {"no permission", QStringLiteral("沒有使用權限：") + kd,
         [&](const std::function<void()>& act) {
             FilesAsNobody::allow(folder.path(), true); // the record of the steps under way
             FilesAsNobody::allow(folder.path() + QStringLiteral("Down"), false);
             FilesAsNobody::readOnly(kd);
             FilesAsNobody nobody;
             act();
         },
         kDate},
        // The bars of the date lie past the limit.
        {"full disk", QStringLiteral("磁碟空間不足：") + kd,
         [&](const std::function<void()>& act) {
             DiskLimit full(1000);
             act();
         },
         QStringLiteral("1050429   轉檔未完成")}, // the run before it stopped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        barsMissing(1);
        writeChipTexts();
        const QByteArray info = folder.readBytes(QStringLiteral("info.orv"));
        const QByteArray before = folder.readBytes(QStringLiteral("KD/00001.KD"));
        ChipDataWindow& w = open();
        ASSERT_EQ(w.pendingItems(), QStringList{c.proposed});
        dialogs.boxes.clear();
        c.within([&] { QTest::mouseClick(child<QPushButton>("cmdDownGo"), Qt::LeftButton); });

        EXPECT_EQ(w.pendingItems(), QStringList{"1050429   寫入失敗"});
        EXPECT_EQ(w.statusText(), QStringLiteral("轉檔中止！"));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("資券法人"));
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("日線檔無法寫入，轉檔中止！\n") + c.cause +
                                           QStringLiteral("\n共寫入 0 筆日線資料。\n未轉檔：1050429   "));
        EXPECT_EQ(w.fetchLog(), QStringList{"1050429 寫入失敗"});
        EXPECT_EQ(folder.readBytes(QStringLiteral("KD/00001.KD")), before);
        EXPECT_EQ(folder.readBytes(QStringLiteral("info.orv")), info);
        EXPECT_TRUE(w.escapeCloses());
        delete &w;
    }
}

// Over two dates: a folder that takes no more writes stops the run at the
// date it meets it, the later date is not tried, and the capital update,
// which would write the stock list, waits for a run that completes, also
// when an earlier date was merged: that date stays under way with it.
TEST_F(ChipWindow, AStopOverTwoDatesLeavesTheLaterOneAndTheCapitalUpdate) {
    const QString kd = folder.path() + QStringLiteral("KD");
    const struct {
        int limit; // bytes of a file: the bars of 1050428 end at 1254, of 1050429 at 1320
        QStringList items;
        QStringList log;
        const char* written;
        const char* unwritten;
        std::vector<int> underWay;
    } cases[] = {
        {1000, {"1050428   寫入失敗", "1050429   未轉檔"}, {"1050428 寫入失敗"}, "0", "1050428、1050429", {1050428}},
        {1300,
         {"1050428   已轉檔！", "1050429   寫入失敗"},
         {"1050428 寫入 5 筆", "1050429 寫入失敗"},
         "5",
         "1050429",
         {1050428, 1050429}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        barsMissing(2);
        rt::writeAtomic(stepsUnderWayFile(), stepsText({}));
        writeChipTexts(QStringLiteral("1050428"));
        writeChipTexts();
        const QByteArray info = folder.readBytes(QStringLiteral("info.orv"));
        ChipDataWindow& w = open();
        ASSERT_EQ(w.pendingItems(), (QStringList{"1050428", "1050429"}));
        dialogs.boxes.clear();
        {
            DiskLimit full(c.limit);
            QTest::mouseClick(child<QPushButton>("cmdDownGo"), Qt::LeftButton);
        }
        EXPECT_EQ(w.pendingItems(), c.items);
        EXPECT_EQ(w.fetchLog(), c.log);
        EXPECT_TRUE(w.capitalChanges().isEmpty());
        EXPECT_EQ(folder.readBytes(QStringLiteral("info.orv")), info);
        EXPECT_EQ(stepKeys(readStepsUnderWay(), StepUnderWay::Chip), c.underWay);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("日線檔無法寫入，轉檔中止！\n磁碟空間不足：") + kd +
                                           QStringLiteral("\n共寫入 %1 筆日線資料。\n未轉檔：%2   ")
                                               .arg(QString::fromUtf8(c.written), QString::fromUtf8(c.unwritten)));
        delete &w;
    }
}

// A date cut short whose reports every site now answers without (no data):
// the window says plainly that they cannot be had, and a later date whose
// step finishes in the same run ends it, saying so; the next opening
// proposes it no more. A site that fails otherwise gives no such answer.
TEST_F(ChipWindow, ACutDateNoSiteServesIsSaidSoAndEndedByTheNextDateMerged) {
    const QByteArray none = rt::toCp950(QStringLiteral("很抱歉，沒有符合條件的資料!"));
    const QString cannotBeHad = QStringLiteral("下列日期的資券法人轉檔未完成，各網站皆查無該日報表，已無法取得：\n\n1050428\n\n"
                                               "該日已寫入的資料無法補齊；其後的日期轉檔完畢時，即結束該日的轉檔。   ");
    const struct {
        const char* what;
        bool laterServed;      // 1050429's reports, whole
        bool oneUnreachable;   // an address of 1050428 that answers HTTP 404
        QStringList items;     // after 下載
        std::vector<int> underWay;
    } cases[] = {
        {"no later date merged", false, false, {"1050428    　失敗　", "1050429    　失敗　"}, {1050428}},
        {"a site failing otherwise", true, true, {"1050428    　失敗　   未轉檔", "1050429    下載完成   已轉檔！"}, {1050428}},
        {"a later date merged", true, false, {"1050428    　失敗　   無法取得", "1050429    下載完成   已轉檔！"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        barsMissing(1);
        rt::writeAtomic(stepsUnderWayFile(), stepsText({{StepUnderWay::Chip, 1050428}}));
        for (const ChipSource& s : kChipSources)
            if (!(c.oneUnreachable && s.tag == ChipTag::F2))
                serveReport(root(), s.tag, QStringLiteral("1050428"), none);
        if (c.laterServed)
            serveAll(root());
        ChipDataWindow& w = open();
        ASSERT_EQ(w.pendingItems(), (QStringList{"1050428   轉檔未完成", "1050429"}));
        dialogs.boxes.clear();
        QTest::mouseClick(child<QPushButton>("cmdDownBS"), Qt::LeftButton);
        EXPECT_EQ(w.pendingItems(), c.items);
        const bool told = std::any_of(dialogs.boxes.begin(), dialogs.boxes.end(),
                                      [&](const auto& b) { return b.text == cannotBeHad; });
        EXPECT_EQ(told, !c.oneUnreachable);
        const bool ended = c.underWay.empty();
        if (c.laterServed) {
            EXPECT_EQ(dialogs.last().text.contains(QStringLiteral("報表已無法取得，結束其未完成的轉檔：1050428")), ended)
                << dialogs.last().text.toStdString();
        }
        EXPECT_EQ(stepKeys(readStepsUnderWay(), StepUnderWay::Chip), c.underWay);
        delete &w;
        EXPECT_EQ(open().pendingItems().contains(QStringLiteral("1050428   轉檔未完成")), !ended);
        delete &chipDataWindow();
    }
}

// "下載" with sites that give nothing: one message in the user's language
// names each site and why, and the date is marked failed.
TEST_F(ChipWindow, SitesThatGiveNothingAreNamedInOneMessage) {
    barsMissing(1);
    serveAll(root());
    QFile::remove(root() + QStringLiteral("/server-java/t13sa150_otc@&years=2016&months=04&days=29&bcode=&step=2"));
    rt::setServerSetting(QString::fromLatin1(kExchangeHostKey), QStringLiteral("https://127.0.0.1:1/"));
    rt::setServerSetting(QString::fromLatin1(kOtcHostKey), QStringLiteral("https://no-such-host.invalid/"));
    ChipDataWindow& w = open();
    QTest::mouseClick(child<QPushButton>("cmdDownBS"), Qt::LeftButton);

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("資券法人"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("下列網站未能提供報表，相關日期下載失敗：\n\n127.0.0.1:1：無法連線\n"
                             "no-such-host.invalid：找不到主機\n127.0.0.1:%1：伺服器拒絕（HTTP 404）\n\n請稍後再下載。   ")
                  .arg(server_->httpsPort()));
    EXPECT_EQ(w.pendingItems(), QStringList{"1050429    　失敗　"});
    EXPECT_EQ(w.statusText(), QStringLiteral("資料尚未完全下載！ 請稍後再試！"));
    EXPECT_TRUE(w.fetchLog().contains(QStringLiteral("　no-such-host.invalid：找不到主機")));
    EXPECT_TRUE(w.escapeCloses());
}

// A report whose layout this program does not know fails its date, and the
// window says why once: in the log under the report, and in the status;
// nothing of the date is merged.
TEST_F(ChipWindow, AReportOfAnUnknownLayoutSaysWhy) {
    QStringList t3Moved = t3();
    t3Moved[1].replace(QStringLiteral("\"外資自營商買進股數\","), QStringLiteral("\"新欄\",\"外資自營商買進股數\","));
    // A column put in the listed margin report, in front of its balances.
    QStringList c1Moved = c1();
    for (int i = 7; i < c1Moved.size(); ++i)
        c1Moved[i].replace(QStringLiteral("\",\"現金償還\",\""), QStringLiteral("\",\"現金償還\",\"新欄\",\""))
            .replace(QStringLiteral("\",\"10\",\"12,000\""), QStringLiteral("\",\"10\",\"0\",\"12,000\""))
            .replace(QStringLiteral("\",\"0\",\"25,000\""), QStringLiteral("\",\"0\",\"0\",\"25,000\""))
            .replace(QStringLiteral("\",\"0\",\"5\",\"5\""), QStringLiteral("\",\"0\",\"0\",\"5\",\"5\""));
    const struct {
        ChipTag tag;
        QStringList lines;
        const char* fetching;
        const char* why;
    } cases[] = {
        {ChipTag::T3, t3Moved, "下載市法人",
         "1050429-T3.csv 第 2 行：欄位標題不是已知的格式（第 11 欄「投信賣出股數」應含「投信買賣超」）"},
        {ChipTag::C1, c1Moved, "下載市資券",
         "1050429-C1.csv 第 8 行：欄位標題不是已知的格式（第 7 欄「前日餘額」應為「今日餘額」）"},
    };
    barsMissing(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(chipTagName(c.tag).toStdString());
        serveAll(root());
        serveReport(root(), c.tag, kDate, bytes(c.lines));
        const BarRecord before = bar("2330", 1050429);
        shell.calls.clear();
        ChipDataWindow& w = open();
        QTest::mouseClick(child<QPushButton>("cmdDownBS"), Qt::LeftButton);

        EXPECT_EQ(w.pendingItems(), QStringList{"1050429    　失敗　"});
        EXPECT_EQ(w.statusText(), QStringLiteral("報表格式不符！ 原因見下方記錄"));
        const QString why = QStringLiteral("　格式不符：") + QString::fromUtf8(c.why);
        const QStringList log = w.fetchLog();
        EXPECT_EQ(log.count(why), 1) << log.join(u'\n').toStdString();
        EXPECT_EQ(log.value(log.indexOf(why) - 1),
                  QStringLiteral("1050429 ") + QString::fromUtf8(c.fetching) + QStringLiteral("   失敗！"));
        EXPECT_FALSE(log.contains(QStringLiteral("1050429 ") + QString::fromUtf8(c.fetching) + QStringLiteral("   OK.")));
        EXPECT_TRUE(dialogs.boxes.empty());
        // The reason is read whole where it stands, wrapped within the log.
        const auto* logList = child<QListWidget>("List2");
        const QListWidgetItem* item = logList->item(int(log.indexOf(why)));
        const QRect r = logList->visualItemRect(item);
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.right(), logList->viewport()->width());
        const QRect need = logList->fontMetrics().boundingRect(QRect(0, 0, r.width(), 10000), Qt::TextWordWrap, why);
        EXPECT_GT(need.height(), logList->fontMetrics().height()) << "a reason this long takes lines";
        EXPECT_LE(need.height(), r.height());
        EXPECT_EQ(logList->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(shell.urls(), QStringList{chipReferencePage(c.tag)});
        const BarRecord after = bar("2330", 1050429);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        delete &w;
    }
}

// The listed report as served, rows of both widths and one the program
// cannot read: the date comes through, the odd row is named in the log.
TEST_F(ChipWindow, ListedRowsOfEitherWidthComeThroughAndAnOddOneIsNamed) {
    barsMissing(1);
    serveAll(root());
    QStringList t3Lines = t3Real();
    t3Lines.insert(4, csv({"1101", "台泥", "1,000", "2,500", "-1,500", "0", "0", "0", "0", "0", "0", "3,000", "3,000",
                           "0", "3,000", "0", "0"},
                          true));
    serveReport(root(), ChipTag::T3, kDate, bytes(t3Lines));
    const BarRecord before1101 = bar("1101", 1050429);
    ChipDataWindow& w = open();
    QTest::mouseClick(child<QPushButton>("cmdDownBS"), Qt::LeftButton);

    EXPECT_EQ(w.pendingItems(), QStringList{"1050429    下載完成   已轉檔！"});
    const QStringList log = w.fetchLog();
    EXPECT_EQ(log.value(log.indexOf(QStringLiteral("1050429 下載市法人   OK.")) + 1),
              QStringLiteral("　略過：1050429-T3.csv 第 5 行 1101：有 17 欄，不是已知的格式（應為 19 或 16 欄）"));
    EXPECT_FLOAT_EQ(bar("2330", 1050429).ForeignNet, 5880.45f);
    EXPECT_FLOAT_EQ(bar("2330", 1050429).DealerNet, 91.348f);
    EXPECT_FLOAT_EQ(bar("1101", 1050429).TrustNet, before1101.TrustNet);
}

} // namespace
