#include "datafeed/chip_reports.h"
#include "runtime/error.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// What a stock line of each report looks like in its text form: the number
// of fields ("|" included) and the fields the readers take as figures.
struct Form {
    int fields;
    std::vector<int> unsignedFields; // counts, balances, percentages
    std::vector<int> signedFields;   // net buying may be negative
};

const Form& formOf(ChipTag tag) {
    static const Form forms[kChipTagCount] = {
        {17, {6, 12, 14}, {}},   // C1: code, name, 6 margin and 6 short columns, offset, note, ","
        {20, {6, 14, 18}, {}},   // C2: code, name, 17 balance columns, note
        {13, {3, 5, 7}, {}},     // F1: code, name, ISIN, issued, ... 12 columns and ","
        {4, {1, 2, 3}, {}},      // F2 text: code, issued, held, percent
        {20, {}, {4, 10, 11}},   // T3: code, name, 17 figures, total, ","
        {5, {}, {}},             // T31: name, buy, sell, net, ","
        {24, {}, {4, 13, 22}},   // T2: code, name, 7 triples, total
        {4, {}, {}},             // T21: name, buy, sell, net
    };
    return forms[int(tag)];
}

[[noreturn]] void refuse(const QString& file, int line, const QString& why) {
    QString where = file;
    if (line > 0)
        where += QStringLiteral(" 第 %1 行").arg(line);
    rt::raise(rt::ErrDamagedFile, where + QStringLiteral("：") + why);
}

