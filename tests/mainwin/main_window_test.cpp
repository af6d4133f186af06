// The main window's stock box, tool buttons, menus, toolbar and browser.
#include "chartwin/chart_window.h"
#include "chartwin/stock_name_popup.h"
#include "core/events.h"
#include "core/globals.h"
#include "mainwin/tool_windows.h"
#include "overview/quote_table_window.h"
#include "mainwin/web.h"
#include "mainwin_fixture.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/web_pages.h"
#include "runtime/ui/single_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <vector>

namespace {

using StockBoxTest = MainWindowTest;
using CommandsTest = MainWindowTest;
using BrowserTest = MainWindowTest;

// Base of every intraday page address the tests expect; intraday() appends the code and ".html",
// so intraday("2330") gives kIntraday followed by "2330.html".
const QString kIntraday = QStringLiteral("https://host-intraday.test/stock/sto0/ock0/sid");
QString intraday(const char* code) { return kIntraday + QString::fromLatin1(code) + QStringLiteral(".html"); }

// Searches the menu bar's top-level actions and then the direct items of each top menu, matching
// the whole text exactly (trailing ideographic spaces included); deeper submenus are not searched,
// and a miss gives nullptr.
QAction* menuItem(MainWindow& f, const QString& text) {
    for (QAction* top : f.menuBar()->actions()) {
        if (top->text() == text)
            return top;
        if (QMenu* m = top->menu())
            for (QAction* a : m->actions())
                if (a->text() == text)
                    return a;
    }
    return nullptr;
}

// Returns the first top-level widget with exactly this caption that is visible, or nullptr; hidden
// windows with the caption are passed over, so a reused window counts only once it has been shown
// again.
QWidget* visibleWindow(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

// An empty entry and the unknown code 9999 open no page and leave the typed text in the box; "
// 2303 " is trimmed, matched to its "code  name" entry at index 2, opens one intraday page and
// becomes gCurCode.
TEST_F(StockBoxTest, EnterShowsTheStockOnceAndSelectsItsEntry) {
    MainWindow& f = start();
    enter(QString());
    enter(QStringLiteral("9999"));
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("9999"));
    EXPECT_TRUE(shell.calls.empty());

    enter(QStringLiteral(" 2303 "));
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("2303  聯電"));
    EXPECT_EQ(stockBox(f)->currentIndex(), 2);
    EXPECT_EQ(shell.urls(), QStringList{intraday("2303")});
    EXPECT_EQ(gCurCode, QStringLiteral("2303"));

    // The next stock down the list.
    shell.calls.clear();
    // Button 3 moves from index 2 to index 3; the calls were cleared first, so only that entry's
    // page is expected.
    f.cmdME_Click(3);
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("2330  台積電"));
    EXPECT_EQ(shell.urls(), QStringList{intraday("2330")});
}

// Typed as a user types, into the focused box, ended by the Return key.
TEST_F(StockBoxTest, TypedTextIsLookedUpAsTypedAndOpensOnePage) {
    MainWindow& f = start();
    f.show();
    QApplication::setActiveWindow(&f);
    // Sends a press and release to whichever widget has the focus at each call, so focus moves
    // during a case are followed; sendEvent delivers at once, not through the queue.
    auto key = [](int k, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    };
    // (typed, box text after Enter, page or nullptr)
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"1101", "1101  台泥", "1101"},
        {"23", "23", nullptr},
        {"積", "2330  台積電", "2330"},
        {"2303  聯電", "2303  聯電", "2303"},
    };
    // Each case clears the recorded calls and the line edit first, so its checks cover only its
    // own keys. "23" names no one stock: the box keeps it and no page opens; the single character
    // 積 resolves to 2330; a full "code  name" text is taken as it stands.
    for (const auto& [typed, after, page] : cases) {
        SCOPED_TRACE(typed);
        shell.calls.clear();
        stockBox(f)->setFocus();
        stockBox(f)->lineEdit()->clear();
        // Digits get their own key codes, other characters Key_unknown; both carry the character
        // as text, which is what the line edit inserts.
        for (QChar ch : QString::fromUtf8(typed))
            key(ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_unknown, QString(ch));
        // Before Return the box holds exactly what was typed, so no lookup replaces it while
        // typing.
        EXPECT_EQ(stockBox(f)->currentText(), QString::fromUtf8(typed));
        key(Qt::Key_Return, QStringLiteral("\r"));
        // Lets queued work started by Return finish before the box text and pages are checked.
        QApplication::processEvents();
        EXPECT_EQ(stockBox(f)->currentText(), QString::fromUtf8(after));
        EXPECT_EQ(shell.urls(), page ? QStringList{intraday(page)} : QStringList());
    }
    f.hide();
}

