#pragma once
// What every reader of the exchanges' reports shares. A report is a title,
// a row of column titles, its rows and some notes, and its rows vary as the
// exchanges serve them: a column left out of some rows, empty cells, codes
// written ="00940", names padded with blanks or ideographic spaces, a total
// row, CR LF or LF. A reader keeps every row it can read, passes over rows
// it never uses whatever their form, and leaves out a row it needs but
// cannot read, naming it; the whole report is refused only when its column
// titles are not ones the reader knows or no usable row is left.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

// One row of a report: its cells and the line of the file it begins on.
struct ReportRow {
    int line = 0; // 1-based
    QStringList cells;
};

// A title the known column-title row carries: the title of `column` holds
// one of `words`.
struct TitleAt {
    int column;
    QStringList words;
};

// What a reader knows of its report's rows.
struct RowForm {
    // The column-title row; empty when the report has none.
    std::vector<TitleAt> titles;
    // A row of figures (a stock's, or a named row of a totals report).
    std::function<bool(const QStringList& cells)> isDataRow;
    // Of those, the rows the program uses; the others are passed over
    // whatever their form (warrants and the like). Every row when empty.
    std::function<bool(const QStringList& cells)> used;
    // Why a used row cannot be read, empty when it can; it may rewrite the
    // row into the reader's one layout (a short row widened).
    std::function<QString(QStringList& cells)> check;
};

// A row the reader needs but cannot read, left out of what it uses.
struct LeftOutRow {
    int line = 0;
    QString code; // its first cell as written
    QString reason;
};

struct RowsRead {
    std::vector<ReportRow> rows;     // all but the rows left out, in order
    std::vector<LeftOutRow> leftOut; // in order
    int usedRows = 0;                // rows used and readable
};

// Sorts a report's rows as its form says. Raises, naming the file and the
// line, when the report has no row of figures at all, when no row above the
// first one carries the titles the form knows, or when no used row can be
// read.
RowsRead readReportRows(std::vector<ReportRow> rows, const RowForm& form, const QString& fileName);

// The index of the first row of figures, -1 when there is none.
int firstDataRow(const std::vector<ReportRow>& rows, const RowForm& form);

// "1050429-T3.csv 第 5 行 2330：<reason>", the way a row left out is named.
QString leftOutText(const QString& fileName, const LeftOutRow& row);

// Refuses a report: "<file> 第 <line> 行：<why>" (no line when it is 0).
[[noreturn]] void refuseReport(const QString& fileName, int line, const QString& why);

// --- Pieces of the readers' forms ---

// A row's name as the readers match it: blanks and ideographic spaces
// (U+3000, with which the exchanges indent sub-rows and pad names) removed
// at both ends.
QString reportRowName(QStringView name);

// A stock code of 4 to 6 digits and capitals, beginning with a digit.
bool isStockCodeCell(QStringView cell);

// The reason a row of `cells` cells has no known layout, empty when
// `known` holds its width: "有 17 欄，不是已知的格式（應為 19 或 16 欄）".
QString widthReason(int cells, const std::vector<int>& known);

// The reason a figure cell cannot be read, empty when it can: a number,
// and not negative unless `mayBeNegative`. `column` is 0-based.
QString figureReason(const QStringList& cells, int column, bool mayBeNegative);

// The reason the parts of a row do not add up to its total cell, empty
// when they do.
QString sumReason(const QStringList& cells, const std::vector<int>& parts, int total);
