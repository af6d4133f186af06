/*
 * Builds the trade-plan sheet: a header dated by stock 0050's newest daily bar, then two CSV rows
 * for each stock of a scope that has all three bar files, and writes the sheet out. newestTwo
 * reads a whole bar file and returns its last two records. For each code, buildTradePlan reads
 * periods 1, 2 and 3 in a chain that stops at the first missing file, so a stock either gets both
 * rows or is named in leftOut.
 */
#include "overview/trade_plan.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/text.h"

#include <array>
#include <optional>

namespace {

struct NewestTwo {
    BarRecord newest, previous; // previous: the record stored before the newest
};

std::optional<NewestTwo> newestTwo(const QString& code, int period) {
    // A code that is not valid once trailing blanks are trimmed is rejected before any file is
    // opened.
    if (!rt::isValidCode(rt::rtrim(code)))
        return std::nullopt;
    std::array<BarRecord, gMaxBars> bars;
    BarRecord headerRecord;
    std::optional<BarFileHeader> h;
    try {
        h = BarFile(barFilePath(code, period)).readWhole(headerRecord, bars.data(), gMaxBars);
    } catch (const rt::Failure& e) {
        if (e.number() == rt::ErrDamagedFile)
            return std::nullopt;
        throw;
    }
    if (!h || h->count < 1)
        return std::nullopt;
    // A file of one bar: the record before it is blank.
    return NewestTwo{bars[size_t(h->count - 1)], h->count >= 2 ? bars[size_t(h->count - 2)] : BarRecord{}};
}

float mid(const BarRecord& b) { return (b.Close + b.Open) / 2; }
QString num(float v) { return rt::Format(double(v), u"0.00"); }

} // namespace

QString tradePlanPath() { return gAppPath + QStringLiteral("操盤表-操盤線.csv"); }

TradePlan buildTradePlan(const QStringList& scope, const std::function<void(int)>& progress) {
    const std::optional<NewestTwo> cal = newestTwo(QStringLiteral("0050"), 1);
    if (!cal)
        rt::raise(rt::ErrFileNotFound, QStringLiteral("找不到 0050 的日線資料，無法產生操盤表！   "));
    TradePlan plan;
    const BarRecord& c = cal->newest;
    plan.lines << QStringLiteral(",,,,操盤表-操盤線");
    // The stored year has 1911 added before it is printed with a trailing dash, followed by the
    // month and day.
    plan.lines << QStringLiteral("個股,") + rt::Format(int(c.Year) + 1911, u"####-") + rt::Format(c.Month, u"00-") +
                      rt::Format(c.Day, u"00") + QStringLiteral(",日開盤價,日收盤,日最高,日最低,日成交量,週開盤價,月開盤價");
    plan.lines << QString(55, u'-');
    const StockCodeIndex codes;
    for (int i = 0; i < scope.size(); ++i) {
        const QString& code = scope[i];
        const int16_t index = codes.find(code);
        // Index 0 counts as not found. The weekly file is read only when the daily one was found,
        // and the monthly only when the weekly one was.
        const std::optional<NewestTwo> d = index > 0 ? newestTwo(code, 1) : std::nullopt;
        const std::optional<NewestTwo> w = d ? newestTwo(code, 2) : std::nullopt;
        const std::optional<NewestTwo> m = w ? newestTwo(code, 3) : std::nullopt;
        if (!m) {
            plan.leftOut << code;
        } else {
            const BarRecord& t = d->newest;
            const float ymid = mid(d->previous);
            // High is the largest of yesterday's mid, today's close and today's high, and low is
            // the smallest of the same three: mid 50, close 52, high 53 gives 53.
            float high = ymid > t.Close ? ymid : t.Close;
            if (t.High > high)
                high = t.High;
            float low = ymid < t.Close ? ymid : t.Close;
            if (t.Low < low)
                low = t.Low;
            const QString prefix = code + u' ' + rt::rtrim(gStockNames[size_t(index)]) + u',';
            plan.lines << prefix + QStringLiteral("昨日,") +
                              QStringList{num(ymid), num(t.Close), num(high), num(low), num(t.Volume),
                                          num(mid(w->newest)), num(mid(m->newest))}
                                  .join(u',');
            // Under the day's close, high, low and volume columns the second row leaves four empty
            // cells, then gives the mids of the previous weekly and monthly bars.
            plan.lines << prefix + QStringLiteral("今日,") + num(mid(t)) + QStringLiteral(",,,,,") +
                              num(mid(w->previous)) + u',' + num(mid(m->previous));
        }
        // Runs for left-out codes too, so i counts every code of the scope.
        if (progress)
            progress(i);
    }
    plan.lines << QString();
    return plan;
}

void writeTradePlan(const TradePlan& plan) { rt::writeTextLines(tradePlanPath(), plan.lines); }