// The program puts the focus into the box with its text selected, so that
// a code typed after another replaces it; a code that names no stock says so.
TEST_F(StockBoxTest, ATypedCodeReplacesTheLastOneAndAMissSaysSo) {
    MainWindow& f = start();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const auto type = [&f](const QString& text) {
        // Another control has the focus (the page takes it after Enter): the
        // first key reaches the window and the box takes it and the rest.
        linkButton(f, 0)->setFocus();
        // Only the first character goes to the link button; the focus is then expected in the
        // stock box, so the rest and Return go to the focus widget of that moment. toLatin1 limits
        // the first character to Latin-1.
        QTest::keyClick(linkButton(f, 0), text.at(0).toLatin1());
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    type(QStringLiteral("1101"));
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("1101  台泥"));
    type(QStringLiteral("2330"));
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("2330  台積電"));
    // One page per code, in order, and no box: the second code replaced the first in the box
    // instead of being appended to it.
    EXPECT_EQ(shell.urls(), (QStringList{intraday("1101"), intraday("2330")}));
    EXPECT_TRUE(dialogs.boxes.empty());

    // A code of no stock says so; a name of none shows the name popup's
    // count 0. The box keeps what was typed.
    type(QStringLiteral("9999"));
    // Exactly one box for the miss, titled with the typed code and with the exclamation icon.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("此代號或名稱不存在！ 可以輸入部分股票名稱查詢！   "));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("9999"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("9999"));
    stockBox(f)->setFocus();
    // Selecting all makes the committed name replace 9999 rather than join it.
    stockBox(f)->lineEdit()->selectAll();
    QInputMethodEvent commit; // as an input method commits a name
    commit.setCommitString(QStringLiteral("無此股"));
    // The name arrives as an input method commit, not as key presses.
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // A name matching nothing opens the name popup showing "0" instead of a message box, so the
    // box count stays 1 and no third page is opened.
    EXPECT_TRUE(stockNamePopup().isVisible());
    EXPECT_EQ(stockNamePopup().countText(), QStringLiteral("0"));
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(shell.urls().size(), 2);
    stockNamePopup().hide();
    f.hide();
}

// A name fragment matching one stock selects that stock's entry and opens its page once.
TEST_F(StockBoxTest, NameOfOneStockOpensItsPageOnce) {
    MainWindow& f = start();
    enter(QStringLiteral("積"));
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("2330  台積電"));
    EXPECT_EQ(shell.urls(), QStringList{intraday("2330")});
}

// Blanks alone search every name: the popup counts 6, the box's four stocks plus the two indexes
// the box leaves out, and no page opens.
TEST_F(StockBoxTest, BlanksListEveryStockInTheNamePopup) {
    start();
    enter(QStringLiteral("   "));
    EXPECT_TRUE(stockNamePopup().isVisible());
    EXPECT_EQ(stockNamePopup().countText(), QStringLiteral("6"));
    EXPECT_TRUE(shell.calls.empty());
    stockNamePopup().hide();
}

TEST_F(StockBoxTest, ArrowsWrapAroundAndOpenThePageOfTheStockReached) {
    MainWindow& f = start();
    // (entry selected before, button, entry after): 2 is "▲", 3 is "▼".
    const int cases[][3] = {{-1, 3, 0}, {-1, 2, 3}, {0, 2, 3}, {3, 3, 0}, {1, 3, 2}, {2, 2, 1}};
    // The box's four entries in order, so codes[c[2]] is the page expected after each move. From
    // -1 (nothing chosen) ▼ goes to 0 and ▲ wraps to 3; ▲ at 0 wraps to 3 and ▼ at 3 wraps to 0.
    const char* codes[] = {"0050", "1101", "2303", "2330"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1]);
        {
            // The blocker stops setCurrentIndex from emitting change signals while in scope, so
            // setting the start opens nothing; the braces end it before the click.
            const QSignalBlocker quiet(stockBox(f));
            stockBox(f)->setCurrentIndex(c[0]);
        }
        shell.calls.clear();
        f.cmdME_Click(c[1]);
        EXPECT_EQ(stockBox(f)->currentIndex(), c[2]);
        EXPECT_EQ(shell.urls(), QStringList{intraday(codes[c[2]])});
    }

    // One entry: each arrow stays on it and opens its page again.
    stockBox(f)->clear();
    // With a single entry both arrows wrap onto index 0 and open 1101 again.
    stockBox(f)->addItem(QStringLiteral("1101  台泥"));
    for (int button : {2, 3}) {
        shell.calls.clear();
        f.cmdME_Click(button);
        EXPECT_EQ(shell.urls(), QStringList{intraday("1101")});
    }
    // An empty box: nothing.
    stockBox(f)->clear();
    shell.calls.clear();
    // With no entries neither arrow reaches the shell.
    f.cmdME_Click(2);
    f.cmdME_Click(3);
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(StockBoxTest, WatchListReplacesTheBoxAndShowsItsFirstStock) {
    MainWindow& f = start();
    // Blank lines sit between and after the two stocks; the expected count of 2 shows they are not
    // taken as entries.
    folder.writeText(QStringLiteral("Me/grp.me"), {QStringLiteral("2330  台積電"), QString(), QStringLiteral("1101  台泥"), QString()});
    // Button 0 shows the chooser, which lists the one .me file in Me.
    f.cmdME_Click(0);
    ASSERT_TRUE(watchListChooser(f)->isVisible());
    ASSERT_EQ(watchListChooser(f)->count(), 1);
    // Choosing a file hides the chooser, replaces the box's entries with the file's, selects the
    // first and opens its page.
    f.File1_Click(QStringLiteral("grp.me"));
    EXPECT_TRUE(watchListChooser(f)->isHidden());
    ASSERT_EQ(stockBox(f)->count(), 2);
    EXPECT_EQ(stockBox(f)->itemText(1), QStringLiteral("1101  台泥"));
    EXPECT_EQ(stockBox(f)->currentIndex(), 0);
    EXPECT_EQ(shell.urls(), QStringList{intraday("2330")});

    // Enter on a stock the list does not hold keeps the selection.
    shell.calls.clear();
    // 2303 is not in the list: its text and page appear, but the selected index stays 0.
    enter(QStringLiteral("2303"));
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("2303  聯電"));
    EXPECT_EQ(stockBox(f)->currentIndex(), 0);
    EXPECT_EQ(shell.urls(), QStringList{intraday("2303")});

    // "全" brings every stock back with nothing chosen.
    f.cmdME_Click(1);
    // Four entries again and index -1, so no stock is chosen.
    EXPECT_EQ(stockBox(f)->count(), 4);
    EXPECT_EQ(stockBox(f)->currentIndex(), -1);
}

