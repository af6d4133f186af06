/*
 * Drives the dollar-cost averaging window through its widgets, found by object name. Message boxes
 * are answered by rt::ScriptedDialogs and shell opens are recorded by rt::RecordingShell. The
 * fixture writes twelve stocks, 1101 to 1112, each with one weekly bar at 10 and one daily bar at
 * a different close. It also writes 0050 bars in files 1 to 3, a group file and a log, then shows
 * a new window. Some tests delete that window and open the program's own, active window, so they
 * can type and click with real focus. TearDown removes the window and any chart it opened and
 * flushes deferred deletes, so no test sees what another left.
 */
#include "chartwin/chart_window.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/ui/shell.h"
#include "screening/dca_backtest_window.h"
#include "support/store.h"
#include "support/widgets.h"
#include "support/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Twelve stocks bought once at 10 whose newest daily closes differ, so that
// their returns order them.
const float kCurrent[] = {12, 9, 15, 11, 8, 20, 10.5f, 13, 7, 16, 9.5f, 14};

class DcaWindow : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        SetDefaultSettings();
        // 0000 is in the stock list but never shows in the stock box.
        std::vector<StockSpec> stocks = {{"0000", "加權指"}, {"0050", "台灣50"}};
        for (int i = 0; i < 12; ++i)
            stocks.push_back({QString::number(1101 + i), QStringLiteral("股%1").arg(i + 1)});
        // Index 10 is 1109 because 0000 and 0050 come first; its long name is later checked to fit
        // the fixed name column.
        stocks[10].name = QStringLiteral("九號股份有限公司"); // 1109: a long name far down the grid
        stocks.push_back({"2330", "台積電"});
        stocks.push_back({"2454", "聯發科"});
        folder.writeStockList(stocks);
        LoadStockList();
        for (int p = 1; p <= 3; ++p)
            folder.writeBars("0050", p, {makeBar(1131206, 190)});
        for (int i = 0; i < 12; ++i) {
            const QString code = QString::number(1101 + i);
            // File 2 holds one bar at 10 and file 1 the current close, so each stock is bought
            // once at 10 and its return follows kCurrent.
            folder.writeBars(code, 2, {makeBar(1131129, 10)});
            folder.writeBars(code, 1, {makeBar(1131206, kCurrent[i])});
        }
        // The group file lists all twelve codes, each followed by two spaces and its name.
        folder.writeText("Me/all12.me", [] {
            QStringList l;
            for (int i = 0; i < 12; ++i)
                l << QStringLiteral("%1  股%2").arg(1101 + i).arg(i + 1);
            return l;
        }());
        folder.writeText("Find/1131206.log", {"2330  台積電"});
        // w is a QPointer, so it turns null when the window deletes itself on closing.
        w = new DcaBacktestWindow;
        w->show();
    }
    void TearDown() override {
        // A test may already have closed or deleted the window; the null check keeps it from being
        // deleted twice.
        if (w)
            delete w.data();
        if (ChartWindow* f = loadedChartWindow())
            f->close();
        // Flushing deferred deletes here makes the closed windows really go before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T> T* child(const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        // A missing child records a failure but still returns null, so callers must not rely on
        // the pointer after a failed check.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QTableView* grid() { return child<QTableView>("resultGrid"); }
    QString cell(int row, int col) { return grid()->model()->index(row, col).data().toString(); }
    QStringList column(int col) {
        QStringList out;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out << cell(r, col);
        return out;
    }
    QString text(const char* box) { return child<QLineEdit>(box)->text(); }
    QTableView* fixedGrid() { return child<QTableView>("fixedColumns"); }
    // The program's own window, shown and active as the user has it.
    void openTheWindow() {
        // backTestWindow() gives the program's window; it has to be active so keyboard focus and
        // Tab order act as they do for the user.
        w = &backTestWindow();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // Replaces the text of an editable box by typing.
    void typeInto(QComboBox* box, const QString& text) {
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        // Ctrl+A selects the whole text after the click, so typing replaces the old text instead
        // of adding to it.
        QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        lvtest::typeText(box->lineEdit(), text);
    }
    // A click on the header of a grid column where the user sees it.
    void clickHeader(int column) {
        // Scrolling comes first because sectionViewportPosition is relative to the visible part,
        // and an off-screen column would be clicked outside the header.
        grid()->scrollTo(grid()->model()->index(0, column));
        QHeaderView* h = grid()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }
    // Runs the test on the twelve stocks with the keyboard.
    void runOnAllTwelveByKeys() {
        // Clicking the first group, all12.me, checks groupsOption by itself, as the next line
        // asserts.
        QTest::mouseClick(child<QListWidget>("groupList")->viewport(), Qt::LeftButton, {},
                          child<QListWidget>("groupList")->visualItemRect(child<QListWidget>("groupList")->item(0)).center());
        ASSERT_TRUE(child<QRadioButton>("groupsOption")->isChecked());
        QPushButton* start = child<QPushButton>("startButton");
        start->setFocus();
        // Space on the focused button starts the run as a user pressing it would.
        QTest::keyClick(start, Qt::Key_Space);
    }
    void runOnAllTwelve() {
        // Sets the controls directly, without focus or input events, for tests that only need the
        // results of a run.
        child<QRadioButton>("groupsOption")->setChecked(true);
        child<QListWidget>("groupList")->item(0)->setSelected(true);
        child<QPushButton>("startButton")->click();
    }

    TempProgramFolder folder;
    rt::ScriptedDialogs dialogs;
    rt::RecordingShell shell;
    QPointer<DcaBacktestWindow> w; // closing deletes it
};

TEST_F(DcaWindow, OpensWithItsDefaults) {
    EXPECT_EQ(w->objectName(), "frmTimer");
    EXPECT_EQ(w->windowTitle(), "定期定額測試");
    auto* stockBox = child<QComboBox>("stockBox");
    EXPECT_EQ(stockBox->currentText(), "0050 台灣50");
    // The box shows the code and name with one space, while the list items use two.
    EXPECT_EQ(stockBox->itemText(0), "0050  台灣50"); // "0000" is left out
    EXPECT_TRUE(child<QRadioButton>("singleStockOption")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("periodOption1")->isChecked());
    EXPECT_EQ(child<QComboBox>("amountBox")->currentText(), "5000");
    EXPECT_EQ(child<QComboBox>("buysBox")->currentText(), "24");
    EXPECT_EQ(child<QComboBox>("buysBox")->count(), 21);
    auto* groups = child<QListWidget>("groupList");
    ASSERT_EQ(groups->count(), 2);
    // Groups are listed before logs.
    EXPECT_EQ(groups->item(0)->text(), "all12.me");
    EXPECT_EQ(groups->item(1)->text(), "1131206.log");
}

TEST_F(DcaWindow, WrongInputIsReportedAndNothingRuns) {
    const struct {
        const char* amount;
        const char* buys;
        const char* option;
        const char* stock;
        const char* text;
        const char* title;
    } cases[] = {
        {"50", "24", "singleStockOption", "2330", "每次投資金額至少 100 ！   ", "金額錯誤"},
        {"5000", "abc", "singleStockOption", "2330", "投資次數須為 0 到 32767 的數字，小數四捨六入五成雙 (0 代表不限)：abc   ", "Error"},
        {"5000", "24", "singleStockOption", "23", "尚未輸入個股！ ", "個股"},
        {"5000", "24", "singleStockOption", "../x 台泥", "股票代號不正確：\"../x\"", "Error"},
        {"5000", "24", "groupsOption", "", "尚未選擇群組或所選擇之群組無資料！  ", "Error"},
    };
    // Each case resets all four controls, so one wrong value is tried at a time; clearing the box
    // list keeps last() for this case alone.
    for (const auto& c : cases) {
        child<QComboBox>("amountBox")->setEditText(QString::fromUtf8(c.amount));
        child<QComboBox>("buysBox")->setEditText(QString::fromUtf8(c.buys));
        child<QRadioButton>(c.option)->setChecked(true);
        child<QComboBox>("stockBox")->setEditText(QString::fromUtf8(c.stock));
        child<QPushButton>("startButton")->click();
        ASSERT_FALSE(dialogs.boxes.empty()) << c.text;
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.text));
        EXPECT_EQ(dialogs.last().title, QString::fromUtf8(c.title));
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        // A refused start writes no Time.csv.
        EXPECT_FALSE(folder.exists("Time.csv")) << c.text;
        dialogs.boxes.clear();
    }

    // Before any run there is nothing to open, so the shell gets no call.
    child<QPushButton>("openFileButton")->click();
    EXPECT_EQ(dialogs.last().text, "尚未執行過測試！   ");
    EXPECT_EQ(dialogs.last().title, "無資料");
    EXPECT_TRUE(shell.calls.empty());
}

