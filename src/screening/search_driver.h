#pragma once
// The search driver and the screening files: the checks before a search, the
// candidates, one engine run per ticked period, the screening log and its
// name, condition sets, "Find.csv" and the deletion of old logs. Plain
// functions; the window shows their messages.
#include "screening/condition_table.h"
#include "screening/screening_engine.h"
#include "runtime/dialogs.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace screening {

// The find folder (with a trailing '/').
QString findFolder();

// The log name: <date><T>_<periods>_<set>.log, T "(T-" + the whole bars back
// + ")" when they are not 0; the set part the set box's text or, when that is
// empty, the first chosen line after its first "." (trailing blanks removed).
QString logFileName(const QString& referenceDate, int barsBack, const QString& periods, const QString& setName,
                    const QString& firstChosenLine);

// The reference-date tag of a log name: the seven characters before "(T-"
// ("0" and six when it stands at position 7); empty without "(T-" or before
// position 7.
QString logTag(const QString& logName);

// The candidates: every stock of the table, or the codes of the chosen group
// and log files that the table knows (a missing file passed over); with
// fourDigitOnly only codes of at most four characters. Sorted, each once.
QStringList candidateCodes(bool fromGroups, const QStringList& groupPaths, bool fourDigitOnly);

// A message for the user.
using rt::Notice;

// What the bars-back box ("基準日") takes, quoting the typed text: the
// message of a refused box, after "溢位：" when the number is too large.
QString barsBackRule(const QString& typed);

// What the user set up for a search.
struct SearchSetup {
    QStringList chosen;     // the chosen condition lines
    QStringList available;  // the available-conditions list (slots 32 and 59)
    bool periods[3] = {true, false, false}; // day, week, month
    bool fromGroups = false;
    QStringList groupPaths;
    bool fourDigitOnly = false;
    QString barsBackText = QStringLiteral("0");
    bool partialBar = true;
    int prevDayOnly = 0;
    QString setName;
};

// The checks before a search, in the order the user meets them: refusals
// (stop), then warnings (the search goes on after them). `table` is filled
// from the chosen lines when the setup can run.
struct SearchPlan {
    std::optional<Notice> refusal;
    // The refusal is about the bars-back box: the user corrects it there.
    bool barsBackRefused = false;
    // The refusal comes once the search has begun: the old results, their
    // count and date are cleared before it is shown.
    bool refusedAfterClearing = false;
    std::vector<Notice> warnings;
    int barsBack = 0;
    SearchValues values;
    PeriodSettings settings[4]; // 1..3
    QStringList candidates;
};
SearchPlan planSearch(const SearchSetup& setup, ConditionTable& table);

struct SearchOutcome {
    bool cancelled = false;
    QString referenceDate;     // of the first ticked period
    QString periodsText;       // "日週"
    int lastPeriod = 1;        // 1..3
    QStringList resultLines;   // code (six) + name, sorted
    QString logPath;           // empty when nothing passed
};
// Runs the engine once per ticked period on the survivors of the one before
// and writes the log when a stock passed. `progress` gets the period's done
// and total counts.
SearchOutcome runSearch(const SearchSetup& setup, const SearchPlan& plan, const EngineProgress& progress = {});

// The closing message of a search that found stocks.
Notice searchDoneNotice(const SearchOutcome& o);

// --- Condition sets and logs ---

// The files a search may take its candidates from: the watch groups (".me"
// of the Me folder), then the screening logs (".log" of the find folder),
// each by name.
struct ListFile {
    QString name, path;
};
std::vector<ListFile> groupAndLogFiles();

// Whether a typed set name can be a file name as it stands.
bool validSetName(const QString& name);
// Why a typed set name cannot stand as a file name (the first thing that
// keeps it from it); empty when it can.
QString setNameRefusal(const QString& name);
// Why a set cannot be saved under a name: another set has it but for letter
// case (named); empty when none does. A set of the very name is replaced.
QString setNameTaken(const QString& name);
// The files of a set and of a log, the name matched without regard to case:
// names that differ only in case are the same set, the same log.
QString setPath(const QString& name);
QString logPath(const QString& name); // name with or without ".log"
QStringList setNames();               // sorted, without ".set"
QStringList logNames();               // the logs of the find folder, sorted
// The lines of a set or log file longer than five characters; none when missing.
QStringList readListLines(const QString& path);
// The lines of a log that carry a stock (for the result list).
QStringList readLogLines(const QString& path);
void writeSet(const QString& name, const QStringList& lines);

// "Find.csv" from a log: lines shorter than six characters left out, blanks
// turned into ","; returns its path.
QString writeFindCsv(const QString& logFile);

// The age of "刪超過" in days: the leading number times 30.4, rounded.
int ageDays(const QString& ageText);
// What deleting logs did: how many went, and for each one that stayed
// (no right to remove it, a folder of that name) why, naming the file.
struct LogRemoval {
    int removed = 0;
    QStringList stayed;
};
// Deletes these logs of the find folder (names with ".log"); a log that is
// not there is left out of both counts.
LogRemoval deleteLogs(const QStringList& names);
// Deletes the logs older than `days` whole calendar days.
LogRemoval deleteLogsOlderThan(int days, const QDateTime& now = QDateTime::currentDateTime());
// The message naming the logs that stayed; empty when none did.
QString stayedLogsText(const LogRemoval& r);

} // namespace screening
