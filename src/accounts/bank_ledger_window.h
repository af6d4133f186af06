#pragma once
// The bank ledger of one account: deposits, withdrawals and balance resets.
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QGroupBox;
namespace acc {
class Account;
class TableModel;
} // namespace acc

class BankLedgerWindow : public QWidget {
    Q_OBJECT
public:
    explicit BankLedgerWindow(QWidget* parent = nullptr);
    // Shows the ledger of the account; the window keeps it until it closes.
    void openOn(std::shared_ptr<acc::Account> account);
    const std::shared_ptr<acc::Account>& account() const { return account_; }
    // Chooses an action: 0 deposit, 1 withdrawal, 2 reset.
    void chooseAction(int action);
    // "確  定": posts the row typed.
    void post();
    QString balanceText() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void setEnable(bool on);
    void refresh();
    std::shared_ptr<acc::Account> account_;
    int action_ = 0;
    QString yearPrefix_; // the year the date box starts with
    QGroupBox* topFrame;
    QGroupBox* entryFrame;
    QLabel* balanceLabel;
    QPushButton* actionButtons[3];
    QLabel* actionLabel;
    QLabel* amountLabel;
    QLineEdit* dateBox;
    QLineEdit* amountBox;
    QPushButton* okButton;
    QPushButton* exitButton;
    QPushButton* cancelButton;
    QTableView* grid;
    acc::TableModel* model;
};

BankLedgerWindow& bankLedgerWindow();
