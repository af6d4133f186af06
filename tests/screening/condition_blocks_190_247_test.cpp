// The change over three bars, the MACD histogram over a window, the RSI
// lines, K, D, DIF and the signal rising or falling, the price lines rising
// or falling, the volume lines against a level, neighbouring price lines
// crossing, inside and outside candles, and K or D crossing a level.
#include "block_fixture.h"
#include "screening/screening_engine.h"

using namespace screening;
using namespace screening::block_rows;

namespace {

// Closes (high and low at the close) whose MACD the engine computes with
// fast 2, slow 3 and signal 2, so a few bars give a histogram.
void macdOf(F& f, std::initializer_list<float> closes) {
    f.settings.macd = {2, 3, 2};
    f.closes(closes);
    SeriesNeeds needs;
    needs.macd = true;
    computeSeries(f.bars.data(), f.ref(), f.settings, needs, f.values);
}
// Histograms over the last six bars, r - 5 .. r, worked out by hand from
// the MACD formulas in single precision:
// 0.0556 0.0093 -0.0139 -0.1283 -0.0875 0.1764: rising on the last two steps
void rising(F& f) { macdOf(f, {10, 10, 10, 10, 11, 11, 11, 9, 8, 11}); }
// 0.0000 -0.1111 0.1481 0.1111 -0.2202 -0.0202: two falls to a low at r - 1, then a rise
void lowAtRMinus1(F& f) { macdOf(f, {10, 10, 10, 10, 10, 8, 11, 12, 8, 9}); }
// 0.0556 0.0648 -0.2269 -0.0126 0.2008 0.0051: two rises to a high at r - 1, then a fall
void highAtRMinus1(F& f) { macdOf(f, {10, 10, 10, 10, 11, 12, 8, 9, 12, 11}); }
// 0.0556 -0.1019 0.0231 0.1309 -0.0854 -0.1566: falling on the last two steps
void falling(F& f) { macdOf(f, {10, 10, 10, 10, 11, 9, 10, 12, 10, 8}); }
// 0.1111 -0.1481 0.1111 0.0350 -0.1835 0.0544: above the two before r, below the third
void highOfThree(F& f) { macdOf(f, {10, 10, 10, 10, 12, 9, 12, 12, 9, 11}); }

// The two RSI lines one bar before r and at r; the close moved at r.
void rsi(F& f, float r1Prev, float r2Prev, float r1, float r2) {
    f.flat(19);
    f.add(11);
    f.values.rsiPrev[1] = r1Prev, f.values.rsiPrev[2] = r2Prev, f.values.rsi[1] = r1, f.values.rsi[2] = r2;
}

// K, D, DIF and the signal all at 10 one bar before r and at `now` at r.
void trends(F& f, float now, int bars = 11) {
    f.flat(bars);
    f.values.kPrev = f.values.dPrev = f.values.difPrev = f.values.sigPrev = 10;
    f.values.k = f.values.d = f.values.dif = f.values.sig = now;
}

// Price line K at a period of 8 bars, 10 one bar before r, 11 (Rising) or 9
// at r.
template <int K, bool Rising>
void lineMoves(F& f) {
    f.settings.ma[size_t(K - 1)] = 8;
    f.flat(8);
    f.values.maPrev[K] = 10, f.values.ma[K] = Rising ? 11 : 9;
}

// Line K crosses line K + 1 (whose period is 8 bars) between r - 1 and r.
template <int K, bool Up>
void linesCross(F& f) {
    f.settings.ma[size_t(K)] = 8;
    f.flat(8);
    f.values.maPrev[K] = Up ? 9 : 11, f.values.ma[K] = Up ? 11 : 9;
    f.values.maPrev[K + 1] = 10, f.values.ma[K + 1] = 10;
}

// The bar before (high 10, low 8) and the reference candle.
void afterBar(F& f, float open, float high, float low, float close) {
    BarRecord& a = f.add(9);
    a.High = 10, a.Low = 8;
    BarRecord& b = f.add(close);
    b.Open = open, b.High = high, b.Low = low;
}

void kd(F& f, float kPrev, float k, float dPrev, float d) {
    f.flat(11);
    f.values.kPrev = kPrev, f.values.k = k, f.values.dPrev = dPrev, f.values.d = d;
}

} // namespace

