#pragma once
// ROC and Gregorian dates.
#include <QDate>
#include <QString>
#include <optional>

namespace rt {

// The comparison key of a bar date: Year * 10000 + Month * 100 + Day
// (ROC year: 1031201 is 1 December 2014).
inline int dateKey(int year, int month, int day) { return year * 10000 + month * 100 + day; }

// The seven-digit (yyyMMdd) or six-digit (yyMMdd) ROC text of a date typed by
// the user or used in a file name; no date when the text is not one.
std::optional<QDate> parseRocDate(const QString& text);

// The seven-digit key of a Gregorian date: 2014-12-01 -> 1031201.
int rocKey(const QDate& date);
// The date of a seven-digit key; invalid when it is not a date.
QDate fromRocKey(int key);

// The ROC date without leading zeros: "1031201", "991231" (31 December 2010).
QString rocText(const QDate& date);

// The Gregorian yyyymmdd number of a ROC key: 1031201 -> 20141201.
inline int rocKeyTo8(int key) { return key + 19110000; }

// Weekday as the toolkit counts it: 1 Sunday ... 7 Saturday.
int weekday(const QDate& date);

// Today's date: the computer's clock, or the date a test has set.
QDate today();
// Sets the date today() gives; an invalid date returns to the clock.
void setToday(const QDate& date);

// Holds today() at a date for as long as it lives.
class FixedToday {
public:
    explicit FixedToday(const QDate& date) { setToday(date); }
    ~FixedToday() { setToday(QDate()); }
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;
};

} // namespace rt
