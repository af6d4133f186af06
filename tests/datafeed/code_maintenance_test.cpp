/*
 * Tests the stock-code maintenance module at three levels: pure helpers that move, deduplicate and
 * parse records; list-and-bar-file operations that rename, delete and clean up stocks on disk; and
 * CodeMaintenanceWindow, driven by direct slot calls or by simulated mouse and keys. The
 * CodeMaintenance fixture writes a six-stock list into a temporary program folder and loads it
 * into the globals. It gives 2330 a bar file in each of periods 1 to 3 and 1101 daily bars, and
 * counts stockListChanged signals in refills. Dialogs are scripted: a test queues answers in
 * dialogs.answers and inspects the recorded boxes afterwards. Refused actions are proven harmless
 * by comparing the info file's raw bytes with a snapshot taken before.
 */
#include "core/barfile.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/code_maintenance.h"
#include "datafeed/code_maintenance_window.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "support/store.h"
#include "support/widgets.h"
#include "support/application.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using lvtest::child;

// Codes are right-trimmed, so padding in the stored code does not affect the QStringList
// comparisons.
QStringList codesOf(const std::vector<StockInfoRecord>& recs) {
    QStringList c;
    for (const StockInfoRecord& r : recs)
        c << rt::rtrim(r.code());
    return c;
}

// Reads the records back from gInfoFile on disk, not from the loaded globals, so assertions see
// what was actually written.
QStringList fileCodes() { return codesOf(readStockRecords(gInfoFile)); }

// Each record's name is its code plus one character, so after a move a test can tell which
// original record landed where; "2330" gets the name "2330名".
std::vector<StockInfoRecord> records(const QStringList& codes) {
    std::vector<StockInfoRecord> recs;
    for (const QString& c : codes) {
        StockInfoRecord r;
        r.setCode(c);
        r.setName(c + "名");
        recs.push_back(r);
    }
    return recs;
}

// Backdates the file's modification time by the given number of days so age-based searches see it
// as that old. The file is opened first because setFileTime works on an open file. A failed ASSERT
// here only leaves this helper; the calling test carries on with the failure recorded.
void setAge(const QString& path, int days) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
}

// --- Pure helpers ---

TEST(CodeMaintenanceInput, NewCodeMovesTheRecordToItsSortedPlace) {
    // withNewCode takes a 1-based position: 5 picks "2330", as the name check below confirms, and
    // 1 picks "1101".
    const QStringList codes = {"1101", "1102", "1216", "2002", "2330", "2412"};
    struct Case {
        const char* code;
        QStringList want;
    } cases[] = {
        {"1200", {"1101", "1102", "1200", "1216", "2002", "2412"}}, // several places earlier
        {"2400", {"1101", "1102", "1216", "2002", "2400", "2412"}}, // between old and next: same place
        {"3000", {"1101", "1102", "1216", "2002", "2412", "3000"}}, // after every code
        {"11011", {"1101", "11011", "1102", "1216", "2002", "2412"}}, // a blank sorts first
    };
    // For each case the whole order is compared, then the renamed record is found by its new code
    // to check that it kept the old record's name.
    for (const Case& c : cases) {
        const auto out = withNewCode(records(codes), 5, c.code);
        EXPECT_EQ(codesOf(out), c.want) << c.code;
        const auto moved = std::find_if(out.begin(), out.end(), [&](auto& r) { return rt::rtrim(r.code()) == c.code; });
        EXPECT_EQ(moved->name(), "2330名") << c.code; // the other fields stay
    }
    // Later code from an early place: the records in between move towards the start.
    EXPECT_EQ(codesOf(withNewCode(records(codes), 1, "2100")),
              QStringList({"1102", "1216", "2002", "2100", "2330", "2412"}));
}

// recs[1] gets a different name so the test can tell which record of the 1101 run survived: out[0]
// must still carry "1101名", not "second".
TEST(CodeMaintenanceInput, DuplicatesKeepTheFirstOfEachRun) {
    auto recs = records({"1101", "1101", "1102", "1103", "1103", "1103"});
    recs[1].setName("second");
    const auto out = withoutDuplicates(recs);
    EXPECT_EQ(codesOf(out), QStringList({"1101", "1102", "1103"}));
    EXPECT_EQ(out[0].name(), "1101名");
}

// An empty capital parses to 0 and surrounding blanks are ignored; units, negatives and exponent
// forms, including one too large for a float, are refused. A day limit of 40000 is refused,
// matching the window's 0 to 32767 range. nameFits accepts three CJK characters or six ASCII
// characters, and refuses one more of either.
TEST(CodeMaintenanceInput, CapitalDayLimitAndName) {
    EXPECT_EQ(parseCapital(""), 0.0f);
    EXPECT_EQ(parseCapital(" 12.5 "), 12.5f);
    for (const char* bad : {"abc", "12億", "-1", "1e9", "1e999"})
        EXPECT_FALSE(parseCapital(bad)) << bad;
    EXPECT_EQ(parseDayLimit("99"), 99);
    EXPECT_EQ(parseDayLimit("2.5"), 2); // halves to even
    for (const char* bad : {"", "abc", "40000", "-5", "1e999"})
        EXPECT_FALSE(parseDayLimit(bad)) << bad;
    EXPECT_TRUE(nameFits("台積電"));
    EXPECT_TRUE(nameFits("TSMC01"));
    EXPECT_FALSE(nameFits("台積電子"));
    EXPECT_FALSE(nameFits("TSMC012"));
}

