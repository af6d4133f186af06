#pragma once
// The eight daily chip-data reports (margin, foreign holdings, institutional
// trading) as the exchanges and the disclosure site publish them, and their
// comma text form in Down that the merge and the capital update read by field
// position.
//
// Every function here is pure: report bytes or text lines in, text lines out.
// Rows are read as report_rows.h says: a row the program uses but cannot read
// (fewer fields than its merge reads, a figure that is not a number or is
// past the number range, figures that do not add up to their total, a row a
// quote left open takes into a cell) is left out and named, a stock listed
// twice is named and read from its last row, and the rest of the report is
// used. A report is refused, with a failure naming the file and the line,
// when it is an error page, of another date, cut short or without a usable
// row, and naming what its bytes are when they are no text in cp950 or
// UTF-8; and as a LayoutRefused when its layout is not one its reader knows:
// other column titles over the fields the merge reads, another number of
// columns, or (the two totals reports) a row the market total is made of
// missing or named otherwise, and (the listed margin report) its market
// summary without its "融資" or "融券" row or with its "融資" row below its
// "融券" row. Those two rows, which the listed index takes, are held to the
// summary's six columns and refused by their line when a row is not of
// them, its balance cannot be read or a quote left open runs over it.
#include "datafeed/report_rows.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

enum class ChipTag { C1, C2, F1, F2, T3, T31, T2, T21 };
inline constexpr int kChipTagCount = 8;

// "C1", "T31", ...
QString chipTagName(ChipTag tag);

// The comma text lines of a CSV report (every tag but F2): one line per raw
// line, fields in their raw order with quotes, `="..."` wrappers and grouping
// commas removed, and "|" after the last field. A comma inside a cell that is
// no grouped number becomes a full-width one, so that every field keeps its
// place. The bytes are read in the encoding they came in (reportText). A
// quoted cell that holds line breaks (a note, a title) is read whole, each
// break a blank, on the line where it begins; the lines it goes on over stay
// as empty lines ("|"), so that every later line keeps its number. No row
// that is read runs over lines: a quote that opens on a line that is on its
// own such a row (a stock's, a named row of a totals report, a row of the
// listed margin report's market summary or its titles), or takes one in, is
// one left open, and every line it runs over is read on its own instead,
// the rows its reader uses among them (the one it opens on too, whose cells
// past it are not known) listed in `inQuote` for the reader to leave out and
// name. Raises when the bytes are text in no encoding it knows, and when a
// quoted cell is still open at the end of the file.
struct CsvText {
    QStringList lines;
    std::vector<LeftOutRow> inQuote; // in order of their lines
};
CsvText normaliseCsvReport(ChipTag tag, const QByteArray& raw, const QString& fileName);

// Where a stock row of an institutional report (T3, T2) holds the net
// buying the merge reads, 0-based: foreign investors without the foreign
// dealers, investment trusts, dealers.
struct NetColumns {
    int foreign = 0, trust = 0, dealer = 0;
};

// What a reader makes of a report or of its text.
struct ChipReading {
    QStringList lines;   // the text lines, without the rows left out
    QStringList leftOut; // the rows left out, each named (leftOutText)
    // T3 and T2: the net columns of the stock rows in the layout the report
    // is written in (the market total line keeps those of today's layout,
    // marketTotalColumns).
    NetColumns net;
};

// The net columns of the market total lines appended to the T3 and T2
// texts: those of today's stock rows (4, 10, 11 and 4, 13, 22).
NetColumns marketTotalColumns(ChipTag tag);
// Whether a text line is the market total line of T3 ("0000,大盤") or T2
// ("00001,櫃加權"), by its first two fields.
bool isMarketTotalLine(ChipTag tag, QStringView code, QStringView name);

// The listed market's balances in the market summary of the listed margin
// report (C1), in lots as the summary gives them: today's balance of its
// "融資" row and of its "融券" row. The rows are found by their names
// wherever they stand above the stock rows (the "融資" row is the last one
// above the first "融券" row, as "融資金額" follows that one). None when
// either row is missing or its balance cannot be read: checkChipText
// refuses such a report, naming what it lacks (or the line of a "融資" row
// other than "融資金額" that stands below the "融券" row).
struct MarketMargin {
    double margin = 0, shortBalance = 0;
};
std::optional<MarketMargin> listedMarketMargin(const QStringList& lines);

// The OTC foreign-holding page (F2, an HTML table) as lines of four fields
// (code, issued shares, foreign-held shares, percent) and the total line
// "00001,<issued>,<held>,<percent>" of the rows read.
ChipReading normaliseDisclosureTable(const QByteArray& raw, const QString& fileName);

// Reads the text lines of a report by its form and checks its date. The T3
// and T2 texts may end with their market total line. A listed institutional
// row of today's layout without the foreign dealers' three columns is
// widened to the full layout with those three fields empty; the rows of the
// institutional layouts served before stay as they were served, and `net`
// says where their figures stand.
ChipReading checkChipText(ChipTag tag, const QStringList& lines, const QDate& date, const QString& fileName);

// Raw report bytes to the text lines the download writes into
// "<date>-<tag>.txt", and the rows left out.
ChipReading parseChipReport(ChipTag tag, const QByteArray& raw, const QDate& date, const QString& fileName);

// The market total lines appended to the T3 and T2 texts, from the texts of
// the T31 and T21 reports (amounts divided by 100,000).
QString listedTotalLine(const QStringList& t31Lines);
QString otcTotalLine(const QStringList& t21Lines);

// A number without grouping: at most `maxDecimals` decimals, no trailing
// zeros, never an exponent (1234, -12345.6).
QString plainNumber(double value, int maxDecimals = 4);

// Splits a text line at its commas (the text files hold no quoted fields).
QStringList chipFields(const QString& line);
