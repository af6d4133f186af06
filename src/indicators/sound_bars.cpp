/*
 * Builds, for a span of bars or a series, either a compact copy of only the bars that pass a
 * soundness check, or running counts of the bars that fail it. Each constructor first asks the
 * span-level passesAll or allSound check and leaves everything empty when no bar can fail, so
 * passesOver() and any() stay false and nothing is copied. SoundBars keeps from_, which maps kept
 * index k to its original bar, and table_ or values_ with a placeholder element 0 so both
 * numberings start at 1. keptFrom and spread translate between the two numberings. UnsoundBars
 * answers any window query from two prefix counts.
 */
#include "indicators/sound_bars.h"

#include <algorithm>

namespace ind {

namespace {

// Whether any of bars 1..count fails.
template <class Sound>
bool anyFails(int count, Sound sound) {
    // Stops at the first failing bar, so a span with an early failure is not scanned to its end.
    for (int i = 1; i <= count; ++i)
        if (!sound(i))
            return true;
    return false;
}

// The bars 1..count that pass, as element k the k-th of them (element 0
// unused); nothing when every bar passes.
template <class Sound>
std::vector<int> keptBars(int count, Sound sound) {
    // The second pass runs only when a bar fails. Example: of 4 bars, 2 and 4 fail, which gives
    // {0, 1, 3}.
    if (!anyFails(count, sound))
        return {};
    std::vector<int> from{0};
    for (int i = 1; i <= count; ++i)
        if (sound(i))
            from.push_back(i);
    return from;
}

// Element i: how many of bars 1..i fail; nothing when none does.
template <class Sound>
std::vector<int> failuresUpTo(int count, Sound sound) {
    if (!anyFails(count, sound))
        return {};
    // upTo[0] stays 0 so that a window starting at bar 1 can subtract it. Example: of 4 bars, 2
    // and 4 fail, which gives {0, 0, 1, 1, 2}.
    std::vector<int> upTo(size_t(count) + 1, 0);
    for (int i = 1; i <= count; ++i)
        upTo[size_t(i)] = upTo[size_t(i - 1)] + int(!sound(i));
    return upTo;
}

} // namespace

SoundBars::SoundBars(BarSpan bars, SoundCheck sound)
    : count_(std::max(bars.count(), 0)), keptMayBeUnsound_(bars.mayBeUnsound() & ~sound.figures) {
    if (sound.passesAll(bars))
        return;
    from_ = keptBars(bars.count(), [&](int i) { return sound(bars[i]); });
    if (from_.empty())
        return;
    table_.reserve(from_.size());
    // Placeholder, so that table_[k] is kept bar k, and span() reports from_.size() - 1 bars.
    table_.emplace_back();
    for (size_t k = 1; k < from_.size(); ++k)
        table_.push_back(bars[from_[k]]);
}

SoundBars::SoundBars(const Series& values) : count_(values.count()) {
    if (allSound(values.data(), count_))
        return;
    from_ = keptBars(count_, [&](int i) { return soundFigure(values[i]); });
    if (from_.empty())
        return;
    values_.reserve(from_.size());
    values_.push_back(0);
    for (size_t k = 1; k < from_.size(); ++k)
        values_.push_back(values[from_[k]]);
}

Series SoundBars::values() const {
    Series s(int(values_.size()) - 1);
    for (int k = 1; k < int(values_.size()); ++k)
        s.set(k, values_[size_t(k)]);
    return s;
}

int SoundBars::keptFrom(int i) const {
    // from_[1..] is ascending, so this finds the first k with from_[k] >= i. With {0, 1, 3}, i = 2
    // gives 2, and i = 4 gives 3, one past the last kept bar.
    return int(std::lower_bound(from_.begin() + 1, from_.end(), i) - from_.begin());
}

Series SoundBars::spread(const Series& kept) const {
    // Only the kept positions are set, so the bars left out keep no value.
    Series out(count_);
    for (int k = 1; k <= kept.count(); ++k)
        if (kept.has(k))
            out.set(from_[size_t(k)], kept[k]);
    return out;
}

UnsoundBars::UnsoundBars(BarSpan bars, SoundCheck sound) {
    if (!sound.passesAll(bars))
        upTo_ = failuresUpTo(bars.count(), [&](int i) { return sound(bars[i]); });
}

UnsoundBars::UnsoundBars(const Series& values) {
    if (!allSound(values.data(), values.count()))
        upTo_ = failuresUpTo(values.count(), [&](int i) { return soundFigure(values[i]); });
}

bool UnsoundBars::within(int from, int to) const {
    if (!any())
        return false;
    from = std::max(from, 1);
    to = std::min(to, int(upTo_.size()) - 1);
    // The failures in the window are upTo[to] - upTo[from - 1]. With {0, 0, 1, 1, 2}, within(3, 4)
    // compares 2 > 1 and is true, while within(3, 3) compares 1 > 1 and is false.
    return from <= to && upTo_[size_t(to)] > upTo_[size_t(from - 1)];
}

void UnsoundBars::clearReaders(Series& s, int back, int ahead) const {
    if (!any())
        return;
    // For early j, j + back can fall below 1; within clamps it, so only the bars that exist are
    // counted.
    for (int j = 1; j <= s.count(); ++j)
        if (within(j + back, j + ahead))
            s.clear(j);
}

} // namespace ind
