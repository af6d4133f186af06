/*
 * Runs the account-book window: the account list with its settings, bank balance and default
 * account on the left, a trade entry below it, and a trade query with two grids on the right.
 * Opening an account takes a shared handle from acc::Account::open and connects its changed and
 * closed notices; closeAccount disconnects and drops it, and the entry frame and its buttons are
 * enabled only while one is open. The entry boxes and the TradeEntry held in entry_ are kept in
 * step: syncFromBoxes runs before each entry step and syncToBoxes after it. The event filter on
 * the boxes drives Enter and arrow-key movement, the help text and the check made when focus
 * leaves the price or ratio box. start runs once, on the first showing, and opens the default
 * account.
 */
#include "accounts/account_book_window.h"

#include "accounts/account.h"
#include "accounts/bank_ledger_window.h"
#include "accounts/holdings_window.h"
#include "accounts/table_model.h"
#include "core/stocklist.h"
#include "runtime/dates.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/shell.h"
#include "runtime/ui/single_window.h"

#include <QApplication>
#include <QScopeGuard>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using acc::TradeEntry;

namespace {

// Shared by requireAccount and runQuery, the two places that refuse work while no account is open.
const QString kNotOpen = QStringLiteral("請先點選要處理的帳戶，再點 [開啟帳戶] ！    ");

// Only the failure's description reaches the notice; its error number is not shown.
void showError(const rt::Failure& e) { acc::showNotice(acc::errorNotice(e.description())); }

// The focus left a box for another control of the window, not for a
// message box or a menu that opened over it (whose own check would repeat
// the one that opened it).
bool movesWithinWindow(Qt::FocusReason r) {
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

// The account list follows the arrow keys as it follows a click: a key that
// cannot move on (the only account, or the first or last one reached)
// chooses the account it stands on, which the list showed as current but
// not chosen.
class AccountList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // The base class moves the current item first, so the check below sees where the key left it;
    // with one account, Down leaves that item current but unselected, and it is selected here.
    void keyPressEvent(QKeyEvent* e) override {
        QListWidget::keyPressEvent(e);
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // ClearAndSelect makes the item current and the only selected one, which the buttons
            // need: they refuse an item that is current but not selected.
            if (QListWidgetItem* it = currentItem(); it && !it->isSelected())
                setCurrentItem(it, QItemSelectionModel::ClearAndSelect);
            break;
        default: break;
        }
    }
};

// A push button owned by `parent`, carrying the given object name.
QPushButton* button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// The build methods fetch the columns by index from the root layout: item 0 is the left column and
// item 1 the right, so the two addLayout calls must stay in this order.
AccountBookWindow::AccountBookWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form3"));
    // Closing ends the window: the next showing starts afresh, with no
    // account open until the default one opens again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("交易記錄 -> 尚未完工！"));
    // Minimize and close buttons only: the title bar offers no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left);
    auto* right = new QVBoxLayout;
    // Stretch 1 gives the right column, with the trade grids, all the width the left one does not
    // need.
    root->addLayout(right, 1);
    setLayout(root);
    // buildAccountSide and buildEntry both append to the left column, so their call order sets
    // which frame sits on top.
    buildAccountSide();
    buildEntry();
    buildTrades();
    // As large as the layout wants, within the screen, also a small one.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    // boundedTo takes the smaller of each side: a 1920×1080 screen keeps 1280×820, while one whose
    // available height less the frame allowance is 700 gets 1280×700.
    QSize size(1280, 820);
    if (const QScreen* scr = QGuiApplication::primaryScreen())
        size = size.boundedTo(scr->availableGeometry().size() - rt::frameAllowance());
    resize(size);
}

// Hands the window back through rt::releaseSingleWindow when it is destroyed, as closeEvent also
// does.
AccountBookWindow::~AccountBookWindow() { rt::releaseSingleWindow(this); }

