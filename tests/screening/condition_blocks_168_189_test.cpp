// Institutional net buying over the last P bars.
#include "block_fixture.h"

using namespace screening;
using namespace screening::block_rows;

namespace {

// Five bars, each with these net figures and volume.
void fiveBars(F& f, float foreign, float trust, float dealer, float volume = 1600) {
    // Each pass adds a bar closing at 10. With 100, 50, 50 and the default volume 1600, five bars
    // sum to 500 foreign, 250 trust and 250 dealer net against 8000 volume, which the cases read
    // as 1000 of 8000.
    for (int i = 0; i < 5; ++i) {
        BarRecord& b = f.add(10, volume);
        b.ForeignNet = foreign, b.TrustNet = trust, b.DealerNet = dealer;
    }
}

// Foreign net figures of consecutive bars, oldest first.
void foreignNets(F& f, std::initializer_list<float> nets) {
    // Each value becomes a new bar closing at 10, so the last value lands on the reference bar r:
    // {80, 0, 120} reads back from r as 120, 0, 80.
    for (float x : nets)
        f.add(10).ForeignNet = x;
}

} // namespace

// Q 10 means 0.1 of the window's volume. The net must be strictly above it, or strictly below -Q
// for the selling blocks, so 0.125 against Q 12.5 fails. A P that rounds below one bar, or a
// window with no volume, gives NotEvaluable.
TEST(ConditionBlocks, NetBuyingAgainstVolume) {
    // P 5; Q typed as a percentage of the volume.
    runBlockCases({
        {168, [](F& f) { fiveBars(f, 100, 50, 50); }, 5, 10, Pass, "1000 of 8000: 0.125 above 0.1"},
        {168, [](F& f) { fiveBars(f, 100, 50, 50); }, 5, 12.5f, Fail, "0.125 equal to Q"},
        {168, [](F& f) { fiveBars(f, 100, -50, -50); }, 5, -5, Pass, "net 0 with Q below 0"},
        {168, [](F& f) { fiveBars(f, 100, 50, 50); }, 0.4f, 10, NotEvaluable, "mend: an empty window (P below 1)"},
        {168,
         [](F& f) {
             // This older bar, with volume 1000 and no net figures, lies outside a window of P 1
             // ending at the reference bar.
             f.add(10, 1000);
             fiveBars(f, 0, 0, 0);
             // Only the reference bar carries a net: 1000 over its volume 1600 is 0.625, above
             // 0.1, so Pass shows the window of P 1 is that bar.
             f.refBar().ForeignNet = 1000;
             // The chip shift is -1, yet the expected Pass shows the window still ends on the
             // reference bar.
             f.chipShift = -1;
         },
         1, 10, Pass, "the reference bar itself, whatever the chip shift"},
        {169, [](F& f) { fiveBars(f, -100, -50, -50); }, 5, 10, Pass, "net selling 0.125"},
        {169, [](F& f) { fiveBars(f, 100, -50, -50); }, 5, -5, Pass, "net 0 with Q below 0"},
        {169, [](F& f) { fiveBars(f, -100, -50, -50); }, 5, 12.5f, Fail, "-0.125 equal to -Q"},
        {170, [](F& f) { fiveBars(f, 100, 100, -1000); }, 5, 10, Pass, "dealers do not count"},
        {171, [](F& f) { fiveBars(f, -100, -100, 1000); }, 5, 10, Pass, "dealers do not count"},
        {172, [](F& f) { fiveBars(f, 200, 0, 0); }, 5, 10, Pass, "foreign 0.125"},
        {172, [](F& f) { fiveBars(f, 200, 0, 0, 0); }, 5, -100, NotEvaluable, "no volume in the window"},
        {173, [](F& f) { fiveBars(f, -200, 0, 0); }, 5, 10, Pass, "foreign selling 0.125"},
        {173, [](F& f) { fiveBars(f, -200, 0, 0, 0); }, 5, -100, NotEvaluable, "no volume in the window"},
        {174, [](F& f) { fiveBars(f, 0, 200, 0); }, 5, 10, Pass, "trusts 0.125"},
        {175, [](F& f) { fiveBars(f, 0, -200, 0); }, 5, 10, Pass, "trusts selling 0.125"},
        {176, [](F& f) { fiveBars(f, 0, 0, 200); }, 5, 10, Pass, "dealers 0.125"},
        {176, [](F& f) { fiveBars(f, -200, -200, 100); }, 5, 10, Fail, "others do not count: 0.0625"},
        {177, [](F& f) { fiveBars(f, 0, 0, -200); }, 5, 10, Pass, "dealers selling 0.125"},
    });
}

