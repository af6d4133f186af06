#include "indicators/institutional.h"

#include <algorithm>

namespace ind {

InstTotals institutionalTotals(BarSpan bars, int firstBar) {
    InstTotals t;
    const int count = std::max(bars.count, 0);
    for (int c = 1; c <= 4; ++c)
        t.total[c].assign(size_t(count) + 1, 0.0);
    double *foreign = t.total[InstForeign].data(), *trust = t.total[InstTrust].data(),
           *dealer = t.total[InstDealer].data(), *all = t.total[InstAll].data();
    double f = 0, tr = 0, dl = 0;
    // The extremes in locals, so that their eight comparisons a bar overlap.
    double loF = 0, loT = 0, loD = 0, loA = 0, hiF = 0, hiT = 0, hiD = 0, hiA = 0;
    for (int j = std::max(firstBar, 1); j <= count; ++j) {
        f += double(bars[j].ForeignNet);
        tr += double(bars[j].TrustNet);
        dl += double(bars[j].DealerNet);
        const double a = f + tr + dl;
        foreign[j] = f;
        trust[j] = tr;
        dealer[j] = dl;
        all[j] = a;
        loF = std::min(loF, f);
        loT = std::min(loT, tr);
        loD = std::min(loD, dl);
        loA = std::min(loA, a);
        hiF = std::max(hiF, f);
        hiT = std::max(hiT, tr);
        hiD = std::max(hiD, dl);
        hiA = std::max(hiA, a);
    }
    t.low[InstForeign] = loF;
    t.low[InstTrust] = loT;
    t.low[InstDealer] = loD;
    t.low[InstAll] = loA;
    t.high[InstForeign] = hiF;
    t.high[InstTrust] = hiT;
    t.high[InstDealer] = hiD;
    t.high[InstAll] = hiA;
    return t;
}

} // namespace ind
