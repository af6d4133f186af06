#include "overview/quote_table_builder.h"
#include "runtime/dates.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "core/tick.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A stock's daily bars, newest first, read through the bar file's own checks
// as far back as the walk needs: the usual walk (end bar, span, previous bar)
// costs one read of the newest bars, a longer one reads the ring once more.
class NewestDailyBars {
public:
    explicit NewestDailyBars(std::vector<BarRecord>& buffer) : bars_(buffer) {}

    // The `n` newest bars of the stock's daily file; false when the stock has
    // no usable one (absent, empty, or damaged: another length, a header that
    // names no ring, bars out of date order). The name as written is tried
    // first: looking it up without regard to case costs a directory search,
    // which only a file stored under another case needs.
    bool open(const QString& code, int n) {
        file_ = BarFile(barFileWrittenPath(code, 1));
        if (!read(n)) {
            const QString other = barFilePath(code, 1);
            if (other == file_.path())
                return false;
            file_ = BarFile(other);
            if (!read(n))
                return false;
        }
        return header_.count > 0;
    }

    int count() const { return header_.count; }
    const QString& path() const { return file_.path(); }

    // The bar `d` places before the newest (0 the newest), d below the count.
    const BarRecord& back(int d) {
        if (d >= have_ && !read(header_.count))
            raiseDamagedBarFile(file_.path()); // changed under the walk
        return bars_[size_t(d)];
    }

private:
    bool read(int n) {
        if (bars_.size() < size_t(n))
            bars_.resize(size_t(n));
        try {
            const std::optional<BarFileHeader> h = file_.readNewest(bars_.data(), n);
            if (!h)
                return false;
            header_ = *h;
        } catch (const rt::Failure& e) {
            if (e.number() == rt::ErrDamagedFile)
                return false;
            throw;
        }
        have_ = std::min(n, header_.count);
        return true;
    }

    BarFile file_{QString()};
    std::vector<BarRecord>& bars_;
    BarFileHeader header_;
    int have_ = 0;
};

// The calendar stock's daily bars, oldest first (none when it has no file).
std::vector<BarRecord> calendarBars() {
    std::vector<BarRecord> bars(gMaxBars);
    BarRecord headerRecord;
    const std::optional<BarFileHeader> h =
        BarFile(barFilePath(QStringLiteral("0050"), 1)).readWhole(headerRecord, bars.data(), gMaxBars);
    bars.resize(h ? size_t(h->count) : 0);
    return bars;
}

// A value as the table writes it: a non-finite value from a damaged bar
// fails its row rather than reach the file as text.
QString fmt(float v, const char16_t* pattern) {
    if (!std::isfinite(v))
        rt::raise(rt::ErrOverflow);
    return rt::Format(double(v), pattern);
}
QString pct(float v, const char16_t* pattern) { return fmt(v, pattern) + u'%'; }

// The fields of a row joined by commas as they come.
struct FieldLine {
    QString line;
    bool first = true;
    FieldLine() { line.reserve(200); }
    FieldLine& operator<<(const QString& field) {
        if (!first)
            line += u',';
        first = false;
        line += field;
        return *this;
    }
};

QString quoteRow(const QString& code, const QString& name, const StockInfoRecord& info, BarRecord e,
                 std::optional<BarRecord> p) {
    if (code.left(4) == u"0000") {
        e.MarginBal *= 1000;
        e.ShortBal *= 100;
        if (p) {
            p->MarginBal *= 1000;
            p->ShortBal *= 100;
        }
    }
    const float turnoverBase = info.Capital * 100;
    const float marginBase = float(double(info.MarginCeiling) / 100);
    const bool index = code == u"0000" || code == u"00001";
    const char16_t* net = index ? u"####0.00" : u"#########";
    const bool prevClose = p && p->Close != 0;
    const bool margin = e.MarginBal > 0 && p;
    const bool shortBal = e.ShortBal > 0 && p;
    const float d = RoundToTick((e.Open + e.Close + e.High + e.Low) / 4) - e.Low;

    FieldLine f;
    f << code << name << gMarketNames[info.Market <= 3 ? info.Market : 0];
    f << (p ? fmt(p->Close, u"#0.00") : QString());
    f << fmt(e.Close, u"#0.00");
    f << (p ? fmt(e.Close - p->Close, u"#0.00") : QString());
    f << (prevClose ? pct((e.Close - p->Close) * 100 / p->Close, u"#0.00") : QString());
    f << (prevClose ? pct((e.High - e.Low) * 100 / p->Close, u"#0.00") : QString());
    f << fmt(e.Volume, u"0");
    f << (turnoverBase > 0 ? pct(e.Volume / turnoverBase, u"##0.0") : QString());
    f << fmt(e.Open, u"#0.00") << fmt(e.High, u"#0.00") << fmt(e.Low, u"#0.00");
    f << fmt(e.TrustNet + e.DealerNet + e.ForeignNet, net) << fmt(e.DealerNet, net) << fmt(e.TrustNet, net)
      << fmt(e.ForeignNet, net);
    f << (margin ? fmt(e.MarginBal - p->MarginBal, u"0") : QString());
    f << (shortBal ? fmt(e.ShortBal - p->ShortBal, u"0") : QString());
    f << (margin ? fmt(e.ShortBal / e.MarginBal, u"##0.0%") : QString());
    f << fmt(e.ForeignHold, u"#") << pct(e.ForeignPct, u"##0.0");
    f << (margin ? fmt(e.MarginBal, u"#") : QString());
    f << (marginBase > 0 ? pct(e.MarginBal / marginBase, u"##0.0") : QString());
    f << (shortBal ? fmt(e.ShortBal, u"0") : QString());
    f << (marginBase > 0 ? pct(e.ShortBal / marginBase, u"##0.0") : QString());
    f << fmt(e.DayTradeVol, u"0");
    f << (e.Volume != 0 ? fmt(e.DayTradeVol / e.Volume, u"#0.0%") : QString());
    f << fmt(info.Capital, u"#0.0");
    f << fmt(e.Close + d, u"#0.#0") << fmt(e.Close - d, u"#0.#0");
    return f.line;
}

