#include "chart/price_redraw.h"
#include "chart/geometry.h"
#include "chart/overlays.h"
#include "chart/skip.h"
#include "core/globals.h"
#include "core/sound_figures.h"

namespace {

// Runs a step: on its own when steps are skipped, else passing failures on.
template <typename F>
void step(bool skip, F&& f) {
    if (skip)
        skipFailing(f);
    else
        f();
}

double barX(int slot, const BarLayout& L) { return slotLeft(slot, L.pitch) + L.bodyHalf; }

// The price averages (or the band's lines) in black: on a black background
// they vanish, on a white one they turn black.
void blackAverages(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const int p = d.period >= 1 && d.period <= 3 ? d.period : 1;
    const rt::ColorRef black = rt::QBColor(0);
    auto priceAt = [&](float v) { return priceYReal(v, f.price); };
    auto belowTop = [](double y) { return y > 710; };
    if (d.bollinger) {
        for (const ind::Series* s : {&d.band.upper, &d.band.middle, &d.band.lower})
            drawSeriesLine(g, *s, f.layout.firstBar, d.barCount, f.layout, black, priceAt, belowTop);
        return;
    }
    for (int k = 1; k <= 6; ++k)
        if (gMAPeriods[p][k - 1] >= 1)
            drawSeriesLine(g, d.priceMA[k], f.layout.firstBar, d.barCount, f.layout, black, priceAt, belowTop);
}

// The bars on screen as candles with light grey wicks, and with `volumes`
// their volume boxes as outlines. With `skip` a bar that cannot be drawn is
// left out; else it ends the candles and passes its failure on.
void plainCandles(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, bool volumes, bool skip) {
    const rt::ColorRef wick = rt::QBColor(7);
    for (int i = f.layout.firstBar, n = 0; i <= d.barCount; ++i, ++n) {
        step(skip, [&] {
            const BarRecord& b = d.bars[size_t(i)];
            const Candle c = candle(b, n, f.layout, f.price, f.volStep);
            if (!c.priced) {
                if (!soundPrices(b))
                    return; // a damaged bar is missing, the others are redrawn
                // Sound prices too far off the scale for a position: the step
                // fails as their conversion does.
                for (const float p : {float(b.Open), float(b.High), float(b.Low), float(b.Close)})
                    priceY(p, f.price);
                return;
            }
            const rt::ColorRef colour = c.rising ? f.colours.chart[1] : f.colours.chart[2];
            g.Line(c.xm, c.yH, c.xm, c.yC, wick);
            g.Line(c.xm, c.yO, c.xm, c.yL, wick);
            g.BoxFill(c.x1, c.yO, c.x2, c.yC, colour);
            if (volumes && c.hasVolume)
                g.Box(c.x1, 4810, c.x2, c.volumeTop, colour);
        });
    }
}

// A level line over the bars on screen. `plotted(j)` is the level drawn at
// bar j; the line starts at the first bar whose own level is above 0 and
// whose plotted y lies below the top of the price area, that point set
// alone in `startColour`; every later bar is joined to the one before.
template <typename Plotted>
void levelLine(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, const ind::Series& own,
               Plotted plotted, rt::ColorRef startColour, rt::ColorRef lineColour) {
    bool started = false;
    double px = 0, py = 0;
    for (int j = f.layout.firstBar, n = 0; j <= d.barCount; ++j, ++n) {
        const double x = barX(n, f.layout);
        const double y = priceYReal(plotted(j), f.price);
        if (!started) {
            if (!(own.valueOr(j, 0) > 0) || !(y > 710))
                continue;
            started = true;
            g.PSet(x, y, startColour);
        } else {
            g.Line(px, py, x, y, lineColour);
        }
        px = x;
        py = y;
    }
}

} // namespace

std::optional<ind::PressureSupport> RedrawPressureSupport(rt::TwipsCanvas& g, const ChartData& d,
                                                          const ChartFrame& f, PressureLevels levels) {
    const bool fromRange = levels == PressureLevels::RangeThirds;
    if (fromRange && d.barCount < kRangeThirdsMinBars)
        return std::nullopt;
    g.DrawStyle = 0;
    g.DrawWidth = 1;
    step(fromRange, [&] { blackAverages(g, d, f); });
    step(fromRange, [&] { plainCandles(g, d, f, fromRange, fromRange); });

    if (!fromRange) {
        // Each bar shows the level of the bar before it; the first bar,
        // having none before it, shows its own.
        const ind::Series* rows[2] = {&d.pressure, &d.support};
        const int colours[2] = {10, 13};
        for (int r = 0; r < 2; ++r) {
            const ind::Series& s = *rows[r];
            const rt::ColorRef colour = rt::QBColor(colours[r]);
            levelLine(g, d, f, s, [&](int j) { return s.valueOr(j > 1 ? j - 1 : 1, 0); }, colour, colour);
        }
        return ind::PressureSupport{d.pressure, d.support};
    }

    ind::PressureSupport thirds = ind::rangeThirds(d.span());
    const rt::ColorRef line = rt::RGB(76, 255, 194);
    for (const ind::Series* s : {&thirds.pressure, &thirds.support})
        skipFailing([&] {
            levelLine(g, d, f, *s, [&](int j) { return s->valueOr(j, 0); }, rt::QBColor(7), line);
        });
    return thirds;
}
