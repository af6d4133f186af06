#include "core/barload.h"
#include "core/app_hooks.h"
#include "core/barfile.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "core/tick.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

std::array<BarRecord, gMaxBars + 1> gIndexBars{};
double gInstSeries[5][gMaxBars + 1] = {};
double gInstExtremes[5][2] = {};
StockInfoRecord gInfo;
float gMarginBase = 0;
float gTurnoverBase = 0;
int16_t gCurStock = 0;
int16_t gMAPeriodsNow[7] = {};
int16_t gChartType = 0;

namespace {

template <typename T, size_t N>
void clearRows(T (&rows)[N]) {
    std::memset(rows, 0, sizeof rows);
}

// Zeroes bar records from..end of a table in one go (all-zero bytes are a
// blank record).
static_assert(std::is_trivially_copyable_v<BarRecord>);
template <size_t N>
void clearBars(std::array<BarRecord, N>& table, size_t from = 0) {
    if (from < N)
        std::memset(static_cast<void*>(table.data() + from), 0, (N - from) * sizeof(BarRecord));
}

bool ticked(const std::function<bool()>& box) { return box && box(); }

// The index and daily files only add to the chart: a damaged one adds nothing.
void readOrNone(const QString& path, BarRing& ring) {
    try {
        readBarRing(path, ring);
    } catch (const rt::Failure& e) {
        if (e.number() != rt::ErrDamagedFile)
            throw;
        ring.count = 0;
    }
}

void accumulate(BarRecord& range, const BarRecord& b, bool first) {
    if (first || b.High > range.High)
        range.High = b.High;
    if (first || b.Low < range.Low)
        range.Low = b.Low;
    if (first || b.Volume > range.Volume)
        range.Volume = b.Volume;
}

} // namespace

void readBarRing(const QString& path, BarRing& ring) {
    ring.header = BarRecord{};
    ring.count = 0;
    const std::optional<BarFileHeader> h = BarFile(path).readWhole(ring.header, &ring.bars[1], gMaxBars);
    // A missing file holds no bars; looking at it never creates it.
    if (h)
        ring.count = h->count;
    std::fill(ring.bars.begin() + ring.count + 1, ring.bars.end(), BarRecord{});
}

bool buildLiveBar(const BarRing& daily, const BarRecord& last, BarRecord& live) {
    if (daily.count < 1)
        return false;
    live = daily.bars[size_t(daily.count)];
    // Whole dates are compared: a daily bar of the same month and day a year
    // earlier is not part of the stored week or month.
    if (live.key() <= last.key())
        return false;
    for (int n = daily.count - 1; n >= 1; --n) {
        const BarRecord& d = daily.bars[size_t(n)];
        if (d.key() <= last.key())
            break;
        mergeEarlierDay(live, d);
    }
    return true;
}

void mergeEarlierDay(BarRecord& period, const BarRecord& day) {
    period.Open = day.Open;
    // The record is packed: its fields are copied, never bound to references.
    const float high = day.High, low = day.Low;
    if (high > period.High)
        period.High = high;
    if (low < period.Low)
        period.Low = low;
    period.Volume += day.Volume;
    period.Trades += day.Trades;
    period.DayTradeVol += day.DayTradeVol;
    period.ForeignNet += day.ForeignNet;
    period.DealerNet += day.DealerNet;
    period.TrustNet += day.TrustNet;
}

void matchIndexBars(const BarRecord* bars, int count, const BarRing& index, BarRecord* out) {
    // Both series run oldest first: one backward walk finds every date.
    int m = index.count;
    for (int i = count; i >= 1; --i) {
        const int key = bars[i].key();
        while (m >= 1 && index.bars[size_t(m)].key() > key)
            --m;
        if (m >= 1 && index.bars[size_t(m)].key() == key)
            out[i] = index.bars[size_t(m)];
        else
            out[i] = BarRecord{};
    }
}

