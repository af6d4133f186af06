#include "datafeed/report_rows.h"
#include "runtime/error.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <cmath>

namespace {

bool used(const RowForm& form, const QStringList& cells) { return !form.used || form.used(cells); }

// Whether the row's cells carry the titles the form knows; `missing` gets
// the first title that is not there.
bool carriesTitles(const QStringList& cells, const RowForm& form, const TitleAt** missing) {
    for (const TitleAt& t : form.titles) {
        bool found = false;
        if (t.column < cells.size())
            for (const QString& w : t.words)
                found = found || cells[t.column].contains(w);
        if (!found) {
            *missing = &t;
            return false;
        }
    }
    return true;
}

QString titleWords(const TitleAt& t) {
    QStringList q;
    for (const QString& w : t.words)
        q << u'「' + w + u'」';
    return q.join(QStringLiteral("或"));
}

} // namespace

void refuseReport(const QString& fileName, int line, const QString& why) {
    QString where = fileName;
    if (line > 0)
        where += QStringLiteral(" 第 %1 行").arg(line);
    rt::raise(rt::ErrDamagedFile, where + QStringLiteral("：") + why);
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
    // by; a report whose titles the reader does not know is not read at
    // all. The row named when they are wrong is the one that begins as the
    // titles do.
    if (!form.titles.empty()) {
        bool known = false;
        const ReportRow* candidate = nullptr;
        const TitleAt* candidateMissing = nullptr;
        for (int i = 0; i < first && !known; ++i) {
            const TitleAt* missing = nullptr;
            known = carriesTitles(rows[size_t(i)].cells, form, &missing);
            if (!known && !candidate && missing != &form.titles.front()) {
                candidate = &rows[size_t(i)];
                candidateMissing = missing;
            }
        }
        if (!known) {
            if (!candidate)
                refuseReport(fileName, rows[size_t(first)].line,
                             QStringLiteral("資料列之上找不到欄位標題列（應含%1）").arg(titleWords(form.titles.front())));
            const TitleAt& t = *candidateMissing;
            const QString title = t.column < candidate->cells.size() ? candidate->cells[t.column] : QString();
            refuseReport(fileName, candidate->line,
                         QStringLiteral("欄位標題不是已知的格式（第 %1 欄「%2」應含%3）")
                             .arg(t.column + 1)
                             .arg(title, titleWords(t)));
        }
    }

    RowsRead out;
    out.rows.reserve(rows.size());
    for (ReportRow& r : rows) {
        if (!r.cells.isEmpty() && form.isDataRow(r.cells) && used(form, r.cells)) {
            const QString code = r.cells[0];
            const QString why = form.check ? form.check(r.cells) : QString();
            if (!why.isEmpty()) {
                out.leftOut.push_back({r.line, code, why});
                continue;
            }
            ++out.usedRows;
        }
        out.rows.push_back(std::move(r));
    }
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

QString reportRowName(QStringView name) {
    auto blank = [](QChar c) { return c == u' ' || c == QChar(0x3000); };
    qsizetype b = 0, e = name.size();
    while (b < e && blank(name[b]))
        ++b;
    while (e > b && blank(name[e - 1]))
        --e;
    return name.mid(b, e - b).toString();
}

bool isStockCodeCell(QStringView cell) { return rt::isValidCode(cell) && cell[0].isDigit(); }

QString widthReason(int cells, const std::vector<int>& known) {
    for (int w : known)
        if (cells == w)
            return QString();
    QStringList widths;
    for (int w : known)
        widths << QString::number(w);
    return QStringLiteral("有 %1 欄，不是已知的格式（應為 %2 欄）").arg(cells).arg(widths.join(QStringLiteral(" 或 ")));
}

QString figureReason(const QStringList& cells, int column, bool mayBeNegative) {
    if (column >= cells.size())
        return QStringLiteral("缺少第 %1 欄").arg(column + 1);
    const QString& s = cells[column];
    if (!rt::isNumeric(s))
        return QStringLiteral("第 %1 欄「%2」不是數字").arg(column + 1).arg(s);
    if (!mayBeNegative && rt::Val(s) < 0)
        return QStringLiteral("第 %1 欄「%2」不可為負數").arg(column + 1).arg(s);
    return QString();
}

QString sumReason(const QStringList& cells, const std::vector<int>& parts, int total) {
    double sum = 0;
    for (int k : parts)
        sum += rt::Val(cells[k]);
    const double want = rt::Val(cells[total]);
    // Share counts are whole numbers: any difference is a wrong figure.
    if (std::fabs(sum - want) < 0.5)
        return QString();
    return QStringLiteral("各項合計 %1 與第 %2 欄「%3」不符").arg(QString::number(sum, 'f', 0)).arg(total + 1).arg(cells[total]);
}