void AccountBookWindow::buildAccountSide() {
    // Relies on the constructor having added the left column as the root's first item.
    auto* left = static_cast<QBoxLayout*>(layout()->itemAt(0)->layout());
    auto* choice = new QGroupBox(QStringLiteral("帳戶選擇"), this);
    auto* cl = new QGridLayout(choice);
    cl->addWidget(new QLabel(QStringLiteral("點選要處理的帳戶"), choice), 0, 0, 1, 2);
    accountList = new AccountList(choice);
    accountList->setObjectName(QStringLiteral("accountList"));
    // accountNames already returns the names sorted; sorting keeps the list ordered whatever is
    // added later.
    accountList->setSortingEnabled(true);
    cl->addWidget(accountList, 1, 0, 5, 1);
    openButton = button(QStringLiteral("開啟帳戶"), "openButton", choice);
    newButton = button(QStringLiteral("新增帳戶"), "newButton", choice);
    removeButton = button(QStringLiteral("刪除帳戶"), "removeButton", choice);
    setDefaultButton = button(QStringLiteral("設為預設"), "setDefaultButton", choice);
    clearDefaultButton = button(QStringLiteral("取消預設"), "clearDefaultButton", choice);
    // Row 0 holds the label, so the five buttons fill rows 1 to 5, beside the list that spans
    // those rows.
    int r = 1;
    for (QPushButton* b : {openButton, newButton, removeButton, setDefaultButton, clearDefaultButton})
        cl->addWidget(b, r++, 1);
    // The two account frames side by side leave the column's height to the
    // trade entry, whose boxes and help need it on a small screen.
    auto* frames = new QHBoxLayout;
    frames->addWidget(choice, 1);
    left->addLayout(frames);

    auto* data = new QGroupBox(QStringLiteral("帳戶資料"), this);
    auto* dl = new QGridLayout(data);
    // Index-aligned with accountBoxes 0 to 5 and with the settings row: name, fee rate, tax rate,
    // margin rate, short rate and short fee rate, the order storeSettings writes them in.
    const char* const captions[] = {"帳戶名稱：", "手續費率：", "證交稅率：", "融資利率：", "融券利率：", "融券手續費率："};
    const char* const units[] = {"", "/ 千", "/ 千", "％", "％", "/ 千"};
    for (int k = 0; k < 6; ++k) {
        accountLabels[k] = new QLabel(QString::fromUtf8(captions[k]), data);
        accountBoxes[k] = new QLineEdit(data);
        accountBoxes[k]->setObjectName(QStringLiteral("accountBox%1").arg(k));
        // Enter, Up and Down in these boxes are handled by eventFilter, which moves along boxes 0
        // to 5 and then to the save button.
        accountBoxes[k]->installEventFilter(this);
        // A rate needs a few digits; the name a few more characters.
        accountBoxes[k]->setMinimumWidth(accountBoxes[k]->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
        dl->addWidget(accountLabels[k], k, 0);
        dl->addWidget(accountBoxes[k], k, 1);
        dl->addWidget(new QLabel(QString::fromUtf8(units[k]), data), k, 2);
    }
    saveButton = button(QStringLiteral("資料存檔"), "saveButton", data);
    bankButton2 = button(QStringLiteral("銀行帳戶"), "bankButton2", data);
    calculatorButton = button(QStringLiteral("計算機"), "calculatorButton", data);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {saveButton, bankButton2, calculatorButton})
        row->addWidget(b);
    dl->addLayout(row, 6, 0, 1, 3);
    frames->addWidget(data);

    auto* open = new QGridLayout;
    // Box 6 holds the name of the open account: requireAccount, runQuery and deleteSelectedAccount
    // read it, and clearAcc and saveSettings treat it with the other boxes of the array.
    accountBoxes[6] = new QLineEdit(this);
    accountBoxes[6]->setObjectName(QStringLiteral("openAccountBox"));
    accountBoxes[6]->setReadOnly(true);
    accountBoxes[6]->installEventFilter(this);
    open->addWidget(new QLabel(QStringLiteral("開啟帳戶："), this), 0, 0);
    open->addWidget(accountBoxes[6], 0, 1);
    balanceBox = new QLineEdit(this);
    balanceBox->setObjectName(QStringLiteral("balanceBox"));
    balanceBox->setReadOnly(true);
    balanceBox->setAlignment(Qt::AlignRight);
    open->addWidget(new QLabel(QStringLiteral("銀行餘額："), this), 1, 0);
    open->addWidget(balanceBox, 1, 1);
    // The lower-row bank button and bankButton2 in the settings frame both open the ledger;
    // postTrade moves the focus here on an overdraft.
    bankButton = button(QStringLiteral("銀行帳戶"), "bankButton", this);
    open->addWidget(bankButton, 1, 2);
    exitButton = button(QStringLiteral("離 開"), "exitButton", this);
    open->addWidget(exitButton, 0, 2);
    open->setColumnStretch(1, 1);
    left->addLayout(open);

    connect(openButton, &QPushButton::clicked, this, &AccountBookWindow::openSelectedAccount);
    connect(newButton, &QPushButton::clicked, this, &AccountBookWindow::prepareNewAccount);
    connect(removeButton, &QPushButton::clicked, this, &AccountBookWindow::deleteSelectedAccount);
    connect(saveButton, &QPushButton::clicked, this, &AccountBookWindow::saveSettings);
    connect(setDefaultButton, &QPushButton::clicked, this, &AccountBookWindow::setDefaultAccount);
    connect(clearDefaultButton, &QPushButton::clicked, this, &AccountBookWindow::clearDefaultAccount);
    connect(bankButton, &QPushButton::clicked, this, &AccountBookWindow::showBankLedger);
    connect(bankButton2, &QPushButton::clicked, this, &AccountBookWindow::showBankLedger);
    connect(calculatorButton, &QPushButton::clicked, this, &AccountBookWindow::startCalculator);
    // Closing runs closeEvent, and WA_DeleteOnClose then destroys the window.
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
}

void AccountBookWindow::buildEntry() {
    auto* left = static_cast<QBoxLayout*>(layout()->itemAt(0)->layout());
    auto* outer = new QGroupBox(QStringLiteral("交易輸入"), this);
    auto* outerRows = new QVBoxLayout(outer);
    auto* ol = new QHBoxLayout;
    outerRows->addLayout(ol, 1);
    entryFrame = new QGroupBox(outer);
    // Disabled until an account opens; openSelectedAccount enables it and showNoAccount disables
    // it again.
    entryFrame->setEnabled(false);
    auto* el = new QGridLayout(entryFrame);
    // captions[k] is read for every box below TradeEntry::kBoxes, so the array must have at least
    // that many entries.
    const char* const captions[] = {"交易日期：", "股票代號：", "交易種類：", "股(張)數：", "單　　價：",
                                    "成　　數：", "手續",       "稅",         "收付"};
    for (int k = 0; k < TradeEntry::kBoxes; ++k) {
        entryBoxes[k] = new QLineEdit(entryFrame);
        entryBoxes[k]->setObjectName(QStringLiteral("entryBox%1").arg(k));
        entryBoxes[k]->installEventFilter(this);
        // Boxes from Fee on are computed results: right-aligned, read-only and never given the
        // focus by a click into them as text to edit.
        entryBoxes[k]->setAlignment(k >= TradeEntry::Fee ? Qt::AlignRight : Qt::AlignCenter);
        if (k >= TradeEntry::Fee) {
            entryBoxes[k]->setReadOnly(true);
            // Grey like a locked box, with dark text on any colour scheme.
            entryBoxes[k]->setStyleSheet(QStringLiteral("background:#d4d0c8; color:#000000"));
        }
        el->addWidget(new QLabel(QString::fromUtf8(captions[k]), entryFrame), k, 0);
        el->addWidget(entryBoxes[k], k, 1);
    }
    // Hidden until syncToBoxes shows it according to entry_.ratioShown.
    entryBoxes[TradeEntry::Ratio]->hide();
    weekdayLabel = new QLabel(entryFrame);
    weekdayLabel->setObjectName(QStringLiteral("weekdayLabel"));
    stockNameLabel = new QLabel(entryFrame);
    stockNameLabel->setObjectName(QStringLiteral("stockNameLabel"));
    typeNameLabel = new QLabel(entryFrame);
    typeNameLabel->setObjectName(QStringLiteral("typeNameLabel"));
    el->addWidget(weekdayLabel, 0, 2);
    el->addWidget(stockNameLabel, 1, 2);
    el->addWidget(typeNameLabel, 2, 2);
    // Rows keep their height; the space left stays below them.
    el->setRowStretch(TradeEntry::kBoxes, 1);
    ol->addWidget(entryFrame);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("說明："), outer));
    helpBox = new QPlainTextEdit(outer);
    helpBox->setObjectName(QStringLiteral("helpBox"));
    helpBox->setReadOnly(true);
    helpBox->setMinimumWidth(220);
    // The longest help text shows whole: a line per row, no scrolling.
    helpBox->setMinimumHeight(helpBox->fontMetrics().lineSpacing() * 12 + 12);
    side->addWidget(helpBox, 1);
    ol->addLayout(side, 1);
    // The buttons in a row under the boxes and the help.
    auto* buttons = new QHBoxLayout;
    postButton = button(QStringLiteral("新增記錄"), "postButton", outer);
    deleteTradeButton = button(QStringLiteral("刪除記錄"), "deleteTradeButton", outer);
    clearButton = button(QStringLiteral("重新輸入"), "clearButton", outer);
    for (QPushButton* b : {postButton, deleteTradeButton, clearButton}) {
        // Posting, deleting and clearing wait for an open account like the entry frame.
        b->setEnabled(false);
        buttons->addWidget(b);
    }
    outerRows->addLayout(buttons);
    left->addWidget(outer, 1);

    connect(postButton, &QPushButton::clicked, this, &AccountBookWindow::postTrade);
    connect(deleteTradeButton, &QPushButton::clicked, this, &AccountBookWindow::deleteTrade);
    connect(clearButton, &QPushButton::clicked, this, &AccountBookWindow::clearEntry);
}

