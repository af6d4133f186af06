#pragma once
// Week and month bars, built from the daily bars when the calendar stock
// ("0050") shows that a week or a month has ended; and the purge of old
// downloads that follows a month.
#include "core/barfile.h"
#include "core/records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

inline const char* const kCalendarStock = "0050";

// Week (1) or month (any other).
struct PeriodParams {
    int barPeriod;     // 2 week files, 3 month files
    QString word;      // "週" or "月"
};
PeriodParams periodParams(int period);

// The week or month a day belongs to: weeks run Monday to Sunday, months
// by calendar month. Equal numbers for days of the same period.
qint64 periodOf(const BarRecord& day, int period);

// A bar dated key (1041030), its figures 0: a date as the builds take it.
BarRecord datedBar(int key);

// What the calendar stock's daily bars ask for after a converted day.
enum class WeekAction { None, Build, Ask };
struct PeriodDecision {
    WeekAction week = WeekAction::None;
    bool month = false;
    BarRecord target; // T, the bar before the newest; the periods end on it
};
// newest D and the bar before it T; weekNewest the newest bar of the calendar
// stock's week file. Without one, a week is built when D opens a new week
// (the build then makes the missing week files).
PeriodDecision decidePeriods(const BarRecord& newest, const BarRecord& beforeNewest,
                             const std::optional<BarRecord>& weekNewest);
// The calendar stock's daily bars as the decision needs them; none when it
// holds fewer than two bars. withDay: the decision as it will be once the
// calendar stock holds that day (a key: 1041102), made before its bar is
// written.
std::optional<PeriodDecision> calendarPeriodDecision(std::optional<int> withDay = std::nullopt);

// Reads the calendar stock's daily, week and month files whole: raises the
// damaged-file failure naming the first of them that is damaged (one absent,
// or in a folder that is gone, is none). Every day and build goes by them,
// so a run checks them first.
void checkCalendarFiles();

// A stock left out of a conversion step, and why ("檔案損毀：<path>").
struct SkippedStock {
    QString code, name, why;
};
// "<code> <name>: <why>", the form the window lists and Down keeps.
QString skippedEntry(const SkippedStock& s);
// The entries of several stocks, in their order.
QStringList skippedEntries(const std::vector<SkippedStock>& stocks);
// Whether a failure concerns one stock's file only (damaged, locked): that
// stock is skipped and the others go on. Anything else (a full disk, a
// missing folder) would fail for every stock and stops the step.
bool skipsOneStock(int failureNumber);
// A stock's file failing to be written may be the folder's doing: a folder
// that takes no new file (read-only, on a read-only disk) fails every stock
// alike. Raises the folder's failure ("沒有使用權限：<folder>") when it takes
// no file, so that a step stops once with that cause instead of listing
// every stock; returns when the folder can be written.
void raiseIfFolderUnwritable(const QString& dir);

// A period file the build found damaged (why) and made whole: from the
// bars it still held soundly (kept: the periods before those the daily bars
// reach) and the daily bars, `bars` in all. inDoubt: its bars left out
// because the file cannot tell which of them stands out of place (two
// claiming one period, or one between its neighbours'), with their record
// numbers, in ring order.
struct RemadeFile {
    QString code, name, why;
    bool kept = false;
    int bars = 0;
    std::vector<BarFile::PlacedBar> inDoubt;
};

struct PeriodBuild {
    int written = 0;   // stocks whose period file was brought up to T's period
    int noBar = 0;     // stocks without a day up to T, or whose file is further on
    int created = 0;   // period files made from all the daily bars
    int calendarMade = 0; // the periods of the calendar stock's file, when this build made it
    std::vector<SkippedStock> skipped;
    std::vector<RemadeFile> remade;
};

// Every period bar of a stock's daily bars up to and including T, oldest
// first, each dated the last day the stock traded in it. The last 480 of
// them at most.
std::vector<BarRecord> allPeriodBars(const std::vector<BarRecord>& days, int targetKey, int period);

// Brings every stock's period file up to the period ending on T: the bar of
// the file's newest period is rebuilt in place, the bars of the periods after
// it are appended, so that the file holds a bar for every period up to T in
// which the stock traded, whatever days it was built on. A stock with daily
// bars but no period file gets one made from all its daily bars up to T.
// Built day by day or at once, the files come out the same; a file that
// already holds a later period (built further before) is left alone. A
// period file that is damaged (for a writer: BarFile) or whose newest bar is
// dated after the stock's newest daily bar (a date no build gave it) is made
// whole (madeWhole) and listed in `remade`, never counted written. A
// stock whose daily file is damaged, or whose files are locked, is skipped
// and listed; a folder that cannot be written stops the build with that
// cause. onStock(i, count) after every stock: the caller's progress and
// yield. The files are on disk when it returns. However many files change,
// and however often each, the build syncs the store once per round of
// changes (one change of each file a round: its newest bar rebuilt, a bar
// appended), never a file on its own, and the calendar stock's file last,
// after the others are on disk, with a sync of its own.
PeriodBuild buildPeriodBars(int period, const BarRecord& target,
                            const std::function<void(int i, int count)>& onStock = {});

// --- Old downloads ---

// The files that the daily and chip downloads write into Down: day files,
// the emerging sheet, issued-shares files, chip reports and their texts
// (the older "-F0" texts and the "-F2-" scratch text included).
bool isDownloadFile(const QString& fileName);
// Those of them last modified more than 20 calendar days before now.
QStringList purgeCandidates(const QString& downDir, const QDateTime& now);
