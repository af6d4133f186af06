/*
 * Edits the user's link-button definitions kept in MyWeb.ini. The window lists the file's lines
 * and offers buttons to open the file in a text editor, reload it, edit a line and delete a line.
 * Reloading, editing, deleting and closing all end in save(), which resets the main window's user
 * buttons and writes the lines longer than kShortLine back to the file. save() then parses each
 * line with parseMyWebLine, stores the good lines in gMyWebButtons and gMyWebUrl, and has the main
 * window apply them. Only one editor is open at a time, tracked by a guarded pointer.
 */
#include "mainwin/Form1O.h"
#include "core/paths.h"
#include "mainwin/Form1.h"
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
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {
// Becomes null once the editor deletes itself on close, so that showMyWebEditor builds a new one.
QPointer<Form1O> gEditor;
// The editor keeps only lines longer than this.
constexpr int kShortLine = 10;
} // namespace

MyWebLine parseMyWebLine(const QString& line) {
    MyWebLine out;
    const QStringList f = line.split(u',');
    // The fields are number, caption, colour, tooltip and URL; any other count returns the default
    // result.
    if (f.size() != 5)
        return out;
    // The number rounds half to even, so "2.5" gives 2 and "3.5" gives 4, and it must then lie
    // within 1..kMyWebButtons.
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
    out.result = MyWebLine::Applied;
    out.number = int(n);
    out.button.defined = true;
    out.button.caption = f[1];
    out.button.tooltip = f[3];
    out.url = f[4];
    return out;
}

QString myWebDeleteQuestion(const QString& line) {
    // The search starts at index 8. Example: for "12,A,4,tip,url" it finds the comma at 10 and
    // asks about "12,A,4,tip".
    const qsizetype comma = line.indexOf(u',', 8);
    return (comma < 0 ? line : line.left(comma)) + QStringLiteral(" → 確定要刪除嗎？   ");
}

QString Form1O::path() { return iniFile(QStringLiteral("MyWeb.ini")); }

Form1O::Form1O(QWidget* parent) : QWidget(parent) {
    // The window is deleted when it closes, which nulls gEditor.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Form1O"));
    setWindowTitle(QStringLiteral("我的網頁工具列 ( INI\\MyWeb.ini )"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(rt::toPixels(10545), rt::toPixels(6345));

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setStyleSheet(QStringLiteral("color: blue; background: white"));
    rt::place(List1, 120, 120, 10200, 3600);
    // A double click does the same as the edit button (index 4).
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { Command1_Click(4); });

    const QString help[4] = {
        QStringLiteral("1. 格式：按鈕編號(1~30),簡稱(1個字),按鈕底色(1~15),按鈕提示文字, 網址(若有股票代號請以 4個 *  取替)"),
        QStringLiteral("2. 顏色：1.藍 2.綠 3.青藍 4.紅 5.紫紅 6.黃 7.淺灰 8.灰 9.淡藍 10.淡綠 11.淡青藍 12.淡紅 13.淡紫紅 14.淡黃 15.白"),
        QStringLiteral("3.範例：") + myWebSampleLine(),
        QStringLiteral("4. 請點 [記事本編輯] 新增或修改，記事本存檔後須點 [重新載入] 才生效。 MyWeb.ini 可複製到別台電腦使用，節省重設時間。"),
    };
    for (int i = 0; i < 4; ++i) {
        Label1[size_t(i)] = new QLabel(help[i], this);
        rt::place(Label1[size_t(i)], 120, 3800 + i * 330, 10200, 300);
    }
    Label1[3]->setStyleSheet(QStringLiteral("color: red"));

    const char* const captions[6] = {"離開", "記事本編輯", "重新載入", "立即套用", "修 改", "刪 除"};
    // Each button's x position in twips, by index; all six buttons share the row at y = 5280.
    const int x[6] = {8820, 120, 1740, 6840, 3360, 4980};
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        rt::place(b, x[i], 5280, 1500, 480);
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        Command1[size_t(i)] = b;
    }
    // Index 3 stays hidden, and Command1_Click ignores it.
    Command1[3]->hide();

    if (QScreen* scr = QGuiApplication::primaryScreen())
        move(scr->availableGeometry().center() - rect().center());
}

void Form1O::loadList() {
    List1->clear();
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
    // Lines of 10 characters or fewer are not listed, so save() does not write them back either.
    for (const QString& l : lines)
        if (l.size() > kShortLine)
            List1->addItem(l);
    if (List1->count() == 0) {
        rt::MsgBox(QStringLiteral("您尚未設定自定工具列，可參考說明自行編輯修改！   "), rt::vbExclamation,
                   QStringLiteral("No Data"));
        List1->addItem(myWebSampleLine());
    }
}

