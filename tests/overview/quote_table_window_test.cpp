#include "overview/quote_table_window.h"
#include "overview/quote_table_builder.h"
#include "chartwin/chart_window.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/files.h"
#include "runtime/ui/shell.h"
#include "support/application.h"
#include "support/store.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QScreen>
#include <QPushButton>
#include <QTest>
#include <QScrollBar>
#include <QTableView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <stdexcept>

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
    // The window anew, shown, on a store of just these stocks, each with
    // its number of daily bars (more than five get an export file).
    void reopenForExport(const std::vector<std::pair<StockSpec, int>>& stocks);
    // The window anew on the store as it stands, shown active, not
    // maximised (at `size` when one is given).
    void showAnew(const QSize& size = QSize());

    TempProgramFolder store;
    rt::ScriptedDialogs dialogs;
    rt::RecordingShell shell;
    QuoteTableWindow* w = nullptr;
};

// Message boxes that take the focus from the window while they are open, as
// a real modal box does.
class FocusTakingDialogs : public rt::ScriptedDialogs {
public:
    int msgBox(const QString& text, int style, const QString& title) override {
        QWidget* before = QApplication::activeWindow();
        QWidget box;
        box.show();
        QApplication::setActiveWindow(&box);
        const int answer = ScriptedDialogs::msgBox(text, style, title);
        box.close();
        if (before)
            QApplication::setActiveWindow(before);
        return answer;
    }
};

void showActive(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

void QuoteWindowTest::reopenForExport(const std::vector<std::pair<StockSpec, int>>& stocks) {
    std::vector<StockSpec> specs;
    for (const auto& stock : stocks)
        specs.push_back(stock.first);
    store.writeStockList(specs);
    LoadStockList();
    for (const auto& [spec, bars] : stocks)
        store.writeBars(spec.code, 1, makeDailyBars(bars, 1141212));
    QDir().mkpath(gAppPath + "Close");
    showAnew();
}

void QuoteWindowTest::showAnew(const QSize& size) {
    delete w;
    w = new QuoteTableWindow;
    w->setWindowState(Qt::WindowNoState);
    if (size.isValid())
        w->resize(size);
    showActive(*w);
}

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
    // Centred on the screen, not on the table window.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((popup->frameGeometry().center() - screenCentre).manhattanLength(), 6); // the frame aside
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
    w->setWindowState(Qt::WindowNoState);
    showActive(*w);
    auto* box = w->findChild<QLineEdit*>("dayCountBox");
    ASSERT_TRUE(box);
    auto type = [&](const char* text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    for (const char* bad : {"0", "101", "abc", "1e400"}) {
        SCOPED_TRACE(bad);
        dialogs.boxes.clear();
        type(bad);
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().text, "比較日數須在 1～100 的範圍內！  ");
        EXPECT_EQ(dialogs.last().title, "日數錯誤");
        EXPECT_TRUE(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Tab); // leaving: told again, the focus back
        ASSERT_EQ(dialogs.boxes.size(), 2u);
        EXPECT_EQ(dialogs.last().title, "日數錯誤");
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(w->startText(), "1141212"); // the range stays
        EXPECT_EQ(w->endText(), "1141212");
    }
    // A valid count: no message; leaving the box spans the newest trading days.
    dialogs.boxes.clear();
    type("3");
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(w->startText(), "1141210");
    EXPECT_EQ(w->endText(), "1141212");
    EXPECT_EQ(w->dayCountText(), "3");
}

