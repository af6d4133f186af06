#pragma once
// Repairs of the stock list and the bar files by hand: a stock's name and
// capital, a new code, deletion, addition, duplicate codes, and codes and bar
// files that no longer trade.
//
// Every operation that writes changes "info.orv" (always replaced whole) and
// the bar files all or nothing: a failure raises rt::Failure and leaves both
// as they were. After a change the stock table is reloaded and the main
// window's stock box refilled.
#include "core/records.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// --- Input ---

// A stock of the maintenance list: the code as stored, a blank, the name as
// stored, the capital as "0.0".
QString maintenanceItem(const StockInfoRecord& rec);
// A name that fits the six-byte name field whole, every character in cp950.
bool nameFits(const QString& name);
// The capital typed (100 million NT dollars): an empty text is 0; none when
// the text is not a number, is negative or is too large for the margin
// ceiling.
std::optional<float> parseCapital(const QString& text);
// The day limit of the stale search: a number rounded to a whole one (halves
// to even) from 0 to 32767; none otherwise.
std::optional<int> parseDayLimit(const QString& text);

// --- The stock list ---

// The records with record `index` (1-based) given the new code and moved to
// the sorted place of that code; the others keep their order.
std::vector<StockInfoRecord> withNewCode(std::vector<StockInfoRecord> recs, int index, const QString& newCode);
// Only the first record of each run of equal codes.
std::vector<StockInfoRecord> withoutDuplicates(const std::vector<StockInfoRecord>& recs);
// The codes of the records, trailing blanks removed.
QSet<QString> codeSet(const std::vector<StockInfoRecord>& recs);
// Code (six) and name of every stock of the table whose code equals the one
// before it.
QStringList duplicateItems();

// Renames and deletions of bar files that are undone together unless
// committed: a deleted file is first put aside under another name.
class BarFileMoves {
public:
    BarFileMoves() = default;
    ~BarFileMoves(); // undoes whatever was not committed
    BarFileMoves(const BarFileMoves&) = delete;
    BarFileMoves& operator=(const BarFileMoves&) = delete;

    void rename(const QString& from, const QString& to); // raises when it fails
    void remove(const QString& path);                    // raises when it fails
    // Deletes the files put aside; returns the paths they had.
    QStringList commit();
    void rollback();

private:
    struct Step {
        QString from, to;
        bool removal;
    };
    std::vector<Step> steps_;
};

// The stock at `index` must still have `code` (the selection of a window may
// be older than the file); otherwise the failure says to select it again.
// Name and capital of a stock.
void changeNameCapital(int index, const QString& code, const QString& name, float capital);
// A new code: the record moves to the sorted place of the new code and its
// day, week and month files take the new code's names (replacing files of
// the new code that belong to no stock).
void ChgNumGo(int index, const QString& oldCode, const QString& newCode);
// Deletes a stock with its bar files; returns the deleted files.
QStringList deleteStock(int index, const QString& code);
// Adds a stock at its sorted place; the code must have the code form and be
// new.
void addStock(const QString& code, const QString& name, float capital);
// Keeps the first of each run of equal codes after copying "info.orv" to
// "infow-bak.orv"; returns the number of records removed, -1 when there is
// no stock list.
int removeDuplicates();
// Deletes the stocks with these codes and their bar files; returns the
// deleted files.
QStringList deleteStocks(const QSet<QString>& codes);

// --- Codes that stopped trading ---

// Calendar days from a file's last change to `today`.
int fileAgeDays(const QString& path, const QDate& today);
// The bar files of the day, week and month folders that are empty, or whose
// code is not in `codes` and whose age is above `dayLimit`. progress(n) with
// the running count of files of the folder being read.
QStringList orphanBarFiles(const QSet<QString>& codes, int dayLimit, const QDate& today,
                           const std::function<void(int)>& progress = {});
// Deletes the files; returns those deleted (the others are in `failed`).
QStringList deleteFiles(const QStringList& paths, QStringList* failed = nullptr);
// The stocks that look delisted: a daily file older than `dayLimit` for a
// code longer than four characters, a code beginning with "0", or any code with
// `includeOrdinary` ("code  name age 天"); every stock without a daily file
// ("code  name").
QStringList staleCandidates(const std::vector<StockInfoRecord>& recs, int dayLimit, bool includeOrdinary,
                            const QDate& today);
