#pragma once
// The daily-data window's range of days, its download source and the dates
// of its queue items.
#include "core/records.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// --- "DL_Pos.ini": the selected download source, 0 to 2 ---

// The first line's number rounded to a whole number; anything else (no line,
// not a number, outside 0..2) is 0.
int parseDownloadSource(const QStringList& lines);
int readDownloadSource();            // from the INI folder; 0 when missing
void writeDownloadSource(int index); // the index as the only line

// --- Today, replaceable by tests ---
QDate dailyToday();
void setDailyClock(std::function<QDate()> clock); // empty restores the real clock

// --- The range ---

struct DailyRange {
    QDate start, end;
};

// From the day after the calendar stock's newest bar (a Sunday skipped) to
// today. A calendar stock without bars proposes today alone.
DailyRange proposeRange(const BarRecord& newest, const QDate& today);

// The newest converted day as shown: year-month-day without leading zeros.
QString newestDayText(const BarRecord& newest);

// Whether the store is so far behind that the full bar package is the
// quicker way: the start more than 15 days before today.
bool chartTooOld(const QDate& start, const QDate& today);

// A date as typed into a date box (seven digits yyyMMdd, or six with a
// two-digit year); no date when the text is none.
std::optional<QDate> typedDate(const QString& text);

// Every day from start to end inclusive, Sundays left out when asked.
std::vector<QDate> daysOf(const QDate& start, const QDate& end, bool skipSundays);

// The date of a queue item ("1031201.txt", or its date text "1031201"): the
// year is what stands before the last four digits.
struct ItemDate {
    int year = 0, month = 0, day = 0;
    int key() const { return year * 10000 + month * 100 + day; }
};
ItemDate itemDate(const QString& item);

// Why the day of a file is not converted ("" when it may be): not a
// calendar date, a Sunday, or later than today.
QString refusedDayReason(const ItemDate& d, const QDate& today);
