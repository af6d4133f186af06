#pragma once
// Converting one day file into the daily bar files, and what follows a
// conversion: new codes into the stock list and the new-listings group,
// changed names into the stock list.
#include "datafeed/daily_quote.h"
#include "datafeed/daily_range.h"
#include "datafeed/weekmonth.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// A code that the stock table does not know yet, with the values of its
// line as written in the file.
struct NewCode {
    QString code, name, closeText, volumeText;
};

struct DayConversion {
    int written = 0;                  // lines whose bar went to its file
    std::vector<NewCode> newCodes;    // each code once, in the order of its last line
    std::vector<RejectedLine> rejected;
    // Stocks on more than one line: each line's bar went to the file in
    // turn, so the last one stays; named so that it is not taken silently.
    std::vector<RepeatedStock> repeated;
    // Stocks whose file is damaged or locked: no bar for the day, the rest
    // of the file converted all the same.
    std::vector<SkippedStock> skipped;
    // Stocks whose file had lost its newest bar to an earlier append cut
    // short (a power loss): the day's bar went after the bar before it.
    // why names the file.
    std::vector<SkippedStock> lostNewest;
    // A line that stops the file (too few fields, a bar file that cannot be
    // written): what was written before it stays.
    bool failed = false;
    QString failureTitle;             // "DataTranGo:" followed by the line's code
    QString failureText;
};

// Writes one bar per stock line into its daily file by the append rule (a
// stock whose file is damaged or locked is skipped and listed); a
// replaced bar of the same date keeps its chip fields (the day file has
// none). Lines that are not stocks are left out and listed. onLine runs after
// every line (line number, line count): the caller's progress and yield,
// between stocks and never within one.
DayConversion convertDayLines(const QStringList& lines, const QString& fileName, const ItemDate& date,
                              const std::function<void(int line, int count)>& onLine = {});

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
// ("code old<TAB>→   new").
QStringList applyNameChanges(const QStringList& lines);

// The stocks the last conversion left out, kept in Down until the next
// conversion: one "<code> <name>: <why>" line each under the day file they
// belong to.
inline const char* const kSkippedStocksFile = "未轉入股票.txt";
void writeSkippedStocks(const QStringList& lines); // none: the file goes
QStringList readSkippedStocks();

// Sorting as the program's sorted lists do it: by the cp950 bytes.
bool cp950Less(const QString& a, const QString& b);
