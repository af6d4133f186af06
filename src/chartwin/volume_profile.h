#pragma once
// The volume-by-price estimate: the volume of the bars on screen spread
// over 25 price bins between their lowest Low and highest High, each bar's
// volume shared out over eleven samples from its High down to its Low.
#include "core/records.h"

#include <array>

struct VolumeProfile {
    float high = 0, low = 0;
    float width = 0;                // one bin's price span
    std::array<float, 26> edges{};  // edges[0] = low ... edges[25] = high
    std::array<double, 25> volumes{};
    double largest = 0.1;           // the largest bin, at least 0.1
};

// Whether a bar's prices and volume are figures a day's trading gives:
// finite, none beyond 1e30 either way. A damaged record's (no number, an
// endless one) would make every edge or every total one too, so such a bar
// is left out of the estimate and the sound bars still give sound rows.
bool countsInProfile(const BarRecord& b);

// The highest High and lowest Low of the bars first..last that count; both
// NaN (no range the window can show) when none does.
struct ProfileRange {
    float high = 0, low = 0;
};
ProfileRange profileRange(const BarRecord* bars, int first, int last);

// The bars first..last (inclusive) of `bars` that count, between `low` and
// `high`. A sample that falls outside the edges (rounding of the edges, a
// bar outside the range given) counts in the nearest end bin, so every lot
// is counted.
VolumeProfile volumeProfile(const BarRecord* bars, int first, int last, float high, float low);

// The date text of the window's range: " yyy. m. d".
QString profileDateText(const BarRecord& b);