TEST(ConditionBlocks, ChangeOverThreeBars) {
    runBlockCases({
        {190, [](F& f) { f.closes({100, 90, 95, 105}); }, 4, 0, Pass, "up 5 % from C(r - 3)"},
        {190, [](F& f) { f.closes({100, 90, 95, 105}); }, 5, 0, Fail, "a rise of exactly P"},
        {190, [](F& f) { f.closes({0, 90, 95, 105}); }, 5, 0, NotEvaluable, "mend: C(r - 3) of 0 no longer passes"},
        {190, [](F& f) { f.closes({90, 95, 105}); }, 5, 0, NotEvaluable, "r 3: no bar three before"},
        {191, [](F& f) { f.closes({100, 110, 105, 94}); }, 5, 0, Pass, "down 6 %"},
        {191, [](F& f) { f.closes({100, 110, 105, 95}); }, 5, 0, Fail, "a fall of exactly P"},
        {191, [](F& f) { f.closes({0, 90, 95, 105}); }, 5, 0, NotEvaluable, "mend: C(r - 3) of 0 no longer passes"},
    });
}

TEST(ConditionBlocks, MacdHistogramOverAWindow) {
    runBlockCases({
        {192, highOfThree, 3, 0, Pass, "P 3: above the two values before"},
        {192, highOfThree, 4, 0, Fail, "P 4: the third value before is higher"},
        {192, [](F& f) { macdOf(f, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}); }, 3, 0, Fail,
         "P 3, HIST(r - 2) equal to the histogram at r"},
        {192, [](F& f) { f.closes({10, 11}); }, 1, 0, Pass, "P 1: no comparison, even without MACD values"},
        {192, [](F& f) { f.closes({10, 11}); }, 3, 0, NotEvaluable, "P 3 without MACD values"},
        {192, [](F& f) { macdOf(f, {10, 10, 10, 10, 10, 9, 11}); }, 5, 0, NotEvaluable,
         "the window reaches before the signal line begins"},
        {193, falling, 3, 0, Pass, "P 3: below the two values before"},
        {193, rising, 2, 0, Fail, "above the value before"},
        {194, lowAtRMinus1, 2, 0, Pass, "P 2: HIST(r - 3) > HIST(r - 2) > HIST(r - 1) < HIST(r)"},
        {194, lowAtRMinus1, 3, 0, Fail, "P 3: HIST(r - 1) did not rise"},
        {194, lowAtRMinus1, 2.5f, 0, Fail, "P 2.5: two indexes of the turn round to one bar"},
        {194, falling, 1, 0, Pass, "P 1: HIST(r) < HIST(r - 1) < HIST(r - 2), still falling"},
        {194, lowAtRMinus1, 1, 0, Fail, "P 1: the histogram rose at r"},
        {194, [](F& f) { f.closes({10, 11}); }, 1, 0, NotEvaluable, "without MACD values"},
        {195, highAtRMinus1, 2, 0, Pass, "P 2: two rises to the high at r - 1, then a fall"},
        {195, rising, 1, 0, Pass, "P 1: still rising"},
        {195, lowAtRMinus1, 2, 0, Fail, "a low, not a high"},
    });
}

