/*
 * Builds and runs the program's main window: a link toolbar of per-stock web buttons, a stock box,
 * tool buttons and user buttons over an embedded browser, with the menu bar above them. Entering
 * or choosing a stock in the box runs the current link tool (curTool) through cmdTool. cmdTool
 * turns the tool index and the box's first six characters into a page address with the links
 * functions and opens it, or opens the own chart or mail instead. startUp runs after construction:
 * it loads folders, server settings, the stock table and settings, then fills the stock box and
 * the watch-list chooser, checking closed_ after each yield so that closing the window during
 * start-up stops it. mainWindow() keeps the single window in gMainWindow, and enterDepth_ and
 * handOvers_ keep a stock lookup from running the tool twice.
 */
#include "mainwin/main_window.h"
#include "chartwin/stock_name_popup.h"
#include "chartwin/chart_window.h"
#include "chartwin/handoff.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "mainwin/link_button_editor.h"
#include "mainwin/browser.h"
#include "mainwin/chart_link.h"
#include "mainwin/links.h"
#include "mainwin/tool_windows.h"
#include "mainwin/web.h"
#include "overview/alert_list_window.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/ui/graphics.h"
#include "runtime/number.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"
#include "runtime/text.h"
#include "runtime/ui/yield.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/web_pages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <functional>

namespace {
// The one main window. The constructor sets it, the destructor clears it only while it still
// points at that window, and mainWindow() and mainWindowExists() read it.
MainWindow* gMainWindow = nullptr;
// Pixels to whole twips, rounded half up for non-negative values: a toTwips result of 14.6 becomes
// 15.
int twips(int pixels) { return int(rt::toTwips(pixels) + 0.5); }

// Button rows of the link toolbar (twips).
constexpr int kRowY[3] = {30, 390, 750};
// Every toolbar button is 360 by 330 twips, so button i of a row sits at x = 30 + i*360. The stock
// box is 2600 twips wide.
constexpr int kButtonW = 360, kButtonH = 330;
constexpr int kComboW = 2600;

// Runs a command that opens a window: a failure the window did not tell
// itself is shown under `title`. No command fails without a word.
template <class F> void reportedCommand(const QString& title, F&& f) {
    // rt::Failure is caught first so that its own description is shown; an exception of any other
    // type passes on to the caller.
    try {
        f();
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, title);
    } catch (const std::exception& e) {
        rt::MsgBox(QString::fromLocal8Bit(e.what()), rt::vbExclamation, title);
    }
}

// Runs a command of the tool menu: a failure is shown under "Tool Err".
template <class F> void toolCommand(F&& f) { reportedCommand(QStringLiteral("Tool Err"), std::forward<F>(f)); }

// Opens a window of the other menus; a failure is shown under the window's
// caption.
void openWindowCommand(ToolWindow w, const QString& caption) {
    reportedCommand(caption, [w] { showToolWindow(w); });
}

// These keys only modify the next key. keyPressEvent lets them through, so a lone Shift does not
// pull the focus into the stock box.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock: return true;
    default: return false;
    }
}

// The about box text: the lines are joined with newlines, and the empty strings give the blank
// lines.
QString aboutText() {
    return QStringList{
        QStringLiteral("本程式尚在開發測試階段，若有任何問題或建議，或發現任何  "),
        QStringLiteral("錯誤，可透過 Mail 或討論區聯絡，以便於修正改進參考。"),
        QString(),
        QStringLiteral("聲明：本程式所提供之資料僅供參考，將盡力維持其正確性，"),
        QStringLiteral("　　　惟若資料有誤時不負任何責任！使用前請先行評估。"),
        QString(),
        QStringLiteral(" 　★☆  投資前多蒐集資料，有利投資風險之評估  ☆★"),
    }.join(u'\n');
}
} // namespace