TEST_F(QuoteWindowTest, KeysOnTheRangeBoxesAndTheGrid) {
    FocusTakingDialogs modal;
    w->setWindowState(Qt::WindowNoState);
    w->resize(700, 500);
    showActive(*w);
    QTest::mouseClick(w->findChild<QPushButton*>("generateButton"), Qt::LeftButton);
    ASSERT_EQ(w->model().rowCount(), 32);
    QTest::qWait(20); // the grid laid out
    QTableView& grid = w->grid();
    ASSERT_GT(grid.horizontalScrollBar()->maximum(), 3);

    struct Case {
        const char* start; // the control with the focus
        const char* text;  // typed into it first (a box), or nothing
        std::vector<Qt::Key> keys;
        const char* focus; // where the focus is afterwards
        int boxes;         // message boxes shown
        int firstColumn;   // the grid's first data column shown, -1 when not asked
    } cases[] = {
        {"dayCountBox", "0", {Qt::Key_Return}, "dayCountBox", 1, -1},
        {"dayCountBox", "101", {Qt::Key_Enter}, "dayCountBox", 1, -1},
        {"dayCountBox", "2", {Qt::Key_Return}, "generateButton", 0, -1},
        {"startBox", nullptr, {Qt::Key_Return}, "endBox", 0, -1},
        {"endBox", nullptr, {Qt::Key_Return}, "generateButton", 0, -1},
        {"quoteGrid", nullptr, {Qt::Key_Right}, "quoteGrid", 0, 3},
        {"quoteGrid", nullptr, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, "quoteGrid", 0, 3},
        {"quoteGrid", nullptr, {Qt::Key_Left}, "quoteGrid", 0, 2},
    };
    for (const Case& c : cases) {
        auto* start = w->findChild<QWidget*>(c.start);
        ASSERT_TRUE(start) << c.start;
        grid.horizontalScrollBar()->setValue(0);
        grid.setCurrentIndex(w->model().index(0, 2));
        start->setFocus();
        if (c.text) {
            static_cast<QLineEdit*>(start)->selectAll();
            QTest::keyClicks(start, c.text);
        }
        modal.boxes.clear();
        for (Qt::Key k : c.keys)
            QTest::keyClick(QApplication::focusWidget(), k);
        ASSERT_TRUE(QApplication::focusWidget()) << c.start;
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus) << c.start << ' ' << (c.text ? c.text : "");
        EXPECT_EQ(int(modal.boxes.size()), c.boxes) << c.start << ' ' << (c.text ? c.text : "");
        if (c.boxes > 0) {
            EXPECT_EQ(modal.last().text, "比較日數須在 1～100 的範圍內！  ");
        }
        if (c.firstColumn >= 0) {
            EXPECT_EQ(grid.columnAt(0), c.firstColumn) << c.keys.size() << " keys";
        }
    }
}

TEST_F(QuoteWindowTest, AStarInANameIsToldOnlyForAStockThatGetsAFile) {
    reopenForExport({{{"1101", "台*泥", 300, 1}, 6}, {{"2409", "友*達", 100, 1}, 5}, {{"2330", "台積電", 100, 1}, 6}});
    dialogs.boxes.clear();
    dialogs.answers = {rt::vbOK, rt::vbNo}; // export all; do not open the folder
    QTest::mouseClick(w->findChild<QPushButton*>("exportButton"), Qt::LeftButton);
    QStringList titles;
    for (const auto& b : dialogs.boxes)
        titles << b.title;
    EXPECT_EQ(titles, QStringList({"確認匯出全部？", "台*泥", "歷史行情"}));
    EXPECT_TRUE(QFile::exists(gAppPath + "Close/歷史1101台泥D.csv"));
    EXPECT_FALSE(QFile::exists(gAppPath + "Close/歷史2409友達D.csv"));
}

// A failure that is not the program's own ends the export half way (here
// the box about the "*" cannot be shown): the application tells it, and the
// buttons come back as they were, so that the export runs again.
TEST_F(QuoteWindowTest, AnExportEndedByAFailureOfAnotherKindGivesTheButtonsBack) {
    reopenForExport({{{"1101", "台*泥", 300, 1}, 6}, {{"2330", "台積電", 100, 1}, 6}});
    struct BoxFailingOnce : rt::ScriptedDialogs {
        bool failed = false;
        int msgBox(const QString& text, int style, const QString& title) override {
            if (title == "台*泥" && !failed) {
                failed = true;
                throw std::runtime_error("no display");
            }
            return ScriptedDialogs::msgBox(text, style, title);
        }
    } boxes;
    auto* exportButton = w->findChild<QPushButton*>("exportButton");
    const QString caption = exportButton->text();
    {
        lvtest::ExpectEscapedFailures escapes;
        boxes.answers = {rt::vbOK}; // export all
        QTest::mouseClick(exportButton, Qt::LeftButton);
        ASSERT_EQ(escapes.escaped.size(), 1u);
        EXPECT_EQ(escapes.escaped[0].kind, QStringLiteral("std::runtime_error"));
    }
    EXPECT_EQ(exportButton->text(), caption);
    for (const char* name : {"generateButton", "tradePlanButton", "exportButton"})
        EXPECT_TRUE(w->findChild<QPushButton*>(name)->isEnabled()) << name;
    boxes.boxes.clear();
    boxes.answers = {rt::vbOK, rt::vbNo}; // export all; do not open the folder
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QStringList titles;
    for (const auto& b : boxes.boxes)
        titles << b.title;
    EXPECT_EQ(titles, QStringList({"確認匯出全部？", "台*泥", "歷史行情"}));
    EXPECT_TRUE(QFile::exists(gAppPath + "Close/歷史2330台積電D.csv"));
}

