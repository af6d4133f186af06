/*
 * Drives the chart window's tool handlers directly rather than through widgets. Keys go in through
 * Combo1_KeyDown, and toolbar and menu clicks go in by index. Other tests cover the autoplay
 * timer, watch groups, screening logs and notes, and the cursor readout with the box and
 * volume-profile tools. Results are read from the globals the window shares (gPeriod, gPanelType,
 * gChartType, gBarsShown, gPlaySpeed, gCurCode), from files under the fixture's store, and from
 * the message boxes recorded in dialogs.
 */
#include "chartwin/chart_fixture.h"
#include "chartwin/volume_profile_window.h"
#include "core/stock_list_file.h"
#include "runtime/files.h"
#include "screening/search_driver.h"
#include "runtime/text.h"
#include "support/files_as_nobody.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

class ChartToolsTest : public ChartWindowTest {
protected:
    // Replaces the list, then selects index 0 so that the first item's stock is loaded and shown.
    void showStocks(const QStringList& items) {
        w->setBrowseList(items);
        w->setListIndex(0);
    }
    // Passes the key code with a shift state of 0.
    void key(int code) { w->Combo1_KeyDown(code, 0); }
};

// Key 106 steps gPeriod from 3 round to 1, then to 2, and key 16 takes gPanelType from 11 round to
// 1. Toolbar 7 then sets period 3, while menu items 17 and 8 set panel type 4 and chart type 4.
TEST_F(ChartToolsTest, KeysAndButtonsSwitchPeriodPanelAndZoom) {
    store.writeBars("2330", 1, makeDailyBars(60, 1131202));
    showStocks({"2330  台積電"});
    gPeriod = 3;
    key(106);
    EXPECT_EQ(gPeriod, 1);
    key(106);
    EXPECT_EQ(gPeriod, 2);
    gPanelType = 11;
    key(16);
    EXPECT_EQ(gPanelType, 1);
    w->Toolbar_Click(7);
    EXPECT_EQ(gPeriod, 3);
    w->mnuShow_Click(17);
    EXPECT_EQ(gPanelType, 4);
    w->mnuShow_Click(8);
    EXPECT_EQ(gChartType, 4);
    // Chart type goes back to 0 before the zoom checks below.
    gChartType = 0;

    // Button 9 takes gBarsShown from 470 to 480, button 11 drops it to 20, and button 10 leaves 20
    // where it is. Because the zoom changed, closing writes 20.
    gBarsShown = 470;
    w->Toolbar_Click(9);
    EXPECT_EQ(gBarsShown, 480);
    w->Toolbar_Click(11);
    EXPECT_EQ(gBarsShown, 20);
    w->Toolbar_Click(10);
    EXPECT_EQ(gBarsShown, 20);
    closeWindow();
    EXPECT_EQ(rt::readTextLines(store.path() + "INI/K-BarS.ini"), QStringList{"20"});
}

// A one-stock list cannot autoplay and gets a message instead. With three stocks at speed 0.3,
// three timer ticks advance one stock, and six more ticks advance two, wrapping from the last
// stock to the first. Key 27 then stops play and zeroes gPlaySpeed[1].
TEST_F(ChartToolsTest, AutoplayNeedsTwoStocksAndStepsByTheInterval) {
    showStocks({"2330  台積電"});
    w->Toolbar_Click(21);
    EXPECT_FALSE(w->autoplaying());
    EXPECT_EQ(dialogs.last().text, "下拉清單內之股票數量須大於1才能播放！   ");

    // Stocks without bars play through all the same.
    showStocks({"1101  台泥", "2330  台積電", "3008  大立光"});
    gPlaySpeed[0] = 0.3f;
    w->Toolbar_Click(21);
    ASSERT_TRUE(w->autoplaying());
    for (int tick = 1; tick <= 3; ++tick)
        w->Timer1_Timer();
    EXPECT_EQ(w->browseIndex(), 1);
    for (int tick = 1; tick <= 6; ++tick)
        w->Timer1_Timer();
    EXPECT_EQ(w->browseIndex(), 0); // after the last, the first
    key(27);
    EXPECT_FALSE(w->autoplaying());
    EXPECT_EQ(gPlaySpeed[1], 0);

    // A speed of 0.05 becomes 2 when play starts, and a second press of the same button stops
    // play.
    gPlaySpeed[0] = 0.05f;
    w->Toolbar_Click(21);
    EXPECT_FLOAT_EQ(gPlaySpeed[0], 2);
    w->Toolbar_Click(21);
    EXPECT_FALSE(w->autoplaying());
}