// The caption the constructor sets. startUp adds "  KZQ" to the window title when that switch is
// given.
QString MainWindow::designedCaption() {
    return QStringLiteral("Lunvara股票管理  v1.00 Beta  2023-3-22  (資料僅供參考，正確性自行求證)");
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(designedCaption());
    setStyleSheet(QStringLiteral("QMainWindow { background: palette(tooltip-base); color: blue; }"));

    browserFrame = new QGroupBox(this);
    browserFrame->setObjectName(QStringLiteral("Frame1"));
    browserFrame->setAutoFillBackground(true);
    // The frame's mouse presses go to eventFilter, where a click on the bare frame shows or hides
    // the toolbar.
    browserFrame->installEventFilter(this);
    setCentralWidget(browserFrame);

    buildToolbar();

    webView = createEmbeddedBrowser(browserFrame);
    webView->setObjectName(QStringLiteral("WebBrowser1"));
    // BeforeNavigate clears gPageDone and shows the address in the frame's title.
    // CommandStateChange enables back and forward. DocumentComplete sets gPageDone to -1 and
    // restores the zoom mark.
    webView->onBeforeNavigate = [this](const QString& url) { WebBrowser1_BeforeNavigate(url); };
    webView->onCommandStateChange = [this] { WebBrowser1_CommandStateChange(); };
    webView->onDocumentComplete = [this](const QString&) { WebBrowser1_DocumentComplete(); };

    watchListChooser = new QListWidget(this);
    watchListChooser->setObjectName(QStringLiteral("File1"));
    // Placed in twips over the browser area and kept hidden until tool button 0 toggles it.
    rt::place(watchListChooser, 9228, 900, 3876, 6210);
    watchListChooser->setStyleSheet(QStringLiteral("color: red; background: rgb(192,192,192)"));
    watchListChooser->hide();
    // What an empty chooser (a new program folder) says in place of a list.
    watchListHint = new QLabel(QStringLiteral("還沒有自選股檔 (*.me)。\n\n"
                                              "請用 [工具] → [自選股] (F8) 建立自選股群組，"
                                              "或在線圖的股票群組選單中 [加入自選]。"),
                               watchListChooser->viewport());
    watchListHint->setObjectName(QStringLiteral("File1_hint"));
    watchListHint->setWordWrap(true);
    watchListHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    watchListHint->setMargin(8);
    watchListHint->setStyleSheet(QStringLiteral("color: black; background: transparent"));
    // The hint covers the whole viewport. The viewport's resize events are filtered so that
    // eventFilter keeps the hint the same size as the viewport.
    watchListHint->setGeometry(watchListChooser->viewport()->rect());
    watchListHint->hide();
    watchListChooser->viewport()->installEventFilter(this);
    // A click on a file name loads that watch list into the stock box.
    connect(watchListChooser, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { File1_Click(item->text()); });

    buildMenus();

    // From here on mainWindow() returns this window instead of building another one.
    gMainWindow = this;
    setNamePopup(&stockNamePopup());
    // A stock chosen in the name popup under tag "FORM1" arrives here. handOvers_ is counted
    // before the stock is entered, so a Combo1_KeyPress still waiting in LookupStock can tell that
    // the popup has already shown the stock.
    setStockBoxReceiver(QStringLiteral("FORM1"), [this](const QString& code, bool) {
        ++handOvers_;
        enterStock(code);
    });
    connect(&appEvents(), &AppEvents::stockListChanged, this, [this] { fillStockBox(); });
    connectAlertCheck();
    // What the chart window asks of the windows this one owns.
    ChartWindowRequests& chart = chartWindowRequests();
    connect(&chart, &ChartWindowRequests::quoteTableWanted, this, [] { showToolWindow(ToolWindow::Over); });
    connect(&chart, &ChartWindowRequests::sectorComparisonWanted, this, [] { showToolWindow(ToolWindow::Kind); });
    connect(&chart, &ChartWindowRequests::alertListWanted, this, [] { showToolWindow(ToolWindow::InfSet2); });
    connect(&chart, &ChartWindowRequests::settingsWanted, this, [] { showToolWindow(ToolWindow::Form2Set); });
    connect(&chart, &ChartWindowRequests::mainWindowWanted, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    // A chart request for links enters the stock as if it were typed, shows the toolbar if it is
    // hidden, and runs link tool 0 for the stock.
    connect(&chart, &ChartWindowRequests::stockLinksWanted, this, [this](const QString& stockText) {
        enterStock(stockText);
        if (linkToolbar->isHidden())
            mInfo_Click(2);
        cmdInf_Click(0);
        webView->setFocus();
    });
}

// Only the window held in gMainWindow unregisters the FORM1 receiver. Destroying any other
// instance leaves the registered window's hook in place.
MainWindow::~MainWindow() {
    if (gMainWindow != this)
        return;
    setStockBoxReceiver(QStringLiteral("FORM1"), nullptr);
    gMainWindow = nullptr;
}

void MainWindow::buildToolbar() {
    linkToolbar = new QFrame(browserFrame);
    linkToolbar->setObjectName(QStringLiteral("Frame2"));
    // The toolbar frame, in twips inside browserFrame. Its height of 1110 holds the three button
    // rows at y = 30, 390 and 750.
    rt::place(linkToolbar, 48, 192, 14000, 1110);

    auto placeButton = [](QPushButton* b, int x, int row) { rt::place(b, x, kRowY[row], kButtonW, kButtonH); };

    // Link buttons: 0..20 on the first row, 21..42 on the second. The stock
    // box heads the toolbar on the first row, its left edge just right of
    // the last link button.
    for (int i = 0; i < kLinkTools; ++i) {
        const LinkTool& t = linkTool(i);
        QString face = QString::fromUtf8(t.face);
        // A tool with an empty face gets a substitute character: tool 42 gets one character, every
        // other such tool gets another.
        if (face.isEmpty())
            face = i == 42 ? QStringLiteral("✉") : QStringLiteral("粉");
        auto* b = new QPushButton(face, linkToolbar);
        b->setObjectName(QStringLiteral("cmdInf_%1").arg(i));
        b->setToolTip(QString::fromUtf8(t.tip));
        // Example: button 5 sits at x = 30 + 5*360 = 1830 on row 0, and button 25 at x = 30 +
        // 4*360 = 1470 on row 1.
        if (i < 21)
            placeButton(b, 30 + i * kButtonW, 0);
        else
            placeButton(b, 30 + (i - 21) * kButtonW, 1);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdInf_Click(i); });
        linkButtons[size_t(i)] = b;
    }
    // comboX = 30 + 22*360 + 90 = 8040 twips, just past the 22 buttons of the second row. startUp
    // moves the box again using the pixel position of button 42.
    const int comboX = 30 + 22 * kButtonW + 90;
    stockBox = new QComboBox(linkToolbar);
    stockBox->setObjectName(QStringLiteral("Combo1"));
    stockBox->setEditable(true);
    // With NoInsert, Enter never adds the typed text as an entry. Entries come only from
    // fillStockBox and File1_Click.
    stockBox->setInsertPolicy(QComboBox::NoInsert);
    // Nothing is completed: what the user typed is what Enter looks up.
    stockBox->setCompleter(nullptr);
    rt::place(stockBox, comboX, kRowY[0], kComboW, kButtonH);
    // Enter in the box goes to Combo1_KeyPress with key code 13, the same path that enterStock
    // uses.
    connect(stockBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        int k = 13;
        Combo1_KeyPress(k);
    });
    // Choosing an entry from the drop-down runs the current tool through Combo1_Click. Index -1,
    // which clear() and setCurrentIndex(-1) produce, runs nothing.
    connect(stockBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        // While Enter shows a stock the box may match its rewritten text to
        // an entry by itself (when the focus moves on); Enter has opened
        // the page already.
        if (i >= 0 && enterDepth_ == 0)
            Combo1_Click();
    });

    // Tool buttons: the list commands beside the stock box, the windows after
    // the second row of link buttons.
    static const char* const faces[13][2] = {
        {"自", "自選股"}, {"全", "全部股票"}, {"▲", "上支股票"}, {"▼", "下支股票"},
        {"日", "日資料轉檔"}, {"資", "資券法人轉檔"}, {"K", "K線圖"}, {"行", "行情表"},
        {"選", "條件選股"}, {"群", "自選股"}, {"測", "定期定額測試"}, {"設", "設定"}, {"計", "計算機"},
    };
    // Tool buttons 0 to 3 sit right of the stock box on row 0, starting at comboX + 2600 + 90.
    // Buttons 4 to 12 start at comboX on row 1, so button 4 lines up under the box.
    for (int i = 0; i < 13; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(faces[i][0]), linkToolbar);
        b->setObjectName(QStringLiteral("cmdME_%1").arg(i));
        b->setToolTip(QString::fromUtf8(faces[i][1]));
        if (i < 4)
            placeButton(b, comboX + kComboW + 90 + i * kButtonW, 0);
        else
            placeButton(b, comboX + (i - 4) * kButtonW, 1);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdME_Click(i); });
        watchListButtons[size_t(i)] = b;
    }

    // The user's buttons on the third row: "我" opens their editor.
    for (int i = 0; i <= kMyWebButtons; ++i) {
        auto* b = new QPushButton(i == 0 ? QStringLiteral("我") : QString::number(i), linkToolbar);
        b->setObjectName(QStringLiteral("cmdMyWeb_%1").arg(i));
        b->setToolTip(i == 0 ? QStringLiteral("自定我的網頁按鈕") : QStringLiteral("自定按鈕"));
        b->setStyleSheet(QStringLiteral("background: white"));
        placeButton(b, 30 + i * kButtonW, 2);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdMyWeb_Click(i); });
        userButtons[size_t(i)] = b;
    }
    // Presses on the toolbar itself are filtered and swallowed, so a click between its buttons is
    // not passed to the frame beneath and does not toggle the toolbar.
    linkToolbar->installEventFilter(this);
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    // Adds an action with an optional shortcut and returns it, so that callers can keep it in
    // infoMenuItems or linkMenuItems.
    auto item = [this](QMenu* m, const QString& text, std::function<void()> f, QKeySequence key = {}) {
        QAction* a = m->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, [f = std::move(f)] { f(); });
        return a;
    };
    // tool reports a failure under "Tool Err"; window reports it under the window's own caption.
    auto tool = [](ToolWindow w) { return [w] { toolCommand([w] { showToolWindow(w); }); }; };
    auto window = [](ToolWindow w, const QString& caption) { return [w, caption] { openWindowCommand(w, caption); }; };

    QMenu* down = bar->addMenu(QStringLiteral("下載(&D)"));
    item(down, QStringLiteral("日資料　"), window(ToolWindow::DataTran, QStringLiteral("日資料")), Qt::Key_F2);
    item(down, QStringLiteral("資券法人"), window(ToolWindow::DataGrp, QStringLiteral("資券法人")), Qt::Key_F3);
    down->addSeparator();
    // Shown greyed out and given no handler.
    down->addAction(QStringLiteral("檢查更新程式"))->setEnabled(false);

    connect(bar->addAction(QStringLiteral("線圖(&K)")), &QAction::triggered, this, [this] { chartCommand(); });

    QMenu* info = bar->addMenu(QStringLiteral("資訊(&I)"));
    infoMenuItems[0] = item(info, QStringLiteral("行情表"), [this] { mInfo_Click(0); }, Qt::Key_F4);
    infoMenuItems[1] = item(info, QStringLiteral("類股比較　"), [this] { mInfo_Click(1); });
    infoMenuItems[2] = item(info, QStringLiteral("工具列-個股相關資訊"), [this] { mInfo_Click(2); }, Qt::Key_F6);
    for (int i = 0; i < 3; ++i)
        infoMenuItems[size_t(i)]->setObjectName(QStringLiteral("mInfo_%1").arg(i));

    QMenu* acc = bar->addMenu(QStringLiteral("帳管(&M)"));
    item(acc, QStringLiteral("交易記錄 (尚未完工)　"), window(ToolWindow::Form3, QStringLiteral("交易記錄")));

    QMenu* tools = bar->addMenu(QStringLiteral("工具(&T)"));
    item(tools, QStringLiteral("條件選股　"), tool(ToolWindow::Find), Qt::Key_F7);
    item(tools, QStringLiteral("自選股"), tool(ToolWindow::InfSet), Qt::Key_F8);
    item(tools, QStringLiteral("警示股"), tool(ToolWindow::InfSet2), Qt::Key_F11);
    item(tools, QStringLiteral("定期定額測試"), tool(ToolWindow::Timer));
    tools->addSeparator();
    item(tools, QStringLiteral("計算機"), [] { toolCommand([] { rt::startCalculator(); }); });
    item(tools, QStringLiteral("代號維護"), tool(ToolWindow::MtnNum));
    item(tools, QStringLiteral("錯誤K線刪除"), tool(ToolWindow::DataErr));
    tools->addSeparator();
    item(tools, QStringLiteral("設定"), tool(ToolWindow::Form2Set), Qt::Key_F9);

    QMenu* help = bar->addMenu(QStringLiteral("說明(&H)"));
    item(help, QStringLiteral("功能說明 (網站)　"), [this] { openPage(helpPageAddress()); }, Qt::Key_F1);
    help->addSeparator();
    item(help, QStringLiteral("◆版主的賣場◆"), [this] { openPage(linkToolAddress(40, QString())); });
    help->addSeparator();
    // A hidden action with the same text comes before the working home item. It has no handler.
    help->addAction(QStringLiteral("ORV 首頁"))->setVisible(false);
    item(help, QStringLiteral("ORV 首頁"), [this] { openPage(makerHomeAddress()); });
    item(help, QStringLiteral("ORV 粉絲團"), [this] { openPage(linkToolAddress(41, QString())); });
    help->addSeparator();
    item(help, QStringLiteral("問題反應或建議"), [] { SendMail(); });
    help->addSeparator();
    item(help, QStringLiteral("關於程式　"), [] { rt::MsgBox(aboutText(), rt::vbOKOnly, QStringLiteral("關於程式")); });

    // A caption of "-" becomes a separator. The separator still takes a slot in linkMenuItems, so
    // slot i is always item i of m5NetWeb.
    QMenu* net = bar->addMenu(QStringLiteral("連結(&L)"));
    for (int i = 0; i < kNetMenuItems; ++i) {
        if (netMenuCaption(i) == u"-") {
            linkMenuItems[size_t(i)] = net->addSeparator();
            continue;
        }
        linkMenuItems[size_t(i)] = item(net, netMenuCaption(i), [this, i] { m5NetWeb_Click(i); });
        linkMenuItems[size_t(i)]->setVisible(!netMenuHidden(i));
    }
    // The names are set in a second pass so that the separators are named too.
    for (int i = 0; i < kNetMenuItems; ++i)
        linkMenuItems[size_t(i)]->setObjectName(QStringLiteral("m5NetWeb_%1").arg(i));

    // The browser bar is made of top-level menu-bar actions. Item 8 displays the zoom mark set by
    // zoomBy and DocumentComplete.
    static const char* const lr[9] = {"│", "←上頁", "下頁→", "╳停止", "◇重整", "▲首頁", "▂小", "█大", "│"};
    for (int i = 0; i < 9; ++i) {
        browserMenuItems[size_t(i)] = bar->addAction(QString::fromUtf8(lr[i]));
        browserMenuItems[size_t(i)]->setObjectName(QStringLiteral("m8LR_%1").arg(i));
        connect(browserMenuItems[size_t(i)], &QAction::triggered, this, [this, i] { m8LR_Click(i); });
    }
    // Items 0 and 8 never act. Items 1 and 2 stay disabled until WebBrowser1_CommandStateChange
    // enables them.
    for (int i : {0, 1, 2, 8})
        browserMenuItems[size_t(i)]->setEnabled(false);

    // Closing the main window ends the program.
    connect(bar->addAction(QStringLiteral("結  束")), &QAction::triggered, this, [this] { close(); });
}

