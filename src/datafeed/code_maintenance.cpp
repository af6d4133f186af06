/*
 * Edits to the stock list ("info.orv") and the day, week and month bar files, used by the code
 * maintenance window. Each writing operation follows one order: read the records from disk, check
 * that the chosen record still holds the code the caller saw, work out the new records, put the
 * bar files aside or rename them through a BarFileMoves, write the records, and only then commit
 * the moves. When the write raises, the BarFileMoves destructor renames every file back. The
 * search helpers below only read: orphanBarFiles and staleCandidates judge bar files by their age
 * against the records.
 */
#include "datafeed/code_maintenance.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"
#include "runtime/store_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

// The name is padded to six display columns, so the capital after it lines up in the list's column
// font.
QString maintenanceItem(const StockInfoRecord& rec) {
    return rec.code() + u' ' + rt::padToColumn(rec.name(), 6) + rt::Format(rec.Capital, u"0.0");
}

// The name must fit six bytes in cp950, and a round trip through cp950 must give it back
// unchanged, so a character cp950 cannot hold is refused rather than stored altered.
bool nameFits(const QString& name) {
    return rt::cp950Length(name) <= 6 && rt::fromCp950(rt::toCp950(name)) == name;
}

// An empty box means a capital of 0. The ceiling check works like this: 858993 × 2500 =
// 2,147,482,500 fits under 2,147,483,647 and is accepted, while 859000 × 2500 = 2,147,500,000 is
// refused.
std::optional<float> parseCapital(const QString& text) {
    const QString t = rt::trim(text);
    if (t.isEmpty())
        return 0.0f;
    double v = 0;
    try {
        v = rt::strictNumber(t);
    } catch (const rt::Failure&) {
        return std::nullopt; // not a number, or beyond every type
    }
    // The margin ceiling (capital x 2500) must fit its 32-bit field.
    if (!std::isfinite(v) || v < 0 || v * 2500.0 > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return float(v);
}

// The negated range test also refuses NaN. Rounding comes first: 2.5 gives 2, 3.5 gives 4, and
// -0.4 gives -0, which passes the test as 0.
std::optional<int> parseDayLimit(const QString& text) {
    const QString t = rt::trim(text);
    double v = 0;
    try {
        v = rt::roundHalfEven(rt::strictNumber(t));
    } catch (const rt::Failure&) {
        return std::nullopt;
    }
    if (!(v >= 0 && v <= 32767))
        return std::nullopt;
    return int(v);
}

// The record is taken out before the place is looked up, so sortedInsertPlace sees only the other
// records. An index outside 1..size raises a subscript failure.
std::vector<StockInfoRecord> withNewCode(std::vector<StockInfoRecord> recs, int index, const QString& newCode) {
    if (index < 1 || size_t(index) > recs.size())
        rt::raise(rt::ErrSubscript);
    StockInfoRecord rec = recs[size_t(index - 1)];
    recs.erase(recs.begin() + (index - 1));
    rec.setCode(newCode);
    recs.insert(recs.begin() + ptrdiff_t(sortedInsertPlace(recs, newCode)), rec);
    return recs;
}

// Only equal codes that stand next to each other are dropped, and the code comparison keeps
// trailing blanks.
std::vector<StockInfoRecord> withoutDuplicates(const std::vector<StockInfoRecord>& recs) {
    std::vector<StockInfoRecord> out;
    for (size_t i = 0; i < recs.size(); ++i)
        if (i == 0 || recs[i].code() != recs[i - 1].code())
            out.push_back(recs[i]);
    return out;
}

QSet<QString> codeSet(const std::vector<StockInfoRecord>& recs) {
    QSet<QString> codes;
    for (const StockInfoRecord& r : recs)
        codes.insert(rt::rtrim(r.code()));
    return codes;
}

// The global table is read 1-based, so the scan starts at 2 and compares each code with the one
// before it.
QStringList duplicateItems() {
    QStringList items;
    for (int i = 2; i <= gStockCount; ++i)
        if (gStockCodes[size_t(i)] == gStockCodes[size_t(i - 1)])
            items << gStockCodes[size_t(i)] + rt::padToColumn(gStockNames[size_t(i)], 6);
    return items;
}

// --- Bar file moves ---

namespace {

// A deleted file is renamed under this name first, so that rollback can bring it back.
QString asideName(const QString& path) { return path + QStringLiteral(".~del"); }

[[noreturn]] void raiseRename(const QString& from, const QString& to) {
    rt::raise(rt::ErrPathFileAccess, QStringLiteral("檔案無法更名：%1 → %2").arg(from, to));
}

} // namespace

BarFileMoves::~BarFileMoves() { rollback(); }

// The step is recorded only after the rename succeeds, so rollback undoes only what actually
// happened.
void BarFileMoves::rename(const QString& from, const QString& to) {
    if (!QFile::rename(from, to))
        raiseRename(from, to);
    steps_.push_back({from, to, false});
}

void BarFileMoves::remove(const QString& path) {
    const QString aside = asideName(path);
    // QFile::rename does not overwrite an existing file, so a leftover aside file would make the
    // rename fail. Its result is ignored.
    QFile::remove(aside); // a leftover of an earlier run
    if (!QFile::rename(path, aside))
        rt::raise(rt::ErrPathFileAccess, QStringLiteral("檔案無法刪除：%1").arg(path));
    steps_.push_back({path, aside, true});
}

// The removal results are not checked: a file put aside that cannot be deleted stays under its
// aside name. Plain renames are kept as they are and are not returned.
QStringList BarFileMoves::commit() {
    QStringList deleted;
    for (const Step& s : steps_) {
        if (s.removal) {
            QFile::remove(s.to);
            deleted << s.from;
        }
    }
    steps_.clear();
    return deleted;
}

// In ChgNumGo, a new-code file goes aside (new → new.~del) and then old is renamed to new. Undoing
// this, new → old runs first and frees the name for new.~del → new. Failures of the renames back
// are not reported.
void BarFileMoves::rollback() {
    // Backwards, so that a file put aside comes back only after the file that
    // took its name has moved back.
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        QFile::rename(it->to, it->from);
    steps_.clear();
}

// --- Operations on the stock list ---

namespace {

// The table is reloaded before the signal, so listeners read the new list.
void afterStockListChange() {
    reloadStockTable();
    emit appEvents().stockListChanged();
}

// Where the selected stock is in the records read now.
size_t selectedPlace(const std::vector<StockInfoRecord>& recs, int index, const QString& code) {
    // The index is 1-based, and the codes are compared without trailing blanks. Any mismatch means
    // the window's selection is older than the file.
    if (index < 1 || size_t(index) > recs.size() || rt::rtrim(recs[size_t(index - 1)].code()) != rt::rtrim(code))
        rt::raise(rt::ErrSubscript, QStringLiteral("代號資料已變動，請重新選擇！"));
    return size_t(index - 1);
}

// The bar file of a code and period; empty for a code that cannot name a file.
QString barPath(const QString& code, int period) {
    const QString c = rt::rtrim(code);
    return rt::isValidCode(c) ? barFilePath(c, period) : QString();
}

// Periods 1 to 3 are the day, week and month files. A missing file is skipped, but a file that
// cannot be put aside raises.
void removeBarFiles(BarFileMoves& moves, const QString& code) {
    for (int p = 1; p <= 3; ++p) {
        const QString path = barPath(code, p);
        if (!path.isEmpty() && rt::fileExists(path))
            moves.remove(path);
    }
}

// The code is compared exactly as given against the trimmed stored codes.
void requireNewCode(const std::vector<StockInfoRecord>& recs, const QString& code) {
    if (!rt::isValidCode(code) || codeSet(recs).contains(code))
        rt::raise(rt::ErrBadCode, QStringLiteral("新代號必須不存在，且為４至６個英數字元！"));
}

} // namespace

void changeNameCapital(int index, const QString& code, const QString& name, float capital) {
    std::vector<StockInfoRecord> recs = readStockRecords(gInfoFile);
    StockInfoRecord& rec = recs[selectedPlace(recs, index, code)];
    rec.setName(name);
    rec.setCapital(capital);
    writeStockRecords(gInfoFile, recs);
    afterStockListChange();
}

void ChgNumGo(int index, const QString& oldCode, const QString& newCode) {
    const std::vector<StockInfoRecord> recs = readStockRecords(gInfoFile);
    // This call is made only for its check: it raises when the selection is stale.
    selectedPlace(recs, index, oldCode);
    requireNewCode(recs, newCode);
    // The new records are worked out before any file moves, so a failure up to this point leaves
    // the files untouched.
    const std::vector<StockInfoRecord> out = withNewCode(recs, index, newCode);

    // The files move first and come back when anything after them fails.
    BarFileMoves moves;
    for (int p = 1; p <= 3; ++p) {
        // barFilePath is called directly because requireNewCode has already confirmed that the new
        // code has the code form.
        const QString to = barFilePath(newCode, p);
        // Any new-code file goes aside first, so the rename below finds its name free.
        if (rt::fileExists(to))
            moves.remove(to);
        const QString from = barPath(oldCode, p);
        if (!from.isEmpty() && rt::fileExists(from))
            moves.rename(from, to);
    }
    // If this write raises, `moves` is destroyed uncommitted and the bar files return to their old
    // names.
    writeStockRecords(gInfoFile, out);
    moves.commit();
    afterStockListChange();
}

QStringList deleteStock(int index, const QString& code) {
    std::vector<StockInfoRecord> recs = readStockRecords(gInfoFile);
    const size_t at = selectedPlace(recs, index, code);
    // The record is erased in memory only. Its files go aside next, and the list is written after
    // that.
    recs.erase(recs.begin() + ptrdiff_t(at));
    BarFileMoves moves;
    removeBarFiles(moves, code);
    writeStockRecords(gInfoFile, recs);
    const QStringList deleted = moves.commit();
    afterStockListChange();
    return deleted;
}

void addStock(const QString& code, const QString& name, float capital) {
    requireNewCode(readStockRecords(gInfoFile), code);
    AddStockInfo(code, name, capital);
    emit appEvents().stockListChanged();
}

int removeDuplicates() {
    if (!rt::fileExists(gInfoFile))
        return -1;
    // The raw bytes are kept from before the rewrite, so the backup is the exact old file. The
    // backup is written before the list, so a failed backup leaves the list unchanged.
    const QByteArray before = rt::readAll(gInfoFile);
    const std::vector<StockInfoRecord> recs = readStockRecords(gInfoFile);
    const std::vector<StockInfoRecord> out = withoutDuplicates(recs);
    rt::writeAtomic(rt::resolvePath(gAppPath, QStringLiteral("infow-bak.orv")), before);
    writeStockRecords(gInfoFile, out);
    afterStockListChange();
    // For example, 120 records with 3 repeated codes return 3.
    return int(recs.size() - out.size());
}

QStringList deleteStocks(const QSet<QString>& codes) {
    const std::vector<StockInfoRecord> recs = readStockRecords(gInfoFile);
    std::vector<StockInfoRecord> kept;
    BarFileMoves moves;
    for (const StockInfoRecord& r : recs) {
        if (codes.contains(rt::rtrim(r.code())))
            removeBarFiles(moves, r.code()); // a second record of the code finds its files gone
        else
            kept.push_back(r);
    }
    // When no code matched, no file was moved and nothing is written or reloaded.
    if (kept.size() == recs.size())
        return {};
    writeStockRecords(gInfoFile, kept);
    const QStringList deleted = moves.commit();
    afterStockListChange();
    return deleted;
}

// --- Codes that stopped trading ---

int fileAgeDays(const QString& path, const QDate& today) {
    // The age is counted from the local date of the last change. A file changed after `today`
    // gives a negative age.
    return int(QFileInfo(path).lastModified().date().daysTo(today));
}

QStringList orphanBarFiles(const QSet<QString>& codes, int dayLimit, const QDate& today,
                           const std::function<void(int)>& progress) {
    QStringList found;
    for (int p = 1; p <= 3; ++p) {
        const QString folder = barFolder(p);
        if (!rt::dirExists(folder))
            continue;
        const QString ext = gPeriodExt[p];
        // Hidden files are included, and the extension match is case-insensitive. The code is the
        // file name without the extension and is compared with `codes` exactly.
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        int n = 0;
        for (const QFileInfo& fi : files) {
            const QString name = fi.fileName();
            if (!name.endsWith(ext, Qt::CaseInsensitive))
                continue;
            if (progress)
                progress(++n);
            const QString code = name.chopped(ext.size());
            // An empty file is found whatever its code or age. Otherwise the age must be strictly
            // above the limit: with a limit of 99, a 99-day-old file stays.
            if (fi.size() == 0 || (!codes.contains(code) && fileAgeDays(fi.filePath(), today) > dayLimit))
                found << fi.filePath();
        }
    }
    return found;
}

QStringList deleteFiles(const QStringList& paths, QStringList* failed) {
    QStringList deleted;
    for (const QString& p : paths) {
        if (QFile::remove(p))
            deleted << p;
        else if (failed)
            *failed << p;
    }
    return deleted;
}

QStringList staleCandidates(const std::vector<StockInfoRecord>& recs, int dayLimit, bool includeOrdinary,
                            const QDate& today) {
    QStringList items;
    for (const StockInfoRecord& r : recs) {
        const QString code = rt::rtrim(r.code());
        const QString daily = barPath(code, 1);
        // A stock without a daily file is listed whatever its age or code, without a day count.
        if (daily.isEmpty() || !rt::fileExists(daily)) {
            items << r.code() + QStringLiteral("  ") + rt::padToColumn(r.name(), 6);
            continue;
        }
        const int age = fileAgeDays(daily, today);
        // Ordinary stocks have four characters; longer codes (warrants and
        // the like) and index and fund codes ("0...") run out and go.
        if (age > dayLimit && (code.size() > 4 || code.startsWith(u'0') || includeOrdinary))
            items << r.code() + QStringLiteral("  ") + rt::padToColumn(r.name(), 6) + QString::number(age) + QStringLiteral(" 天");
    }
    return items;
}