// By keyboard: 自 opens the chooser with the focus in it, Esc closes it
// back to the button, Down and Enter take a list as a click does.
TEST_F(StockBoxTest, WatchListChooserClosesWithEscAndTakesAListWithEnter) {
    MainWindow& f = start();
    folder.writeText(QStringLiteral("Me/a.me"), {QStringLiteral("1101  台泥")});
    folder.writeText(QStringLiteral("Me/b.me"), {QStringLiteral("2330  台積電"), QStringLiteral("2303  聯電")});
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QPushButton* button = watchListButton(f, 0);
    button->setFocus();
    // Space presses the focused button, as a keyboard user would.
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(watchListChooser(f)->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), watchListChooser(f));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(watchListChooser(f)->isHidden());
    // Esc hides the chooser and gives the focus back to the button, with the box's four entries
    // untouched.
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(stockBox(f)->count(), 4);

    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(watchListChooser(f)->isVisible());
    ASSERT_EQ(watchListChooser(f)->count(), 2);
    // Down moves from a.me to b.me, the second in the chooser's order; Return then takes it as a
    // click does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(watchListChooser(f)->currentItem()->text(), QStringLiteral("b.me"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(watchListChooser(f)->isHidden());
    ASSERT_EQ(stockBox(f)->count(), 2);
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("2330  台積電"));

    // Esc with the focus elsewhere in the window closes it as well.
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(watchListChooser(f)->isVisible());
    // With the chooser up but the focus back on the button, Esc sent there still hides the
    // chooser.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_TRUE(watchListChooser(f)->isHidden());
    f.hide();
}

