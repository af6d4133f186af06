#include "accounts/account.h"
#include "accounts/account_book_window.h"
#include "accounts/bank_ledger_window.h"
#include "accounts/holdings_window.h"
#include "core/stocklist.h"
#include "runtime/dates.h"
#include "runtime/dialogs.h"
#include "support/store.h"
#include "support/application.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

class AccountWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        folder.writeStockList({{"2330", "台積電"}});
        LoadStockList();
        acc::createAccount("長期", acc::settingsRow("長期", {"1.425", "3", "2.5", "1", "0.8"}));
        acc::writeDefaultAccount("長期");
    }
    template <class T> T* child(QWidget& w, const char* name) { return w.findChild<T*>(QString::fromLatin1(name)); }
    void type(AccountBookWindow& w, int box, const QString& text) {
        child<QLineEdit>(w, QString("entryBox%1").arg(box).toLatin1().constData())->setText(text);
        w.enterBox(box);
    }
    TempProgramFolder folder;
    rt::FixedToday today{QDate(2014, 12, 10)};
    rt::ScriptedDialogs boxes;
};

TEST_F(AccountWindowsTest, DefaultAccountOpensAndATradeIsPostedFromTheEntry) {
    AccountBookWindow w;
    EXPECT_EQ(w.objectName(), "Form3");
    EXPECT_EQ(w.windowTitle(), "交易記錄 -> 尚未完工！");
    w.start();
    ASSERT_TRUE(w.account());
    EXPECT_EQ(child<QLineEdit>(w, "accountBox1")->text(), "1.425");
    EXPECT_EQ(child<QLineEdit>(w, "entryBox0")->text(), "103");

    BankLedgerWindow& ledger = bankLedgerWindow();
    w.showBankLedger();
    EXPECT_EQ(ledger.objectName(), "Form3Bnk");
    ledger.chooseAction(0);
    child<QLineEdit>(ledger, "dateBox")->setText("1031128");
    child<QLineEdit>(ledger, "amountBox")->setText("200000");
    w.showBankLedger(); // shown again on the same account: the row typed stays
    ledger.post();
    EXPECT_EQ(ledger.balanceText(), "200,000");
    EXPECT_EQ(child<QLineEdit>(w, "balanceBox")->text(), "200,000");

    type(w, 0, "1031201");
    type(w, 1, "2330");
    type(w, 2, "1");
    type(w, 3, "1");
    type(w, 4, "50");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    w.postTrade();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(child<QLineEdit>(w, "balanceBox")->text(), "149,929");
    EXPECT_EQ(child<QTableView>(w, "tradeGrid")->model()->rowCount(), 1);
    EXPECT_EQ(child<QLineEdit>(w, "entryBox1")->text(), "");
    EXPECT_EQ(child<QTableView>(ledger, "ledgerGrid")->model()->rowCount(), 2);

    // Holdings: ten heads, one row.
    w.showHoldings();
    HoldingsWindow& h = holdingsWindow();
    EXPECT_EQ(h.objectName(), "Form3Rsv");
    EXPECT_EQ(child<QTableView>(h, "holdingsGrid")->model()->columnCount(), 10);
    EXPECT_EQ(child<QTableView>(h, "holdingsGrid")->model()->rowCount(), 1);
    h.close();

    // Deleting the open account asks twice and closes its ledger.
    auto* list = child<QListWidget>(w, "accountList");
    list->setCurrentRow(0);
    w.deleteSelectedAccount();
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_FALSE(w.account());
    EXPECT_FALSE(ledger.isVisible());
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(folder.exists("Me/長期.db"));
}

TEST_F(AccountWindowsTest, NewAccountIsSavedAndStaleDefaultIsDropped) {
    acc::writeDefaultAccount("長期X");
    AccountBookWindow w;
    w.start();
    EXPECT_FALSE(w.account());
    EXPECT_FALSE(folder.exists("Me/AccAuto.ini"));
    w.prepareNewAccount();
    child<QLineEdit>(w, "accountBox0")->setText("短線");
    w.saveSettings(); // the interest rates are still empty
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.last().title, "數值錯誤");
    child<QLineEdit>(w, "accountBox3")->setText("2.5");
    child<QLineEdit>(w, "accountBox4")->setText("1");
    w.saveSettings();
    EXPECT_EQ(boxes.last().title, "存檔完畢");
    EXPECT_EQ(acc::accountNames(), (QStringList{"短線", "長期"}));
    child<QLineEdit>(w, "accountBox0")->setText("短線");
    for (int k = 1; k <= 5; ++k)
        child<QLineEdit>(w, QString("accountBox%1").arg(k).toLatin1().constData())->setText("1");
    w.saveSettings();
    EXPECT_EQ(boxes.last().title, "帳戶重複0");
}

TEST_F(AccountWindowsTest, ClosingEndsTheWindowAndTheNextShowingOpensTheDefaultAgain) {
    AccountBookWindow& first = accountBookWindow();
    first.show();
    ASSERT_TRUE(first.account());
    QPointer<AccountBookWindow> gone(&first);
    first.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    AccountBookWindow& second = accountBookWindow();
    second.show();
    ASSERT_TRUE(second.account());
    EXPECT_EQ(child<QLineEdit>(second, "openAccountBox")->text(), "長期");
    second.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AccountWindowsTest, SavingANewAccountLeavesNoAccountOpen) {
    AccountBookWindow w;
    w.start();
    ASSERT_TRUE(w.account());
    child<QListWidget>(w, "accountList")->setCurrentRow(-1); // nothing selected: a new account
    child<QLineEdit>(w, "accountBox0")->setText("短線");
    w.saveSettings();
    ASSERT_EQ(boxes.last().title, "存檔完畢");
    EXPECT_FALSE(w.account());
    // The grid still shows the old rows; none is deleted from a closed account.
    w.deleteTrade();
    EXPECT_EQ(boxes.last().title, "帳戶未開啟");
}

TEST_F(AccountWindowsTest, PriceBoxChecksTheEntryOnlyWhenTheFocusMovesInTheWindow) {
    AccountBookWindow w;
    w.show();
    ASSERT_TRUE(w.account());
    auto* price = child<QLineEdit>(w, "entryBox4");
    price->setText("50");
    // A message box opening over the window takes the focus: no second check.
    QFocusEvent toBox(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(price, &toBox);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    QFocusEvent toButton(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(price, &toButton);
    EXPECT_FALSE(boxes.boxes.empty()); // the date box holds only the year
    w.hide();
}

} // namespace