TEST(ConditionBlocks, RsiLinesAndTrendsOfKdAndMacd) {
    runBlockCases({
        {196, [](F& f) { rsi(f, 50, 50, 60, 55); }, 0, 0, Pass, "equal at r - 1, RSI 1 above at r"},
        {196, [](F& f) { rsi(f, 50, 50, 55, 55); }, 0, 0, Fail, "equal at r"},
        {196, [](F& f) { f.flat(20), f.values.rsi[1] = 60, f.values.rsi[2] = 55; }, 0, 0, NotEvaluable,
         "mend: no RSI at r - 1"},
        {197, [](F& f) { rsi(f, 50, 50, 45, 55); }, 0, 0, Pass, "RSI 1 crosses below"},
        {198, [](F& f) { rsi(f, 50, 0, 51, 0); }, 0, 0, Pass, "RSI 1 rising"},
        {199, [](F& f) { rsi(f, 50, 0, 50, 0); }, 0, 0, Fail, "RSI 1 unchanged"},
        {199, [](F& f) { rsi(f, 50, 0, 49, 0); }, 0, 0, Pass, "RSI 1 falling"},
        {200, [](F& f) { rsi(f, 0, 50, 0, 51); }, 0, 0, Pass, "RSI 2 rising"},
        {201, [](F& f) { rsi(f, 0, 50, 0, 49); }, 0, 0, Pass, "RSI 2 falling"},
        {201, [](F& f) { f.flat(20), f.values.rsi[2] = 49; }, 0, 0, NotEvaluable, "mend: without RSI values"},
        // An unchanged close leaves the RSI where it was: values apart in their
        // last bit pass neither way.
        {198, [](F& f) { rsi(f, 50, 50, 50.000004f, 50), f.refBar().Close = 10; }, 0, 0, Fail, "mend: close unchanged"},
        {199, [](F& f) { rsi(f, 50, 50, 49.999996f, 50), f.refBar().Close = 10; }, 0, 0, Fail, "mend: close unchanged"},
        {200, [](F& f) { rsi(f, 50, 50, 50, 50.000004f), f.refBar().Close = 10; }, 0, 0, Fail, "mend: close unchanged"},
        {201, [](F& f) { rsi(f, 50, 50, 50, 49.999996f), f.refBar().Close = 10; }, 0, 0, Fail, "mend: close unchanged"},
        {202, [](F& f) { trends(f, 11); }, 0, 0, Pass, "K rising at r 11"},
        {202, [](F& f) { trends(f, 11, 10); }, 0, 0, Fail, "r 10"},
        {203, [](F& f) { trends(f, 9); }, 0, 0, Pass, "K falling"},
        {204, [](F& f) { trends(f, 11); }, 0, 0, Pass, "D rising"},
        {205, [](F& f) { trends(f, 9); }, 0, 0, Pass, "D falling"},
        {205, [](F& f) { trends(f, 10); }, 0, 0, Fail, "D unchanged"},
        {206, [](F& f) { trends(f, 11); }, 0, 0, Pass, "DIF rising"},
        {206, [](F& f) { f.flat(40); }, 0, 0, NotEvaluable, "without MACD values"},
        {207, [](F& f) { trends(f, 9); }, 0, 0, Pass, "DIF falling"},
        {208, [](F& f) { trends(f, 11); }, 0, 0, Pass, "signal rising"},
        {209, [](F& f) { trends(f, 9, 10); }, 0, 0, Fail, "r 10"},
        {209, [](F& f) { trends(f, 9); }, 0, 0, Pass, "signal falling"},
    });
}

// Closes whose RSI of 6 bars, worked out by the engine in single precision,
// comes out one unit in the last place higher at r than at r - 1 although
// the close did not move: 46.895176 and 46.89518.
TEST(ConditionBlocks, RsiOfAnUnchangedCloseNeitherRisesNorFalls) {
    BlockFixture f;
    f.closes({9.9f, 10.2f, 10.7f, 10.5f, 10.7f, 10.4f, 10.3f, 10, 9.7f, 9.4f, 9.7f, 9.9f, 9.6f, 9.7f, 9.7f});
    SeriesNeeds needs;
    needs.rsi[1] = true;
    computeSeries(f.bars.data(), f.ref(), f.settings, needs, f.values);
    ASSERT_TRUE(f.values.rsi[1] && f.values.rsiPrev[1]);
    ASSERT_NE(*f.values.rsi[1], *f.values.rsiPrev[1]); // the fixture shows the rounding
    EXPECT_EQ(f.run(198), Outcome::Fail);
    EXPECT_EQ(f.run(199), Outcome::Fail);
}

