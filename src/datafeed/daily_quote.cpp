#include "datafeed/daily_quote.h"
#include "datafeed/report_rows.h"
#include "runtime/dates.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cfloat>
#include <cmath>

QString dayFileName(const QDate& day) { return rt::rocText(day) + QStringLiteral(".txt"); }
QString issuedSharesFileName(const QDate& day) { return rt::rocText(day) + QStringLiteral("-F3.txt"); }

namespace {

// A price or volume field: a number (NotNumber) that fits a single
// (OutOfRange).
LineFault numberField(QStringView s, float* out) {
    std::optional<double> v;
    if (!rt::numericValue(s, v))
        return LineFault::NotNumber;
    if (!v || !(std::fabs(*v) <= FLT_MAX))
        return LineFault::OutOfRange;
    *out = float(*v);
    return LineFault::None;
}

bool isBlank(QStringView s) {
    for (QChar c : s)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

} // namespace

LineFault parseQuoteLine(const QString& line, QuoteLine* out) {
    if (isBlank(line))
        return LineFault::Blank;
    // The fields as a split at every comma gives them: only the first eight
    // are read.
    QStringView f[8];
    int fields = 0;
    for (qsizetype start = 0; fields < 8;) {
        const qsizetype comma = line.indexOf(u',', start);
        f[fields++] = QStringView(line).sliced(start, (comma < 0 ? line.size() : comma) - start);
        if (comma < 0)
            break;
        start = comma + 1;
    }
    if (fields < 7)
        return LineFault::TooFewFields;
    QuoteLine q;
    q.code = rt::trim(f[0]);
    if (!rt::isValidCode(q.code))
        return LineFault::BadCode;
    q.name = rt::trim(f[1]);
    // A field that is no number makes the line none of a stock; a number
    // too large for the bar only this stock's line unreadable.
    LineFault fault = LineFault::None;
    float* const figures[] = {&q.open, &q.high, &q.low, &q.close, &q.volume, &q.trades};
    for (int k = 2; k < fields; ++k) {
        // The trades field is optional: missing or empty reads 0.
        if (k == 7 && isBlank(f[7]))
            break;
        const LineFault fk = numberField(f[k], figures[k - 2]);
        if (fk == LineFault::NotNumber)
            return fk;
        if (fk != LineFault::None)
            fault = fk;
    }
    if (fault != LineFault::None)
        return fault;
    // Figures that no day's trading gives: the bar would carry them into
    // every average and scale of the chart.
    if (q.open < 0 || q.high < 0 || q.low < 0 || q.close < 0)
        return LineFault::NegativePrice;
    if (q.volume < 0 || q.trades < 0)
        return LineFault::NegativeCount;
    for (const float* v : figures)
        if (*v > kLargestDayFigure)
            return LineFault::TooLarge;
    // A stock that traded has a high and a low; a line without trades may
    // carry its last close alone.
    if (q.volume > 0 && !(q.high > 0 && q.low > 0))
        return LineFault::TradedWithoutHighLow;
    const auto within = [&q](float price) { return q.low <= price && price <= q.high; };
    if (q.high > 0 && q.low > 0 && !(within(q.open) && within(q.close)))
        return LineFault::OutsideHighLow;
    q.closeText = f[5].toString();
    q.volumeText = f[6].toString();
    if (out)
        *out = std::move(q);
    return LineFault::None;
}

namespace {
// Every figure read, but not a day's trading.
bool cannotBeTrading(LineFault f) {
    return f == LineFault::NegativePrice || f == LineFault::NegativeCount || f == LineFault::TooLarge ||
           f == LineFault::TradedWithoutHighLow || f == LineFault::OutsideHighLow;
}
} // namespace

bool leavesOutItsStock(LineFault f) { return f == LineFault::OutOfRange || cannotBeTrading(f); }

bool hasStockLineForm(LineFault f) { return f == LineFault::None || cannotBeTrading(f); }

BarRecord quoteBar(const QuoteLine& q, int year, int month, int day) {
    BarRecord b;
    b.Year = int16_t(year);
    b.Month = int16_t(month);
    b.Day = int16_t(day);
    b.Open = q.open;
    b.High = q.high;
    b.Low = q.low;
    b.Close = q.close;
    b.Volume = q.volume;
    b.Trades = q.trades;
    return b;
}

bool endsInsideLine(const QByteArray& data) {
    return !data.isEmpty() && !data.endsWith('\n') && !data.endsWith('\r');
}

namespace {

// The last line of a day file's lines judged against the stock line before
// it: the index of the line when it is cut, or when it has seven sound
// fields where that line has eight (its trades missing); -1 when it is
// whole. endsInside: the bytes end inside the last line.
struct LastLine {
    qsizetype cut = -1;
    qsizetype withoutTrades = -1;
};

// faultOf(i): what line i reads as (parseQuoteLine).
template <class FaultOf> LastLine judgeLastLine(const QStringList& lines, bool endsInside, const FaultOf& faultOf) {
    LastLine r;
    if (lines.isEmpty())
        return r;
    if (endsInside) {
        r.cut = lines.size() - 1;
        return r;
    }
    qsizetype last = lines.size() - 1;
    while (last >= 0 && isBlank(lines[last]))
        --last;
    if (last < 1)
        return r;
    // The maker writes every record alike: a last line with fewer fields
    // than the stock line before it, or with its last field empty where
    // that line's is not, is the head of a record cut at a line end; one
    // that lacks only the trades may be whole.
    for (qsizetype before = last - 1; before >= 0; --before) {
        if (!hasStockLineForm(faultOf(before)))
            continue;
        const QStringList a = lines[last].split(u',');
        const QStringList b = lines[before].split(u',');
        const bool fewer = a.size() < b.size();
        const bool emptied = a.size() == b.size() && isBlank(a.back()) && !isBlank(b.back());
        // Prices that cannot be a day's trading leave out the stock, not
        // the file: whether the line is whole is told by its form alone.
        if (fewer && a.size() == 7 && b.size() == 8 && hasStockLineForm(faultOf(last)))
            r.withoutTrades = last;
        else if (fewer || emptied)
            r.cut = last;
        return r;
    }
    return r;
}

} // namespace

QStringList dayFileLines(const QByteArray& data, QString* fault) {
    rt::OutsideText t = rt::readOutsideText(data);
    if (fault)
        *fault = t.fault;
    return rt::splitTextLines(t.text);
}

namespace {
// The last line judged by reading only the lines it is judged against.
LastLine judgeLastLine(const QStringList& lines, const QByteArray& data) {
    return judgeLastLine(lines, endsInsideLine(data), [&](qsizetype i) { return parseQuoteLine(lines[i]); });
}

void readLines(DayFileRead& d) {
    d.faults.resize(size_t(d.lines.size()));
    d.quotes.resize(size_t(d.lines.size()));
    for (qsizetype i = 0; i < d.lines.size(); ++i)
        d.faults[size_t(i)] = parseQuoteLine(d.lines[i], &d.quotes[size_t(i)]);
}

// The check of a file of `size` bytes read (checkDailyQuoteFile).
QuoteFileCheck checkRead(const DayFileRead& d, qint64 size) {
    QuoteFileCheck r;
    r.size = size;
    if (r.size <= kDayFileMinBytes)
        return r;
    if (!d.fault.isEmpty()) {
        r.fault = LineFault::NotText;
        r.text = d.fault;
        return r;
    }
    for (qsizetype i = 0; i < d.lines.size(); ++i) {
        const LineFault f = i == d.cut ? LineFault::Cut : d.faults[size_t(i)];
        if (leavesOutItsStock(f)) {
            r.leftOut.push_back({int(i + 1), f, d.lines[i]});
        } else if (f != LineFault::None && f != LineFault::Blank) {
            r.line = int(i + 1);
            r.fault = f;
            r.text = d.lines[i];
            r.leftOut.clear();
            return r;
        }
    }
    r.withoutTrades = d.lineWithoutTrades();
    r.ok = true;
    return r;
}
} // namespace

namespace {
// The day files read by the run open on this thread, newest last.
struct DayFilesRead {
    std::vector<std::pair<QByteArray, DayFileRead>> files;
};
thread_local DayFilesRead* tRun = nullptr;
constexpr size_t kDayFilesKept = 4;
} // namespace

DayFilesOfRun::DayFilesOfRun() : outer_(tRun == nullptr) {
    if (outer_)
        tRun = new DayFilesRead;
}

DayFilesOfRun::~DayFilesOfRun() {
    if (outer_) {
        delete tRun;
        tRun = nullptr;
    }
}

DayFileRead readDayFile(const QByteArray& data) {
    if (tRun)
        for (const auto& [bytes, read] : tRun->files)
            if (bytes == data)
                return read;
    DayFileRead d;
    d.lines = dayFileLines(data, &d.fault);
    readLines(d);
    const LastLine last =
        judgeLastLine(d.lines, endsInsideLine(data), [&](qsizetype i) { return d.faults[size_t(i)]; });
    d.cut = last.cut;
    d.withoutTrades = last.withoutTrades;
    if (tRun) {
        if (tRun->files.size() == kDayFilesKept)
            tRun->files.erase(tRun->files.begin());
        tRun->files.emplace_back(data, d);
    }
    return d;
}

DayFileRead readDayLines(const QStringList& lines) {
    DayFileRead d;
    d.lines = lines;
    readLines(d);
    return d;
}

QString cutLastLine(const QByteArray& data) {
    const QStringList lines = dayFileLines(data);
    const qsizetype i = judgeLastLine(lines, data).cut;
    return i < 0 ? QString() : lines[i];
}

FileLine lastLineWithoutTrades(const QByteArray& data) {
    const QStringList lines = dayFileLines(data);
    const qsizetype i = judgeLastLine(lines, data).withoutTrades;
    return i < 0 ? FileLine{} : FileLine{int(i + 1), lines[i]};
}

QuoteFileCheck checkDailyQuoteFile(const QByteArray& data) {
    if (data.size() <= kDayFileMinBytes)
        return checkRead(DayFileRead{}, data.size());
    return checkRead(readDayFile(data), data.size());
}

QuoteFileCheck checkDailyQuoteFilePath(const QString& path, DayFileRead* read) {
    const qint64 len = rt::fileLength(path);
    if (len <= kDayFileMinBytes)
        return checkRead(DayFileRead{}, std::max<qint64>(len, 0));
    const QByteArray data = rt::readAll(path);
    DayFileRead d = readDayFile(data);
    const QuoteFileCheck r = checkRead(d, data.size());
    if (read)
        *read = std::move(d);
    return r;
}

QString lineFaultText(LineFault f) {
    switch (f) {
    case LineFault::None: return QString();
    case LineFault::Blank: return QStringLiteral("空白行");
    case LineFault::TooFewFields: return QStringLiteral("欄位不足");
    case LineFault::BadCode: return QStringLiteral("代號不正確");
    case LineFault::NotNumber: return QStringLiteral("數值欄位不是數字");
    case LineFault::OutOfRange: return QStringLiteral("數值超出範圍");
    case LineFault::NegativePrice: return QStringLiteral("價格為負數");
    case LineFault::NegativeCount: return QStringLiteral("成交量或筆數為負數");
    case LineFault::TooLarge: return QStringLiteral("數值過大（超過 1E+30）");
    case LineFault::TradedWithoutHighLow: return QStringLiteral("有成交量卻沒有最高價或最低價");
    case LineFault::OutsideHighLow: return QStringLiteral("開盤或收盤價不在最低價與最高價之間");
    case LineFault::Cut: return QStringLiteral("最後一行不完整，檔案被截斷");
    case LineFault::NotText: return QStringLiteral("不是 Big5（cp950）或 UTF-8 文字");
    }
    return QString();
}

QString describeRejectedLine(const QString& fileName, int line, LineFault f, const QString& text) {
    if (f == LineFault::NotText)
        return fileName + QStringLiteral("：") + (text.isEmpty() ? lineFaultText(f) : text);
    return QStringLiteral("%1 第 %2 行（%3）：%4").arg(fileName).arg(line).arg(lineFaultText(f), text.left(60));
}

// --- A day compared with the day converted before it ---

DayFileCounts countDayFile(const DayFileRead& day, const QStringList* issuedLines) {
    QSet<QString> stocks;
    for (size_t i = 0; i < day.faults.size(); ++i)
        if (day.faults[i] == LineFault::None)
            stocks.insert(day.quotes[i].code);
    DayFileCounts c;
    c.all = int(stocks.size());
    if (issuedLines) {
        QSet<QString> emerging;
        for (const QString& l : *issuedLines) {
            const QString code = rt::trim(l.section(u',', 0, 0));
            if (rt::isValidCode(code))
                emerging.insert(code);
        }
        c.emerging = int(emerging.size());
        c.maker = int(stocks.subtract(emerging).size());
    }
    return c;
}

DayFileCounts countDayFile(const QStringList& dayLines, const QStringList* issuedLines) {
    return countDayFile(readDayLines(dayLines), issuedLines);
}

DayFileCounts countDayFileAt(const DayFileRead& day, const QString& dayPath) {
    const QString issuedPath = dayPath.chopped(4) + QStringLiteral("-F3.txt");
    if (!rt::fileExists(issuedPath))
        return countDayFile(day, nullptr);
    const QStringList issued = rt::readTextLines(issuedPath);
    return countDayFile(day, &issued);
}

DayFileCounts countDayFilePath(const QString& dayPath) { return countDayFileAt(readDayFile(rt::readAll(dayPath)), dayPath); }

QString shortDayReason(const DayFileCounts& day, const DayFileCounts& before, const QString& beforeName) {
    // The maker's file and the emerging sheet apart when both days know
    // their emerging stocks, else the day file as a whole.
    const bool apart = day.emerging >= 0 && before.emerging >= 0;
    const auto fewer = [](int now, int was) { return was > 0 && qint64(now) * 10 < qint64(was) * 9; };
    QStringList parts;
    const int now = apart ? day.maker : day.all;
    const int was = apart ? before.maker : before.all;
    if (fewer(now, was))
        parts << QStringLiteral("%1 %2 檔，前一轉檔日 %3 有 %4 檔")
                     .arg(apart ? QStringLiteral("上市櫃股票") : QStringLiteral("股票"))
                     .arg(now)
                     .arg(beforeName)
                     .arg(was);
    if (apart && fewer(day.emerging, before.emerging))
        parts << QStringLiteral("興櫃股票 %1 檔，前一轉檔日 %2 有 %3 檔").arg(day.emerging).arg(beforeName).arg(before.emerging);
    return parts.join(QStringLiteral("；"));
}

QString lastConvertedDayFile(const QString& downDir, int dayKey, int newestKey, DayFileRead* read) {
    static const QRegularExpression dayName(QStringLiteral("^(\\d{6,7})\\.txt$"), QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<int, QString>> days;
    for (const QString& name : QDir(downDir).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = dayName.match(name);
        if (!m.hasMatch())
            continue;
        const int key = m.captured(1).toInt();
        if (key < dayKey && key <= newestKey)
            days.emplace_back(key, name);
    }
    std::sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [key, name] : days)
        if (checkDailyQuoteFilePath(QDir(downDir).filePath(name), read).ok)
            return name;
    return QString();
}

QString describeRepeatedStock(const QString& fileName, const RepeatedStock& r) {
    QStringList numbers;
    for (int n : r.lines)
        numbers << QString::number(n);
    return QStringLiteral("%1 第 %2 行：%3 %4").arg(fileName, numbers.join(QStringLiteral("、")), r.code, r.name);
}

QString messageList(const QStringList& items, int most) {
    QString text = items.mid(0, most).join(u'\n');
    if (items.size() > most)
        text += QStringLiteral("\n（另有 %1 行）").arg(items.size() - most);
    return text;
}

// --- The emerging-market sheet ---

QStringList splitAtQuotes(const QString& line) { return line.split(u'"'); }

namespace {

// A numeric field of the sheet: blanks and digit-grouping commas removed.
QString plainNumber(const QString& s) {
    QString t = rt::trim(s);
    t.remove(u',');
    return t;
}

} // namespace

namespace {

// The sheet's fields of a line: field k (counted from 1) is cell k - 1.
QStringList emergingCells(const QString& line) {
    const QStringList e = splitAtQuotes(line);
    QStringList cells;
    for (qsizetype k = 1; k < e.size(); k += 2)
        cells << e[k];
    return cells;
}

// A row of the sheet: fields, the first a number above 0 (a title line of
// one field that begins with the date's digits is none). Its width is
// judged against the sheet's titles: a sheet of fewer columns is a sheet of
// changed columns, not one without rows.
bool isEmergingRow(const QStringList& cells) {
    return cells.size() >= 2 && leadingNumber(rt::trim(cells[0])) > 0;
}

// The sheet's columns: the fields read are the first 15, and the sheet has
// had 17.
constexpr int kEmergingColumns = 17;

// The counts of a row (volume and issued shares, trades) are written as
// whole numbers: past this they are no count.
constexpr double kLargestCount = 1e15;

EmergingRow emergingRow(const QStringList& c) {
    EmergingRow r;
    r.code = rt::trim(c[0]);
    // The name goes into the day file, a comma text: a comma of its own
    // would move every later field.
    r.name = reportRowName(c[1]).replace(u',', QChar(0xFF0C));
    r.open = plainNumber(c[4]);
    r.high = plainNumber(c[8]);
    r.low = plainNumber(c[9]);
    r.close = plainNumber(c[10]);
    r.volumeShares = leadingNumber(plainNumber(c[11]));
    r.trades = leadingNumber(plainNumber(c[13]));
    r.issuedShares = leadingNumber(plainNumber(c[14]));
    return r;
}

// Why a price of a traded row cannot go into the day file, empty when it
// can: a number that a bar holds.
QString priceReason(const QStringList& c, int column) {
    QStringList plain = c;
    plain[column] = plainNumber(c[column]);
    return figureReason(plain, column, true);
}

// Why a row cannot be used, empty when it can.
QString emergingRowFault(const QStringList& c) {
    const QString code = rt::trim(c[0]);
    if (!rt::isValidCode(code))
        return QStringLiteral("代號「%1」不正確").arg(quotedCell(code));
    const EmergingRow r = emergingRow(c);
    const struct {
        int column;
        double value;
    } counts[] = {{11, r.volumeShares}, {13, r.trades}, {14, r.issuedShares}};
    for (const auto& n : counts)
        if (!(std::fabs(n.value) < kLargestCount))
            return QStringLiteral("第 %1 欄「%2」超出數值範圍").arg(n.column + 1).arg(quotedCell(c[n.column]));
    if (r.volumeShares > 0) {
        // A traded row goes into the day file.
        for (int column : {4, 8, 9, 10})
            if (const QString why = priceReason(c, column); !why.isEmpty())
                return why;
    }
    return QString();
}

} // namespace

EmergingSheet readEmergingSheet(const QByteArray& sheet, const QString& name) {
    RowForm form;
    // The exchange's own column titles of the sheet, over the fields read.
    auto title = [](int column, const char* word) { return TitleAt{column, {QString::fromUtf8(word)}}; };
    form.titles = {title(0, "代號"),  title(4, "日均價"),  title(8, "最高"),  title(9, "最低"),
                   title(10, "最後"), title(11, "成交量"), title(13, "筆數"), title(14, "發行股數")};
    form.leastWidth = kEmergingColumns;
    form.isDataRow = isEmergingRow;
    form.check = [](QStringList& c) { return emergingRowFault(c); };
    form.stock = [](const QStringList& c) { return rt::trim(c[0]); };
    const QStringList lines = rt::splitTextLines(reportText(sheet, form, name));
    std::vector<ReportRow> rows;
    rows.reserve(size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        rows.push_back({i + 1, emergingCells(lines[i]), {}});
    const RowsRead read = readReportRows(std::move(rows), form, name);
    EmergingSheet out;
    for (const ReportRow& r : read.rows)
        if (isEmergingRow(r.cells))
            out.rows.push_back(emergingRow(r.cells));
    out.leftOut = namedRows(name, read);
    return out;
}

QString emergingQuoteLine(const EmergingRow& row) {
    if (!(row.volumeShares > 0))
        return QString();
    const QString volume = rt::SingleText(float(row.volumeShares / 1000.0));
    const QString trades = QString::number(qint64(rt::roundHalfEven(row.trades)));
    const QString line = QStringList{row.code, row.name, row.open, row.high, row.low, row.close, volume, trades}.join(u',');
    // A row that would not read back as a stock (odd code, a name with a
    // comma, a price that is not a number) stays out of the day file; one
    // whose prices cannot be a day's trading goes in, where the day file's
    // check names it as it does a line of the maker's.
    if (!hasStockLineForm(parseQuoteLine(line)))
        return QString();
    return line;
}

QString issuedSharesLine(const EmergingRow& row) {
    if (!(row.issuedShares > 0) || !rt::isValidCode(row.code))
        return QString();
    const double v = row.issuedShares;
    const QString num = v == std::floor(v) && v < 1e15 ? QString::number(qint64(v)) : QString::number(v, 'f', 6);
    QString text = num;
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return row.code + u',' + text;
}

DayJoin joinEmergingSheet(const QByteArray& makerDayFile, const QByteArray& emergingSheet, const QString& sheetName) {
    const EmergingSheet sheet = emergingSheet.isEmpty() ? EmergingSheet{} : readEmergingSheet(emergingSheet, sheetName);
    DayJoin j;
    j.leftOut = sheet.leftOut;
    j.dayFile = makerDayFile;
    if (endsInsideLine(j.dayFile))
        j.dayFile += "\r\n";
    // The lines added are written in the maker's encoding: a file of two
    // encodings would be text in neither.
    const bool utf8 = rt::readOutsideText(makerDayFile).utf8;
    for (const EmergingRow& row : sheet.rows) {
        const QString q = emergingQuoteLine(row);
        if (!q.isEmpty()) {
            j.dayFile += (utf8 ? q.toUtf8() : rt::toCp950(q)) + "\r\n";
            ++j.quoteLines;
        }
        const QString s = issuedSharesLine(row);
        if (!s.isEmpty()) {
            j.issuedFile += rt::toCp950(s) + "\r\n";
            ++j.issuedLines;
        }
    }
    return j;
}
