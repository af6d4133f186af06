/*
 * Checks that removing wrong bars drops the newest bars from every listed stock's file of one
 * period whose newest bar falls on the whole reference date, deletes files it leaves empty, and
 * stops at the first damaged file. It also checks the window that shows the calendar stock's
 * newest date, asks for confirmation and reports. Each test starts from a fresh fixture folder
 * with eight listed stocks and daily files that end on different dates. Removal goes through the
 * stock list in order, calling the progress callback once per stock.
 */
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/wrong_bars_window.h"
#include "datafeed/wrong_bars.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/store_guard.h"
#include "support/store.h"
#include "support/widgets.h"
#include "support/application.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

using lvtest::child;

// Period 1 is the daily file and 2 the week file; the header holds the ring's newest and oldest
// record numbers and its count.
BarFileHeader headerOf(const QString& code, int period = 1) { return BarFile(barFilePath(code, period)).header(); }
bool hasFile(const QString& code, int period = 1) { return rt::fileExists(barFilePath(code, period)); }

// The calendar stock's newest daily bar is on 2014-12-05.
class WrongBars : public ::testing::Test {
protected:
    // 1102 ends a day early, 1103's only bar is on the reference date, 1104 ends earlier, 1109 has
    // an empty file and 1110 has no file at all.
    void SetUp() override {
        folder.writeStockList({{"0050", "台灣50"},
                               {"1101", "台泥"},
                               {"1102", "亞泥"},
                               {"1103", "嘉泥"},
                               {"1104", "環泥"},
                               {"1108", "幸福"},
                               {"1109", "信大"},
                               {"1110", "東泥"}});
        LoadStockList();
        folder.writeBars("0050", 1, makeDailyBars(30, 1031205));
        folder.writeBars("1101", 1, makeDailyBars(120, 1031205));
        folder.writeBars("1102", 1, makeDailyBars(50, 1031204)); // did not trade on the 5th
        folder.writeBars("1103", 1, {makeBar(1031205, 10)});
        folder.writeBars("1104", 1, {makeBar(1031120, 10)});
        // Stopped trading a year ago on the same month and day.
        folder.writeBars("1108", 1, makeDailyBars(40, 1021205));
        folder.writeBytes("KD/1109.KD", QByteArray());
    }
    TempProgramFolder folder;
};

TEST_F(WrongBars, DropsTheNewestBarOfTheFilesEndingOnTheWholeReferenceDate) {
    const BarRecord ref = calendarNewest(1);
    EXPECT_EQ(barDateText(ref), "103-12-5");
    const BarRecord dropped = BarFile(barFilePath("1101", 1)).newest();
    std::vector<int> seen;
    const WrongBarRemoval done = removeWrongBars(1, ref.key(), 1, [&](int i) { seen.push_back(i); });

    // Shortened and deleted are counted apart: 1103 loses its only bar and its file goes, while
    // 1109's empty file counts as emptyRemoved. The callback runs for all eight stocks, 1110
    // included.
    EXPECT_EQ(done.shortened, 2); // 0050 and 1101
    EXPECT_EQ(done.deleted, 1);   // 1103
    EXPECT_EQ(done.emptyRemoved, 1);
    EXPECT_TRUE(done.failure.isEmpty());
    EXPECT_EQ(seen.size(), 8u);

    const BarFileHeader h = headerOf("1101");
    EXPECT_EQ(h.newest, 119);
    EXPECT_EQ(h.oldest, 1);
    EXPECT_EQ(h.count, 119);
    // Only the header moves back from 120 to 119; record 120 still holds the bar but lies outside
    // the ring.
    EXPECT_EQ(BarFile(barFilePath("1101", 1)).record(120).key(), dropped.key()); // left for the next conversion
    EXPECT_EQ(headerOf("1102").count, 50);
    EXPECT_FALSE(hasFile("1103"));
    EXPECT_EQ(headerOf("1104").count, 1);
    EXPECT_EQ(headerOf("1108").count, 40);
    EXPECT_EQ(BarFile(barFilePath("1108", 1)).newest().key(), 1021205);
    EXPECT_FALSE(folder.exists("KD/1109.KD"));
    EXPECT_FALSE(hasFile("1110")); // no file, and none left behind
    EXPECT_EQ(barDateText(calendarNewest(1)), "103-12-4");
}

TEST_F(WrongBars, AFullRingWrapsBackAndTheNextAppendReusesTheRecord) {
    folder.writeBars("1101", 1, makeDailyBars(481, 1031205)); // newest 1, oldest 2
    ASSERT_EQ(headerOf("1101").newest, 1);
    // With 481 bars in a 480-record ring, the newest bar sits in record 1, so dropping it wraps
    // newest back to 480 with count 479. The next append then lands in record 1 again.
    removeWrongBars(1, 1031205, 1);
    BarFileHeader h = headerOf("1101");
    EXPECT_EQ(h.newest, 480);
    EXPECT_EQ(h.oldest, 2);
    EXPECT_EQ(h.count, 479);
    BarFile(barFilePath("1101", 1)).append(makeBar(1031205, 99));
    h = headerOf("1101");
    EXPECT_EQ(h.newest, 1);
    EXPECT_EQ(h.count, 480);
}

