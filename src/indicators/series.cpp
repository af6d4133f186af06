#include "indicators/series.h"

namespace ind {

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