// Typed into the boxes and started with the mouse: a refused box names what
// it takes, keeps what was typed and takes the focus; nothing runs.
TEST_F(DcaWindow, RefusedBoxesSayWhatTheyTakeAndKeepTheFocus) {
    // The fixture's window is swapped for the program's active one so that mouse clicks move the
    // focus.
    delete w.data();
    openTheWindow();
    folder.writeBars("2330", 2, {makeBar(1131115, 8), makeBar(1131122, 12.5f), makeBar(1131129, 10)});
    folder.writeBars("2330", 1, {makeBar(1131206, 11)});
    typeInto(child<QComboBox>("stockBox"), "2330 台積電");
    // %1 becomes the refused text, cut to 20 characters and an ellipsis when longer, as the
    // 300-nines case shows.
    const QString amountRule = "溢位：每次金額須為 100 到 2147483647 元：%1   ";
    const QString buysRule = "投資次數須為 0 到 32767 的數字，小數四捨六入五成雙 (0 代表不限)：%1   ";
    const struct {
        const char* box;
        QString typed;
        QString text;
        const char* title;
    } cases[] = {
        {"amountBox", "1e400", amountRule.arg("1e400"), "金額錯誤"},
        {"amountBox", "99999999999", amountRule.arg("99999999999"), "金額錯誤"},
        {"amountBox", QString(300, u'9'), amountRule.arg(QString(20, u'9') + "…"), "金額錯誤"},
        {"amountBox", "abc", "每次投資金額至少 100 ！   ", "金額錯誤"}, // read as 0
        {"buysBox", "abc", buysRule.arg("abc"), "Error"},
        {"buysBox", "-1", buysRule.arg("-1"), "Error"},
        {"buysBox", "40000", buysRule.arg("40000"), "Error"},
        {"buysBox", "5次", buysRule.arg("5次"), "Error"},
        {"buysBox", "1e400", buysRule.arg("1e400"), "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        // Both boxes are first set to values that pass, so only the box under test is refused.
        typeInto(child<QComboBox>("amountBox"), "5000");
        typeInto(child<QComboBox>("buysBox"), "24");
        QComboBox* box = child<QComboBox>(c.box);
        typeInto(box, c.typed);
        dialogs.boxes.clear();
        QTest::mouseClick(child<QPushButton>("startButton"), Qt::LeftButton);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().text, c.text);
        EXPECT_EQ(dialogs.last().title, QString::fromUtf8(c.title));
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        EXPECT_EQ(box->currentText(), c.typed);
        EXPECT_EQ(QApplication::focusWidget(), box);
        // The refused box keeps its text, takes the focus and has all of it selected, ready to be
        // typed over.
        EXPECT_EQ(box->lineEdit()->selectedText(), c.typed);
        EXPECT_FALSE(folder.exists("Time.csv"));
    }

    // A fraction of a buy is rounded half to even, as the count is read: 2.5
    // buys twice, 3.5 four times (the stock has three bars).
    for (const auto& [typed, buys] : {std::pair{"2.5", "2"}, std::pair{"3.5", "3"}}) {
        typeInto(child<QComboBox>("amountBox"), "5000");
        typeInto(child<QComboBox>("buysBox"), typed);
        dialogs.boxes.clear();
        QTest::mouseClick(child<QPushButton>("startButton"), Qt::LeftButton);
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join('|').toStdString();
        ASSERT_EQ(grid()->model()->rowCount(), 1);
        // Column 6 holds the number of buys: 2.5 rounds to 2, and 3.5 rounds to 4 but the stock
        // has only three weekly bars, so 3.
        EXPECT_EQ(cell(0, 6), buys) << typed;
    }
}

