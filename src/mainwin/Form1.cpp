/*
 * Builds the main window's widgets in code, giving positions in twips converted to pixels, and
 * registers the window as the single instance that form1() returns. Pressing Enter in the stock
 * box and receiving a code from the name popup both run the same lookup in Combo1_KeyPress.
 * startUp is meant to run after construction: it sets the mode and colours, shows the window, sets
 * up folders, loads the stock table and settings, and then fills the stock box and the watch-list
 * chooser. The constructor publishes callbacks for other windows, and the destructor clears them
 * again.
 */
#include "mainwin/Form1.h"
#include "chartwin/Form2Key.h"
#include "core/app_hooks.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "mainwin/browser.h"
#include "mainwin/items.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/graphics.h"
#include "runtime/number.h"
#include "runtime/server_settings.h"
#include "runtime/text.h"
#include "runtime/yield.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QScreen>

namespace {
// Set by the constructor and cleared by the destructor; form1() creates a window only while it is
// null.
Form1* gForm1 = nullptr;
int px(double twips) { return rt::toPixels(twips); }
} // namespace

QString stockItemText(int index) {
    // The code is followed directly by the right-trimmed name; selectEntryOf later matches an
    // entry on its first six characters.
    return gStockCodes[size_t(index)] + rt::rtrim(gStockNames[size_t(index)]);
}

QString Form1::designedCaption() {
    return QStringLiteral("Lunvara股票管理  v1.00 Beta  2023-3-22  (資料僅供參考，正確性自行求證)");
}

Form1::Form1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(designedCaption());
    setStyleSheet(QStringLiteral("QMainWindow { background: palette(tooltip-base); color: blue; }"));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAutoFillBackground(true);
    setCentralWidget(Frame1);

    Frame2 = new QFrame(Frame1);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(px(48), px(192), px(14000), px(1110));

    // Link buttons in three rows of the toolbar, user buttons below them.
    for (int i = 0; i < 43; ++i) {
        auto* b = new QPushButton(QString::number(i), Frame2);
        b->setObjectName(QStringLiteral("cmdInf_%1").arg(i));
        // The buttons are laid out 22 to a row. Example: i = 25 is column 3 of row 1, at x = 30 +
        // 1800 = 1830 and y = 390 twips.
        b->setGeometry(px(30 + (i % 22) * 600), px(30 + (i / 22) * 360), px(600), px(330));
        cmdInf[size_t(i)] = b;
    }
    for (int i = 0; i <= 30; ++i) {
        auto* b = new QPushButton(i == 0 ? QStringLiteral("我") : QString::number(i), Frame2);
        b->setObjectName(QStringLiteral("cmdMyWeb_%1").arg(i));
        b->setToolTip(i == 0 ? QStringLiteral("自定我的網頁按鈕") : QStringLiteral("自定按鈕"));
        b->setStyleSheet(QStringLiteral("background: white"));
        // All 31 of these buttons share a single row at y = 750; button 0 is the one for the
        // user's own page.
        b->setGeometry(px(30 + i * 360), px(750), px(360), px(330));
        cmdMyWeb[size_t(i)] = b;
    }
    static const char* const meFaces[13] = {"自", "全", "▲", "▼", "日", "資", "K", "行", "選", "群", "測", "設", "計"};
    for (int i = 0; i < 13; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(meFaces[i]), Frame2);
        b->setObjectName(QStringLiteral("cmdME_%1").arg(i));
        // Indexes 0..6 sit at y = 750, and 7..12 sit one row higher at y = 390. Example: i = 8 is
        // column 1 at y = 390.
        b->setGeometry(px(11300 + (i % 7) * 360), px(750 - (i / 7) * 360), px(360), px(330));
        cmdME[size_t(i)] = b;
    }
    Combo1 = new QComboBox(Frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setGeometry(px(13300), px(30), px(2400), px(330));
    // Passes 13, the only key code that Combo1_KeyPress acts on.
    connect(Combo1->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        int k = 13;
        Combo1_KeyPress(k);
    });

    WebBrowser1 = createEmbeddedBrowser(Frame1);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(px(9228), px(900), px(3876), px(6210));
    File1->setStyleSheet(QStringLiteral("color: red; background: rgb(192,192,192)"));
    File1->hide();

    gForm1 = this;
    setNamePopup(&form2Key());
    // The code is written into the box first, so the lookup reads it as if it had been typed; the
    // bool argument is ignored.
    setStockBoxReceiver(QStringLiteral("FORM1"), [this](const QString& code, bool) {
        Combo1->setEditText(code);
        int k = 13;
        Combo1_KeyPress(k);
    });
    gRefillMainStockBox = [this] { fillStockBox(); };
}