void AccountBookWindow::buildTrades() {
    auto* right = static_cast<QBoxLayout*>(layout()->itemAt(1)->layout());
    auto* frame = new QGroupBox(QStringLiteral("交易記錄"), this);
    auto* fl = new QVBoxLayout(frame);
    auto* q1 = new QHBoxLayout;
    q1->addWidget(new QLabel(QStringLiteral("查詢日期："), frame));
    auto* dateGroup = new QButtonGroup(frame);
    // Options 0 to 3 are passed to acc::queryRangeStart by index; option 4 is the custom range
    // read from the two day boxes.
    const char* const options[] = {"全部日期", "近60日", "近30日", "本月", "自訂："};
    for (int k = 0; k < 5; ++k) {
        dateOptions[k] = new QRadioButton(QString::fromUtf8(options[k]), frame);
        dateOptions[k]->setObjectName(QStringLiteral("dateOption%1").arg(k));
        dateGroup->addButton(dateOptions[k]);
        q1->addWidget(dateOptions[k]);
    }
    dateOptions[0]->setChecked(true);
    // dayBoxes[0] is the first day of the custom range and dayBoxes[1] the last; the "～" label
    // sits between them.
    for (int k = 0; k < 2; ++k) {
        dayBoxes[k] = new QLineEdit(frame);
        dayBoxes[k]->setObjectName(QStringLiteral("dayBox%1").arg(k));
        dayBoxes[k]->setMaximumWidth(80);
        // Room for eight digits plus padding, yet never wider than 80 pixels.
        dayBoxes[k]->setMinimumWidth(dayBoxes[k]->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
        dayBoxes[k]->installEventFilter(this);
        q1->addWidget(dayBoxes[k]);
        if (k == 0)
            q1->addWidget(new QLabel(QStringLiteral("～"), frame));
    }
    q1->addStretch();
    fl->addLayout(q1);
    auto* q2 = new QHBoxLayout;
    q2->addWidget(new QLabel(QStringLiteral("查詢股票："), frame));
    auto* stockGroup = new QButtonGroup(frame);
    allStocksOption = new QRadioButton(QStringLiteral("全部股票"), frame);
    allStocksOption->setObjectName(QStringLiteral("allStocksOption"));
    codeOption = new QRadioButton(QStringLiteral("股票代號："), frame);
    codeOption->setObjectName(QStringLiteral("codeOption"));
    stockGroup->addButton(allStocksOption);
    stockGroup->addButton(codeOption);
    allStocksOption->setChecked(true);
    codeBox = new QLineEdit(frame);
    codeBox->setObjectName(QStringLiteral("codeBox"));
    codeBox->setMaximumWidth(80);
    codeBox->setMinimumWidth(codeBox->fontMetrics().horizontalAdvance(QStringLiteral("00000WW")) + 12);
    codeBox->installEventFilter(this);
    queryButton = button(QStringLiteral("查詢"), "queryButton", frame);
    countLabel = new QLabel(frame);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    countLabel->setMinimumWidth(60);
    holdingsButton = button(QStringLiteral("庫存股票"), "holdingsButton", frame);
    printButton = button(QStringLiteral("列印"), "printButton", frame);
    // Spelled out as a list of QWidget pointers because radio buttons, a line edit and a button
    // have no common type for a braced list.
    for (QWidget* w : std::initializer_list<QWidget*>{allStocksOption, codeOption, codeBox, queryButton})
        q2->addWidget(w);
    q2->addWidget(new QLabel(QStringLiteral("資料數："), frame));
    q2->addWidget(countLabel);
    q2->addStretch();
    q2->addWidget(holdingsButton);
    q2->addWidget(printButton);
    fl->addLayout(q2);
    tradeGrid = acc::makeGrid("tradeGrid", frame, tradeModel);
    fl->addWidget(tradeGrid, 3);
    // The smaller grid below the trades; printBank fills it with bank rows.
    bankGrid = acc::makeGrid("bankGrid", frame, bankModel);
    fl->addWidget(bankGrid, 1);
    right->addWidget(frame);

    connect(queryButton, &QPushButton::clicked, this, &AccountBookWindow::runQuery);
    connect(holdingsButton, &QPushButton::clicked, this, &AccountBookWindow::showHoldings);
    connect(printButton, &QPushButton::clicked, this, &AccountBookWindow::printBank);
    // Choosing the code option puts the cursor in its box, ready to type.
    connect(codeOption, &QRadioButton::clicked, codeBox, [this] { codeBox->setFocus(); });
}

// started_ keeps start to the first showing; because the window is deleted on close, the next
// window object starts again.
void AccountBookWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!started_) {
        started_ = true;
        start();
    }
}

