/*
 * Exercises the account book window and the bank ledger and holdings windows it opens, both
 * through their public methods and through simulated keys, clicks and focus events. The fixture
 * gives every test a temporary program folder, a one-stock list, a default account 長期 whose fee
 * rate is 1.425, a fixed today and scripted message boxes that are recorded rather than shown.
 * Tests assert on widgets found by object name, on the recorded boxes' texts and titles, and on
 * the account's stored rows. AccountBookKeysTest adds a window already shown and active, plus
 * helpers that type and click as a user does. FullDisk sets up the two full-disk conditions used
 * by the failure tests.
 */
#include "accounts/account.h"
#include "accounts/account_book_window.h"
#include "accounts/bank_ledger_window.h"
#include "accounts/holdings_window.h"
#include "core/stocklist.h"
#include "runtime/dates.h"
#include "runtime/dialogs.h"
#include "core/globals.h"
#include "engine_calls.h"
#include "support/application.h"
#include "support/disk_limit.h"
#include "support/files_as_nobody.h"
#include "support/store.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace {

// Base fixture: every test starts from the same folder, stock list and default account, so each
// expected balance and row count begins from an empty 長期 account.
class AccountWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A QApplication must exist before any widget is built or any QTest event is sent.
        lvtest::ensureApplication();
        folder.writeStockList({{"2330", "台積電"}});
        LoadStockList();
        // The first settings value is the one the window later shows in accountBox1, and the
        // trades below take their fee from it.
        acc::createAccount("長期", acc::settingsRow("長期", {"1.425", "3", "2.5", "1", "0.8"}));
        acc::writeDefaultAccount("長期");
    }
    // Looks a child up by object name; the result is null when no child has that name, and the
    // callers dereference it without checking.
    template <class T> T* child(QWidget& w, const char* name) { return w.findChild<T*>(QString::fromLatin1(name)); }
    // Sets the text directly and then calls enterBox(box), the window's own handling for that box,
    // with no key events and no focus change.
    void type(AccountBookWindow& w, int box, const QString& text) {
        child<QLineEdit>(w, QString("entryBox%1").arg(box).toLatin1().constData())->setText(text);
        w.enterBox(box);
    }
    // The temporary program folder; its exists() checks paths relative to it, such as Me/長期.db.
    TempProgramFolder folder;
    // With today fixed at 2014-12-10, the date box defaults to the ROC year 103 (2014 − 1911), and
    // seven-digit dates such as 1031201 fall in that year.
    rt::FixedToday today{QDate(2014, 12, 10)};
    // Records each message box; boxes.boxes, last() and texts() are what the tests assert on, and
    // answers scripts the replies.
    rt::ScriptedDialogs boxes;
};

// Follows one account through a whole session: open the default, deposit through the ledger, post
// a buy, view the holdings, then delete the account.
TEST_F(AccountWindowsTest, DefaultAccountOpensAndATradeIsPostedFromTheEntry) {
    AccountBookWindow w;
    EXPECT_EQ(w.objectName(), "Form3");
    EXPECT_EQ(w.windowTitle(), "交易記錄 -> 尚未完工！");
    w.start();
    ASSERT_TRUE(w.account());
    EXPECT_EQ(child<QLineEdit>(w, "accountBox1")->text(), "1.425");
    // The date entry starts out holding only the current ROC year.
    EXPECT_EQ(child<QLineEdit>(w, "entryBox0")->text(), "103");

    BankLedgerWindow& ledger = bankLedgerWindow();
    w.showBankLedger();
    EXPECT_EQ(ledger.objectName(), "Form3Bnk");
    ledger.chooseAction(0);
    child<QLineEdit>(ledger, "dateBox")->setText("1031128");
    child<QLineEdit>(ledger, "amountBox")->setText("200000");
    // Showing the ledger a second time for the same account must not reset the action and fields
    // set just above, or post() would find them empty.
    w.showBankLedger(); // shown again on the same account: the row typed stays
    ledger.post();
    EXPECT_EQ(ledger.balanceText(), "200,000");
    EXPECT_EQ(child<QLineEdit>(w, "balanceBox")->text(), "200,000");

    // Date 103-12-01, stock 2330, type 1, one lot, price 50.
    type(w, 0, "1031201");
    type(w, 1, "2330");
    type(w, 2, "1");
    type(w, 3, "1");
    type(w, 4, "50");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    w.postTrade();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    // 200,000 − 50,000 for one lot of 1,000 shares at 50, minus a fee of 71 (1.425 per thousand of
    // 50,000 is 71.25, and the kept 71 shows the fraction is dropped), leaves 149,929.
    EXPECT_EQ(child<QLineEdit>(w, "balanceBox")->text(), "149,929");
    EXPECT_EQ(child<QTableView>(w, "tradeGrid")->model()->rowCount(), 1);
    // After a trade is posted, the code box is cleared for the next entry.
    EXPECT_EQ(child<QLineEdit>(w, "entryBox1")->text(), "");
    // The ledger now holds the deposit and the row the trade posted.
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
    // The deletion recorded two message boxes, and with no answers scripted here it still went
    // ahead, as the checks below show.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_FALSE(w.account());
    EXPECT_FALSE(ledger.isVisible());
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(folder.exists("Me/長期.db"));
}