TEST_F(StockBoxTest, WatchListOfUnderFourBytesIsReportedAndTheBoxStays) {
    MainWindow& f = start();
    // Empty, one byte, and two digits with a carriage return are all under four bytes; the file is
    // rewritten and the boxes cleared each round, so every case must give its own single "no data"
    // box and leave the four entries.
    for (const char* bytes : {"", "1", "12\r"}) {
        SCOPED_TRACE(bytes);
        folder.writeBytes(QStringLiteral("Me/short.me"), QByteArray(bytes));
        dialogs.boxes.clear();
        f.File1_Click(QStringLiteral("short.me"));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("此自選檔內無資料！   "));
        EXPECT_EQ(dialogs.last().title, QStringLiteral("無資料"));
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        EXPECT_EQ(stockBox(f)->count(), 4);
    }
    // Removed after the chooser listed it: the same, nothing lost.
    dialogs.boxes.clear();
    // A name whose file is not in Me is reported the same way: one box, the box unchanged and no
    // page.
    f.File1_Click(QStringLiteral("gone.me"));
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(stockBox(f)->count(), 4);
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(CommandsTest, MenuItemsAndFunctionKeysOpenTheirWindows) {
    MainWindow& f = start();
    struct Case {
        const char* item;
        QKeySequence key;
        const char* title;
    };
    // Each row: the menu text, the shortcut it must carry (an empty sequence where it must have
    // none), and the caption of the window it opens.
    const Case cases[] = {
        {"日資料　", Qt::Key_F2, "日資料轉檔"},
        {"資券法人", Qt::Key_F3, "資券法人"},
        {"行情表", Qt::Key_F4, "行情表"},
        {"類股比較　", {}, "類股比較"},
        {"交易記錄 (尚未完工)　", {}, "交易記錄 -> 尚未完工！"},
        {"條件選股　", Qt::Key_F7, "條件選股 (Find60.ini)"},
        {"自選股", Qt::Key_F8, "自選股設定"},
        {"警示股", Qt::Key_F11, "警示股"},
        {"定期定額測試", {}, "定期定額測試"},
        {"代號維護", {}, "代號維護"},
        {"錯誤K線刪除", {}, "錯誤Ｋ線刪除"},
        {"設定", Qt::Key_F9, "設定"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* a = menuItem(f, QString::fromUtf8(c.item));
        ASSERT_TRUE(a);
        // QKeySequence comparison, so an item with a shortcut where none is expected fails too.
        EXPECT_EQ(a->shortcut(), c.key);
        a->trigger();
        QWidget* w = visibleWindow(QString::fromUtf8(c.title));
        ASSERT_TRUE(w);
        // Placed on the screen, not left over the main window's menu bar;
        // the quote table opens maximised.
        const QRect screen = f.screen()->availableGeometry();
        // The window named "Over" is the quote table; it is checked for the maximised state
        // instead of its placement.
        if (w->objectName() == QLatin1String("Over")) {
            EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
        } else {
            // frameGeometry includes the window frame, so the whole window, frame and all, must
            // lie in the screen's available area.
            EXPECT_TRUE(screen.contains(w->frameGeometry()));
            // At the screen's corner only when it needs the whole height,
            // with room for a window manager's frame.
            if (w->frameGeometry().topLeft() == screen.topLeft()) {
                EXPECT_GE(w->height() + rt::frameAllowance().height(), screen.height());
            }
        }
        // Once: a second opening brings the same window up.
        w->hide();
        // Hiding and triggering again must show the very same widget, so the command reuses its
        // window instead of making a second one.
        a->trigger();
        EXPECT_EQ(visibleWindow(QString::fromUtf8(c.title)), w);
        w->close();
    }

    // The tool buttons open the same windows.
    const std::pair<int, const char*> buttons[] = {{4, "日資料轉檔"}, {5, "資券法人"}, {7, "行情表"},
                                                   {8, "條件選股 (Find60.ini)"}, {9, "自選股設定"},
                                                   {10, "定期定額測試"}, {11, "設定"}};
    // Tool button indexes 4 to 11 open the windows the menu opens; index 6 is the chart command,
    // tested with the chart below.
    for (const auto& [index, title] : buttons) {
        SCOPED_TRACE(title);
        f.cmdME_Click(index);
        QWidget* w = visibleWindow(QString::fromUtf8(title));
        ASSERT_TRUE(w);
        w->close();
    }

    QAction* help = menuItem(f, QStringLiteral("功能說明 (網站)　"));
    // F1 sits on the help item, which opens a fixed address through the shell.
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    shell.calls.clear();
    help->trigger();
    EXPECT_EQ(shell.urls(), QStringList{QStringLiteral("https://webhost.test/p_menu.htm")});
    EXPECT_EQ(menuItem(f, QStringLiteral("工具列-個股相關資訊"))->shortcut(), QKeySequence(Qt::Key_F6));
    // F6 is on the toolbar toggle item; the update-check item is disabled.
    EXPECT_FALSE(menuItem(f, QStringLiteral("檢查更新程式"))->isEnabled());
}

TEST_F(CommandsTest, OnAnEmptyProgramFolderEveryWindowCommandOpensItsWindowOrSaysWhy) {
    // A program folder as a new user has it before the bar package is unpacked.
    for (const char* dir : {"KD", "kw", "km"})
        ASSERT_TRUE(QDir(folder.path() + QStringLiteral("/") + QLatin1String(dir)).removeRecursively());
    // The KD, kw and km folders and gInfoFile are removed before start, so the window starts
    // without them.
    QFile::remove(gInfoFile);
    MainWindow& f = start();
    f.show();
    QApplication::setActiveWindow(&f);
    // A new run: the quote table not made yet.
    delete rt::existingSingleWindow<QuoteTableWindow>();
    // told lists, in order, the titles of the boxes an opening shows: one for the quote table, two
    // for 資券法人, none for the rest.
    struct Case {
        const char* item;
        Qt::Key key;       // the function key, or 0 for the menu item
        const char* title; // the window's caption
        QStringList told;  // the titles of the boxes its opening shows
    } cases[] = {
        {"行情表", Qt::Key_F4, "行情表", {"行情表Load"}},
        {"類股比較　", Qt::Key(0), "類股比較", {}},
        {"交易記錄 (尚未完工)　", Qt::Key(0), "交易記錄 -> 尚未完工！", {}},
        {"日資料　", Qt::Key_F2, "日資料轉檔", {}},
        {"資券法人", Qt::Key_F3, "資券法人", {"無線圖檔", "無日線檔"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        dialogs.boxes.clear();
        QApplication::setActiveWindow(&f);
        // Rows with a key press it on the main window, so the shortcut path is used; the others
        // trigger the menu item.
        if (c.key)
            QTest::keyClick(&f, c.key);
        else
            menuItem(f, QString::fromUtf8(c.item))->trigger();
        QWidget* w = visibleWindow(QString::fromUtf8(c.title));
        QStringList told;
        for (const auto& b : dialogs.boxes)
            told << b.title;
        // A missing window prints the box titles and a title mismatch prints the box texts, to
        // show what was said instead.
        EXPECT_TRUE(w) << told.join(QStringLiteral("|")).toStdString();
        EXPECT_EQ(told, c.told)
            << dialogs.texts().join(QStringLiteral("|")).toStdString();
        if (w)
            w->close();
    }
}

TEST_F(CommandsTest, CalculatorIsStartedOrItsAbsenceReported) {
    MainWindow& f = start();
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir bin;
    // PATH points at an empty temporary folder, so no calculator is found and button 12 shows one
    // "Tool Err" box.
    qputenv("PATH", bin.path().toLocal8Bit());
    f.cmdME_Click(12);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Tool Err"));

    // An owner-executable script named xcalc in that folder is then on PATH, and the menu item
    // starts it through the shell as a program with no arguments.
    QFile calc(bin.path() + QStringLiteral("/xcalc"));
    ASSERT_TRUE(calc.open(QIODevice::WriteOnly));
    calc.write("#!/bin/sh\n");
    calc.close();
    calc.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    menuItem(f, QStringLiteral("計算機"))->trigger();
    // PATH is restored before any ASSERT can return early from the test.
    qputenv("PATH", path);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].kind, rt::RecordingShell::Call::Program);
    EXPECT_EQ(shell.calls[0].target, bin.path() + QStringLiteral("/xcalc"));
    EXPECT_TRUE(shell.calls[0].args.isEmpty());
    // Still one box: the successful start adds none.
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(CommandsTest, ChartCommandAndOwnChartTool) {
    MainWindow& f = start();
    menuItem(f, QStringLiteral("線圖(&K)"))->trigger();
    f.cmdME_Click(6);
    // Both the chart menu item and button 6 open the chart on the whole list, recorded as "list"
    // each time.
    EXPECT_EQ(chart, (QStringList{QStringLiteral("list"), QStringLiteral("list")}));

    chart.clear();
    stockBox(f)->setEditText(QStringLiteral("1101  台泥"));
    // curTool is set to 5 to show that tool 16 resets it to 0; the tool opens the chart on the
    // box's text, takes the code part as gCurCode and opens no page.
    f.curTool = 5;
    f.cmdInf_Click(16);
    EXPECT_EQ(chart, QStringList{QStringLiteral("1101  台泥")});
    EXPECT_EQ(f.curTool, 0);
    EXPECT_EQ(gCurCode, QStringLiteral("1101"));
    EXPECT_TRUE(shell.calls.empty());

    // The chart opener raises a file-not-found error; chartCommand shows it as one critical "Err"
    // box whose text is the error's description.
    chartLink().openOnStockList = [] { rt::raise(rt::ErrFileNotFound, rt::describe(rt::ErrFileNotFound)); };
    f.chartCommand();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Err"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbCritical);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("找不到檔案"));
}

// "技" with an empty stock box opens the chart on no stock: nothing of the
// stock its opening painted, and no name search.
TEST_F(CommandsTest, OwnChartToolWithAnEmptyBoxShowsNoStock) {
    folder.writeBars("0000", 1, makeDailyBars(60, 1131202, 18000, 40));
    chartLink() = saved; // the real chart window
    MainWindow& f = start();
    // A real mouse click on link button 16 with the stock box empty.
    QTest::mouseClick(linkButton(f, 16), Qt::LeftButton);
    ChartWindow* c = loadedChartWindow();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isVisible());
    EXPECT_TRUE(c->stockBoxText().isEmpty());
    EXPECT_TRUE(c->windowTitle().isEmpty());
    // The browse list holds one empty entry, so the chart browses a single blank stock.
    EXPECT_EQ(c->browseList(), QStringList{QString()});
    // Price labels 1 to 6 and side values 0 to 20 must all be blank.
    for (int i : {1, 2, 3, 4, 5, 6})
        EXPECT_TRUE(c->priceLabelText(i).isEmpty()) << i;
    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE(c->sideValueText(i).isEmpty()) << i;
    EXPECT_FALSE(stockNamePopup().isVisible());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_EQ(f.curTool, 0);
    c->close();
    // Runs the deletions the close may have posted, so the window is gone before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(CommandsTest, AboutBoxAndMailItem) {
    MainWindow& f = start();
    // The about item shows one OK-only box of seven lines with the third blank.
    menuItem(f, QStringLiteral("關於程式　"))->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("關於程式"));
    EXPECT_EQ(dialogs.last().style, rt::vbOKOnly);
    const QStringList lines = dialogs.last().text.split(u'\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("本程式尚在開發測試階段，若有任何問題或建議，或發現任何  "));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(lines[6], QStringLiteral(" 　★☆  投資前多蒐集資料，有利投資風險之評估  ☆★"));

    // curTool 4 is set first to show the mail item leaves it unchanged; the item opens one mailto
    // address with a Subject.
    f.curTool = 4;
    menuItem(f, QStringLiteral("問題反應或建議"))->trigger();
    ASSERT_EQ(shell.urls().size(), 1);
    EXPECT_TRUE(shell.urls()[0].startsWith(QStringLiteral("mailto:maker@example.test?Subject=")));
    EXPECT_EQ(f.curTool, 4);
}

// The stock box heads the toolbar, just right of the last link button, and
// no two controls of the toolbar cover each other or leave it.
TEST_F(CommandsTest, ToolbarControlsStandApartWithTheStockBoxOnTop) {
    MainWindow& f = start();
    // The box shares its top with the first link button.
    EXPECT_EQ(stockBox(f)->y(), linkButton(f, 0)->y());
    // QRect::right() is the last pixel inside, so right() + 1 is the first pixel past button 42;
    // the box starts 90 twips beyond that.
    EXPECT_EQ(stockBox(f)->x(), linkButton(f, 42)->geometry().right() + 1 + rt::toPixels(90));

    // The box, 43 link buttons, 31 user buttons and 13 watch-list buttons make 88 controls.
    std::vector<QWidget*> controls{stockBox(f)};
    for (int i = 0; i < 43; ++i)
        controls.push_back(linkButton(f, i));
    for (int i = 0; i < 31; ++i)
        controls.push_back(userButton(f, i));
    for (int i = 0; i < 13; ++i)
        controls.push_back(watchListButton(f, i));
    f.resize(1920, 1080);
    f.layoutForSize();
    // At 1920 by 1080 each control must lie inside the toolbar's rect, and each pair is compared
    // once (j > i) for overlap.
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(controls[i]->objectName().toStdString());
        EXPECT_TRUE(linkToolbar(f)->rect().contains(controls[i]->geometry()));
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry())) << controls[j]->objectName().toStdString();
    }
}