Form1::~Form1() {
    // Cleared so that no other window calls back into a destroyed Form1.
    setStockBoxReceiver(QStringLiteral("FORM1"), nullptr);
    gRefillMainStockBox = nullptr;
    if (gForm1 == this)
        gForm1 = nullptr;
}

void Form1::startUp(const QString& commandLine) {
    try {
        // 1. The switch "KZQ", anywhere and in any case.
        gAltMode = 0;
        // This is a case-insensitive substring test, so "-kzq" and "xKzQy" both switch the mode
        // on.
        if (commandLine.toUpper().contains(QStringLiteral("KZQ"))) {
            gAltMode = -1;
            setWindowTitle(windowTitle() + QStringLiteral("  KZQ"));
        }
        // 2. Main frame colour; the stock box right of the last link button.
        QPalette pal = Frame1->palette();
        pal.setColor(QPalette::Window, QColor(238, 231, 219));
        Frame1->setPalette(pal);
        const QPushButton* last = cmdInf[42];
        // This depends on cmdInf[42] having been placed by the constructor; the box goes 90 twips
        // past that button's right edge.
        Combo1->move(last->x() + last->width() + px(90), Combo1->y());
        // 3. Zoom marks (the market names are constants).
        static const char* const marks[5] = {"▂", "▄", "▆", "▇", "█"};
        for (int i = 0; i < 5; ++i)
            zoomMarks[i] = QString::fromUtf8(marks[i]);
        // 4. On screen before anything is loaded.
        // The whole screen first: without a window manager nothing maximises.
        if (QScreen* scr = screen())
            setGeometry(scr->availableGeometry());
        showMaximized();
        // Lets the window paint before the slow loading steps begin.
        rt::DoEvents();
        // 5, 6. Folders.
        SetPaths(programFolder());
        CreateWorkFolders();
        rt::loadServerSettings(gIniPath);
        // 7, 8. Stock table and settings report their own failures.
        LoadStockList();
        LoadSettings();
        applyMyWebButtons();
        // 9, 10.
        gPanelType = 1;
        gBarsShown = 0;
        const QString kbars = iniFile(QStringLiteral("K-BarS.ini"));
        // The first line of K-BarS.ini sets the bar count. A missing or empty file, or a value of
        // 0, falls back to min(180, gMaxBars); for example, a gMaxBars of 120 gives 120.
        if (rt::fileLength(kbars) > 0) {
            const QStringList lines = rt::readTextLines(kbars);
            if (!lines.isEmpty())
                gBarsShown = rt::toInt16(rt::Val(lines[0]));
        }
        if (gBarsShown == 0)
            gBarsShown = std::min<int16_t>(180, gMaxBars);
        // 11. The news page, with the browser's own dialogs silenced.
        WebBrowser1->setSilent(true);
        const QString host = rt::serverSetting(QStringLiteral("WEBHOST"));
        // With no host set, a blank page is shown instead of host + "NEW.htm".
        WebBrowser1->navigate(host.isEmpty() ? QStringLiteral("about:blank") : host + QStringLiteral("NEW.htm"));
        // 12, 13.
        fillStockBox();
        refreshWatchLists();
    } catch (const rt::Failure& e) {
        // A failure at any step skips all the steps after it and is reported in a single box.
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("ErrLoad"));
    }
}