// From the top, nine Tabs reach 開始測試 over the target's controls without
// changing the target, and Enter runs the single-stock test the window opens
// with. The whole ring, walked from 開始測試 back to it, never stops in the
// read-only summary boxes.
TEST_F(DcaWindow, TabToTheStartButtonAndEnterRunsTheDefaultTest) {
    delete w.data();
    openTheWindow();
    QPushButton* start = child<QPushButton>("startButton");
    // Nine Tabs from the first control land on the start button.
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), start);
    EXPECT_TRUE(child<QRadioButton>("singleStockOption")->isChecked());
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join('|').toStdString();
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "0050");

    // The run leaves the focus in the grid; Tab goes on from there to the
    // button, and from the button round the ring back to it.
    for (int i = 0; i < 40 && QApplication::focusWidget() != start; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The 40-step bound makes a broken Tab chain fail instead of looping forever; the loop ends as
    // soon as the focus is back on the button.
    ASSERT_EQ(QApplication::focusWidget(), start);
    QStringList ring;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == start)
            break;
        ring << QApplication::focusWidget()->objectName();
    }
    ASSERT_EQ(QApplication::focusWidget(), start) << "the ring ends where it began: " << ring.join(' ').toStdString();
    EXPECT_TRUE(ring.contains("resultGrid"));
    // The read-only summary boxes take no focus from Tab.
    for (const char* box : {"longestBox", "rowsBox", "positiveBox", "positiveRateBox", "totalReturnBox"})
        EXPECT_FALSE(ring.contains(QString::fromLatin1(box))) << box;
    EXPECT_TRUE(ring.contains("groupList"));
    EXPECT_TRUE(child<QRadioButton>("singleStockOption")->isChecked());
}