void AccountBookWindow::start() {
    // Set here as well, so that a direct call to start is not repeated by the first showEvent.
    started_ = true;
    try {
        // The entry's date box starts with this year prefix, and clearInput puts the cursor after
        // it so only the rest is typed.
        yearPrefix_ = acc::rocYear(rt::today());
        entryBoxes[TradeEntry::Date]->setText(yearPrefix_);
        fillAccountList();
        helpBox->setPlainText(acc::helpText(6));
        const std::optional<QString> name = acc::readDefaultAccount();
        // No default file: the window opens with nothing chosen.
        if (!name)
            return;
        // Matched exactly and with case; a default naming an account whose file is gone, or
        // differing in case, is removed without a message.
        const QList<QListWidgetItem*> hits = accountList->findItems(*name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (hits.isEmpty()) {
            acc::removeDefaultAccount();
            return;
        }
        // Made current so that openSelectedAccount, which works on the current item, opens it; its
        // own failures are caught there.
        accountList->setCurrentItem(hits.first());
        openSelectedAccount();
    } catch (const rt::Failure& e) {
        showError(e);
    }
}

// Rebuilds the list from the folder; afterwards nothing is current or selected unless `select`
// names an account, so the buttons that need a chosen account refuse until the user picks one.
void AccountBookWindow::fillAccountList(const QString& select) {
    accountList->clear();
    accountList->addItems(acc::accountNames());
    accountList->setCurrentRow(-1);
    accountList->clearSelection();
    if (!select.isEmpty())
        for (QListWidgetItem* it : accountList->findItems(select, Qt::MatchExactly | Qt::MatchCaseSensitive))
            accountList->setCurrentItem(it);
}

// Only this window's reference is dropped; another window sharing the handle keeps it alive.
// Disconnecting first keeps a later changed() or closed() from that handle away from this window.
void AccountBookWindow::closeAccount() {
    if (account_)
        disconnect(account_.get(), nullptr, this, nullptr);
    account_.reset();
}

// Clears all seven boxes, the open-account name included, so requireAccount refuses afterwards.
void AccountBookWindow::clearAcc() {
    for (QLineEdit* b : accountBoxes)
        b->clear();
    balanceBox->clear();
    accountList->setCurrentRow(-1);
    accountList->clearSelection();
}

// Connected to the account's changed notice; with no open handle it does nothing, and a balance
// that cannot be read is shown as a notice.
void AccountBookWindow::showBalance() {
    if (!account_ || !account_->isOpen())
        return;
    try {
        balanceBox->setText(rt::Format(account_->balance(), u"###,###,##0"));
    } catch (const rt::Failure& e) {
        showError(e);
    }
}

void AccountBookWindow::openSelectedAccount() {
    QListWidgetItem* item = accountList->currentItem();
    // The current item must also be selected: arrow keys can leave an item current without
    // selecting it.
    if (!item || !item->isSelected()) {
        rt::MsgBox(QStringLiteral("請先點選要處理之帳戶，再點 [開啟帳戶]！    "), rt::vbExclamation,
                   QStringLiteral("未選擇帳戶"));
        return;
    }
    const QString name = item->text();
    // A listed name whose file vanished since the list was filled is refused before any handle is
    // opened.
    if (!rt::fileExists(acc::accountPath(name))) {
        rt::MsgBox(QStringLiteral("找不到資料庫檔案！    "), rt::vbCritical, QStringLiteral("開啟錯誤"));
        return;
    }
    // Shown before the open; the catch below clears it again when the open fails.
    accountBoxes[6]->setText(name);
    // Account::open returns the same handle when this account is already open under exactly this
    // name, so disconnecting first keeps the connections below from being made twice.
    closeAccount();
    try {
        account_ = acc::Account::open(name);
        connect(account_.get(), &acc::Account::changed, this, &AccountBookWindow::showBalance);
        // Renaming or deleting the account from any window closes the handle through closeFile;
        // this window then drops it and clears the name and balance, while the grids keep their
        // rows.
        connect(account_.get(), &acc::Account::closed, this, [this] {
            closeAccount();
            accountBoxes[6]->clear();
            balanceBox->clear();
        });
        // balance raises when the last bank row's balance is no number, which ends the open in the
        // catch below.
        balanceBox->setText(rt::Format(account_->balance(), u"###,###,##0"));
        const std::vector<QVariant> s = account_->settings();
        // settings pads the row to six values, so positions 0 to 5 always exist; a null value
        // shows as an empty box.
        for (int k = 0; k < 6; ++k)
            accountBoxes[k]->setText(s[size_t(k)].isNull() ? QString() : s[size_t(k)].toString());
        tradeModel->setTable(account_->trades());
        countLabel->setText(QString::number(tradeModel->rowCount()));
        // The last trade row is made current, the one a delete would remove.
        if (tradeModel->rowCount() > 0)
            tradeGrid->setCurrentIndex(tradeModel->index(tradeModel->rowCount() - 1, 0));
        entryFrame->setEnabled(true);
        for (QPushButton* b : {postButton, deleteTradeButton, clearButton})
            b->setEnabled(true);
        // Column widths are set after the table, since setColWidth finds columns by name in it.
        setColWidth();
        clearInput();
    } catch (const rt::Failure& e) {
        showError(e);
        closeAccount();
        accountBoxes[6]->clear();
        balanceBox->clear();
    }
}

// clearAcc leaves no list item selected, so the next save is taken as a new account rather than a
// change to the open one.
void AccountBookWindow::prepareNewAccount() {
    closeAccount();
    clearAcc();
    // Default fee, tax and short fee rates; the margin and short rates are left blank for the
    // user.
    accountBoxes[1]->setText(QStringLiteral("1.425"));
    accountBoxes[2]->setText(QStringLiteral("3"));
    accountBoxes[5]->setText(QStringLiteral("0.8"));
    accountBoxes[0]->setFocus();
}

void AccountBookWindow::deleteSelectedAccount() {
    QListWidgetItem* item = accountList->currentItem();
    if (!item || !item->isSelected()) {
        rt::MsgBox(QStringLiteral("請先點選要刪除的帳戶！    "), rt::vbCritical, QStringLiteral("錯誤"));
        return;
    }
    const QString name = item->text();
    // Yes and No, with No as the default button, for both questions.
    const int style = rt::vbYesNo | rt::vbExclamation | rt::vbDefaultButton2;
    if (rt::MsgBox(name + QStringLiteral("：刪除此帳戶時，會一併刪除此帳戶之交易資料庫，確定要刪除嗎？    "), style,
                   QStringLiteral("確認刪除:") + name) != rt::vbYes)
        return;
    // Deleting the open account asks a second time, matched by the name in the open-account box.
    if (name == accountBoxes[6]->text()) {
        if (rt::MsgBox(QStringLiteral("此帳戶目前已開啟，確定要刪除嗎？    "), style, QStringLiteral("確認刪除：") + name) !=
            rt::vbYes)
            return;
        // The window lets go of the handle before the file goes; deleteAccount also closes any
        // handle other windows hold, telling them through closed().
        clearAcc();
        closeAccount();
        showNoAccount();
    }
    try {
        acc::deleteAccount(name);
        // value(0) yields a null pointer when the name is not listed, and deleting a null pointer
        // does nothing.
        delete accountList->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).value(0);
    } catch (const rt::Failure& e) {
        showError(e);
        // The list shows what the folder holds, whatever was removed.
        fillAccountList();
    }
}

void AccountBookWindow::showNoAccount() {
    // The deleted account's trades are gone with its file: none is shown,
    // and no entry looks as if it could still be posted to it.
    tradeModel->setTable({});
    bankModel->setTable({});
    countLabel->clear();
    // The entry restarts from the year prefix, and syncToBoxes writes the cleared values into the
    // boxes.
    entry_.clear(yearPrefix_);
    refusedEntry_.clear();
    syncToBoxes();
    entryFrame->setEnabled(false);
    for (QPushButton* b : {postButton, deleteTradeButton, clearButton})
        b->setEnabled(false);
    helpBox->setPlainText(acc::helpText(6));
}