void MainWindow::startUp(const QString& commandLine) {
    // Any rt::Failure ends start-up with an "ErrLoad" message. Whatever was done before the
    // failure stays done.
    try {
        // 1. The switch "KZQ", anywhere and in any case.
        gAltMode = 0;
        // Example: a command line of "prog -kzq" sets gAltMode to -1.
        if (commandLine.toUpper().contains(QStringLiteral("KZQ"))) {
            gAltMode = -1;
            setWindowTitle(windowTitle() + QStringLiteral("  KZQ"));
        }
        // 2. Main frame colour; the stock box right of the last link button.
        QPalette pal = browserFrame->palette();
        pal.setColor(QPalette::Window, QColor(238, 231, 219));
        browserFrame->setPalette(pal);
        // Button 42 has a pixel position by now. The box is put 90 twips, converted to pixels, to
        // its right.
        const QPushButton* last = linkButtons[42];
        stockBox->move(last->x() + last->width() + rt::toPixels(90), stockBox->y());
        // 3. Zoom marks (the market names are constants).
        static const char* const marks[5] = {"▂", "▄", "▆", "▇", "█"};
        for (int i = 0; i < 5; ++i)
            zoomMarks[i] = QString::fromUtf8(marks[i]);
        // 4. On screen before anything is loaded.
        rt::showMaximizedOnScreen(*this);
        activateWindow(); // the function keys work at once, with or without a window manager
        // The yield lets the window paint and take events, a close among them. If closeEvent has
        // set closed_, start-up ends before any file is read.
        rt::DoEvents();
        if (closed_)
            return;
        // 5, 6. Folders.
        SetPaths(programFolder());
        CreateWorkFolders();
        rt::loadServerSettings(gIniPath);
        // 7, 8. Stock table and settings: their failures are told and the
        // start-up goes on.
        if (const auto problem = LoadStockList(); problem && !closed_)
            rt::MsgBox(*problem);
        // Each settings notice is shown unless the window was closed while an earlier message was
        // open.
        for (const rt::Notice& n : LoadSettings())
            if (!closed_)
                rt::MsgBox(n);
        if (closed_)
            return;
        // Only defined buttons are restyled; the others keep the numbered faces from buildToolbar.
        applyMyWebButtons();
        // 9, 10.
        gPanelType = 1;
        gBarsShown = 0;
        // The first line of K-BarS.ini gives the number of bars shown. A missing or empty file, or
        // a first line of 0, falls back to the smaller of 180 and gMaxBars, so a gMaxBars of 120
        // gives 120.
        const QString kbars = iniFile(QStringLiteral("K-BarS.ini"));
        if (rt::fileLength(kbars) > 0) {
            const QStringList lines = rt::readTextLines(kbars);
            if (!lines.isEmpty())
                gBarsShown = rt::wholeNumber(lines[0]);
        }
        if (gBarsShown == 0)
            gBarsShown = std::min<int16_t>(180, gMaxBars);
        // 11. The news page, with the browser's own dialogs silenced.
        webView->setSilent(true);
        showNewsPage();
        // 12, 13. What the user typed since the window showed stays.
        fillStockBox(stockBox->currentText());
        if (closed_)
            return;
        refreshWatchLists();
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("ErrLoad"));
    }
}

