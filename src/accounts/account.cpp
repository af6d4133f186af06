#include "accounts/account.h"

#include "core/file_names.h"
#include "core/globals.h"
#include "core/paths.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace acc {

namespace {

std::map<QString, std::weak_ptr<Account>>& registry() {
    static std::map<QString, std::weak_ptr<Account>> r;
    return r;
}

QString registryKey(const QString& name) { return name.toLower(); }

bool fitsInt32(qint64 v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

} // namespace

QString bankCaption(BankAction a) {
    switch (a) {
    case BankAction::Deposit: return QStringLiteral("存　款");
    case BankAction::Withdraw: return QStringLiteral("提　款");
    case BankAction::Reset: return QStringLiteral("重設餘額");
    }
    return {};
}

Notice amountRangeNotice() {
    return {QStringLiteral("金額或結餘不能超過 2,147,483,647！   "), rt::vbExclamation, QStringLiteral("金額錯誤")};
}

AmountCheck checkBankAmount(const QString& text) {
    AmountCheck c;
    const std::optional<double> v = plainNumber(text);
    if (!v || rt::roundHalfEven(*v) < 1) {
        c.refusal = Notice{QStringLiteral("金額須大於 0 ！   "), rt::vbExclamation, QStringLiteral("金額錯誤")};
        return c;
    }
    const double r = rt::roundHalfEven(*v);
    if (r > std::numeric_limits<int32_t>::max()) {
        c.refusal = amountRangeNotice();
        return c;
    }
    c.amount = int32_t(r);
    return c;
}

// --- Account ---

Account::Account(const QString& name, AccountDb db) : name_(name), db_(std::move(db)) {}

Account::~Account() {
    auto it = registry().find(registryKey(name_));
    if (it != registry().end() && it->second.expired())
        registry().erase(it);
}

std::shared_ptr<Account> Account::open(const QString& name) {
    const QString key = registryKey(name);
    if (auto it = registry().find(key); it != registry().end())
        if (std::shared_ptr<Account> a = it->second.lock(); a && a->isOpen() && a->name_ == name)
            return a;
    std::shared_ptr<Account> a(new Account(name, AccountDb::open(accountPath(name))));
    a->settings(); // an account without its settings row does not open,
    a->balance();  // nor one whose balance is no number
    registry()[key] = a;
    return a;
}

void Account::closeFile(const QString& name) {
    auto it = registry().find(registryKey(name));
    if (it == registry().end())
        return;
    if (std::shared_ptr<Account> a = it->second.lock())
        a->close();
    registry().erase(registryKey(name));
}

void Account::close() {
    if (!db_.isOpen())
        return;
    db_.close();
    emit closed();
}

void Account::notifyChanged() { emit changed(); }

std::vector<QVariant> Account::settings() {
    Table t = db_.select(QStringLiteral("SELECT * FROM 帳戶資料 LIMIT 1"));
    if (t.rows.empty())
        rt::raise(ErrNotAccount, QStringLiteral("帳戶資料表沒有設定資料"));
    std::vector<QVariant> v = t.rows[0];
    v.resize(6);
    return v;
}

int32_t Account::balance() {
    const Table t = db_.select(QStringLiteral("SELECT 結餘, typeof(結餘) FROM 銀行帳戶 ORDER BY seq DESC LIMIT 1"));
    if (t.rows.empty())
        return 0;
    // A file written by another program may hold anything here; a balance
    // that is no number must not pass for 0.
    const QVariant& v = t.rows[0][0];
    const QString kind = t.rows[0][1].toString();
    if (kind == u"integer" && fitsInt32(v.toLongLong()))
        return int32_t(v.toLongLong());
    if (kind == u"real" && std::isfinite(v.toDouble()))
        return rt::toInt32(v.toDouble());
    if (kind == u"integer" || kind == u"real")
        rt::raise(rt::ErrOverflow, rt::describe(rt::ErrOverflow) + QStringLiteral("：銀行帳戶最後一筆的結餘 ") +
                                       v.toString());
    rt::raise(rt::ErrTypeMismatch, rt::describe(rt::ErrTypeMismatch) + QStringLiteral("：銀行帳戶最後一筆的結餘「") +
                                       (v.isNull() ? QStringLiteral("（空白）") : v.toString()) +
                                       QStringLiteral("」不是數字"));
}

Table Account::trades() { return db_.select(QStringLiteral("SELECT * FROM 交易記錄 ORDER BY no")); }

Table Account::bank() {
    return db_.select(QStringLiteral("SELECT 日期, 摘要, 支出, 存入, 結餘, num, 備註, no FROM 銀行帳戶 ORDER BY seq"));
}

Table Account::bankOf(const QString& code) {
    return db_.select(
        QStringLiteral("SELECT 日期, 摘要, 支出, 存入, 結餘, num, 備註, no FROM 銀行帳戶 WHERE num = ? ORDER BY seq"),
        {code});
}

Table Account::holdings() {
    return db_.select(QStringLiteral("SELECT 代號, 證券名, 種類, 庫存股數, 持有成本, 擔保價款, 平均成本, 市價, 目前市值, "
                                     "帳面損益 FROM 庫存股票 ORDER BY seq"));
}

int32_t Account::addBankRow(BankAction action, const QDate& date, int32_t amount) {
    int32_t result = 0;
    db_.transaction([&] {
        const qint64 before = balance();
        const qint64 after = action == BankAction::Deposit    ? before + amount
                             : action == BankAction::Withdraw ? before - amount
                                                              : amount;
        if (!fitsInt32(after))
            rt::raise(ErrAmountRange, amountRangeNotice().text.trimmed());
        const QString day = dateTo90(date);
        db_.exec(QStringLiteral("INSERT INTO 銀行帳戶 (日期, 摘要, 支出, 存入, 結餘, 備註) VALUES (?, ?, ?, ?, ?, ?)"),
                 {day, bankCaption(action), action == BankAction::Withdraw ? QVariant(amount) : QVariant(),
                  action == BankAction::Deposit ? QVariant(amount) : QVariant(), QVariant(qint64(after)), day});
        result = int32_t(after);
    });
    emit changed();
    return result;
}

// --- The account files ---

QStringList accountNames() {
    QStringList names;
    const QStringList files = QDir(gMePath).entryList({QStringLiteral("*.db")}, QDir::Files);
    for (const QString& f : files)
        names << f.chopped(3);
    std::sort(names.begin(), names.end());
    return names;
}

QString accountPath(const QString& name) { return rt::resolvePath(gMePath, name + QStringLiteral(".db")); }

NameCheck checkAccountName(const QString& name, const QStringList& names, const QString& current) {
    NameCheck c;
    if (name.isEmpty()) {
        c.problem = NameProblem::Empty;
        return c;
    }
    c.fileProblem = fileNameProblem(name);
    if (c.fileProblem != FileNameProblem::None) {
        c.problem = NameProblem::NotFileName;
        return c;
    }
    if (rt::fromCp950(rt::toCp950(name)) != name) {
        c.problem = NameProblem::NotCp950;
        return c;
    }
    if (!current.isEmpty() && name == current)
        return c;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0 && names[i] != current) {
            c.problem = NameProblem::Duplicate;
            c.duplicateIndex = i;
            return c;
        }
    return c;
}

