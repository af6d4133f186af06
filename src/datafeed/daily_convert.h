#pragma once
// Converting one day file into the daily bar files, and what follows a
// conversion: new codes into the stock list and the new-listings group,
// changed names into the stock list.
#include "core/barfile.h"
#include "datafeed/daily_quote.h"
#include "datafeed/daily_range.h"
#include "datafeed/weekmonth.h"
#include "runtime/files.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

// A code that the stock table does not know yet, with the values of its
// line as written in the file.
struct NewCode {
    QString code, name, closeText, volumeText;
};

// A bar a stock's damaged daily file lost as it was made whole: where it
// stood in the ring (1 the oldest) and what it held.
struct DroppedBar {
    int place = 0;
    BarRecord bar;
};

// A stock's daily file a writer found damaged (bars of no date, a date out
// of order or after any a step gave) and made whole: every bar whose place
// is certain kept, the rest dropped, and the writer's bar written into it
// all the same.
struct WholeDailyFile {
    QString code, name, why; // why: "檔案損毀：<path>"
    int held = 0;            // the bars its ring held
    std::vector<DroppedBar> dropped;
};

// The damaged daily files one step of a writer makes whole. A bar is kept
// where its date is one the file can hold (a trading day by the calendar
// stock's daily bars, within the span they reach) and its place is certain
// (BarFile::salvage); a bar dated after the latest day a file may hold is a
// date no step gave, and goes too. The files are staged beside their places
// and put there together by commit(): the store synced, the renames, the
// folder synced, however many they are; none stands in its place before its
// bars are on disk. The calendar stock's own file is never made whole here:
// its bars are the calendar the others are judged by.
class DailyFilesMadeWhole {
public:
    // The bars of a stock's file made whole in this step, as the step left
    // them; null when it has not been.
    std::vector<BarRecord>* bars(const QString& code);
    // Makes the stock's damaged file at path whole: its bars that can be
    // placed, to which the writer adds its own before staging them. Null
    // where the file has no ring to follow (its length or header damaged):
    // nothing of it can be placed, and it is left as it is.
    std::vector<BarRecord>* makeWhole(const QString& code, const QString& name, const QString& path, int latestDay);
    // Stages the stock's bars as its whole file (none: an empty file).
    void stage(const QString& code);
    bool empty() const { return batch_.empty(); }
    void commit() { batch_.commit(); }
    const std::vector<WholeDailyFile>& files() const { return files_; }

private:
    rt::ReplaceBatch batch_;
    std::optional<BarFile::SalvageRule> rule_;
    QHash<QString, std::pair<QString, std::vector<BarRecord>>> bars_; // path, bars
    std::vector<WholeDailyFile> files_;
};

// The day's bar put among a file's bars (oldest first) as an append puts
// it: after them, over the bar of its date keeping that bar's chip fields,
// or, older than the newest, in its place where the file lacks it; at most
// 480 bars, the oldest going first.
void placeDayBar(std::vector<BarRecord>& bars, const BarRecord& bar);

// A bar's figures as a box names a bar a file made whole left out:
// "開 <open> 高 <high> 低 <low> 收 <close> 量 <volume>", each as the program
// writes a single.
QString barFiguresText(const BarRecord& b);

// What a box says of daily files made whole: for each, the stock and file,
// then every bar dropped with its place and figures.
QStringList wholeDailyFileEntries(const std::vector<WholeDailyFile>& files);
// The box's text: those entries under a heading, then how such bars come
// back (the stock's file from the latest chart package).
QString wholeDailyFilesText(const std::vector<WholeDailyFile>& files);

struct DayConversion {
    int written = 0;                  // stock lines whose bar went to its file
    std::vector<NewCode> newCodes;    // each code once, in the order of its last line
    // Lines that are not converted: not stocks, or stocks whose figures
    // are refused (those stocks are left out of the day: dayLeftOut).
    std::vector<RejectedLine> rejected;
    // Stocks on more than one line: each line's bar went to the file in
    // turn, so the last one stays; named so that it is not taken silently.
    std::vector<RepeatedStock> repeated;
    // Stocks whose file is damaged or locked: no bar for the day, the rest
    // of the file converted all the same.
    std::vector<SkippedStock> skipped;
    // Stocks whose file was found damaged and made whole: the day's bar
    // went in all the same, and they are not counted written.
    std::vector<WholeDailyFile> madeWhole;
    // Stocks whose file had lost its newest bar to an earlier append cut
    // short (a power loss): the day's bar went after the bar before it.
    // why names the file.
    std::vector<SkippedStock> lostNewest;
    // A line that stops the file (too few fields, a bar file that cannot be
    // written): what was written before it stays.
    bool failed = false;
    QString failureTitle;             // "DataTranGo:" followed by the line's code
    QString failureText;
    // The calendar stock's line (its last one), whose bar completeDay()
    // writes once the day's other bars are on disk.
    std::optional<QuoteLine> calendarLine;
    // The latest day a file may hold after the day converted, found as the
    // conversion began (a later one is a date no step gave).
    int latestDayHeld = std::numeric_limits<int>::max();
};

// The latest day a stock's daily file may hold: one the calendar stock
// holds (its bar is written last, so every day converted is its) or one
// under way (written up to the calendar stock's bar). A file whose newest
// bar is dated later holds a day no conversion wrote. Unbounded where the
// calendar stock's daily file holds no bar or cannot be read.
int latestDayHeld();

// What a day left out, as the list in Down keeps it (skippedEntry): the
// stocks whose file could not take it, then those whose lines were refused
// for their figures, each with its line and why.
QStringList dayLeftOut(const DayConversion& c);