void MainWindow::showNewsPage() {
    // An unset news address gives an empty url, which opens a blank page and shows no message.
    const QString news = newsPageAddress().url;
    webView->navigate(news.isEmpty() ? QStringLiteral("about:blank") : news);
}

void MainWindow::fillStockBox(const QString& text) {
    QLineEdit* edit = stockBox->lineEdit();
    {
        // Adding to an empty box would select its first entry: no page may open.
        const QSignalBlocker block(stockBox);
        // Both calls run with signals blocked so that currentIndexChanged cannot reach
        // Combo1_Click.
        stockBox->clear();
        edit->setText(text);
    }
    // The box takes keys, clicks and a close between the entries.
    for (int i = 1; i <= gStockCount && !closed_; ++i) {
        // Entries start at index 1. A code beginning with "000" is left out of the box.
        if (gStockCodes[size_t(i)].startsWith(QStringLiteral("000")))
            continue;
        // When the first item is added to an empty editable box, the box makes it current. The
        // typed text and caret are saved first and restored afterwards, and the index is reset to
        // -1.
        if (stockBox->count() == 0) {
            // The first entry would be chosen and written over the text.
            const QString typed = edit->text();
            const int caret = edit->cursorPosition();
            const QSignalBlocker block(stockBox);
            stockBox->addItem(stockListItem(i));
            stockBox->setCurrentIndex(-1);
            edit->setText(typed);
            edit->setCursorPosition(caret);
        } else {
            stockBox->addItem(stockListItem(i));
        }
        // Yielding for each entry keeps the window responsive through a long list. The loop ends
        // as soon as closed_ is set.
        rt::DoEvents();
    }
}