std::vector<QVariant> settingsRow(const QString& name, const QStringList& rateTexts) {
    std::vector<QVariant> row{name};
    for (const QString& t : rateTexts)
        row.push_back(boxNumber(t));
    row.resize(6);
    return row;
}

namespace {
// Removes the engine's companion files of a database file that is gone or
// not yet in place.
void removeSideFiles(const QString& dbPath) {
    for (const QString& f : sideFiles(dbPath))
        if (QFile::exists(f) && !QFile::remove(f))
            rt::raiseFor(rt::ErrPermissionDenied, f);
}

// Lets the engine undo, under the file's own name, a transaction a crash
// left half written (it does so the first time the file is read), and
// removes the empty companions left beside it. A companion that still holds
// anything is refused by name: the file must not move without it.
void settleAccountFile(const QString& dbPath) {
    { AccountDb db = AccountDb::open(dbPath); }
    for (const QString& f : sideFiles(dbPath))
        if (const QFileInfo info(f); info.size() > 0)
            rt::raise(rt::ErrPermissionDenied, QStringLiteral("帳戶檔案的日誌仍有未完成的交易：") + info.fileName());
    removeSideFiles(dbPath);
}

// A renamed file back under its old name, settled again so that it goes
// back alone. Empty when it is back; else what keeps it under the new name
// (a journal that still holds its transaction keeps the pair where it is).
QString moveBackAlone(const QString& to, const QString& from) {
    QString why;
    try {
        settleAccountFile(to);
        if (QFile::exists(from) || !QFile::rename(to, from))
            why = rt::describe(rt::ErrPermissionDenied);
    } catch (const rt::Failure& e) {
        why = e.description();
    }
    return why.isEmpty() ? QString()
                         : QStringLiteral("；帳戶檔案仍為 ") + QFileInfo(to).fileName() + QStringLiteral("（") + why +
                               QStringLiteral("）");
}

void storeSettings(AccountDb& db, const std::vector<QVariant>& s) {
    db.transaction([&] {
        if (db.scalar(QStringLiteral("SELECT count(*) FROM 帳戶資料")).toInt() == 0)
            rt::raise(ErrNotAccount, QStringLiteral("帳戶資料表沒有設定資料"));
        db.exec(QStringLiteral("UPDATE 帳戶資料 SET AccName = ?, FeeRate = ?, TaxRate = ?, MarginRate = ?, "
                               "ShortRate = ?, ShortFeeRate = ? WHERE rowid = (SELECT min(rowid) FROM 帳戶資料)"),
                s);
    });
}
} // namespace