QString decode(const QByteArray& raw) {
    QString s = rt::fromCp950(raw);
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

// Lines of a text, whatever its line ends; a final line end opens no line.
QStringList splitLines(const QString& text) {
    static const QRegularExpression ends(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(ends);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool looksLikeHtml(const QString& text) {
    const QString head = text.left(1024).trimmed().toLower();
    return head.startsWith(u'<') || head.contains(QStringLiteral("<html")) ||
           head.contains(QStringLiteral("<!doctype"));
}

// A number written with grouping commas: 1,234 or -12,345.60.
bool isGroupedNumber(const QString& t) {
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d+)?$"));
    return re.match(t).hasMatch();
}

bool beginsWithNumber(const QString& t) {
    const QString s = rt::ltrim(t);
    int i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    if (i < s.size() && s[i] == u'.')
        ++i;
    return i < s.size() && s[i].isDigit();
}

// Grouping commas removed from a number; any other comma inside a figure
// is a fault of the report, and a comma inside a text is kept as a
// full-width one so that the text line keeps its field positions.
QString cleanCell(const QString& cell, const QString& file, int line) {
    if (!cell.contains(u','))
        return cell;
    const QString t = cell.trimmed();
    if (isGroupedNumber(t)) {
        QString digits = t;
        digits.remove(u',');
        return plainNumber(digits.toDouble());
    }
    if (beginsWithNumber(t))
        refuse(file, line, QStringLiteral("「%1」不是數字").arg(cell));
    QString s = cell;
    s.replace(u',', QChar(0xFF0C));
    return s;
}

struct RawField {
    QString text;
    bool formula = false; // written ="..."
};

// One CSV line into its fields: quoted fields keep their commas and lose
// their quotes ("" inside stands for one quote), ="..." is a quoted field,
// unquoted fields lose their leading blanks. A line ending in a comma has an
// empty last field.
std::vector<RawField> splitCsvLine(const QString& line, const QString& file, int lineNo) {
    std::vector<RawField> out;
    const int n = int(line.size());
    int i = 0;
    for (;;) {
        while (i < n && line[i] == u' ')
            ++i;
        RawField f;
        if (i + 1 < n && line[i] == u'=' && line[i + 1] == u'"') {
            f.formula = true;
            ++i;
        }
        if (i < n && line[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        f.text += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                f.text += line[i++];
            }
            if (!closed)
                refuse(file, lineNo, QStringLiteral("引號未結束，資料不完整"));
            while (i < n && line[i] != u',')
                f.text += line[i++];
        } else {
            if (f.formula)
                f.text += u'=';
            while (i < n && line[i] != u',')
                f.text += line[i++];
        }
        out.push_back(f);
        if (i >= n)
            break;
        ++i; // the comma
        if (i >= n) {
            out.push_back(RawField{});
            break;
        }
    }
    return out;
}

QString removeFormulaMarks(QString s) {
    s.remove(QStringLiteral("=\""));
    s.remove(u'"');
    s.remove(u' ');
    return s;
}

QString normaliseCsvLine(const QString& line, const QString& file, int lineNo) {
    std::vector<RawField> raw = splitCsvLine(line, file, lineNo);
    QStringList fields;
    for (size_t k = 0; k < raw.size(); ++k) {
        QString f = cleanCell(raw[k].text, file, lineNo);
        if (k == 0 || (k == 1 && raw[k].formula))
            f = removeFormulaMarks(f);
        fields << f;
    }
    return fields.join(u',') + u'|';
}

bool isCodeField(QStringView f) { return rt::isValidCode(f) && f[0].isDigit(); }

using Fields = QList<QStringView>;

// The last field of a text line carries the end marker "|".
QStringView figureText(const Fields& f, int k) {
    QStringView s = f[k];
    if (k == f.size() - 1 && s.endsWith(u'|'))
        s.chop(1);
    return s;
}

void checkFigures(const Fields& f, const std::vector<int>& idx, bool mayBeNegative, const QString& file, int line) {
    for (int k : idx) {
        if (k >= f.size())
            refuse(file, line, QStringLiteral("缺少第 %1 欄").arg(k + 1));
        const QStringView s = figureText(f, k);
        if (!rt::isNumeric(s))
            refuse(file, line, QStringLiteral("第 %1 欄「%2」不是數字").arg(k + 1).arg(s));
        if (!mayBeNegative && rt::Val(s) < 0)
            refuse(file, line, QStringLiteral("第 %1 欄「%2」不可為負數").arg(k + 1).arg(s));
    }
}

void checkFieldCount(const Fields& f, int want, const QString& file, int line) {
    if (f.size() < want)
        refuse(file, line, QStringLiteral("欄位不足（%1 欄，應為 %2 欄）").arg(f.size()).arg(want));
    if (f.size() > want)
        refuse(file, line, QStringLiteral("欄位過多（%1 欄，應為 %2 欄）").arg(f.size()).arg(want));
}

// Dates written in a report's heading: 105年04月29日, 105/04/29, 2016/04/29.
std::vector<QDate> datesIn(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("(\\d{2,4})\\s*[年/.\\-]\\s*(\\d{1,2})\\s*[月/.\\-]\\s*(\\d{1,2})"));
    std::vector<QDate> out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        int y = m.captured(1).toInt();
        if (y < 1911)
            y += 1911;
        const QDate d(y, m.captured(2).toInt(), m.captured(3).toInt());
        if (d.isValid())
            out.push_back(d);
    }
    return out;
}

// The heading is the text above the first stock line, `firstLine` the
// number of its first line. A heading that names dates must name this one.
void checkHeadingDate(const QString& heading, int firstLine, const QDate& date, const QString& file) {
    const QStringList lines = heading.split(u'\n');
    int badLine = 0;
    QDate bad;
    for (int i = 0; i < lines.size(); ++i) {
        for (const QDate& d : datesIn(lines[i])) {
            if (d == date)
                return;
            if (!bad.isValid()) {
                bad = d;
                badLine = firstLine + i;
            }
        }
    }
    if (!bad.isValid())
        return;
    auto roc = [](const QDate& d) {
        return QStringLiteral("%1/%2/%3")
            .arg(d.year() - 1911)
            .arg(d.month(), 2, 10, QChar(u'0'))
            .arg(d.day(), 2, 10, QChar(u'0'));
    };
    refuse(file, badLine, QStringLiteral("報表日期是 %1，不是 %2").arg(roc(bad), roc(date)));
}

// The totals reports: which rows the total lines read, and the fields.
bool isListedTotalRow(QStringView name) {
    const QString s = reportRowName(name);
    return s.startsWith(QStringLiteral("外資")) || s.startsWith(QStringLiteral("投信")) ||
           s.startsWith(QStringLiteral("自營"));
}