void MainWindow::resetMyWebButtons() {
    // Clears the definition and address of buttons 1 to kMyWebButtons and gives them their
    // numbered white faces back. Button 0 is left as it is.
    for (int n = 1; n <= kMyWebButtons; ++n) {
        gMyWebButtons[n] = MyWebButton{};
        gMyWebUrl[n].clear();
        QPushButton* b = userButtons[size_t(n)];
        b->setText(QString::number(n));
        b->setToolTip(QString());
        b->setStyleSheet(QStringLiteral("background: white"));
    }
}

void MainWindow::applyMyWebButtons() {
    for (int n = 1; n <= kMyWebButtons; ++n) {
        const MyWebButton& b = gMyWebButtons[n];
        if (!b.defined)
            continue;
        QPushButton* btn = userButtons[size_t(n)];
        btn->setText(b.caption);
        btn->setToolTip(b.tooltip);
        btn->setStyleSheet(QStringLiteral("background: %1").arg(rt::toQColor(b.back).name()));
    }
}

void MainWindow::refreshWatchLists() {
    watchListChooser->clear();
    // The hint is shown before the early return, so an unset gMePath leaves the chooser empty with
    // the hint visible.
    watchListHint->setVisible(true);
    if (gMePath.isEmpty())
        return;
    QDir me(gMePath);
    // Lists only files, sorted by name, and keeps those ending in ".me" in any case. The hint
    // stays visible when none are found.
    const QStringList files = me.entryList(QDir::Files, QDir::Name);
    for (const QString& f : files)
        if (f.endsWith(QStringLiteral(".me"), Qt::CaseInsensitive))
            watchListChooser->addItem(f);
    watchListHint->setVisible(watchListChooser->count() == 0);
}