// The default named in the settings points to an account that does not exist, so start() opens
// nothing and removes the default file.
TEST_F(AccountWindowsTest, NewAccountIsSavedAndStaleDefaultIsDropped) {
    acc::writeDefaultAccount("長期X");
    AccountBookWindow w;
    w.start();
    EXPECT_FALSE(w.account());
    EXPECT_FALSE(folder.exists("Me/AccAuto.ini"));
    w.prepareNewAccount();
    child<QLineEdit>(w, "accountBox0")->setText("短線");
    // accountBox3 and accountBox4 are still empty, so the save stops with 數值錯誤 and nothing is
    // written.
    w.saveSettings(); // the interest rates are still empty
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.last().title, "數值錯誤");
    child<QLineEdit>(w, "accountBox3")->setText("2.5");
    child<QLineEdit>(w, "accountBox4")->setText("1");
    w.saveSettings();
    EXPECT_EQ(boxes.last().title, "存檔完畢");
    // accountNames() lists 短線 ahead of 長期, the order the later arrow-key test also relies on.
    EXPECT_EQ(acc::accountNames(), (QStringList{"短線", "長期"}));
    child<QLineEdit>(w, "accountBox0")->setText("短線");
    for (int k = 1; k <= 5; ++k)
        child<QLineEdit>(w, QString("accountBox%1").arg(k).toLatin1().constData())->setText("1");
    // Saving the same name a second time is refused with 帳戶重複0 and writes nothing.
    w.saveSettings();
    EXPECT_EQ(boxes.last().title, "帳戶重複0");
}

// Each refusal of a new account's name says its own reason, and no file is
// made.
TEST_F(AccountWindowsTest, ANameIsRefusedWithItsOwnReason) {
    // 81 characters is one more than the 80 allowed; the emoji lies outside the allowed character
    // set; each refusal text ends in the spaces the window adds.
    const std::pair<QString, QString> cases[] = {
        {QString(81, u'x'), "帳戶名稱：最多 80 個字，請縮短！   "},
        {"x.", "帳戶名稱：不可以「.」結尾！   "},
        {".x", "帳戶名稱：不可以「.」開頭！   "},
        {"a/b", "帳戶名稱：不可含有 \\ / : * ? \" < > | 或控制字元！   "},
        {"😀", "帳戶名稱：須為中文字集內的字！   "},
    };
    AccountBookWindow w;
    w.show();
    for (const auto& [name, refusal] : cases) {
        SCOPED_TRACE(name.toStdString());
        // Cleared each time round, so the check of exactly one box counts only this case's
        // refusal.
        boxes.boxes.clear();
        QTest::mouseClick(child<QPushButton>(w, "newButton"), Qt::LeftButton);
        child<QLineEdit>(w, "accountBox0")->setText(name);
        QTest::mouseClick(child<QPushButton>(w, "saveButton"), Qt::LeftButton);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.last().text, refusal);
        EXPECT_EQ(boxes.last().title, "名稱錯誤");
        // The list of accounts is unchanged after each refusal, so no file was made for the
        // refused name.
        EXPECT_EQ(acc::accountNames(), QStringList{"長期"});
    }
}

// accountBookWindow() hands back a shared window; closing it leads to a deferred delete, and the
// next call builds a new window that opens the default account again.
TEST_F(AccountWindowsTest, ClosingEndsTheWindowAndTheNextShowingOpensTheDefaultAgain) {
    AccountBookWindow& first = accountBookWindow();
    first.show();
    ASSERT_TRUE(first.account());
    QPointer<AccountBookWindow> gone(&first);
    first.close();
    // The deletion after close() is posted, so it has to be delivered here before the QPointer can
    // go null.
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
    // With no row selected, saving creates a new account instead of changing the open one, and the
    // window then has no account open.
    child<QListWidget>(w, "accountList")->setCurrentRow(-1); // nothing selected: a new account
    child<QLineEdit>(w, "accountBox0")->setText("短線");
    w.saveSettings();
    ASSERT_EQ(boxes.last().title, "存檔完畢");
    EXPECT_FALSE(w.account());
    // The grid still shows the old rows; none is deleted from a closed account.
    w.deleteTrade();
    // deleteTrade checks for an open account before anything else, even though the grid still
    // shows rows.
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
    // A mouse focus change does run the entry check, and it fails because the date box still holds
    // only 103.
    EXPECT_FALSE(boxes.boxes.empty()); // the date box holds only the year
    w.hide();
}

// --- Driven by keys and clicks on the shown window ---

