#include "indicators/series.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

namespace {

// A figure is sound when the bits of its magnitude (the sign cleared) are at
// most those of kLargestBarFigure: the magnitudes of floats order as their
// bits do, and a NaN's lie above an infinity's. Figures are tested two at a
// time as the halves of a 64-bit word, without a branch: adding to each
// 31-bit half what lies between the largest figure's bits and 2^31 sets its
// top bit exactly when the figure is beyond it, and no half carries into the
// next. The tests of many words are gathered by or-ing them.
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t kMagnitudes = 0x7fffffff7fffffffu;
constexpr uint64_t kBeyond = (0x7fffffffu - std::bit_cast<uint32_t>(kLargestBarFigure)) * 0x100000001u;
constexpr uint64_t kTops = 0x8000000080000000u;

inline uint64_t beyondLargest(uint64_t two) { return (two & kMagnitudes) + kBeyond; }

} // namespace

BarSpan checkedSpan(const BarRecord* table, int count, unsigned figures) {
    // The figures lie one after another from Close: a pair of them is one
    // word of every bar, and the seven words of a bar are tested together
    // in one pass over the bars (a figure not asked about is tested all the
    // same and its finding dropped: one pass over the bars costs less than
    // a pass per pair).
    static_assert(offsetof(BarRecord, ForeignNet) == offsetof(BarRecord, Close) + 4 * (kSpanFigureCount - 1));
    constexpr int kPairs = kSpanFigureCount / 2;
    const char* first = reinterpret_cast<const char*>(table) + offsetof(BarRecord, Close);
    uint64_t tops[kPairs] = {};
    for (int i = 1; i <= count; ++i) {
        const char* bar = first + size_t(i) * sizeof(BarRecord);
        for (int pair = 0; pair < kPairs; ++pair) {
            uint64_t two;
            std::memcpy(&two, bar + 8 * size_t(pair), sizeof two);
            tops[pair] |= beyondLargest(two);
        }
    }
    unsigned found = 0;
    for (int pair = 0; pair < kPairs; ++pair)
        found |= unsigned(tops[pair] >> 31 & 1) << 2 * pair | unsigned(tops[pair] >> 63) << (2 * pair + 1);
    return {table, count, (kSpanFigures & ~figures) | (found & figures)};
}

bool allSound(const float* values, int count) {
    uint64_t tops = 0;
    int i = 1;
    for (; i < count; i += 2) {
        uint64_t two;
        std::memcpy(&two, values + i, sizeof two);
        tops |= beyondLargest(two);
    }
    if (i == count) {
        uint32_t one;
        std::memcpy(&one, values + i, sizeof one);
        tops |= beyondLargest(one);
    }
    return !(tops & kTops);
}

Series closes(BarSpan bars) {
    Series s(bars.count());
    for (int i = 1; i <= bars.count(); ++i)
        s.set(i, bars[i].Close);
    return s;
}

Series volumes(BarSpan bars) {
    Series s(bars.count());
    for (int i = 1; i <= bars.count(); ++i)
        s.set(i, bars[i].Volume);
    return s;
}

} // namespace ind
