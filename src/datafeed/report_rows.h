#pragma once
// What every reader of the exchanges' reports shares. A report is a title,
// a row of column titles, its rows and some notes, and its rows vary as the
// exchanges serve them: a column left out of some rows, empty cells, codes
// written ="00940", names padded with blanks or ideographic spaces, a total
// row, CR LF or LF. A reader keeps every row it can read, passes over rows
// it never uses whatever their form, and leaves out a row it needs but
// cannot read (a figure past the number range included), naming it; a
// stock listed twice is named and read once, from its last row. The whole
// report is refused when its layout is not one the reader knows (the
// column titles over the fields it reads, the number of columns) or no
// usable row is left: an exchange that inserts or drops a column moves
// every later figure, and such a report read by position would put the
// wrong figures into the bars without a word.
#include "runtime/error.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

// One row of a report: its cells and the line of the file it begins on.
struct ReportRow {
    int line = 0; // 1-based
    QStringList cells;
    // Why the row cannot be read whatever its cells say, when its reader
    // knows it before (a line a quote left open took into a cell): a row
    // used is then left out with this reason. Empty for every other row.
    QString unreadable;
};

// A title the known column-title row carries: the title of `column` holds
// one of `words`, or, when `whole`, is one of them (blanks anywhere in the
// title aside: a served title may be broken over lines).
struct TitleAt {
    int column;
    QStringList words;
    bool whole = false;
};

// A layout of a report: the titles that tell it, its number of columns and
// how its rows are read.
struct RowLayout {
    // The column-title row; empty when the reader checks no titles.
    std::vector<TitleAt> titles;
    // The numbers of columns of the layout. The column-title row has one of
    // them, and a row of figures of another width than that row's (without
    // titles, of none of them) is left out. Empty when each row's check
    // judges its own width.
    std::vector<int> widths;
    // Instead of `widths`: the least number of columns, for a layout read
    // by position up to its last field read whatever follows it. The
    // column-title row and every row of figures have at least as many.
    int leastWidth = 0;
    // Why a used row cannot be read, empty when it can; it may rewrite the
    // row into the reader's one layout (a short row widened).
    std::function<QString(QStringList& cells)> check;
};

// What a reader knows of its report's rows: the layout served now, and the
// ones served before.
struct RowForm : RowLayout {
    // Layouts the exchange served before, each told by its own row of
    // titles: a report under one of them is read by it.
    std::vector<RowLayout> older;
    // A row of figures (a stock's, or a named row of a totals report).
    std::function<bool(const QStringList& cells)> isDataRow;
    // Of those, the rows the program uses; the others are passed over
    // whatever their form (warrants and the like). Every row when empty.
    std::function<bool(const QStringList& cells)> used;
    // The stock a used row is of, in a report that lists each stock once:
    // a stock listed again is named and only its last readable row is used,
    // as a day file keeps the bar of a stock's last line. Empty for
    // reports of named rows that may repeat.
    std::function<QString(const QStringList& cells)> stock;
};

// A row the reader needs but cannot read, left out of what it uses.
struct LeftOutRow {
    int line = 0;
    QString code; // its first cell as written
    QString reason;
};

// A stock on more than one readable row: the earlier rows are left out.
struct RepeatedRows {
    QString code;
    std::vector<int> lines; // in order; the last one is used
};

struct RowsRead {
    // The layout the report was read by: 0 the form's own, k its older[k - 1].
    int layout = 0;
    std::vector<ReportRow> rows;     // all but the rows left out, in order
    std::vector<LeftOutRow> leftOut; // in order
    std::vector<RepeatedRows> repeated;
    int usedRows = 0;                // rows used and readable, each stock once
};

// A report refused for its layout: titles or a number of columns the
// reader does not know.
class LayoutRefused : public rt::Failure {
public:
    using rt::Failure::Failure;
};

// Sorts a report's rows as its form says. Raises, naming the file and the
// line, when the report has no row of figures at all, or when no used row
// can be read; raises LayoutRefused when no row above the first one carries
// the titles of a layout the form knows (what differs is said of the row
// and layout nearest to each other, of the form's own when no row carries
// any of their titles), or the layout has a width the form does not know.
RowsRead readReportRows(std::vector<ReportRow> rows, const RowForm& form, const QString& fileName);

// A report's bytes as text, in the encoding they came in (rt::readOutsideText):
// bytes that are UTF-8 and not cp950 are read as the encoding in which they
// hold the first title of a layout the form knows. Raises, naming the file
// and what the bytes are, when they are text in neither.
QString reportText(QByteArrayView bytes, const RowForm& form, const QString& fileName);

// The index of the first row of figures, -1 when there is none.
int firstDataRow(const std::vector<ReportRow>& rows, const RowForm& form);

// "1050429-T3.csv 第 5 行 2330：<reason>", the way a row left out is named.
QString leftOutText(const QString& fileName, const LeftOutRow& row);
// "1050429-C2.csv 第 4、6 行 6488：同一股票列出 2 次，以第 6 行為準".
QString repeatedText(const QString& fileName, const RepeatedRows& rows);
// Both kinds, in the order of their first lines.
QStringList namedRows(const QString& fileName, const RowsRead& read);

// Refuses a report: "<file> 第 <line> 行：<why>" (no line when it is 0).
[[noreturn]] void refuseReport(const QString& fileName, int line, const QString& why);
// The same as a LayoutRefused.
[[noreturn]] void refuseLayout(const QString& fileName, int line, const QString& why);

// --- Pieces of the readers' forms ---

// A row's name as the readers match it: blanks and ideographic spaces
// (U+3000, with which the exchanges indent sub-rows and pad names) removed
// at both ends.
QString reportRowName(QStringView name);

// A stock code of 4 to 6 digits and capitals, beginning with a digit.
bool isStockCodeCell(QStringView cell);

// A cell as a message quotes it: a figure of hundreds of digits is cut.
QString quotedCell(const QString& cell);

// The leading-number parse of a cell (rt::Val) that never fails: a number
// past the range of a double reads as an infinity of its sign.
double leadingNumber(QStringView cell);

// The cells of a row that hold its fields: all but a final empty cell, so
// that a row ending in a comma reads as the same row without it.
int dataWidth(const QStringList& cells);
// Whether a row has `width` fields: a final empty cell may be the row's
// end (a comma after the last field) or its last field left empty.
bool hasWidth(const QStringList& cells, int width);

// The reason a row of `width` fields has no known layout, empty when
// `known` holds its width: "有 17 欄，不是已知的格式（應為 19 或 16 欄）".
QString widthReason(int width, const std::vector<int>& known);
// The same for a layout of at least `least` fields: "（應至少 15 欄）".
QString leastWidthReason(int width, int least);

// The reason a row of column titles is not the layout of `titles` and
// `widths` (see RowLayout), empty when it is: "欄位標題不是已知的格式（第 7 欄
// 「前日餘額」應為「今日餘額」）", "欄位標題有 17 欄，…".
QString titlesReason(const QStringList& cells, const std::vector<TitleAt>& titles, const std::vector<int>& widths);

// The reason a figure cell cannot be read, empty when it can: a number
// within the range of a single (the bars hold singles), and not negative
// unless `mayBeNegative`. `column` is 0-based.
QString figureReason(const QStringList& cells, int column, bool mayBeNegative);

// The reason the parts of a row do not add up to its total cell, empty
// when they do.
QString sumReason(const QStringList& cells, const std::vector<int>& parts, int total);