void Form1O::Form_Load() {
    // The window is shown before loading, so a message from loadList appears over it.
    show();
    loadList();
}

bool Form1O::hasSelection() {
    // Needs both a current row and a selected item; otherwise the user is told and nothing
    // happens.
    if (List1->currentRow() >= 0 && List1->currentItem() && List1->currentItem()->isSelected())
        return true;
    rt::MsgBox(QStringLiteral("請先點選要處理的資料！   "), rt::vbExclamation, QStringLiteral("未選資料"));
    return false;
}

void Form1O::Command1_Click(int index) {
    switch (index) {
    case 0: close(); return;
    case 1:
        // The text editor gets a file to open even before the first save.
        if (!rt::fileExists(path())) {
            try {
                rt::writeTextLines(path(), {});
            } catch (const rt::Failure&) {
                // reported below: the editor cannot open it either
            }
        }
        if (!rt::fileExists(path()) || !rt::openPath(path()))
            rt::MsgBox(QStringLiteral("無法開啟文字編輯程式：") + path() + QStringLiteral("   "), rt::vbExclamation);
        return;
    case 2:
        // Reloading then saving applies the file's current definitions to the main window's
        // buttons.
        loadList();
        save();
        return;
    case 4: {
        if (!hasSelection())
            return;
        QListWidgetItem* item = List1->currentItem();
        const QString answer = rt::InputBox(QStringLiteral("請依照格式修改，各欄位間須以逗號 ( , ) 分隔   "),
                                            QStringLiteral("修改"), item->text());
        // An answer of 10 characters or fewer, including the empty text of a cancelled box, leaves
        // the line as it was.
        if (answer.size() > kShortLine)
            item->setText(answer.trimmed());
        save();
        return;
    }
    case 5: {
        if (!hasSelection())
            return;
        const int row = List1->currentRow();
        if (rt::MsgBox(myWebDeleteQuestion(List1->item(row)->text()), rt::vbYesNo | rt::vbQuestion,
                       QStringLiteral("刪除確認")) == rt::vbYes)
            delete List1->takeItem(row);
        // This runs whether or not the line was deleted.
        save();
        return;
    }
    default: return; // "立即套用" is never shown
    }
}

void Form1O::save() {
    Form1& main = form1();
    main.resetMyWebButtons();

    QStringList lines;
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->text().size() > kShortLine)
            lines << List1->item(i)->text();
    try {
        // A failed write is reported, but the parsing below still runs, so the buttons reflect the
        // list even when the file does not.
        rt::writeTextLines(path(), lines);
    } catch (const rt::Failure& e) {
        rt::MsgBox(QStringLiteral("MyWeb.ini 無法存檔，修改未儲存：") + e.description() + QStringLiteral("   "),
                   rt::vbExclamation, QStringLiteral("存檔失敗"));
    }

    for (int i = 0; i < List1->count(); ++i) {
        const QString line = List1->item(i)->text();
        const MyWebLine l = parseMyWebLine(line);
        switch (l.result) {
        case MyWebLine::Applied:
            // When two lines share a number, the later one wins.
            gMyWebButtons[l.number] = l.button;
            gMyWebUrl[l.number] = l.url;
            break;
        case MyWebLine::NumberOutOfRange:
            // Selects the faulty line so the user can find it.
            List1->setCurrentRow(i);
            rt::MsgBox(QStringLiteral("編號最大只能到：") + QString::number(kMyWebButtons), rt::vbExclamation,
                       QStringLiteral("編號超出範圍"));
            break;
        case MyWebLine::BadFormat:
            rt::MsgBox(line + QStringLiteral(" ->格式有誤，請確認！  "), rt::vbExclamation, QStringLiteral("資料有誤"));
            break;
        }
    }
    main.applyMyWebButtons();
}

void Form1O::closeEvent(QCloseEvent* e) {
    // Every close saves, including the one made by the leave button through close().
    save();
    e->accept();
}

void showMyWebEditor() {
    // An open editor is brought forward instead of a second one being made.
    if (gEditor) {
        gEditor->raise();
        gEditor->activateWindow();
        return;
    }
    gEditor = new Form1O;
    gEditor->Form_Load();
}

Form1O* myWebEditor() { return gEditor.data(); }
