#include "indicators/institutional.h"
#include "indicators/sound_bars.h"

#include <algorithm>
#include <limits>

namespace ind {

namespace {

// The totals over bars firstBar..count; `tested`: the span may hold a net
// figure that is not sound, so each is tested.
template <bool tested>
void addUp(BarSpan bars, int firstBar, InstTotals& t) {
    const int count = std::max(bars.count(), 0);
    double *foreign = t.total[InstForeign].data(), *trust = t.total[InstTrust].data(),
           *dealer = t.total[InstDealer].data(), *all = t.total[InstAll].data();
    double f = 0, tr = 0, dl = 0;
    // The extremes in locals, so that their eight comparisons a bar overlap.
    double loF = 0, loT = 0, loD = 0, loA = 0, hiF = 0, hiT = 0, hiD = 0, hiA = 0;
    // A net figure that is not sound is passed over: its total and that of
    // all three have no value on its bar, and the totals go on from the bar
    // before.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    for (int j = std::max(firstBar, 1); j <= count; ++j) {
        const float fn = bars[j].ForeignNet, tn = bars[j].TrustNet, dn = bars[j].DealerNet;
        const bool fs = !tested || soundFigure(fn), ts = !tested || soundFigure(tn),
                   ds = !tested || soundFigure(dn), whole = fs && ts && ds;
        f = fs ? f + double(fn) : f;
        tr = ts ? tr + double(tn) : tr;
        dl = ds ? dl + double(dn) : dl;
        const double a = f + tr + dl;
        foreign[j] = fs ? f : kNone;
        trust[j] = ts ? tr : kNone;
        dealer[j] = ds ? dl : kNone;
        all[j] = whole ? a : kNone;
        loF = std::min(loF, f);
        loT = std::min(loT, tr);
        loD = std::min(loD, dl);
        loA = whole ? std::min(loA, a) : loA;
        hiF = std::max(hiF, f);
        hiT = std::max(hiT, tr);
        hiD = std::max(hiD, dl);
        hiA = whole ? std::max(hiA, a) : hiA;
    }
    t.low[InstForeign] = loF;
    t.low[InstTrust] = loT;
    t.low[InstDealer] = loD;
    t.low[InstAll] = loA;
    t.high[InstForeign] = hiF;
    t.high[InstTrust] = hiT;
    t.high[InstDealer] = hiD;
    t.high[InstAll] = hiA;
}

} // namespace

InstTotals institutionalTotals(BarSpan bars, int firstBar) {
    InstTotals t;
    const int count = std::max(bars.count(), 0);
    for (int c = 1; c <= 4; ++c)
        t.total[c].assign(size_t(count) + 1, 0.0);
    if (SoundCheck{kForeignNetFigure | kTrustNetFigure | kDealerNetFigure}.passesAll(bars))
        addUp<false>(bars, firstBar, t);
    else
        addUp<true>(bars, firstBar, t);
    return t;
}

} // namespace ind
