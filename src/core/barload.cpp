#include "core/barload.h"
#include "core/barfile.h"
#include "core/sound_figures.h"
#include "runtime/error.h"

#include <QFile>
#include <algorithm>
#include <limits>

namespace {

// BarRecord::holdsDate with its common case decided here: a day up to the
// 28th of a month is a date of every year. Every bar of a load is asked.
inline bool holdsDateQuick(const BarRecord& b) {
    return (b.Year >= 1 && unsigned(b.Month - 1) < 12u && unsigned(b.Day - 1) < 28u) || b.holdsDate();
}

} // namespace

int readBarTable(const QString& path, BarRecord& header, BarRecord* table, int& undated) {
    header = BarRecord{};
    undated = 0;
    const std::optional<BarFileHeader> h =
        BarFile(path).readWhole(header, table + 1, gMaxBars, BarFile::UndatedBars::PassedOver);
    // A missing file holds no bars; looking at it never creates it.
    const int count = h ? h->count : 0;
    for (int i = 1; i <= count; ++i)
        if (!holdsDateQuick(table[i])) {
            makeMissingBar(table[i]);
            ++undated;
        }
    return count;
}

void readBarRing(const QString& path, BarRing& ring) {
    ring.count = 0;
    ring.count = readBarTable(path, ring.header, ring.bars.data(), ring.undated);
    std::fill(ring.bars.begin() + ring.count + 1, ring.bars.end(), BarRecord{});
}

void makeMissingBar(BarRecord& bar) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (float BarRecord::*f : {&BarRecord::Close, &BarRecord::Open, &BarRecord::High, &BarRecord::Low,
                                &BarRecord::Volume, &BarRecord::Trades, &BarRecord::MarginBal, &BarRecord::ShortBal,
                                &BarRecord::ForeignHold, &BarRecord::ForeignPct, &BarRecord::DealerNet,
                                &BarRecord::TrustNet, &BarRecord::DayTradeVol, &BarRecord::ForeignNet})
        bar.*f = none;
}

bool buildLiveBar(const BarRing& daily, const BarRecord& last, BarRecord& live) {
    if (!last.holdsDate())
        return false;
    int n = daily.count;
    while (n >= 1 && !daily.bars[size_t(n)].holdsDate())
        --n;
    if (n < 1)
        return false;
    live = daily.bars[size_t(n)];
    // Whole dates are compared: a daily bar of the same month and day a year
    // earlier is not part of the stored week or month.
    if (live.key() <= last.key())
        return false;
    while (--n >= 1) {
        const BarRecord& d = daily.bars[size_t(n)];
        if (!d.holdsDate())
            continue;
        if (d.key() <= last.key())
            break;
        mergeEarlierDay(live, d);
    }
    return true;
}

BarRecord rangeRecord(const BarRecord& header, const BarRecord* bars, int count) {
    // The first bar with sound figures sets the start; a damaged one has no
    // place in the range. Kept in locals: the record is packed.
    float high = 0, low = 30000, volume = 0;
    bool prices = false, volumes = false;
    for (int i = 0; i < count; ++i) {
        const BarRecord& b = bars[i];
        const float h = b.High, l = b.Low, v = b.Volume;
        const bool sound = soundPrices(b);
        if (sound) {
            if (!prices || h > high)
                high = h;
            if (!prices || l < low)
                low = l;
            prices = true;
        }
        if (soundFigure(v)) {
            if (!volumes || v > volume)
                volume = v;
            volumes = true;
        }
    }
    BarRecord range = header;
    range.High = high;
    range.Low = low;
    range.Volume = volume;
    return range;
}

void takeIntoRange(BarRecord& range, const BarRecord& bar) {
    // The record is packed: its fields are copied, never bound to references.
    const float high = bar.High, low = bar.Low, volume = bar.Volume;
    if (soundPrices(bar)) {
        if (high > range.High)
            range.High = high;
        if (low < range.Low)
            range.Low = low;
    }
    if (soundFigure(volume) && volume > range.Volume)
        range.Volume = volume;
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
        if (!bars[i].holdsDate()) {
            out[i] = BarRecord{};
            continue;
        }
        while (m >= 1 && (index.bars[size_t(m)].key() > key || !index.bars[size_t(m)].holdsDate()))
            --m;
        if (m >= 1 && index.bars[size_t(m)].key() == key)
            out[i] = index.bars[size_t(m)];
        else
            out[i] = BarRecord{};
    }
}
