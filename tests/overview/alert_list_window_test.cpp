/*
 * Tests the alert list window against a temporary program folder. The folder holds a four-stock
 * list with bars for three of the stocks, and scripted dialogs record every message box. The tests
 * cover the preset arithmetic, the row lists handed to the chart, stock entry and saving, save
 * failures, and short or overflowing list lines. They also cover what a finished daily update does
 * for each gWarn value, entry requested from the chart, and the keys used on the list and value
 * boxes. The window is reached through alertListWindow() and is deleted after each case. The next
 * use then builds it again from the list file.
 */
#include "core/events.h"
#include "core/globals.h"
#include "core/stocklist.h"
#include "overview/alert_list_file.h"
#include "overview/alert_list_window.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "support/store.h"
#include "support/application.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// alertPresetText takes a preset number, the base price and the base volume. Preset 3 gives 52.3 ×
// 0.9 = 47.07, preset 19 gives 1234 × 1.5 = 1851, and preset 9 gives 100 × 1.1 = 110.00.
// alertPresetBox maps preset 23 to value box 5.
TEST(AlertPresets, ValuesFromTheBaseBoxes) {
    EXPECT_EQ(alertPresetText(3, 52.3, 0), QStringLiteral("47.07"));  // -10 %
    EXPECT_EQ(alertPresetText(19, 0, 1234), QStringLiteral("1851"));  // 1.5 times
    EXPECT_EQ(alertPresetText(9, 100, 0), QStringLiteral("110.00"));
    EXPECT_EQ(alertPresetText(12, 100, 1234), QStringLiteral("0"));
    EXPECT_EQ(alertPresetBox(23), 5);
}

// With 30 rows, a click on row 3 yields 22 items with pick 2, and a click on row 25 yields all 30
// rows.
TEST(AlertChartPicks, RowsHandedToTheChart) {
    QStringList rows;
    for (int i = 1; i <= 30; ++i)
        rows << QStringLiteral("%1  股%2").arg(1000 + i).arg(i);
    AlertChartPick p = allRowsPick(rows, 3);
    EXPECT_EQ(p.items.size(), 22);
    EXPECT_EQ(p.pick, 2);
    EXPECT_EQ(allRowsPick(rows, 0).pick, 0);  // the heading picks the first
    EXPECT_EQ(allRowsPick(rows, 25).items.size(), 30);

    // The entry "1234" is left out of the items. A click on row 3 then picks index 1 (2330), a
    // click on the dropped row 2 picks 0, and a click on the heading (row 0) picks -1.
    const QStringList hits = {QStringLiteral("1101  台泥"), QStringLiteral("1234"), QStringLiteral("2330  台積電")};
    p = hitRowsPick(hits, 3);
    EXPECT_EQ(p.items, (QStringList{QStringLiteral("1101  台泥"), QStringLiteral("2330  台積電")}));
    EXPECT_EQ(p.pick, 1); // the clicked stock, not the one above it
    EXPECT_EQ(hitRowsPick(hits, 2).pick, 0);
    EXPECT_EQ(hitRowsPick(hits, 0).pick, -1);
    EXPECT_TRUE(hitRowsPick({}, 1).items.isEmpty());
}