// --- The stock list and the bar files ---

class CodeMaintenance : public ::testing::Test {
protected:
    // Entries are code, name and capital. The list is written in sorted order, so 2330 is the
    // sixth stock and index 6 in the calls below.
    void SetUp() override {
        folder.writeStockList({{"0050", "台灣50", 500},
                               {"1101", "台泥", 370},
                               {"1102", "亞泥", 330},
                               {"1216", "統一", 560},
                               {"2002", "中鋼", 1540},
                               {"2330", "台積電", 2590}});
        // Loading after the write keeps gStockCodes, gStockNames and gStockCount in step with the
        // file; a test that rewrites the file reloads it too.
        LoadStockList();
        // Each period p gets one bar whose close is 100 + p, so closeOf can tell 2330's three
        // files apart after a rename.
        for (int p = 1; p <= 3; ++p)
            folder.writeBars("2330", p, {makeBar(1031205, 100 + p)});
        folder.writeBars("1101", 1, makeDailyBars(5, 1031205));
        // listener is the connection's context object, so the lambda is disconnected when the
        // fixture is destroyed and never touches a finished test.
        QObject::connect(&appEvents(), &AppEvents::stockListChanged, &listener, [this] { ++refills; });
    }

    // Reads the close of the newest bar in one bar file; several tests use it to recognise which
    // file now sits at a path.
    static float closeOf(const QString& code, int period) { return BarFile(barFilePath(code, period)).newest().Close; }
    // Returns the 0-based row of List1 whose text itemCode reads as the given code, or -1. Rows
    // show code, name and capital, so the code has to be parsed out.
    static int rowOf(CodeMaintenanceWindow& w, const QString& code) {
        for (int i = 0; i < child<QListWidget>(w, "List1")->count(); ++i)
            if (itemCode(child<QListWidget>(w, "List1")->item(i)->text()) == code)
                return i;
        return -1;
    }

    // Holds the temporary program folder whose stock list and bar files every test reads and
    // writes.
    TempProgramFolder folder;
    QObject listener; // its connections end with the test
    // Counts stockListChanged signals; each successful change to the list is expected to emit
    // exactly one.
    int refills = 0;
};

// A bar file for 1234 already exists with close 7. After the rename, period 1 of 1234 shows close
// 101, so 2330's file has replaced the leftover.
TEST_F(CodeMaintenance, NewCodeMovesTheRecordAndRenamesTheBarFiles) {
    folder.writeBars("1234", 1, {makeBar(1001010, 7)}); // a leftover of no stock
    // The globals are indexed from 1: after the move 1234 is the fifth code in file order, so
    // gStockCodes[5] holds it.
    ChgNumGo(6, "2330", "1234");
    EXPECT_EQ(fileCodes(), QStringList({"0050", "1101", "1102", "1216", "1234", "2002"}));
    EXPECT_EQ(rt::rtrim(gStockCodes[5]), "1234");
    EXPECT_EQ(rt::rtrim(gStockNames[5]), "台積電");
    for (int p = 1; p <= 3; ++p) {
        EXPECT_FALSE(rt::fileExists(barFilePath("2330", p)));
        EXPECT_EQ(closeOf("1234", p), 100 + p);
    }
    EXPECT_EQ(refills, 1);
    // Besides the renamed files, the KD folder must hold no file ending in .~del once the rename
    // has finished.
    EXPECT_TRUE(QDir(folder.path() + "KD").entryList({"*.~del"}, QDir::Files).isEmpty());
}

// A directory sits where one of 1234's bar files would go, so renaming that file fails midway. The
// test checks that the list bytes, 2330's three files and the leftover 1234 file with close 7 are
// all untouched, and that no signal is sent.
TEST_F(CodeMaintenance, FailedRenameLeavesTheListAndEveryFileAsTheyWere) {
    const QByteArray list = rt::readAll(gInfoFile);
    folder.writeBars("1234", 1, {makeBar(1001010, 7)});
    QDir().mkpath(folder.path() + "kw/1234.KW"); // the week file cannot take the new name
    EXPECT_THROW(ChgNumGo(6, "2330", "1234"), rt::Failure);
    EXPECT_EQ(rt::readAll(gInfoFile), list);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(closeOf("2330", p), 100 + p);
    EXPECT_EQ(closeOf("1234", 1), 7);
    EXPECT_FALSE(rt::fileExists(barFilePath("1234", 3)));
    EXPECT_EQ(refills, 0);
}

// After 1103 is added the list reads 0050, 1101, 1102, 1103, 1216, 2002, 2330. Index 6 now holds
// 2002, not 2330, so all three operations refuse the stale pair and nothing on disk changes.
TEST_F(CodeMaintenance, ASelectionOlderThanTheListIsRefused) {
    AddStockInfo("1103", "嘉泥", 80); // 2330 moves from 6 to 7
    const QByteArray list = rt::readAll(gInfoFile);
    EXPECT_THROW(changeNameCapital(6, "2330", "錯", 1), rt::Failure);
    EXPECT_THROW(deleteStock(6, "2330"), rt::Failure);
    EXPECT_THROW(ChgNumGo(6, "2330", "3000"), rt::Failure);
    EXPECT_EQ(rt::readAll(gInfoFile), list);
    EXPECT_TRUE(rt::fileExists(barFilePath("2330", 1)));
}

