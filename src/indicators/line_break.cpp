#include "indicators/line_break.h"
#include "core/sound_figures.h"

#include <algorithm>

namespace ind {

LineBreak threeLineBreak(BarSpan bars) {
    LineBreak r;
    r.table.resize(1);
    r.up.resize(1);
    if (bars.count() < 1)
        return r;
    // A damaged close (core/sound_figures.h) makes no line and moves no
    // top or bottom: it costs only its own bar.
    int first = 1;
    while (first <= bars.count() && !soundFigure(bars[first].Close))
        ++first;
    if (first > bars.count())
        return r;
    // Tops and bottoms of the newest four lines, newest first; before the
    // first line all stand at the first close.
    // The close is copied out first: std::fill takes its value by reference,
    // and a packed record's field is not aligned for one.
    const float firstClose = bars[first].Close;
    float top[4], bottom[4];
    std::fill(top, top + 4, firstClose);
    std::fill(bottom, bottom + 4, firstClose);
    for (int i = first + 1; i <= bars.count(); ++i) {
        const float c = bars[i].Close;
        if (!soundFigure(c))
            continue;
        bool up;
        if (c > top[0] && c > top[3]) {
            up = true;
            bottom[0] = top[0];
            top[0] = c;
        } else if (c < bottom[0] && c < bottom[3]) {
            up = false;
            top[0] = bottom[0];
            bottom[0] = c;
        } else {
            continue;
        }
        BarRecord line = bars[i];
        line.High = top[0];
        line.Low = bottom[0];
        r.table.push_back(line);
        r.up.push_back(up);
        for (int k = 3; k >= 1; --k) {
            top[k] = top[k - 1];
            bottom[k] = bottom[k - 1];
        }
    }
    r.count = int(r.table.size()) - 1;
    BarRecord& range = r.table[0];
    range = BarRecord{};
    if (r.count > 0) {
        range.High = r.table[1].High;
        range.Low = r.table[1].Low;
        range.Close = r.table[1].Close;
        for (int i = 1; i <= r.count; ++i) {
            range.High = std::max(float(range.High), float(r.table[size_t(i)].High));
            range.Low = std::min(float(range.Low), float(r.table[size_t(i)].Low));
            const float volume = r.table[size_t(i)].Volume;
            if (soundFigure(volume))
                range.Volume = std::max(float(range.Volume), volume);
        }
    }
    return r;
}

} // namespace ind