class AlertWindowTest : public ::testing::Test {
protected:
    TempProgramFolder folder;
    rt::ScriptedDialogs dialogs;
    void SetUp() override {
        lvtest::ensureApplication();
        // 2603 is listed but gets no bar file, which the missing-file cases rely on.
        folder.writeStockList({{"00631L", "元大正", 0, 1}, {"1101", "台泥", 0, 1}, {"2330", "台積電", 0, 1},
                               {"2603", "長榮", 0, 1}});
        LoadStockList();
        // The newest 1101 bar closes at 52.3 with volume 1234. These are the values that a stock
        // entry puts in the two base boxes.
        folder.writeBars(QStringLiteral("1101"), 1, {makeBar(1131204, 40, 500, 40, 41, 39), makeBar(1131205, 52.3f, 1234, 52, 53, 51)});
        folder.writeBars(QStringLiteral("2330"), 1, {makeBar(1131205, 1000, 30000, 990, 1010, 985)});
        folder.writeBars(QStringLiteral("00631L"), 1, {makeBar(1131205, 120.5f, 777, 120, 121, 119)});
        connectAlertCheck();
    }
    // The window and gWarn are both global, so they are reset here to keep one test from changing
    // the next.
    void TearDown() override {
        if (alertListExists())
            delete &alertListWindow();
        gWarn = 0;
    }
    void writeList(const QStringList& lines) { rt::writeTextLines(alertListPath(), lines); }
    // The take-profit level of 1000 is at or below the 2330 high of 1010, so this line hits. The
    // level of 2000 in quiet() stays above the high, so that line does not.
    static QString hitting() { return QStringLiteral("2330  台積電,900,1000,0,1000,0,0,12-01-2024"); }
    static QString quiet() { return QStringLiteral("2330  台積電,900,1000,0,2000,0,0,12-01-2024"); }
};

// Pressing Enter (13) in the stock box completes the code to code plus name and fills the base
// boxes from the newest bar. Preset 3 then fills value box 2 from the base price. The save writes
// one line whose date is today's.
TEST_F(AlertWindowTest, EntryPresetsAndSave) {
    AlertListWindow& w = alertListWindow();
    w.setStockBoxText(QStringLiteral("1101"));
    w.Combo1_KeyPress(13);
    EXPECT_EQ(w.stockBoxText(), QStringLiteral("1101  台泥"));
    EXPECT_EQ(w.valueText(0), QStringLiteral("52.3"));
    EXPECT_EQ(w.valueText(1), QStringLiteral("1234"));
    w.choosePreset(3);
    EXPECT_EQ(w.valueText(2), QStringLiteral("47.07"));
    w.save();
    const QString today = alertDateText(QDate::currentDate());
    EXPECT_EQ(rt::readTextLines(alertListPath()),
              QStringList{QStringLiteral("1101  台泥,52.3,1234,47.07,0,0,0,") + today});
    EXPECT_EQ(w.stockBoxText(), QString()); // a save empties the boxes ...
    EXPECT_EQ(w.lastCheck().rows.size(), 0u); // ... and leaves the grids as they were

    // Levels 5 and -5 sum to 0: refused; an unknown code empties the boxes.
    w.setStockBoxText(QStringLiteral("1101  台泥"));
    for (int k = 0; k < 6; ++k)
        w.setValueText(k, QStringList{"50", "1", "5", "-5", "0", "0"}[k]);
    w.save();
    EXPECT_EQ(dialogs.last().text, QStringLiteral("警示價或量尚未設定！   "));
    // A listed stock without a daily file: the missing file told under
    // "GetOver", the base boxes zero.
    w.setStockBoxText(QStringLiteral("2603"));
    w.Combo1_KeyPress(13);
    EXPECT_TRUE(dialogs.last().text.endsWith(QStringLiteral("2603.KD 檔案不存在！   ")));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("GetOver"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(w.valueText(0), QStringLiteral("0"));
    EXPECT_EQ(w.valueText(1), QStringLiteral("0"));
    // An unknown code empties the boxes, while a listed stock without a file sets the base boxes
    // to "0".
    w.setStockBoxText(QStringLiteral("9999"));
    w.Combo1_KeyPress(13);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("無此代號！   "));
    EXPECT_EQ(w.valueText(0), QString());
    // A six-character code: the whole code is looked up and its bar read.
    w.setStockBoxText(QStringLiteral("00631L"));
    w.Combo1_KeyPress(13);
    EXPECT_EQ(w.stockBoxText(), QStringLiteral("00631L元大正"));
    EXPECT_EQ(w.valueText(0), QStringLiteral("120.5"));
    const size_t boxes = dialogs.boxes.size();
    w.setStockBoxText(QStringLiteral("11"));
    w.Combo1_KeyPress(13); // fewer than four characters: nothing at all
    EXPECT_EQ(dialogs.boxes.size(), boxes);
}

