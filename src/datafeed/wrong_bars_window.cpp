#include "datafeed/wrong_bars_window.h"
#include "core/globals.h"
#include "datafeed/code_maintenance.h"
#include "datafeed/maintenance_window.h"
#include "datafeed/wrong_bars.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/ui/graphics.h"
#include "runtime/ui/layout.h"
#include "runtime/number.h"
#include "runtime/ui/single_window.h"
#include "runtime/store_guard.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kTitle = QStringLiteral("錯誤處理");

} // namespace

WrongBarsWindow::WrongBarsWindow(QWidget* parent) : QWidget(parent) {
    setUpMaintenanceWindow(this, "frmDataErr", QStringLiteral("錯誤Ｋ線刪除"), 7260, 2535);

    // Left: the choices, the buttons and the progress; right: the
    // explanation, tall and wide enough for its lines without scrolling.
    Frame1 = rt::place(new QGroupBox(QStringLiteral("刪除選擇"), this), "Frame1", 120, 60, 3660, 1560);
    Label1 = rt::place(new QLabel(QStringLiteral("選擇刪除對象："), Frame1), "Label1", 120, 330, 1380, 300);
    Combo1 = rt::place(new QComboBox(Frame1), "Combo1", 1560, 300, 1500, 330);
    Combo1->addItems({QStringLiteral(" 日 線"), QStringLiteral(" 週 線"), QStringLiteral(" 月 線")});
    Label2 = rt::place(new QLabel(QStringLiteral("刪除筆數："), Frame1), "Label2", 120, 750, 1380, 300);
    Combo2 = rt::place(new QComboBox(Frame1), "Combo2", 1560, 720, 1500, 330);
    Combo2->addItem(QStringLiteral(" 1"));
    const QString prefix = QStringLiteral("( 目前此種線圖最後日期是：");
    const QString gap = QStringLiteral("                      ");
    Label3 = rt::place(new QLabel(prefix + gap + u')', Frame1), "Label3", 120, 1170, 3480, 300);
    // The date stands in the blank gap of Label3, wherever the font puts it.
    const QFontMetrics fm = Label3->fontMetrics();
    Label4 = rt::place(new QLabel(Frame1), "Label4", 120, 1170, 0, 300);
    Label4->setGeometry(Label3->x() + fm.horizontalAdvance(prefix), Label3->y(), fm.horizontalAdvance(gap),
                        Label3->height());
    Label4->setAlignment(Qt::AlignCenter);

    Frame2 = rt::place(new QGroupBox(QStringLiteral("說明"), this), "Frame2", 3900, 60, 3240, 2400);
    Text1 = rt::place(new QPlainTextEdit(Frame2), "Text1", 60, 240, 3120, 2100);
    Text1->setReadOnly(true);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setPlainText(QStringLiteral(" 1. 轉換後若發現收盤資料錯誤，\r\n"
                                       "     可將最後錯誤部分刪除。\r\n"
                                       " 2. 若其中漏轉某一日資料，將該\r\n"
                                       "     日後之資料全部刪除。\r\n"
                                       " 3. 週、月線非必要勿隨意刪除 !!\r\n"
                                       "刪除完後，重作轉換，日期切記\r\n"
                                       "須連貫！\r\n"));

    cmdDelGo = rt::place(new QPushButton(QStringLiteral("開始刪除"), this), "cmdDelGo", 360, 1740, 1320, 420);
    cmdExit = rt::place(new QPushButton(QStringLiteral("離開"), this), "cmdExit", 2220, 1740, 1320, 420);
    ProgressBar1 = rt::place(new QProgressBar(this), "ProgressBar1", 120, 2280, 3660, 180);
    ProgressBar1->setTextVisible(false);

    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this] { Combo1_Click(); });
    connect(cmdDelGo, &QPushButton::clicked, this, [this] { cmdDelGo_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    Form_Load();
}

void WrongBarsWindow::Form_Load() {
    Combo1->setCurrentIndex(0);
    Combo1_Click();
    Combo2->setCurrentIndex(0);
    ProgressBar1->setRange(0, std::max<int>(gStockCount, 1));
    ProgressBar1->setValue(0);
}

void WrongBarsWindow::Form_Activate() { cmdDelGo->setFocus(); }

bool WrongBarsWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(e);
}

void WrongBarsWindow::Combo1_Click() {
    BarRecord newest;
    try {
        newest = calendarNewest(Combo1->currentIndex() + 1);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, kTitle);
    }
    ref_ = newest;
    Label4->setText(barDateText(ref_));
}

void WrongBarsWindow::cmdDelGo_Click() {
    rt::StoreWriteGuard guard(windowTitle());
    if (refuseWhenBusy(guard, kTitle))
        return;
    if (rt::MsgBox(QStringLiteral("是否確定要刪除了？"), rt::vbQuestion | rt::vbYesNo, QStringLiteral("刪除確認")) != rt::vbYes)
        return;
    const int n = int(rt::Val(Combo2->currentText()));
    const int period = Combo1->currentIndex() + 1;
    ProgressBar1->setRange(0, std::max<int>(gStockCount, 1));
    const WrongBarRemoval done = removeWrongBars(period, ref_.key(), n, [this](int i) { ProgressBar1->setValue(i); });
    ProgressBar1->setValue(0);

    const QString count = QStringLiteral("共 %1 個線圖檔刪除了最後 %2 筆。").arg(done.changed()).arg(n);
    if (!done.failure.isEmpty()) {
        rt::MsgBox(QStringLiteral("%1：%2\r\n處理到此停止，").arg(done.failedCode, done.failure) + count,
                   rt::vbExclamation, kTitle);
    } else if (done.changed() == 0) {
        rt::MsgBox(QStringLiteral("沒有最後日期為 %1 的線圖，未刪除任何資料！  ").arg(barDateText(ref_)), rt::vbExclamation,
                   kTitle);
    } else {
        rt::MsgBox(QStringLiteral("刪 除 完 畢 ！      \r\n") + count, rt::vbInformation, kTitle);
    }
    cmdExit->setFocus();
}

void WrongBarsWindow::cmdExit_Click() { close(); }

WrongBarsWindow& wrongBarsWindow() { return rt::singleWindow<WrongBarsWindow>(); }
