/*
 * Turns a downloaded report's rows into the rows a reader uses. The bytes are decoded, the first
 * data row found, and the column-title row above it picks the form's own layout or an older one;
 * then each used data row is kept when its width and the layout's check pass, the rest are named,
 * and a stock listed more than once keeps only its last row. Refusals raise ErrDamagedFile, as a
 * LayoutRefused when titles or widths match no known layout.
 */
#include "datafeed/report_rows.h"
#include "runtime/error.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace {

bool used(const RowForm& form, const QStringList& cells) { return !form.used || form.used(cells); }

// A title as the readers compare it whole: without blanks and line ends
// of any kind (a page breaks its long titles over lines).
QString titleText(const QString& cell) {
    QString t;
    for (QChar c : cell)
        if (!c.isSpace())
            t += c;
    return t;
}

// A whole title must equal one of the words once all whitespace is gone; otherwise the cell need
// only contain one of them, blanks kept.
bool titleFits(const QString& cell, const TitleAt& t) {
    for (const QString& w : t.words)
        if (t.whole ? titleText(cell) == w : cell.contains(w))
            return true;
    return false;
}

// The first of `titles` the row's cells do not carry, null when they carry
// them all.
const TitleAt* missingTitle(const QStringList& cells, const std::vector<TitleAt>& titles) {
    for (const TitleAt& t : titles)
        if (t.column >= cells.size() || !titleFits(cells[t.column], t))
            return &t;
    return nullptr;
}

// How many of `titles` the row's cells carry.
int titlesCarried(const QStringList& cells, const std::vector<TitleAt>& titles) {
    int n = 0;
    for (const TitleAt& t : titles)
        n += t.column < cells.size() && titleFits(cells[t.column], t) ? 1 : 0;
    return n;
}

QString titleWords(const TitleAt& t) {
    QStringList q;
    for (const QString& w : t.words)
        q << u'「' + w + u'」';
    return (t.whole ? QStringLiteral("為") : QStringLiteral("含")) + q.join(QStringLiteral("或"));
}

QString titleReason(const QStringList& cells, const TitleAt& t) {
    const QString title = t.column < cells.size() ? cells[t.column] : QString();
    return QStringLiteral("欄位標題不是已知的格式（第 %1 欄「%2」應%3）").arg(t.column + 1).arg(title, titleWords(t));
}

// The one of `widths` a row has, 0 when it has none of them.
int knownWidth(const QStringList& cells, const std::vector<int>& widths) {
    // hasWidth allows one extra empty trailing cell, so 18 cells whose last is empty have width
    // 17.
    for (int w : widths)
        if (hasWidth(cells, w))
            return w;
    return 0;
}

QString refusalText(const QString& fileName, int line, const QString& why) {
    QString where = fileName;
    if (line > 0)
        where += QStringLiteral(" 第 %1 行").arg(line);
    return where + QStringLiteral("：") + why;
}

} // namespace

void refuseReport(const QString& fileName, int line, const QString& why) {
    rt::raise(rt::ErrDamagedFile, refusalText(fileName, line, why));
}

void refuseLayout(const QString& fileName, int line, const QString& why) {
    throw LayoutRefused(rt::ErrDamagedFile, refusalText(fileName, line, why));
}

QString reportText(QByteArrayView bytes, const RowForm& form, const QString& fileName) {
    // The test handed to readOutsideText: whether decoded text contains a word of the first title
    // of the form's layout or of any older layout; a layout without titles matches nothing.
    auto holds = [&form](QStringView text) {
        auto holdsFirst = [text](const RowLayout& l) {
            if (l.titles.empty())
                return false;
            for (const QString& w : l.titles.front().words)
                if (text.contains(w))
                    return true;
            return false;
        };
        return holdsFirst(form) || std::any_of(form.older.begin(), form.older.end(), holdsFirst);
    };
    rt::OutsideText t = rt::readOutsideText(bytes, holds);
    if (!t.fault.isEmpty())
        refuseReport(fileName, 0, t.fault);
    return std::move(t.text);
}

int firstDataRow(const std::vector<ReportRow>& rows, const RowForm& form) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].cells.isEmpty() && form.isDataRow(rows[i].cells))
            return int(i);
    return -1;
}