void MainWindow::Combo1_KeyPress(int& keyAscii) {
    // Only Enter (13) acts. The key is passed by reference in event-handler style and is not
    // changed here.
    if (keyAscii != 13)
        return;
    QString text = stockBox->currentText();
    if (text.isEmpty())
        return;
    // enterDepth_ stays above 0 until the guard runs on any return. A currentIndexChanged raised
    // during the lookup therefore does not run the tool a second time.
    ++enterDepth_;
    const auto done = qScopeGuard([this] { --enterDepth_; });
    stockNamePopup().setTag(QStringLiteral("FORM1"));
    text = rt::trim(text);
    // A name that only one stock has comes back through the name popup as a
    // code while the lookup runs; that inner Enter has shown the stock.
    const int handOvers = handOvers_;
    const int16_t i = LookupStock(text);
    // A result of 0 is reported as an unknown stock only when no hand-over came in and the text
    // looks like a code. Any result of 0 or less returns without opening a page.
    if (i == 0 && handOvers_ == handOvers && looksLikeCode(text))
        rt::MsgBox(noSuchStockNotice(text));
    if (i <= 0 || handOvers_ != handOvers)
        return;
    // The box shows the stock's list line. cmdTool reads the code from the first six characters of
    // that line.
    stockBox->setEditText(stockListItem(i));
    cmdTool(curTool, true);
    rt::DoEvents();
    // The matching entry is selected only after the page has been asked for; selectEntryOf keeps
    // the text and raises no signal.
    selectEntryOf(gStockCodes[size_t(i)]);
}

void MainWindow::enterStock(const QString& text) {
    stockBox->setEditText(text);
    int k = 13;
    Combo1_KeyPress(k);
}

// The first entry whose first six characters equal code6 becomes current. If no entry matches, the
// box is left unchanged.
void MainWindow::selectEntryOf(const QString& code6) {
    for (int k = 0; k < stockBox->count(); ++k) {
        if (stockBox->itemText(k).left(6) == code6) {
            const QString text = stockBox->currentText();
            const QSignalBlocker block(stockBox);
            stockBox->setCurrentIndex(k);
            // setCurrentIndex writes the entry's text into the edit, so the text read before the
            // change is put back.
            stockBox->setEditText(text);
            return;
        }
        rt::DoEvents();
    }
}

void MainWindow::Combo1_Click() { cmdTool(curTool, true); }

// Choosing the index that is already current raises no currentIndexChanged, so the entry text is
// written and the tool is run directly. Any other index reaches Combo1_Click through the signal.
void MainWindow::selectIndex(int k) {
    if (k == stockBox->currentIndex()) {
        stockBox->setEditText(stockBox->itemText(k));
        Combo1_Click();
    } else {
        stockBox->setCurrentIndex(k);
    }
}

void MainWindow::openPage(const PageAddress& a, bool quietWhenUnset) {
    // An empty url with a missing key means the address setting is not filled in. Stock changes
    // pass quietWhenUnset as true, so stepping through stocks with such a tool shows no message
    // each time.
    if (a.url.isEmpty() && !a.missingKey.isEmpty()) {
        if (quietWhenUnset)
            return;
        rt::MsgBox(QStringLiteral("此網頁的網址尚未設定：%1 的 ").arg(rt::serverSettingsFileName()) + a.missingKey +
                       QStringLiteral("   "),
                   rt::vbExclamation);
        return;
    }
    QString url = a.url;
    rt::OpenWeb(url);
}

void MainWindow::cmdTool(int index, bool byStockChange) {
    // curTool is set first so that the next stock change runs the same tool again. clearsCurTool
    // then resets it to 0 for the tools that do not follow the stock.
    curTool = index;
    // The code is the first six characters of the box text with the spaces trimmed. It is also
    // stored in gCurCode for other windows.
    const QString code = rt::trim(stockBox->currentText().left(6));
    gCurCode = code;
    // Only tools 0 to 42 have a kind. User tools (80 + n) go straight to linkToolAddress.
    if (index >= 0 && index < kLinkTools) {
        if (clearsCurTool(index))
            curTool = 0;
        if (linkTool(index).kind == LinkTool::OwnChart) {
            try {
                chartLink().openOnItem(stockBox->currentText());
            } catch (const rt::Failure& e) {
                rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("Err"));
            }
            return;
        }
        if (linkTool(index).kind == LinkTool::Mail) {
            SendMail();
            return;
        }
    }
    openPage(linkToolAddress(index, code), byStockChange);
    webView->setFocus();
}

void MainWindow::cmdMyWeb_Click(int n) {
    // Button n runs link tool 80 + n, so button 3 runs tool 83. byStockChange is false here, so an
    // unset address is reported.
    if (n == 0) {
        showLinkButtonEditor();
        return;
    }
    curTool = kUserToolBase + n;
    cmdTool(kUserToolBase + n);
}