// deleteStock returns the paths of the files it removed; 2330 has three, one per period.
TEST_F(CodeMaintenance, DeleteRemovesTheRecordAndItsThreeFiles) {
    const QStringList deleted = deleteStock(6, "2330");
    EXPECT_EQ(deleted.size(), 3);
    EXPECT_EQ(fileCodes(), QStringList({"0050", "1101", "1102", "1216", "2002"}));
    EXPECT_EQ(gStockCount, 5);
    for (int p = 1; p <= 3; ++p)
        EXPECT_FALSE(rt::fileExists(barFilePath("2330", p)));
    EXPECT_EQ(refills, 1);
}

// With a 99-day limit, 9999's file (100 days, no stock) is an orphan and 9998's (10 days) is not.
// 1101's empty kw file counts even though 1101 is listed. KD/notes.txt is not a bar file and is
// skipped.
TEST_F(CodeMaintenance, OrphanFilesAndStaleCandidates) {
    const QDate today = QDate::currentDate();
    folder.writeBars("9999", 1, {makeBar(1031205, 1)});
    setAge(barFilePath("9999", 1), 100);
    folder.writeBars("9998", 1, {makeBar(1031205, 1)});
    setAge(barFilePath("9998", 1), 10);
    folder.writeBytes("kw/1101.KW", QByteArray()); // empty, of a listed stock
    folder.writeBytes("KD/notes.txt", "x");
    const QStringList orphans = orphanBarFiles(codeSet(readStockRecords(gInfoFile)), 99, today);
    EXPECT_EQ(orphans, QStringList({barFilePath("9999", 1), folder.path() + "kw/1101.KW"}));

    // Candidates: an old daily file of a code longer than four characters, a code
    // beginning with "0", or any code when ordinary stocks are included; and
    // every stock without a daily file.
    folder.writeStockList({{"0050", "台灣50"},
                           {"1101", "台泥"},
                           {"11011", "台泥特"},
                           {"1102", "亞泥"},
                           {"2330", "台積電"},
                           {"700001", "權證"}});
    // All of these daily files are 100 days old except 1101's, at 10 days below the limit, so 1101
    // is never a candidate. 1102 is a candidate only when ordinary stocks are included.
    for (const char* c : {"0050", "11011", "1102", "1101", "700001"}) {
        folder.writeBars(c, 1, {makeBar(1031205, 1)});
        setAge(barFilePath(c, 1), QString(c) == "1101" ? 10 : 100);
    }
    // With no daily file left, 2330 is listed without an age. The other lines show the code padded
    // to eight columns, the name padded to three characters and then the age in days.
    QFile::remove(barFilePath("2330", 1));
    const auto recs = readStockRecords(gInfoFile);
    EXPECT_EQ(staleCandidates(recs, 99, false, today),
              QStringList({"0050    台灣50100 天", "11011   台泥特100 天", "2330    台積電", "700001  權證　100 天"}));
    EXPECT_EQ(staleCandidates(recs, 99, true, today),
              QStringList({"0050    台灣50100 天", "11011   台泥特100 天", "1102    亞泥　100 天", "2330    台積電",
                           "700001  權證　100 天"}));
}

// The duplicate record means 2330 appears twice. Both records go, and the three paths returned are
// 2330's bar files, since 1102 has none. A second call finds no files and returns an empty list.
TEST_F(CodeMaintenance, DeletingStaleStocksDropsEveryRecordOfTheirCodes) {
    AddStockInfo("2330", "台積電", 1); // a duplicate
    const QStringList deleted = deleteStocks({"2330", "1102"});
    EXPECT_EQ(deleted.size(), 3);
    EXPECT_EQ(fileCodes(), QStringList({"0050", "1101", "1216", "2002"}));
    EXPECT_TRUE(deleteStocks({"2330"}).isEmpty());
}

// --- The window ---