const QString kOtcForeign = QStringLiteral("外資及陸資(不含自營商)");
const QString kOtcTrust = QStringLiteral("投信");
const QString kOtcDealers = QStringLiteral("自營商合計");
const QString kOtcAll = QStringLiteral("三大法人合計*");

bool isOtcTotalRow(QStringView name) {
    const QString s = reportRowName(name);
    return s == kOtcForeign || s == kOtcTrust || s == kOtcDealers || s == kOtcAll;
}

bool isMarketTotalLine(ChipTag tag, const Fields& f) {
    if (tag == ChipTag::T3)
        return f.size() >= 2 && f[0] == u"0000" && f[1] == u"大盤";
    if (tag == ChipTag::T2)
        return f.size() >= 2 && f[0] == u"00001" && f[1] == u"櫃加權";
    return false;
}

// Text form of a total value: no grouping, up to 15 significant digits.
QString totalValue(double v) {
    const double a = std::fabs(v);
    const int intDigits = a < 1 ? 1 : int(std::floor(std::log10(a))) + 1;
    return plainNumber(v, std::clamp(15 - intDigits, 0, 10));
}

} // namespace

QString chipTagName(ChipTag tag) {
    static const char* const names[kChipTagCount] = {"C1", "C2", "F1", "F2", "T3", "T31", "T2", "T21"};
    return QString::fromLatin1(names[int(tag)]);
}

QString plainNumber(double value, int maxDecimals) {
    QString s = QString::number(value, 'f', maxDecimals);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s == QStringLiteral("-0"))
        s = QStringLiteral("0");
    return s;
}

QStringList chipFields(const QString& line) { return line.split(u','); }

QString reportRowName(QStringView name) {
    auto blank = [](QChar c) { return c == u' ' || c == QChar(0x3000); };
    qsizetype b = 0, e = name.size();
    while (b < e && blank(name[b]))
        ++b;
    while (e > b && blank(name[e - 1]))
        --e;
    return name.mid(b, e - b).toString();
}

QStringList normaliseCsvReport(const QByteArray& raw, const QString& fileName) {
    const QStringList lines = splitLines(decode(raw));
    QStringList out;
    out.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        out << normaliseCsvLine(lines[i], fileName, i + 1);
    return out;
}

