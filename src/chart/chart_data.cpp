#include "chart/chart_data.h"
#include "core/barfile.h"
#include "core/barload.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int16_t gCurStock = 0;
int16_t gChartType = 0;

namespace {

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

} // namespace

QString ChartData::code() const { return rt::rtrim(info.code()); }

QString ChartData::boxText() const { return info.code() + rt::rtrim(info.name()); }

QString ChartData::caption() const {
    static const QString kPeriodWords[4] = {QString(), QStringLiteral("日-"), QStringLiteral("週-"),
                                            QStringLiteral("月-")};
    return kPeriodWords[period >= 1 && period <= 3 ? period : 0] + boxText();
}

ChartData loadChartData(int16_t stock, int16_t period, const ChartOptions& options) {
    ChartData d;
    d.stock = stock;
    d.period = period >= 1 && period <= 3 ? period : int16_t(1);
    d.bollinger = options.bollinger;
    d.bars.resize(1);
    d.info = readStockInfo(stock);
    d.marginBase = float(d.info.MarginCeiling) / 100;
    d.turnoverBase = d.info.Capital * 100;
    const QString code = d.code();

    // The bars are read straight into the table the chart keeps.
    const QString path = barFilePath(code, d.period);
    BarRecord header;
    int count = 0;
    d.bars.resize(size_t(gMaxBars) + 1);
    try {
        int undated = 0;
        count = readBarTable(path, header, d.bars.data(), undated);
        // Its sound bars are drawn; the file is named all the same.
        if (undated > 0)
            d.damagedFile = rt::Failure::describe(rt::ErrDamagedFile, path);
    } catch (const rt::Failure& e) {
        if (e.number() != rt::ErrDamagedFile)
            throw;
        // A damaged header is never followed into the ring.
        d.damagedFile = e.description();
        header = BarRecord{};
        count = 0;
    }
    d.bars.resize(size_t(count) + 1);
    d.bars[0] = rangeRecord(header, d.bars.data() + 1, count);
    if (count < 1)
        return d;
    d.barCount = int16_t(count);

    static thread_local BarRing other;
    if (options.indexOverlay) {
        d.indexBars.resize(size_t(count) + 1);
        readOrNone(barFilePath(QStringLiteral("0000"), d.period), other);
        matchIndexBars(d.bars.data(), count, other, d.indexBars.data());
    }

    if (d.period == 2 || d.period == 3) {
        readOrNone(barFilePath(code, 1), other);
        BarRecord live;
        if (buildLiveBar(other, d.bars.back(), live)) {
            // A full table drops its oldest bar for the unfinished one.
            const bool shifted = d.barCount == gMaxBars;
            if (shifted)
                d.bars.erase(d.bars.begin() + 1);
            else
                ++d.barCount;
            d.bars.push_back(live);
            takeIntoRange(d.bars[0], live);
            if (options.indexOverlay) {
                if (shifted)
                    d.indexBars.erase(d.indexBars.begin() + 1);
                readOrNone(barFilePath(QStringLiteral("0000"), 1), other);
                d.indexBars.push_back(other.count > 0 ? other.bars[size_t(other.count)] : BarRecord{});
            }
        }
    }

    deriveSeries(d, options);
    return d;
}

void checkBars(ChartData& d) { d.checked = ind::checkedSpan(d.bars.data(), d.barCount); }