TEST_F(CodeMaintenance, WindowListsTheStocksAndSelects) {
    // List1 rows are 0-based while selectedIndex is the 1-based stock index: clicking row 5
    // selects stock 6, 2330, and fills Text1 to Text3 with its code and name, its name, and its
    // capital.
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    EXPECT_EQ(w.windowTitle(), "代號維護");
    EXPECT_EQ(child<QListWidget>(w, "List1")->count(), 6);
    EXPECT_EQ(child<QLabel>(w, "Label9")->text(), "6");
    EXPECT_EQ(child<QListWidget>(w, "List1")->item(1)->text(), "1101   台泥　370.0");
    w.List1_Click(5);
    EXPECT_EQ(w.selectedIndex(), 6);
    EXPECT_EQ(child<QLineEdit>(w, "Text1")->text(), "2330  台積電");
    EXPECT_EQ(child<QLineEdit>(w, "Text2")->text(), "台積電");
    EXPECT_EQ(child<QLineEdit>(w, "Text3")->text(), "2590");
    // An item whose stock is gone selects nothing and leaves the boxes.
    child<QListWidget>(w, "List1")->addItem("9999   某某  1.0");
    // The added row's code 9999 is in no record, so the click resets the selection to 0, leaves
    // the previous box texts, and shows no dialog.
    w.List1_Click(6);
    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_EQ(child<QLineEdit>(w, "Text2")->text(), "台積電");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A real mouse click on row 1 selects 1101. Two-character names are padded with two blanks in
// Text1. The key cases run one after another on the same list, so each starts where the previous
// one left the selection.
TEST_F(CodeMaintenance, KeysMovingTheSelectionFillTheBoxesAsAClickDoes) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    w.show();
    QListWidget* list = child<QListWidget>(w, "List1");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_EQ(child<QLineEdit>(w, "Text1")->text(), "1101  台泥  ");
    const struct {
        std::vector<Qt::Key> keys;
        const char *target, *name, *capital;
    } cases[] = {
        {{Qt::Key_Down}, "1102  亞泥  ", "亞泥", "330"},
        {{Qt::Key_Down, Qt::Key_Down}, "2002  中鋼  ", "中鋼", "1540"},
        {{Qt::Key_End}, "2330  台積電", "台積電", "2590"},
        {{Qt::Key_Home}, "0050  台灣50", "台灣50", "500"},
        {{Qt::Key_PageDown}, "2330  台積電", "台積電", "2590"},
        {{Qt::Key_Up}, "2002  中鋼  ", "中鋼", "1540"},
    };
    for (const auto& c : cases) {
        for (Qt::Key k : c.keys)
            QTest::keyClick(list, k);
        EXPECT_EQ(child<QLineEdit>(w, "Text1")->text(), QString::fromUtf8(c.target));
        EXPECT_EQ(child<QLineEdit>(w, "Text2")->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(child<QLineEdit>(w, "Text3")->text(), QString::fromUtf8(c.capital));
        // The first four characters of the current row must match the code in Text1, so the list's
        // current row and the boxes agree.
        EXPECT_EQ(list->currentItem()->text().left(4), QString::fromUtf8(c.target).left(4));
    }
    // What the keys selected is what "確定變更" acts on.
    QTest::keyClick(list, Qt::Key_Home);
    child<QLineEdit>(w, "Text3")->setText("501");
    dialogs.answers = {rt::vbYes};
    QTest::mouseClick(child<QPushButton>(w, "cmdChg"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(readStockInfo(FindCodeIndex("0050")).Capital, 501);
    EXPECT_FLOAT_EQ(readStockInfo(FindCodeIndex("2002")).Capital, 1540);
}

// cmdChg with nothing selected shows no box at all. After row 2 (1102) is chosen, a No answer
// leaves the file byte for byte as it was.
TEST_F(CodeMaintenance, WindowChangesNameAndCapitalOnlyOnYes) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    w.cmdChg_Click(); // nothing selected
    EXPECT_TRUE(dialogs.boxes.empty());
    w.List1_Click(2);
    child<QLineEdit>(w, "Text2")->setText("亞洲泥");
    child<QLineEdit>(w, "Text3")->setText("12.5");
    const QByteArray list = rt::readAll(gInfoFile);
    dialogs.answers = {rt::vbNo};
    w.cmdChg_Click();
    EXPECT_EQ(dialogs.last().text, "名稱與股本確定更新嗎？");
    EXPECT_EQ(dialogs.last().title, "項目變更");
    EXPECT_EQ(rt::readAll(gInfoFile), list);

    // No answer is queued here and the change goes ahead. Both expected margin ceilings in this
    // file are 2500 times the capital: 12.5 gives 31250 here, and 77.5 gives 193750 in
    // WindowAddsAStock.
    w.cmdChg_Click();
    const StockInfoRecord r = readStockInfo(3);
    EXPECT_EQ(rt::rtrim(r.name()), "亞洲泥");
    EXPECT_EQ(r.Capital, 12.5f);
    EXPECT_EQ(r.MarginCeiling, 31250);
    EXPECT_EQ(rt::rtrim(gStockNames[3]), "亞洲泥");
    // A three-character name fills its column, so the capital follows it with no gap.
    EXPECT_EQ(child<QListWidget>(w, "List1")->item(2)->text(), "1102   亞洲泥12.5");
    EXPECT_EQ(child<QLineEdit>(w, "Text2")->text(), "亞洲泥");
    EXPECT_EQ(refills, 1);

    // Wrong input changes nothing.
    struct Bad {
        const char* name;
        const char* capital;
        const char* message;
    } bad[] = {{"亞洲水泥", "12.5", "公司名稱最多三個中文字（６個位元組）！"}, {"亞泥", "十億", "股本必須是 0 以上的數字！"}};
    // Each refused input shows a critical box; the file must stay as it was after the accepted
    // change.
    const QByteArray changed = rt::readAll(gInfoFile);
    for (const Bad& b : bad) {
        child<QLineEdit>(w, "Text2")->setText(b.name);
        child<QLineEdit>(w, "Text3")->setText(b.capital);
        w.cmdChg_Click();
        EXPECT_EQ(dialogs.last().text, b.message);
        EXPECT_EQ(dialogs.last().icon(), rt::vbCritical);
    }
    EXPECT_EQ(rt::readAll(gInfoFile), changed);
}

TEST_F(CodeMaintenance, WindowRefusesNewCodesOfTheWrongFormOrInUse) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    // A name typed as a code must not start a name search that hands a code
    // to the main window.
    int handed = 0;
    // A receiver is registered under FORM1 and the name popup is tagged FORM1, so a name search
    // started from Text4 would call the lambda and increase handed.
    setStockBoxReceiver("FORM1", [&](const QString&, bool) { ++handed; });
    namePopup().setTag("FORM1");
    const QByteArray list = rt::readAll(gInfoFile);
    // Each new code is refused: too short, too long, non-alphanumeric, already in use, or made of
    // Chinese characters. Text4 is emptied after every refusal.
    for (const char* code : {"123", "1234567", "12-4", "1101", "台積", "亞泥"}) {
        w.List1_Click(5);
        child<QLineEdit>(w, "Text4")->setText(code);
        w.cmdChg_Click();
        EXPECT_EQ(dialogs.last().text, "新代號必須不存在，且為４至６個英數字元！") << code;
        EXPECT_EQ(dialogs.last().title, "新代號錯誤");
        EXPECT_TRUE(child<QLineEdit>(w, "Text4")->text().isEmpty());
    }
    // Unregistered before the test ends, because the lambda holds a reference to the local handed.
    setStockBoxReceiver("FORM1", nullptr);
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(rt::readAll(gInfoFile), list);
}

// " 00631l " is trimmed and upper-cased to 00631L, which sorts right after 0050. The confirmation
// box is followed by an information box, and afterwards the selection and Text1 are cleared.
TEST_F(CodeMaintenance, WindowGivesANewCode) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    w.List1_Click(5);
    child<QLineEdit>(w, "Text4")->setText(" 00631l ");
    w.cmdChg_Click();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "此代號確定要改為:  00631l   ?");
    EXPECT_EQ(dialogs.boxes[0].title, "代號改變");
    EXPECT_EQ(dialogs.boxes[1].text, "代號重整完畢 !");
    EXPECT_EQ(dialogs.boxes[1].icon(), rt::vbInformation);
    EXPECT_EQ(fileCodes(), QStringList({"0050", "00631L", "1101", "1102", "1216", "2002"}));
    EXPECT_EQ(itemCode(child<QListWidget>(w, "List1")->item(1)->text()), "00631L");
    // Close 102 shows that the period-2 file of 2330 now belongs to the new code.
    EXPECT_EQ(closeOf("00631L", 2), 102);
    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_TRUE(child<QLineEdit>(w, "Text1")->text().isEmpty());
}

