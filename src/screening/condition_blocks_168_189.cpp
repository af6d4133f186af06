// The condition blocks of slots 168 to 189: institutional net buying over the
// last P bars up to the reference bar itself, against the volume of the same
// bars, in units against Q, and on every one of the bars.
//
// The window is bars r - t for t = 0 .. nearest(P - 1), the reference bar
// first. It neither follows the chip shift nor stops at the bar before the
// reference bar. On week and month searches the bars are weeks or months,
// the partial one included.
#include "screening/block_support.h"
#include "screening/condition_blocks.h"

namespace screening {

namespace {

using namespace blocks;

// Investor groups, added in this order when a slot sums several.
enum Group : int { Foreign = 1, Trust = 2, Dealer = 4 };

// The last t of the window; below 0 the window is empty (a P below 1, which
// the search refuses before it starts).
int windowLast(const BlockContext& c) { return nearest(single(double(c.P) - 1)); }

// The running net sum with one more bar: the bar's fields are added in
// double and the sum kept as a single after each bar.
float addNet(float sum, const BarRecord& b, int groups) {
    double x = sum;
    if (groups & Foreign)
        x += b.ForeignNet;
    if (groups & Trust)
        x += b.TrustNet;
    if (groups & Dealer)
        x += b.DealerNet;
    return single(x);
}

// The net sum and the volume sum over the window; nothing for an empty
// window. Bars before the first add nothing.
struct WindowSums {
    float net = 0, volume = 0;
};
std::optional<WindowSums> windowSums(const BlockContext& c, int groups) {
    const int m = windowLast(c);
    if (m < 0)
        return std::nullopt;
    WindowSums s;
    for (int t = 0; t <= m && c.r - t >= 1; ++t) {
        const BarRecord* b = c.bar(c.r - t);
        if (!b)
            return std::nullopt;
        s.net = addNet(s.net, *b, groups);
        s.volume = single(double(s.volume) + b->Volume);
    }
    return s;
}

// Net buying over volume, above Q (buying, net sum at least 0) or below -Q
// (selling, net sum at most 0). A window without volume cannot be judged.
template <int Groups, bool Buying>
Outcome netAgainstVolume(const BlockContext& c) {
    const auto s = windowSums(c, Groups);
    if (!s)
        return kNotEvaluable;
    const auto q = ratio(s->net, s->volume);
    if (!q)
        return kNotEvaluable;
    return test(Buying ? s->net >= 0 && *q > c.Q : s->net <= 0 && *q < neg(c.Q));
}

// Net buying in units, above Q or below -Q.
template <int Groups, bool Buying>
Outcome netInUnits(const BlockContext& c) {
    const auto s = windowSums(c, Groups);
    if (!s)
        return kNotEvaluable;
    return test(Buying ? s->net >= 0 && s->net > c.Q : s->net <= 0 && s->net < neg(c.Q));
}

// Net buying (or selling) on every bar of the window, from the reference bar
// back; a bar at exactly 0 fails both sides. A window reaching before the
// first bar cannot be judged.
template <int Group, bool Buying>
Outcome netOnEveryBar(const BlockContext& c) {
    const int m = windowLast(c);
    if (m < 0)
        return kNotEvaluable;
    for (int t = 0; t <= m; ++t) {
        const BarRecord* b = c.bar(c.r - t);
        if (!b)
            return kNotEvaluable;
        const float x = addNet(0, *b, Group);
        if (!(Buying ? x > 0 : x < 0))
            return kFail;
    }
    return kPass;
}

} // namespace

void addBlocks168To189(BlockTable& t) {
    t[168] = netAgainstVolume<Foreign | Trust | Dealer, true>;
    t[169] = netAgainstVolume<Foreign | Trust | Dealer, false>;
    t[170] = netAgainstVolume<Foreign | Trust, true>;
    t[171] = netAgainstVolume<Foreign | Trust, false>;
    t[172] = netAgainstVolume<Foreign, true>;
    t[173] = netAgainstVolume<Foreign, false>;
    t[174] = netAgainstVolume<Trust, true>;
    t[175] = netAgainstVolume<Trust, false>;
    t[176] = netAgainstVolume<Dealer, true>;
    t[177] = netAgainstVolume<Dealer, false>;
    t[178] = netInUnits<Foreign, true>;
    t[179] = netInUnits<Foreign, false>;
    t[180] = netInUnits<Trust, true>;
    t[181] = netInUnits<Trust, false>;
    t[182] = netInUnits<Dealer, true>;
    t[183] = netInUnits<Dealer, false>;
    t[184] = netOnEveryBar<Foreign, true>;
    t[185] = netOnEveryBar<Foreign, false>;
    t[186] = netOnEveryBar<Trust, true>;
    t[187] = netOnEveryBar<Trust, false>;
    t[188] = netOnEveryBar<Dealer, true>;
    t[189] = netOnEveryBar<Dealer, false>;
}

} // namespace screening