class AccountBookKeysTest : public AccountWindowsTest {
protected:
    // Each test of this group starts with a heap window that is shown, active and has the default
    // account open, so its key events reach real focus.
    void SetUp() override {
        AccountWindowsTest::SetUp();
        w = new AccountBookWindow;
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(w->account());
    }
    // w may have been set to null by a test that lets the window delete itself, in which case this
    // deletes nothing.
    void TearDown() override { delete w; }
    QLineEdit* box(const char* name) { return child<QLineEdit>(*w, name); }
    QLineEdit* entry(int k) { return box(QString("entryBox%1").arg(k).toLatin1().constData()); }
    // Replaces the text of a box as a user does and presses Enter when asked.
    void typeInto(QLineEdit* b, const QString& text, bool enter = false) {
        // The selection and the Delete key clear the box through the same key handling a user's
        // keys go through, not through setText.
        b->setFocus();
        b->selectAll();
        QTest::keyClick(b, Qt::Key_Delete);
        // Keys for plain characters; Chinese comes from an input method.
        bool ascii = true;
        // A single non-ASCII character sends the whole text as one input-method commit.
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii) {
            QTest::keyClicks(b, text);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(b, &commit);
        }
        // Enter is pressed after the text, so the box's Enter handling runs on the new value.
        if (enter)
            QTest::keyClick(b, Qt::Key_Return);
    }
    // Types a trade box by box with Enter after each, the price without,
    // and clicks "新增記錄".
    void postByKeys(const QString& day, const QString& code, const QString& type, const QString& lots,
                    const QString& price) {
        typeInto(entry(0), day, true);
        typeInto(entry(1), code, true);
        typeInto(entry(2), type, true);
        typeInto(entry(3), lots, true);
        typeInto(entry(4), price);
        click("postButton");
    }
    // A failed ASSERT here only returns from this helper; the test still records the failure and
    // goes on.
    void click(const char* name) {
        auto* b = child<QPushButton>(*w, name);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    AccountBookWindow* w = nullptr;
};

// Index 6 stands for openAccountBox. Up moves one box toward 0 and stops at 0, Down moves one box
// toward 5, and Down leaves the focus where it is at 5 and at 6.
TEST_F(AccountBookKeysTest, ArrowsMoveBetweenTheAccountBoxes) {
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    const Case cases[] = {
        {6, Qt::Key_Up, 5}, {5, Qt::Key_Up, 4}, {1, Qt::Key_Up, 0}, {0, Qt::Key_Up, 0},
        {0, Qt::Key_Down, 1}, {4, Qt::Key_Down, 5}, {5, Qt::Key_Down, 5}, {6, Qt::Key_Down, 6},
    };
    // Maps index 6 to openAccountBox and every other index to accountBox<k>.
    auto accountBox = [&](int k) { return box(k == 6 ? "openAccountBox" : QString("accountBox%1").arg(k).toLatin1().constData()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.from).arg(c.key == Qt::Key_Up ? "Up" : "Down").toStdString());
        accountBox(c.from)->setFocus();
        ASSERT_TRUE(accountBox(c.from)->hasFocus());
        // The key goes to whatever has the focus, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_TRUE(accountBox(c.to)->hasFocus());
    }
}

TEST_F(AccountBookKeysTest, NumbersPastAnyRangeInTheFeeBoxAreRefusedAndTheWindowGoesOn) {
    // Three values no number type can hold: 1e400 is past the double range, 400 nines is past any
    // integer type, and the last is "&H" followed by seventeen F digits.
    const QString values[] = {"1e400", QString(400, '9'), "&H" + QString(17, 'F')};
    for (const QString& v : values) {
        SCOPED_TRACE(v.left(20).toStdString());
        boxes.boxes.clear();
        typeInto(box("accountBox1"), v);
        click("saveButton");
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(boxes.last().text, "手續費率： 須介於 0～20 之間！   ");
        EXPECT_EQ(boxes.last().title, "數值錯誤");
        // After the refusal, the focus is put back in the fee box.
        EXPECT_TRUE(box("accountBox1")->hasFocus());

        // The same rate met by a trade: the failure report, nothing stored.
        typeInto(box("accountBox1"), v);
        boxes.boxes.clear();
        postByKeys("1031201", "2330", "1", "1", "50");
        ASSERT_FALSE(boxes.boxes.empty());
        // The fee worked out from such a rate does not fit in 2,147,483,647, the largest 32-bit
        // signed value, so the trade fails with an overflow report.
        EXPECT_EQ(boxes.last().text, "原因：溢位：手續費超過 2,147,483,647 元");
        EXPECT_EQ(boxes.last().title, "錯誤");
        EXPECT_EQ(child<QTableView>(*w, "tradeGrid")->model()->rowCount(), 0);
        EXPECT_EQ(w->account()->trades().rows.size(), 0u);
    }
    // Still usable: a sound rate posts the trade.
    w->account()->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 100000);
    // The other entry boxes still hold the last trade's values, so only the price is retyped
    // before posting; 100,000 − 50,000 − 71 in fee gives 49,929.
    typeInto(box("accountBox1"), "1.425");
    boxes.boxes.clear();
    typeInto(entry(4), "50");
    click("postButton");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(child<QLineEdit>(*w, "balanceBox")->text(), "49,929");
}