RowsRead readReportRows(std::vector<ReportRow> rows, const RowForm& form, const QString& fileName) {
    const int first = firstDataRow(rows, form);
    if (first < 0)
        refuseReport(fileName, 0, QStringLiteral("沒有任何資料列（可能是錯誤訊息或空白報表）"));

    // The column titles above the rows tell the layout the rows are read
    // by, the form's own or one served before; a report whose titles the
    // reader does not know is not read at all. What differs is said of the
    // row and layout nearest to each other: the row that carries the most
    // titles of one layout, of its width when two layouts are as near (the
    // form's own first, the upper row first).
    // Indexed as RowsRead::layout counts them; a layout without titles
    // cannot be told and is never taken.
    std::vector<const RowLayout*> layouts{&form};
    for (const RowLayout& l : form.older)
        layouts.push_back(&l);
    int layoutIndex = 0;
    int layoutWidth = 0;
    // A form without titles skips the search and reads by its own layout, index 0.
    if (!form.titles.empty()) {
        const ReportRow* titles = nullptr;
        const ReportRow* nearest = nullptr;
        const RowLayout* nearestLayout = nullptr;
        int nearestNearness = 0;
        // Rows are scanned top down and, within a row, layouts in index order; the first row
        // carrying every title of some layout ends the search.
        for (int i = 0; i < first && !titles; ++i) {
            const QStringList& cells = rows[size_t(i)].cells;
            for (size_t k = 0; k < layouts.size() && !titles; ++k) {
                if (layouts[k]->titles.empty())
                    continue;
                const int carried = titlesCarried(cells, layouts[k]->titles);
                // Twice the titles carried plus one for a known width, so titles always outweigh
                // width: 3 titles and no known width (6) beat 2 titles with one (5); a row
                // carrying no title scores 0 and is never nearest.
                const int nearness = carried ? 2 * carried + (knownWidth(cells, layouts[k]->widths) ? 1 : 0) : 0;
                if (carried == int(layouts[k]->titles.size())) {
                    titles = &rows[size_t(i)];
                    layoutIndex = int(k);
                } else if (nearness > nearestNearness) {
                    nearest = &rows[size_t(i)];
                    nearestLayout = layouts[k];
                    nearestNearness = nearness;
                }
            }
        }
        if (!titles) {
            // No row above the data carried a single title of any layout: refused at the first
            // data row, naming the form's first title.
            if (!nearest)
                refuseLayout(fileName, rows[size_t(first)].line,
                             QStringLiteral("資料列之上找不到欄位標題列（應%1）").arg(titleWords(form.titles.front())));
            // missingTitle cannot be null here: the nearest row carried at least one but not every
            // title of its layout.
            refuseLayout(fileName, nearest->line,
                         titleReason(nearest->cells, *missingTitle(nearest->cells, nearestLayout->titles)));
        }
        // The layout whose every title the row carried; with no titles passed, titlesReason below
        // checks only the row's width against that layout's widths.
        const RowLayout& found = *layouts[size_t(layoutIndex)];
        // Titles in their places over a column more or less: another layout.
        if (const QString why = titlesReason(titles->cells, {}, found.widths); !why.isEmpty())
            refuseLayout(fileName, titles->line, why);
        if (const QString why = leastWidthReason(int(titles->cells.size()), found.leastWidth); !why.isEmpty())
            refuseLayout(fileName, titles->line, QStringLiteral("欄位標題") + why);
        // The title row has passed that width check, so this is 0 only when the layout lists no
        // widths.
        layoutWidth = knownWidth(titles->cells, found.widths);
    }
    const RowLayout& layout = *layouts[size_t(layoutIndex)];
    // Of the rows of figures, one of another width than the layout's is
    // none of its rows.
    const std::vector<int> rowWidths = layoutWidth ? std::vector<int>{layoutWidth} : layout.widths;
    // Once the title row fixed a width, data rows must have that one width, else any of the
    // layout's widths will do; a layout with a least width checks only that minimum, and one with
    // no widths accepts any.
    auto widthFault = [&](const QStringList& cells) {
        if (layout.leastWidth)
            return leastWidthReason(int(cells.size()), layout.leastWidth);
        return rowWidths.empty() || knownWidth(cells, rowWidths) ? QString() : widthReason(dataWidth(cells), rowWidths);
    };

    RowsRead out;
    out.layout = layoutIndex;
    out.rows.reserve(rows.size());
    // The rows of each stock, as indexes into out.rows, in order.
    std::map<QString, std::vector<size_t>> byStock;
    for (ReportRow& r : rows) {
        // Rows that are not data rows, or that the form does not use, go into out.rows unchecked;
        // only used data rows can be left out or counted.
        if (!r.cells.isEmpty() && form.isDataRow(r.cells) && used(form, r.cells)) {
            const QString code = r.cells[0];
            // A reason the row already carries from its reading comes first; the width is checked
            // only without one, and the layout's own check only after both pass.
            QString why = r.unreadable.isEmpty() ? widthFault(r.cells) : r.unreadable;
            if (why.isEmpty() && layout.check)
                why = layout.check(r.cells);
            if (!why.isEmpty()) {
                out.leftOut.push_back({r.line, code, why});
                continue;
            }
            ++out.usedRows;
            // Repeats are sought only when the form gives a stock key; the index is the row's
            // position in out.rows, taken before the push below.
            if (form.stock)
                byStock[form.stock(r.cells)].push_back(out.rows.size());
        }
        out.rows.push_back(std::move(r));
    }
    // A stock listed again counts once: its last row.
    std::vector<bool> drop(out.rows.size(), false);
    for (const auto& [code, at] : byStock) {
        if (at.size() < 2)
            continue;
        // Rows are grouped by form.stock's key, but the code named is the first cell of the last
        // row.
        RepeatedRows rep{out.rows[at.back()].cells[0], {}};
        for (size_t k = 0; k < at.size(); ++k) {
            rep.lines.push_back(out.rows[at[k]].line);
            if (k + 1 < at.size())
                drop[at[k]] = true;
        }
        // A stock on 3 rows drops 2, so usedRows counts it once.
        out.usedRows -= int(at.size()) - 1;
        out.repeated.push_back(std::move(rep));
    }
    if (!out.repeated.empty()) {
        std::sort(out.repeated.begin(), out.repeated.end(),
                  [](const RepeatedRows& a, const RepeatedRows& b) { return a.lines.front() < b.lines.front(); });
        std::vector<ReportRow> kept;
        kept.reserve(out.rows.size());
        for (size_t i = 0; i < out.rows.size(); ++i)
            if (!drop[i])
                kept.push_back(std::move(out.rows[i]));
        out.rows = std::move(kept);
    }
    // Data rows existed but none was used: refused, naming how many were left out and the first of
    // them when there are any.
    if (out.usedRows == 0)
        refuseReport(fileName, 0,
                     out.leftOut.empty()
                         ? QStringLiteral("沒有可用的資料列")
                         : QStringLiteral("沒有可用的資料列（%1 列無法讀取，第一列：第 %2 行 %3：%4）")
                               .arg(out.leftOut.size())
                               .arg(out.leftOut.front().line)
                               .arg(out.leftOut.front().code, out.leftOut.front().reason));
    return out;
}