// Esc closes the window wherever the focus is, as it closes the other tool
// windows.
TEST_F(DcaWindow, EscClosesTheWindowFromAnyControl) {
    for (const char* name : {"stockBox", "amountBox", "buysBox", "groupList", "startButton", "resultGrid",
                             "periodOption2"}) {
        SCOPED_TRACE(name);
        // A fresh window each round, since Esc closed and deleted the last one.
        if (w)
            delete w.data();
        openTheWindow();
        QWidget* target = child<QWidget>(name);
        target->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Escape);
        // The window is deleted only when deferred deletes run, and only then does the QPointer
        // turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}

TEST_F(DcaWindow, MissingCalendarFileEndsTheRunBeforeTheFileIsTouched) {
    folder.writeText("Time.csv", {"old"});
    // Without 0050's .KM file the monthly run stops with a box whose title names that file, and
    // Time.csv still holds "old", so the check comes before the file is written.
    QFile::remove(folder.path() + "km/0050.KM");
    child<QRadioButton>("periodOption4")->setChecked(true);
    child<QComboBox>("stockBox")->setEditText("1101 股1");
    child<QPushButton>("startButton")->click();
    EXPECT_EQ(dialogs.last().title, "TestStart~.KM");
    EXPECT_EQ(folder.readText("Time.csv"), QStringList{"old"});
}

TEST_F(DcaWindow, RunFillsSummaryAndGrid) {
    // These are the bars of the engine's hand-computed weekly row, so the summary shows the same
    // 10.9% and the grid the same net 1641.
    folder.writeBars("2330", 2, {makeBar(1131115, 8), makeBar(1131122, 12.5f), makeBar(1131129, 10)});
    folder.writeBars("2330", 1, {makeBar(1131206, 11)});
    child<QComboBox>("stockBox")->setEditText("2330 台積電");
    child<QPushButton>("startButton")->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(child<QLabel>("newestDateLabel")->text(), "113.12.6");
    EXPECT_EQ(text("longestBox"), "0 . 1");
    EXPECT_EQ(text("rowsBox"), "1");
    EXPECT_EQ(text("positiveBox"), "1");
    EXPECT_EQ(text("positiveRateBox"), "100.0%");
    EXPECT_EQ(text("totalReturnBox"), "10.9%");

    QAbstractItemModel* m = grid()->model();
    ASSERT_EQ(m->rowCount(), 1);
    // Twenty visible columns plus a hidden Sort column, which holds the file order: 1 for the
    // first row.
    ASSERT_EQ(m->columnCount(), 21);
    EXPECT_EQ(m->headerData(17, Qt::Horizontal).toString(), "報酬率");
    EXPECT_EQ(m->headerData(20, Qt::Horizontal).toString(), "Sort");
    EXPECT_TRUE(grid()->isColumnHidden(20));
    EXPECT_EQ(cell(0, 0), "2330");
    EXPECT_EQ(cell(0, 16), "1641");
    EXPECT_EQ(cell(0, 20), "1");
    const QModelIndex code = m->index(0, 0), name = m->index(0, 1);
    // Code and name cells have fixed colours on black.
    EXPECT_EQ(code.data(Qt::ForegroundRole).value<QColor>(), QColor(0, 255, 255));
    EXPECT_EQ(name.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 255, 0));
    EXPECT_EQ(code.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(name.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::black));

    // After a run the open button hands Time.csv to the shell as a path.
    child<QPushButton>("openFileButton")->click();
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].kind, rt::RecordingShell::Call::Path);
    EXPECT_EQ(shell.calls[0].target, folder.path() + "Time.csv");
}