void createAccount(const QString& name, const std::vector<QVariant>& settings) {
    const QString target = gMePath + name + QStringLiteral(".db");
    // Built under a hidden name that the account list never shows, as a
    // temporary that the next start removes when this is cut short.
    const QString temp = gMePath + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128) +
                         QLatin1String(rt::kTempSuffix);
    const auto removeTemp = [&] {
        QFile::remove(temp);
        for (const QString& f : sideFiles(temp))
            QFile::remove(f);
    };
    bool inPlace = false;
    try {
        {
            AccountDb db = AccountDb::create(temp);
            storeSettings(db, settings);
        }
        { AccountDb check = AccountDb::open(temp); }
        if (QFile::exists(target))
            rt::raise(rt::ErrPathFileAccess, QStringLiteral("檔案已存在"));
        // A journal of an earlier file of this name would be played back
        // into the new one the first time it opens.
        removeSideFiles(target);
        if (!QFile::rename(temp, target))
            rt::raise(rt::ErrPathFileAccess, rt::describe(rt::ErrPathFileAccess));
        inPlace = true;
        // The new name is on disk before the account is said to be made.
        rt::syncFolderOf(target);
    } catch (const rt::Failure& e) {
        removeTemp();
        // Told by the account's own file, not by the hidden one it was built
        // under: a failure that names either says its cause alone.
        const QString cause = e.description().endsWith(temp) || e.description().endsWith(target)
                                  ? rt::describe(e.number())
                                  : e.description();
        QString text = QStringLiteral("無法建立帳戶檔案：") + target + QStringLiteral("（") + cause + QStringLiteral("）");
        // An account said not to be made is not there: one the user went on
        // to fill could vanish with its trades at a power cut.
        if (inPlace && !QFile::remove(target))
            text += QStringLiteral("；帳戶檔案仍在：") + QFileInfo(target).fileName();
        rt::raise(e.number(), text);
    } catch (...) {
        removeTemp();
        throw;
    }
}

void writeSettings(const QString& name, const std::vector<QVariant>& settings) {
    AccountDb db = AccountDb::open(accountPath(name));
    storeSettings(db, settings);
}

void renameAccount(const QString& oldName, const QString& newName, const std::vector<QVariant>& settings) {
    Account::closeFile(oldName);
    const QString from = accountPath(oldName);
    const QString to = gMePath + newName + QStringLiteral(".db");
    // A name that differs only in case is the same file on some systems.
    const bool sameFile = QFileInfo(from).fileName().compare(QFileInfo(to).fileName(), Qt::CaseInsensitive) == 0;
    if (!sameFile && QFile::exists(to))
        rt::raise(rt::ErrPathFileAccess, QStringLiteral("帳戶檔案已存在：") + newName + QStringLiteral(".db"));
    // A journal of the file does not move with it: no order of two renames
    // keeps the pair together through a crash. Its transaction is undone
    // under the old name first, so that the file moves alone, in one step.
    settleAccountFile(from);
    // A journal of an earlier file of the new name would be played into this one.
    if (!sameFile)
        removeSideFiles(to);
    if (!QFile::rename(from, to))
        rt::raise(rt::ErrPermissionDenied, QStringLiteral("無法更名帳戶檔案：") + QFileInfo(from).fileName());
    try {
        rt::syncFolderOf(to);
        writeSettings(newName, settings);
    } catch (const rt::Failure& e) {
        const QString stays = moveBackAlone(to, from);
        if (!stays.isEmpty())
            rt::raise(e.number(), e.description() + stays);
        throw;
    }
}

void deleteAccount(const QString& name) {
    Account::closeFile(name);
    const QString path = accountPath(name);
    // The file goes first: a journal without its file undoes nothing, while
    // a file without its journal may keep a half-written transaction.
    if (QFile::exists(path) && !QFile::remove(path))
        rt::raise(rt::ErrPermissionDenied, rt::describe(rt::ErrPermissionDenied));
    removeSideFiles(path);
}

std::optional<QString> readDefaultAccount() {
    const QString path = meFile(QStringLiteral("AccAuto.ini"));
    if (!rt::fileExists(path))
        return std::nullopt;
    const QStringList lines = rt::readTextLines(path);
    return lines.isEmpty() ? QString() : lines.first();
}

void writeDefaultAccount(const QString& name) { rt::writeTextLines(meFile(QStringLiteral("AccAuto.ini")), {name}); }

void removeDefaultAccount() {
    const QString path = meFile(QStringLiteral("AccAuto.ini"));
    if (rt::fileExists(path) && !QFile::remove(path))
        rt::raise(rt::ErrPermissionDenied, rt::describe(rt::ErrPermissionDenied));
}

} // namespace acc
