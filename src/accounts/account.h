#pragma once
// An open account and the account files of the Me folder. One handle per
// file, shared by every window that works on it; windows connect to its
// notices and hold it for as long as they show it.
#include "accounts/account_db.h"
#include "accounts/entry.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace acc {

enum class BankAction { Deposit, Withdraw, Reset };
// The captions that name the rows made by hand: "存　款", "提　款", "重設餘額".
QString bankCaption(BankAction a);

// An amount typed into the ledger: a plain number, at least 1 after rounding
// half to even, within 32 bits; else the refusal to show.
struct AmountCheck {
    int32_t amount = 0;
    std::optional<Notice> refusal;
};
AmountCheck checkBankAmount(const QString& text);
// The refusal of an amount or balance beyond 32 bits.
Notice amountRangeNotice();

class Account : public QObject {
    Q_OBJECT
public:
    // The handle of the account file `name`.db in the Me folder, opened now
    // or shared with the windows that have it open already.
    static std::shared_ptr<Account> open(const QString& name);
    // Closes every handle on the account's file (before it is renamed or
    // deleted); their windows are told through closed().
    static void closeFile(const QString& name);

    ~Account() override;
    const QString& name() const { return name_; }
    bool isOpen() const { return db_.isOpen(); }
    void close();
    AccountDb& db() { return db_; }

    // Positions 0 to 5 of the settings row (name and five rates).
    std::vector<QVariant> settings();
    // The balance: 結餘 of the last bank row in stored order, 0 without rows.
    int32_t balance();
    Table trades();
    Table bank();
    Table bankOf(const QString& code);
    Table holdings();

    // A deposit, withdrawal or reset dated `date`; the new balance. An
    // amount or balance beyond 32 bits raises ErrAmountRange, nothing stored.
    int32_t addBankRow(BankAction action, const QDate& date, int32_t amount);

    // Tells the windows that the ledger or the trades changed.
    void notifyChanged();

signals:
    void changed();
    void closed();

private:
    explicit Account(const QString& name, AccountDb db);
    QString name_;
    AccountDb db_;
};

// --- The account files ---

// The accounts: the names of the ".db" files of the Me folder, sorted.
QStringList accountNames();
QString accountPath(const QString& name);

enum class NameProblem { None, Empty, BadCharacter, Duplicate };
struct NameCheck {
    NameProblem problem = NameProblem::None;
    int duplicateIndex = -1; // position in `names`
};
// A name for a new account, or the new name of `current`: not empty, a
// plain file name (no \ / : * ? " < > |, control character or leading "."),
// every character in cp950, and no other account of that name in any case.
NameCheck checkAccountName(const QString& name, const QStringList& names, const QString& current = {});

// The settings row: the name and the five rates, each the leading number of
// its box.
std::vector<QVariant> settingsRow(const QString& name, const QStringList& rateTexts);

// A new account file with its settings, made whole beside the others and
// moved into place; nothing is left when any step fails.
void createAccount(const QString& name, const std::vector<QVariant>& settings);
// Writes the settings row of an account.
void writeSettings(const QString& name, const std::vector<QVariant>& settings);
// Moves the account's file to the new name (never over another file), then
// writes the settings; a failure puts the file back under its old name.
void renameAccount(const QString& oldName, const QString& newName, const std::vector<QVariant>& settings);
void deleteAccount(const QString& name);

// "AccAuto.ini": the default account's name; nothing when the file is missing.
std::optional<QString> readDefaultAccount();
void writeDefaultAccount(const QString& name);
void removeDefaultAccount();

} // namespace acc
