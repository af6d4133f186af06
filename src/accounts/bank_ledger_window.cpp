/*
 * Shows one account's bank rows and lets the user post a deposit, a withdrawal or a balance reset.
 * A single instance is reached through bankLedgerWindow(), and openOn() points it at an account.
 * The window then follows that account's changed signal to reload the grid and balance, and its
 * closed signal to close itself. chooseAction() enables the entry row for an action. Enter moves
 * from the date box to the amount box and then to the OK button, and post() checks both boxes
 * before handing the row to the account. A successful post disables the entry again.
 */
#include "accounts/bank_ledger_window.h"

#include "accounts/account.h"
#include "accounts/table_model.h"
#include "runtime/dates.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/format.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/single_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Converts twips at 15 per pixel; for example, 8200 twips becomes 546 px.
int px(int twips) { return twips / 15; }
// Indexed by the action number 0–2, in step with kPrompts and the captions in the constructor.
const char* const kColours[] = {"#ff0000", "#0000ff", "#008000"}; // bright red, bright blue, green
const char* const kPrompts[] = {"存入金額", "支出金額", "重設餘額為"};
} // namespace

BankLedgerWindow::BankLedgerWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form3Bnk"));
    setWindowTitle(QStringLiteral("銀行帳戶"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    auto* root = new QVBoxLayout(this);

    topFrame = new QGroupBox(this);
    auto* top = new QHBoxLayout(topFrame);
    top->addWidget(new QLabel(QStringLiteral("目前結餘："), topFrame));
    balanceLabel = new QLabel(topFrame);
    balanceLabel->setObjectName(QStringLiteral("lblBal"));
    balanceLabel->setFrameShape(QFrame::Box);
    balanceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    balanceLabel->setMinimumWidth(120);
    top->addWidget(balanceLabel);
    const char* const captions[] = {"存　款", "提　款", "重設餘額"};
    for (int k = 0; k < 3; ++k) {
        actionButtons[k] = new QPushButton(QString::fromUtf8(captions[k]), topFrame);
        actionButtons[k]->setObjectName(QStringLiteral("actionButton%1").arg(k));
        // k is captured by value, so each button passes its own action number.
        connect(actionButtons[k], &QPushButton::clicked, this, [this, k] { chooseAction(k); });
        top->addWidget(actionButtons[k]);
    }
    exitButton = new QPushButton(QStringLiteral("離　開"), topFrame);
    exitButton->setObjectName(QStringLiteral("exitButton"));
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    top->addWidget(exitButton);
    root->addWidget(topFrame);

    entryFrame = new QGroupBox(this);
    auto* entry = new QVBoxLayout(entryFrame);
    auto* row = new QHBoxLayout;
    actionLabel = new QLabel(entryFrame);
    QFont big = actionLabel->font();
    big.setPointSize(big.pointSize() + 6);
    actionLabel->setFont(big);
    actionLabel->setMinimumWidth(110);
    row->addWidget(actionLabel);
    row->addWidget(new QLabel(QStringLiteral("日期："), entryFrame));
    dateBox = new QLineEdit(entryFrame);
    dateBox->setObjectName(QStringLiteral("dateBox"));
    // The filter intercepts Enter in both boxes; see eventFilter.
    dateBox->installEventFilter(this);
    row->addWidget(dateBox);
    amountLabel = new QLabel(QStringLiteral("金額："), entryFrame);
    row->addWidget(amountLabel);
    amountBox = new QLineEdit(entryFrame);
    amountBox->setObjectName(QStringLiteral("amountBox"));
    amountBox->installEventFilter(this);
    row->addWidget(amountBox);
    okButton = new QPushButton(QStringLiteral("確  定"), entryFrame);
    okButton->setObjectName(QStringLiteral("okButton"));
    connect(okButton, &QPushButton::clicked, this, &BankLedgerWindow::post);
    row->addWidget(okButton);
    cancelButton = new QPushButton(QStringLiteral("取  消"), entryFrame);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, [this] { setEnable(false); });
    row->addWidget(cancelButton);
    entry->addLayout(row);
    entry->addWidget(new QLabel(
        QStringLiteral("( 日期格式例：920801，存提款請輸入存提金額，重設餘額請輸入正確餘額 )"), entryFrame));
    root->addWidget(entryFrame);

    auto* lower = new QGroupBox(QStringLiteral("帳戶明細"), this);
    auto* lowerLayout = new QVBoxLayout(lower);
    grid = acc::makeGrid("ledgerGrid", lower, model);
    lowerLayout->addWidget(grid);
    root->addWidget(lower, 1);
    // Sized in twips, then centred on the primary screen's available area.
    resize(px(8200), px(6400));
    if (const QScreen* scr = QGuiApplication::primaryScreen())
        move(scr->availableGeometry().center() - rect().center());
    // Starts with the entry row disabled, so nothing can be posted until an action is chosen.
    setEnable(false);
}

void BankLedgerWindow::openOn(std::shared_ptr<acc::Account> account) {
    // Drops the previous account's signal connections, so that its changes or closing no longer
    // reach this window.
    if (account_)
        disconnect(account_.get(), nullptr, this, nullptr);
    account_ = std::move(account);
    // `account` must not be null; its name is read straight away.
    topFrame->setTitle(account_->name());
    connect(account_.get(), &acc::Account::changed, this, &BankLedgerWindow::refresh);
    // Closing the account closes the ledger, and closeEvent then releases the account.
    connect(account_.get(), &acc::Account::closed, this, &QWidget::close);
    setEnable(false);
    refresh();
}

