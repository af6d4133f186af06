#include "indicators/series.h"

namespace ind {

Series::Series(int count) {
    // Most series are built on every repaint: the storage is not zeroed
    // first, and a plain loop here becomes wide stores, where the vector's
    // own fill stores one value at a time.
    v_.resize(size_t(count < 0 ? 0 : count) + 1);
    for (float& x : v_)
        x = kNone;
}

int Series::first() const {
    for (int i = 1; i <= count(); ++i)
        if (has(i))
            return i;
    return count() + 1;
}

Series closes(BarSpan bars) {
    Series s(bars.count);
    for (int i = 1; i <= bars.count; ++i)
        s.set(i, bars[i].Close);
    return s;
}

Series volumes(BarSpan bars) {
    Series s(bars.count);
    for (int i = 1; i <= bars.count; ++i)
        s.set(i, bars[i].Volume);
    return s;
}

} // namespace ind
