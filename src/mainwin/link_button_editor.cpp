/*
 * Lets the user edit the lines of MyWeb.ini in a list and turns them into the main window's user
 * link buttons. The file is read into the list when the editor opens and on reload. Each edit,
 * delete, reload and close goes through save, which writes the list back, resets the buttons,
 * fills them from each line that parseMyWebLine accepts and asks the main window to apply them.
 * Lines of ten characters or fewer are dropped both when read and when written. Only one editor is
 * open at a time: gEditor tracks it and reads null once the window, deleted on close, is gone.
 */
#include "mainwin/link_button_editor.h"
#include "core/paths.h"
#include "mainwin/main_window.h"
#include "mainwin/links.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/ui/graphics.h"
#include "runtime/number.h"
#include "runtime/ui/shell.h"
#include "runtime/text.h"
#include "runtime/ui/layout.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {
// The editor deletes itself on close and this guarded pointer then reads null, so
// showLinkButtonEditor makes a new one instead of using a dead window.
QPointer<LinkButtonEditor> gEditor;
// The editor keeps only lines longer than this.
constexpr int kShortLine = 10;
} // namespace

// A line must split into exactly five comma fields: number, caption, colour, tooltip, address. Any
// other count, or a colour the palette rejects, leaves the result BadFormat with number 0. An
// address that holds a comma therefore makes the whole line unusable.
MyWebLine parseMyWebLine(const QString& line) {
    MyWebLine out;
    const QStringList f = line.split(u',');
    if (f.size() != 5)
        return out;
    // The number is rounded before the range check. A value outside 1..kMyWebButtons, zero
    // included, gives NumberOutOfRange before the colour is looked at.
    const double n = rt::roundHalfEven(rt::Val(f[0]));
    if (n < 1 || n > kMyWebButtons) {
        out.result = MyWebLine::NumberOutOfRange;
        return out;
    }
    try {
        // A colour outside the palette makes the line unusable, like a
        // wrong field count; the line itself stays in the file.
        out.button.back = rt::QBColor(rt::wholeNumber(f[2]));
    } catch (const rt::Failure&) {
        return out;
    }
    // Caption, tooltip and address are kept as written, spaces included. The address keeps its
    // **** marks for linkToolAddress to fill later.
    out.result = MyWebLine::Applied;
    out.number = int(n);
    out.button.defined = true;
    out.button.caption = f[1];
    out.button.tooltip = f[3];
    out.url = f[4];
    return out;
}

QString myWebDeleteQuestion(const QString& line) {
    // The search starts at index 8, past the short number, caption and colour fields. For
    // "12,走,3,當日走勢,..." the next comma is at index 11, so the question shows "12,走,3,當日走勢".
    const qsizetype comma = line.indexOf(u',', 8);
    return (comma < 0 ? line : line.left(comma)) + QStringLiteral(" → 確定要刪除嗎？   ");
}

QString LinkButtonEditor::path() { return iniFile(QStringLiteral("MyWeb.ini")); }

// Builds a fixed-size window with its controls but leaves the list empty. Form_Load fills it from
// the file after the window is shown.
LinkButtonEditor::LinkButtonEditor(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Form1O"));
    setWindowTitle(QStringLiteral("我的網頁工具列 ( INI\\MyWeb.ini )"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(rt::toPixels(10545), rt::toPixels(6345));

    lineList = new QListWidget(this);
    lineList->setObjectName(QStringLiteral("List1"));
    lineList->setStyleSheet(QStringLiteral("color: blue; background: white"));
    rt::place(lineList, 120, 120, 10200, 3600);
    // A double click on a line works like the edit button (index 4).
    connect(lineList, &QListWidget::itemDoubleClicked, this, [this] { Command1_Click(4); });

    // The third help line shows the sample from myWebSampleLine, which is built from the server
    // settings at the moment the editor is made.
    const QString help[4] = {
        QStringLiteral("1. 格式：按鈕編號(1~30),簡稱(1個字),按鈕底色(1~15),按鈕提示文字, 網址(若有股票代號請以 4個 *  取替)"),
        QStringLiteral("2. 顏色：1.藍 2.綠 3.青藍 4.紅 5.紫紅 6.黃 7.淺灰 8.灰 9.淡藍 10.淡綠 11.淡青藍 12.淡紅 13.淡紫紅 14.淡黃 15.白"),
        QStringLiteral("3.範例：") + myWebSampleLine(),
        QStringLiteral("4. 請點 [記事本編輯] 新增或修改，記事本存檔後須點 [重新載入] 才生效。 MyWeb.ini 可複製到別台電腦使用，節省重設時間。"),
    };
    for (int i = 0; i < 4; ++i) {
        helpLabels[size_t(i)] = new QLabel(help[i], this);
        rt::place(helpLabels[size_t(i)], 120, 3800 + i * 330, 10200, 300);
        helpLabels[size_t(i)]->setObjectName(QStringLiteral("Label1_%1").arg(i));
    }
    helpLabels[3]->setStyleSheet(QStringLiteral("color: red"));

    const char* const captions[6] = {"離開", "記事本編輯", "重新載入", "立即套用", "修 改", "刪 除"};
    const int x[6] = {8820, 120, 1740, 6840, 3360, 4980};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        rt::place(b, x[i], 5280, 1500, 480);
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        buttons[size_t(i)] = b;
    }
    // Button 3 exists so the button indices match Command1_Click, but it stays hidden. Its index
    // falls to the default case.
    buttons[3]->hide();

    // Centres the window in the primary screen's free area. Without a screen the window keeps its
    // default place.
    if (QScreen* scr = QGuiApplication::primaryScreen())
        move(scr->availableGeometry().center() - rect().center());
}

// Clears the list first, so a reload replaces it rather than adding to it. A missing file leaves
// the list empty with no message; an unreadable one is reported and also leaves it empty.
void LinkButtonEditor::loadList() {
    lineList->clear();
    const QString file = path();
    if (!rt::fileExists(file))
        return;
    QStringList lines;
    try {
        lines = rt::readTextLines(file);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("MyWeb.ini"));
        return;
    }
    for (const QString& l : lines)
        if (l.size() > kShortLine)
            lineList->addItem(l);
    // An existing file with no long line gets the sample line, so the user has one to copy. The
    // next save writes that line into the file.
    if (lineList->count() == 0) {
        rt::MsgBox(QStringLiteral("您尚未設定自定工具列，可參考說明自行編輯修改！   "), rt::vbExclamation,
                   QStringLiteral("No Data"));
        lineList->addItem(myWebSampleLine());
    }
}