TEST_F(QuoteWindowTest, ATableFileWithANumberThatOverflowsIsRefused) {
    showActive(*w);
    const QString path = gDownPath + "1141212~1141212_1.csv";
    for (const char* cell : {"1e400", "&H12345678901234567"}) {
        SCOPED_TRACE(cell);
        QStringList lines{quoteTableHeader()};
        QStringList row = QString("2300,股0,上市,10.00,10.00,0.00,0.00%,0.00%,100,,10.00,10.00,10.00,,,,,,,,0,0.0%,,,,,0,0.0%,1.0,10.00,10.00").split(',');
        row[4] = cell; // 收盤
        lines << row.join(',') << row.join(',');
        rt::writeTextLines(path, lines);
        dialogs.boxes.clear();
        dialogs.answers = {rt::vbYes}; // load the file as it is
        QTest::mouseClick(w->findChild<QPushButton*>("generateButton"), Qt::LeftButton);
        ASSERT_EQ(dialogs.boxes.size(), 2u);
        EXPECT_EQ(dialogs.last().title, "LoadOver");
        EXPECT_TRUE(dialogs.last().text.startsWith("溢位")) << dialogs.last().text.toStdString();
        EXPECT_FALSE(w->grid().isVisible());
    }
    // The window stays usable: a rebuilt table loads.
    dialogs.answers = {rt::vbNo};
    QTest::mouseClick(w->findChild<QPushButton*>("generateButton"), Qt::LeftButton);
    EXPECT_EQ(w->model().rowCount(), 32);
    EXPECT_TRUE(w->grid().isVisible());
}