TEST_F(AccountBookKeysTest, CodeBoxShowsTheCodeAsTheStockTableHoldsIt) {
    typeInto(entry(1), "台積電", true);
    // The name typed is looked up in the stock list, and the box then shows the code as the table
    // holds it, two trailing spaces included.
    EXPECT_EQ(entry(1)->text(), "2330  ");
    EXPECT_EQ(child<QLabel>(*w, "stockNameLabel")->text(), "台積電");
    EXPECT_TRUE(entry(2)->hasFocus());
}

// Buys one lot at 10, sells it at 13, then tries to delete the buy. The refusal names the sale
// that uses it, and both rows stay.
TEST_F(AccountBookKeysTest, OpeningTradeAClosedUsedIsRefusedNamingTheClose) {
    w->account()->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 200000);
    postByKeys("1031201", "2330", "1", "1", "10");
    postByKeys("1031202", "2330", "2", "1", "13");
    auto* grid = child<QTableView>(*w, "tradeGrid");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    boxes.boxes.clear();
    const QModelIndex first = grid->model()->index(0, 0);
    // A click on the row's cell makes it the grid's current row, which deleteTradeButton acts on.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    ASSERT_EQ(grid->currentIndex().row(), 0);
    click("deleteTradeButton");
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.last().title, "刪除錯誤");
    EXPECT_TRUE(boxes.last().text.contains("103-12-02  2.現賣  1,000 股")) << boxes.last().text.toStdString();
    EXPECT_EQ(grid->model()->rowCount(), 2);
}

// Stores a text value in the bank table's 結餘 column, so reading the last balance fails when the
// account is opened.
TEST_F(AccountWindowsTest, AccountWhoseLastBalanceIsTextDoesNotOpen) {
    {
        // The scope ends the Account object before closeFile, so the window below opens the file
        // afresh.
        auto a = acc::Account::open("長期");
        a->addBankRow(acc::BankAction::Deposit, {2014, 12, 1}, 500);
        a->db().exec("UPDATE 銀行帳戶 SET 結餘 = 'abc'");
    }
    acc::Account::closeFile("長期");
    AccountBookWindow w;
    w.show();
    EXPECT_FALSE(w.account());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.last().title, "錯誤");
    EXPECT_TRUE(boxes.last().text.startsWith("原因：型態不符合")) << boxes.last().text.toStdString();
    // An account that fails to open leaves the account and balance boxes empty.
    EXPECT_EQ(child<QLineEdit>(w, "openAccountBox")->text(), "");
    EXPECT_EQ(child<QLineEdit>(w, "balanceBox")->text(), "");
    w.hide();
}

// A refused price is reported once per change. Leaving the box again without a change passes
// silently, a grid click passes without a check, 新增記錄 refuses on every click, and neither 重新輸入 nor
// closing is blocked by it.
TEST_F(AccountBookKeysTest, ARefusedPriceKeepsTheFocusOnceAndNeverBlocksClearingTheGridOrClosing) {
    w->account()->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 200000);
    postByKeys("1031201", "2330", "1", "1", "50");
    auto* grid = child<QTableView>(*w, "tradeGrid");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    typeInto(entry(0), "1031202", true);
    typeInto(entry(1), "2330", true);
    typeInto(entry(2), "1", true);
    typeInto(entry(3), "1", true);
    // 1e400 is refused as a price because it is not a positive number.
    typeInto(entry(4), "1e400");
    const QString refused = "單價須大於 0！    ";
    auto clickOn = [](QWidget* target) {
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    };
    // Clicks the first row's second cell in the trade grid.
    auto gridRow = [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center()); };
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList shown;  // the boxes the step shows
        QString focus;      // the control with the focus afterwards
    };
    const Step steps[] = {
        {"leaving the price for the date box", [&] { clickOn(entry(0)); }, {refused}, "entryBox4"},
        {"leaving it again, nothing changed", [&] { clickOn(entry(0)); }, {}, "entryBox0"},
        {"a changed price, refused", [&] { typeInto(entry(4), "-5"); clickOn(entry(0)); }, {refused}, "entryBox4"},
        {"the trade grid", [&] { typeInto(entry(4), "1e400"); gridRow(); }, {}, "tradeGrid"},
        {"新增記錄 refuses it every time",
         [&] { clickOn(entry(4)); click("postButton"); }, {refused}, "entryBox4"},
        {"重新輸入 clears it", [&] { click("clearButton"); }, {"確定要將各欄位清成空白嗎？    "}, "entryBox0"},
    };
    // Each step starts from the focus and the box contents the step before it left.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        boxes.boxes.clear();
        st.act();
        EXPECT_EQ(boxes.texts(), st.shown);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), st.focus);
    }
    // 重新輸入 cleared the price along with the other entry boxes.
    EXPECT_EQ(entry(4)->text(), "");
    EXPECT_EQ(w->account()->trades().rows.size(), 1u); // the refused trade never stored

    // Closing: Esc and "離 開" close the window, whatever the price box holds.
    typeInto(entry(4), "1e400");
    boxes.boxes.clear();
    // Esc closes at once; no price check runs and no box is shown.
    QTest::keyClick(entry(4), Qt::Key_Escape);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    EXPECT_FALSE(w->isVisible());

    // A second window, from accountBookWindow(), checks that 離 開 also closes without checking the
    // price.
    AccountBookWindow& other = accountBookWindow();
    QPointer<AccountBookWindow> gone(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    auto* price = other.findChild<QLineEdit*>("entryBox4");
    price->setFocus();
    QTest::keyClicks(price, "1e400");
    QTest::mouseClick(other.findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    QPointer<AccountBookWindow> first(w);
    // Delivers the deferred deletes of both windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(first.isNull()); // closed, both windows ended
    // first is null by now, so w becomes null and TearDown deletes nothing.
    w = first.data();
}

// Each value past a box's range is refused on Enter with a message naming the box and the limit,
// and the focus stays in that box.
TEST_F(AccountBookKeysTest, BoxesRefusedPastTheirRangeNameTheBoxAndTheLimit) {
    struct Case {
        int box;
        QString text;
        QString shown;
    } cases[] = {
        {3, "9999999", "股數不能超過 2,147,483,647 股！    "},
        {3, QString(400, '9'), "股數不能超過 2,147,483,647 股！    "},
        {4, QString(400, '9'), "單價過大，成交金額不能超過 2,147,483,647 元！    "},
        {4, "1e400", "單價須大於 0！    "},
        {5, "1e400", "成數須介於 1～9 之間！    "},
    };
    // Entry box 5 (成數) only takes part when type 3 is chosen.
    typeInto(entry(2), "3", true); // the 成數 box shown
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        boxes.boxes.clear();
        typeInto(entry(c.box), c.text, true);
        EXPECT_EQ(boxes.texts(), QStringList{c.shown});
        EXPECT_EQ(boxes.last().title, "輸入錯誤");
        EXPECT_TRUE(entry(c.box)->hasFocus());
    }
}