TEST(ConditionBlocks, PriceLinesRisingOrFalling) {
    runBlockCases({
        {210, lineMoves<1, true>, 0, 0, Pass, "line 1 rising at r = its period"},
        {210,
         [](F& f) {
             lineMoves<1, true>(f);
             f.settings.ma[0] = 9;
         },
         0, 0, Fail, "one bar fewer than the period"},
        {210,
         [](F& f) {
             lineMoves<1, true>(f);
             f.values.maPrev[1].reset();
         },
         0, 0, NotEvaluable, "mend: no previous value at r = the period"},
        {210, lineMoves<1, false>, 0, 0, Fail, "line 1 falling"},
        {211, lineMoves<2, true>, 0, 0, Pass, "line 2"},
        {212, lineMoves<3, true>, 0, 0, Pass, "line 3"},
        {213, lineMoves<4, true>, 0, 0, Pass, "line 4"},
        {214, lineMoves<5, true>, 0, 0, Pass, "line 5"},
        {215, lineMoves<6, true>, 0, 0, Pass, "line 6"},
        {216, lineMoves<1, false>, 0, 0, Pass, "line 1 falling"},
        {217, lineMoves<2, false>, 0, 0, Pass, "line 2"},
        {218, lineMoves<3, false>, 0, 0, Pass, "line 3"},
        {219, lineMoves<4, false>, 0, 0, Pass, "line 4"},
        {220, lineMoves<5, false>, 0, 0, Pass, "line 5"},
        {221, lineMoves<6, false>, 0, 0, Pass, "line 6"},
        {221, lineMoves<6, true>, 0, 0, Fail, "line 6 rising"},
    });
}

TEST(ConditionBlocks, VolumeLinesAgainstALevel) {
    runBlockCases({
        {222, [](F& f) { f.flat(20), f.values.ma[7] = 600; }, 500, 0, Pass, "volume line 1 above P"},
        {222, [](F& f) { f.flat(20), f.values.ma[7] = 500; }, 500, 0, Fail, "equal to P"},
        {223, [](F& f) { f.flat(20), f.values.ma[8] = 600; }, 500, 0, Pass, "line 2"},
        {224, [](F& f) { f.flat(20), f.values.ma[9] = 600; }, 500, 0, Pass, "line 3"},
        {225, [](F& f) { f.flat(20), f.values.ma[10] = 600; }, 500, 0, Pass, "line 4"},
        {225, [](F& f) { f.flat(20); }, -1, 0, NotEvaluable, "mend: line 4 switched off no longer passes a P below 0"},
        {226, [](F& f) { f.flat(20), f.values.ma[7] = 400; }, 500, 0, Pass, "line 1 below P"},
        {227, [](F& f) { f.flat(20), f.values.ma[8] = 400; }, 500, 0, Pass, "line 2"},
        {228, [](F& f) { f.flat(20), f.values.ma[9] = 400; }, 500, 0, Pass, "line 3"},
        {229, [](F& f) { f.flat(20), f.values.ma[10] = 400; }, 500, 0, Pass, "line 4"},
        {229, [](F& f) { f.flat(20); }, 500, 0, NotEvaluable, "mend: line 4 switched off no longer passes"},
    });
}

