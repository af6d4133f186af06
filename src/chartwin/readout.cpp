#include "chartwin/readout.h"
#include "chart/colors.h"
#include "chart/overlays.h"
#include "chart/subpanels.h"
#include "core/sound_figures.h"
#include "core/tick.h"
#include "panels/pictures.h"
#include "runtime/dates.h"
#include "runtime/format.h"
#include "runtime/number.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace {

const QString kDayNames[7] = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                              QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
constexpr char16_t kGrouped[] = u"###,###,###";

QString fmt(double v, const QString& pattern) { return rt::Format(v, pattern); }
QString fmt(double v, QStringView pattern) { return rt::Format(v, pattern); }

// A colour rule reads the figure back as shown.
double shown(const Figure& f) { return f.text ? rt::Val(*f.text) : 0; }

// A figure taken from figures of a bar the chart leaves out
// (core/sound_figures.h) could not be formed: it reads as a dash, never as
// the number an endless or huge input makes of it.
bool sound(std::initializer_list<float> inputs) { return std::all_of(inputs.begin(), inputs.end(), soundFigure); }

// A percentage of a base, "-" when there is no base.
QString percentOf(float value, double base) {
    if (!(base > 0) || !soundFigure(value))
        return kMissingFigure;
    return fmt(value / base, u"##0.00") + QLatin1Char('%');
}

// The price in hundredths, as the limits are kept. A figure past any price
// (a damaged bar) stays at the end of the range on its side; no number at
// all counts as 0.
int64_t hundredths(float price) {
    const double h = double(price) * 100.0;
    if (std::fabs(h) < 9e18)
        return int64_t(std::llround(h));
    return std::isnan(h) ? 0 : h > 0 ? INT64_MAX : INT64_MIN;
}

// A legend value: blank where the bar has none yet, a dash where it could
// not be formed.
QString twoDecimals(const ChartData& d, const ind::Series& s, int bar) { return legendFigure(d, s, bar, u"0.00"); }

} // namespace

ReadoutContext chartReadoutContext(const ChartData& d, const QString& instFormat) {
    ReadoutContext c;
    c.data = &d;
    c.period = gPeriod;
    c.code = gCurCode;
    c.instFormat = instFormat;
    c.priceFormat = gPanelText[6];
    c.volumeFormat = gPanelText[0];
    for (int i = 0; i < 5; ++i)
        c.panelFormats[size_t(i)] = gPanelText[i + 1];
    c.holdPeriod = gMAPeriods[gPeriod >= 1 && gPeriod <= 3 ? gPeriod : 1][0];
    c.panelType = gPanelType;
    c.panelSeries = gIndVal;
    c.instSeries = gInstSeries;
    return c;
}

QString rocDateDigits(const BarRecord& b) {
    // A damaged day or month byte (a day 127, a month 13) is no date to show.
    if (!b.holdsDate())
        return kMissingFigure;
    return rt::Format(b.Year, u"#") + rt::Format(b.Month, u"00") + rt::Format(b.Day, u"00");
}

int cursorBarAt(float x, const ChartFrame& f, int barCount) {
    if (barCount < 1 || !(f.layout.pitch > 0))
        return 0;
    const double k = rt::roundHalfEven((double(x) - 1151 - f.layout.bodyHalf) / f.layout.pitch);
    const double bar = std::max(1.0, k + f.layout.firstBar);
    return bar > barCount ? barCount + 1 : int(bar);
}