// Deleting the open account clears the grid, the count label, the code box, the account and the
// balance, and disables every entry box and trade button.
TEST_F(AccountBookKeysTest, DeletingTheOpenAccountLeavesNoTradeShownAndNoEntryOpen) {
    w->account()->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 200000);
    postByKeys("1031201", "2330", "1", "1", "50");
    // Typed without Enter, so the code box holds text when the account is deleted and has to be
    // cleared by the deletion.
    typeInto(entry(1), "2330");
    auto* grid = child<QTableView>(*w, "tradeGrid");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    auto* list = child<QListWidget>(*w, "accountList");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    // Both questions the deletion asks are answered yes.
    boxes.answers = {rt::vbYes, rt::vbYes};
    click("removeButton");
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_FALSE(folder.exists("Me/長期.db"));
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(child<QLabel>(*w, "countLabel")->text(), "");
    for (int k = 0; k < 6; ++k)
        EXPECT_FALSE(entry(k)->isEnabled()) << k;
    EXPECT_EQ(entry(1)->text(), "");
    for (const char* b : {"postButton", "deleteTradeButton", "clearButton"})
        EXPECT_FALSE(child<QPushButton>(*w, b)->isEnabled()) << b;
    EXPECT_EQ(box("openAccountBox")->text(), "");
    EXPECT_EQ(box("balanceBox")->text(), "");
}

// For each of four focus places, Esc closes the book window and it is deleted; every time round a
// new window comes from accountBookWindow().
TEST_F(AccountWindowsTest, EscClosesTheTradeRecordsAndTheBankLedger) {
    for (const char* name : {"accountList", "tradeGrid", "entryBox0", "accountBox1"}) {
        SCOPED_TRACE(name);
        AccountBookWindow& w = accountBookWindow();
        QPointer<AccountBookWindow> gone(&w);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(w.account());
        // Only for the first focus place, the ledger is opened first: Esc in it closes the ledger
        // alone, and the book window's own Esc is checked after.
        if (QByteArray(name) == "accountList") {
            // The bank ledger first, its focus in its date box.
            w.showBankLedger();
            BankLedgerWindow& ledger = bankLedgerWindow();
            QApplication::setActiveWindow(&ledger);
            ledger.chooseAction(0);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_FALSE(ledger.isVisible());
            QApplication::setActiveWindow(&w);
        }
        auto* c = w.findChild<QWidget*>(name);
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        // Delivers the posted deletion so gone can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull());
    }
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
}