// Shows the window before loading, so any message loadList raises appears over the editor.
void LinkButtonEditor::Form_Load() {
    show();
    loadList();
}

// Needs a current row whose item is also selected; otherwise it warns the user and returns false.
bool LinkButtonEditor::hasSelection() {
    if (lineList->currentRow() >= 0 && lineList->currentItem() && lineList->currentItem()->isSelected())
        return true;
    rt::MsgBox(QStringLiteral("請先點選要處理的資料！   "), rt::vbExclamation, QStringLiteral("未選資料"));
    return false;
}

void LinkButtonEditor::Command1_Click(int index) {
    switch (index) {
    case 0: close(); return;
    // Creates an empty file first when none exists, so the text editor has something to open. A
    // failed write is left for openPath to report.
    case 1:
        // The text editor gets a file to open even before the first save.
        if (!rt::fileExists(path())) {
            try {
                rt::writeTextLines(path(), {});
            } catch (const rt::Failure&) {
                // reported below: the editor cannot open it either
            }
        }
        // openPath tells why when the file cannot be made or opened.
        rt::openPath(path());
        return;
    // Reload, then save: the file's lines are read, written back without short lines and applied
    // to the buttons. This is how edits made in the text editor take effect.
    case 2:
        loadList();
        save();
        return;
    case 4: {
        if (!hasSelection())
            return;
        QListWidgetItem* item = lineList->currentItem();
        const QString answer = rt::InputBox(QStringLiteral("請依照格式修改，各欄位間須以逗號 ( , ) 分隔   "),
                                            QStringLiteral("修改"), item->text());
        // A cancelled or short answer (ten characters or fewer) leaves the line as it was. The
        // save still runs and reapplies the buttons.
        if (answer.size() > kShortLine)
            item->setText(answer.trimmed());
        save();
        return;
    }
    case 5: {
        if (!hasSelection())
            return;
        const int row = lineList->currentRow();
        if (rt::MsgBox(myWebDeleteQuestion(lineList->item(row)->text()), rt::vbYesNo | rt::vbQuestion,
                       QStringLiteral("刪除確認")) == rt::vbYes)
            delete lineList->takeItem(row);
        // Saves whether or not the user confirmed the delete.
        save();
        return;
    }
    default: return; // "立即套用" is never shown
    }
}

// Order matters here. The buttons are reset before any line is applied, so a button whose line was
// removed ends undefined, and a later line with the same number overwrites an earlier one. The
// file is written before parsing, so lines with errors stay in it.
void LinkButtonEditor::save() {
    MainWindow& main = mainWindow();
    main.resetMyWebButtons();

    QStringList lines;
    for (int i = 0; i < lineList->count(); ++i)
        if (lineList->item(i)->text().size() > kShortLine)
            lines << lineList->item(i)->text();
    try {
        rt::writeTextLines(path(), lines);
    } catch (const rt::Failure& e) {
        rt::MsgBox(QStringLiteral("MyWeb.ini 無法存檔，修改未儲存：") + e.description() + QStringLiteral("   "),
                   rt::vbExclamation, QStringLiteral("存檔失敗"));
    }

    // Each item is parsed again, including lines the write kept but parseMyWebLine rejects. Every
    // rejected line raises its own message.
    for (int i = 0; i < lineList->count(); ++i) {
        const QString line = lineList->item(i)->text();
        const MyWebLine l = parseMyWebLine(line);
        switch (l.result) {
        case MyWebLine::Applied:
            gMyWebButtons[l.number] = l.button;
            gMyWebUrl[l.number] = l.url;
            break;
        case MyWebLine::NumberOutOfRange:
            // Selects the offending line so the user sees which one to change.
            lineList->setCurrentRow(i);
            rt::MsgBox(QStringLiteral("編號最大只能到：") + QString::number(kMyWebButtons), rt::vbExclamation,
                       QStringLiteral("編號超出範圍"));
            break;
        case MyWebLine::BadFormat:
            rt::MsgBox(line + QStringLiteral(" ->格式有誤，請確認！  "), rt::vbExclamation, QStringLiteral("資料有誤"));
            break;
        }
    }
    // Runs once after all lines, even when the write failed, so the buttons follow the list and
    // not the file.
    main.applyMyWebButtons();
}

// Every close saves, so leaving the editor by any route applies the list to the buttons.
void LinkButtonEditor::closeEvent(QCloseEvent* e) {
    save();
    e->accept();
}

void LinkButtonEditor::keyPressEvent(QKeyEvent* e) {
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

// A second call brings the open editor forward instead of making another, so the list as it stands
// is kept.
void showLinkButtonEditor() {
    if (gEditor) {
        gEditor->raise();
        gEditor->activateWindow();
        return;
    }
    gEditor = new LinkButtonEditor;
    gEditor->Form_Load();
}

LinkButtonEditor* linkButtonEditor() { return gEditor.data(); }
