/*
 * Turns the lines of a quote table file into a header and rows of equal length, and reads single
 * cells for the grid's colours and summary labels. parseQuoteTable splits each line on commas and
 * refuses any row shorter than the header. It then reads every suspicious cell of the numbered
 * columns through cellNumber, so a cell that cannot be read fails at load and not while the grid
 * paints. cellColour and quoteSummary find their columns by header text, so they keep working
 * after a layout has moved the columns.
 */
#include "overview/quote_table_file.h"
#include "runtime/error.h"
#include "runtime/format.h"
#include "runtime/number.h"

#include <cmath>

namespace {

// Only a long text, an exponent or a number in another base can overflow
// when read; the rest need not be read to know it.
bool mayOverflow(const QString& cell) {
    // Example: "12345.678" has 9 characters and no marker letter, so it returns false and is never
    // read; any 16-character text is read whatever it holds.
    if (cell.size() > 15)
        return true;
    // Only cells of the numbered columns reach this test, so a letter here is read as part of a
    // number.
    for (const QChar c : cell)
        if (c == u'e' || c == u'E' || c == u'd' || c == u'D' || c == u'&')
            return true;
    return false;
}

} // namespace

QuoteTable parseQuoteTable(const QStringList& lines) {
    QuoteTable t;
    // An empty file has no header to fix the column count, so it is refused rather than giving a
    // table with no columns.
    if (lines.isEmpty())
        rt::raise(rt::ErrInputPastEnd, QStringLiteral("行情表檔案是空的"));
    t.header = lines.front().split(u',');
    // n is the field count that every data row is held to.
    const qsizetype n = t.header.size();
    t.rows.reserve(size_t(lines.size()));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList f = lines[i].split(u',');
        // The message names the file line counted from 1: index i = 1 is the file's second line,
        // shown as 2.
        if (f.size() < n)
            rt::raise(rt::ErrInputPastEnd,
                      QStringLiteral("第 %1 行只有 %2 個欄位 (標題 %3 個)：").arg(i + 1).arg(f.size()).arg(n) + lines[i]);
        // Only longer rows reach here, so this drops their extra fields; every row then has
        // exactly n cells, and rows[r][c] is in range for every header column c.
        f.resize(n);
        t.rows.push_back(std::move(f));
    }
    // The cells the grid reads as numbers (colours, summary) must fit one: a
    // table edited to hold "1e400" is refused here, not while it is painted.
    static const QStringList numbered{QStringLiteral("昨收"), QStringLiteral("收盤"), QStringLiteral("漲跌"),
                                      QStringLiteral("漲幅%"), QStringLiteral("量"), QStringLiteral("開"),
                                      QStringLiteral("高"), QStringLiteral("低")};
    for (qsizetype c = 0; c < n; ++c) {
        // A numbered title the table lacks is never checked.
        if (!numbered.contains(t.header[c]))
            continue;
        for (size_t r = 0; r < t.rows.size(); ++r) {
            if (!mayOverflow(t.rows[r][c]))
                continue;
            try {
                cellNumber(t.rows[r][c]);
            } catch (const rt::Failure& e) {
                // The same failure number is raised again, naming the file line (row index + 2:
                // one for the header, one for counting from 1), the column title and at most 40
                // characters of the cell.
                rt::raise(e.number(), e.description() + QStringLiteral("：第 %1 行「%2」欄 ").arg(r + 2).arg(t.header[c]) +
                                          t.rows[r][c].left(40));
            }
        }
    }
    return t;
}

double cellNumber(const QString& cell) {
    QStringView v(cell);
    // "3.25%" is read as 3.25; only one trailing % is removed.
    if (v.endsWith(u'%'))
        v.chop(1);
    return rt::Val(v);
}

CellColour cellColour(const QString& header, const QString& cell, const QString& prevClose) {
    double base;
    // Example: a 收盤 of 52.3 against a 昨收 of 50 in the same row gives Red.
    if (header == u"收盤" || header == u"開" || header == u"高" || header == u"低")
        base = rt::Val(prevClose);
    else if (header == u"漲跌" || header == u"漲幅%")
        base = 0;
    else
        return CellColour::None;
    const double g = cellNumber(cell);
    // Equal values, both read as 0 included, give None.
    return g > base ? CellColour::Red : g < base ? CellColour::Green : CellColour::None;
}

QuoteSummary quoteSummary(const QStringList& header, const QStringList& firstRow) {
    auto cell = [&](const char16_t* name) {
        // The search starts at column 2, past code and name, and stops at the shorter of header
        // and row; a title not found gives an empty text.
        for (qsizetype c = 2; c < header.size() && c < firstRow.size(); ++c)
            if (header[c] == name)
                return firstRow[c];
        return QString();
    };
    QuoteSummary s;
    s.close = cell(u"收盤");
    s.volume = rt::Format(rt::Val(cell(u"量")), u"# 億");
    const QString change = cell(u"漲跌");
    const double v = rt::Val(change);
    s.up = v > 0;
    // A rise shows the cell as written after ▲; anything else shows the absolute value after ▼, so
    // "-0.5" becomes "▼ 0.5", and a change of 0 also takes ▼.
    s.change = s.up ? QStringLiteral("▲ ") + change : QStringLiteral("▼ ") + rt::DoubleText(std::fabs(v));
    return s;
}