Readout computeReadout(const ReadoutContext& c, int bar) {
    const ChartData& d = *c.data;
    Readout r;
    r.bar = bar;
    r.hasPrevious = bar >= 2;
    BarRecord cur = d.bars[size_t(bar)];
    BarRecord prev = r.hasPrevious ? d.bars[size_t(bar - 1)] : BarRecord{};
    // The indexes keep their balances in other units.
    if (c.code == QLatin1String("0000") || c.code == QLatin1String("00001")) {
        for (BarRecord* b : {&cur, &prev}) {
            b->MarginBal *= 1000;
            b->ShortBal *= 100;
        }
    }

    // Date and weekday.
    r.date = rocDateDigits(cur);
    // A bar of no date has no weekday either: its "-" stands alone.
    r.dateAndDay = r.date;
    if (cur.holdsDate())
        r.dateAndDay += QStringLiteral(", ") + kDayNames[rt::weekday(QDate(cur.Year + 1911, cur.Month, cur.Day)) - 1];

    // Limits, daily charts only.
    if (r.hasPrevious && c.period == 1) {
        const PriceLimits l = priceLimits(prev.Close);
        r.limitUp = l.up;
        r.limitDown = l.down;
    }

    // Prices and the close's marker. Without a previous bar nothing is
    // compared: the prices stand in the text colour and the marker is blank.
    // So it is for a price that is no number, or a previous close that is
    // none (a damaged record): the chart has no such figure.
    const float values[4] = {cur.Open, cur.High, cur.Low, cur.Close};
    const bool comparable = r.hasPrevious && !std::isnan(prev.Close);
    const int64_t p = hundredths(prev.Close);
    for (int i = 0; i < 4; ++i) {
        StripPrice& s = r.prices[size_t(i)];
        s.text = fmt(values[i], c.priceFormat);
        if (!comparable || std::isnan(values[i]))
            continue;
        const int64_t v = hundredths(values[i]);
        if (v == p) {
            s.tone = Tone::Flat;
        } else if (r.limitUp && v == r.limitUp) {
            s.tone = Tone::Flat;
            s.mark = Mark::LimitUp;
        } else if (r.limitDown && v == r.limitDown) {
            s.tone = Tone::Flat;
            s.mark = Mark::LimitDown;
        } else {
            s.tone = v > p ? Tone::Rising : Tone::Falling;
        }
    }
    r.volume = fmt(cur.Volume, c.volumeFormat);
    if (comparable && !std::isnan(cur.Close)) {
        const int64_t v = hundredths(cur.Close);
        if (v == p) {
            r.marker = QStringLiteral("平");
            r.markerTone = Tone::Flat;
        } else if (r.limitUp && v == r.limitUp) {
            r.marker = QStringLiteral("▲");
            r.markerTone = Tone::Rising;
        } else if (r.limitDown && v == r.limitDown) {
            r.marker = QStringLiteral("▼");
            r.markerTone = Tone::Falling;
        } else if (v > p) {
            r.marker = QStringLiteral("△");
            r.markerTone = Tone::Rising;
        } else {
            r.marker = QStringLiteral("▽");
            r.markerTone = Tone::Falling;
        }
    }
    if (r.hasPrevious && !sound({cur.Close, prev.Close})) {
        r.change = r.ratio = kMissingFigure;
    } else if (r.hasPrevious) {
        const double change = double(cur.Close) - double(prev.Close);
        r.change = fmt(std::fabs(change), u"###0.00");
        r.ratio = prev.Close != 0 ? fmt(change / double(prev.Close), u"###0.00 %") : QString();
    }

    // The mean of the n - 1 newest closes up to the bar.
    const int n = c.holdPeriod;
    if (n >= 2 && bar > n - 2) {
        double sum = 0;
        bool formed = true;
        for (int k = bar - n + 2; k <= bar; ++k) {
            sum += d.bars[size_t(k)].Close;
            formed = formed && soundFigure(d.bars[size_t(k)].Close);
        }
        r.holdAverage.text = formed ? fmt(sum / (n - 1), u"#####.##") : kMissingFigure;
    } else if (n >= 2) {
        r.holdAverage.text = fmt(0, u"#####.##");
    }

    // Side panel.
    auto& s = r.side;
    const auto signTone = [](const Figure& f, bool risingIsRed) {
        const bool up = shown(f) > 0;
        return up == risingIsRed ? Tone::Red : Tone::Green;
    };
    s[0].text = fmt(cur.MarginBal, kGrouped);
    s[1].text = percentOf(cur.MarginBal, d.marginBase);
    s[3].text = fmt(cur.ShortBal, kGrouped);
    s[4].text = percentOf(cur.ShortBal, d.marginBase);
    s[6].text = fmt(cur.ForeignHold, kGrouped);
    s[7].text = fmt(cur.ForeignPct, u"##0.00") + QLatin1Char('%');
    // The change of a balance from the bar before.
    const auto change = [](float now, float before) {
        return sound({now, before}) ? fmt(double(now) - before, kGrouped) : kMissingFigure;
    };
    if (r.hasPrevious) {
        s[2].text = change(cur.MarginBal, prev.MarginBal);
        s[2].tone = signTone(s[2], true);
        s[5].text = change(cur.ShortBal, prev.ShortBal);
        s[5].tone = signTone(s[5], false);
        s[8].text = change(cur.ForeignHold, prev.ForeignHold);
        s[8].tone = signTone(s[8], true);
    } else {
        s[2].text = s[5].text = s[8].text = QString();
    }
    // No balance, no share of it; a balance the bar holds no figure of is
    // not a 0 balance.
    if (shown(s[0]) == 0 && soundFigure(cur.MarginBal))
        s[1].text = s[2].text = QString();
    if (shown(s[3]) == 0 && soundFigure(cur.ShortBal))
        s[4].text = s[5].text = QString();
    if (shown(s[6]) == 0 && soundFigure(cur.ForeignHold))
        s[7].text = QString();
    const double instSum = double(cur.ForeignNet) + cur.DealerNet + cur.TrustNet;
    const bool instFormed = sound({cur.ForeignNet, cur.DealerNet, cur.TrustNet});
    s[9].text = instFormed ? fmt(instSum, c.instFormat) : kMissingFigure;
    s[9].tone = instSum > 0 ? Tone::Red : Tone::Green;
    s[10].text = fmt(cur.DayTradeVol, kGrouped);
    s[11].text = percentOf(cur.Volume, d.turnoverBase);
    const float nets[3] = {cur.DealerNet, cur.TrustNet, cur.ForeignNet};
    for (int i = 0; i < 3; ++i) {
        Figure& f = s[size_t(12 + i)];
        f.text = fmt(nets[i], c.instFormat);
        f.tone = signTone(f, true);
    }
    if (instFormed && instSum == 0)
        s[15].text = QString();
    else if (!instFormed || !soundFigure(cur.Volume))
        s[15].text = kMissingFigure;
    else if (cur.Volume != 0)
        s[15].text = fmt(std::fabs(instSum) / cur.Volume, u"##0.00%");
    if (c.instSeries)
        for (int row = 1; row <= 4; ++row)
            s[size_t(16 + row)].text = fmt(c.instSeries[row][bar], c.instFormat);

    // Legend column.
    r.pressure = twoDecimals(d, d.pressure, bar);
    r.support = twoDecimals(d, d.support, bar);
    if (d.bollinger) {
        r.priceAverages[0] = twoDecimals(d, d.band.upper, bar);
        r.priceAverages[1] = twoDecimals(d, d.band.middle, bar);
        r.priceAverages[2] = twoDecimals(d, d.band.lower, bar);
    } else {
        for (int k = 1; k <= 6; ++k)
            r.priceAverages[size_t(k - 1)] = twoDecimals(d, d.priceMA[k], bar);
    }
    for (int k = 1; k <= 4; ++k)
        r.volumeAverages[size_t(k - 1)] = legendFigure(d, d.volumeMA[k], bar, u"0");
    if (c.panelSeries) {
        static constexpr int rows[5] = {11, 12, 8, 9, 10};
        for (int i = 0; i < 5; ++i) {
            // Seven blanks hide a value.
            const QString& pattern = c.panelFormats[size_t(i)];
            const float v = c.panelSeries[rows[i]][bar];
            if (pattern.trimmed().isEmpty())
                r.panelRows[size_t(i)].text = QString();
            else
                r.panelRows[size_t(i)].text = std::isfinite(v) ? fmt(v, pattern) : kMissingFigure;
        }
        r.macd = c.panelType == 6 && bar >= 2;
        if (r.macd) {
            static const QString up[2] = {QStringLiteral("▲ "), QStringLiteral("↑ ")};
            static const QString down[2] = {QStringLiteral("▼ "), QStringLiteral("↓ ")};
            const int lines[2] = {8, 10};
            for (int i = 0; i < 2; ++i) {
                const double delta = double(c.panelSeries[lines[i]][bar]) - c.panelSeries[lines[i]][bar - 1];
                Figure& f = r.macdDeltas[size_t(i)];
                f.text = std::isfinite(delta) ? (delta > 0 ? up[i] : down[i]) + fmt(std::fabs(delta), u"0.#0")
                                              : kMissingFigure;
                f.tone = delta > 0 ? Tone::Rising : Tone::Falling;
            }
        }
    }
    return r;
}