TEST_F(CommandsTest, ToolbarToggleMovesTheBrowser) {
    MainWindow& f = start();
    f.resize(1200, 800);
    f.layoutForSize();
    // Toolbar height converted to twips and rounded to the nearest by adding 0.5 before
    // truncating; with the toolbar shown the browser's top is that height plus 240 twips.
    const int barH = int(rt::toTwips(linkToolbar(f)->height()) + 0.5);
    const QRect shown = webView(f)->geometry();
    EXPECT_EQ(shown.top(), rt::toPixels(barH + 240));

    // The chooser is raised first, so the test sees that hiding the toolbar hides it too.
    f.cmdME_Click(0); // the chooser is up
    menuItem(f, QStringLiteral("工具列-個股相關資訊"))->trigger();
    EXPECT_TRUE(linkToolbar(f)->isHidden());
    EXPECT_TRUE(watchListChooser(f)->isHidden());
    const QRect hidden = webView(f)->geometry();
    // With the toolbar hidden the browser's top is 210 twips.
    EXPECT_EQ(hidden.top(), rt::toPixels(210));

    // A resize gives the hidden toolbar's browser 30 twips more.
    f.layoutForSize();
    EXPECT_EQ(webView(f)->height() - hidden.height(), rt::toPixels(30));

    // A click on the bare frame brings it back; one on the toolbar's own
    // empty area does nothing.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(browserFrame(f), &press);
    EXPECT_FALSE(linkToolbar(f)->isHidden());
    EXPECT_EQ(webView(f)->geometry(), shown);
    QApplication::sendEvent(linkToolbar(f), &press);
    EXPECT_FALSE(linkToolbar(f)->isHidden());
}

