#pragma once
// A quote table file read for the grid: its header and data lines, the
// colour of a cell and the summary of the first row.
#include <QString>
#include <QStringList>
#include <vector>

struct QuoteTable {
    QStringList header;
    std::vector<QStringList> rows; // each as many fields as the header
};

// The lines of a table file (header first). A line with fewer fields than
// the header raises a failure naming the line; further fields are dropped.
QuoteTable parseQuoteTable(const QStringList& lines);

// Price columns (收盤, 開, 高, 低) against the previous close, change
// columns (漲跌, 漲幅%) against 0: red above, green below, none otherwise.
// Columns are known by their header text, wherever a saved table put them.
enum class CellColour { None, Red, Green };
CellColour cellColour(const QString& header, const QString& cell, const QString& prevClose);

// The cell read as a number, a trailing "%" ignored (0 when it is none).
double cellNumber(const QString& cell);

// The summary labels from the first data row: change ("▲ 1.5" or
// "▼ 0.5"), close and volume ("# 億"); `up` picks the colour.
struct QuoteSummary {
    QString change, close, volume;
    bool up = false;
};
QuoteSummary quoteSummary(const QStringList& header, const QStringList& firstRow);