// The saved file's path starts the failure message, and the list in memory still holds the line
// that could not be written.
TEST_F(AlertWindowTest, FailedSaveKeepsTheListAndNamesTheFile) {
    AlertListWindow& w = alertListWindow();
    QDir().mkpath(alertListPath()); // a folder where the file should be: the rename fails, even for root
    w.setStockBoxText(QStringLiteral("2330"));
    w.Combo1_KeyPress(13);
    w.setValueText(3, QStringLiteral("1200"));
    w.save();
    EXPECT_TRUE(dialogs.last().text.startsWith(alertListPath()));
    EXPECT_EQ(w.alertLines().size(), 1);
}

// The short line is told once, by its 1-based number, when the window opens. The hit count still
// counts the other line. WarningSave rewrites the file with only the lines that were kept.
TEST_F(AlertWindowTest, ShortLinesReportedOnceAndDroppedAtTheNextSave) {
    writeList({hitting(), QStringLiteral("1234567890")});
    AlertListWindow& w = alertListWindow();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("第 2 行")));
    EXPECT_EQ(w.hitCountText(), QStringLiteral("1"));
    w.WarningSave();
    EXPECT_EQ(rt::readTextLines(alertListPath()), QStringList{hitting()});
}

// With gWarn 0 the window is always shown. With gWarn 1 it is shown only on a hit, and an open
// window with no hit is closed. With gWarn 2 no window is made.
TEST_F(AlertWindowTest, AfterADailyUpdateAsWarnSays) {
    struct Case {
        int warn;
        bool openBefore;
        QString line;
        bool exists, shown;
        int hits;
    };
    const Case cases[] = {
        {0, false, quiet(), true, true, 0},
        {0, true, hitting(), true, true, 1}, // an open window checks anew
        {1, false, quiet(), false, false, 0},
        {1, false, hitting(), true, true, 1},
        {1, true, quiet(), false, false, 0}, // no hit closes an open window
        {2, false, hitting(), false, false, 0},
    };
    for (const Case& c : cases) {
        // An open window first loads an empty list, so its 0 hits show that the later hit count
        // comes from rereading the list after the event.
        writeList({});
        if (c.openBefore) {
            alertListWindow().show();
            ASSERT_EQ(alertListWindow().hits(), 0);
        }
        writeList({c.line});
        gWarn = int16_t(c.warn);
        emit appEvents().dailyUpdateFinished();
        EXPECT_EQ(alertListExists(), c.exists) << c.warn << c.openBefore;
        if (alertListExists()) {
            EXPECT_EQ(alertListWindow().isVisible(), c.shown);
            EXPECT_EQ(alertListWindow().hits(), c.hits);
            // The lblWarn label shows the same hit count as hits().
            EXPECT_EQ(alertListWindow().findChild<QLabel*>(QStringLiteral("lblWarn"))->text(), QString::number(c.hits));
            delete &alertListWindow();
        }
    }
}

