#pragma once
// The eight daily chip-data reports (margin, foreign holdings, institutional
// trading) as the exchanges and the disclosure site publish them, and their
// comma text form in Down that the merge and the capital update read by field
// position.
//
// Every function here is pure: report bytes or text lines in, text lines out.
// A report that is not what it should be (an error page, the wrong date, a
// line cut short, columns added or missing, a figure that is not a number) is
// refused with a failure whose description names the file and the line.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

enum class ChipTag { C1, C2, F1, F2, T3, T31, T2, T21 };
inline constexpr int kChipTagCount = 8;

// "C1", "T31", ...
QString chipTagName(ChipTag tag);

// The comma text lines of a CSV report (every tag but F2): one line per raw
// line, fields in their raw order with quotes, `="..."` wrappers and grouping
// commas removed, and "|" after the last field. No checks but the numbers'.
QStringList normaliseCsvReport(const QByteArray& raw, const QString& fileName);

// The OTC foreign-holding page (F2, an HTML table) as lines of four fields
// (code, issued shares, foreign-held shares, percent) and the total line
// "00001,<issued>,<held>,<percent>".
QStringList normaliseDisclosureTable(const QByteArray& raw, const QString& fileName);

// Checks the text lines of a report against its form and its date. The T3 and
// T2 texts may end with their market total line. Raises the failure naming
// the file and line when they do not fit.
void checkChipText(ChipTag tag, const QStringList& lines, const QDate& date, const QString& fileName);

// Raw report bytes to checked text lines: what the download writes into
// "<date>-<tag>.txt".
QStringList parseChipReport(ChipTag tag, const QByteArray& raw, const QDate& date, const QString& fileName);

// The market total lines appended to the T3 and T2 texts, from the texts of
// the T31 and T21 reports (amounts divided by 100,000).
QString listedTotalLine(const QStringList& t31Lines);
QString otcTotalLine(const QStringList& t21Lines);

// A number without grouping: at most `maxDecimals` decimals, no trailing
// zeros, never an exponent (1234, -12345.6).
QString plainNumber(double value, int maxDecimals = 4);

// A report row's name as the readers match it: blanks and ideographic
// spaces (U+3000, with which the OTC exchange indents its sub-rows) removed
// at both ends.
QString reportRowName(QStringView name);

// Splits a text line at its commas (the text files hold no quoted fields).
QStringList chipFields(const QString& line);