// Writes one bar per stock line into its daily file by the append rule; a
// stock whose file holds bars of no date (or of a date it cannot hold) has
// it made whole with the day's bar (madeWhole, DailyFilesMadeWhole), one
// whose file cannot be followed or is locked is skipped and listed; a
// replaced bar of the same date keeps its chip fields (the day file has
// none). Lines that are not stocks are left out and listed. onLine runs after
// every line (line number, line count): the caller's progress and yield,
// between stocks and never within one.
//
// A day is in every stock or it is offered again: the next opening of the
// window proposes the days after the calendar stock's newest bar. So the
// calendar stock's bar is not written here but by completeDay(), and the
// day's bars are made durable (one sync of the store) before the
// conversion returns: a crash or a power loss before the calendar stock has
// the day leaves the day to be converted again, which completes it (a bar
// already written is replaced by the same, which writes nothing). Each file
// is changed once between two syncs (a stock on two lines is synced in
// between), so that a power loss finds at most one write of it under way,
// which the bar file reads as before or after.
DayConversion convertDayLines(const QStringList& lines, const QString& fileName, const ItemDate& date,
                              const std::function<void(int line, int count)>& onLine = {});
// The same into r, which keeps what was written and left out up to a
// failure thrown from within (one that is not the program's own).
void convertDayLinesInto(DayConversion& r, const QStringList& lines, const QString& fileName, const ItemDate& date,
                         const std::function<void(int line, int count)>& onLine = {});
// The same for a day file read already (readDayFile).
void convertDayLinesInto(DayConversion& r, const DayFileRead& day, const QString& fileName, const ItemDate& date,
                         const std::function<void(int line, int count)>& onLine = {});
// Writes the calendar stock's bar of a day converted without failure: the
// day is then done. A failure to write it stops the day (failed) or, for a
// damaged or locked file, lists the stock as skipped.
void completeDay(DayConversion& c, const ItemDate& date);

// The list entry of a new code: "1234   name   收: 12.5   量: 100".
QString newCodeListEntry(const NewCode& c);

// The lines of the new-listings group after a conversion: the group's lines
// of at least seven characters and the new entries ("code" padded to six,
// then the name), sorted, one line per code (of two lines for a code the one
// that sorts first stays).
QStringList mergeNewListings(const QStringList& groupLines, const QStringList& newEntries);

// Adds the new codes to the stock list (capital 0) and the four-character
// ones to "新股.me" in the Me folder.
void addNewCodes(const std::vector<NewCode>& codes);

// Whether a day file's name for a stock differs from the stored one: the
// name cut to the six-byte field is compared with as many leading
// characters of the stored name.
bool nameChanged(const QString& storedName, const QString& lineName);

// Takes over changed names from a day file's lines into the stock list and
// the stock table; returns the list entries of the changes
// ("code old<TAB>→   new") once the changed names are on disk.
QStringList applyNameChanges(const QStringList& lines);
QStringList applyNameChanges(const DayFileRead& day);

// The stocks left out of the days converted, kept in Down: under a line
// "<step> 未轉入：" (a day file, "1031201.txt", or a week or month build,
// "[週線]"), one "<code> <name>: <why>" line each. A step's lines stand
// until that step runs again. A day in progress is listed with
// kDayInProgress before its first bar is written and with what it left out
// once it is done, so that the list is true however a run ends.
inline const char* const kSkippedStocksFile = "未轉入股票.txt";
// The line a step's entries stand under.
QString stepLeftOutHeading(const QString& step);
void writeSkippedStocks(const QStringList& lines); // none: the file goes
QStringList readSkippedStocks(); // cp950, or UTF-8 as an editor may have saved it
// The list with the lines of one step replaced by entries (under the
// step's own line; the step is gone from the list when there are none).
QStringList withStepLeftOut(const QStringList& list, const QString& step, const QStringList& entries);
// The line of a day whose conversion has begun and not ended.
inline const char* const kDayInProgress = "（轉檔未完成：其餘股票該日未轉入，請再轉檔）";
// The line in its place while Down holds the day's file no more (gone) or
// not whole: converting again cannot help until it is downloaded again.
QString dayToDownloadAgainLine(bool gone);
// The list with the line that says a day (its file's name) is under way,
// kDayInProgress or dayToDownloadAgainLine, made to read line; none when the
// day's step holds no such line (the day's calendar bar is written, or the
// list was lost).
std::optional<QStringList> withDayUnderWayLine(const QStringList& list, const QString& dayFile, const QString& line);

// A week or month build a day calls for. It is owed from before the day
// counts as done (its calendar bar written) until the build is on disk: the
// record of the steps under way holds it (steps_under_way.h), so that a run
// cut short after the day leaves the build to the next 轉檔, which makes it
// (no new day needed), and the list in Down says so in words under the
// build's step ("[週線] 未轉入：").
struct OwedBuild {
    int period = 1;     // 1 week, 2 month
    int targetKey = 0;  // T: the build brings the files up to its period
    bool ask = false;   // a week built only once the user confirms T as its last day
};
// The step a build's left-out stocks stand under: "[週線]", "[月線]".
QString periodStep(int period);
// The line that marks a build owed: "（週線轉換未完成，請再轉檔：1041030）",
// for a week to confirm "（週線轉換未確認，請再轉檔：1041030）".
QString owedBuildLine(const OwedBuild& b);
// The builds the list marks owed (in words), in the order of their steps.
std::vector<OwedBuild> owedBuilds(const QStringList& list);
// The list with the build marked owed among its step's lines (an earlier
// mark of that step replaced: building up to the later period builds the
// earlier ones too), or without a mark for the period (b none).
QStringList withOwedBuild(const QStringList& list, int period, const std::optional<OwedBuild>& b);

// Sorting as the program's sorted lists do it: by the cp950 bytes.
bool cp950Less(const QString& a, const QString& b);