// The confirmation goes unanswered from the queue and the deletion proceeds. The title carries the
// code, and both the row count and Label9 drop to 5.
TEST_F(CodeMaintenance, WindowDeletesTheSelectedStock) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    w.List1_Click(rowOf(w, "2330"));
    w.cmdDel_Click();
    EXPECT_EQ(dialogs.boxes[0].text, "此代號確定要刪除嗎？   ");
    EXPECT_EQ(dialogs.last().title, "代號刪除2330");
    EXPECT_EQ(child<QListWidget>(w, "List1")->count(), 5);
    EXPECT_EQ(child<QLabel>(w, "Label9")->text(), "5");
    EXPECT_EQ(rowOf(w, "2330"), -1);
    EXPECT_FALSE(rt::fileExists(barFilePath("2330", 1)));
    const size_t boxes = dialogs.boxes.size();
    // The deletion cleared the selection, so a second click adds no box.
    w.cmdDel_Click(); // nothing selected any more
    EXPECT_EQ(dialogs.boxes.size(), boxes);
}

// The title carries the code padded to six characters. The file keeps sorted order, with 1103
// fourth, while List1 shows the new stock on its last row, 6. The three input boxes are emptied
// after the addition.
TEST_F(CodeMaintenance, WindowAddsAStock) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    child<QLineEdit>(w, "Text5")->setText("1103");
    child<QLineEdit>(w, "Text6")->setText("嘉泥");
    child<QLineEdit>(w, "Text7")->setText("77.5");
    w.cmdNew_Click();
    EXPECT_EQ(dialogs.boxes[0].text, "確定要新增此代號嗎？");
    EXPECT_EQ(dialogs.boxes[0].title, "新增代號：1103  ");
    EXPECT_EQ(dialogs.last().title, "代號新增");
    EXPECT_EQ(fileCodes(), QStringList({"0050", "1101", "1102", "1103", "1216", "2002", "2330"}));
    EXPECT_EQ(readStockInfo(4).MarginCeiling, 193750);
    EXPECT_EQ(child<QListWidget>(w, "List1")->item(6)->text(), "1103   嘉泥　    77.5");
    EXPECT_EQ(child<QLabel>(w, "Label9")->text(), "7");
    EXPECT_TRUE(child<QLineEdit>(w, "Text5")->text().isEmpty() && child<QLineEdit>(w, "Text6")->text().isEmpty() && child<QLineEdit>(w, "Text7")->text().isEmpty());

    // "0000", an empty code and a one-character name count as incomplete. A code with a blank or
    // of eight characters is the wrong form. Every refusal is titled 取消新增 and leaves the file
    // bytes unchanged.
    struct Bad {
        const char* code;
        const char* name;
        const char* capital;
        const char* message;
    } bad[] = {
        {"", "嘉泥", "", "新代號資料不全！"},
        {"1105", "嘉", "", "新代號資料不全！"},
        {"0000", "指數", "", "新代號資料不全！"},
        {"1101", "台泥", "", "新代號必須不存在，且為４至６個英數字元！"},
        {"1105 x", "某某", "", "新代號必須不存在，且為４至６個英數字元！"},
        {"9e999999", "某某", "", "新代號必須不存在，且為４至６個英數字元！"},
        {"1105", "某某某某", "", "公司名稱最多三個中文字（６個位元組）！"},
        {"1105", "某某", "abc", "股本必須是 0 以上的數字！"},
    };
    const QByteArray list = rt::readAll(gInfoFile);
    for (const Bad& b : bad) {
        child<QLineEdit>(w, "Text5")->setText(b.code);
        child<QLineEdit>(w, "Text6")->setText(b.name);
        child<QLineEdit>(w, "Text7")->setText(b.capital);
        w.cmdNew_Click();
        EXPECT_EQ(dialogs.last().text, b.message) << b.code << b.name;
        EXPECT_EQ(dialogs.last().title, "取消新增");
    }
    EXPECT_EQ(rt::readAll(gInfoFile), list);
}