TEST_F(DcaWindow, NoRowsLeavesTheRatiosEmpty) {
    // 2454 has no bar files; the window reports this in one box, and Time.csv is still rewritten
    // with the header alone.
    child<QComboBox>("stockBox")->setEditText("2454 聯發科"); // no bar files
    child<QPushButton>("startButton")->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"線圖資料不足！ "});
    EXPECT_EQ(dialogs.last().title, "Load");
    EXPECT_EQ(text("rowsBox"), "0");
    EXPECT_EQ(text("positiveRateBox"), "");
    EXPECT_EQ(text("totalReturnBox"), "");
    EXPECT_EQ(folder.readText("Time.csv"), QStringList{timeCsvHeader()});
}

TEST_F(DcaWindow, FaultyStocksAreListedAfterTheGridLoads) {
    folder.writeBars("1103", 1, {makeBar(1131206, 0)});
    // 1103's newest close is 0 and 1105's weekly file is damaged, so ten rows load and one box
    // lists both codes, each followed by two spaces.
    folder.writeBytes("kw/1105.KW", QByteArray(481 * 66, '\x7f'));
    runOnAllTwelve();
    EXPECT_EQ(grid()->model()->rowCount(), 10);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "TestStart");
    EXPECT_TRUE(dialogs.last().text.contains("1103  "));
    EXPECT_TRUE(dialogs.last().text.contains("1105  "));
}

TEST_F(DcaWindow, HeaderClicksSortAndFileOrderReturns) {
    runOnAllTwelve();
    ASSERT_EQ(grid()->model()->rowCount(), 12);
    QStringList fileOrder = column(0);
    // Every stock cost 10, so ascending returns rank exactly as kCurrent does.
    QStringList byReturn = fileOrder; // the current price orders the returns
    std::stable_sort(byReturn.begin(), byReturn.end(),
                     [](const QString& a, const QString& b) { return kCurrent[a.toInt() - 1101] < kCurrent[b.toInt() - 1101]; });
    QStringList descending = byReturn;
    std::reverse(descending.begin(), descending.end());

    QHeaderView* header = grid()->horizontalHeader();
    // Emitting sectionClicked calls the sort directly. Clicks on column 17 alternate descending,
    // ascending, descending, and the file-order button restores the run's order but keeps the
    // toggle, so the next click sorts ascending.
    emit header->sectionClicked(17);
    EXPECT_EQ(column(0), descending);
    emit header->sectionClicked(17);
    EXPECT_EQ(column(0), byReturn);
    emit header->sectionClicked(17);
    EXPECT_EQ(column(0), descending);
    child<QPushButton>("fileOrderButton")->click();
    EXPECT_EQ(column(0), fileOrder);
    emit header->sectionClicked(17);
    EXPECT_EQ(column(0), byReturn);

    // The flags outlive a new run.
    runOnAllTwelve();
    // After a new run the toggle carries on from its last state, so this click is descending.
    emit header->sectionClicked(17);
    EXPECT_EQ(column(0), descending);
}