// change is true when an account is open and a list item is selected; only then may the typed name
// equal the open account's name, and the file is renamed or rewritten instead of a new one being
// made.
void AccountBookWindow::saveSettings() {
    for (QLineEdit* b : accountBoxes)
        b->setText(rt::trim(b->text()));
    const QString name = accountBoxes[0]->text();
    QStringList names;
    for (int i = 0; i < accountList->count(); ++i)
        names << accountList->item(i)->text();
    QListWidgetItem* selected = accountList->currentItem();
    const QString openName = accountBoxes[6]->text();
    const bool change = !openName.isEmpty() && selected && selected->isSelected();
    // Example: open account "Acc", name typed "acc": the list's "Acc" matches without case but
    // equals `current`, so there is no duplicate and the file is renamed with only its case
    // changed.
    const acc::NameCheck nc = acc::checkAccountName(name, names, change ? openName : QString());
    switch (nc.problem) {
    case acc::NameProblem::Empty:
        rt::MsgBox(accountLabels[0]->text() + QStringLiteral("尚未輸入資料！   "), rt::vbExclamation,
                   QStringLiteral("欄位空白"));
        accountBoxes[0]->setFocus();
        return;
    case acc::NameProblem::NotFileName:
    case acc::NameProblem::NotCp950:
        // Each refusal says its own reason.
        rt::MsgBox(accountLabels[0]->text() +
                       (nc.problem == acc::NameProblem::NotCp950 ? QStringLiteral("須為中文字集內的字")
                                                                 : fileNameRule(nc.fileProblem)) +
                       QStringLiteral("！   "),
                   rt::vbExclamation, QStringLiteral("名稱錯誤"));
        accountBoxes[0]->setFocus();
        return;
    case acc::NameProblem::Duplicate:
        rt::MsgBox(QStringLiteral("帳戶名稱不能重複！ 請修改！    "), rt::vbCritical,
                   QStringLiteral("帳戶重複") + QString::number(nc.duplicateIndex));
        accountBoxes[0]->setFocus();
        return;
    case acc::NameProblem::None: break;
    }
    QStringList rates;
    // The first rate box that rateValue refuses is cleared and focused; the boxes after it are not
    // checked.
    for (int k = 1; k <= 5; ++k) {
        if (!acc::rateValue(accountBoxes[k]->text())) {
            rt::MsgBox(accountLabels[k]->text() + QStringLiteral(" 須介於 0～20 之間！   "), rt::vbExclamation,
                       QStringLiteral("數值錯誤"));
            accountBoxes[k]->clear();
            accountBoxes[k]->setFocus();
            return;
        }
        rates << accountBoxes[k]->text();
    }
    // The name plus the leading number of each rate box, padded to six values.
    const std::vector<QVariant> row = acc::settingsRow(name, rates);
    try {
        if (!change) {
            if (rt::MsgBox(name + QStringLiteral("： 確定要新增此帳戶嗎？    "), rt::vbYesNo | rt::vbQuestion,
                           QStringLiteral("新增帳戶確認")) != rt::vbYes)
                return;
            acc::createAccount(name, row);
        } else {
            if (rt::MsgBox(name + QStringLiteral("： 確定要替換原帳戶資料嗎？    "), rt::vbYesNo | rt::vbQuestion,
                           QStringLiteral("資料更新確認")) != rt::vbYes)
                return;
            // The window lets go of its handle before the file is renamed or its settings
            // rewritten.
            closeAccount();
            // Any difference, case alone included, renames the file; the same name only rewrites
            // the settings row.
            if (name != openName)
                acc::renameAccount(openName, name, row);
            else
                acc::writeSettings(name, row);
        }
        // The list is rebuilt from the folder whether the save succeeded or failed.
        fillAccountList();
    } catch (const rt::Failure& e) {
        showError(e);
        fillAccountList();
        return;
    }
    rt::MsgBox(QStringLiteral("帳戶資料已存檔！若要開啟帳戶，請先點選帳戶，再點 [開啟帳戶]    \n\n"
                              "若是新增帳戶，輸入買賣記錄前，請先至 [銀行帳戶] 存款！"),
               rt::vbInformation, QStringLiteral("存檔完畢"));
    // A save leaves no account open, whichever account was open before.
    closeAccount();
    clearAcc();
}

// The selected name is written to AccAuto.ini, read again by start when the window next opens.
void AccountBookWindow::setDefaultAccount() {
    QListWidgetItem* item = accountList->currentItem();
    if (!item || !item->isSelected()) {
        rt::MsgBox(QStringLiteral("請先點選帳戶，再點設為預設！   "), rt::vbExclamation, QStringLiteral("Error"));
        return;
    }
    try {
        acc::writeDefaultAccount(item->text());
        rt::MsgBox(item->text() + QStringLiteral("：已設為預設帳戶，下次進入時將自動開啟帳戶！   "), rt::vbInformation,
                   item->text());
    } catch (const rt::Failure& e) {
        showError(e);
    }
}

void AccountBookWindow::clearDefaultAccount() {
    try {
        const std::optional<QString> name = acc::readDefaultAccount();
        if (!name) {
            rt::MsgBox(QStringLiteral("目前尚未設定預設帳戶！   "), rt::vbExclamation, QStringLiteral("未設"));
            return;
        }
        // A default shorter than two characters, such as the empty name of an AccAuto.ini with no
        // lines, is removed without asking.
        if (name->size() < 2) {
            acc::removeDefaultAccount();
            return;
        }
        if (rt::MsgBox(*name + QStringLiteral("：為目前之預設帳戶，確定要取消預設嗎？   "), rt::vbYesNo | rt::vbQuestion,
                       QStringLiteral("取消預設")) != rt::vbYes)
            return;
        acc::removeDefaultAccount();
        rt::MsgBox(QStringLiteral("下次進入時須先選帳戶，再點 [開啟帳戶] ！   "), rt::vbInformation,
                   QStringLiteral("已取消預設"));
    } catch (const rt::Failure& e) {
        showError(e);
    }
}

// All three must hold: a handle, still open (closeFile from another window closes it), and a name
// in the open-account box.
bool AccountBookWindow::requireAccount() {
    if (account_ && account_->isOpen() && !accountBoxes[6]->text().isEmpty())
        return true;
    rt::MsgBox(kNotOpen, rt::vbExclamation, QStringLiteral("帳戶未開啟"));
    return false;
}

