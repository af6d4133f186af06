#include "indicators/sound_bars.h"

#include <algorithm>

namespace ind {

SoundBars::SoundBars(BarSpan bars, SoundCheck sound) : count_(std::max(bars.count, 0)) {
    int i = 1;
    while (i <= bars.count && sound(bars[i]))
        ++i;
    if (i > bars.count)
        return;
    table_.reserve(size_t(count_));
    table_.emplace_back();
    from_.push_back(0);
    for (i = 1; i <= bars.count; ++i)
        if (sound(bars[i])) {
            table_.push_back(bars[i]);
            from_.push_back(i);
        }
}

SoundBars::SoundBars(const Series& values) : count_(values.count()) {
    int i = 1;
    while (i <= count_ && soundFigure(values[i]))
        ++i;
    if (i > count_)
        return;
    values_.push_back(0);
    from_.push_back(0);
    for (i = 1; i <= count_; ++i)
        if (soundFigure(values[i])) {
            values_.push_back(values[i]);
            from_.push_back(i);
        }
}

Series SoundBars::values() const {
    Series s(int(values_.size()) - 1);
    for (int k = 1; k < int(values_.size()); ++k)
        s.set(k, values_[size_t(k)]);
    return s;
}

int SoundBars::keptFrom(int i) const {
    return int(std::lower_bound(from_.begin() + 1, from_.end(), i) - from_.begin());
}

Series SoundBars::spread(const Series& kept) const {
    Series out(count_);
    for (int k = 1; k <= kept.count(); ++k)
        if (kept.has(k))
            out.set(from_[size_t(k)], kept[k]);
    return out;
}

UnsoundBars::UnsoundBars(BarSpan bars, SoundCheck sound) {
    int i = 1;
    while (i <= bars.count && sound(bars[i]))
        ++i;
    if (i > bars.count)
        return;
    upTo_.assign(size_t(bars.count) + 1, 0);
    for (i = 1; i <= bars.count; ++i)
        upTo_[size_t(i)] = upTo_[size_t(i - 1)] + int(!sound(bars[i]));
}

UnsoundBars::UnsoundBars(const Series& values) {
    const int count = values.count();
    int i = 1;
    while (i <= count && soundFigure(values[i]))
        ++i;
    if (i > count)
        return;
    upTo_.assign(size_t(count) + 1, 0);
    for (i = 1; i <= count; ++i)
        upTo_[size_t(i)] = upTo_[size_t(i - 1)] + int(!soundFigure(values[i]));
}

bool UnsoundBars::within(int from, int to) const {
    if (!any())
        return false;
    from = std::max(from, 1);
    to = std::min(to, int(upTo_.size()) - 1);
    return from <= to && upTo_[size_t(to)] > upTo_[size_t(from - 1)];
}

void UnsoundBars::clearReaders(Series& s, int back, int ahead) const {
    if (!any())
        return;
    for (int j = 1; j <= s.count(); ++j)
        if (within(j + back, j + ahead))
            s.clear(j);
}

} // namespace ind