// Bar files whose figures no row can show: the table lists every other
// stock, and one box names each damaged file and what to do.
TEST_F(QuoteWindowTest, DamagedBarFilesAreNamedInOneBoxAndTheOthersListed) {
    showActive(*w);
    for (const char* code : {"2301", "2317"}) {
        BarRecord broken = makeBar(1141212, 10, std::numeric_limits<float>::infinity());
        store.writeBars(code, 1, {makeBar(1141211, 10), broken});
    }
    QTest::mouseClick(w->findChild<QPushButton*>("generateButton"), Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const QString text = dialogs.last().text;
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_TRUE(text.contains(QStringLiteral("檔案損毀：") + barFilePath("2301", 1) + "\n" +
                              QStringLiteral("檔案損毀：") + barFilePath("2317", 1)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("錯誤K線刪除"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("重新轉入"))) << text.toStdString();
    EXPECT_TRUE(w->grid().isVisible());
    EXPECT_EQ(w->model().rowCount(), 30);
    QStringList codes;
    for (int r = 0; r < w->model().rowCount(); ++r)
        codes << cell(r, 0);
    EXPECT_FALSE(codes.contains("2301"));
    EXPECT_FALSE(codes.contains("2317"));
    EXPECT_TRUE(codes.contains("2329"));
}

// A date box refuses only a date typed in it, and keeps it as typed with the
// focus, to be mended; 生成 builds on no date refused.
TEST_F(QuoteWindowTest, DateBoxesRefuseADayThatDoesNotExistOrASpanPastTheDayCount) {
    store.writeBars("0050", 1, makeDailyBars(250, 1141212));
    FocusTakingDialogs modal;
    showAnew({1300, 500});
    // The trading days from the one before 1 June 2025 (a Sunday) to 12 December.
    int span = 0;
    for (QDate d(2025, 5, 30); d <= QDate(2025, 12, 12); d = d.addDays(1))
        span += d.dayOfWeek() <= 5 ? 1 : 0;
    struct Case {
        const char* box;
        const char* text;
        Qt::Key key;
        QString shown; // the message, empty for none
        const char* title;
        const char* after; // the box's text afterwards
        const char* focus;
        const char* count; // the day-count box afterwards
    } cases[] = {
        {"startBox", "1150231", Qt::Key_Tab, rangeDateMessage(1), "日期錯誤", "1150231", "startBox", "1"},
        {"endBox", "1141232", Qt::Key_Tab, rangeDateMessage(2), "日期錯誤", "1141232", "endBox", "1"},
        {"startBox", "1140601", Qt::Key_Tab, spanTooLongMessage(span), "日數錯誤", "1140601", "startBox", "1"},
        {"startBox", "1141201", Qt::Key_Tab, "", "", "1141201", "endBox", "10"},
        {"dayCountBox", "1e400", Qt::Key_Return, QString::fromUtf8(kDayCountMessage), "日數錯誤", "1e400",
         "dayCountBox", "1e400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + ' ' + c.text);
        w->setRange("1", "1141212", "1141212");
        auto* box = w->findChild<QLineEdit*>(c.box);
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(box->hasFocus());
        box->selectAll();
        QTest::keyClicks(box, c.text);
        modal.boxes.clear();
        QTest::keyClick(box, c.key);
        EXPECT_EQ(modal.texts(), c.shown.isEmpty() ? QStringList() : QStringList{c.shown});
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(modal.last().title, c.title);
        }
        EXPECT_EQ(box->text(), c.after);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
        EXPECT_EQ(w->dayCountText(), c.count);
    }

    // A click on 生成 with a span refused in the start box is told it again
    // and builds nothing.
    w->setRange("1", "1141212", "1141212");
    auto* start = w->findChild<QLineEdit*>("startBox");
    QTest::mouseClick(start, Qt::LeftButton);
    start->selectAll();
    QTest::keyClicks(start, "1140601");
    modal.boxes.clear();
    QTest::mouseClick(w->findChild<QPushButton*>("generateButton"), Qt::LeftButton);
    ASSERT_FALSE(modal.boxes.empty());
    for (const QString& text : modal.texts())
        EXPECT_EQ(text, spanTooLongMessage(span));
    EXPECT_EQ(start->text(), "1140601");
    EXPECT_EQ(w->dayCountText(), "1");
    EXPECT_TRUE(QDir(gDownPath).entryList({"*.csv"}).isEmpty()); // no table made
}

// Without the calendar stock's daily file a date typed is told under the
// box's own title and stays; the end box the user never typed in is left
// alone.
TEST_F(QuoteWindowTest, ADateTypedWithoutTheCalendarFileIsToldAndKept) {
    QFile::remove(barFilePath("0050", 1));
    FocusTakingDialogs modal;
    showAnew({1300, 500});
    auto* start = w->findChild<QLineEdit*>("startBox");
    auto* end = w->findChild<QLineEdit*>("endBox");
    for (int round = 1; round <= 2; ++round) { // the same each time
        SCOPED_TRACE(round);
        modal.boxes.clear();
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(start->hasFocus());
        start->selectAll();
        QTest::keyClicks(start, "1151211");
        QTest::keyClick(start, Qt::Key_Tab);
        ASSERT_EQ(modal.boxes.size(), 1u) << modal.texts().join("|").toStdString();
        EXPECT_EQ(modal.last().text, QString::fromUtf8(kNoCalendarMessage));
        EXPECT_EQ(modal.last().title, "Error");
        EXPECT_EQ(modal.last().icon(), rt::vbExclamation);
        EXPECT_EQ(start->text(), "1151211");
        ASSERT_TRUE(end->hasFocus());
        QTest::keyClick(end, Qt::Key_Tab); // passing through the end box
        EXPECT_EQ(modal.boxes.size(), 1u) << modal.texts().join("|").toStdString();
        EXPECT_EQ(end->text(), "");
        EXPECT_EQ(start->text(), "1151211");
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "scopeOption0");
    }
    // 生成 tells the same and makes nothing.
    modal.boxes.clear();
    QTest::mouseClick(w->findChild<QPushButton*>("generateButton"), Qt::LeftButton);
    EXPECT_EQ(modal.texts(), QStringList{QString::fromUtf8(kNoCalendarMessage)});
    EXPECT_EQ(start->text(), "1151211");
    EXPECT_TRUE(QDir(gDownPath).entryList({"*.csv"}).isEmpty());
}

TEST_F(QuoteWindowTest, ASortAfterAFindShowsTheTopOfTheSortedTable) {
    w->setWindowState(Qt::WindowNoState);
    w->resize(1300, 300);
    showActive(*w);
    QTest::mouseClick(w->findChild<QPushButton*>("generateButton"), Qt::LeftButton);
    ASSERT_EQ(w->model().rowCount(), 32);
    QTableView& grid = w->grid();
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_2); // typing opens the find popup
    auto* popup = w->findChild<QWidget*>("OverKey");
    ASSERT_TRUE(popup && popup->isVisible());
    auto* find = popup->findChild<QLineEdit*>("findBox");
    QTest::keyClicks(find, "329");
    QTest::keyClick(find, Qt::Key_Return);
    const int found = grid.currentIndex().row();
    ASSERT_EQ(cell(found, 0), "2329");
    ASSERT_GT(grid.verticalScrollBar()->value(), 0);

    const int column = int(w->model().header().indexOf("漲幅%"));
    QHeaderView* header = grid.horizontalHeader();
    ASSERT_FALSE(grid.isColumnHidden(column));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid.rowAt(0), 0);
    EXPECT_EQ(grid.currentIndex().row(), found); // kept, not scrolled to
    EXPECT_EQ(cell(0, column), "10.00%");        // the largest change at the top
}

