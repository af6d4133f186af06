/*
 * Opens, creates and queries the SQLite files that hold one account each. It keeps one uniquely
 * named Qt SQL connection per AccountDb, in the form that path and mode select. Every statement
 * goes through run(), which prepares it, binds values by position and turns any engine failure
 * into a program failure through engineFailure. create() builds the tables and indexes from
 * tables() and kIndexes inside one transaction. open() checks an existing file against the same
 * definitions, so the two always agree on what an account file looks like.
 */
#include "accounts/account_db.h"

#include "runtime/error.h"
#include "runtime/files.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <atomic>
#include <sqlite3.h>

namespace acc {

const char* const kSettingsTable = "帳戶資料";
const char* const kTradesTable = "交易記錄";
const char* const kBankTable = "銀行帳戶";
const char* const kHoldingsTable = "庫存股票";

namespace {

// One table's CREATE statement next to its expected column names. The list must match the DDL's
// column order exactly, because checkSchema compares them as ordered lists.
struct TableDef {
    const char* name;
    const char* ddl;
    QStringList columns;
};

// Settings are read and written by position; bank rows and holdings keep
// their stored order in `seq` (never reused, unlike a rowid); a trade's
// `no` is never reused either. lot_use records which lots a close consumed,
// so that deleting the close gives back exactly those shares.
const std::vector<TableDef>& tables() {
    // Built once on first call; tableColumns, create and checkSchema all read this same list.
    static const std::vector<TableDef> defs = {
        {"帳戶資料",
         "CREATE TABLE 帳戶資料 (AccName TEXT, FeeRate REAL, TaxRate REAL, MarginRate REAL, ShortRate REAL, "
         "ShortFeeRate REAL)",
         {"AccName", "FeeRate", "TaxRate", "MarginRate", "ShortRate", "ShortFeeRate"}},
        {"交易記錄",
         "CREATE TABLE 交易記錄 (交易日 TEXT, 代號 TEXT, 證券名 TEXT, 種類 TEXT, 股數 INTEGER, 單價 REAL, "
         "成交金額 INTEGER, 手續費 INTEGER, 交易稅 INTEGER, 淨收付 INTEGER, 參考損益 INTEGER, 報酬率 TEXT, "
         "cost INTEGER, bal INTEGER, no INTEGER PRIMARY KEY AUTOINCREMENT, \"融資/擔保\" REAL, \"自備/保證\" REAL, "
         "利息 REAL, 券手續費 REAL)",
         {"交易日", "代號", "證券名", "種類", "股數", "單價", "成交金額", "手續費", "交易稅", "淨收付", "參考損益",
          "報酬率", "cost", "bal", "no", "融資/擔保", "自備/保證", "利息", "券手續費"}},
        {"銀行帳戶",
         "CREATE TABLE 銀行帳戶 (日期 TEXT, 摘要 TEXT, 支出 INTEGER, 存入 INTEGER, 結餘 INTEGER, num TEXT, "
         "備註 TEXT, no INTEGER, seq INTEGER PRIMARY KEY AUTOINCREMENT)",
         {"日期", "摘要", "支出", "存入", "結餘", "num", "備註", "no", "seq"}},
        {"庫存股票",
         "CREATE TABLE 庫存股票 (代號 TEXT, 證券名 TEXT, 種類 TEXT, 庫存股數 INTEGER, 持有成本 INTEGER, "
         "擔保價款 REAL, 平均成本 REAL, 市價 REAL, 目前市值 REAL, 帳面損益 REAL, "
         "seq INTEGER PRIMARY KEY AUTOINCREMENT)",
         {"代號", "證券名", "種類", "庫存股數", "持有成本", "擔保價款", "平均成本", "市價", "目前市值", "帳面損益",
          "seq"}},
        {"lot_use", "CREATE TABLE lot_use (close_no INTEGER, lot_no INTEGER, shares INTEGER)",
         {"close_no", "lot_no", "shares"}},
    };
    return defs;
}

// Created after the tables in create(). checkSchema does not look at them, so an account file with
// missing indexes still opens.
const char* const kIndexes[] = {
    "CREATE INDEX trades_lots ON 交易記錄 (代號, 種類, bal)",
    "CREATE INDEX bank_no ON 銀行帳戶 (no)",
    "CREATE INDEX holdings_code ON 庫存股票 (代號, 種類)",
    "CREATE INDEX lot_use_close ON lot_use (close_no)",
    "CREATE INDEX lot_use_lot ON lot_use (lot_no)",
};

// The system's errno behind the engine's last failed file call; 0 when the
// connection keeps none.
int systemErrno(const QSqlDatabase& d) {
    // The driver exposes its native handle as a QVariant; anything other than a "sqlite3*"
    // (another driver, or no driver at all) counts as having no errno.
    const QVariant h = d.driver() ? d.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return 0;
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    return handle ? sqlite3_system_errno(handle) : 0;
}

// A failure of the file under the engine is told as the program tells its
// own file failures, by its cause and the file ("磁碟空間不足：<path>"); the
// engine's own words only for the failures of the engine itself.
[[noreturn]] void engineFailure(const QSqlError& e, const QSqlDatabase& d, const QString& path) {
    // Masking with 0xff reduces SQLite's extended result codes to their primary code, so that, for
    // example, every SQLITE_IOERR_* variant lands in the SQLITE_IOERR case.
    switch (e.nativeErrorCode().toInt() & 0xff) {
    case SQLITE_FULL: rt::raiseFor(rt::ErrDiskFull, path);
    case SQLITE_READONLY:
    case SQLITE_PERM: rt::raiseFor(rt::ErrPermissionDenied, path);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        // For an I/O or open failure, the operating system's own errno gives the more exact cause
        // when the engine recorded one; otherwise it falls back to a general file-access failure
        // on the path.
        if (const int errorNumber = systemErrno(d); errorNumber != 0)
            rt::raiseForErrno(errorNumber, path);
        rt::raiseFor(rt::ErrPathFileAccess, path);
    default: break;
    }
    // Prefers the engine's message over Qt's combined text; if both are empty, a fixed message is
    // used so the failure never has an empty description.
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    rt::raise(ErrEngine, text.isEmpty() ? QStringLiteral("資料庫錯誤") : text);
}

QString nextConnectionName() {
    // The atomic counter gives every connection in the process a distinct name (lv_account_1,
    // lv_account_2, …), so two open accounts never share one QSqlDatabase registry entry.
    static std::atomic<int> n{0};
    return QStringLiteral("lv_account_%1").arg(++n);
}

} // namespace

// Matches on the stored table name; an unknown table gives an empty list rather than a failure.
QStringList tableColumns(const QString& table) {
    for (const TableDef& t : tables())
        if (table == QString::fromUtf8(t.name))
            return t.columns;
    return {};
}

QStringList sideFiles(const QString& dbPath) {
    return {dbPath + QStringLiteral("-journal"), dbPath + QStringLiteral("-wal"), dbPath + QStringLiteral("-shm")};
}

// Clearing the source's name makes its destructor's close() do nothing, so only the new owner
// removes the connection.
AccountDb::AccountDb(AccountDb&& o) noexcept : name_(std::move(o.name_)), path_(std::move(o.path_)), lastId_(o.lastId_) {
    o.name_.clear();
}

AccountDb& AccountDb::operator=(AccountDb&& o) noexcept {
    // The target's own connection is closed first; otherwise it would stay registered under a name
    // nobody holds any more.
    if (this != &o) {
        close();
        name_ = std::move(o.name_);
        path_ = std::move(o.path_);
        lastId_ = o.lastId_;
        o.name_.clear();
    }
    return *this;
}

AccountDb::~AccountDb() { close(); }

void AccountDb::close() {
    if (name_.isEmpty())
        return;
    {
        // The QSqlDatabase copy lives only inside this block. It must be destroyed before
        // removeDatabase, because Qt reports a connection as still in use while any copy of it
        // exists.
        QSqlDatabase d = QSqlDatabase::database(name_, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

QSqlDatabase AccountDb::db() const {
    // Reaching the engine through a closed or moved-from object raises a failure instead of
    // handing back an invalid connection; the false argument keeps Qt from reopening it.
    if (name_.isEmpty())
        rt::raise(ErrEngine, QStringLiteral("帳戶未開啟"));
    return QSqlDatabase::database(name_, false);
}

AccountDb AccountDb::connect(const QString& path, bool create) {
    AccountDb a;
    // The name is set before anything can fail. If opening throws, the destructor of `a` still
    // removes the registered connection.
    a.name_ = nextConnectionName();
    a.path_ = path;
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), a.name_);
    // mode=rw: opening an account never makes a file; mode=rwc only for a new one.
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(create ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
    d.setDatabaseName(url.toString(QUrl::FullyEncoded));
    // QSQLITE_OPEN_URI makes the driver read the mode= query in the URL; the busy timeout is in
    // milliseconds.
    d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
    if (!d.open())
        engineFailure(d.lastError(), d, path);
    // Sets the journal mode on every connection, including one that opens an existing file.
    a.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    return a;
}

AccountDb AccountDb::open(const QString& path) {
    // Checked before connecting, so a missing file is reported as not found rather than as an
    // engine open failure under mode=rw.
    if (!QFile::exists(path))
        rt::raise(rt::ErrFileNotFound, rt::describe(rt::ErrFileNotFound));
    AccountDb a = connect(path, false);
    a.checkSchema();
    return a;
}

AccountDb AccountDb::create(const QString& path) {
    // Refuses an existing path, so create never overwrites an account.
    if (QFile::exists(path))
        rt::raise(rt::ErrPathFileAccess, rt::describe(rt::ErrPathFileAccess));
    // The program makes the file itself, so that a folder that refuses it is
    // told like any other file it cannot write; the engine then fills it.
    rt::writeAtomic(path, QByteArray());
    AccountDb a = connect(path, true);
    // The tables, the indexes and the single default settings row either all exist afterwards or,
    // on a failure, are rolled back together.
    a.transaction([&] {
        for (const TableDef& t : tables())
            a.exec(QString::fromUtf8(t.ddl));
        for (const char* ix : kIndexes)
            a.exec(QString::fromUtf8(ix));
        a.exec(QStringLiteral("INSERT INTO 帳戶資料 DEFAULT VALUES"));
    });
    return a;
}

void AccountDb::checkSchema() {
    for (const TableDef& t : tables()) {
        const QString name = QString::fromUtf8(t.name);
        const Table info = select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name});
        QStringList cols;
        for (const auto& r : info.rows)
            cols << r[0].toString();
        if (cols != t.columns)
            rt::raise(ErrNotAccount, QStringLiteral("檔案不是帳戶資料庫（資料表 %1 不符）").arg(name));
    }
}

void AccountDb::exec(const QString& sql, std::initializer_list<QVariant> binds) {
    // Copies the braced list into a vector so both overloads share one implementation.
    exec(sql, std::vector<QVariant>(binds));
}

void AccountDb::run(QSqlQuery& q, const QString& sql, const std::vector<QVariant>& binds) {
    // Both preparation and execution failures name the account's own path.
    if (!q.prepare(sql))
        engineFailure(q.lastError(), db(), path_);
    // Values are bound by position, so `binds` must follow the order of the ? marks in the
    // statement.
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        engineFailure(q.lastError(), db(), path_);
}

void AccountDb::exec(const QString& sql, const std::vector<QVariant>& binds) {
    QSqlQuery q(db());
    run(q, sql, binds);
    // Every exec overwrites the stored id, so lastInsertId() must be read right after the INSERT
    // it belongs to.
    lastId_ = q.lastInsertId().toLongLong();
}

Table AccountDb::select(const QString& sql, std::initializer_list<QVariant> binds) {
    return select(sql, std::vector<QVariant>(binds));
}

Table AccountDb::select(const QString& sql, const std::vector<QVariant>& binds) {
    QSqlQuery q(db());
    // Forward-only, since the rows are read once in order.
    q.setForwardOnly(true);
    run(q, sql, binds);
    Table t;
    // The record is read after exec, when the result's column names are known; they become the
    // Table's columns even when no row comes back.
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i)
        t.columns << rec.fieldName(i);
    while (q.next()) {
        std::vector<QVariant> row(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            row[size_t(i)] = q.value(i);
        t.rows.push_back(std::move(row));
    }
    // A failure while stepping through rows ends q.next() early; it is only found by checking the
    // error afterwards.
    if (q.lastError().isValid())
        engineFailure(q.lastError(), db(), path_);
    return t;
}

QVariant AccountDb::scalar(const QString& sql, std::initializer_list<QVariant> binds, const QVariant& none) {
    Table t = select(sql, binds);
    // No row gives `none`. A row whose first value is NULL still gives that value.
    return t.rows.empty() ? none : t.rows[0][0];
}

void AccountDb::rollback() {
    // Called from transaction()'s catch. On a closed connection it returns at once, and the
    // ROLLBACK result is ignored so that the original exception is the one that propagates.
    if (name_.isEmpty())
        return;
    QSqlQuery q(db());
    q.exec(QStringLiteral("ROLLBACK"));
}

} // namespace acc