void rewriteStyleBars(BarRecord* bars, int count, int chartType) {
    if (chartType != 3 && chartType != 4)
        return;
    for (int i = 2; i <= count; ++i) {
        BarRecord& b = bars[i];
        const BarRecord& prev = bars[i - 1];
        const float c = chartType == 3 ? (b.High + b.Open + b.Low + b.Close) / 4 : b.Close;
        const float o = (prev.Close + prev.Open) / 2;
        const float high = std::max({b.High, o, c});
        const float low = std::min({b.Low, o, c});
        b.Open = o;
        b.High = high;
        b.Low = low;
        b.Close = c;
    }
}

void pressureSupport(const BarRecord* bars, int count, bool altMode, float* pressure, float* support) {
    for (int i = 1; i <= count; ++i) {
        const BarRecord& b = bars[i];
        if (!altMode) {
            const float d = RoundToTick((b.Open + b.Close + b.High + b.Low) / 4) - b.Low;
            pressure[i] = b.Close + d;
            support[i] = b.Close - d;
        } else {
            pressure[i] = (b.High - b.Low) / 2 + b.Low;
            support[i] = (b.Close - b.Low) / 3 + b.Low;
        }
    }
}

bool movingAverage(const float* values, int count, int period, float* out) {
    if (period < 1 || period > count)
        return false;
    float s = 0;
    for (int i = 1; i <= period; ++i)
        s += values[i];
    out[period] = s / float(period);
    for (int i = period + 1; i <= count; ++i) {
        s = s + values[i] - values[i - period];
        out[i] = s / float(period);
    }
    return true;
}

bool bollingerBand(const float* closes, int count, int period, float multiple, float* upper, float* middle,
                   float* lower) {
    if (period < 1 || period > count)
        return false;
    float s = 0, q = 0;
    for (int i = 1; i <= period; ++i) {
        s += closes[i];
        q += closes[i] * closes[i];
    }
    auto at = [&](int i) {
        const float mid = s / float(period);
        // Running single sums can leave the variance of an all-equal window
        // a hair below zero.
        const double var = double(q) / period - double(mid) * double(mid);
        const float sd = float(std::sqrt(std::max(0.0, var)));
        middle[i] = mid;
        upper[i] = mid + multiple * sd;
        lower[i] = mid - multiple * sd;
    };
    at(period);
    for (int i = period + 1; i <= count; ++i) {
        const float in = closes[i], outgoing = closes[i - period];
        s = s + in - outgoing;
        q = q + in * in - outgoing * outgoing;
        at(i);
    }
    return true;
}

void DeriveSeries(bool bollinger) {
    const int n = gBarCount;
    if (n < 1)
        return;
    const int p = (gPeriod >= 1 && gPeriod <= 3) ? gPeriod : 1;
    rewriteStyleBars(gBars.data(), n, gChartType);
    pressureSupport(gBars.data(), n, gAltMode != 0, gIndVal[13], gIndVal[14]);
    gBars[0].Close = gBars[1].Close;

    float closes[gMaxBars + 1], volumes[gMaxBars + 1];
    closes[0] = volumes[0] = 0;
    for (int i = 1; i <= n; ++i) {
        closes[i] = gBars[size_t(i)].Close;
        volumes[i] = gBars[size_t(i)].Volume;
    }
    if (!bollinger) {
        for (int k = 1; k <= 6; ++k) {
            gMAPeriodsNow[k] = gMAPeriods[p][k - 1];
            movingAverage(closes, n, gMAPeriods[p][k - 1], gMASeries[k]);
        }
    } else {
        const double days = rt::roundHalfEven(gBollParams[p][0]);
        const int period = std::isfinite(days) && std::fabs(days) < 32768 ? int(days) : 0;
        std::fill(std::begin(gMAPeriodsNow), std::end(gMAPeriodsNow), int16_t(0));
        gMAPeriodsNow[2] = int16_t(period);
        bollingerBand(closes, n, period, gBollParams[p][1], gMASeries[1], gMASeries[2], gMASeries[3]);
    }
    for (int k = 1; k <= 4; ++k)
        movingAverage(volumes, n, gMAPeriods[p][k + 5], gMASeries[k + 6]);
}