void BankLedgerWindow::refresh() {
    // The slot can fire after the account has closed; nothing is shown then.
    if (!account_ || !account_->isOpen())
        return;
    try {
        model->setTable(account_->bank());
        const int widths[] = {800, 1400, 900, 900, 1000, 1200, 300, 500};
        // Fixed widths first, then each column is widened to fit its text.
        for (int c = 0; c < 8; ++c)
            grid->setColumnWidth(c, px(widths[c]));
        rt::widenColumnsToText(grid);
        // Selects the last row so the newest entry is in view.
        if (model->rowCount() > 0)
            grid->setCurrentIndex(model->index(model->rowCount() - 1, 0));
        balanceLabel->setText(rt::Format(account_->balance(), u"###,###,##0"));
    } catch (const rt::Failure& e) {
        // Shown rather than thrown, because refresh runs from a signal.
        acc::showNotice(acc::errorNotice(e.description()));
    }
}

QString BankLedgerWindow::balanceText() const { return balanceLabel->text(); }

void BankLedgerWindow::setEnable(bool on) {
    entryFrame->setEnabled(on);
    // Disabling also wipes the prompt, colours and typed text, and moves focus to the exit button
    // so a stray Enter cannot post.
    if (!on) {
        actionLabel->clear();
        amountLabel->setText(QStringLiteral("金額："));
        amountLabel->setStyleSheet({});
        dateBox->clear();
        amountBox->clear();
        exitButton->setFocus();
    }
}

void BankLedgerWindow::chooseAction(int k) {
    setEnable(true);
    action_ = k;
    const QString colour = QString::fromLatin1(kColours[k]);
    actionLabel->setText(actionButtons[k]->text());
    actionLabel->setStyleSheet(QStringLiteral("color:") + colour);
    amountLabel->setText(QString::fromUtf8(kPrompts[k]) + QStringLiteral("："));
    amountLabel->setStyleSheet(QStringLiteral("color:") + colour);
    // The date box is prefilled with today's ROC year (Gregorian year − 1911), with the cursor at
    // its end so only the rest of the date needs typing.
    yearPrefix_ = acc::rocYear(rt::today());
    dateBox->setText(yearPrefix_);
    dateBox->setFocus();
    dateBox->setCursorPosition(int(dateBox->text().size()));
}

void BankLedgerWindow::post() {
    // The amount is checked before the date, so an amount error takes focus first.
    const acc::AmountCheck amount = acc::checkBankAmount(amountBox->text());
    if (amount.refusal) {
        acc::showNotice(*amount.refusal);
        amountBox->setFocus();
        return;
    }
    // If the user typed a whole date after the prefilled year (e.g. prefix "92" then "920801"
    // gives "92920801"), the prefix is dropped before checking.
    const acc::DateCheck date = acc::checkRocDate(acc::dateAfterPresetYear(dateBox->text().trimmed(), yearPrefix_));
    if (date.error != acc::DateError::None) {
        acc::showNotice(acc::dateNotice(date.error));
        dateBox->setFocus();
        return;
    }
    try {
        if (!account_ || !account_->isOpen())
            rt::raise(acc::ErrEngine, QStringLiteral("帳戶未開啟"));
        // Posting goes through the account, whose changed signal then refreshes the grid and
        // balance.
        account_->addBankRow(acc::BankAction(action_), date.date, amount.amount);
    } catch (const rt::Failure& e) {
        // An amount or balance beyond 32 bits gets its own notice; any other failure shows its
        // description. The entry stays open for correction in both cases.
        acc::showNotice(e.number() == acc::ErrAmountRange ? acc::amountRangeNotice() : acc::errorNotice(e.description()));
        return;
    }
    // The entry is closed only after a successful post.
    setEnable(false);
}

bool BankLedgerWindow::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == dateBox) {
                // Normalises the box in place so the user sees the date as it will be checked.
                // Only the length is tested here; post() does the full check.
                dateBox->setText(acc::dateAfterPresetYear(dateBox->text().trimmed(), yearPrefix_));
                if (dateBox->text().size() == 6 || dateBox->text().size() == 7)
                    amountBox->setFocus();
                else
                    rt::MsgBox(QStringLiteral("日期格式須全部為數字，例：920815！    "), rt::vbExclamation,
                               QStringLiteral("日期錯誤"));
            } else if (o == amountBox) {
                rt::passFocus(okButton); // framed, so that the next Enter is seen to post
            }
            // Enter is consumed in both boxes, so it never reaches a default button on its own.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void BankLedgerWindow::closeEvent(QCloseEvent* e) {
    // The window object outlives each showing, so it lets go of the account and empties the grid
    // when closed; the next openOn starts clean.
    if (account_)
        disconnect(account_.get(), nullptr, this, nullptr);
    account_.reset();
    model->setTable({});
    QWidget::closeEvent(e);
}

void BankLedgerWindow::keyPressEvent(QKeyEvent* e) {
    // Escape closes the window; every other key goes to the default handling.
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

// Every call returns the same window.
BankLedgerWindow& bankLedgerWindow() { return rt::singleWindow<BankLedgerWindow>(); }
