#include "indicators/institutional.h"

#include <algorithm>

namespace ind {

InstTotals institutionalTotals(BarSpan bars, int firstBar) {
    InstTotals t;
    const int count = std::max(bars.count, 0);
    for (int c = 1; c <= 4; ++c)
        t.total[c].assign(size_t(count) + 1, 0.0);
    double f = 0, tr = 0, dl = 0;
    for (int j = std::max(firstBar, 1); j <= count; ++j) {
        f += double(bars[j].ForeignNet);
        tr += double(bars[j].TrustNet);
        dl += double(bars[j].DealerNet);
        const double v[5] = {0, f, tr, dl, f + tr + dl};
        for (int c = 1; c <= 4; ++c) {
            t.total[c][size_t(j)] = v[c];
            t.low[c] = std::min(t.low[c], v[c]);
            t.high[c] = std::max(t.high[c], v[c]);
        }
    }
    return t;
}

} // namespace ind