void fold(BarRecord& e, const BarRecord& t) {
    if (t.Low < e.Low)
        e.Low = t.Low;
    if (t.High > e.High)
        e.High = t.High;
    e.Open = t.Open;
    e.Volume += t.Volume;
    e.DealerNet += t.DealerNet;
    e.TrustNet += t.TrustNet;
    e.ForeignNet += t.ForeignNet;
}

// The row of one stock, or nothing when it gets none; `damagedPath` names
// its file when its bars give figures no row can show.
std::optional<QString> stockRow(const QString& code, int index, const StockInfoRecord& info, int16_t lDays,
                                int32_t lDay1, int32_t lDay2, int readAhead, std::vector<BarRecord>& buffer,
                                QString& damagedPath) {
    if (!rt::isValidCode(rt::rtrim(code)))
        return std::nullopt;
    NewestDailyBars ring(buffer);
    if (!ring.open(rt::rtrim(code), readAhead))
        return std::nullopt;
    const int count = ring.count();
    int d = 0;
    while (d < count && ring.back(d).key() > lDay2)
        ++d;
    if (d >= count || ring.back(d).key() != lDay2)
        return std::nullopt;
    BarRecord e = ring.back(d);
    std::optional<BarRecord> p;
    if (lDays == 1) {
        if (d + 1 < count)
            p = ring.back(d + 1);
    } else {
        for (++d; d < count; ++d) {
            const BarRecord& t = ring.back(d);
            if (t.key() < lDay1) {
                p = t;
                break;
            }
            fold(e, t);
        }
    }
    try {
        return quoteRow(code, rt::rtrim(gStockNames[size_t(index)]), info, e, p);
    } catch (const rt::Failure& f) {
        if (f.number() != rt::ErrOverflow)
            throw;
        damagedPath = ring.path();
        return std::nullopt;
    }
}

QString rocDateText(const BarRecord& b) {
    return QString::number(b.Year) + QStringLiteral("%1%2").arg(b.Month, 2, 10, QChar(u'0')).arg(b.Day, 2, 10, QChar(u'0'));
}

} // namespace

QString quoteTableHeader() {
    return QStringLiteral("代號,名稱,市場,昨收,收盤,漲跌,漲幅%,振輻%,量,週轉,開,高,低,三大±,自營±,投信±,外資±,融資±,"
                          "融券±,券/資,外資,外資%,融資,資用,融券,券用,當沖,沖/量,股本,壓,撐");
}

QString quoteTablePath(const QString& days, const QString& start, const QString& end) {
    return gDownPath + end + u'~' + start + u'_' + days + QStringLiteral(".csv");
}

QStringList buildQuoteTable(const QStringList& scope, int16_t lDays, int32_t lDay1, int32_t lDay2,
                            std::vector<QuoteDamagedFile>* damaged) {
    QString code;
    try {
        QStringList indexes{quoteTableHeader()}, others;
        const std::vector<BarRecord> calendar = calendarBars();
        if (calendar.empty())
            return indexes;
        // Most stocks trade on the calendar's days: read as many bars at once
        // as the calendar holds from its newest bar back to the span's
        // previous bar.
        int readAhead = 2;
        for (auto it = calendar.rbegin(); it != calendar.rend() && it->key() >= std::min(lDay1, lDay2); ++it)
            ++readAhead;
        readAhead = std::max(readAhead, int(lDays) + 1);
        const std::vector<StockInfoRecord> infos = readStockRecords(gInfoFile);
        const StockCodeIndex codes;
        std::vector<BarRecord> buffer(static_cast<size_t>(readAhead));
        for (const QString& c : scope) {
            code = c;
            const int16_t index = codes.find(code);
            if (index <= 0 || size_t(index) > infos.size())
                continue;
            QString damagedPath;
            const std::optional<QString> row =
                stockRow(code, index, infos[size_t(index - 1)], lDays, lDay1, lDay2, readAhead, buffer, damagedPath);
            if (row)
                (code.left(3) == u"000" ? indexes : others) << *row;
            else if (!damagedPath.isEmpty() && damaged)
                damaged->push_back({code, damagedPath});
        }
        return indexes + others;
    } catch (const QuoteBuildFailure&) {
        throw;
    } catch (const rt::Failure& e) {
        throw QuoteBuildFailure(e, code);
    }
}