TEST_F(BrowserTest, ZoomStepsWithinZeroToFourAndShowsItsMark) {
    MainWindow& f = start();
    // (browser's level, item: 6 smaller / 7 larger, level after, mark)
    const std::tuple<int, int, int, const char*> cases[] = {
        {2, 6, 1, "▄"}, {0, 6, 0, "▂"}, {1, 6, 0, "▂"}, {2, 7, 3, "▇"}, {3, 7, 4, "█"}, {4, 7, 4, "█"},
    };
    // Item 6 lowers and item 7 raises the level, clamped to 0..4, so 0 with 6 stays 0 and 4 with 7
    // stays 4; item 8's text shows the mark for the new level.
    for (const auto& [level, item, after, mark] : cases) {
        SCOPED_TRACE(testing::Message() << level << " " << item);
        browser->zoom = level;
        f.m8LR_Click(item);
        EXPECT_EQ(browser->zoom, after);
        // The window's zoomLevel follows the browser's level.
        EXPECT_EQ(f.zoomLevel, after);
        EXPECT_EQ(browserMenuItem(f, 8)->text(), QString::fromUtf8(mark));
    }
}

TEST_F(BrowserTest, CommandsEventsAndHome) {
    MainWindow& f = start();
    // Back and forward start disabled.
    EXPECT_FALSE(browserMenuItem(f, 1)->isEnabled());
    EXPECT_FALSE(browserMenuItem(f, 2)->isEnabled());
    // Items 1 to 4 send back, forward, stop and refresh in that order, even with back and forward
    // disabled; items 0 and 8 send no command.
    for (int i : {1, 2, 3, 4, 0, 8})
        f.m8LR_Click(i);
    EXPECT_EQ(browser->commands, (QStringList{QStringLiteral("back"), QStringLiteral("forward"), QStringLiteral("stop"),
                                              QStringLiteral("refresh")}));
    browser->canBack = true;
    // After canBack is set, the state change enables only back.
    browser->onCommandStateChange();
    EXPECT_TRUE(browserMenuItem(f, 1)->isEnabled());
    EXPECT_FALSE(browserMenuItem(f, 2)->isEnabled());

    // Before a page: not done, the address in the frame's caption.
    f.WebBrowser1_BeforeNavigate(QStringLiteral("https://news.test/a.htm"));
    EXPECT_EQ(gPageDone, 0);
    EXPECT_EQ(browserFrame(f)->title(), QStringLiteral("網址:  https://news.test/a.htm"));
    f.zoomLevel = 3;
    // zoomLevel 3 set before DocumentComplete shows that completion redraws item 8's mark for that
    // level and sets gPageDone to -1.
    f.WebBrowser1_DocumentComplete();
    EXPECT_EQ(gPageDone, -1);
    EXPECT_EQ(browserMenuItem(f, 8)->text(), QStringLiteral("▇"));

    // Home: in the external browser, by the HOME setting; "0" is a blank
    // page (an empty local one, as the desktop opens only addresses).
    const std::pair<const char*, const char*> homes[] = {
        {"1", "https://webhost.test/NEW.htm"}, {"2", "https://makerhome.test/"}, {"https://mine.test/", "https://mine.test/"},
        {"0", "/lunvara-blank.html"}};
    // HOME "1" and "2" open fixed addresses, any other text is opened as given, and "0" a local
    // blank page; only the end of the address is compared, so for "0" any folder before the file
    // name passes.
    for (const auto& [home, url] : homes) {
        shell.calls.clear();
        gHome = QString::fromLatin1(home);
        f.m8LR_Click(5);
        ASSERT_EQ(shell.urls().size(), 1) << home;
        EXPECT_TRUE(shell.urls()[0].endsWith(QString::fromLatin1(url))) << home;
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(BrowserTest, AFinishedPageLeavesTheFocusWhereTheUserIs) {
    MainWindow& f = start();
    QApplication::setActiveWindow(&f);
    stockBox(f)->setFocus();
    ASSERT_TRUE(stockBox(f)->hasFocus());
    // A finished page leaves the focus in the stock box and gPageDone at -1.
    browser->navigate(QStringLiteral("https://news.test/"));
    EXPECT_TRUE(stockBox(f)->hasFocus());
    EXPECT_EQ(gPageDone, -1);

    // A key that reaches the window itself goes to the stock box.
    webView(f)->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // With the web view focused, a key sent to the window itself moves the focus to the stock box.
    QApplication::sendEvent(&f, &key);
    EXPECT_TRUE(stockBox(f)->hasFocus());
}

TEST_F(CommandsTest, OtherWindowsReachTheMainWindowThroughItsInterface) {
    MainWindow& f = start();
    f.enterStock(QStringLiteral("1101"));
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("1101  台泥"));
    // Button 33 opens the broker page for the current code after the intraday page enterStock
    // opened.
    f.cmdInf_Click(33);
    EXPECT_EQ(shell.urls(), (QStringList{intraday("1101"), QStringLiteral("https://host-broker.test/z/zc/zch/zch_1101.djhtm")}));
    EXPECT_FALSE(linkToolbar(f)->isHidden());
    f.toggleToolbar();
    EXPECT_TRUE(linkToolbar(f)->isHidden());

    shell.calls.clear();
    QString address = QStringLiteral("  https://page.test/x  ");
    // OpenWeb trims the address in place and opens the trimmed text, which is the first URL
    // checked below.
    rt::OpenWeb(address);
    EXPECT_EQ(address, QStringLiteral("https://page.test/x"));
    SendMail();
    ASSERT_EQ(shell.urls().size(), 2);
    EXPECT_EQ(shell.urls()[0], address);
    EXPECT_TRUE(shell.urls()[1].startsWith(QStringLiteral("mailto:")));

    f.WebBrowser1_BeforeNavigate(QStringLiteral("https://news.test/"));
    EXPECT_EQ(gPageDone, 0);
    f.WebBrowser1_DocumentComplete();
    // Completion must change gPageDone from the 0 set before navigating.
    EXPECT_NE(gPageDone, 0);

    // A changed stock list refills the stock box.
    stockBox(f)->clear();
    emit appEvents().stockListChanged();
    // Emitting stockListChanged refills the cleared box with the four stocks.
    EXPECT_EQ(stockBox(f)->count(), 4); // every stock but the two indexes
}

// The chart command and the own-chart tool on the real chart window.
TEST_F(CommandsTest, ChartWindowOpensOnTheWholeListOrOnTheBoxStock) {
    // The real chart window, with bars written for 0000 and 2330.
    chartLink() = saved;
    for (const char* code : {"0000", "2330"})
        folder.writeBars(QString::fromLatin1(code), 1, makeDailyBars(60, 1131129));
    MainWindow& f = start();
    // chartCommand opens on the whole list of six, the 0000 index first, at index 0.
    f.chartCommand();
    ChartWindow* chartWin = loadedChartWindow();
    ASSERT_TRUE(chartWin);
    EXPECT_TRUE(chartWin->isVisible());
    ASSERT_EQ(chartWin->browseList().size(), 6);
    EXPECT_EQ(chartWin->browseList().value(0), QStringLiteral("0000  加權指"));
    EXPECT_EQ(chartWin->browseIndex(), 0);

    stockBox(f)->setEditText(QStringLiteral("2330  台積電"));
    // Tool 16 with 2330 in the box narrows the list to that one entry, sets gCurCode and opens no
    // page.
    f.cmdInf_Click(16);
    ASSERT_EQ(chartWin->browseList().size(), 1);
    EXPECT_EQ(chartWin->browseList().value(0), QStringLiteral("2330  台積電"));
    EXPECT_EQ(gCurCode, QStringLiteral("2330"));
    EXPECT_TRUE(shell.calls.empty());
    chartWin->close();
}

TEST_F(MainWindowTest, AToolWindowOpensCentredOverTheMainWindow) {
    MainWindow& w = start();
    w.showNormal();
    // Main window at a known place and size; the tool window is checked against it below.
    w.setGeometry(40, 60, 900, 700);
    showToolWindow(ToolWindow::DataErr); // places itself nowhere
    QWidget* tool = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == QStringLiteral("frmDataErr") && t->isVisible())
            tool = t;
    ASSERT_NE(tool, nullptr);
    // Centres must differ by at most 6 pixels in Manhattan length to allow rounding of odd sizes,
    // and the window must not sit at the origin.
    EXPECT_LE((tool->frameGeometry().center() - w.frameGeometry().center()).manhattanLength(), 6); // odd sizes round
    EXPECT_NE(tool->pos(), QPoint(0, 0));
    tool->close();
}