namespace {

// What a derivation reads besides the bars: the period's average periods
// and band settings and the options that change a series.
struct DerivationInputs {
    int16_t period = 0;
    bool bollinger = false, altMode = false;
    int16_t averages[10] = {};
    float band[2] = {};
    bool operator==(const DerivationInputs& o) const {
        return period == o.period && bollinger == o.bollinger && altMode == o.altMode &&
               std::memcmp(averages, o.averages, sizeof averages) == 0 && std::memcmp(band, o.band, sizeof band) == 0;
    }
};

// The last derivation: the bars its series read (after the style's rework,
// byte for byte) and the series. The chart loads the stock on screen again
// at every repaint of a new background, zoom or picture, and bars that read
// the same with the same settings give the same series, so they are copied
// rather than derived again. Nothing needs dropping: a changed bar file or
// setting no longer matches.
struct LastDerivation {
    bool valid = false;
    DerivationInputs inputs;
    ChartData derived; // bars 0..count and the series deriveSeries sets
};

LastDerivation& lastDerivation() {
    static LastDerivation last;
    return last;
}

// The series that deriveSeries sets, from one data into another holding
// the same bars.
void copySeries(const ChartData& from, ChartData& to, bool bollinger) {
    to.checked = from.checked.sameBarsIn(to.bars.data());
    to.pressure = from.pressure;
    to.support = from.support;
    std::copy(std::begin(from.maPeriods), std::end(from.maPeriods), to.maPeriods);
    if (!bollinger)
        std::copy(from.priceMA + 1, from.priceMA + 7, to.priceMA + 1);
    else
        to.band = from.band;
    std::copy(from.volumeMA + 1, from.volumeMA + 5, to.volumeMA + 1);
}

// The series that deriveSeries sets, from the bars checked in d.
void deriveAfresh(ChartData& d, const DerivationInputs& in) {
    ind::PressureSupport ps = ind::pressureSupport(d.span(), in.altMode);
    d.pressure = std::move(ps.pressure);
    d.support = std::move(ps.support);
    std::fill(std::begin(d.maPeriods), std::end(d.maPeriods), int16_t(0));
    const ind::Series closes = ind::closes(d.span());
    const ind::Series volumes = ind::volumes(d.span());
    int pricePeriods[6], volumePeriods[4];
    for (int k = 1; k <= 4; ++k)
        volumePeriods[k - 1] = in.averages[k + 5];
    const ind::AverageSet volumeAverages{&volumes, volumePeriods, 4, d.volumeMA + 1};
    if (!in.bollinger) {
        for (int k = 1; k <= 6; ++k) {
            d.maPeriods[k] = in.averages[k - 1];
            pricePeriods[k - 1] = in.averages[k - 1];
        }
        // The price and volume averages slide side by side.
        const ind::AverageSet both[2] = {{&closes, pricePeriods, 6, d.priceMA + 1}, volumeAverages};
        ind::movingAverages(both, 2);
    } else {
        const double days = rt::roundHalfEven(in.band[0]);
        const int period = std::isfinite(days) && std::fabs(days) < 32768 ? int(days) : 0;
        d.maPeriods[2] = int16_t(period);
        d.band = ind::bollingerBand(closes, period, in.band[1]);
        ind::movingAverages(&volumeAverages, 1);
    }
}

} // namespace

void deriveSeries(ChartData& d, const ChartOptions& options) {
    const int n = d.barCount;
    if (n < 1) {
        d.checked = {};
        return;
    }
    const int p = d.period;
    ind::rewriteStyleBars(d.bars.data(), n, options.chartType);
    d.bars[0].Close = d.bars[1].Close;
    d.bollinger = options.bollinger;

    DerivationInputs in;
    in.period = int16_t(p);
    in.bollinger = options.bollinger;
    in.altMode = options.altMode;
    std::memcpy(in.averages, gMAPeriods[p], sizeof in.averages);
    std::memcpy(in.band, gBollParams[p], sizeof in.band);
    LastDerivation& last = lastDerivation();
    if (last.valid && last.inputs == in && last.derived.bars.size() == size_t(n) + 1 &&
        std::memcmp(last.derived.bars.data() + 1, d.bars.data() + 1, size_t(n) * sizeof(BarRecord)) == 0) {
        copySeries(last.derived, d, in.bollinger);
        return;
    }

    checkBars(d);
    deriveAfresh(d, in);

    last.valid = false;
    last.inputs = in;
    last.derived.bars.assign(d.bars.begin(), d.bars.begin() + n + 1);
    copySeries(d, last.derived, in.bollinger);
    last.valid = true;
}

void LoadStockBars(QString& code, int16_t period, const ChartOptions& options, ChartData& into) {
    gCurStock = LookupStock(code);
    if (gCurStock == 0) {
        rt::MsgBox(noSuchStockNotice(code));
        return;
    }
    if (gCurStock < 0)
        return;
    // A repaint of the stock on screen (a new background, a zoom, another
    // picture) loads it again: its damaged file was already reported.
    const QString reported = into.damagedFile;
    into = ChartData{};
    into.stock = gCurStock;
    into = loadChartData(gCurStock, period, options);
    if (!into.damagedFile.isEmpty() && into.damagedFile != reported)
        rt::MsgBox(into.damagedFile, rt::vbExclamation, code);
}