// The group file holds a line with extra spacing, a line that is no stock, a stock absent from the
// list and a good line. Opening the group keeps only the two listed stocks, with 2330's spacing
// normalised, and the report names the missing 9999.
TEST_F(ChartToolsTest, WatchGroupsOpenAddAndReport) {
    store.writeText("Me/觀察股.me", {"2330   台積電", "ab", "9999  已下市", "1101  台泥"});
    w->RebuildGroupMenus();
    w->openWatchGroup("觀察股");
    EXPECT_EQ(w->browseList(), (QStringList{"2330  台積電", "1101  台泥"}));
    EXPECT_EQ(gCurCode, "2330");
    EXPECT_TRUE(dialogs.last().text.contains("9999  已下市"));

    // A group whose only line is a bare code opens nothing and leaves the current two-item list in
    // place.
    store.writeBytes("Me/新股.me", "1101\r\n");
    w->openWatchGroup("新股");
    EXPECT_EQ(dialogs.last().text, "此自選檔內尚無資料！   ");
    EXPECT_EQ(w->browseList().size(), 2);

    w->setStockBoxText("3008  大立光");
    // Adding the same item twice stores it once. The file then holds every line in ascending
    // order, with the existing lines, ab and 9999 included, kept as written.
    w->addToWatchGroup("觀察股");
    w->addToWatchGroup("觀察股");
    EXPECT_EQ(readStockListFile(store.path() + "Me/觀察股.me"),
              (QStringList{"1101  台泥", "2330   台積電", "3008  大立光", "9999  已下市", "ab"}));
    EXPECT_EQ(dialogs.last().text, "3008  大立光 ->  已加入：觀察股   ");

    // A group name that tries to leave its folder stays in it.
    w->addToWatchGroup("../../escape");
    // The path parts are dropped, and the file is created in Me as escape.me.
    EXPECT_TRUE(rt::fileExists(store.path() + "Me/escape.me"));
    EXPECT_FALSE(rt::fileExists(store.path() + "escape.me"));
}

// A log named by logFileName and written to its logPath appears in the 條件選股 submenu as
// 1131202_週月_test. Triggering it sets period 2 and loads its two stocks, widening their single
// space to two. A log name with no file gives the no-data message.
TEST_F(ChartToolsTest, ScreeningLogsAndTableRanges) {
    // The log as the screening names and writes it.
    const QString log = screening::logFileName("1131202", 0, "週月", "test", "");
    writeStockListFile(screening::logPath(log), {"2330 台積電", "3008 大立光"});
    w->RebuildGroupMenus();
    QMenu* logs = nullptr;
    for (QAction* a : w->groupMenu()->actions())
        if (a->text() == "條件選股")
            logs = a->menu();
    ASSERT_TRUE(logs);
    QStringList listed;
    for (QAction* a : logs->actions())
        listed << a->text();
    ASSERT_EQ(listed, QStringList{"1131202_週月_test"});
    logs->actions().first()->trigger();
    EXPECT_EQ(gPeriod, 2);
    EXPECT_EQ(w->browseList(), (QStringList{"2330  台積電", "3008  大立光"}));
    w->openScreeningLog("1131203_日_none");
    EXPECT_EQ(dialogs.last().text, "此搜尋檔無資料！   ");

    // KdGrp1(0) lists all four stocks, KdGrp(1000) keeps only 0000, and KdGrp1(7701) reports an
    // error.
    w->KdGrp1(0);
    EXPECT_EQ(w->browseList().size(), 4);
    w->KdGrp(1000);
    EXPECT_EQ(w->browseList(), QStringList{"0000  加權指"});
    w->KdGrp1(7701);
    EXPECT_EQ(dialogs.last().text, "設定代號時發生錯誤！   ");
}

