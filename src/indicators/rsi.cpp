#include "indicators/rsi.h"

#include <algorithm>
#include <cmath>

namespace ind {

Series rsi(BarSpan bars, int n) {
    Series out(bars.count);
    if (n < 1 || bars.count < n + 2)
        return out;
    float up = 0, dn = 0;
    for (int j = 2; j <= n + 1; ++j) {
        const float d = bars[j].Close - bars[j - 1].Close;
        if (d > 0)
            up += d;
        else
            dn += d;
    }
    up = up / float(n);
    dn = dn / float(n);
    for (int j = n + 2; j <= bars.count; ++j) {
        const float d = bars[j].Close - bars[j - 1].Close;
        up = (up * float(n - 1) + std::max(d, 0.0f)) / float(n);
        dn = (dn * float(n - 1) + std::min(d, 0.0f)) / float(n);
        float s = std::fabs(dn) + up;
        if (s == 0)
            s = 1;
        out.set(j, up / s * 100);
    }
    return out;
}

Display rsiDisplay(int n1, int n2) {
    return {{{QStringLiteral("RSI%1").arg(n1), 13}, {QStringLiteral("RSI%1").arg(n2), 14}},
            {20, 40, 60, 80},
            ScaleRule::Percent};
}

} // namespace ind