// A copy of 1101 renamed 第二筆 is inserted as the third record, then written and reloaded, so the
// window opens on a list that has one duplicate.
TEST_F(CodeMaintenance, WindowRemovesDuplicatesAfterABackup) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    auto recs = readStockRecords(gInfoFile);
    recs.insert(recs.begin() + 2, recs[1]);
    recs[2].setName("第二筆");
    writeStockRecords(gInfoFile, recs);
    LoadStockList();
    const QByteArray before = rt::readAll(gInfoFile);

    CodeMaintenanceWindow w;
    // Argument 0 only lists the duplicates: Label1 counts them and List4 shows the record that
    // would go. Argument 1 removes them.
    w.cmdDup_Click(0);
    EXPECT_EQ(child<QLabel>(w, "Label1")->text(), "1");
    EXPECT_EQ(child<QListWidget>(w, "List4")->item(0)->text(), "1101  第二筆");
    w.cmdDup_Click(1);
    EXPECT_EQ(dialogs.last().text, "重複代號已刪除！  ");
    EXPECT_EQ(dialogs.last().title, "刪除重複");
    // The backup holds the list as it was before removal, and the surviving 1101 is the first
    // record, still named 台泥.
    EXPECT_EQ(folder.readBytes("infow-bak.orv"), before);
    EXPECT_EQ(fileCodes(), QStringList({"0050", "1101", "1102", "1216", "2002", "2330"}));
    EXPECT_EQ(rt::rtrim(readStockInfo(2).name()), "台泥");

    // A second run finds nothing and keeps the backup.
    w.cmdDup_Click(1);
    EXPECT_EQ(dialogs.last().text, "無重複之代號！  ");
    EXPECT_EQ(folder.readBytes("infow-bak.orv"), before);
}

// Two orphans are set up: 9999's 100-day-old file and an empty km file of listed 1101. The first
// search is answered No and deletes neither.
TEST_F(CodeMaintenance, WindowStaleSearchAsksBeforeDeletingFiles) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    folder.writeBars("9999", 1, {makeBar(1031205, 1)});
    setAge(barFilePath("9999", 1), 100);
    folder.writeBytes("km/1101.KM", QByteArray());
    CodeMaintenanceWindow w;

    dialogs.answers = {rt::vbNo};
    w.cmdFind_Click();
    EXPECT_EQ(dialogs.boxes[0].text, "共有 2 個空白或無對應代號的線圖檔，確定要刪除嗎？");
    EXPECT_EQ(dialogs.last().text, "搜尋完成！ ");
    EXPECT_TRUE(rt::fileExists(barFilePath("9999", 1)));
    EXPECT_TRUE(folder.exists("km/1101.KM"));
    EXPECT_EQ(child<QListWidget>(w, "List3")->count(), 0);
    // 0050, 1102, 1216 and 2002 have no daily file.
    EXPECT_EQ(child<QLabel>(w, "lblTot")->text(), "4");

    // No answer is queued this time and both files are deleted. List3 then lists each deleted path
    // prefixed with 刪.
    w.cmdFind_Click();
    EXPECT_FALSE(rt::fileExists(barFilePath("9999", 1)));
    EXPECT_FALSE(folder.exists("km/1101.KM"));
    EXPECT_EQ(child<QListWidget>(w, "List3")->item(0)->text(), "刪" + barFilePath("9999", 1));
}