QuoteTableBuild UpdateOver(const QStringList& scope, int16_t lDays, int32_t lDay1, int32_t lDay2, const QString& fs) {
    QuoteTableBuild build;
    const QStringList lines = buildQuoteTable(scope, lDays, lDay1, lDay2, &build.damaged);
    try {
        rt::writeTextLines(fs, lines);
    } catch (const rt::Failure& e) {
        throw QuoteBuildFailure(e, QString());
    }
    build.rows = int(lines.size()) - 1;
    return build;
}

QString damagedFilesMessage(const std::vector<QuoteDamagedFile>& damaged) {
    // A long list is cut: the box must fit on the screen.
    constexpr size_t kListed = 20;
    QStringList lines{QStringLiteral("下列股票的線圖檔數值有誤，未列入行情表（其餘股票已列入）："), QString()};
    for (size_t i = 0; i < damaged.size() && i < kListed; ++i)
        lines << rt::Failure::describe(rt::ErrDamagedFile, damaged[i].path);
    if (damaged.size() > kListed)
        lines << QStringLiteral("……另有 %1 檔").arg(damaged.size() - kListed);
    lines << QString()
          << QStringLiteral("請重新轉入有誤的日期，或以 [工具->錯誤K線刪除] 刪除錯誤的 K 線後再轉檔。   ");
    return lines.join(u'\n');
}

std::optional<int> dayCountValue(const QString& text) {
    double v = 0;
    try {
        v = rt::roundHalfEven(rt::Val(text));
    } catch (const rt::Failure& e) {
        // A number past any range ("1e400") is outside 1..100 like any other.
        if (e.number() != rt::ErrOverflow)
            throw;
        return std::nullopt;
    }
    if (v < 1 || v > 100)
        return std::nullopt;
    return int(v);
}

QString rangeDateMessage(int iday) {
    return (iday == 1 ? QStringLiteral("區間開始日") : QStringLiteral("區間結束日")) +
           QStringLiteral("須為實際存在的民國日期，6 或 7 位數字 (例：1031201)！  ");
}

bool isRangeDate(const QString& text) {
    // The date reader passes over blanks around the digits; in the box they
    // would stand in the table file's name.
    return text == text.trimmed() && rt::parseRocDate(text).has_value();
}

QString spanTooLongMessage(int tradingDays) {
    return QStringLiteral("區間內有 %1 個交易日，比較日數須在 1～100 的範圍內！  ").arg(tradingDays);
}

bool SetDay(int iday, RangeBoxes& boxes) {
    const std::vector<BarRecord> bars = calendarBars();
    if (bars.empty())
        return false;
    const int count = int(bars.size());
    if (iday == 0) {
        const int days = std::max(1, int(rt::roundHalfEven(rt::Val(boxes.days))));
        boxes.end = rocDateText(bars.back());
        if (days <= count) {
            boxes.start = rocDateText(bars[size_t(count - days)]);
        } else {
            // Fewer trading days than asked: the span starts at the oldest.
            boxes.start = rocDateText(bars.front());
            boxes.days = QString::number(count);
        }
        return true;
    }
    if (iday != 1 && iday != 2)
        return true;
    const double start = rt::Val(boxes.start), end = rt::Val(boxes.end);
    if (start == end) {
        boxes.days = QStringLiteral("1");
        return true;
    }
    // Positions: the newest bar is `count`, each older bar one lower.
    int endPos = 0;
    for (int pos = count; pos >= 1; --pos) {
        const BarRecord& b = bars[size_t(pos - 1)];
        if (endPos == 0) {
            if (b.key() <= end) {
                endPos = pos;
                boxes.end = rocDateText(b);
            } else if (b.key() <= start) {
                return true; // the start lies after the end
            }
        } else if (b.key() <= start) {
            boxes.days = QString::number(endPos - pos + 1);
            return true;
        }
    }
    // The start lies before the oldest bar: the range holds the bars from the
    // oldest to the end.
    if (endPos > 0)
        boxes.days = QString::number(endPos);
    return true;
}

QString checkRangeBoxes(const RangeBoxes& boxes, bool* resetCount) {
    if (resetCount)
        *resetCount = false;
    static const QRegularExpression count(QStringLiteral("^[0-9]{1,3}$"));
    if (!isRangeDate(boxes.start))
        return rangeDateMessage(1);
    if (!isRangeDate(boxes.end))
        return rangeDateMessage(2);
    if (!count.match(boxes.days).hasMatch() || !dayCountValue(boxes.days))
        return QString::fromUtf8(kDayCountMessage);
    if (boxes.end.toInt() < boxes.start.toInt()) {
        if (resetCount)
            *resetCount = true;
        return QStringLiteral("起迄日期錯誤！ 開始日 須≦ 結束日！   ");
    }
    return QString();
}