TEST_F(DcaWindow, DoubleClickHandsTheRowAndTheRestToTheChart) {
    runOnAllTwelve();
    // The hand-off from row 9 lists that row and the rows below it, 1110 to 1112, with the clicked
    // one picked; from row 0 it lists all twelve.
    ChartHandOff h = w->chartHandOffAt(9);
    EXPECT_EQ(h.items, (QStringList{"1110  股10", "1111  股11", "1112  股12"}));
    EXPECT_EQ(h.pick, 0);
    EXPECT_EQ(w->chartHandOffAt(0).items.size(), 12);

    // Double-clicking any column of row 9 opens the chart on 1110 with the same three-item list
    // and leaves the grid's current row at 9.
    emit grid()->doubleClicked(grid()->model()->index(9, 3));
    ChartWindow* chart = loadedChartWindow();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->browseList().size(), 3);
    EXPECT_EQ(chart->browseIndex(), 0);
    EXPECT_EQ(gCurCode, "1110");
    EXPECT_EQ(grid()->currentIndex().row(), 9);

    // A stock that left the stock table is listed by its code alone.
    folder.writeStockList({{"0050", "台灣50"}, {"1110", "股10"}, {"1112", "股12"}});
    LoadStockList();
    // 1111 has left the stock table, so its entry is the code and two spaces.
    EXPECT_EQ(w->chartHandOffAt(9).items, (QStringList{"1110  股10", "1111  ", "1112  股12"}));
}

TEST_F(DcaWindow, EnterInTheStockBoxFindsACodeByItsBeginning) {
    auto* box = child<QComboBox>("stockBox");
    // Leading spaces are ignored, and the first code in the list starting with 111 is 1110.
    box->setEditText("  111");
    emit box->lineEdit()->returnPressed();
    EXPECT_EQ(box->currentText(), "1110  股10");
    EXPECT_TRUE(dialogs.boxes.empty());
    box->setEditText("23");
    emit box->lineEdit()->returnPressed();
    EXPECT_EQ(box->currentText(), "2330  台積電");
    box->setEditText("99");
    emit box->lineEdit()->returnPressed();
    EXPECT_EQ(dialogs.last().text, "找不到此代號：99");
    EXPECT_EQ(dialogs.last().title, "個股");
}

TEST_F(DcaWindow, OneRunAtATimeAndClosingCancels) {
    bool enabledDuringRun = true, runningDuringRun = false;
    // A zero-delay timer fires inside the run, which shows that the run processes events while it
    // works; at that moment the start button must be disabled and isRunning true.
    QTimer::singleShot(0, [&] {
        enabledDuringRun = child<QPushButton>("startButton")->isEnabled();
        runningDuringRun = w->isRunning();
    });
    runOnAllTwelve();
    EXPECT_TRUE(runningDuringRun);
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_TRUE(child<QPushButton>("startButton")->isEnabled());
    // The bytes of the finished run's Time.csv, to compare after a cancelled run.
    const QByteArray before = folder.readBytes("Time.csv");

    // Closed during the run: the last file stays and nothing loads.
    folder.writeBars("1101", 1, {makeBar(1131206, 30)});
    // The new close for 1101 would change Time.csv if the run finished, so identical bytes show
    // that the closed window's run wrote nothing; the grid stays empty.
    QTimer::singleShot(0, [&] { w->close(); });
    runOnAllTwelve();
    EXPECT_EQ(folder.readBytes("Time.csv"), before);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_FALSE(w->isRunning());
}

