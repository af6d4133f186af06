#pragma once
// What every indicator takes and gives: the bars oldest first, numbered
// from 1 like the bar table, and one value per bar where the bar has one.
#include "core/records.h"
#include "core/sound_figures.h"

#include <QString>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ind {

// A vector allocator whose resize leaves new elements unset, for buffers
// whose every element is written before it is read: no zeroing pass first.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <typename T>
using UnsetVector = std::vector<T, UnsetAllocator<T>>;

// The figures of a bar as bits of a set (bit k is kSpanFigureFields[k]): the
// figures an indicator reads, and those a span answers for at once.
enum SpanFigure : unsigned {
    kCloseFigure = 1u << 0,
    kOpenFigure = 1u << 1,
    kHighFigure = 1u << 2,
    kLowFigure = 1u << 3,
    kVolumeFigure = 1u << 4,
    kTradesFigure = 1u << 5,
    kMarginFigure = 1u << 6,
    kShortFigure = 1u << 7,
    kForeignHoldFigure = 1u << 8,
    kForeignPctFigure = 1u << 9,
    kDealerNetFigure = 1u << 10,
    kTrustNetFigure = 1u << 11,
    kDayTradeFigure = 1u << 12,
    kForeignNetFigure = 1u << 13,
};
inline constexpr int kSpanFigureCount = 14;
inline constexpr unsigned kSpanFigures = (1u << kSpanFigureCount) - 1;
inline constexpr float BarRecord::*kSpanFigureFields[kSpanFigureCount] = {
    &BarRecord::Close,       &BarRecord::Open,       &BarRecord::High,      &BarRecord::Low,
    &BarRecord::Volume,      &BarRecord::Trades,     &BarRecord::MarginBal, &BarRecord::ShortBal,
    &BarRecord::ForeignHold, &BarRecord::ForeignPct, &BarRecord::DealerNet, &BarRecord::TrustNet,
    &BarRecord::DayTradeVol, &BarRecord::ForeignNet};

// Bars 1..count of a table whose element 0 is not a bar (the loaded bars,
// the screening buffer), with the figures (SpanFigure) that a bar of them
// may hold unsound; a figure left out is sound in every bar, and a series
// that reads only such figures looks at no bar to know it. A span is made
// only by a checked pass over its bars (checkedSpan) or from one, so that
// no series tests bar by bar what a pass already found sound.
class BarSpan {
public:
    BarSpan() = default; // no bars
    int count() const { return count_; }
    unsigned mayBeUnsound() const { return mayBeUnsound_; }
    const BarRecord& operator[](int i) const { return table_[i]; }
    // The same bars in `copy`, a table that holds them as this span's does
    // (the chart's loaded bars after its data was copied): what the pass
    // found holds there too.
    BarSpan sameBarsIn(const BarRecord* copy) const { return {copy, count_, mayBeUnsound_}; }

private:
    BarSpan(const BarRecord* table, int count, unsigned mayBeUnsound)
        : table_(table), count_(count), mayBeUnsound_(mayBeUnsound) {}
    friend BarSpan checkedSpan(const BarRecord* table, int count, unsigned figures);
    friend class SoundBars; // the bars of a span that pass a check

    const BarRecord* table_ = nullptr; // table_[1] is the oldest bar
    int count_ = 0;
    unsigned mayBeUnsound_ = 0;
};

// Bars 1..count of a table, with which of `figures` some bar of them holds
// unsound found in one pass (the others may be): for bars that many series
// read, so that on sound bars each of them costs one test. A figure a series
// reads and the pass left out has it test every bar.
BarSpan checkedSpan(const BarRecord* table, int count, unsigned figures = kSpanFigures);

// Whether values[1..count] are all sound figures (core/sound_figures.h),
// found in one pass without a branch a value.
bool allSound(const float* values, int count);

// A float field of a bar, copied out bytewise: in the packed record the
// field's address is not aligned for a float, so it is never read through
// a float lvalue.
inline float barField(const BarRecord& b, float BarRecord::*field) {
    float v;
    std::memcpy(&v, &(b.*field), sizeof v);
    return v;
}

// One value per bar 1..count (index 0 never holds one). A bar without a
// value is "no value", never a 0 that a painter could draw.
class Series {
public:
    Series() = default;
    explicit Series(int count); // no value anywhere
    // Copied as one block of memory, not value by value.
    Series(const Series& o) { *this = o; }
    Series& operator=(const Series& o) {
        if (this != &o) {
            v_.resize(o.v_.size());
            if (!v_.empty())
                std::memcpy(v_.data(), o.v_.data(), v_.size() * sizeof(float));
        }
        return *this;
    }
    Series(Series&&) noexcept = default;
    Series& operator=(Series&&) noexcept = default;

    int count() const { return int(v_.size()) - 1; }
    bool has(int i) const { return i >= 1 && i < int(v_.size()) && !std::isnan(v_[size_t(i)]); }
    // The value of bar i; only meaningful when has(i).
    float operator[](int i) const { return v_[size_t(i)]; }
    float valueOr(int i, float fallback) const { return has(i) ? v_[size_t(i)] : fallback; }
    void set(int i, float x) { v_[size_t(i)] = x; }
    void clear(int i) { v_[size_t(i)] = kNone; }
    // Element i is bar i's value, NaN where it has none: for loops that
    // fill or read many bars at once.
    float* data() { return v_.data(); }
    const float* data() const { return v_.data(); }
    // The first bar with a value; count() + 1 when none has one.
    int first() const;

private:
    static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    UnsetVector<float> v_;
};

// Whether bar i has a value a painter can scale and draw: one a damaged bar
// (core/sound_figures.h) left it without, or made endless or past any
// market's, has no part in a scale and is drawn as missing.
inline bool soundValue(const Series& s, int i) { return s.has(i) && soundFigure(s[i]); }

// How a painter puts a family on its scale.
enum class ScaleRule {
    Percent,          // 0 at the bottom, 100 at the top
    InvertedPercent,  // 0 at the top, 100 at the bottom
    SymmetricZero,    // zero in the middle, the largest magnitude on screen at the edges
    ZeroToTop,        // 0 at the bottom, a rounded largest value at the top
    Range,            // lowest to highest value on screen
};

// One line of a family: its caption and its colour as a palette number.
struct LineStyle {
    QString caption;
    int palette = 0;
};

// What a painter needs besides the numbers.
struct Display {
    std::vector<LineStyle> lines;
    std::vector<float> levels; // reference lines
    ScaleRule scale = ScaleRule::Range;
};

// Closes and volumes of the bars as series (every bar has one).
Series closes(BarSpan bars);
Series volumes(BarSpan bars);

} // namespace ind
