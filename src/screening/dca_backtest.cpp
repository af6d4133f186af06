#include "screening/dca_backtest.h"

#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stock_list_file.h"
#include "core/stocklist.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Its bars are the trading calendar: the run shows the date of its newest bar
// and does not start without them.
const QString kCalendarCode = QStringLiteral("0050");

bool checkBars(const std::optional<BarFileHeader>& h, const QString& path, int& count);

// A whole bar file, oldest bar first, where it was read: the bars are passed
// over once, before the next read. False when the file is missing or holds
// no bars. A header whose newest record does not follow from its oldest
// record and count is damaged.
bool readBars(const QString& path, BarFile::Runs& bars, int& count) {
    return checkBars(BarFile(path).readRuns(bars), path, count);
}

// The same for a stock's file of a period: the file is opened under its
// usual spelling first, and looked for without regard to case only when
// that is not there.
bool readStockBars(const QString& code, int period, BarFile::Runs& bars, int& count) {
    checkCode(code);
    const QString direct = barFolder(period) + code + gPeriodExt[period];
    const std::optional<BarFileHeader> h = BarFile(direct).readRuns(bars);
    if (h)
        return checkBars(h, direct, count);
    return readBars(barFilePath(code, period), bars, count);
}

bool checkBars(const std::optional<BarFileHeader>& h, const QString& path, int& count) {
    if (!h || h->count < 1)
        return false;
    if ((h->oldest - 1 + h->count - 1) % gMaxBars + 1 != h->newest)
        raiseDamagedBarFile(path);
    count = h->count;
    return true;
}

int32_t checkedSum(std::initializer_list<int64_t> terms) {
    int64_t s = 0;
    for (int64_t t : terms)
        s += t;
    if (s < INT32_MIN || s > INT32_MAX)
        rt::raise(rt::ErrOverflow);
    return int32_t(s);
}

QString skipReason(const rt::Failure& f) {
    switch (f.number()) {
    case rt::ErrDivByZero: return QStringLiteral("價格為 0");
    case rt::ErrOverflow: return QStringLiteral("數值超出範圍");
    case rt::ErrDamagedFile: return QStringLiteral("線圖檔損壞");
    case rt::ErrBadCode: return QStringLiteral("代號不合格式");
    case rt::ErrSubscript: return QStringLiteral("不在股票清單中");
    default: return f.description();
    }
}

// One stock's buys and results. Raises on faulty data.
DcaRow testStock(const QString& code, const DcaParams& p, const QHash<QString, int>& stockIndex, bool& hasRow) {
    hasRow = false;
    DcaRow r;
    r.code = code;
    checkCode(code);
    const int index = stockIndex.value(rt::padRight(code, 6));
    if (index == 0)
        rt::raise(rt::ErrSubscript);
    r.name = rt::rtrim(gStockNames[size_t(index)]);

    BarFile::Runs bars;
    int dayCount = 0, count = 0;
    if (!readStockBars(code, 1, bars, dayCount))
        return r;
    r.current = bars[dayCount - 1].Close;
    // For daily buys the daily file is the period file: read once.
    const int barPeriod = dcaBarPeriod(p.period);
    if (barPeriod == 1) {
        count = dayCount;
    } else if (!readStockBars(code, barPeriod, bars, count)) {
        return r;
    }

    const int step = dcaStep(p.period);
    const int limit = p.buyLimit == 0 ? gMaxBars : p.buyLimit;
    const int32_t fee = dcaFee(p.amount);
    // The running figures are kept apart from the row, in registers: the sum
    // of shares, rounded to a single at each buy, is the one chain from bar
    // to bar, and the division of the next bar overlaps it.
    const double amount = p.amount;
    int n = 0;
    float shares = 0, high = 0, low = 0;
    const BarRecord* oldest = nullptr;
    for (int i = count - 1; i >= 0; i -= step) {
        const BarRecord& b = bars[i];
        ++n;
        // rt::fdiv's checks written out.
        const float close = b.Close;
        if (close == 0)
            rt::raise(rt::ErrDivByZero);
        const double bought = amount / double(close);
        if (!std::isfinite(bought))
            rt::raise(rt::ErrOverflow);
        shares = float(double(shares) + bought);
        // The first buy sets both bounds: no price is too high to be the lowest.
        if (n == 1 || close > high)
            high = close;
        if (n == 1 || close < low)
            low = close;
        oldest = &b;
        if (n == limit)
            break;
    }
    r.n = n;
    r.shares = shares;
    r.high = high;
    r.low = low;
    // A fee a buy: at most 480 buys of at most 3,060,164 (the rate of the
    // largest amount), within 32 bits, so no sum on the way could overflow.
    r.feeTotal = checkedSum({int64_t(n) * fee});
    r.startYear = oldest->Year;
    r.startMonth = oldest->Month;
    r.startDay = oldest->Day;

    r.invested = checkedSum({int64_t(r.n) * p.amount});
    r.value = rt::toInt32(r.shares * r.current);
    r.sellFee = dcaFee(r.value);
    r.tax = rt::toInt32(double(kDcaTaxRate) * r.value);
    r.net = float(checkedSum({r.value, -int64_t(r.invested), -int64_t(r.feeTotal), -int64_t(r.sellFee), -int64_t(r.tax)}));
    const int32_t cost = checkedSum({r.invested, r.feeTotal});
    r.costPrice = rt::fdivSingle(cost, r.shares);
    r.highLowRatio = rt::fdivSingle(r.high, r.low);
    r.returnRate = rt::fdiv(r.net, cost);
    r.fromHigh = rt::fdivSingle(r.high - r.current, r.current);
    r.fromLow = rt::fdivSingle(r.current - r.low, r.current);
    hasRow = true;
    return r;
}

