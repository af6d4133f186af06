#pragma once
// The alert list "警示股.csv" of the Me folder: one alert a line, eight comma
// fields (stock text, base price, base volume, stop-loss, take-profit,
// low-volume and high-volume levels, date of the save as mm-dd-yyyy), cp950,
// CR LF, no heading. Kept sorted, one line per stock.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The file in the Me folder.
QString alertListPath();

// A line of 10 characters or fewer carries no alert.
inline constexpr int kMinAlertLine = 11;

struct AlertListRead {
    QStringList lines;           // sorted as the list keeps them
    // Numbers (1-based) of non-empty lines dropped: too short, or a value
    // that fits no number (see alertValue).
    std::vector<int> shortLines;
};
// A missing file is an empty list; a file that cannot be read fails.
AlertListRead readAlertList(const QString& path);
// Replaces the file whole (temporary file and rename).
void writeAlertList(const QString& path, const QStringList& lines);

// The leading number of a value field or box as the check reads it, a
// single (0 when the text starts with no number). Nothing when it does not
// fit one: "1e400", four hundred nines, "&H" with 17 hex digits.
std::optional<float> alertValue(const QString& text);

// The stock a line is about: its code field (first six characters, trailing
// blanks removed).
QString alertIdentity(const QString& line);

// Puts a line into the sorted list, replacing the line of the same stock;
// returns its position.
int putAlertLine(QStringList& list, const QString& line);

// The date field: mm-dd-yyyy whatever the locale.
QString alertDateText(const QDate& date);
std::optional<QDate> parseAlertDate(const QString& text);

// The line a save writes: the stock text, the six value texts, the date.
QString alertLine(const QString& stockText, const QStringList& values, const QDate& date);