void AccountBookWindow::showBankLedger() {
    if (!requireAccount())
        return;
    BankLedgerWindow& w = bankLedgerWindow();
    // Shown again on the same account it keeps a row half typed.
    if (!w.isVisible() || w.account() != account_)
        w.openOn(account_);
    // show, raise and activate also bring an already visible ledger to the front.
    w.show();
    w.raise();
    w.activateWindow();
}

void AccountBookWindow::showHoldings() {
    if (!requireAccount())
        return;
    HoldingsWindow& w = holdingsWindow();
    // A visible holdings window is only raised, whichever account it was opened on.
    if (!w.isVisible())
        w.openOn(account_);
    w.show();
    w.raise();
}

// A failure to start the calculator is told under the calculator's own caption, not the error
// notice.
void AccountBookWindow::startCalculator() {
    try {
        rt::startCalculator();
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("計算機"));
    }
}

// Fills the lower grid with the bank rows whose num is "2330"; with no open account it raises, so
// the same notice path tells it.
void AccountBookWindow::printBank() {
    try {
        if (!account_ || !account_->isOpen())
            rt::raise(acc::ErrEngine, QStringLiteral("帳戶未開啟"));
        bankModel->setTable(account_->bankOf(QStringLiteral("2330")));
    } catch (const rt::Failure& e) {
        showError(e);
    }
}

// --- Entry ---

void AccountBookWindow::syncFromBoxes() {
    // The boxes are the source of the entry's texts before each step of entry_.
    for (int k = 0; k < TradeEntry::kBoxes; ++k)
        entry_.box[k] = entryBoxes[k]->text();
}

void AccountBookWindow::syncToBoxes() {
    // Only changed texts are written back, so a box whose text is unchanged keeps its cursor and
    // undo history.
    for (int k = 0; k < TradeEntry::kBoxes; ++k)
        if (entryBoxes[k]->text() != entry_.box[k])
            entryBoxes[k]->setText(entry_.box[k]);
    weekdayLabel->setText(entry_.weekday);
    stockNameLabel->setText(entry_.stockName);
    typeNameLabel->setText(entry_.typeText);
    entryBoxes[TradeEntry::Ratio]->setVisible(entry_.ratioShown);
}

// kSave means the post button; any other value outside the boxes, kStay among them, moves nothing.
void AccountBookWindow::focusEntry(int target) {
    if (target == TradeEntry::kSave)
        postButton->setFocus();
    else if (target >= 0 && target < TradeEntry::kBoxes)
        entryBoxes[target]->setFocus();
}

void AccountBookWindow::clearInput() {
    entry_.clear(yearPrefix_);
    refusedEntry_.clear();
    syncToBoxes();
    entryBoxes[TradeEntry::Date]->setFocus();
    // The cursor after the year prefix, so the user types only the rest of the date.
    entryBoxes[TradeEntry::Date]->setCursorPosition(int(yearPrefix_.size()));
}

// Notices are shown after the boxes are updated and before the focus moves, so the focus lands
// once the message boxes have closed.
void AccountBookWindow::enterBox(int k) {
    syncFromBoxes();
    const TradeEntry::Step s = entry_.enter(k);
    syncToBoxes();
    for (const acc::Notice& n : s.notices)
        acc::showNotice(n);
    if (s.focus != TradeEntry::kStay)
        focusEntry(s.focus);
}

// checking_ stays set while the check runs, so the focus changes caused by its message boxes and
// by focusEntry do not start a second check; the scope guard clears it on every return and on an
// exception.
bool AccountBookWindow::checkInputValue() {
    checking_ = true;
    const auto checked = qScopeGuard([this] { checking_ = false; });
    syncFromBoxes();
    const TradeEntry::Step s =
        entry_.checkAll(acc::boxNumber(accountBoxes[1]->text()), acc::boxNumber(accountBoxes[2]->text()));
    syncToBoxes();
    for (const acc::Notice& n : s.notices)
        acc::showNotice(n);
    // The focus moves only on a refusal, to the box that needs mending.
    if (!s.passed)
        focusEntry(s.focus);
    return s.passed;
}

void AccountBookWindow::clearEntry() {
    if (rt::MsgBox(QStringLiteral("確定要將各欄位清成空白嗎？    "), rt::vbYesNo | rt::vbQuestion,
                   QStringLiteral("重新輸入")) == rt::vbYes)
        clearInput();
}

// The order matters: the entry is checked before the account, and the plan is read before any
// question, so a refusal stores nothing and leaves the boxes as typed.
void AccountBookWindow::postTrade() {
    if (!checkInputValue())
        return;
    if (!requireAccount())
        return;
    acc::TradeInput t;
    t.date = entry_.tradeDate;
    t.day = entry_.tradeDay;
    t.code = entry_.code;
    t.name = entry_.stockName;
    t.type = entry_.type;
    t.shares = entry_.shares;
    t.price = entry_.price;
    t.amounts = entry_.amounts;
    try {
        const acc::PostPlan plan = account_->planPost(t);
        // Example: balance 10,000 and a purchase costing 12,000 gives a projected -2,000; the
        // trade is refused and the focus goes to the bank button to deposit first.
        if (plan.projected < 0) {
            rt::MsgBox(QStringLiteral("帳戶將透支為：") + QString::number(plan.projected) +
                           QStringLiteral("！ 請先至 [銀行帳戶] 存款後，再新增此筆交易！   "),
                       rt::vbCritical, QStringLiteral("存款不足"));
            bankButton->setFocus();
            return;
        }
        // Example: selling 3,000 shares with one open lot of 2,000 asks about the 1,000 shares
        // that have no earlier trade; with no lot at all the shorter question is asked.
        if (plan.closing && plan.openShares < t.shares) {
            const QString text =
                plan.lots == 0 ? QStringLiteral("找不到此股票之先前交易記錄，確定要存入此筆交易嗎？   ")
                               : QStringLiteral("先前交易記錄只能沖銷 %1 股，尚有 %2 股找不到先前交易記錄，確定要存入此筆交易嗎？   ")
                                     .arg(plan.openShares)
                                     .arg(t.shares - plan.openShares);
            if (rt::MsgBox(text, rt::vbYesNo | rt::vbExclamation, QStringLiteral("資料確認")) != rt::vbYes) {
                clearButton->setFocus();
                return;
            }
        }
        // post stores everything in one transaction or nothing; the screen is refreshed only after
        // it succeeds, and a failure leaves the entry as typed.
        account_->post(t);
    } catch (const rt::Failure& e) {
        showError(e);
        return;
    }
    refreshTrades();
    showBalance();
    clearInput();
}