QString plainDate(const BarRecord& b) {
    return QStringLiteral("%1.%2.%3").arg(b.Year).arg(b.Month).arg(b.Day);
}

} // namespace

int dcaBarPeriod(DcaPeriod p) {
    switch (p) {
    case DcaPeriod::Daily: return 1;
    case DcaPeriod::Monthly: return 3;
    default: return 2;
    }
}

int dcaStep(DcaPeriod p) {
    switch (p) {
    case DcaPeriod::TwoWeeks: return 2;
    case DcaPeriod::FourWeeks: return 4;
    default: return 1;
    }
}

int32_t dcaFee(double amount) { return std::max(kDcaMinFee, rt::toInt32(double(kDcaFeeRate) * amount)); }

DcaResult runDcaBacktest(const QStringList& candidates, const DcaParams& params, const DcaProgress& progress) {
    DcaResult res;
    {
        BarFile::Runs cal;
        int n = 0;
        const QString path = barFilePath(kCalendarCode, dcaBarPeriod(params.period));
        if (!readBars(path, cal, n))
            rt::raiseFor(rt::ErrFileNotFound, path);
        res.summary.newestDate = plainDate(cal[n - 1]);
    }

    // The stock table by code, built once for the run: the first entry of a
    // code, as the exact code search finds it.
    QHash<QString, int> stockIndex;
    stockIndex.reserve(gStockCount);
    for (int i = gStockCount; i >= 1; --i)
        stockIndex.insert(gStockCodes[size_t(i)], i);

    res.rows.reserve(std::size_t(candidates.size()));
    DcaSummary& s = res.summary;
    const int total = int(candidates.size());
    for (int c = 0; c < total; ++c) {
        const QString& code = candidates[c];
        try {
            bool hasRow = false;
            DcaRow row = testStock(code, params, stockIndex, hasRow);
            if (hasRow) {
                s.netTotal = int64_t(rt::roundHalfEven(double(s.netTotal) + row.net));
                s.costTotal += row.cost();
                ++s.rows;
                if (row.net > 0)
                    ++s.positive;
                s.longest = std::max(s.longest, row.n);
                res.rows.push_back(std::move(row));
            }
        } catch (const rt::Failure& f) {
            res.skipped.push_back({code, skipReason(f)});
        }
        if (progress && !progress(c + 1, total)) {
            res.cancelled = true;
            break;
        }
    }
    return res;
}

QString timeCsvHeader() {
    return QStringLiteral("代號,名稱,開始日,最高買,最低買,高低比,次數,累計金額,手續費,總成本,累積股數,成本價,現價,市值,"
                          "手續_賣,證交稅,淨損益,報酬率,離高點,離低點");
}

namespace {

// What Format gives a whole number under "#" or "###": its digits, nothing
// for 0.
void appendWhole(QByteArray& out, int64_t v) {
    if (v == 0)
        return;
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

// A line's figures, everything after its code and name: plain ASCII, written
// straight into the file's bytes, as the file has a line per stock.
void appendTimeCsvFigures(QByteArray& out, const DcaRow& r) {
    static const rt::PatternWriter twoDigits(u"00"), price(u"###0.#0"), ratio(u"0.00"), shares(u"#.0"),
        whole(u"###"), pct(u"###0.0%");
    const auto field = [&out](const rt::PatternWriter& w, double v) {
        w.append(out, v);
        out += ',';
    };
    const auto integer = [&out](int64_t v) {
        appendWhole(out, v);
        out += ',';
    };
    char buf[16];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, r.startYear).ptr - buf);
    twoDigits.append(out, r.startMonth);
    field(twoDigits, r.startDay);
    field(price, r.high);
    field(price, r.low);
    field(ratio, r.highLowRatio);
    integer(r.n);
    integer(r.invested);
    integer(r.feeTotal);
    integer(r.cost());
    field(shares, r.shares);
    field(price, r.costPrice);
    field(price, r.current);
    integer(r.value);
    integer(r.sellFee);
    integer(r.tax);
    field(whole, r.net);
    field(pct, r.returnRate);
    field(pct, r.fromHigh);
    pct.append(out, r.fromLow);
}

} // namespace