TEST_F(QuoteWindowTest, ColumnsAreAsWideAsTheirWidestTextAndGenerateStandsStill) {
    // A table as the builder writes it: the rise of 106.72 % has as many
    // characters as the fall of 10.92 %, a name of four wide characters fewer
    // than one of eight narrow ones.
    QStringList lines{quoteTableHeader()};
    const QString row = "%1,%2,上市,10.00,10.00,0.00,%3,0.00%,100,,10.00,10.00,10.00,,,,,,,,0,0.0%,,,,,0,0.0%,1.0,10.00,10.00";
    lines << row.arg("2300", "ABCDEFGH", "-10.92%") << row.arg("2301", "元大台灣50", "106.72%")
          << row.arg("2302", "類股指數", "1.00%");
    rt::writeTextLines(gDownPath + "1141212~1141212_1.csv", lines);
    w->setWindowState(Qt::WindowNoState);
    w->resize(1366, 500);
    showActive(*w);
    QTest::qWait(20);
    auto* generate = w->findChild<QPushButton*>("generateButton");
    const QPoint before = generate->mapTo(w, QPoint());
    dialogs.answers = {rt::vbYes}; // load the table as it is
    QTest::mouseClick(generate, Qt::LeftButton);
    ASSERT_EQ(w->model().rowCount(), 3);
    QTest::qWait(20);
    EXPECT_EQ(generate->mapTo(w, QPoint()), before);

    auto* fixed = w->findChild<QTableView*>("fixedColumns");
    for (int c = 0; c < w->model().orderColumn(); ++c) {
        QTableView& v = c <= 1 ? *fixed : w->grid();
        if (v.isColumnHidden(c))
            continue;
        const int margin = 2 * (v.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &v) + 1);
        for (int r = 0; r < 3; ++r)
            EXPECT_LE(v.fontMetrics().horizontalAdvance(cell(r, c)) + margin, v.columnWidth(c))
                << "row " << r << " column " << w->model().header()[c].toStdString() << ": "
                << cell(r, c).toStdString();
    }
}

TEST_F(QuoteWindowTest, EscClosesTheWindowWhereverTheFocusIs) {
    for (const char* name : {"quoteGrid", "startBox", "generateButton", "scopeOption0"}) {
        SCOPED_TRACE(name);
        w->setWindowState(Qt::WindowNoState);
        showActive(*w);
        if (!w->grid().isVisible())
            QTest::mouseClick(w->findChild<QPushButton*>("generateButton"), Qt::LeftButton);
        dialogs.answers = {rt::vbYes};
        auto* c = w->findChild<QWidget*>(name);
        ASSERT_TRUE(c && c->isVisible());
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    }
}

