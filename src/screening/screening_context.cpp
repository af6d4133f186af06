/*
 * Fills a PeriodSettings row from the program's global period tables, and clears a stock's
 * ScreenValues back to "not computed" before the next stock is tested, with the large DMI tables
 * cleared only on request.
 */
#include "screening/screening_context.h"

#include "core/globals.h"

#include <algorithm>

namespace screening {

PeriodSettings PeriodSettings::fromSettings(int period) {
    PeriodSettings s;
    // A period outside 1..3 is pulled to the nearest end, so 0 reads the day row and 5 the month
    // row.
    const int p = std::clamp(period, 1, 3);
    std::copy(std::begin(gMAPeriods[p]), std::end(gMAPeriods[p]), s.ma.begin());
    std::copy(std::begin(gOscPeriods[p]), std::end(gOscPeriods[p]), s.osc.begin());
    std::copy(std::begin(gMacdPeriods[p]), std::end(gMacdPeriods[p]), s.macd.begin());
    std::copy(std::begin(gMomPeriods[p]), std::end(gMomPeriods[p]), s.mom.begin());
    return s;
}

void ScreenValues::reset(bool dmiTables) {
    ma.fill(std::nullopt);
    maPrev.fill(std::nullopt);
    rsi.fill(std::nullopt);
    rsiPrev.fill(std::nullopt);
    rsiDiff.reset();
    k.reset(), d.reset(), kPrev.reset(), dPrev.reset(), kMinusD.reset(), j.reset();
    biasMa.fill(std::nullopt);
    dif.reset(), difPrev.reset(), sig.reset(), sigPrev.reset();
    hist.reset(), histPrev.reset(), histPrev2.reset();
    if (dmiTables) {
        plusDI.clear();
        minusDI.clear();
        adx.clear();
    }
}

} // namespace screening