// Esc closes the holdings too, with the focus in its grid, where a click
// that does not close the window leaves it.
TEST_F(AccountWindowsTest, EscClosesTheHoldings) {
    AccountBookWindow& w = accountBookWindow();
    QPointer<AccountBookWindow> book(&w);
    w.show();
    ASSERT_TRUE(w.account());
    QTest::mouseClick(child<QPushButton>(w, "holdingsButton"), Qt::LeftButton);
    HoldingsWindow& h = holdingsWindow();
    ASSERT_TRUE(h.isVisible());
    QApplication::setActiveWindow(&h);
    // Waits until the holdings window is really active, or the click and the Esc below would not
    // reach the grid.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
    auto* grid = child<QTableView>(h, "holdingsGrid");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(h.isVisible());
    // Esc in the holdings closes only the holdings; the book window stays shown.
    EXPECT_TRUE(w.isVisible());
    w.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(book.isNull());
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
}

// Passing through the query row with Tab and Shift+Tab chooses neither
// 自訂 nor 股票代號: a sale posted afterwards is shown at once, with no
// message.
TEST_F(AccountBookKeysTest, TabThroughTheQueryRowLeavesItsChoiceAndASaleIsShownWhenSaved) {
    w->account()->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 200000);
    postByKeys("1031201", "2330", "1", "1", "50");
    auto* allDates = child<QRadioButton>(*w, "dateOption0");
    auto* allStocks = child<QRadioButton>(*w, "allStocksOption");
    auto* query = child<QPushButton>(*w, "queryButton");
    QTest::mouseClick(allDates, Qt::LeftButton);
    ASSERT_TRUE(allDates->hasFocus());
    QStringList walk;
    // Tabs forward from the first date option to 查詢, then Shift+Tabs back, at most ten steps each
    // way, recording every control the focus passes.
    for (QWidget* end : {static_cast<QWidget*>(query), static_cast<QWidget*>(allDates)}) {
        const Qt::KeyboardModifiers shift = end == query ? Qt::NoModifier : Qt::ShiftModifier;
        for (int i = 0; i < 10 && QApplication::focusWidget() != end; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, shift);
            walk << QApplication::focusWidget()->objectName();
        }
    }
    // The walk must have passed through dayBox1 and codeBox, or the checks of the options below
    // would prove nothing.
    ASSERT_TRUE(walk.contains("dayBox1") && walk.contains("codeBox")) << walk.join(' ').toStdString();
    EXPECT_TRUE(allDates->isChecked());
    EXPECT_TRUE(allStocks->isChecked());

    boxes.boxes.clear();
    // A sale (type 2) of the lot bought at 50; the grid and the count label show it with no
    // message.
    postByKeys("1031202", "2330", "2", "1", "55");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(child<QTableView>(*w, "tradeGrid")->model()->rowCount(), 2);
    EXPECT_EQ(child<QLabel>(*w, "countLabel")->text(), "2");
}

// A query row left unfinished (a custom range or a code begun and left) is
// refused by 查詢, yet never made the message of a trade that was saved or
// deleted: the list then shows all dates or all stocks, and the options say
// so.
TEST_F(AccountBookKeysTest, ATradeSavedOrDeletedIsShownWhateverTheQueryRowHolds) {
    // Each case leaves the query row half filled. 查詢 refuses it and keeps the rows it showed, yet
    // posting a trade neither shows that refusal nor keeps the choice: the list goes back to all
    // dates or all stocks.
    w->account()->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 500000);
    auto* grid = child<QTableView>(*w, "tradeGrid");
    struct Case {
        const char* what;
        std::function<void()> leave;
        const char* option; // chosen by leaving the row so
        const char* shown;  // chosen once the trade is shown
        QString refusal;    // 查詢's own message
    } cases[] = {
        {"an empty custom range", [&] { QTest::mouseClick(box("dayBox0"), Qt::LeftButton); }, "dateOption4",
         "dateOption0", "自訂之日期格式錯誤！須為民國'年月日'(6個數字).   "},
        {"a code begun", [&] { typeInto(box("codeBox"), "23"); }, "codeOption", "allStocksOption", "股票代號錯誤！   "},
    };
    // Counts the trades posted so far, since every case adds one and the grid shows them all.
    int trades = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.leave();
        ASSERT_TRUE(child<QRadioButton>(*w, c.option)->isChecked());
        boxes.boxes.clear();
        click("queryButton");
        EXPECT_EQ(boxes.texts(), QStringList{c.refusal});
        EXPECT_EQ(grid->model()->rowCount(), trades); // the rows of the last query stay

        boxes.boxes.clear();
        postByKeys("1031201", "2330", "1", "1", "50");
        ++trades;
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(grid->model()->rowCount(), trades);
        EXPECT_TRUE(child<QRadioButton>(*w, c.shown)->isChecked());
    }

    // A deletion likewise: only its question is asked.
    QTest::mouseClick(box("dayBox0"), Qt::LeftButton);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    boxes.boxes.clear();
    click("deleteTradeButton");
    EXPECT_EQ(boxes.texts(), QStringList{"確定要刪除此筆記錄嗎？    "});
    // Two trades were posted; the scripted reply to the question lets the deletion go on, leaving
    // one row in the grid and one stored.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(w->account()->trades().rows.size(), 1u);
}