// Saving twice writes the note once, in CP950 with CRLF line ends, under a name made of the code
// and the name without spaces. Saving also adds the stock once to the 私房筆記 group.
TEST_F(ChartToolsTest, NotesSaveIntoTheGroupLoadAndDelete) {
    showStocks({"2330  台積電", "1101  台泥"});
    EXPECT_FALSE(w->noteVisible());
    w->setNoteText("第一行\n第二行");
    w->cmdNote_Click(1);
    w->cmdNote_Click(1);
    const QString path = store.path() + "Note/2330台積電.txt";
    EXPECT_EQ(rt::readAll(path), rt::toCp950(QStringLiteral("第一行\r\n第二行\r\n")));
    EXPECT_EQ(readStockListFile(store.path() + "Me/私房筆記.me"), QStringList{"2330  台積電"});

    // Moving to a stock without a note clears and hides the box; moving back reloads the saved
    // text and shows it.
    w->setListIndex(1);
    EXPECT_TRUE(w->noteText().isEmpty());
    EXPECT_FALSE(w->noteVisible());
    w->setListIndex(0);
    EXPECT_EQ(w->noteText(), "第一行\n第二行");
    EXPECT_TRUE(w->noteVisible());

    // The delete asks a question first, so vbOK is queued. The file goes, and the group is left
    // empty.
    dialogs.answers.push_back(rt::vbOK);
    w->cmdNote_Click(2);
    EXPECT_FALSE(rt::fileExists(path));
    EXPECT_EQ(dialogs.last().text, "檔案已刪除！  ");
    EXPECT_TRUE(readStockListFile(store.path() + "Me/私房筆記.me").join("").isEmpty());

    // CP950 has no code for this character, so the save writes nothing.
    w->setNoteText("😀");
    w->cmdNote_Click(1);
    EXPECT_FALSE(rt::fileExists(path)); // refused rather than stored with a character lost
}

// A note file and a group that lists it are written first, so showStocks opens the note with its
// delete button.
TEST_F(ChartToolsTest, ANoteThatCannotBeDeletedStaysInItsGroupAndOnScreen) {
    const QString note = store.path() + "Note/2330台積電.txt";
    const QString group = store.path() + "Me/私房筆記.me";
    store.writeBytes("Note/2330台積電.txt", rt::toCp950(QStringLiteral("買點 600\r\n")));
    store.writeText("Me/私房筆記.me", {"1101  台泥", "2330  台積電"});
    showStocks({"2330  台積電"});
    ASSERT_TRUE(w->noteVisible());
    QPushButton* del = w->findChild<QPushButton*>(QStringLiteral("cmdNote_2"));
    ASSERT_TRUE(del && del->isVisible());
    const QByteArray groupBefore = rt::readAll(group);

    // The note's folder lets no one remove it; the group's folder would let
    // its file be rewritten.
    FilesAsNobody::allow(store.path(), false);
    FilesAsNobody::readOnly(store.path() + "Note");
    FilesAsNobody::allow(store.path() + "Me", true);
    // Earlier boxes are cleared and vbOK is queued for the confirmation, so the two boxes counted
    // below are the question and the failure report.
    dialogs.boxes.clear();
    dialogs.answers = {rt::vbOK};
    {
        // The nobody scope ends with this block, so the second delete runs with the test's own
        // permissions.
        FilesAsNobody nobody;
        QTest::mouseClick(del, Qt::LeftButton);
    }
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("刪檔"));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("無法刪除"))) << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains(note)) << "the file that stayed is named";
    EXPECT_TRUE(rt::fileExists(note));
    EXPECT_EQ(rt::readAll(group), groupBefore) << "the group keeps the note it still has";
    EXPECT_EQ(w->noteText(), QStringLiteral("買點 600"));
    EXPECT_TRUE(w->noteVisible());

    // Once the folder lets it go, the delete goes through whole.
    FilesAsNobody::allow(store.path() + "Note", true);
    dialogs.boxes.clear();
    dialogs.answers = {rt::vbOK};
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("檔案已刪除！  "));
    EXPECT_FALSE(rt::fileExists(note));
    EXPECT_EQ(readStockListFile(group), QStringList{"1101  台泥"});
    EXPECT_TRUE(w->noteText().isEmpty());
}