// The stock list is emptied after the window opened. The search stops with a single box and leaves
// 2330's 500-day-old file alone.
TEST_F(CodeMaintenance, WindowStaleSearchRefusesAnEmptyStockList) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    folder.writeStockList({});
    setAge(barFilePath("2330", 1), 500);
    w.cmdFind_Click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "代號資料是空的或無法讀取，停止搜尋！  ");
    EXPECT_TRUE(rt::fileExists(barFilePath("2330", 1)));

    // 99999 is outside 0 to 32767, so the day limit is refused before any search runs.
    child<QLineEdit>(w, "txtUpDay")->setText("99999");
    w.cmdFind_Click();
    EXPECT_EQ(dialogs.last().text, "天數必須是 0 到 32767 的整數！  ");
}

// Before any search there is nothing to delete. After 2330 is aged and ordinary stocks are
// included, the search lists 2330 and the four stocks with no daily file.
TEST_F(CodeMaintenance, WindowStaleDeletionAsksAndRunsOnce) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    w.cmdFindDel_Click();
    EXPECT_EQ(dialogs.last().text, "無可刪除之代號！  ");
    EXPECT_EQ(dialogs.last().title, "代號清理");

    setAge(barFilePath("2330", 1), 100);
    child<QCheckBox>(w, "Check1")->setChecked(true);
    w.cmdFind_Click();
    ASSERT_EQ(child<QListWidget>(w, "List2")->count(), 5); // 2330 by age, four without a daily file
    dialogs.answers = {rt::vbNo};
    // A No answer keeps all six stocks loaded.
    w.cmdFindDel_Click();
    EXPECT_EQ(dialogs.last().text, "確定要刪除列出的 5 個代號及其線圖嗎？");
    EXPECT_EQ(gStockCount, 6);

    // The unanswered confirmation proceeds and leaves only 1101, whose daily file is fresh. The
    // found list is used up, so a third call again finds nothing.
    w.cmdFindDel_Click();
    EXPECT_EQ(dialogs.last().text, "代號清理完成！  ");
    EXPECT_EQ(fileCodes(), QStringList({"1101"}));
    EXPECT_EQ(child<QListWidget>(w, "List1")->count(), 1);
    EXPECT_EQ(child<QListWidget>(w, "List3")->count(), 3); // the three files of 2330
    w.cmdFindDel_Click();
    EXPECT_EQ(dialogs.last().text, "無可刪除之代號！  ");
}

} // namespace

// Measures the pixel width of each row's text up to the capital. Only rows whose names are Chinese
// characters are kept, which excludes 0050. All five kept rows must start the capital at the same
// x position.
TEST_F(CodeMaintenance, ListColumnsLineUpWhateverTheNameLength) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    // Names of two and three characters: the capital column starts at the
    // same place on screen.
    const QFontMetrics fm(child<QListWidget>(w, "List1")->font());
    std::vector<int> starts;
    for (int i = 0; i < child<QListWidget>(w, "List1")->count(); ++i) {
        QString t = child<QListWidget>(w, "List1")->item(i)->text();
        // Names of Chinese characters only (not 台灣50): there the capital's
        // start is plain.
        if (t.startsWith(QStringLiteral("0050")) || !QRegularExpression(QStringLiteral("^\\S+ +[\\x{4e00}-\\x{9fff}\\x{3000} ]+[0-9.]+$")).match(t).hasMatch())
            continue;
        t.remove(QRegularExpression(QStringLiteral("[0-9.]+$"))); // up to the capital
        starts.push_back(fm.horizontalAdvance(t));
    }
    for (int s : starts)
        EXPECT_EQ(s, starts.front());
    EXPECT_EQ(starts.size(), 5u);
}