// Tab and Shift+Tab leave the trade grid for the controls beside it; the
// arrows stay in it.
TEST_F(AccountBookKeysTest, TabAndShiftTabLeaveTheTradeGrid) {
    w->account()->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 200000);
    postByKeys("1031201", "2330", "1", "1", "50");
    postByKeys("1031202", "2330", "1", "1", "51");
    auto* grid = child<QTableView>(*w, "tradeGrid");
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* focus;
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, "bankGrid"},
        {Qt::Key_Tab, Qt::ShiftModifier, "printButton"},
        {Qt::Key_Right, Qt::NoModifier, "tradeGrid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        ASSERT_TRUE(grid->hasFocus());
        QTest::keyClick(grid, c.key, c.modifiers);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
    }
}

// The account list follows the arrow keys as it follows a click, also when
// it holds one account: 開啟帳戶 opens the account the keys chose.
TEST_F(AccountWindowsTest, ArrowKeysChooseTheAccountThatOpens) {
    // With no default, the window opens no account, and the account it opens is the one the list's
    // keys chose.
    acc::removeDefaultAccount();
    const struct {
        bool two; // a second account, 短線, sorted before 長期
        std::vector<Qt::Key> keys;
        const char* opens;
    } cases[] = {
        {false, {Qt::Key_Down}, "長期"},
        {false, {Qt::Key_Up}, "長期"},
        {true, {Qt::Key_Down}, "長期"},
        {true, {Qt::Key_Down, Qt::Key_Up}, "短線"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.opens) + (c.two ? " of two" : " alone"));
        // 短線 is created on the first case that needs it and kept for the rest; with it, the list
        // holds 短線 before 長期.
        if (c.two && !folder.exists("Me/短線.db"))
            acc::createAccount("短線", acc::settingsRow("短線", {"1.425", "3", "2.5", "1", "0.8"}));
        // A fresh window for each case, so every case starts from the list's first focus.
        AccountBookWindow win;
        win.show();
        QApplication::setActiveWindow(&win);
        auto* list = child<QListWidget>(win, "accountList");
        // The window opens with the focus in the list, as Tab brings it there.
        ASSERT_TRUE(list->hasFocus());
        for (Qt::Key k : c.keys)
            QTest::keyClick(list, k);
        boxes.boxes.clear();
        QTest::mouseClick(child<QPushButton>(win, "openButton"), Qt::LeftButton);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(child<QLineEdit>(win, "openAccountBox")->text(), c.opens);
    }
}

// 設為預設 wants an account chosen in the list (the window opening on no
// default has none), then makes it the one that opens next time.
TEST_F(AccountWindowsTest, SetAsDefaultWantsAnAccountChosenInTheList) {
    // With no default, the window opens with nothing chosen in the list, so 設為預設 first refuses
    // with an exclamation box.
    acc::removeDefaultAccount();
    AccountBookWindow win;
    win.show();
    QApplication::setActiveWindow(&win);
    auto* setDefault = child<QPushButton>(win, "setDefaultButton");
    QTest::mouseClick(setDefault, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.last().text, "請先點選帳戶，再點設為預設！   ");
    EXPECT_EQ(boxes.last().title, "Error");
    EXPECT_EQ(boxes.last().icon(), rt::vbExclamation);
    EXPECT_FALSE(acc::readDefaultAccount());

    auto* list = child<QListWidget>(win, "accountList");
    // The only account, 長期, is chosen by a click, and the default is then stored and read back.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::mouseClick(setDefault, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.last().text, "長期：已設為預設帳戶，下次進入時將自動開啟帳戶！   ");
    EXPECT_EQ(boxes.last().title, "長期");
    EXPECT_EQ(acc::readDefaultAccount(), "長期");
}

// The deposit's date box starts with the year: a date typed whole after it
// is the date typed, as is a month and day; Enter goes on to the amount,
// then to 確  定, which posts the row.
TEST_F(AccountBookKeysTest, ADepositDateTypedWholeOrAfterTheYearIsTakenAndEnterPostsIt) {
    // Two deposits of 5,000: one date typed in full, one typed as month and day after the year the
    // box already holds; each is stored as an ROC date.
    click("bankButton");
    BankLedgerWindow& ledger = bankLedgerWindow();
    QApplication::setActiveWindow(&ledger);
    auto* rows = child<QTableView>(ledger, "ledgerGrid")->model();
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"1031128", "103-11-28"}, {"1129", "103-11-29"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // actionButton0 starts a new row and puts the focus in the date box.
        QTest::mouseClick(child<QPushButton>(ledger, "actionButton0"), Qt::LeftButton);
        auto* date = child<QLineEdit>(ledger, "dateBox");
        ASSERT_TRUE(date->hasFocus());
        boxes.boxes.clear();
        QTest::keyClicks(date, c.typed);
        QTest::keyClick(date, Qt::Key_Return);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
        ASSERT_EQ(QApplication::focusWidget(), child<QLineEdit>(ledger, "amountBox"));
        QTest::keyClicks(QApplication::focusWidget(), "5000");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), child<QPushButton>(ledger, "okButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
        ASSERT_GT(rows->rowCount(), 0);
        EXPECT_EQ(rows->index(rows->rowCount() - 1, 0).data().toString(), c.stored);
    }
    // Two deposits of 5,000 each give 10,000.
    EXPECT_EQ(ledger.balanceText(), "10,000");
    ledger.close();
}

