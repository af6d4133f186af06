#pragma once
// The account book's trade-records window: the accounts, their settings,
// trade entry and posting, the trade query and grid.
#include "accounts/entry.h"

#include <QDate>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QGroupBox;
namespace acc {
class Account;
class TableModel;
} // namespace acc

class AccountBookWindow : public QWidget {
    Q_OBJECT
public:
    explicit AccountBookWindow(QWidget* parent = nullptr);
    ~AccountBookWindow() override;
    // The open account, or none.
    std::shared_ptr<acc::Account> account() const { return account_; }
    // Fills the account list and opens the default account.
    void start();

    // The operations behind the buttons.
    void openSelectedAccount();
    void prepareNewAccount();
    void deleteSelectedAccount();
    void saveSettings();
    void setDefaultAccount();
    void clearDefaultAccount();
    void showBankLedger();
    void showHoldings();
    void startCalculator();
    void printBank();
    void postTrade();
    void deleteTrade();
    void clearEntry();
    void runQuery();
    // Enter in entry box k.
    void enterBox(int k);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildAccountSide();
    void buildEntry();
    void buildTrades();
    void fillAccountList(const QString& select = {});
    void closeAccount();
    void clearAcc();
    void clearInput();
    void showBalance();
    void setColWidth();
    bool checkInputValue();
    void syncFromBoxes();
    void syncToBoxes();
    void focusEntry(int target);
    bool requireAccount();
    void refreshTrades();
    bool queryDates(QDate& first, QDate& last, bool tell);
    bool queryCode(QString& code, bool tell);
    void showQuery(const QDate& first, const QDate& last, const QString& code);
    void showNoAccount();
    bool checkOnLeaving(QWidget* to, Qt::FocusReason reason) const;
    QStringList entryTexts() const;

    std::shared_ptr<acc::Account> account_;
    acc::TradeEntry entry_;
    QString yearPrefix_;
    bool started_ = false;
    bool checking_ = false;
    // The entry as it stood when leaving the price box last refused it: the
    // box kept the focus once, the next leaving lets the user go.
    QStringList refusedEntry_;

    QListWidget* accountList;
    QLineEdit* accountBoxes[7];
    QLabel* accountLabels[6];
    QLineEdit* balanceBox;
    QPushButton* openButton;
    QPushButton* newButton;
    QPushButton* removeButton;
    QPushButton* saveButton;
    QPushButton* setDefaultButton;
    QPushButton* clearDefaultButton;
    QPushButton* bankButton;
    QPushButton* bankButton2;
    QPushButton* calculatorButton;
    QPushButton* printButton;
    QPushButton* exitButton;

    QGroupBox* entryFrame;
    QLineEdit* entryBoxes[acc::TradeEntry::kBoxes];
    QLabel* weekdayLabel;
    QLabel* stockNameLabel;
    QLabel* typeNameLabel;
    QPlainTextEdit* helpBox;
    QPushButton* postButton;
    QPushButton* deleteTradeButton;
    QPushButton* clearButton;

    QRadioButton* dateOptions[5];
    QLineEdit* dayBoxes[2];
    QRadioButton* allStocksOption;
    QRadioButton* codeOption;
    QLineEdit* codeBox;
    QPushButton* queryButton;
    QLabel* countLabel;
    QPushButton* holdingsButton;
    QTableView* tradeGrid;
    acc::TableModel* tradeModel;
    QTableView* bankGrid;
    acc::TableModel* bankModel;
};

// The window, created on first use; shown modeless.
AccountBookWindow& accountBookWindow();