// Here Q is in the units of the net figures and compared strictly, so five bars of 100 sum to
// exactly 500 and fail. A window longer than the bars there are sums the bars that exist: three
// bars of 200 give 600 with P 10.
TEST(ConditionBlocks, NetBuyingInUnits) {
    runBlockCases({
        {178, [](F& f) { fiveBars(f, 100, 0, 0); }, 5, 500, Fail, "500 equal to Q"},
        {178, [](F& f) { foreignNets(f, {100, 100, 100, 100, 100.5f}); }, 5, 500, Pass, "500.5 above Q"},
        {178, [](F& f) { foreignNets(f, {200, 200, 200}); }, 10, 500, Pass,
         "a window past the first bar sums the bars there are"},
        // P 3.5: nearest(2.5) is 2, three bars; four would bring in the -1000.
        {178, [](F& f) { foreignNets(f, {-1000, 200, 200, 200}); }, 3.5f, 500, Pass, "halves round to even"},
        {178, [](F& f) { fiveBars(f, 0, 0, 0); }, 0, -1, NotEvaluable, "mend: an empty window (P below 1)"},
        {179, [](F& f) { fiveBars(f, -100, 0, 0); }, 5, 500, Fail, "-500 equal to -Q"},
        {179, [](F& f) { foreignNets(f, {-100, -100, -100, -100, -101}); }, 5, 500, Pass, "-501 below -Q"},
        {180, [](F& f) { fiveBars(f, 0, 120, 0); }, 5, 500, Pass, "trusts 600"},
        {181, [](F& f) { fiveBars(f, 0, -120, 0); }, 5, 500, Pass, "trusts -600"},
        {182, [](F& f) { fiveBars(f, 0, 0, 120); }, 5, 500, Pass, "dealers 600"},
        {182, [](F& f) { fiveBars(f, 120, 120, 0); }, 5, 500, Fail, "others do not count"},
        {183, [](F& f) { fiveBars(f, 0, 0, -120); }, 5, 500, Pass, "dealers -600"},
    });
}

// Every bar in the window needs a net strictly above 0, or below 0 for selling, so a single 0
// fails. A window reaching before the first bar, or shorter than one bar, gives NotEvaluable.
TEST(ConditionBlocks, NetBuyingOnEveryBar) {
    runBlockCases({
        {184, [](F& f) { foreignNets(f, {80, 0, 120}); }, 3, 0, Fail, "120, 0, 80 back from r: stops at 0"},
        {184, [](F& f) { foreignNets(f, {80, 1, 120}); }, 3, 0, Pass, "buying on all three"},
        {184, [](F& f) { foreignNets(f, {-5, 80, 1, 120}); }, 3, 0, Pass, "the bar before the window is not read"},
        {184, [](F& f) { foreignNets(f, {80, 1, 120}); }, 4, 0, NotEvaluable,
         "mend: a window reaching before the first bar"},
        {184, [](F& f) { foreignNets(f, {80, 1, 120}); }, 0, 0, NotEvaluable,
         "mend: an empty window (P below 1) no longer passes"},
        {184,
         [](F& f) {
             foreignNets(f, {10, 10, 0});
             // With prevDayOnly set, the window still starts at the reference bar, whose foreign
             // net of 0 makes the case fail.
             f.prevDayOnly = 1;
         },
         2, 0, Fail, "starts at the reference bar whatever d"},
        {185, [](F& f) { foreignNets(f, {-1, -1, -1}); }, 3, 0, Pass, "selling on all three"},
        {185, [](F& f) { foreignNets(f, {-1, 0, -1}); }, 3, 0, Fail, "0 fails selling too"},
        {186, [](F& f) { fiveBars(f, -1, 5, -1); }, 5, 0, Pass, "trusts buying"},
        {187, [](F& f) { fiveBars(f, 1, -5, 1); }, 5, 0, Pass, "trusts selling"},
        {188, [](F& f) { fiveBars(f, -1, -1, 5); }, 5, 0, Pass, "dealers buying"},
        {189, [](F& f) { fiveBars(f, 1, 1, -5); }, 5, 0, Pass, "dealers selling"},
        {189, [](F& f) { fiveBars(f, 0, 0, 0); }, 1, 0, Fail, "chip fields not yet merged"},
    });
}