// Where the disk is full as the engine meets it: past a limit on the size
// of the files this process writes (the engine reports an I/O error with
// the system's cause), or every write of the engine answered as a full disk
// answers (the engine's own "full" code). Neither needs a file system of
// its own.
enum class Disk { Writable, SizeLimit, EngineFull };
// Builds one of the Disk conditions. The tests end it by ending the FullDisk's scope, and the
// posts after that scope succeed.
struct FullDisk {
    explicit FullDisk(Disk d) {
        // DiskLimit built with 1000.
        if (d == Disk::SizeLimit)
            limit.emplace(1000);
        if (d == Disk::EngineFull) {
            engine.emplace();
            // armed() reports whether the engine's writes were replaced; if not, the EngineFull
            // case would test nothing.
            EXPECT_TRUE(engine->armed()) << "the engine's writes could not be replaced";
        }
    }
    std::optional<DiskLimit> limit;
    std::optional<acctest::EngineDiskFull> engine;
};

// 新增帳戶 where the folder refuses the file, or the disk is full, is told
// in words naming the account's file and the cause; nothing of it is left
// in the folder or the list.
TEST_F(AccountBookKeysTest, ANewAccountThatCannotBeMadeIsToldNamingItsFileAndLeavesNothing) {
    // The account file the failing save tries to make; the messages below name it.
    const QString file = gMePath + "短線.db";
    // The folder's files, hidden and system ones included, so the check after each failure also
    // catches leftover temporary or journal files.
    const QStringList before = QDir(gMePath).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const struct {
        Disk disk;
        const char* cause;
    } cases[] = {{Disk::Writable, "沒有使用權限"}, {Disk::SizeLimit, "磁碟空間不足"}, {Disk::EngineFull, "磁碟空間不足"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.disk));
        click("newButton");
        typeInto(box("accountBox0"), "短線");
        typeInto(box("accountBox3"), "2.5");
        typeInto(box("accountBox4"), "1");
        boxes.boxes.clear();
        {
            // Only the Writable case uses FilesAsNobody: the account folder is made read-only and
            // files are then made as a user without rights, which gives the 沒有使用權限 cause.
            std::optional<FilesAsNobody> nobody;
            const FullDisk full(c.disk);
            if (c.disk == Disk::Writable) {
                FilesAsNobody::allow(folder.path(), false);
                FilesAsNobody::readOnly(gMePath);
                nobody.emplace();
            }
            // The click happens while the condition holds; it ends at the closing brace.
            click("saveButton");
        }
        // Gives back write access to the account folder, so the next case starts from a usable
        // folder.
        FilesAsNobody::allow(gMePath, true);
        // The first box is the question before saving, the second the failure report.
        ASSERT_EQ(boxes.boxes.size(), 2u) << boxes.texts().join("|").toStdString(); // asked, then told
        EXPECT_EQ(boxes.last().text, "原因：無法建立帳戶檔案：" + file + "（" + c.cause + "）");
        EXPECT_EQ(boxes.last().title, "錯誤");
        EXPECT_EQ(QDir(gMePath).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
        EXPECT_EQ(child<QListWidget>(*w, "accountList")->count(), 1);
    }
}

// 新增記錄 on a full disk: the failure report names the account's file and
// the cause, nothing of the trade is stored, and once there is room again
// the same trade is saved.
TEST_F(AccountBookKeysTest, ATradeThatMeetsAFullDiskIsToldNamingTheFileAndNothingIsStored) {
    // Each full-disk case leaves the trade unstored, the grid empty and the balance at 100,000.
    w->account()->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 100000);
    for (const Disk disk : {Disk::SizeLimit, Disk::EngineFull}) {
        SCOPED_TRACE(int(disk));
        boxes.boxes.clear();
        {
            const FullDisk full(disk);
            // The full trade is typed here; the boxes keep it, so a later click on the button
            // alone posts it again.
            postByKeys("1031201", "2330", "1", "1", "50");
        }
        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(boxes.last().text, "原因：磁碟空間不足：" + gMePath + "長期.db");
        EXPECT_EQ(boxes.last().title, "錯誤");
        EXPECT_EQ(child<QTableView>(*w, "tradeGrid")->model()->rowCount(), 0);
        EXPECT_EQ(w->account()->trades().rows.size(), 0u);
        EXPECT_EQ(w->account()->balance(), 100000);
    }
    boxes.boxes.clear();
    // The disk has room again, so the same trade posts: 100,000 − 50,000 − 71 gives 49,929.
    click("postButton");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(w->account()->trades().rows.size(), 1u);
    EXPECT_EQ(child<QLineEdit>(*w, "balanceBox")->text(), "49,929");
}

} // namespace
