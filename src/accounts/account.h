#pragma once
// An open account and the account files of the Me folder. One handle per
// file, shared by every window that works on it; windows connect to its
// notices and hold it for as long as they show it.
#include "accounts/account_db.h"
#include "accounts/entry.h"
#include "core/file_names.h"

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

// One trade as the entry checked it.
struct TradeInput {
    QDate date;
    QString day, code, name;
    int type = 0;
    int32_t shares = 0;
    float price = 0;
    TradeAmounts amounts;
};

// What a posting will meet, read before any question is asked.
struct PostPlan {
    qint64 projected = 0;  // the balance after the trade
    bool closing = false;  // a sale, a margin sale or a short cover
    int lots = 0;          // open lots of the stock it can match
    qint64 openShares = 0; // their shares
};

// The refusal to delete an opening trade, naming the closes that used it.
Notice usedLotNotice(const Table& closes);

// The holdings category of a trade type: 現股, 融資 or 融券.
QString holdingCategory(int type);
// The opening type whose lots a closing type consumes (2 -> 1, 4 -> 3,
// 5 -> 6); 0 for the others.
int lotTypeOf(int type);
// The first day of the trade query's date option 0 to 3 (all dates, the
// last 60 or 30 days, this month).
QDate queryRangeStart(int option, const QDate& today);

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

    PostPlan planPost(const TradeInput& t);
    // Posts the trade in one transaction: lots matched and their use noted,
    // the trade row, its bank row on the settlement day and the holdings
    // row. Returns the trade's no. Raises (nothing stored) on an overdraft,
    // a sum past 32 bits or an engine failure.
    qint64 post(const TradeInput& t);
    // Deletes the trade `no` in one transaction: its bank row with the later
    // balances up to the next reset, the trade row, exactly the lot shares
    // it consumed, and the holdings row rebuilt from the remaining trades.
    // An opening trade whose shares a close used is refused (ErrLotUsed,
    // nothing changed): those closes are deleted first.
    void deleteTrade(qint64 no);
    // The closing trades that used shares of the opening trade `no`: 交易日,
    // 種類, 股數 and no, in key order.
    Table closesUsing(qint64 no);
    // The trades dated first to last (both included), of one code or all, in key order.
    Table query(const QDate& first, const QDate& last, const QString& code = {});
    // Rebuilds the holdings row of a stock and category from its trades.
    void rebuildHoldings(const QString& code, const QString& category);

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

enum class NameProblem { None, Empty, NotFileName, NotCp950, Duplicate };
struct NameCheck {
    NameProblem problem = NameProblem::None;
    FileNameProblem fileProblem = FileNameProblem::None; // why, for NotFileName
    int duplicateIndex = -1;                             // position in `names`
};
// A name for a new account, or the new name of `current`: not empty, a
// plain file name as it stands (fileNameProblem: no \ / : * ? " < > | or
// control character, no blank or "." at either end, no more than
// kMaxFileNameLength characters), every character in cp950, and no other
// account of that name in any case.
NameCheck checkAccountName(const QString& name, const QStringList& names, const QString& current = {});

// The settings row: the name and the five rates, each the leading number of
// its box.
std::vector<QVariant> settingsRow(const QString& name, const QStringList& rateTexts);

// A new account file with its settings, made whole beside the others,
// moved into place and its name synced to disk; nothing is left when any
// step fails.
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