QString leftOutText(const QString& fileName, const LeftOutRow& row) {
    return QStringLiteral("%1 第 %2 行 %3：%4").arg(fileName).arg(row.line).arg(row.code, row.reason);
}

QString repeatedText(const QString& fileName, const RepeatedRows& rows) {
    QStringList lines;
    for (int n : rows.lines)
        lines << QString::number(n);
    return QStringLiteral("%1 第 %2 行 %3：同一股票列出 %4 次，以第 %5 行為準")
        .arg(fileName, lines.join(QStringLiteral("、")), rows.code)
        .arg(rows.lines.size())
        .arg(rows.lines.back());
}

QStringList namedRows(const QString& fileName, const RowsRead& read) {
    std::vector<std::pair<int, QString>> named;
    for (const LeftOutRow& l : read.leftOut)
        named.emplace_back(l.line, leftOutText(fileName, l));
    for (const RepeatedRows& r : read.repeated)
        named.emplace_back(r.lines.front(), repeatedText(fileName, r));
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (auto& [line, text] : named)
        out << std::move(text);
    return out;
}

QString reportRowName(QStringView name) {
    // Only the ASCII space and the ideographic space U+3000 are trimmed, from both ends; inner
    // blanks stay.
    auto blank = [](QChar c) { return c == u' ' || c == QChar(0x3000); };
    qsizetype b = 0, e = name.size();
    while (b < e && blank(name[b]))
        ++b;
    while (e > b && blank(name[e - 1]))
        --e;
    return name.mid(b, e - b).toString();
}

