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

// Grouping commas removed from a number. Any other comma inside a cell, of
// a text or of a figure that is no number, becomes a full-width one so that
// the text line keeps its field positions; a figure so written is then no
// number to its reader, which leaves its row out.
QString cleanCell(const QString& cell) {
    if (!cell.contains(u','))
        return cell;
    const QString t = cell.trimmed();
    if (isGroupedNumber(t)) {
        QString digits = t;
        digits.remove(u',');
        bool ok = false;
        const double v = digits.toDouble(&ok);
        // A figure past the number range stays as its digits, for its
        // reader to name.
        return ok && std::isfinite(v) ? plainNumber(v) : digits;
    }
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
// empty last field. `open` tells whether the line ends inside a quoted cell.
std::vector<RawField> splitCsvLine(const QString& line, bool* open) {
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
                *open = true;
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

QString normaliseCsvLine(const QString& line, bool* open) {
    std::vector<RawField> raw = splitCsvLine(line, open);
    QStringList fields;
    for (size_t k = 0; k < raw.size(); ++k) {
        QString f = cleanCell(raw[k].text);
        if (k == 0 || (k == 1 && raw[k].formula))
            f = removeFormulaMarks(f);
        fields << f;
    }
    return fields.join(u',') + u'|';
}

// A text line's cells: its fields with the end marker "|" taken off the
// last one (a report's line that ends in a comma thus keeps an empty last
// cell, counted as before). The line is written back with its marker.
QStringList cellsOf(const QString& line, bool* marked) {
    QStringList f = line.split(u',');
    *marked = line.endsWith(u'|');
    if (*marked)
        f.last().chop(1);
    return f;
}

QString lineOf(const QStringList& cells, bool marked) { return cells.join(u',') + (marked ? QStringLiteral("|") : QString()); }

// The rows of the listed margin report's market summary, as indexes of its
// text lines (-1 for a row it lacks), read in order above the stock rows:
// the "融資" row is the last one before the first "融券" row.
struct SummaryRows {
    int margin = -1, shortBalance = -1;
    // Without a "融資" row above the "融券" row, the first one below it but
    // "融資金額", which follows it in the summary as served: the rows in
    // another order.
    int marginBelow = -1;
};
SummaryRows marketSummaryRows(const QStringList& lines) {
    SummaryRows at;
    for (int i = 0; i < lines.size(); ++i) {
        bool marked = false;
        const QStringList c = cellsOf(lines[i], &marked);
        if (isStockCodeCell(c[0]))
            break; // the stock rows begin
        const QString name = reportRowName(c[0]);
        if (at.shortBalance >= 0) {
            if (name.startsWith(u"融資") && !name.startsWith(u"融資金額")) {
                at.marginBelow = i;
                break;
            }
        } else if (name.startsWith(u"融券")) {
            at.shortBalance = i;
            if (at.margin >= 0)
                break;
        } else if (name.startsWith(u"融資")) {
            at.margin = i;
        }
    }
    return at;
}

// A summary row's fields: a comma after its last one ends the row.
QStringList summaryCells(const QString& line) {
    bool marked = false;
    QStringList c = cellsOf(line, &marked);
    c.resize(dataWidth(c));
    return c;
}

// The summary's item and five figures (buying, selling, repaid, the
// balances of the day before and of today), under its own titles.
constexpr int kSummaryWidth = 6;

// Why a summary row whose balance the listed index takes cannot be read,
// empty when it can: a row of another width (a stray quote splits a figure
// into two cells and moves the balance), or a balance that is no figure.
QString summaryRowReason(const QStringList& c) {
    if (const QString why = widthReason(int(c.size()), {kSummaryWidth}); !why.isEmpty())
        return why;
    return figureReason(c, kSummaryWidth - 1, false);
}

// A row of the summary that the merge reads, or the row of its titles
// ("項目", "融資(交易單位)", "融券(交易單位)"; "融資金額" is not read).
bool isReadSummaryRow(const QStringList& c) {
    const QString name = reportRowName(c[0]);
    return name == u"項目" || name.startsWith(u"融券") || (name.startsWith(u"融資") && !name.startsWith(u"融資金額"));
}

// The listed index takes both balances of the summary: one without either
// row, or whose balance cannot be read, is refused, naming what it lacks,
// never read in part.
void checkMarketSummary(const QStringList& lines, const QString& fileName) {
    const SummaryRows at = marketSummaryRows(lines);
    if (at.marginBelow >= 0)
        refuseLayout(fileName, at.marginBelow + 1,
                     QStringLiteral("信用交易統計的「%1」列在第 %2 行「%3」列之下（應在其上）")
                         .arg(reportRowName(summaryCells(lines[at.marginBelow])[0]))
                         .arg(at.shortBalance + 1)
                         .arg(reportRowName(summaryCells(lines[at.shortBalance])[0])));
    const struct {
        int row;
        const char* name;
    } needed[] = {{at.margin, "融資"}, {at.shortBalance, "融券"}};
    for (const auto& n : needed) {
        if (n.row < 0)
            refuseLayout(fileName, 0, QStringLiteral("信用交易統計找不到「%1」列").arg(QString::fromUtf8(n.name)));
        const QStringList c = summaryCells(lines[n.row]);
        if (const QString why = summaryRowReason(c); !why.isEmpty())
            refuseReport(fileName, n.row + 1, QStringLiteral("「%1」列無法讀取（%2）").arg(reportRowName(c[0]), why));
    }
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
    refuseReport(file, badLine, QStringLiteral("報表日期是 %1，不是 %2").arg(roc(bad), roc(date)));
}

// The totals reports: which rows the total lines read, and the fields.
bool isListedTotalRow(QStringView name) {
    const QString s = reportRowName(name);
    return s.startsWith(QStringLiteral("外資")) || s.startsWith(QStringLiteral("投信")) ||
           s.startsWith(QStringLiteral("自營"));
}

// Every name a row of the listed totals report has had.
const QStringList& listedTotalsRowNames() {
    static const QStringList names = {
        QStringLiteral("外資及陸資(不含外資自營商)"), QStringLiteral("外資自營商"), QStringLiteral("外資及陸資"),
        QStringLiteral("外資"), QStringLiteral("投信"), QStringLiteral("自營商(自行買賣)"),
        QStringLiteral("自營商(避險)"), QStringLiteral("自營商")};
    return names;
}

// A row of figures of the listed totals report. Its notes ("自營商表示證券
// 自營商專戶。") begin as its rows do, but are a text alone on their line:
// a line of one cell is a row only when it is a row's name (a row without
// its figures, named as such).
bool isListedTotalsDataRow(const QStringList& c) {
    return isListedTotalRow(c[0]) && (dataWidth(c) > 1 || listedTotalsRowNames().contains(reportRowName(c[0])));
}

const QString kOtcForeign = QStringLiteral("外資及陸資(不含自營商)");
const QString kOtcTrust = QStringLiteral("投信");
const QString kOtcDealers = QStringLiteral("自營商合計");
const QString kOtcAll = QStringLiteral("三大法人合計*");

bool isOtcTotalRow(QStringView name) {
    const QString s = reportRowName(name);
    return s == kOtcForeign || s == kOtcTrust || s == kOtcDealers || s == kOtcAll;
}

bool isTotalLine(ChipTag tag, const QStringList& f) { return f.size() >= 2 && isMarketTotalLine(tag, f[0], f[1]); }

// Text form of a total value: no grouping, up to 15 significant digits.
QString totalValue(double v) {
    const double a = std::fabs(v);
    const int intDigits = a < 1 ? 1 : int(std::floor(std::log10(a))) + 1;
    return plainNumber(v, std::clamp(15 - intDigits, 0, 10));
}

// The codes each merge writes, by the code as written (4 to 6 characters):
// the margin and foreign-holding merges take codes whose number is at
// least 1; the listed institutional merge takes six-character codes only of
// ETFs ("00...") and depositary receipts ("9..."), never warrants.
bool codeLength(const QString& c) { return c.size() >= 4 && c.size() <= 6; }
bool takenByMarginOrForeign(const QStringList& f) { return codeLength(f[0]) && leadingNumber(f[0]) >= 1; }
bool takenByListedNet(const QStringList& f) {
    return codeLength(f[0]) && (f[0].size() != 6 || f[0].startsWith(u"00") || f[0].startsWith(u'9'));
}
bool takenByOtcNet(const QStringList& f) { return codeLength(f[0]); }

QString figuresReason(const QStringList& cells, const std::vector<int>& columns, bool mayBeNegative) {
    for (int k : columns) {
        const QString why = figureReason(cells, k, mayBeNegative);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

std::vector<int> columnsFrom(int first, int end) {
    std::vector<int> out;
    for (int k = first; k < end; ++k)
        out.push_back(k);
    return out;
}

// A stock row of its layout's width: the figures its merge reads.
std::function<QString(QStringList&)> stockRow(std::vector<int> counts) {
    return [=](QStringList& c) { return figuresReason(c, counts, false); };
}

// The listed institutional report's rows of today's layout, as the
// exchange serves it: rows of 19 fields and rows without the foreign
// dealers' three columns (fields 5 to 7). Such a row is widened to the full
// layout with them empty, so that every later field keeps its place; each
// row's net figures add up to its total.
QString listedNetRow(QStringList& c) {
    const QString why = widthReason(dataWidth(c), {19, 16});
    if (!why.isEmpty())
        return why;
    if (dataWidth(c) == 16)
        for (int k = 0; k < 3; ++k)
            c.insert(5, QString());
    if (const QString bad = figuresReason(c, {4, 10, 11, 18}, true); !bad.isEmpty())
        return bad;
    if (!c[7].isEmpty())
        if (const QString bad = figureReason(c, 7, true); !bad.isEmpty())
            return bad;
    return sumReason(c, {4, 7, 10, 11}, 18);
}

// The named rows of the two totals reports: name, buying, selling, net.
std::function<QString(QStringList&)> totalsRow(const QString& netOnly) {
    return [=](QStringList& c) {
        const QString name = reportRowName(c[0]);
        const bool onlyNet = name.startsWith(netOnly);
        return figuresReason(c, onlyNet ? std::vector<int>{3} : std::vector<int>{1, 2, 3}, true);
    };
}

QStringList words(std::initializer_list<const char*> w) {
    QStringList out;
    for (const char* s : w)
        out << QString::fromUtf8(s);
    return out;
}

// A title the layout has at a column the merge reads, as the exchange
// writes it (one of its wordings).
TitleAt titled(int column, std::initializer_list<const char*> w) { return TitleAt{column, words(w), true}; }

// A layout of an institutional report: where its stock rows hold the net
// buying the merge reads, and the titles over those columns that tell it.
struct NetLayout {
    NetColumns net;
    std::vector<TitleAt> titles;
    int width = 0;  // 0: the row check judges the width
    int total = -1; // the three institutions' net the row's nets add up to; -1: none read
};

// The layouts of the two institutional reports as the exchanges have
// served them, today's first. The older ones are told by the titles over
// the columns read. In three of them the dealers' net stands before the
// dealers' buying and selling, where a reader by today's positions would
// take a count of shares bought for it.
const std::vector<NetLayout>& netLayouts(ChipTag tag) {
    static const std::vector<NetLayout> listed = {
        {{4, 10, 11},
         {{0, words({"代號"})},
          {4, words({"外陸資買賣超", "外資買賣超"})},
          {10, words({"投信買賣超"})},
          {11, words({"自營商買賣超"})},
          {18, words({"三大法人"})}}},
        // 2012-05 to 2014-11: dealers' net, buying, selling, then the total.
        {{4, 7, 8},
         {titled(4, {"外資買賣超股數"}), titled(7, {"投信買賣超股數"}), titled(8, {"自營商買賣超股數"}),
          titled(11, {"三大法人買賣超股數"})},
         12,
         11},
        // 2014-12 to 2017-12: dealers' net, their own and hedging trades, the total.
        {{4, 7, 8},
         {titled(4, {"外資買賣超股數"}), titled(7, {"投信買賣超股數"}), titled(8, {"自營商買賣超股數"}),
          titled(15, {"三大法人買賣超股數"})},
         16,
         15},
    };
    static const std::vector<NetLayout> otc = {
        {{4, 13, 22},
         {titled(0, {"代號"}), titled(4, {"外資及陸資(不含外資自營商)-買賣超股數"}), titled(13, {"投信-買賣超股數"}),
          titled(22, {"自營商-買賣超股數"})},
         24},
        // 2007-04 to 2014-11: each kind's buying, selling and net.
        {{4, 7, 10}, {titled(4, {"外資及陸資淨買股數"}), titled(7, {"投信淨買股數"}), titled(10, {"自營淨買股數"})}, 12},
        // 2014-12 to 2018-01: dealers' net, their own and hedging trades.
        {{4, 7, 8}, {titled(4, {"外資及陸資淨買股數"}), titled(7, {"投信淨買股數"}), titled(8, {"自營淨買股數"})}, 16},
    };
    static const std::vector<NetLayout> none;
    return tag == ChipTag::T3 ? listed : tag == ChipTag::T2 ? otc : none;
}

// How the rows of an institutional layout are read: the net figures, and
// their total where the layout's rows add up to one.
RowLayout netRowLayout(ChipTag tag, const NetLayout& l) {
    RowLayout r;
    r.titles = l.titles;
    if (l.width)
        r.widths = {l.width};
    if (tag == ChipTag::T3 && l.width == 0) {
        r.check = listedNetRow;
        return r;
    }
    r.check = [l](QStringList& c) {
        const std::vector<int> nets = {l.net.foreign, l.net.trust, l.net.dealer};
        if (l.total < 0)
            return figuresReason(c, nets, true);
        if (const QString bad = figuresReason(c, {l.net.foreign, l.net.trust, l.net.dealer, l.total}, true);
            !bad.isEmpty())
            return bad;
        return sumReason(c, nets, l.total);
    };
    return r;
}

// The market total line appended to the T3 and T2 texts, of its own layout
// whatever the report's: its width and its figures.
QString marketTotalReason(ChipTag tag, const QStringList& c) {
    const int width = tag == ChipTag::T3 ? 14 : 24;
    const QString why = widthReason(dataWidth(c), {width});
    return why.isEmpty() ? figuresReason(c, columnsFrom(2, width), true) : why;
}

// How each report's text is read. Each knows the layouts the exchanges
// have served: the column titles over the fields its merge and the capital
// update read, and the number of columns. Only the listed institutional
// report (T3) has rows of two widths under one row of titles; its titles
// are known by the words they hold, as served files show them over the
// years.
RowForm chipForm(ChipTag tag) {
    RowForm f;
    f.isDataRow = [](const QStringList& c) { return isStockCodeCell(c[0]); };
    f.stock = [](const QStringList& c) { return c[0]; };
    switch (tag) {
    case ChipTag::C1: // margin balance 6, short balance 12, offset 14
        f.titles = {titled(0, {"代號", "股票代號"}), titled(6, {"今日餘額"}), titled(12, {"今日餘額"}),
                    titled(14, {"資券互抵"})};
        f.widths = {16};
        f.used = takenByMarginOrForeign;
        f.check = stockRow({6, 12, 14});
        break;
    case ChipTag::C2: // margin balance 6, short balance 14, offset 18
        f.titles = {titled(0, {"代號"}), titled(6, {"資餘額"}), titled(14, {"券餘額"}), titled(18, {"資券相抵(張)"})};
        f.widths = {20};
        f.used = takenByMarginOrForeign;
        f.check = stockRow({6, 14, 18});
        break;
    case ChipTag::F1: // issued 3, held 5, percent 7; before 2009-10 without
                      // the mainland ceiling (column 9), the rest in place
        f.titles = {titled(0, {"證券代號"}), titled(3, {"發行股數"}),
                    titled(5, {"全體外資及陸資持有股數", "全體外資持有股數"}),
                    titled(7, {"全體外資及陸資持股比率", "全體外資持股比率"})};
        f.widths = {12, 11};
        f.used = takenByMarginOrForeign;
        f.check = stockRow({3, 5, 7});
        break;
    case ChipTag::F2: // the text of the page: code, issued, held, percent
        f.widths = {4};
        f.check = stockRow({1, 2, 3});
        break;
    case ChipTag::T3: // code, name, 17 figures, total; or an older layout
    case ChipTag::T2: {
        const std::vector<NetLayout>& layouts = netLayouts(tag);
        static_cast<RowLayout&>(f) = netRowLayout(tag, layouts.front());
        for (size_t k = 1; k < layouts.size(); ++k)
            f.older.push_back(netRowLayout(tag, layouts[k]));
        f.used = tag == ChipTag::T3 ? takenByListedNet : takenByOtcNet;
        break;
    }
    // The totals reports: only the names and the net are checked by their
    // titles; the buying and selling amounts go into fields of the market
    // total lines that no merge reads.
    case ChipTag::T31:
        f.titles = {titled(0, {"單位名稱"}), titled(3, {"買賣差額"})};
        f.widths = {4};
        f.isDataRow = isListedTotalsDataRow;
        f.stock = nullptr; // foreign investors and foreign dealers both begin "外資"
        f.check = totalsRow(QStringLiteral("自營"));
        break;
    case ChipTag::T21:
        f.titles = {titled(0, {"單位名稱"}), titled(3, {"買賣超(元)"})};
        f.widths = {4};
        f.isDataRow = [](const QStringList& c) { return isOtcTotalRow(c[0]); };
        f.stock = nullptr;
        f.check = totalsRow(kOtcAll);
        break;
    }
    return f;
}

// A named row the market total line of a totals report is made of: the
// sets of names that stand for it in the layouts the exchange has served
// (one set whole is enough). A report without it would give a total of 0
// for a figure it does not hold.
using NeededRow = std::vector<QStringList>;

void checkNeededRows(ChipTag tag, const RowForm& form, const RowsRead& read, const QString& fileName) {
    std::vector<NeededRow> needed;
    QStringList known; // every name such a row may have
    if (tag == ChipTag::T31) {
        needed = {{words({"外資及陸資(不含外資自營商)", "外資自營商"}), words({"外資及陸資"}), words({"外資"})},
                  {words({"投信"})},
                  {words({"自營商(自行買賣)", "自營商(避險)"}), words({"自營商"})}};
        known = listedTotalsRowNames();
    } else if (tag == ChipTag::T21) {
        for (const QString& n : {kOtcForeign, kOtcTrust, kOtcDealers, kOtcAll})
            needed.push_back({QStringList{n}});
    } else {
        return;
    }
    QStringList present;
    for (const ReportRow& r : read.rows) {
        if (r.cells.isEmpty() || !form.isDataRow(r.cells))
            continue;
        const QString name = reportRowName(r.cells[0]);
        // Another row of the kinds the total adds up would be added to it.
        if (!known.isEmpty() && !known.contains(name))
            refuseLayout(fileName, r.line, QStringLiteral("「%1」不是已知的列名").arg(name));
        present << name;
    }
    for (const NeededRow& n : needed) {
        const QStringList* best = nullptr;
        int bestCount = -1;
        for (const QStringList& alt : n) {
            int count = 0;
            for (const QString& name : alt)
                count += present.contains(name) ? 1 : 0;
            if (count == alt.size()) {
                best = nullptr;
                break;
            }
            if (count > bestCount) {
                best = &alt;
                bestCount = count;
            }
        }
        if (!best)
            continue;
        QString missing;
        for (const QString& name : *best)
            if (missing.isEmpty() && !present.contains(name))
                missing = name;
        for (const LeftOutRow& l : read.leftOut)
            if (reportRowName(l.code) == missing)
                refuseReport(fileName, l.line, QStringLiteral("「%1」列無法讀取（%2）").arg(missing, l.reason));
        refuseLayout(fileName, 0, QStringLiteral("找不到「%1」列").arg(missing));
    }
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

namespace {

// Whether a CSV line ends inside a quoted cell, when it begins inside one
// (`inside`) or at a cell's start: the cells as splitCsvLine reads them.
bool endsInsideQuote(const QString& line, bool inside) {
    enum { CellStart, Quoted, Plain } state = inside ? Quoted : CellStart;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        switch (state) {
        case CellStart:
            if (c == u'"' || (c == u'=' && i + 1 < n && line[i + 1] == u'"')) {
                i += c == u'=' ? 1 : 0;
                state = Quoted;
            } else if (c != u' ' && c != u',') {
                state = Plain;
            }
            break;
        case Quoted:
            if (c == u'"') {
                if (i + 1 < n && line[i + 1] == u'"')
                    ++i; // a quote written twice stands for one
                else
                    state = Plain; // what follows up to the comma is the cell's
            }
            break;
        case Plain:
            if (c == u',')
                state = CellStart;
            break;
        }
    }
    return state == Quoted;
}

// A line of a report read on its own, as a text line and its cells.
QString lineAlone(const QString& line, QStringList* cells) {
    bool open = false, marked = false;
    const QString text = normaliseCsvLine(line, &open);
    *cells = cellsOf(text, &marked);
    return text;
}

CsvText normaliseCsvText(const QString& text, const QString& fileName, ChipTag tag) {
    const RowForm form = chipForm(tag);
    const QStringList lines = splitLines(text);
    // The index of the first line that is on its own a row of figures,
    // looked for only once a quote runs over lines: the listed margin
    // report's market summary stands above it.
    int firstRow = -1;
    auto isDataLine = [&](int k, QStringList* c) {
        lineAlone(lines[k], c);
        return form.isDataRow(*c);
    };
    auto firstRowLine = [&] {
        QStringList c;
        if (firstRow < 0) {
            firstRow = 0;
            while (firstRow < lines.size() && !isDataLine(firstRow, &c))
                ++firstRow;
        }
        return firstRow;
    };
    // Whether line k, with its cells read on its own, is a row the reader
    // reads: a row of figures (only one it uses when `usedOnly`), or a row
    // of the market summary whose balance the listed index takes.
    auto readsRow = [&](int k, const QStringList& c, bool usedOnly) {
        if (form.isDataRow(c))
            return !usedOnly || !form.used || form.used(c);
        return tag == ChipTag::C1 && isReadSummaryRow(c) && k < firstRowLine();
    };
    auto overRow = [&](int first, int last) {
        QStringList c;
        for (int k = first; k <= last; ++k) {
            lineAlone(lines[k], &c);
            if (readsRow(k, c, false))
                return true;
        }
        return false;
    };
    CsvText out;
    out.lines.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // A quoted cell may hold line breaks (a note or a title written
        // over lines): its lines are one row, each break a blank.
        QString row = lines[i];
        int last = i;
        bool inside = endsInsideQuote(row, false);
        while (inside && last + 1 < lines.size()) {
            inside = endsInsideQuote(lines[++last], true);
            row += u' ' + lines[last];
        }
        // A quoted cell still open at the very end: the file was cut inside it.
        if (inside)
            refuseReport(fileName, i + 1, QStringLiteral("引號未結束，資料不完整"));
        if (last == i || !overRow(i, last)) {
            bool open = false;
            out.lines << normaliseCsvLine(row, &open);
            for (; i < last; ++i)
                out.lines << QStringLiteral("|");
            continue;
        }
        // No row that is read runs over lines, nor does a cell run over
        // one: the quote was left open (on the row, or above it), and the
        // lines read as one row would lose the row taken in (its code
        // buried in the cell), give its cells to the row the quote opens
        // on, or fold the notes below into the row's last cell. Each line
        // is read on its own, and the rows read among them are left out,
        // named.
        const QString taken =
            last == i + 1 ? QString::number(last + 1) : QStringLiteral("%1 至 %2").arg(i + 2).arg(last + 1);
        for (int k = i; k <= last; ++k) {
            QStringList c;
            out.lines << lineAlone(lines[k], &c);
            if (readsRow(k, c, true))
                out.inQuote.push_back({k + 1, c[0],
                                       k == i ? QStringLiteral("引號未結束，併入第 %1 行").arg(taken)
                                              : QStringLiteral("被第 %1 行未結束的引號併入").arg(i + 1)});
        }
        i = last;
    }
    return out;
}

} // namespace

CsvText normaliseCsvReport(ChipTag tag, const QByteArray& raw, const QString& fileName) {
    return normaliseCsvText(reportText(raw, chipForm(tag), fileName), fileName, tag);
}

namespace {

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

// The rows of the page's tables, each with the line of the page it begins
// on; firstRowPos gets where the first stock row begins, -1 when none does.
std::vector<ReportRow> tableRows(const QString& page, int* firstRowPos) {
    static const QRegularExpression rowStart(QStringLiteral("<tr\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rowEnd(QStringLiteral("</tr\\s*>|<tr\\b|</table"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cellStart(QStringLiteral("<t[dh]\\b[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cellEnd(QStringLiteral("</t[dh]\\s*>|<t[dh]\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<ReportRow> rows;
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
        ReportRow row;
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
        if (*firstRowPos < 0 && !row.cells.isEmpty() && isStockCodeCell(row.cells[0]))
            *firstRowPos = int(s.capturedStart());
        rows.push_back(row);
        pos = end;
    }
    return rows;
}

// The page's rows (tableRows) read: the stock lines with their total line,
// and the rows left out.
RowForm disclosureForm() {
    RowForm form;
    form.isDataRow = [](const QStringList& c) { return isStockCodeCell(c[0]); };
    form.stock = [](const QStringList& c) { return c[0]; };
    // The page's eleven columns, under the titles the page itself heads
    // them with: code, name, issued shares, shares foreign investors may
    // still buy, shares they hold, the room left in percent, the holding in
    // percent, the two ceilings, the reason of a change and the date last
    // filed.
    form.titles = {titled(0, {"證券代號"}), titled(2, {"發行股數"}), titled(4, {"全體外資及陸資持有股數"}),
                   titled(6, {"全體外資及陸資持股比率"})};
    form.widths = {11};
    form.check = [](QStringList& c) {
        for (int k : {2, 4, 6})
            c[k] = cleanCell(c[k]);
        return figuresReason(c, {2, 4, 6}, false);
    };
    return form;
}

ChipReading readDisclosureRows(std::vector<ReportRow> rows, const QString& fileName) {
    const RowForm form = disclosureForm();
    const RowsRead read = readReportRows(std::move(rows), form, fileName);

    ChipReading out;
    double issued = 0, held = 0;
    for (const ReportRow& r : read.rows) {
        if (r.cells.isEmpty() || !form.isDataRow(r.cells))
            continue; // heading, note and empty rows
        const QStringList& c = r.cells;
        issued += leadingNumber(c[2]);
        held += leadingNumber(c[4]);
        out.lines << QStringList{c[0], c[2], c[4], c[6]}.join(u',');
    }
    if (issued <= 0)
        refuseReport(fileName, 0, QStringLiteral("找不到各股的持股資料"));
    // The sums stay whole; the percentage is a single written in its
    // general form, at most seven significant digits ("6.724473").
    out.lines << QStringLiteral("00001,") + plainNumber(issued, 0) + u',' + plainNumber(held, 0) + u',' +
                     rt::SingleText(float(held * 100 / issued));
    out.leftOut = namedRows(fileName, read);
    return out;
}

// The page without its comments: a row or a cell written inside one is
// not on the page. Each comment leaves its line ends, so that the rows
// keep their line numbers.
QString withoutComments(const QString& page) {
    QString out;
    out.reserve(page.size());
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = page.indexOf(QStringLiteral("<!--"), pos);
        if (open < 0)
            break;
        out += QStringView(page).mid(pos, open - pos);
        const qsizetype close = page.indexOf(QStringLiteral("-->"), open + 4);
        const qsizetype end = close < 0 ? page.size() : close + 3;
        out += QString(QStringView(page).mid(open, end - open).count(u'\n'), u'\n');
        pos = end;
    }
    out += QStringView(page).mid(pos);
    return out;
}

} // namespace

ChipReading normaliseDisclosureTable(const QByteArray& raw, const QString& fileName) {
    int firstRowPos = -1;
    return readDisclosureRows(tableRows(withoutComments(reportText(raw, disclosureForm(), fileName)), &firstRowPos),
                              fileName);
}

namespace {

// The text lines of a report read and checked (checkChipText), the rows a
// quote left open took in (CsvText::inQuote) left out.
ChipReading readChipText(ChipTag tag, const QStringList& lines, const std::vector<LeftOutRow>& inQuote,
                         const QDate& date, const QString& fileName) {
    const RowForm form = chipForm(tag);
    std::vector<ReportRow> rows;
    rows.reserve(size_t(lines.size()));
    std::vector<bool> marked(size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        bool m = false;
        rows.push_back({i + 1, cellsOf(lines[i], &m), {}});
        marked[size_t(i)] = m;
    }
    for (const LeftOutRow& r : inQuote)
        rows[size_t(r.line - 1)].unreadable = r.reason;
    // The market total line the download appends to the institutional
    // texts is this program's own, of one layout whatever the report's:
    // checked by it, it keeps its place among the rows.
    std::vector<ReportRow> totals;
    for (auto it = rows.begin(); it != rows.end();) {
        if (isTotalLine(tag, it->cells)) {
            totals.push_back(std::move(*it));
            it = rows.erase(it);
        } else {
            ++it;
        }
    }
    // The heading above the first row of figures names the report's date.
    const int first = firstDataRow(rows, form);
    const int headingEnd = first < 0 ? int(lines.size()) : rows[size_t(first)].line - 1;
    checkHeadingDate(QStringList(lines.mid(0, headingEnd)).join(u'\n'), 1, date, fileName);

    ChipReading out;
    if (tag == ChipTag::C1) {
        // The market summary above the stock rows: its balance column gives
        // the listed index its margin figures. Its own titles, over its
        // first row, tell its layout.
        // A row of it that a quote left open ran over is not known whole.
        for (int i = 0; i < headingEnd; ++i) {
            const ReportRow& r = rows[size_t(i)];
            if (!r.unreadable.isEmpty() && isReadSummaryRow(r.cells))
                refuseReport(fileName, r.line,
                             QStringLiteral("「%1」列無法讀取（%2）").arg(reportRowName(r.cells[0]), r.unreadable));
        }
        int summaryTitles = -1;
        for (int i = 0; i < headingEnd; ++i) {
            const QString name = reportRowName(rows[size_t(i)].cells[0]);
            if (name == u"項目") {
                summaryTitles = i;
            } else if (name.startsWith(u"融資") || name.startsWith(u"融券")) {
                if (summaryTitles < 0)
                    refuseLayout(fileName, i + 1, QStringLiteral("信用交易統計之上找不到欄位標題列（應為「項目」）"));
                const QString why = titlesReason(rows[size_t(summaryTitles)].cells, {titled(kSummaryWidth - 1, {"今日餘額"})},
                                              {kSummaryWidth});
                if (!why.isEmpty())
                    refuseLayout(fileName, summaryTitles + 1, why);
                break;
            }
        }
    }
    RowsRead read = readReportRows(std::move(rows), form, fileName);
    checkNeededRows(tag, form, read, fileName);
    if (tag == ChipTag::C1)
        checkMarketSummary(lines, fileName);
    if (!netLayouts(tag).empty())
        out.net = netLayouts(tag)[size_t(read.layout)].net;
    for (ReportRow& t : totals) {
        const QString why = marketTotalReason(tag, t.cells);
        if (why.isEmpty())
            read.rows.push_back(std::move(t));
        else
            read.leftOut.push_back({t.line, t.cells[0], why});
    }
    if (!totals.empty())
        std::stable_sort(read.rows.begin(), read.rows.end(),
                         [](const ReportRow& a, const ReportRow& b) { return a.line < b.line; });
    out.lines.reserve(qsizetype(read.rows.size()));
    for (const ReportRow& r : read.rows)
        out.lines << lineOf(r.cells, marked[size_t(r.line - 1)]);
    out.leftOut << namedRows(fileName, read);
    return out;
}

} // namespace

ChipReading checkChipText(ChipTag tag, const QStringList& lines, const QDate& date, const QString& fileName) {
    return readChipText(tag, lines, {}, date, fileName);
}

ChipReading parseChipReport(ChipTag tag, const QByteArray& raw, const QDate& date, const QString& fileName) {
    QStringList lines;
    std::vector<LeftOutRow> inQuote;
    ChipReading page;
    const QString read = reportText(raw, tag == ChipTag::F2 ? disclosureForm() : chipForm(tag), fileName);
    const QString text = tag == ChipTag::F2 ? withoutComments(read) : read;
    if (tag == ChipTag::F2) {
        // The page's heading (above its first stock row) must be of the date.
        int firstRowPos = -1;
        std::vector<ReportRow> rows = tableRows(text, &firstRowPos);
        checkHeadingDate(stripTags(firstRowPos < 0 ? text : text.left(firstRowPos)), 1, date, fileName);
        page = readDisclosureRows(std::move(rows), fileName);
        lines = page.lines;
    } else {
        if (looksLikeHtml(text))
            refuseReport(fileName, 1, QStringLiteral("收到的是網頁，不是報表"));
        CsvText csv = normaliseCsvText(text, fileName, tag);
        lines = std::move(csv.lines);
        inQuote = std::move(csv.inQuote);
        if (!raw.isEmpty() && !raw.endsWith('\n') && !raw.endsWith('\r') && !lines.isEmpty()) {
            // A file that ends inside a line was cut short in transit; only
            // a note line may lack its line end. The last line read is the
            // last one not left empty by a cell written over lines.
            qsizetype last = lines.size() - 1;
            while (last > 0 && lines[last] == u"|")
                --last;
            bool marked = false;
            if (chipForm(tag).isDataRow(cellsOf(lines[last], &marked)))
                refuseReport(fileName, int(last + 1), QStringLiteral("檔案在此行中斷，資料不完整"));
        }
    }
    ChipReading out = readChipText(tag, lines, inQuote, date, fileName);
    out.leftOut = page.leftOut + out.leftOut;
    return out;
}

std::optional<MarketMargin> listedMarketMargin(const QStringList& lines) {
    const SummaryRows at = marketSummaryRows(lines);
    if (at.margin < 0 || at.shortBalance < 0)
        return std::nullopt;
    const QStringList margin = summaryCells(lines[at.margin]), shortBalance = summaryCells(lines[at.shortBalance]);
    if (!summaryRowReason(margin).isEmpty() || !summaryRowReason(shortBalance).isEmpty())
        return std::nullopt;
    return MarketMargin{leadingNumber(margin[kSummaryWidth - 1]), leadingNumber(shortBalance[kSummaryWidth - 1])};
}

NetColumns marketTotalColumns(ChipTag tag) { return netLayouts(tag).empty() ? NetColumns{} : netLayouts(tag).front().net; }

bool isMarketTotalLine(ChipTag tag, QStringView code, QStringView name) {
    if (tag == ChipTag::T3)
        return code == u"0000" && name == u"大盤";
    if (tag == ChipTag::T2)
        return code == u"00001" && name == u"櫃加權";
    return false;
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
                s[k] += leadingNumber(f[k]) / 100000;
        } else if (head == QStringLiteral("投信")) {
            if (s[7] == 0)
                for (int k = 1; k <= 3; ++k)
                    s[6 + k] = leadingNumber(f[k]) / 100000;
        } else if (head == QStringLiteral("自營")) {
            s[10] += leadingNumber(f[3]) / 100000;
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
                s[first + k] = leadingNumber(f[1 + k]) / 100000;
        };
        if (name == kOtcForeign)
            take(1);
        else if (name == kOtcTrust)
            take(10);
        else if (name == kOtcDealers)
            take(19);
        else if (name == kOtcAll)
            s[22] = leadingNumber(f[3]) / 100000;
    }
    QString out = QStringLiteral("00001,櫃加權");
    for (int k = 1; k <= 22; ++k)
        out += u',' + totalValue(s[k]);
    return out;
}