void MainWindow::cmdME_Click(int index) {
    const int count = stockBox->count();
    switch (index) {
    case 0:
        if (watchListChooser->isHidden()) {
            refreshWatchLists();
            watchListChooser->show();
            watchListChooser->raise();
            // Open for the keys too: the arrows choose, Enter takes, Esc closes.
            watchListChooser->setFocus(Qt::OtherFocusReason);
            if (!watchListChooser->currentItem() && watchListChooser->count() > 0)
                watchListChooser->setCurrentRow(0);
        } else {
            watchListChooser->hide();
        }
        return;
    // Refills the box with the whole stock list.
    case 1: fillStockBox(); return;
    case 2:
        // Up: from the first entry, or from none (-1), it wraps to the last. With 10 entries and
        // index 0 current, entry 9 is chosen.
        if (count > 0)
            selectIndex(stockBox->currentIndex() <= 0 ? count - 1 : stockBox->currentIndex() - 1);
        return;
    case 3:
        // Down: from the last entry, or from none, it wraps to entry 0.
        if (count > 0)
            selectIndex(stockBox->currentIndex() < 0 || stockBox->currentIndex() >= count - 1 ? 0 : stockBox->currentIndex() + 1);
        return;
    case 4: toolCommand([] { showToolWindow(ToolWindow::DataTran); }); return;
    case 5: toolCommand([] { showToolWindow(ToolWindow::DataGrp); }); return;
    case 6: chartCommand(); return;
    case 7: toolCommand([] { showToolWindow(ToolWindow::Over); }); return;
    case 8: toolCommand([] { showToolWindow(ToolWindow::Find); }); return;
    case 9: toolCommand([] { showToolWindow(ToolWindow::InfSet); }); return;
    case 10: toolCommand([] { showToolWindow(ToolWindow::Timer); }); return;
    case 11: toolCommand([] { showToolWindow(ToolWindow::Form2Set); }); return;
    case 12: toolCommand([] { rt::startCalculator(); }); return;
    default: return;
    }
}

void MainWindow::File1_Click(const QString& fileName) {
    // The chooser is hidden and the window allowed to repaint before the file is read.
    const QString path = gMePath + fileName;
    watchListChooser->hide();
    rt::DoEvents();
    QStringList lines;
    try {
        // A file of fewer than 4 bytes counts as empty. The stock box keeps its old list in that
        // case.
        if (rt::fileLength(path) < 4) {
            rt::MsgBox(QStringLiteral("此自選檔內無資料！   "), rt::vbExclamation, QStringLiteral("無資料"));
            return;
        }
        lines = rt::readTextLines(path);
    } catch (const rt::Failure& e) {
        // Removed or locked since the chooser listed it: the box stays as it was.
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("無資料"));
        return;
    }
    {
        // The box is refilled with signals blocked. Setting index 0 afterwards with signals live
        // opens the list's first stock in the current tool.
        const QSignalBlocker block(stockBox);
        stockBox->clear();
        for (const QString& line : lines)
            if (!line.isEmpty())
                stockBox->addItem(line);
        stockBox->setCurrentIndex(-1);
    }
    if (stockBox->count() > 0)
        stockBox->setCurrentIndex(0);
}

void MainWindow::mInfo_Click(int index) {
    switch (index) {
    case 0: openWindowCommand(ToolWindow::Over, QStringLiteral("行情表")); break;
    case 1: openWindowCommand(ToolWindow::Kind, QStringLiteral("類股比較")); break;
    case 2: toggleToolbar(); break;
    default: break;
    }
}

void MainWindow::m5NetWeb_Click(int item) { openPage(netMenuAddress(item)); }

void MainWindow::m8LR_Click(int index) {
    switch (index) {
    case 1: webView->goBack(); break;
    case 2: webView->goForward(); break;
    case 3: webView->stop(); break;
    case 4: webView->refresh(); break;
    // The home target follows the HOME setting in gHome.
    case 5: openPage(homeAddress(gHome)); break;
    case 6: zoomBy(-1); break;
    case 7: zoomBy(+1); break;
    default: break; // the two "│" items
    }
}

void MainWindow::zoomBy(int step) {
    // The step is taken from the browser's current level and clamped to 0..4, one level for each
    // of the five marks. A level of 4 plus 1 stays at 4.
    zoomLevel = std::clamp(webView->zoomLevel() + step, 0, 4);
    browserMenuItems[8]->setText(zoomMarks[zoomLevel]);
    webView->setZoomLevel(zoomLevel);
}

void MainWindow::chartCommand() {
    try {
        chartLink().openOnStockList();
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("Err"));
    }
}

void MainWindow::WebBrowser1_BeforeNavigate(const QString& url) {
    // gPageDone stays 0 while a page loads; DocumentComplete sets it to -1.
    gPageDone = 0;
    browserFrame->setTitle(QStringLiteral("網址:  ") + url);
}

void MainWindow::WebBrowser1_CommandStateChange() {
    browserMenuItems[1]->setEnabled(webView->canGoBack());
    browserMenuItems[2]->setEnabled(webView->canGoForward());
}