void AccountBookWindow::deleteTrade() {
    // The grid keeps its rows after the account closed; they are not to be
    // deleted from an account that is no longer open.
    if (!requireAccount())
        return;
    // The grid's current row names the trade; cur.row() indexes the model's table rows directly.
    const QModelIndex cur = tradeGrid->currentIndex();
    if (!cur.isValid()) {
        rt::MsgBox(QStringLiteral("請先點選要刪除的記錄！    "), rt::vbCritical, QStringLiteral("刪除錯誤"));
        return;
    }
    // The key is read from the table's "no" column wherever that column stands.
    const int noCol = tradeModel->table().column(QStringLiteral("no"));
    const qint64 no = tradeModel->table().rows[size_t(cur.row())][size_t(noCol)].toLongLong();
    try {
        // Refused before the question: the closes named go first.
        if (const acc::Table closes = account_->closesUsing(no); !closes.rows.empty()) {
            acc::showNotice(acc::usedLotNotice(closes));
            return;
        }
        if (rt::MsgBox(QStringLiteral("確定要刪除此筆記錄嗎？    "), rt::vbYesNo | rt::vbQuestion,
                       QStringLiteral("刪除確認")) != rt::vbYes)
            return;
        // On success the query is run again and the balance reread, as after a post.
        account_->deleteTrade(no);
    } catch (const rt::Failure& e) {
        showError(e);
        return;
    }
    refreshTrades();
    showBalance();
}

// --- Query ---

// After a trade was saved or deleted the list shows it as the query row
// asks, yet never tells that the row cannot run: such a message would read
// as if the change had failed. A custom range or a code left unfinished
// gives way to all dates or all stocks, and the options show it.
void AccountBookWindow::refreshTrades() {
    QDate first, last;
    // Example: the custom option with "1120" in a day box is refused quietly; option 0 is then
    // checked, and the second call, which cannot fail, fills first and last.
    if (!queryDates(first, last, false)) {
        dateOptions[0]->setChecked(true);
        queryDates(first, last, false);
    }
    QString code;
    // A refused code leaves `code` empty, since queryCode clears it first, so all stocks are
    // shown.
    if (!queryCode(code, false))
        allStocksOption->setChecked(true);
    showQuery(first, last, code);
}

void AccountBookWindow::runQuery() {
    // The same three conditions as requireAccount.
    if (!account_ || !account_->isOpen() || accountBoxes[6]->text().isEmpty()) {
        rt::MsgBox(kNotOpen, rt::vbExclamation, QStringLiteral("帳戶未開啟"));
        return;
    }
    QDate first, last;
    QString code;
    // Dates are checked before the code, and && stops at the first refusal, so only one message is
    // shown.
    if (queryDates(first, last, true) && queryCode(code, true))
        showQuery(first, last, code);
}

// The range of the date option chosen first; false when the custom range is
// refused (told, with the focus in the box to mend, when `tell`).
bool AccountBookWindow::queryDates(QDate& first, QDate& last, bool tell) {
    // The last day is today for options 0 to 3; only the custom range replaces it.
    const QDate today = rt::today();
    last = today;
    int option = 0;
    // The radio buttons are exclusive; when none of options 0 to 3 is checked, the custom option
    // is taken as the one chosen.
    while (option < 4 && !dateOptions[option]->isChecked())
        ++option;
    if (option < 4) {
        first = acc::queryRangeStart(option, today);
        return true;
    }
    for (QLineEdit* b : dayBoxes)
        b->setText(rt::trim(b->text()));
    // Five characters or fewer are refused outright; six or more go on to checkRocDate.
    if (dayBoxes[0]->text().size() <= 5 || dayBoxes[1]->text().size() <= 5) {
        if (tell)
            rt::MsgBox(QStringLiteral("自訂之日期格式錯誤！須為民國'年月日'(6個數字).   "), rt::vbCritical,
                       QStringLiteral("日期錯誤"));
        return false;
    }
    QDate ends[2];
    // The two ends are checked in order; the first refused one gets the focus and the other is not
    // checked.
    for (int k = 0; k < 2; ++k) {
        const acc::DateCheck c = acc::checkRocDate(dayBoxes[k]->text());
        if (c.error != acc::DateError::None) {
            if (tell) {
                acc::showNotice(acc::dateNotice(c.error));
                dayBoxes[k]->setFocus();
            }
            return false;
        }
        ends[k] = c.date;
    }
    first = ends[0];
    last = ends[1];
    return true;
}

// The code the trades must have, empty for all stocks; false when the code
// is refused (told, with the focus in its box, when `tell`).
bool AccountBookWindow::queryCode(QString& code, bool tell) {
    code.clear();
    if (!codeOption->isChecked())
        return true;
    // The box keeps the trimmed text as typed; only the returned code is upper case, so " 2330 "
    // becomes "2330".
    codeBox->setText(rt::trim(codeBox->text()));
    const QString typed = codeBox->text().toUpper();
    // Four to six characters and a FindCodeIndex result above 0; anything else is refused.
    if (typed.size() < 4 || typed.size() > 6 || FindCodeIndex(typed) <= 0) {
        if (tell) {
            rt::MsgBox(QStringLiteral("股票代號錯誤！   "), rt::vbCritical, QStringLiteral("代號錯誤"));
            codeBox->setFocus();
        }
        return false;
    }
    code = typed;
    return true;
}

void AccountBookWindow::showQuery(const QDate& first, const QDate& last, const QString& code) {
    try {
        // On a failure the grid keeps its previous rows and count.
        tradeModel->setTable(account_->query(first, last, code));
    } catch (const rt::Failure& e) {
        showError(e);
        return;
    }
    if (tradeModel->rowCount() > 0)
        tradeGrid->setCurrentIndex(tradeModel->index(tradeModel->rowCount() - 1, 0));
    countLabel->setText(QString::number(tradeModel->rowCount()));
    setColWidth();
}

// Each width is given in twips and turned into pixels as twips / 15 + 8: 800 becomes 53 + 8 = 61.
void AccountBookWindow::setColWidth() {
    static const std::pair<const char*, int> widths[] = {
        {"交易日", 800}, {"代號", 550},   {"證券名", 650}, {"種類", 600},      {"股數", 600},      {"單價", 500},
        {"成交金額", 850}, {"手續費", 650}, {"交易稅", 650}, {"淨收付", 850},   {"參考損益", 800},  {"報酬率", 800},
        {"cost", 600},   {"bal", 500},    {"no", 300},     {"融資/擔保", 800}, {"自備/保證", 800}, {"利息", 500},
        {"券手續費", 800}};
    const acc::Table& t = tradeModel->table();
    for (const auto& [name, twips] : widths) {
        const int c = t.column(QString::fromUtf8(name));
        // A missing column stops here: the columns after it keep their widths and 成交金額 is not
        // hidden.
        if (c < 0) {
            showError(rt::Failure(rt::ErrSubscript, rt::describe(rt::ErrSubscript)));
            return;
        }
        tradeGrid->setColumnWidth(c, twips / 15 + 8);
    }
    // The sum column is sized with the others, then hidden from view.
    tradeGrid->setColumnHidden(t.column(QStringLiteral("成交金額")), true);
    // The widths above suit the old screen font; dates, prices and sums in
    // this one are wider and would be cut.
    rt::widenColumnsToText(tradeGrid);
}

