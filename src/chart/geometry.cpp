#include "chart/geometry.h"
#include "chart/skip.h"
#include "core/globals.h"
#include "core/sound_figures.h"
#include "runtime/format.h"
#include "runtime/number.h"

#include <algorithm>
#include <cmath>

namespace {
int32_t R32(double x) { return rt::toInt32(rt::roundHalfEven(x)); }
} // namespace

int16_t barsShownForLayout(int16_t barsShown) { return barsShown > 0 ? barsShown : int16_t(180); }

BarLayout barLayout(int32_t plotWidth, int16_t barsShown, int16_t barCount, double tpp) {
    const int16_t shown = barsShownForLayout(barsShown);
    BarLayout L;
    L.pitch = float(std::trunc(double(plotWidth) / shown));
    // Narrow slots still get a body of one pixel rather than a negative one
    // that would reach back over the neighbouring bars.
    const int onePixel = int(std::ceil(tpp));
    L.bodyWidth = int32_t(std::max<double>(L.pitch - 30, onePixel));
    L.bodyHalf = R32(L.bodyWidth / 2.0);
    L.firstBar = barCount > shown ? int16_t(barCount - shown + 1) : int16_t(1);
    return L;
}

int32_t slotLeft(int slot, float pitch) { return R32(double(float(slot) * pitch) + 1151); }

ScreenRange screenRange(const BarRecord* bars, int firstBar, int barCount, int16_t barsShown,
                        const BarRecord& rangeBar) {
    ScreenRange r;
    if (barsShownForLayout(barsShown) >= 480) {
        r.high = rangeBar.High;
        r.low = rangeBar.Low;
        r.volume = rangeBar.Volume;
        return r;
    }
    // Start from the first bar on screen that has a place: no fixed start
    // value can bound every market (the listed-market index trades in the
    // tens of thousands). A damaged bar is left out, so that it costs only
    // itself.
    bool prices = false;
    for (int i = std::max(firstBar, 1); i <= barCount; ++i) {
        const BarRecord& b = bars[i];
        // Packed fields are copied before std::max binds them.
        const float high = b.High, low = b.Low, volume = b.Volume;
        if (soundPrices(b)) {
            r.high = std::max(r.high, high);
            r.low = prices ? std::min(r.low, low) : low;
            prices = true;
        }
        if (soundFigure(volume))
            r.volume = std::max(r.volume, volume);
    }
    return r;
}

PriceScale priceScale(float high, float low) {
    PriceScale s;
    s.top = high;
    s.range = s.top - low;
    if (s.range == 0)
        s.range = 11;
    s.step = s.range / 11;
    s.scale = 2640 / s.range;
    return s;
}

int32_t priceY(float price, const PriceScale& s) { return R32(double((s.top - price) * s.scale) + 800); }

double priceYReal(float price, const PriceScale& s) { return rt::roundHalfEven(double((s.top - price) * s.scale) + 800); }

float volumeTop(float v) {
    if (v > 1500)
        return float((rt::roundHalfEven(double(v) / 1000) + 1) * 1000);
    return float(rt::roundHalfEven((double(v) - 1) / 50) * 50 + 50);
}

int32_t volumeHeight(float volume, float volStep) { return R32(double(volume) * 240 / volStep); }

std::vector<QString> priceLabels(const PriceScale& s) {
    std::vector<QString> v;
    for (int i = 0; i <= 11; ++i)
        v.push_back(rt::Format(s.top - s.step * float(i), u"####0.00"));
    return v;
}

std::vector<QString> volumeLabels(float volTop, float volStep) {
    std::vector<QString> v;
    for (int i = 0; i <= 4; ++i)
        v.push_back(rt::Format(volTop - volStep * float(i), u"########"));
    return v;
}

Candle candle(const BarRecord& b, int slot, const BarLayout& L, const PriceScale& s, float volStep) {
    Candle c;
    c.x1 = slotLeft(slot, L.pitch);
    c.xm = c.x1 + L.bodyHalf;
    c.x2 = c.x1 + L.bodyWidth;
    // The prices and the volume each have their place or are missing alone:
    // a damaged figure, or one too far off the scale for a position.
    if (soundPrices(b)) {
        skipFailing([&] {
            const int32_t yO = priceY(b.Open, s), yC = priceY(b.Close, s), yH = priceY(b.High, s),
                          yL = priceY(b.Low, s);
            c.yO = yO;
            c.yC = yC;
            c.yH = yH;
            c.yL = yL;
            c.rising = yC < yO;
            c.priced = true;
        });
    }
    if (soundFigure(b.Volume)) {
        skipFailing([&] {
            c.volumeTop = 4810 - volumeHeight(b.Volume, volStep);
            c.hasVolume = true;
        });
    }
    return c;
}

std::vector<DateMark> dateMarks(const BarRecord* bars, int firstBar, int barCount, int period) {
    std::vector<DateMark> marks;
    int last = 0;
    for (int i = std::max(firstBar, 1), k = 0; i <= barCount; ++i, ++k) {
        // A bar of no date (a month 13) marks nothing; the next dated bar
        // of the same month starts none either.
        if (!bars[i].holdsDate())
            continue;
        const int v = period == 1 ? bars[i].Month : bars[i].Year;
        if (v != last) {
            marks.push_back({k, QString::number(v)});
            last = v;
        }
    }
    return marks;
}

std::vector<CellText> priceLegend(bool bollinger, int p, const ColorScheme& colours) {
    std::vector<CellText> t;
    const QString title = bollinger ? QStringLiteral("布林:") : QStringLiteral("均價:");
    if (!bollinger) {
        for (int k = 0; k <= 5; ++k)
            t.push_back({float(8 + k), 1, gMAColors[k], rt::Format(gMAPeriods[p][k], u"#:")});
    } else {
        t.push_back({8, 1, gMAColors[0], QStringLiteral("上:")});
        t.push_back({9, 1, gMAColors[1], rt::Format(gBollParams[p][0], u"#:")});
        t.push_back({10, 1, gMAColors[2], QStringLiteral("下:")});
        t.push_back({11, 1, gMAColors[4], QStringLiteral("標準差: ") + rt::SingleText(gBollParams[p][1])});
    }
    for (int k = 6; k <= 9; ++k)
        t.push_back({float(k + 9), 1, gMAColors[k], rt::Format(gMAPeriods[p][k], u"#:")});
    t.push_back({5, 1, colours.chart[2], QStringLiteral("壓:")});
    t.push_back({6, 1, colours.chart[1], QStringLiteral("撐:")});
    t.push_back({7, 1, colours.chart[3], title});
    t.push_back({14, 1, colours.chart[3], QStringLiteral("均量:")});
    t.push_back({3, 1, colours.chart[3], QStringLiteral("股本:")});
    return t;
}