QString timeCsvLine(const DcaRow& r) {
    QByteArray figures;
    appendTimeCsvFigures(figures, r);
    return r.code + u',' + r.name + u',' + QString::fromLatin1(figures);
}

void writeTimeCsv(const QString& path, const std::vector<DcaRow>& rows) {
    // The whole file in one buffer, as writeTextLines would write its lines.
    QByteArray data = rt::toCp950(timeCsvHeader()) + "\r\n";
    data.reserve(data.size() + qsizetype(rows.size()) * 160);
    for (const DcaRow& r : rows) {
        // cp950 codes each character on its own: the fields' bytes are the
        // line's.
        data += rt::toCp950(r.code);
        data += ',';
        data += rt::toCp950(r.name);
        data += ',';
        appendTimeCsvFigures(data, r);
        data += "\r\n";
    }
    rt::writeAtomic(path, data);
}

QString timeCsvPath() { return rt::resolvePath(gAppPath, QStringLiteral("Time.csv")); }

QString longestTestText(int longest, DcaPeriod period) {
    const QString yearsPattern = QStringLiteral("0 . ");
    if (period == DcaPeriod::Monthly)
        return rt::Format(longest / 12, yearsPattern) + rt::Format(longest % 12, QStringLiteral("0"));
    if (period == DcaPeriod::Daily) {
        const float years = float(longest * 7) / 1825.0f;
        const double whole = std::floor(years);
        return rt::Format(whole, yearsPattern) + QString::number(int(std::floor((years - whole) * 12 + 0.5)));
    }
    const float years = float(longest * 7 * dcaStep(period)) / 365.0f;
    const double whole = std::floor(years);
    return rt::Format(whole, yearsPattern) + rt::Format((years - whole) * 12 + 0.4, QStringLiteral("0"));
}

QString positiveRateText(const DcaSummary& s) {
    return s.rows > 0 ? rt::Format(double(s.positive) / s.rows, QStringLiteral("0.0%")) : QString();
}

QString totalReturnText(const DcaSummary& s) {
    return s.rows > 0 && s.costTotal != 0 ? rt::Format(double(s.netTotal) / s.costTotal, QStringLiteral("0.0%"))
                                          : QString();
}

QStringList allStockCandidates() {
    QStringList out;
    for (int i = 1; i <= gStockCount; ++i) {
        const QString code = rt::rtrim(gStockCodes[size_t(i)]);
        if (code.size() == 4)
            out << code;
    }
    return out;
}

namespace {

// The code of one line of a stock list file: its code field, cut at the
// first blank left inside it.
QString listLineCode(const QString& line) {
    QString code = rt::ltrim(stockListCode(line));
    const qsizetype blank = code.indexOf(u' ');
    if (blank >= 0)
        code.truncate(blank);
    return code;
}

} // namespace

QStringList stockListCandidates(const QStringList& paths) {
    QSet<QString> seen;
    QStringList out;
    for (const QString& path : paths) {
        if (!rt::fileExists(path))
            continue;
        for (const QString& line : readStockListFile(path)) {
            const QString code = listLineCode(line);
            if (code.size() < 4 || seen.contains(code) || FindCodeIndex(code) == 0)
                continue;
            seen.insert(code);
            out << code;
        }
    }
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

QString singleStockCode(const QString& boxText) {
    QString code = rt::trim(boxText);
    const qsizetype blank = code.indexOf(u' ');
    if (blank >= 0)
        code.truncate(blank);
    return code.left(6);
}

std::optional<int32_t> dcaAmount(const QString& text) {
    try {
        return rt::toInt32(rt::Val(text));
    } catch (const rt::Failure&) {
        return std::nullopt;
    }
}

std::optional<int> dcaBuyLimit(const QString& text) {
    if (!rt::isNumeric(text))
        return std::nullopt;
    try {
        const int16_t n = rt::toInt16(rt::Val(text));
        return n >= 0 ? std::optional<int>(n) : std::nullopt;
    } catch (const rt::Failure&) {
        return std::nullopt;
    }
}