TEST(ConditionBlocks, NeighbouringPriceLinesCrossing) {
    runBlockCases({
        {230, linesCross<1, true>, 0, 0, Pass, "line 1 crosses up through line 2 at r = line 2's period"},
        {230,
         [](F& f) {
             linesCross<1, true>(f);
             f.settings.ma[1] = 9;
         },
         0, 0, Fail, "one bar fewer than line 2's period"},
        {230,
         [](F& f) {
             f.flat(10);
             f.values.ma[1] = f.values.ma[2] = f.values.maPrev[1] = f.values.maPrev[2] = 10;
         },
         0, 0, Pass, "lines equal at both bars cross up"},
        {235,
         [](F& f) {
             f.flat(10);
             f.values.ma[1] = f.values.ma[2] = f.values.maPrev[1] = f.values.maPrev[2] = 10;
         },
         0, 0, Pass, "... and down"},
        {230,
         [](F& f) {
             linesCross<1, true>(f);
             f.values.maPrev[2].reset();
         },
         0, 0, NotEvaluable, "mend: no previous value at r = the period"},
        {231, linesCross<2, true>, 0, 0, Pass, "lines 2 and 3"},
        {232, linesCross<3, true>, 0, 0, Pass, "lines 3 and 4"},
        {233, linesCross<4, true>, 0, 0, Pass, "lines 4 and 5"},
        {234, linesCross<5, true>, 0, 0, Pass, "lines 5 and 6"},
        {234, [](F& f) { f.flat(70); }, 0, 0, NotEvaluable, "mend: lines 5 and 6 switched off no longer pass"},
        {235, linesCross<1, false>, 0, 0, Pass, "line 1 crosses down through line 2"},
        {235, linesCross<1, true>, 0, 0, Fail, "crossing up"},
        {236, linesCross<2, false>, 0, 0, Pass, "lines 2 and 3"},
        {237, linesCross<3, false>, 0, 0, Pass, "lines 3 and 4"},
        {238, linesCross<4, false>, 0, 0, Pass, "lines 4 and 5"},
        {239, linesCross<5, false>, 0, 0, Pass, "lines 5 and 6"},
        {239, [](F& f) { f.flat(70); }, 0, 0, NotEvaluable, "mend: lines 5 and 6 switched off no longer pass"},
    });
}

TEST(ConditionBlocks, InsideAndOutsideCandlesAndKdLevels) {
    runBlockCases({
        {240, [](F& f) { afterBar(f, 8.5f, 9.5f, 8.5f, 9); }, 0, 0, Pass, "rising inside bar"},
        {240, [](F& f) { afterBar(f, 8.5f, 10, 8.5f, 9); }, 0, 0, Fail, "equal highs"},
        {240, [](F& f) { afterBar(f, 9, 9.5f, 8.5f, 9); }, 0, 0, Fail, "close equal to open"},
        {240,
         [](F& f) {
             afterBar(f, 8.5f, 9.5f, 8.5f, 9);
             f.r = 1;
         },
         0, 0, NotEvaluable, "r 1: no bar before"},
        {241, [](F& f) { afterBar(f, 9.5f, 9.5f, 8.5f, 9); }, 0, 0, Pass, "falling inside bar"},
        {242, [](F& f) { afterBar(f, 8, 11, 7, 10.5f); }, 0, 0, Pass, "rising outside bar"},
        {242, [](F& f) { afterBar(f, 8, 11, 8, 10.5f); }, 0, 0, Fail, "equal lows"},
        {243, [](F& f) { afterBar(f, 10.5f, 11, 7, 8); }, 0, 0, Pass, "falling outside bar"},
        {244, [](F& f) { kd(f, 50, 60, 0, 0); }, 50, 0, Pass, "Kprev = P, K above"},
        {244, [](F& f) { kd(f, 40, 50, 0, 0); }, 50, 0, Fail, "K = P"},
        {244, [](F& f) { f.flat(11), f.values.k = 60; }, 50, 0, NotEvaluable, "no previous K"},
        {245, [](F& f) { kd(f, 50, 40, 0, 0); }, 50, 0, Pass, "Kprev = P, K below"},
        {245, [](F& f) { kd(f, 50, 0, 0, 0); }, 20, 0, Pass, "a flat KD window at r counts as K 0"},
        {246, [](F& f) { kd(f, 0, 0, 20, 21); }, 20, 0, Pass, "D crosses up through P"},
        {247, [](F& f) { kd(f, 0, 0, 80, 79); }, 80, 0, Pass, "D crosses down through P"},
        {247, [](F& f) { kd(f, 0, 0, 79, 78); }, 80, 0, Fail, "D below P on both bars"},
    });
}