// Each bar's margin balance is 1000 + i for its 0-based position i. Bars are read 1-based, so bar
// n shows 1000 + n - 1: 1,099 for bar 100 and 1,039 for bar 40.
TEST_F(ChartToolsTest, ReadoutFollowsTheCursorAndBoxesCountTheirBars) {
    auto bars = makeDailyBars(100, 1131202, 50);
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].MarginBal = float(1000 + i);
    store.writeBars("2330", 1, bars);
    showStocks({"2330  台積電"});
    ASSERT_EQ(w->data().barCount, 100);
    EXPECT_EQ(w->cursorBar(), 100); // the refresh after a repaint shows the newest bar
    EXPECT_EQ(w->sideValueText(0), "1,099");
    EXPECT_EQ(w->priceLabelText(1), rocDateDigits(w->data().bars[100]));

    const ChartFrame& f = w->frame();
    // Computes a bar's centre x: the fixed offset 1151, plus the bar's distance from firstBar
    // times the pitch, plus half a body.
    const auto xOf = [&](int bar) {
        return float(1151 + (bar - f.layout.firstBar) * f.layout.pitch + f.layout.bodyHalf);
    };
    w->Form_MouseMove(0, 0, xOf(40), 2000);
    EXPECT_EQ(w->cursorBar(), 40);
    EXPECT_EQ(w->sideValueText(0), "1,039");
    // A point past the newest bar clamps the cursor to bar 100 but leaves the side readout
    // unchanged.
    w->Form_MouseMove(0, 0, xOf(100) + 5000, 2000); // right of the newest bar
    EXPECT_EQ(w->cursorBar(), 100);
    EXPECT_EQ(w->sideValueText(0), "1,039"); // nothing moved

    // Toolbar 4 starts the box tool. Clicks at bar 60 and then bar 51 span ten bars inclusive,
    // which gives the caption 10天.
    w->Toolbar_Click(4);
    EXPECT_TRUE(w->toolActive());
    w->Form_MouseMove(0, 0, xOf(60), 1500);
    w->Form_MouseDown(Qt::LeftButton, xOf(60), 1500);
    w->Form_MouseMove(0, 0, xOf(51), 2500);
    w->Form_MouseDown(Qt::LeftButton, xOf(51), 2500);
    EXPECT_EQ(w->boxCaption(), "10天");
    EXPECT_EQ(w->boxValue(5), "9");
    // A right click without a first point ends the tool.
    w->Form_MouseDown(Qt::RightButton, xOf(51), 2500);
    EXPECT_FALSE(w->toolActive());
    // gDrawClicks is left even after the right click ends the tool.
    EXPECT_EQ(gDrawClicks % 2, 0);

    // The profile opened by toolbar 2 sums, over all its levels, the volume of every bar from
    // firstBar through bar 100.
    w->Toolbar_Click(2);
    VolumeProfileWindow* v = openVolumeProfileWindow();
    ASSERT_NE(v, nullptr);
    double total = 0, shown = 0;
    for (double x : v->profile().volumes)
        total += x;
    for (int i = f.layout.firstBar; i <= 100; ++i)
        shown += w->data().bars[size_t(i)].Volume;
    EXPECT_NEAR(total, shown, 1e-3);
    v->close();
}

} // namespace