namespace {

// The window shown and active, as the user has it.
void showActive(CodeMaintenanceWindow& w) {
    // Keyboard tests need the window shown and active so that key clicks and focus reach its
    // controls.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Replaces a box's text by typing, as the user does.
void typeInto(QLineEdit* box, const QString& text) {
    // Clicking focuses the box, Ctrl+A selects its text, Delete clears it, and the new text is
    // typed key by key, so the box sees the same events as a user's edit.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    lvtest::typeText(box, text);
}

} // namespace

// "確定新增" clicked after typing: a refused or declined addition keeps the
// three boxes as typed and puts the focus in the box to correct; the stock
// list stays as it was. Only an addition empties them.
TEST_F(CodeMaintenance, RefusedAdditionKeepsWhatWasTyped) {
    // Each case refuses or declines the addition. Focus must land on the box named in focus, or
    // stay on cmdNew when the question is answered No. boxes is cleared per case so exactly one
    // box is counted.
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    showActive(w);
    const struct {
        const char *code, *name, *capital;
        const char* message; // empty: the question, answered No
        const char* focus;
    } cases[] = {
        {"", "嘉泥", "10", "新代號資料不全！", "Text5"},
        {"abc", "嘉泥", "10", "新代號資料不全！", "Text5"},
        {"1103", "嘉", "10", "新代號資料不全！", "Text6"},
        {"1101", "台泥", "10", "新代號必須不存在，且為４至６個英數字元！", "Text5"},
        {"1103", "嘉新水泥", "10", "公司名稱最多三個中文字（６個位元組）！", "Text6"},
        {"1103", "嘉泥", "1e400", "股本必須是 0 以上的數字！", "Text7"},
        {"1103", "嘉泥", "-5", "股本必須是 0 以上的數字！", "Text7"},
        {"1103", "嘉泥", "10", "", "cmdNew"},
    };
    const QByteArray list = rt::readAll(gInfoFile);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.name + " " + c.capital);
        typeInto(child<QLineEdit>(w, "Text5"), QString::fromUtf8(c.code));
        typeInto(child<QLineEdit>(w, "Text6"), QString::fromUtf8(c.name));
        typeInto(child<QLineEdit>(w, "Text7"), QString::fromUtf8(c.capital));
        dialogs.boxes.clear();
        dialogs.answers = {rt::vbNo};
        QTest::mouseClick(child<QPushButton>(w, "cmdNew"), Qt::LeftButton);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        if (*c.message) {
            EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.message));
            EXPECT_EQ(dialogs.last().title, "取消新增");
        } else {
            EXPECT_EQ(dialogs.last().text, "確定要新增此代號嗎？");
        }
        EXPECT_EQ(child<QLineEdit>(w, "Text5")->text(), QString::fromUtf8(c.code));
        EXPECT_EQ(child<QLineEdit>(w, "Text6")->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(child<QLineEdit>(w, "Text7")->text(), QString::fromUtf8(c.capital));
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
        EXPECT_EQ(rt::readAll(gInfoFile), list);
    }
    // The boxes still hold 1103, 嘉泥 and 10 from the last case, so answering Yes adds that stock
    // and empties all three boxes.
    dialogs.answers = {rt::vbYes};
    QTest::mouseClick(child<QPushButton>(w, "cmdNew"), Qt::LeftButton);
    EXPECT_EQ(dialogs.last().title, "代號新增");
    EXPECT_NE(FindCodeIndex("1103"), 0);
    for (const char* box : {"Text5", "Text6", "Text7"})
        EXPECT_TRUE(child<QLineEdit>(w, box)->text().isEmpty()) << box;
}

// Esc closes the window wherever the focus is, as it closes the other tool
// windows.
TEST_F(CodeMaintenance, EscClosesTheWindowFromAnyControl) {
    // Each window is created with new and watched by a QPointer. Esc should schedule its deletion,
    // and sending the deferred-delete events carries it out, leaving the pointer null. delete on a
    // null pointer does nothing, so the final delete only frees a window that did not close.
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    for (const char* name : {"List1", "Text2", "Text5", "txtUpDay", "Check1", "cmdFind", "List4"}) {
        SCOPED_TRACE(name);
        QPointer<CodeMaintenanceWindow> w = new CodeMaintenanceWindow;
        showActive(*w);
        QWidget* target = child<QWidget>(*w, name);
        target->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        delete w.data();
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The three deletions ask with 否 as the default button; 否 keeps everything.
TEST_F(CodeMaintenance, DeletionsAskWithNoAsTheDefault) {
    // The empty 1234 file gives the search something to offer. 2330 is selected, the day limit is
    // 0 and Check1 is ticked, so each of the three buttons reaches its question.
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    QFile(barFilePath("1234", 1)).open(QIODevice::WriteOnly); // an empty bar file: the search offers to delete it
    CodeMaintenanceWindow w;
    showActive(w);
    QListWidget* list = child<QListWidget>(w, "List1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(rowOf(w, "2330"))).center());
    typeInto(child<QLineEdit>(w, "txtUpDay"), "0");
    QTest::mouseClick(child<QCheckBox>(w, "Check1"), Qt::LeftButton);
    const QByteArray stocks = rt::readAll(gInfoFile);
    for (const char* button : {"cmdDel", "cmdFind", "cmdFindDel"}) {
        SCOPED_TRACE(button);
        dialogs.boxes.clear();
        dialogs.answers = {rt::vbNo};
        QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
        ASSERT_FALSE(dialogs.boxes.empty());
        // Every first question offers Yes and No with the second button, No, as default; No is
        // answered, so the list and both files remain.
        EXPECT_EQ(dialogs.boxes[0].buttons(), rt::vbYesNo);
        EXPECT_TRUE(dialogs.boxes[0].style & rt::vbDefaultButton2) << dialogs.boxes[0].text.toStdString();
    }
    EXPECT_EQ(rt::readAll(gInfoFile), stocks);
    EXPECT_TRUE(rt::fileExists(barFilePath("2330", 1)));
    EXPECT_TRUE(rt::fileExists(barFilePath("1234", 1)));
}

// Opening the window chooses no stock, even with the focus in the stock
// list: "刪除代號" then asks nothing, and the first key that moves in the
// list chooses the stock it lands on.
TEST_F(CodeMaintenance, OpeningChoosesNoStock) {
    // Giving the list focus must not select a row: selectedIndex stays 0 and Text1 stays empty, so
    // cmdDel shows nothing. The first Down key then selects row 1, 1101.
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    CodeMaintenanceWindow w;
    showActive(w);
    QListWidget* list = child<QListWidget>(w, "List1");
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(w.selectedIndex(), 0);
    EXPECT_TRUE(child<QLineEdit>(w, "Text1")->text().isEmpty());
    QTest::mouseClick(child<QPushButton>(w, "cmdDel"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.boxes.empty());
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(child<QLineEdit>(w, "Text1")->text(), "1101  台泥  ");
}
