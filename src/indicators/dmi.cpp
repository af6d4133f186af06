#include "indicators/dmi.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ind {

Dmi dmi(BarSpan bars, int n) {
    const int count = bars.count;
    Dmi r{Series(count), Series(count), Series(count)};
    if (n < 1 || count < n + 2)
        return r;
    std::vector<float> up(size_t(count) + 1, 0), dn(size_t(count) + 1, 0), tr(size_t(count) + 1, 0),
        dx(size_t(count) + 1, 0);
    for (int j = 2; j <= count; ++j) {
        const BarRecord &b = bars[j], &p = bars[j - 1];
        const float u = b.High - p.High, d = p.Low - b.Low;
        up[size_t(j)] = u > 0 && u > d ? u : 0;
        dn[size_t(j)] = d > 0 && d > u ? d : 0;
        tr[size_t(j)] = std::max(b.High, p.Close) - std::min(b.Low, p.Close);
    }
    float su = 0, sd = 0, st = 0;
    for (int j = 2; j <= n + 1; ++j) {
        su += up[size_t(j)];
        sd += dn[size_t(j)];
        st += tr[size_t(j)];
    }
    float pu = su / float(n), pd = sd / float(n), pt = st / float(n);
    for (int j = n + 2; j <= count; ++j) {
        pu = (float(n - 1) * pu + up[size_t(j)]) / float(n);
        pd = (float(n - 1) * pd + dn[size_t(j)]) / float(n);
        pt = (float(n - 1) * pt + tr[size_t(j)]) / float(n);
        const float di1 = pt != 0 ? pu * 100 / pt : 0;
        const float di2 = pt != 0 ? pd * 100 / pt : 0;
        r.plusDI.set(j, di1);
        r.minusDI.set(j, di2);
        dx[size_t(j)] = di1 + di2 != 0 ? std::fabs(di1 - di2) * 100 / (di1 + di2) : 0;
    }
    if (count < 2 * n + 1)
        return r;
    float s = 0;
    for (int j = n + 2; j <= 2 * n + 1; ++j)
        s += dx[size_t(j)];
    float adx = s / float(n);
    r.adx.set(2 * n + 1, adx);
    for (int j = 2 * n + 2; j <= count; ++j) {
        adx = (float(n - 1) * adx + dx[size_t(j)]) / float(n);
        r.adx.set(j, adx);
    }
    return r;
}

Display dmiDisplay() {
    return {{{QStringLiteral("+DI"), 12}, {QStringLiteral("-DI"), 10}, {QStringLiteral("ADX"), 14}},
            {},
            ScaleRule::ZeroToTop};
}

} // namespace ind
