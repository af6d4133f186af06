/*
 * Draws the parabolic SAR of the current period as circles on the price area and hands the
 * computed walk back to the caller.
 */
#include "chart/sar.h"
#include "chart/geometry.h"
#include "core/globals.h"
#include "indicators/sar.h"
#include "runtime/number.h"

#include <cmath>

int sarPeriod(int16_t period) {
    const int p = period >= 1 && period <= 3 ? period : 1;
    const double n = rt::roundHalfEven(gSarParams[p][2]);
    // A setting that is not finite or lies outside the 16-bit range reads as 0, which DrawSAR
    // refuses.
    return std::isfinite(n) && std::fabs(n) < 32768 ? int(n) : 0;
}

std::optional<ind::Sar> DrawSAR(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const int n = sarPeriod(d.period);
    // A negative period has no window to measure; it is refused like 0.
    if (n < 1 || n >= d.barCount)
        return std::nullopt;
    const int p = d.period >= 1 && d.period <= 3 ? d.period : 1;
    const ind::Sar s = ind::parabolicSar(d.span(), f.layout.firstBar, n, gSarParams[p][0], gSarParams[p][1]);
    const rt::ColorRef colour = rt::QBColor(9);
    for (int j = s.level.first(); j <= d.barCount; ++j) {
        const int k = j - f.layout.firstBar;
        // k counts slots from the first bar on screen; x is the slot's left edge at 1151 plus half
        // a body, rounded.
        const double x = rt::roundHalfEven(double(float(k) * f.layout.pitch) + 1151 + f.layout.bodyHalf);
        const double y = priceYReal(s.level[j], f.price);
        // Circles outside 736..3600 are left out, but the walk is still returned.
        if (y >= 736 && y < 3600)
            g.Circle(x, y, 20, colour);
    }
    return s;
}