// Each opening starts afresh: what the last opening left (grid, summary,
// target, settings, sort flags) is gone, and the group list holds the
// groups and logs made meanwhile.
TEST_F(DcaWindow, EachOpeningStartsAfresh) {
    delete w.data();
    openTheWindow();
    QComboBox* stock = child<QComboBox>("stockBox");
    typeInto(stock, "1101");
    // Enter completes 1101 to its list item and moves the focus to the start button.
    QTest::keyClick(stock->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(stock->currentText(), "1101  股1");
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("startButton"));
    typeInto(child<QComboBox>("amountBox"), "7000");
    QTest::keyClick(child<QComboBox>("amountBox")->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("startButton"));
    typeInto(child<QComboBox>("buysBox"), "12");
    // Changes the period away from the default so that the next opening can be checked for a
    // reset.
    QTest::mouseClick(child<QRadioButton>("periodOption0"), Qt::LeftButton);
    runOnAllTwelveByKeys();
    ASSERT_EQ(grid()->model()->rowCount(), 12);
    EXPECT_EQ(text("rowsBox"), "12");
    // Sets the sort toggle, which a fresh opening must clear.
    clickHeader(17); // 報酬率, descending
    folder.writeText("Me/later.me", {"1101  股1"});
    // Files written while the window is open have to show up at the next opening.
    folder.writeText("Find/1131207.log", {"1102  股2"});

    QPushButton* exit = child<QPushButton>("exitButton");
    exit->setFocus();
    // Space on the exit button closes the window, and the deferred delete then frees it.
    QTest::keyClick(exit, Qt::Key_Space);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());

    openTheWindow();
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    for (const char* box : {"longestBox", "rowsBox", "positiveBox", "positiveRateBox", "totalReturnBox"})
        EXPECT_EQ(text(box), "") << box;
    EXPECT_EQ(child<QComboBox>("stockBox")->currentText(), "0050 台灣50");
    EXPECT_TRUE(child<QRadioButton>("singleStockOption")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("periodOption1")->isChecked());
    EXPECT_EQ(child<QComboBox>("amountBox")->currentText(), "5000");
    EXPECT_EQ(child<QComboBox>("buysBox")->currentText(), "24");
    QStringList groups;
    for (int i = 0; i < child<QListWidget>("groupList")->count(); ++i)
        groups << child<QListWidget>("groupList")->item(i)->text();
    // Groups first, then logs, each in name order, with the new files among them.
    EXPECT_EQ(groups, QStringList({"all12.me", "later.me", "1131206.log", "1131207.log"}));

    // The sort flags are clear: the first click sorts descending again.
    runOnAllTwelveByKeys();
    ASSERT_EQ(grid()->model()->rowCount(), 12);
    // One click sorts descending again, which shows that the toggle was cleared with the old
    // window.
    clickHeader(17);
    QStringList returns = column(17);
    for (int r = 1; r < returns.size(); ++r)
        EXPECT_GE(returns[r - 1].toDouble(), returns[r].toDouble()) << r;
}

// Columns 0 (代號) and 1 (名稱) stay where they are while the grid scrolls
// sideways, and keep the rows of the grid beside them.
TEST_F(DcaWindow, CodeAndNameStandStillWhileTheGridScrolls) {
    delete w.data();
    openTheWindow();
    // Narrower than the twenty columns, so the grid has to scroll sideways.
    w->resize(700, 400); // narrower than the twenty columns
    runOnAllTwelveByKeys();
    ASSERT_EQ(grid()->model()->rowCount(), 12);
    QTableView* fixed = fixedGrid();
    EXPECT_EQ(QApplication::focusWidget(), grid());
    for (int c = 0; c < 21; ++c) {
        // The fixed grid shows only columns 0 and 1, while the main grid hides those two and the
        // Sort column.
        EXPECT_EQ(fixed->isColumnHidden(c), c > 1) << c;
        EXPECT_EQ(grid()->isColumnHidden(c), c <= 1 || c == 20) << c;
    }
    // The fixed grid's place in the window, taken before scrolling, to show that it does not move.
    const QPoint fixedAt = fixed->mapTo(w, QPoint(0, 0));
    QTest::keyClick(grid(), Qt::Key_End);              // the last column
    // End goes to the last column and Ctrl+End to the last row, scrolling both ways.
    QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier); // and the last row
    EXPECT_GT(grid()->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(fixed->mapTo(w, QPoint(0, 0)), fixedAt);
    EXPECT_EQ(fixed->horizontalHeader()->sectionViewportPosition(0), 0);
    // Both grids share the vertical scroll, so their rows stay side by side.
    EXPECT_EQ(fixed->verticalScrollBar()->value(), grid()->verticalScrollBar()->value());
    const int row = grid()->currentIndex().row();
    EXPECT_EQ(row, 11);
    // Column 19 is the main grid's rightmost visible column, and its row top matches that of the
    // fixed code cell.
    EXPECT_EQ(fixed->visualRect(fixed->model()->index(row, 0)).top(),
              grid()->visualRect(grid()->model()->index(row, 19)).top());
    // The code and the name of every row whole in their columns.
    const QFontMetrics fm(fixed->font());
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c <= 1; ++c)
            EXPECT_LE(fm.horizontalAdvance(cell(r, c)), fixed->columnWidth(c)) << r << " " << c;
}

} // namespace