void Form1::fillStockBox() {
    Combo1->clear();
    for (int i = 1; i <= gStockCount; ++i) {
        // Codes starting with "000" are left out of the box.
        if (gStockCodes[size_t(i)].startsWith(QStringLiteral("000")))
            continue;
        Combo1->addItem(stockItemText(i));
    }
    // An index of -1 leaves no entry selected and the edit text empty.
    Combo1->setCurrentIndex(-1);
}

void Form1::applyMyWebButtons() {
    // Only buttons 1..kMyWebButtons are touched; an undefined entry leaves its button as it is.
    for (int n = 1; n <= kMyWebButtons; ++n) {
        const MyWebButton& b = gMyWebButtons[n];
        if (!b.defined)
            continue;
        QPushButton* btn = cmdMyWeb[size_t(n)];
        btn->setText(b.caption);
        btn->setToolTip(b.tooltip);
        btn->setStyleSheet(QStringLiteral("background: %1").arg(rt::toQColor(b.back).name()));
    }
}

void Form1::refreshWatchLists() {
    File1->clear();
    if (gMePath.isEmpty())
        return;
    QDir me(gMePath);
    // Listed in name order; only files whose names end in ".me", in any case, are kept.
    const QStringList files = me.entryList(QDir::Files, QDir::Name);
    for (const QString& f : files)
        if (f.endsWith(QStringLiteral(".me"), Qt::CaseInsensitive))
            File1->addItem(f);
}

void Form1::Combo1_KeyPress(int& keyAscii) {
    if (keyAscii != 13)
        return;
    QString text = Combo1->currentText();
    if (text.isEmpty())
        return;
    // The tag is set before the lookup, even when the lookup then finds nothing.
    form2Key().setTag(QStringLiteral("FORM1"));
    text = rt::trim(text);
    const int16_t i = LookupStock(text);
    // A result of 0 or below means no stock matched; the box keeps what was typed.
    if (i <= 0)
        return;
    Combo1->setEditText(stockItemText(i));
    if (cmdInf_Click)
        cmdInf_Click(curTool);
    // Lets the tool's page start before the box is touched again.
    rt::DoEvents();
    selectEntryOf(gStockCodes[size_t(i)]);
}

void Form1::selectEntryOf(const QString& code6) {
    for (int k = 0; k < Combo1->count(); ++k) {
        if (Combo1->itemText(k).left(6) == code6) {
            const QString text = Combo1->currentText();
            // Signals are blocked so that selecting the entry triggers no handler, and the text
            // shown before the selection is put back.
            const QSignalBlocker block(Combo1);
            Combo1->setCurrentIndex(k);
            Combo1->setEditText(text);
            return;
        }
    }
}

void Form1::layoutForSize() {
    const int tpp = int(rt::twipsPerPixel());
    // The work is done in twips. Example: at 15 twips per pixel, a Frame1 1000 px wide is 15000
    // twips, so bw = 14910 and the toolbar gets 14865.
    const int f1w = Frame1->width() * tpp, f1h = Frame1->height() * tpp;
    const int bw = f1w - 90;
    if (bw > 45)
        Frame2->resize(px(bw - 45), Frame2->height());
    const int barH = Frame2->height() * tpp;
    // With the toolbar shown, the browser starts 240 twips below it; with the toolbar hidden, it
    // starts at 210.
    const int top = !Frame2->isHidden() ? barH + 240 : 210;
    const int h = !Frame2->isHidden() ? f1h - barH - 300 : f1h - 240;
    // The browser is left in place when the frame is too small to give it a positive size.
    if (bw > 0 && h > 0)
        WebBrowser1->setGeometry(px(45), px(top), px(bw), px(h));
}

void Form1::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    layoutForSize();
}

void Form1::closeEvent(QCloseEvent* e) {
    // Closing the main window ends the program at once; nothing is saved.
    e->accept();
    // Ends the event loop for the whole program, whatever other windows are open.
    QApplication::exit(0);
}

Form1& form1() {
    // The constructor stores the new window in gForm1; it has no parent.
    if (!gForm1)
        new Form1;
    return *gForm1;
}

bool form1Exists() { return gForm1 != nullptr; }