// The chart event opens and shows the window and fills the base price from the newest 2330 close
// of 1000. The window's frame must lie inside the available screen and be centred across it within
// 2 pixels.
TEST_F(AlertWindowTest, ChartEntryReachesTheWindowOnTheScreen) {
    emit appEvents().alertEntryWanted(QStringLiteral("2330  台積電"));
    ASSERT_TRUE(alertListExists());
    EXPECT_TRUE(alertListWindow().isVisible());
    EXPECT_EQ(alertListWindow().valueText(0), QStringLiteral("1000"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(alertListWindow().frameGeometry())) << screen.height();
    EXPECT_LE(std::abs(alertListWindow().frameGeometry().center().x() - screen.center().x()), 2);
}

// The list lines are sorted, so End selects the 2330 line and End then Up selects the 1101 line.
// Selecting a line fills the stock box and value boxes. An overflowing number is told once, after
// Tab, Return or a preset click, and its box is reset to "0". A value of 1e300 fits a double but
// still overflows. The file must be unchanged at the end, since none of these keys save.
TEST_F(AlertWindowTest, KeysOnTheListAndNumbersThatOverflow) {
    const QString line1101 = QStringLiteral("1101  台泥,52.3,1234,47.07,0,0,0,12-01-2024");
    writeList({line1101, hitting()});
    const QString nines(400, u'9');
    struct Case {
        const char* start; // the control with the focus after the stock entry
        QString typed;     // typed there first
        std::vector<Qt::Key> keys;
        const char* click; // a control clicked afterwards, or nothing
        QString message;   // the last message box, empty for none
        int box;           // a value box and the text it shows afterwards
        QString boxText;
        QString stockText; // the stock box afterwards
    } cases[] = {
        {"List1", {}, {Qt::Key_End}, nullptr, {}, 0, "900", "2330  台積電"},
        {"List1", {}, {Qt::Key_End, Qt::Key_Up}, nullptr, {}, 2, "47.07", "1101  台泥"},
        {"Text1_0", "1e400", {Qt::Key_Tab}, nullptr, "溢位：基準價   ", 0, "0", "1101  台泥"},
        {"Text1_3", "&H12345678901234567", {Qt::Key_Return}, nullptr, "溢位：停利 警示   ", 3, "0", "1101  台泥"},
        {"Text1_1", nines, {}, "Option1_19", "溢位：基準量   ", 1, "0", "1101  台泥"},
        {"Text1_0", "1e300", {}, "Option1_3", "溢位：基準價   ", 0, "0", "1101  台泥"}, // beyond a single
        {"Text1_5", "2000", {Qt::Key_Return}, nullptr, {}, 5, "2000", "1101  台泥"},
    };
    AlertListWindow& w = alertListWindow();
    w.show();
    // The window must be active for the key clicks to reach the focused widget.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.typed.left(20).toStdString());
        // The stock entry by the keys: the base boxes filled, the levels 0.
        auto* stockBox = w.findChild<QLineEdit*>(QStringLiteral("Combo1"));
        stockBox->setFocus();
        stockBox->selectAll();
        // Every case starts from the same 1101 entry, so earlier cases cannot change what a later
        // one sees.
        QTest::keyClicks(stockBox, QStringLiteral("1101"));
        QTest::keyClick(stockBox, Qt::Key_Return);
        ASSERT_EQ(w.valueText(0), QStringLiteral("52.3"));
        auto* start = w.findChild<QWidget*>(QString::fromLatin1(c.start));
        ASSERT_TRUE(start);
        start->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(start)) {
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
        }
        // Messages from the stock entry are cleared here, so only those caused by the keys or the
        // click are compared.
        dialogs.boxes.clear();
        for (Qt::Key k : c.keys)
            QTest::keyClick(QApplication::focusWidget(), k);
        if (c.click)
            QTest::mouseClick(w.findChild<QWidget*>(QString::fromLatin1(c.click)), Qt::LeftButton);
        EXPECT_EQ(dialogs.boxes.empty() ? QString() : dialogs.last().text, c.message);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(dialogs.boxes.size(), 1u);
        }
        EXPECT_EQ(w.valueText(c.box), c.boxText);
        EXPECT_EQ(w.stockBoxText(), c.stockText);
    }
    EXPECT_EQ(rt::readTextLines(alertListPath()), QStringList({line1101, hitting()}));
}

TEST_F(AlertWindowTest, ALineWhoseNumberOverflowsIsDroppedAndTold) {
    writeList({hitting(), QStringLiteral("1101  台泥,1e400,1234,0,60,0,0,12-01-2024"),
               QStringLiteral("2603  長榮,50,&H12345678901234567,0,60,0,0,12-01-2024")});
    AlertListWindow& w = alertListWindow();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("第 2、3 行"))) << dialogs.last().text.toStdString();
    EXPECT_EQ(w.alertLines(), QStringList{hitting()});
    EXPECT_EQ(w.hitCountText(), QStringLiteral("1"));
}

} // namespace