// Esc in the column chooser is its 取消, wherever its focus is: the chooser
// closes, the table stays, and the focus is back on 欄位.
TEST_F(QuoteWindowTest, EscInTheColumnChooserCancelsIt) {
    w->setWindowState(Qt::WindowNoState);
    showActive(*w);
    auto* columns = w->findChild<QPushButton*>("columnsButton");
    auto* chooser = w->findChild<QWidget*>("columnChooser");
    ASSERT_TRUE(columns && chooser);
    for (const char* name : {"columnList", "chooserButton0", "chooserButton5", "chooserButton6"}) {
        SCOPED_TRACE(name);
        QTest::mouseClick(columns, Qt::LeftButton);
        ASSERT_TRUE(chooser->isVisible());
        QApplication::setActiveWindow(chooser);
        ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
        auto* c = chooser->findChild<QWidget*>(name);
        c->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c);
        QTest::keyClick(c, Qt::Key_Escape);
        EXPECT_FALSE(chooser->isVisible());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->focusWidget(), columns);
        QApplication::setActiveWindow(w);
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join("|").toStdString();
}

TEST(QuoteWindowOnAnEmptyFolder, OpensAndSaysWhatIsMissing) {
    lvtest::ensureApplication();
    TempProgramFolder empty(false); // no bar folders, no stock list
    rt::ScriptedDialogs dialogs;
    LoadStockList();
    QuoteTableWindow w;
    showActive(w);
    ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.texts().join("|").toStdString();
    EXPECT_EQ(dialogs.last().title, "行情表Load");
    EXPECT_EQ(dialogs.last().icon(), rt::vbCritical);
    EXPECT_TRUE(dialogs.last().text.contains("0050.KD")) << dialogs.last().text.toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.dayCountText(), "1");
    // 生成 says why it makes nothing.
    QTest::mouseClick(w.findChild<QPushButton*>("generateButton"), Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.last().text, rangeDateMessage(1));
}

TEST_F(QuoteWindowTest, TabGoesFromGenerateThroughTheFirstRowThenTheSecond) {
    w->setWindowState(Qt::WindowNoState);
    showActive(*w);
    w->findChild<QWidget*>("generateButton")->setFocus(); // where the window opens
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, QStringList({"dayCountBox", "startBox", "endBox", "scopeOption0", "tradePlanButton"}));
}

// By keyboard on the grid: a code typed quickly keeps every key, also those
// that reach the grid before the find popup has the focus, and Enter finds it
// there rather than opening the chart; Space sorts by the current column as
// a click on its title does.
TEST_F(QuoteWindowTest, TypedCodeKeepsEveryKeyAndSpaceSortsTheCurrentColumn) {
    w->setWindowState(Qt::WindowNoState);
    showActive(*w);
    QTest::mouseClick(w->findChild<QPushButton*>("generateButton"), Qt::LeftButton);
    ASSERT_EQ(w->model().rowCount(), 32);
    QTableView& grid = w->grid();
    auto* popup = w->findChild<QWidget*>("OverKey");
    auto* box = popup->findChild<QLineEdit*>("findBox");
    // (keys on the grid, keys in the popup, code found)
    const struct {
        const char* onGrid;
        const char* inPopup;
        const char* found;
    } cases[] = {{"2319", "", "2319"}, {"23", "21", "2321"}, {"2", "308", "2308"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found);
        grid.setFocus();
        grid.setCurrentIndex(w->model().index(0, 2));
        QTest::keyClicks(&grid, QString::fromLatin1(c.onGrid));
        ASSERT_TRUE(popup->isVisible());
        QTest::keyClicks(box, QString::fromLatin1(c.inPopup));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.onGrid) + QString::fromLatin1(c.inPopup));
        QTest::keyClick(QString::fromLatin1(c.inPopup).isEmpty() ? static_cast<QWidget*>(&grid) : box, Qt::Key_Return);
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(cell(grid.currentIndex().row(), 0), QString::fromLatin1(c.found));
    }
    EXPECT_EQ(loadedChartWindow(), nullptr);

    const int close = int(w->model().header().indexOf("收盤"));
    grid.setFocus();
    grid.setCurrentIndex(w->model().index(5, close));
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(cell(0, close), "99.50"); // descending first
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(cell(0, close), "9.00");
    EXPECT_FALSE(popup->isVisible());
}