// The screening window's "設定" and "自選設定" and the back-test's "自選設定"
// open their dialogs, at the first opening of the window and at the next.
TEST_F(MainWindowTest, ToolWindowButtonsOpenTheirDialogsAtEveryOpening) {
    // Find60.ini is copied from the fixtures into INI before start.
    folder.writeBytes("INI/Find60.ini", rt::readAll(QStringLiteral(LUNVARA_FIXTURES "/Find60.ini")));
    start();
    auto shown = [](const char* name) -> QWidget* {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == QLatin1String(name) && t->isVisible())
                return t;
        return nullptr;
    };
    // Each row: the tool window, its object name, the button's object name and the dialog it must
    // show; Find has two rows.
    const struct {
        ToolWindow window;
        const char* form;
        const char* button;
        const char* dialog;
    } cases[] = {
        {ToolWindow::Find, "Find", "settingsButton", "Form2Set"},
        {ToolWindow::Find, "Find", "watchGroupsButton", "frmInfSet"},
        {ToolWindow::Timer, "frmTimer", "watchGroupsButton", "frmInfSet"},
    };
    // Two rounds: each round closes the dialog and the tool window and runs deferred deletions, so
    // the second round tests a fresh opening.
    for (int opening = 1; opening <= 2; ++opening) {
        for (const auto& c : cases) {
            showToolWindow(c.window);
            QWidget* tool = shown(c.form);
            ASSERT_NE(tool, nullptr) << c.form;
            QPushButton* button = tool->findChild<QPushButton*>(QLatin1String(c.button));
            ASSERT_NE(button, nullptr) << c.button;
            QTest::mouseClick(button, Qt::LeftButton);
            QWidget* dialog = shown(c.dialog);
            EXPECT_NE(dialog, nullptr) << c.form << " " << c.button << ", opening " << opening;
            if (dialog)
                dialog->close();
            tool->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(MainWindowTest, TypingElsewhereStartsANewEntryInTheStockBoxWithItsFirstKey) {
    MainWindow& w = start();
    stockBox(w)->setEditText(QStringLiteral("1101  台泥"));
    linkButton(w, 0)->setFocus(); // another control has the focus
    QKeyEvent first(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    // The first key goes to the window while a link button has the focus, and must start a new
    // entry, dropping "1101  台泥".
    QApplication::sendEvent(&w, &first);
    for (const char* k : {"3", "1", "7"}) {
        QKeyEvent next(QEvent::KeyPress, Qt::Key_0 + (k[0] - '0'), Qt::NoModifier, QString::fromLatin1(k));
        // Later keys go straight to the line edit; Key_0 plus the digit gives each key code.
        QApplication::sendEvent(stockBox(w)->lineEdit(), &next);
    }
    EXPECT_EQ(stockBox(w)->currentText(), QStringLiteral("2317"));
}

// Shift+Tab, pressed as a user presses it (Shift first), walks the ring of
// Tab backwards from every control: the Shift alone leaves the focus where
// it is.
TEST_F(MainWindowTest, ShiftTabWalksTheTabRingBackwards) {
    MainWindow& f = start();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const auto focused = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(none)");
    };
    // walk records object names from the starting focus until the focus returns to the first, or
    // 100 presses; the repeat is not added.
    const auto walk = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QStringList stops{focused()};
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            if (focused() == stops.first())
                break;
            stops << focused();
        }
        return stops;
    };
    stockBox(f)->setFocus();
    const QStringList ring = walk(Qt::Key_Tab, Qt::NoModifier);
    // The Tab ring must hold 88 stops.
    EXPECT_EQ(ring.size(), 88) << ring.join(u' ').toStdString();
    QStringList back = walk(Qt::Key_Backtab, Qt::ShiftModifier);
    // The back walk starts where the forward one ended, the stock box, so back[0] equals ring[0];
    // reversing the rest must reproduce the forward order.
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(back.join(u' ').toStdString(), ring.join(u' ').toStdString());
    f.hide();
}