void LoadStockBars(QString& code) {
    gCurStock = LookupStock(code);
    if (gCurStock == 0) {
        rt::MsgBox(QStringLiteral("此代號或名稱不存在！ 可以輸入部分股票名稱查詢！   "), rt::vbExclamation, code);
        return;
    }
    if (gCurStock < 0)
        return;
    if (gPeriod < 1 || gPeriod > 3)
        gPeriod = 1;

    // gBars is written whole once its file is read (the bars, then blanks),
    // so it is cleared here only when the load fails before that.
    gBarCount = 0;
    clearBars(gBars2);
    clearBars(gIndexBars);
    clearRows(gIndVal);
    clearRows(gMASeries);
    clearRows(gInstSeries);

    static thread_local BarRing ring;
    QString stockCode;
    try {
        gInfo = readStockInfo(gCurStock);
        gMarginBase = float(gInfo.MarginCeiling) / 100;
        gTurnoverBase = gInfo.Capital * 100;

        stockCode = rt::rtrim(gInfo.code());
        const QString boxText = gInfo.code() + rt::rtrim(gInfo.name());
        static const QString kPeriodWords[4] = {QString(), QStringLiteral("日-"), QStringLiteral("週-"),
                                                QStringLiteral("月-")};
        if (gChartShowStock)
            gChartShowStock(boxText, kPeriodWords[gPeriod] + boxText);

        try {
            readBarRing(barFilePath(stockCode, gPeriod), ring);
        } catch (const rt::Failure& e) {
            if (e.number() != rt::ErrDamagedFile)
                throw;
            // A damaged header is never followed into the ring.
            rt::MsgBox(e.description(), rt::vbExclamation, code);
            ring.count = 0;
        }
    } catch (...) {
        clearBars(gBars);
        throw;
    }
    const int count = std::max(ring.count, 0);
    gBars[0] = ring.header;
    gBars[0].High = 0;
    gBars[0].Low = 0;
    gBars[0].Volume = 0;
    std::memcpy(static_cast<void*>(&gBars[1]), &ring.bars[1], size_t(count) * sizeof(BarRecord));
    clearBars(gBars, size_t(count) + 1);
    if (count < 1) {
        if (gChartSetPic2)
            gChartSetPic2();
        return;
    }
    BarRecord& range = gBars[0];
    for (int i = 1; i <= count; ++i)
        accumulate(range, ring.bars[size_t(i)], i == 1);
    gBarCount = int16_t(count);

    const bool overlay = ticked(gChartIndexOverlayTicked);
    static thread_local BarRing other;
    if (overlay) {
        readOrNone(barFilePath(QStringLiteral("0000"), gPeriod), other);
        matchIndexBars(gBars.data(), gBarCount, other, gIndexBars.data());
    }

    if (gPeriod == 2 || gPeriod == 3) {
        readOrNone(barFilePath(stockCode, 1), other);
        BarRecord live;
        if (buildLiveBar(other, gBars[size_t(gBarCount)], live)) {
            const bool shifted = gBarCount == gMaxBars;
            if (shifted)
                std::move(gBars.begin() + 2, gBars.end(), gBars.begin() + 1);
            else
                ++gBarCount;
            gBars[size_t(gBarCount)] = live;
            accumulate(range, live, false);
            if (overlay) {
                if (shifted)
                    std::move(gIndexBars.begin() + 2, gIndexBars.end(), gIndexBars.begin() + 1);
                readOrNone(barFilePath(QStringLiteral("0000"), 1), other);
                gIndexBars[size_t(gBarCount)] = other.count > 0 ? other.bars[size_t(other.count)] : BarRecord{};
            }
        }
    }

    DeriveSeries(ticked(gChartBollingerTicked));
}
