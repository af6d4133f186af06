#include "overview/quote_table_window.h"
#include "chartwin/chart_window.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/ui/shell.h"
#include "support/application.h"
#include "support/store.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTableView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

class QuoteWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        SetDefaultSettings();
        std::vector<StockSpec> specs{{"0000", "加權指", 0, 0}, {"0050", "台灣50", 100, 1}};
        for (int i = 0; i < 30; ++i)
            specs.push_back({QString::number(2300 + i), i == 30 - 1 ? QStringLiteral("台積電") : QStringLiteral("股%1").arg(i), 100, 1});
        store.writeStockList(specs);
        LoadStockList();
        store.writeBars("0050", 1, makeDailyBars(5, 1141212));
        store.writeBars("0000", 1, {makeBar(1141211, 100), makeBar(1141212, 99.5f)});
        for (int i = 0; i < 30; ++i)
            store.writeBars(QString::number(2300 + i), 1,
                            {makeBar(1141211, 10), makeBar(1141212, 10 + float(i % 3) - 1, float(100 + i))});
        QuoteTableWindow::sortFlags().fill(false);
        w = new QuoteTableWindow;
    }
    void TearDown() override { delete w; }
    QString cell(int r, int c) { return w->model().cell(r, c); }

    TempProgramFolder store;
    rt::ScriptedDialogs dialogs;
    rt::RecordingShell shell;
    QuoteTableWindow* w = nullptr;
};

void enter(QWidget* w) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(QuoteWindowTest, OpensOnTheNewestDayAndGeneratesOrLoads) {
    EXPECT_EQ(w->objectName(), "Over");
    EXPECT_EQ(w->windowTitle(), "行情表");
    EXPECT_EQ(w->dayCountText(), "1");
    EXPECT_EQ(w->endText(), "1141212");
    EXPECT_EQ(w->startText(), "1141212");
    EXPECT_EQ(w->scopeCodes().size(), 32); // every code longer than three characters
    EXPECT_EQ(rt::readAll(gIniPath + "Column.ini").size(), 324);

    w->generate();
    EXPECT_EQ(w->tablePath(), gDownPath + "1141212~1141212_1.csv");
    EXPECT_EQ(w->model().rowCount(), 32);
    EXPECT_EQ(w->rowCountText(), "32");
    EXPECT_EQ(cell(0, 0), "0000");
    EXPECT_EQ(w->summaryText(), "▼ 0.5|99.50|100 億");
    EXPECT_TRUE(dialogs.boxes.empty());

    // Again: asked first; Yes loads the file as it is.
    const QByteArray before = rt::readAll(w->tablePath());
    dialogs.answers = {rt::vbYes};
    w->generate();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "行情檔案");
    EXPECT_EQ(rt::readAll(w->tablePath()), before);

    // A path out of the Down folder is never made of the boxes.
    w->setRange("1", "../../x", "1141212");
    w->generate();
    EXPECT_EQ(dialogs.last().title, "日期Err");
    EXPECT_EQ(w->tablePath(), gDownPath + "1141212~1141212_1.csv");
}

TEST_F(QuoteWindowTest, SortsSavesAndDeletes) {
    w->generate();
    const int close = int(w->model().header().indexOf("收盤"));
    w->sortByTitle(close);
    EXPECT_EQ(cell(0, close), "99.50"); // descending first
    w->sortByTitle(close);
    EXPECT_EQ(cell(0, close), "9.00");
    w->restoreOrder();
    EXPECT_EQ(cell(0, 0), "0000");
    EXPECT_EQ(cell(31, 0), "2329");

    // The "<>" toggle is the flag of position 25.
    EXPECT_FALSE(QuoteTableWindow::sortFlags()[25]);
    w->jumpSide();
    EXPECT_TRUE(QuoteTableWindow::sortFlags()[25]);
    w->sortByTitle(25);
    EXPECT_FALSE(QuoteTableWindow::sortFlags()[25]);

    // Delete one row, answered No: the question names it twice.
    w->grid().setCurrentIndex(w->model().index(3, 2));
    dialogs.answers = {rt::vbNo, rt::vbYes};
    const QString code = cell(3, 0);
    w->deleteSelectedRows();
    EXPECT_EQ(dialogs.last().text, "確定從行情表移除所選股票嗎？ ( " + code + "～" + code + " ) ");
    EXPECT_EQ(w->model().rowCount(), 32);
    w->deleteSelectedRows();
    EXPECT_EQ(w->model().rowCount(), 31);
    EXPECT_EQ(w->rowCountText(), "31");

    // 存.csv writes the grid as it stands; the open question follows.
    dialogs.answers = {rt::vbNo};
    w->sortByTitle(0);
    w->saveTable();
    const QStringList saved = store.readText("Down/1141212~1141212_1.csv");
    EXPECT_EQ(saved.size(), 32);
    EXPECT_TRUE(saved[1].startsWith("2329,"));
    EXPECT_EQ(dialogs.last().title, "開啟檔案？");
}

