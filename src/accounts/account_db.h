#pragma once
// One account is one SQLite file in the Me folder. A connection per file,
// rollback journal (a closed account is a single file that can be copied,
// renamed or deleted whole), a busy timeout of about two seconds. Every
// value reaches the engine bound, never as part of a statement's text.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <vector>

class QSqlQuery;

namespace acc {

// Failure numbers of the account book beyond the run-time's own.
enum AccErr {
    ErrEngine = 3001,      // the engine's own words in the description
    ErrNotAccount = 3002,  // the file is not an account database
    ErrAmountRange = 3003, // an amount or balance beyond 32 bits
    ErrLotUsed = 3004,     // an opening trade whose shares a close used
};

// Rows of a query with their column names, as the grids show them.
struct Table {
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
    int column(const QString& name) const { return int(columns.indexOf(name)); }
};

// The tables, their columns in stored order.
extern const char* const kSettingsTable; // 帳戶資料
extern const char* const kTradesTable;   // 交易記錄
extern const char* const kBankTable;     // 銀行帳戶
extern const char* const kHoldingsTable; // 庫存股票
QStringList tableColumns(const QString& table);

// The engine's companions of a database file, present or not: its rollback
// journal, write-ahead log and log index. A journal left by a crash holds
// the pages that undo a half-written transaction: it belongs to its file
// and must never meet another file of the same name.
QStringList sideFiles(const QString& dbPath);

class AccountDb {
public:
    // Opens an existing account file; never creates one. Checks that the
    // file holds the account tables. Failures: ErrEngine, ErrNotAccount.
    static AccountDb open(const QString& path);
    // Makes a new, empty account database at `path` (which must not exist).
    // A file failure says its cause and names the file ("磁碟空間不足：<path>").
    static AccountDb create(const QString& path);

    AccountDb() = default;
    AccountDb(AccountDb&& o) noexcept;
    AccountDb& operator=(AccountDb&& o) noexcept;
    ~AccountDb();
    AccountDb(const AccountDb&) = delete;
    AccountDb& operator=(const AccountDb&) = delete;

    bool isOpen() const { return !name_.isEmpty(); }
    void close();
    const QString& path() const { return path_; }

    // Runs one statement with bound values; raises ErrEngine on failure.
    void exec(const QString& sql, std::initializer_list<QVariant> binds = {});
    void exec(const QString& sql, const std::vector<QVariant>& binds);
    Table select(const QString& sql, std::initializer_list<QVariant> binds = {});
    Table select(const QString& sql, const std::vector<QVariant>& binds);
    // The first column of the first row; `none` when there is no row.
    QVariant scalar(const QString& sql, std::initializer_list<QVariant> binds = {}, const QVariant& none = {});
    qint64 lastInsertId() const { return lastId_; }

    // BEGIN IMMEDIATE ... COMMIT; a failure inside rolls back and raises on.
    template <class F> void transaction(F&& f) {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            f();
            exec(QStringLiteral("COMMIT"));
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    // Prepares the statement, binds every value in order and runs it.
    void run(QSqlQuery& q, const QString& sql, const std::vector<QVariant>& binds);
    void rollback();
    QSqlDatabase db() const;
    static AccountDb connect(const QString& path, bool create);
    void checkSchema();
    QString name_, path_;
    qint64 lastId_ = 0;
};

} // namespace acc