namespace {

struct HtmlRow {
    QStringList cells;
    int line = 0; // of the page, where the row begins
};

QString stripTags(const QString& html) {
    static const QRegularExpression blocks(QStringLiteral("<(script|style)\\b.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString s = html;
    s.remove(blocks);
    s.replace(tags, QStringLiteral(" "));
    return s;
}

// The text of a cell: tags removed, cut before its first character entity
// (the page pads figures with non-breaking spaces), blanks and line ends
// trimmed.
QString cellText(const QString& html) {
    QString s = stripTags(html);
    const qsizetype amp = s.indexOf(u'&');
    if (amp >= 0)
        s.truncate(amp);
    return s.trimmed();
}

std::vector<HtmlRow> tableRows(const QString& page, int* firstRowPos) {
    static const QRegularExpression rowStart(QStringLiteral("<tr\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rowEnd(QStringLiteral("</tr\\s*>|<tr\\b|</table"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cellStart(QStringLiteral("<t[dh]\\b[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cellEnd(QStringLiteral("</t[dh]\\s*>|<t[dh]\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<HtmlRow> rows;
    *firstRowPos = -1;
    qsizetype pos = 0;
    int line = 1;
    qsizetype counted = 0;
    for (;;) {
        const auto s = rowStart.match(page, pos);
        if (!s.hasMatch())
            break;
        const qsizetype begin = s.capturedEnd();
        const auto e = rowEnd.match(page, begin);
        const qsizetype end = e.hasMatch() ? e.capturedStart() : page.size();
        line += int(page.mid(counted, s.capturedStart() - counted).count(u'\n'));
        counted = s.capturedStart();
        HtmlRow row;
        row.line = line;
        const QString body = page.mid(begin, end - begin);
        qsizetype c = 0;
        for (;;) {
            const auto cs = cellStart.match(body, c);
            if (!cs.hasMatch())
                break;
            const auto ce = cellEnd.match(body, cs.capturedEnd());
            const qsizetype cend = ce.hasMatch() ? ce.capturedStart() : body.size();
            row.cells << cellText(body.mid(cs.capturedEnd(), cend - cs.capturedEnd()));
            c = cend;
        }
        if (*firstRowPos < 0 && !row.cells.isEmpty() && isCodeField(row.cells[0]))
            *firstRowPos = int(s.capturedStart());
        rows.push_back(row);
        pos = end;
    }
    return rows;
}

} // namespace

QStringList normaliseDisclosureTable(const QByteArray& raw, const QString& fileName) {
    const QString page = decode(raw);
    int firstRowPos = -1;
    const std::vector<HtmlRow> rows = tableRows(page, &firstRowPos);
    QStringList out;
    double issued = 0, held = 0;
    int width = 0;
    for (const HtmlRow& r : rows) {
        if (r.cells.isEmpty() || !isCodeField(r.cells[0]))
            continue; // heading and note rows
        // Code, name, issued shares, shares foreign investors may still buy,
        // shares they hold, the room left in percent, the holding in percent.
        if (r.cells.size() < 7)
            refuse(fileName, r.line, QStringLiteral("欄位不足（%1 欄，應至少 7 欄）").arg(r.cells.size()));
        if (width == 0)
            width = int(r.cells.size());
        else if (r.cells.size() != width)
            refuse(fileName, r.line, QStringLiteral("欄位數 %1 與前列的 %2 不同").arg(r.cells.size()).arg(width));
        const QStringList f = {r.cells[0], cleanCell(r.cells[2], fileName, r.line),
                               cleanCell(r.cells[4], fileName, r.line), cleanCell(r.cells[6], fileName, r.line)};
        checkFigures(Fields(f.begin(), f.end()), {1, 2, 3}, false, fileName, r.line);
        issued += rt::Val(f[1]);
        held += rt::Val(f[2]);
        out << f.join(u',');
    }
    if (out.isEmpty() || issued <= 0)
        refuse(fileName, 0, QStringLiteral("找不到各股的持股資料"));
    // The sums stay whole; the percentage is a single written in its
    // general form, at most seven significant digits ("6.724473").
    out << QStringLiteral("00001,") + plainNumber(issued, 0) + u',' + plainNumber(held, 0) + u',' +
               rt::SingleText(float(held * 100 / issued));
    return out;
}

void checkChipText(ChipTag tag, const QStringList& lines, const QDate& date, const QString& fileName) {
    const Form& form = formOf(tag);
    QString heading;
    bool headingDone = false;
    int stockLines = 0;
    const bool totalsReport = tag == ChipTag::T31 || tag == ChipTag::T21;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const Fields f = QStringView(lines[i]).split(u',');
        bool data = false;
        if (totalsReport) {
            const QStringView name = f[0];
            if (tag == ChipTag::T31 && isListedTotalRow(name)) {
                data = true;
                checkFieldCount(f, form.fields, fileName, lineNo);
                const bool dealer = reportRowName(name).startsWith(QStringLiteral("自營"));
                checkFigures(f, dealer ? std::vector<int>{3} : std::vector<int>{1, 2, 3}, true, fileName, lineNo);
            } else if (tag == ChipTag::T21 && isOtcTotalRow(name)) {
                data = true;
                checkFieldCount(f, form.fields, fileName, lineNo);
                checkFigures(f, reportRowName(name) == kOtcAll ? std::vector<int>{3} : std::vector<int>{1, 2, 3}, true,
                             fileName, lineNo);
            }
        } else if (isMarketTotalLine(tag, f)) {
            data = true;
            const int want = tag == ChipTag::T3 ? 15 : 24;
            checkFieldCount(f, want, fileName, lineNo);
            std::vector<int> all;
            for (int k = 2; k < (tag == ChipTag::T3 ? 14 : 24); ++k)
                all.push_back(k);
            checkFigures(f, all, true, fileName, lineNo);
        } else if (isCodeField(f[0])) {
            data = true;
            ++stockLines;
            checkFieldCount(f, form.fields, fileName, lineNo);
            checkFigures(f, form.unsignedFields, false, fileName, lineNo);
            checkFigures(f, form.signedFields, true, fileName, lineNo);
        } else if (tag == ChipTag::C1 && !headingDone &&
                   (reportRowName(f[0]).startsWith(u"融資") || reportRowName(f[0]).startsWith(u"融券")) &&
                   f.size() > 5) {
            // The market summary above the stock lines: its balance column.
            checkFigures(f, {5}, false, fileName, lineNo);
        }
        if (data && !headingDone) {
            headingDone = true;
            checkHeadingDate(heading, 1, date, fileName);
        }
        if (!headingDone)
            heading += lines[i] + u'\n';
    }
    if (!headingDone)
        checkHeadingDate(heading, 1, date, fileName);
    if (totalsReport ? !headingDone : stockLines == 0)
        refuse(fileName, 0, QStringLiteral("沒有任何資料列（可能是錯誤訊息或空白報表）"));
}

QStringList parseChipReport(ChipTag tag, const QByteArray& raw, const QDate& date, const QString& fileName) {
    QStringList lines;
    if (tag == ChipTag::F2) {
        lines = normaliseDisclosureTable(raw, fileName);
        // The page's heading (above its first stock row) must be of the date.
        const QString page = decode(raw);
        int firstRowPos = -1;
        tableRows(page, &firstRowPos);
        checkHeadingDate(stripTags(firstRowPos < 0 ? page : page.left(firstRowPos)), 1, date, fileName);
    } else {
        const QString text = decode(raw);
        if (looksLikeHtml(text))
            refuse(fileName, 1, QStringLiteral("收到的是網頁，不是報表"));
        lines = normaliseCsvReport(raw, fileName);
        if (!raw.isEmpty() && !raw.endsWith('\n') && !raw.endsWith('\r') && !lines.isEmpty()) {
            // A file that ends inside a line was cut short in transit; only
            // a note line may lack its line end.
            const QString first = chipFields(lines.last())[0];
            if (isCodeField(first) || isListedTotalRow(first) || isOtcTotalRow(first))
                refuse(fileName, int(lines.size()), QStringLiteral("檔案在此行中斷，資料不完整"));
        }
    }
    checkChipText(tag, lines, date, fileName);
    return lines;
}

QString listedTotalLine(const QStringList& t31Lines) {
    double s[13] = {};
    for (const QString& line : t31Lines) {
        const QStringList f = chipFields(line);
        if (f.size() < 4)
            continue;
        const QString head = reportRowName(f[0]).left(2);
        if (head == QStringLiteral("外資")) {
            // Foreign investors and foreign dealers are both counted.
            for (int k = 1; k <= 3; ++k)
                s[k] += rt::Val(f[k]) / 100000;
        } else if (head == QStringLiteral("投信")) {
            if (s[7] == 0)
                for (int k = 1; k <= 3; ++k)
                    s[6 + k] = rt::Val(f[k]) / 100000;
        } else if (head == QStringLiteral("自營")) {
            s[10] += rt::Val(f[3]) / 100000;
        }
    }
    QString out = QStringLiteral("0000,大盤");
    for (int k = 1; k <= 12; ++k)
        out += u',' + totalValue(s[k]);
    return out + QStringLiteral(",|");
}

QString otcTotalLine(const QStringList& t21Lines) {
    double s[23] = {};
    for (const QString& line : t21Lines) {
        const QStringList f = chipFields(line);
        if (f.size() < 4)
            continue;
        const QString name = reportRowName(f[0]);
        auto take = [&](int first) {
            for (int k = 0; k < 3; ++k)
                s[first + k] = rt::Val(f[1 + k]) / 100000;
        };
        if (name == kOtcForeign)
            take(1);
        else if (name == kOtcTrust)
            take(10);
        else if (name == kOtcDealers)
            take(19);
        else if (name == kOtcAll)
            s[22] = rt::Val(f[3]) / 100000;
    }
    QString out = QStringLiteral("00001,櫃加權");
    for (int k = 1; k <= 22; ++k)
        out += u',' + totalValue(s[k]);
    return out;
}