TEST_F(QuoteWindowTest, WheelFindAndHandOff) {
    w->resize(800, 300);
    w->show();
    w->generate();
    QScrollBar* bar = w->grid().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 4);
    bar->setValue(0);
    auto wheel = [&](int dy) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->grid().viewport(), &e);
    };
    wheel(120);
    EXPECT_EQ(bar->value(), 0);
    wheel(-120);
    EXPECT_EQ(bar->value(), 1);
    for (int i = 0; i < 3; ++i)
        wheel(-40);
    EXPECT_EQ(bar->value(), 4);

    w->openFindPopup("積電");
    auto* popup = w->findChild<QWidget*>("OverKey");
    ASSERT_TRUE(popup && popup->isVisible());
    auto* box = popup->findChild<QLineEdit*>("findBox");
    enter(box);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(w->grid().currentIndex().row(), 31);
    w->openFindPopup("0000"); // no leading number: searches names, finds none
    enter(popup->findChild<QLineEdit*>("findBox"));
    EXPECT_EQ(w->grid().currentIndex().row(), 31);
    w->openFindPopup("2");
    enter(popup->findChild<QLineEdit*>("findBox"));
    EXPECT_EQ(cell(w->grid().currentIndex().row(), 0), "2300");

    w->grid().setCurrentIndex(w->model().index(31, 2));
    w->handOffCurrentRow();
    EXPECT_EQ(chartWindow().browseList().size(), 1);
    EXPECT_EQ(chartWindow().browseList().value(0), "2329  台積電");
    w->grid().setCurrentIndex(w->model().index(21, 2));
    w->handOffCurrentRow();
    EXPECT_EQ(chartWindow().browseList().size(), 11);
    chartWindow().close();
}

TEST_F(QuoteWindowTest, GroupScopePutsTheIndexesFirstAndDeleteNamesTheCodes) {
    store.writeStockList({{"0000", "加權指", 0, 0}, {"00001", "櫃買指", 0, 0}, {"0050", "台灣50", 100, 1},
                          {"1101", "台泥", 300, 1}, {"2330", "台積電", 100, 1}});
    LoadStockList();
    for (const char* code : {"00001", "1101", "2330"})
        store.writeBars(code, 1, {makeBar(1141211, 10), makeBar(1141212, 11)});
    store.writeText("Me/mix.me", {"2330  台積電", "0000  加權指", "00001 櫃買指", "1101  台泥"});
    w->setScope(2);
    EXPECT_EQ(w->scopeCodes(), QStringList({"0000", "00001", "2330", "1101"}));
    w->setRange("1", "1141212", "1141212");
    w->generate();
    ASSERT_EQ(w->model().rowCount(), 4);
    QStringList rows;
    for (int r = 0; r < 4; ++r)
        rows << cell(r, 0);
    EXPECT_EQ(rows, QStringList({"0000", "00001", "2330", "1101"}));

    dialogs.answers = {rt::vbNo};
    w->grid().setCurrentIndex(w->model().index(2, 2));
    w->deleteSelectedRows();
    EXPECT_EQ(dialogs.last().text, "確定從行情表移除所選股票嗎？ ( 2330～2330 ) ");
    EXPECT_EQ(dialogs.last().title, "刪除確認");
    EXPECT_EQ(w->model().rowCount(), 4);

    // A range of rows: the question names its first and last code.
    dialogs.answers = {rt::vbYes};
    w->grid().selectionModel()->select(QItemSelection(w->model().index(1, 2), w->model().index(2, 2)),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w->grid().selectionModel()->setCurrentIndex(w->model().index(1, 2), QItemSelectionModel::NoUpdate);
    w->deleteSelectedRows();
    EXPECT_EQ(dialogs.last().text, "確定從行情表移除所選股票嗎？ ( 00001～2330 ) ");
    ASSERT_EQ(w->model().rowCount(), 2);
    EXPECT_EQ(cell(0, 0), "0000");
    EXPECT_EQ(cell(1, 0), "1101");
    EXPECT_EQ(w->rowCountText(), "2");
}

TEST_F(QuoteWindowTest, DayCountBoxOnEnterAndOnLeaving) {
    auto* box = w->findChild<QLineEdit*>("dayCountBox");
    ASSERT_TRUE(box);
    auto leave = [&] {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &e);
    };
    for (const char* bad : {"0", "101", "abc"}) {
        dialogs.boxes.clear();
        box->setText(bad);
        enter(box);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << bad;
        EXPECT_EQ(dialogs.last().text, "比較日數須在 1～100 的範圍內！  ");
        EXPECT_EQ(dialogs.last().title, "日數錯誤");
        leave();
        ASSERT_EQ(dialogs.boxes.size(), 2u) << bad;
        EXPECT_EQ(dialogs.last().title, "日數錯誤");
        EXPECT_EQ(w->startText(), "1141212") << bad; // the range stays
        EXPECT_EQ(w->endText(), "1141212") << bad;
    }
    // A valid count: no message; leaving the box spans the newest trading days.
    dialogs.boxes.clear();
    box->setText("3");
    enter(box);
    leave();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(w->startText(), "1141210");
    EXPECT_EQ(w->endText(), "1141212");
    EXPECT_EQ(w->dayCountText(), "3");
}