// --- Keys and focus ---

QStringList AccountBookWindow::entryTexts() const {
    // The entry boxes' texts in box order, compared with refusedEntry_.
    QStringList t;
    for (const QLineEdit* b : entryBoxes)
        t << b->text();
    return t;
}

// `to` is the widget that takes the focus, read through QApplication::focusWidget while the
// FocusOut is handled.
bool AccountBookWindow::checkOnLeaving(QWidget* to, Qt::FocusReason reason) const {
    // 重新輸入, the trade grid and 離 開 need nothing of the entry: they
    // always do their job, whatever the boxes hold.
    if (to == clearButton || to == exitButton || to == tradeGrid || to == bankGrid)
        return false;
    // A click on "新增記錄" checks the entry itself: once is enough.
    if (to == postButton && reason == Qt::MouseFocusReason)
        return false;
    // The same entry refused once already: the user may go elsewhere, and
    // "新增記錄" checks it again before it stores anything.
    return refusedEntry_ != entryTexts();
}

void AccountBookWindow::keyPressEvent(QKeyEvent* e) {
    // Escape closes the window through rt::closeOnEscape; other keys go to the base class.
    if (!rt::closeOnEscape(*this, *e))
        QWidget::keyPressEvent(e);
}

bool AccountBookWindow::eventFilter(QObject* o, QEvent* e) {
    // The entry box index of `o`, or -1 when it is no entry box.
    const int box = [&] {
        for (int k = 0; k < TradeEntry::kBoxes; ++k)
            if (o == entryBoxes[k])
                return k;
        return -1;
    }();
    // The account box index of `o`, 0 to 6 (6 the open-account name), or -1.
    const int accBox = [&] {
        for (int k = 0; k < 7; ++k)
            if (o == accountBoxes[k])
                return k;
        return -1;
    }();
    // Working in a query box chooses its option; passing through it with
    // Tab leaves the query as it was.
    if (rt::startsWork(*e)) {
        if (o == codeBox)
            codeOption->setChecked(true);
        else if (o == dayBoxes[0] || o == dayBoxes[1])
            dateOptions[4]->setChecked(true);
    }
    if (e->type() == QEvent::FocusIn) {
        // Boxes up to Ratio show their help; the computed boxes after it blank the help.
        if (box >= 0)
            helpBox->setPlainText(box <= TradeEntry::Ratio ? acc::helpText(box) : QString());
    } else if (e->type() == QEvent::FocusOut && box >= 0 && !checking_ && isVisible() &&
               movesWithinWindow(static_cast<QFocusEvent*>(e)->reason()) &&
               checkOnLeaving(QApplication::focusWidget(), static_cast<QFocusEvent*>(e)->reason())) {
        // Only leaving the price box, when the type is not 3 or 6, or leaving the ratio box runs
        // the full check; a refusal records the texts so leaving again with the same texts does
        // not repeat it.
        const int t = acc::typeCode(entryBoxes[TradeEntry::Type]->text());
        if ((box == TradeEntry::Price && t != 3 && t != 6) || box == TradeEntry::Ratio) {
            if (!checkInputValue())
                refusedEntry_ = entryTexts();
        }
    } else if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (box >= 0) {
            if (enter) {
                // Enter is consumed: the entry takes its step in enterBox and the event goes no
                // further.
                enterBox(box);
                return true;
            }
            if (key == Qt::Key_Down) {
                // Down syncs the boxes into entry_ before asking it for the next box; Up asks for
                // the previous one without syncing.
                syncFromBoxes();
                focusEntry(entry_.next(box));
                return true;
            }
            if (key == Qt::Key_Up) {
                focusEntry(entry_.previous(box));
                return true;
            }
        } else if (accBox >= 0) {
            if (enter) {
                // Enter trims the box and moves down; from the last rate box or the open-account
                // box it goes to the save button.
                accountBoxes[accBox]->setText(rt::trim(accountBoxes[accBox]->text()));
                if (accBox >= 5)
                    saveButton->setFocus();
                else
                    accountBoxes[accBox + 1]->setFocus();
                return true;
            }
            // Up and Down move only among boxes 0 to 5; Up from the open-account box reaches box
            // 5.
            if (key == Qt::Key_Up && accBox > 0) {
                accountBoxes[accBox - 1]->setFocus();
                return true;
            }
            if (key == Qt::Key_Down && accBox < 5) {
                accountBoxes[accBox + 1]->setFocus();
                return true;
            }
        } else if (enter && (o == dayBoxes[0] || o == dayBoxes[1])) {
            auto* b = static_cast<QLineEdit*>(o);
            b->setText(rt::trim(b->text()));
            // Six or seven characters pass the focus on, from the first day box to the second and
            // from the second to the query button; otherwise the focus stays and the key is still
            // consumed.
            if (b->text().size() == 6 || b->text().size() == 7)
                rt::passFocus(o == dayBoxes[0] ? static_cast<QWidget*>(dayBoxes[1]) : queryButton);
            return true;
        } else if (enter && o == codeBox) {
            codeBox->setText(rt::trim(codeBox->text()));
            const int n = int(codeBox->text().size());
            // A code of four to six characters that FindCodeIndex does not find is told at once; a
            // shorter or longer one just keeps the focus.
            if (n >= 4 && n <= 6) {
                if (FindCodeIndex(codeBox->text().toUpper()) <= 0)
                    rt::MsgBox(QStringLiteral("無此股票代號！   "), rt::vbCritical, QStringLiteral("代號錯誤"));
                else
                    rt::passFocus(queryButton);
            }
            return true;
        }
    }
    // Every other event goes to the base class unchanged.
    return QWidget::eventFilter(o, e);
}

void AccountBookWindow::closeEvent(QCloseEvent* e) {
    // The window lets go of its handle before it is deleted; other windows sharing the account
    // keep it.
    closeAccount();
    rt::releaseSingleWindow(this);
    QWidget::closeEvent(e);
}

// The window is handed out through rt::singleWindow.
AccountBookWindow& accountBookWindow() { return rt::singleWindow<AccountBookWindow>(); }
