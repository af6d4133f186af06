/*
 * Builds the window that drops wrong bars. The period box sets ref_ to the calendar stock's newest
 * bar of that period and shows its date in the blank gap of the date caption. The delete button
 * takes the store's write guard and asks for confirmation. It then runs removeWrongBars over every
 * stock with that date and the chosen count, and reports the changed files, the absence of any
 * match, or the failure that stopped it. Form_Load runs from the constructor, so ref_ is read
 * before any deletion can start.
 */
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
#include <QKeyEvent>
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
    choiceFrame = rt::place(new QGroupBox(QStringLiteral("刪除選擇"), this), "Frame1", 120, 60, 3660, 1560);
    periodCaption = rt::place(new QLabel(QStringLiteral("選擇刪除對象："), choiceFrame), "Label1", 120, 330, 1380, 300);
    periodBox = rt::place(new QComboBox(choiceFrame), "Combo1", 1560, 300, 1500, 330);
    // The item's index plus 1 is the period passed on: 1 day, 2 week, 3 month. The items must stay
    // in this order.
    periodBox->addItems({QStringLiteral(" 日 線"), QStringLiteral(" 週 線"), QStringLiteral(" 月 線")});
    countCaption = rt::place(new QLabel(QStringLiteral("刪除筆數："), choiceFrame), "Label2", 120, 750, 1380, 300);
    countBox = rt::place(new QComboBox(choiceFrame), "Combo2", 1560, 720, 1500, 330);
    // The count comes from this text through rt::Val, so " 1" gives n = 1.
    countBox->addItem(QStringLiteral(" 1"));
    const QString prefix = QStringLiteral("( 目前此種線圖最後日期是：");
    const QString gap = QStringLiteral("                      ");
    // The run of spaces keeps room inside the caption for dateLabel, which is laid over it.
    dateCaption = rt::place(new QLabel(prefix + gap + u')', choiceFrame), "Label3", 120, 1170, 3480, 300);
    // The date stands in the blank gap of dateCaption, wherever the font puts it.
    const QFontMetrics fm = dateCaption->fontMetrics();
    dateLabel = rt::place(new QLabel(choiceFrame), "Label4", 120, 1170, 0, 300);
    // Starting dateLabel where the prefix ends and making it as wide as the spaces puts the date
    // inside the parentheses, whatever the font's widths are.
    dateLabel->setGeometry(dateCaption->x() + fm.horizontalAdvance(prefix), dateCaption->y(), fm.horizontalAdvance(gap),
                        dateCaption->height());
    dateLabel->setAlignment(Qt::AlignCenter);

    noteFrame = rt::place(new QGroupBox(QStringLiteral("說明"), this), "Frame2", 3900, 60, 3240, 2400);
    noteText = rt::place(new QPlainTextEdit(noteFrame), "Text1", 60, 240, 3120, 2100);
    noteText->setReadOnly(true);
    noteText->setLineWrapMode(QPlainTextEdit::NoWrap);
    noteText->setPlainText(QStringLiteral(" 1. 轉換後若發現收盤資料錯誤，\r\n"
                                       "     可將最後錯誤部分刪除。\r\n"
                                       " 2. 若其中漏轉某一日資料，將該\r\n"
                                       "     日後之資料全部刪除。\r\n"
                                       " 3. 週、月線非必要勿隨意刪除 !!\r\n"
                                       "刪除完後，重作轉換，日期切記\r\n"
                                       "須連貫！\r\n"));

    deleteButton = rt::place(new QPushButton(QStringLiteral("開始刪除"), this), "cmdDelGo", 360, 1740, 1320, 420);
    exitButton = rt::place(new QPushButton(QStringLiteral("離開"), this), "cmdExit", 2220, 1740, 1320, 420);
    progress = rt::place(new QProgressBar(this), "ProgressBar1", 120, 2280, 3660, 180);
    progress->setTextVisible(false);

    // activated fires only on a user's choice, not on setCurrentIndex, so Form_Load calls
    // Combo1_Click itself.
    connect(periodBox, qOverload<int>(&QComboBox::activated), this, [this] { Combo1_Click(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { cmdDelGo_Click(); });
    connect(exitButton, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

    Form_Load();
}

void WrongBarsWindow::Form_Load() {
    periodBox->setCurrentIndex(0);
    Combo1_Click();
    countBox->setCurrentIndex(0);
    // A range of at least 0..1 keeps an empty stock table from giving QProgressBar its 0..0 busy
    // indicator.
    progress->setRange(0, std::max<int>(gStockCount, 1));
    progress->setValue(0);
}

void WrongBarsWindow::Form_Activate() { deleteButton->setFocus(); }

bool WrongBarsWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(e);
}

void WrongBarsWindow::keyPressEvent(QKeyEvent* e) {
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

void WrongBarsWindow::Combo1_Click() {
    BarRecord newest;
    // When reading fails, newest stays the blank record it was built as, and that blank becomes
    // the reference.
    try {
        newest = calendarNewest(periodBox->currentIndex() + 1);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, kTitle);
    }
    ref_ = newest;
    dateLabel->setText(barDateText(ref_));
}

void WrongBarsWindow::cmdDelGo_Click() {
    // The guard is taken before the question. The step returns when refuseWhenBusy refuses the
    // guard.
    rt::StoreWriteGuard guard(windowTitle());
    if (refuseWhenBusy(guard, kTitle))
        return;
    if (rt::MsgBox(QStringLiteral("是否確定要刪除了？"), rt::vbQuestion | rt::vbYesNo, QStringLiteral("刪除確認")) != rt::vbYes)
        return;
    const int n = int(rt::Val(countBox->currentText()));
    const int period = periodBox->currentIndex() + 1;
    // The range is taken again from the current size of the stock table.
    progress->setRange(0, std::max<int>(gStockCount, 1));
    // The reference is ref_ as the period box last read it. It is not read again here.
    const WrongBarRemoval done = removeWrongBars(period, ref_.key(), n, [this](int i) { progress->setValue(i); });
    progress->setValue(0);

    const QString count = QStringLiteral("共 %1 個線圖檔刪除了最後 %2 筆。").arg(done.changed()).arg(n);
    // A failure is reported first, together with the count, because the files changed before it
    // stay changed.
    if (!done.failure.isEmpty()) {
        rt::MsgBox(QStringLiteral("%1：%2\r\n處理到此停止，").arg(done.failedCode, done.failure) + count,
                   rt::vbExclamation, kTitle);
    } else if (done.changed() == 0) {
        rt::MsgBox(QStringLiteral("沒有最後日期為 %1 的線圖，未刪除任何資料！  ").arg(barDateText(ref_)), rt::vbExclamation,
                   kTitle);
    } else {
        rt::MsgBox(QStringLiteral("刪 除 完 畢 ！      \r\n") + count, rt::vbInformation, kTitle);
    }
    exitButton->setFocus();
}

void WrongBarsWindow::cmdExit_Click() { close(); }

WrongBarsWindow& wrongBarsWindow() { return rt::singleWindow<WrongBarsWindow>(); }