void MainWindow::WebBrowser1_DocumentComplete() {
    // The mark is put back after every page.
    browserMenuItems[8]->setText(zoomMarks[zoomLevel]);
    rt::DoEvents();
    gPageDone = -1;
    // No keystroke is sent anywhere: the page takes the focus only when the
    // main window is the active one and nothing in it holds the focus.
    if (isActiveWindow() && !focusWidget())
        webView->setFocus();
}

void MainWindow::placeBrowser(int topTwips, int heightTwips) {
    // The browser keeps 45 twips on each side: it sits at x = 45 and is 90 twips narrower than the
    // frame. Nothing is placed when the width or height is not positive, as in a very small
    // window.
    const int width = twips(browserFrame->width()) - 90;
    if (width > 0 && heightTwips > 0)
        rt::place(webView, 45, topTwips, width, heightTwips);
}

void MainWindow::layoutForSize() {
    // The toolbar is made 45 twips narrower than the browser width.
    const int bw = twips(browserFrame->width()) - 90;
    if (bw > 45)
        linkToolbar->resize(rt::toPixels(bw - 45), linkToolbar->height());
    const int f1h = twips(browserFrame->height()), barH = twips(linkToolbar->height());
    // Example: with a frame 9000 twips high and a toolbar 1110 high, the browser starts at 1350
    // and is 7590 high. Without the toolbar it starts at 210 and is 8760 high.
    if (!linkToolbar->isHidden())
        placeBrowser(barH + 240, f1h - barH - 300);
    else
        placeBrowser(210, f1h - 240);
}

void MainWindow::toggleToolbar() {
    // Shows the toolbar or hides it, then moves the browser to the space that is left. When the
    // toolbar is hidden, the watch-list chooser opened from it is hidden too.
    linkToolbar->setHidden(!linkToolbar->isHidden());
    const int f1h = twips(browserFrame->height()), barH = twips(linkToolbar->height());
    if (!linkToolbar->isHidden()) {
        placeBrowser(barH + 240, f1h - barH - 300);
    } else {
        placeBrowser(210, f1h - 270);
        watchListChooser->hide();
    }
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    layoutForSize();
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
    // Keys the watch-list chooser leaves: Esc closes it, Enter takes the
    // list chosen as a click does.
    if (watchListChooser->isVisible()) {
        if (e->key() == Qt::Key_Escape) {
            const bool hadFocus = watchListChooser->hasFocus();
            watchListChooser->hide();
            if (hadFocus)
                watchListButtons[0]->setFocus();
            return;
        }
        const QListWidgetItem* item = watchListChooser->currentItem();
        if (watchListChooser->hasFocus() && item && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            File1_Click(item->text());
            return;
        }
    }
    // A modifier alone is the start of the next key (the Shift of Shift+Tab),
    // no key of its own: the control that has the focus keeps it.
    if (focusWidget() && isModifierKey(e->key())) {
        QMainWindow::keyPressEvent(e);
        return;
    }
    // A key that reaches the window itself belongs in the stock box: the box
    // takes the focus and the key itself, and typing starts a new entry in
    // place of the old text ("2317" typed reads 2317).
    stockBox->setFocus();
    // Only printable text counts as typing, with no Ctrl, Alt or Meta held. Shift is allowed, so
    // capitals and shifted symbols start a new entry.
    const bool typed = !e->text().isEmpty() && e->text().at(0).isPrint() &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed && stockBox->lineEdit()) {
        stockBox->lineEdit()->selectAll();
        // The original event is accepted here, and a copy is sent to the box's editor. selectAll
        // runs first so that the key replaces the old text.
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
        QCoreApplication::sendEvent(stockBox->lineEdit(), &copy);
        e->accept();
        return;
    }
    // Other keys, such as arrows or function keys, go to QMainWindow after the focus has moved to
    // the box.
    QMainWindow::keyPressEvent(e);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    // Keeps the empty-list hint the same size as the chooser's viewport.
    if (watchListHint && watched == watchListChooser->viewport() && e->type() == QEvent::Resize)
        watchListHint->setGeometry(watchListChooser->viewport()->rect());
    if (e->type() == QEvent::MouseButtonPress) {
        // A click on the bare main frame shows or hides the toolbar; one on
        // the toolbar's own empty area does nothing.
        if (watched == linkToolbar)
            return true;
        if (watched == browserFrame) {
            toggleToolbar();
            return true;
        }
    }
    // Every other event goes through the base filter without being handled.
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Closing the main window ends the program at once; nothing is saved.
    // Before the main loop runs (start-up yields while it loads) exit()
    // reaches nothing: start-up and the program's entry look at closed_.
    e->accept();
    closed_ = true;
    QApplication::exit(0);
}

void MainWindow::showEvent(QShowEvent* e) {
    // A show the program asks for clears closed_, so a window shown again after a close can run
    // once more. A spontaneous show from the window system leaves the flag as it was.
    if (!e->spontaneous())
        closed_ = false;
    QMainWindow::showEvent(e);
}

MainWindow& mainWindow() {
    // The first call builds the window, and its constructor stores itself in gMainWindow. startUp
    // is not run here.
    if (!gMainWindow)
        new MainWindow;
    return *gMainWindow;
}

// True from the constructor until the registered window's destructor.
bool mainWindowExists() { return gMainWindow != nullptr; }