TEST_F(WrongBars, WeekFilesFollowTheCalendarStocksNewestWeek) {
    folder.writeBars("0050", 2, {makeBar(1031121, 10), makeBar(1031128, 11), makeBar(1031205, 12)});
    folder.writeBars("1101", 2, {makeBar(1031128, 10), makeBar(1031205, 11)});
    folder.writeBars("1102", 2, {makeBar(1031121, 10), makeBar(1031128, 11)});
    // The reference is 0050's newest week, 1031205. 0050 and 1101 end on it and lose a bar, giving
    // changed() == 2; 1102 ends on 1031128 and keeps both bars.
    const WrongBarRemoval done = removeWrongBars(2, calendarNewest(2).key(), 1);
    EXPECT_EQ(done.changed(), 2);
    EXPECT_EQ(headerOf("1101", 2).count, 1);
    EXPECT_EQ(headerOf("1102", 2).count, 2);
    EXPECT_EQ(headerOf("1101", 1).count, 120); // the daily files are another period
}

TEST_F(WrongBars, ADamagedFileStopsTheRemovalAndNamesTheStock) {
    // The file is only gHeaderRec records long, zero except for the last header slot, and the
    // reader reports it as damaged. Removal names 1102 and leaves later stocks alone.
    QByteArray bad(gHeaderRec * kBarRecordSize, '\0');
    BarRecord h;
    h.Close = 1;
    h.Open = 1;
    h.Volume = 999;
    std::memcpy(bad.data() + (gHeaderRec - 1) * kBarRecordSize, &h, kBarRecordSize);
    folder.writeBytes("KD/1102.KD", bad);
    const WrongBarRemoval done = removeWrongBars(1, 1031205, 1);
    EXPECT_EQ(done.failedCode, "1102");
    EXPECT_TRUE(done.failure.contains("檔案損毀："));
    EXPECT_EQ(done.shortened, 2); // 0050 and 1101, before it
    EXPECT_TRUE(hasFile("1103"));  // after it: untouched
}

TEST_F(WrongBars, WindowShowsTheDateAsksAndReports) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    WrongBarsWindow w;
    EXPECT_EQ(w.windowTitle(), "錯誤Ｋ線刪除");
    EXPECT_EQ(child<QLabel>(w, "Label4")->text(), "103-12-5");
    EXPECT_EQ(child<QComboBox>(w, "Combo2")->currentText(), " 1");

    dialogs.answers = {rt::vbNo};
    // The first scripted answer is No, so only the question box appears and 1101 keeps all 120
    // bars.
    w.cmdDelGo_Click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "是否確定要刪除了？");
    EXPECT_EQ(dialogs.last().title, "刪除確認");
    EXPECT_EQ(dialogs.last().style, rt::vbQuestion | rt::vbYesNo);
    EXPECT_EQ(headerOf("1101").count, 120);

    w.cmdDelGo_Click();
    EXPECT_EQ(headerOf("1101").count, 119);
    // The three files are 0050, 1101 and 1103, the ones that ended on 103-12-5.
    EXPECT_EQ(dialogs.last().text, "刪 除 完 畢 ！      \r\n共 3 個線圖檔刪除了最後 1 筆。");
    EXPECT_EQ(dialogs.last().title, "錯誤處理");
    EXPECT_EQ(dialogs.last().icon(), rt::vbInformation);

    // The reference is not read again: nothing ends on it any more.
    w.cmdDelGo_Click();
    EXPECT_EQ(dialogs.last().text, "沒有最後日期為 103-12-5 的線圖，未刪除任何資料！  ");
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(headerOf("1101").count, 119);

    // Combo1_Click rereads the reference: the calendar's daily file now ends on 103-12-4. Index 2
    // picks a period with no file, which shows 0-0-0.
    w.Combo1_Click();
    EXPECT_EQ(child<QLabel>(w, "Label4")->text(), "103-12-4");
    child<QComboBox>(w, "Combo1")->setCurrentIndex(2);
    w.Combo1_Click();
    EXPECT_EQ(child<QLabel>(w, "Label4")->text(), "0-0-0"); // no month file
}

TEST_F(WrongBars, WindowRefusesWhileAnotherCommandWritesTheStore) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    WrongBarsWindow w;
    // While a guard taken under another command's name is held, the click only shows a message
    // naming that command and writes nothing.
    rt::StoreWriteGuard other(QStringLiteral("轉檔"));
    w.cmdDelGo_Click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains("轉檔"));
    EXPECT_EQ(headerOf("1101").count, 120);
}

} // namespace