bool isStockCodeCell(QStringView cell) { return rt::isValidCode(cell) && cell[0].isDigit(); }

double leadingNumber(QStringView cell) {
    if (const std::optional<double> v = rt::finiteVal(cell))
        return *v;
    // A cell without a finite value reads as an infinity signed by its leading minus, which
    // figureReason's FLT_MAX test then refuses.
    return cell.trimmed().startsWith(u'-') ? -HUGE_VAL : HUGE_VAL;
}

int dataWidth(const QStringList& cells) {
    // A trailing empty cell is not counted: 18 cells with an empty last give 17.
    return int(cells.size()) - (!cells.isEmpty() && cells.last().isEmpty() ? 1 : 0);
}

bool hasWidth(const QStringList& cells, int width) {
    return cells.size() == width || (cells.size() == width + 1 && cells.last().isEmpty());
}

QString widthReason(int width, const std::vector<int>& known) {
    for (int w : known)
        if (width == w)
            return QString();
    QStringList widths;
    for (int w : known)
        widths << QString::number(w);
    return QStringLiteral("有 %1 欄，不是已知的格式（應為 %2 欄）").arg(width).arg(widths.join(QStringLiteral(" 或 ")));
}

QString leastWidthReason(int width, int least) {
    if (width >= least)
        return QString();
    return QStringLiteral("有 %1 欄，不是已知的格式（應至少 %2 欄）").arg(width).arg(least);
}

QString titlesReason(const QStringList& cells, const std::vector<TitleAt>& titles, const std::vector<int>& widths) {
    if (const TitleAt* t = missingTitle(cells, titles))
        return titleReason(cells, *t);
    if (widths.empty() || knownWidth(cells, widths))
        return QString();
    return QStringLiteral("欄位標題") + widthReason(dataWidth(cells), widths);
}

QString quotedCell(const QString& cell) { return cell.size() > 24 ? cell.left(20) + QStringLiteral("…") : cell; }

QString figureReason(const QStringList& cells, int column, bool mayBeNegative) {
    if (column >= cells.size())
        return QStringLiteral("缺少第 %1 欄").arg(column + 1);
    const QString& s = cells[column];
    // A cell isNumeric accepts but finiteVal cannot hold reads as infinite and fails the bound
    // below.
    if (!rt::isNumeric(s))
        return QStringLiteral("第 %1 欄「%2」不是數字").arg(column + 1).arg(quotedCell(s));
    const double v = leadingNumber(s);
    // The bound is a float's largest value though the figure is read as a double; the negated test
    // refuses NaN as well.
    if (!(std::fabs(v) <= FLT_MAX))
        return QStringLiteral("第 %1 欄「%2」超出數值範圍").arg(column + 1).arg(quotedCell(s));
    if (!mayBeNegative && v < 0)
        return QStringLiteral("第 %1 欄「%2」不可為負數").arg(column + 1).arg(quotedCell(s));
    return QString();
}

QString sumReason(const QStringList& cells, const std::vector<int>& parts, int total) {
    double sum = 0;
    for (int k : parts)
        sum += leadingNumber(cells[k]);
    // Every part and the total are indexed unchecked, so they must lie within the row; parts 100
    // and 200 pass against 300 and fail against 301.
    const double want = leadingNumber(cells[total]);
    // Share counts are whole numbers: any difference is a wrong figure.
    if (std::fabs(sum - want) < 0.5)
        return QString();
    return QStringLiteral("各項合計 %1 與第 %2 欄「%3」不符").arg(QString::number(sum, 'f', 0)).arg(total + 1).arg(quotedCell(cells[total]));
}