// By keyboard from the end date: Enter shows the focus on 生成 (framed as
// after Tab), Enter there makes the table; Tab then goes round the window
// through the grid, once, and back.
TEST_F(QuoteWindowTest, EnterFromTheEndDateGeneratesAndTabReachesTheGrid) {
    w->setWindowState(Qt::WindowNoState);
    showActive(*w);
    auto* end = w->findChild<QLineEdit*>("endBox");
    auto* generate = w->findChild<QPushButton*>("generateButton");
    end->setFocus(Qt::MouseFocusReason);
    const QImage unfocused = generate->grab().toImage();
    QTest::keyClick(end, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), generate);
    EXPECT_NE(generate->grab().toImage(), unfocused); // the focus shows
    QTest::keyClick(generate, Qt::Key_Return);
    ASSERT_EQ(w->model().rowCount(), 32);
    EXPECT_EQ(QApplication::focusWidget(), &w->grid()); // the table takes it

    generate->setFocus(Qt::TabFocusReason);
    QStringList ring;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ring << QApplication::focusWidget()->objectName();
        if (QApplication::focusWidget() == generate)
            break;
    }
    ASSERT_EQ(ring.last(), "generateButton") << ring.join(' ').toStdString();
    EXPECT_EQ(ring.count("quoteGrid"), 1) << ring.join(" ").toStdString();
}

// The current cell stands out of the black grid in a bright frame, also in
// its selected row, in light and dark desktop colours alike; the arrows take
// the frame along.
TEST_F(QuoteWindowTest, TheCurrentCellIsFramedBrightlyInLightAndDarkColours) {
    w->setWindowState(Qt::WindowNoState);
    showActive(*w);
    QTest::mouseClick(w->findChild<QPushButton*>("generateButton"), Qt::LeftButton);
    ASSERT_EQ(w->model().rowCount(), 32);
    QTableView& grid = w->grid();
    // The share of the cell's edge drawn bright, near white.
    auto brightEdge = [&](const QModelIndex& i) {
        const QImage image = grid.viewport()->grab().toImage();
        const QRect r = grid.visualRect(i);
        int bright = 0, all = 0;
        auto at = [&](int x, int y) {
            const QColor c = image.pixelColor(x * image.width() / grid.viewport()->width(),
                                              y * image.height() / grid.viewport()->height());
            ++all;
            bright += std::min({c.red(), c.green(), c.blue()}) >= 200;
        };
        for (int x = r.left() + 3; x <= r.right() - 3; ++x) {
            at(x, r.top() + 1);
            at(x, r.bottom() - 1);
        }
        for (int y = r.top() + 3; y <= r.bottom() - 3; ++y) {
            at(r.left() + 1, y);
            at(r.right() - 1, y);
        }
        return double(bright) / all;
    };
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    for (auto [role, colour] : {std::pair{QPalette::Window, QColor(53, 53, 53)}, {QPalette::WindowText, Qt::white},
                                {QPalette::Base, QColor(25, 25, 25)}, {QPalette::Text, Qt::white},
                                {QPalette::Button, QColor(53, 53, 53)}, {QPalette::ButtonText, Qt::white},
                                {QPalette::Highlight, QColor(42, 130, 218)}, {QPalette::HighlightedText, Qt::black}})
        dark.setColor(role, colour);
    for (const QPalette& colours : {light, dark}) {
        SCOPED_TRACE(&colours == &light ? "light" : "dark");
        QApplication::setPalette(colours);
        const QModelIndex first = w->model().index(1, 3);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(first).center());
        ASSERT_EQ(grid.currentIndex(), first);
        QTest::keyClick(&grid, Qt::Key_Down);
        const QModelIndex below = w->model().index(2, 3);
        ASSERT_EQ(grid.currentIndex(), below);
        EXPECT_GT(brightEdge(below), 0.9);
        EXPECT_LT(brightEdge(first), 0.1);
        EXPECT_LT(brightEdge(w->model().index(2, 4)), 0.1); // the rest of its row
    }
    QApplication::setPalette(light);
}
