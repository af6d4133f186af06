// The DMI, lines 1 and 3, candle shadows, the doji, the close crossing a
// price line, the outside reversal and the second RSI.
#include "block_fixture.h"

#include <cmath>

using namespace screening;
using namespace screening::block_rows;

namespace {

// +DI, -DI and ADX at bar i of a 30-bar stock (r = 30).
void dmiAt(F& f, int i, float plus, float minus, float adx) {
    // Only the first call makes the 30 flat bars, so a second call for another bar adds values to
    // the same stock.
    if (f.n == 0)
        f.flat(30);
    // The series are set bar by bar, so a bar left unset has no value and a block reading it gives
    // NotEvaluable.
    f.values.plusDI.set(i, plus);
    f.values.minusDI.set(i, minus);
    f.values.adx.set(i, adx);
}

// -DI falls through the ADX between r - 1 and r: 130 and 131 both pass.
void minusDiFallsThroughAdx(F& f) {
    // At r - 1 -DI is 30 on the ADX of 30; at r it is 25 under 28. Seen from the ADX, it goes from
    // equal to above -DI, so 131 reads the same crossing.
    dmiAt(f, 29, 20, 30, 30);
    dmiAt(f, 30, 20, 25, 28);
}
// -DI meets the ADX at r without going below: both fail.
void minusDiMeetsAdx(F& f) {
    // -DI starts above the ADX (30 over 25) and only reaches it at r (28 and 28); a crossing needs
    // it strictly below.
    dmiAt(f, 29, 20, 30, 25);
    dmiAt(f, 30, 20, 28, 28);
}

// The reference bar's open, high, low and close.
void candle(F& f, float open, float high, float low, float close) {
    // add set all four prices to the close; open, high and low are then put back over them.
    BarRecord& b = f.add(close);
    b.Open = open, b.High = high, b.Low = low;
}

// Line K at a period of 8 bars, at 10 on both bars, crossed by the close
// between r - 1 and r (from 9 to 11 when Up, from 11 to 9 otherwise).
template <int K, bool Up>
void closeCrosses(F& f) {
    // ma[K - 1] is line K's period; 8 bars make r equal to it, the fewest the crossing blocks
    // take.
    f.settings.ma[size_t(K - 1)] = 8;
    f.flat(8);
    // Bar 7 is r - 1: 9 then 11 crosses up through the line held at 10, 11 then 9 crosses down.
    f.bar(7).Close = Up ? 9 : 11;
    f.refBar().Close = Up ? 11 : 9;
    // ma and maPrev hold line K at r and at r - 1; both at 10, only the close moves.
    f.values.ma[K] = 10, f.values.maPrev[K] = 10;
}

// The bar before (high 10, low 8) and the reference bar.
void afterBar(F& f, float high, float low, float close) {
    // The bar before: close 9, high 10, low 8.
    BarRecord& a = f.add(9);
    a.High = 10, a.Low = 8;
    BarRecord& b = f.add(close);
    b.High = high, b.Low = low;
}

} // namespace

// P is the first typed value after the condition table's scaling. In 127 +DI 15 and -DI 20 spread
// by 5: P 5 passes and P 6 fails, so the spread must reach P.
TEST(ConditionBlocks, DirectionalMovement) {
    // Each row builds a fresh fixture; a row with flat bars and no DMI values gives NotEvaluable.
    runBlockCases({
        {123, [](F& f) { dmiAt(f, 29, 20, 20, 0), dmiAt(f, 30, 25, 20, 0); }, 0, 0, Pass,
         "+DI equal to -DI at r - 1, above at r"},
        {123, [](F& f) { dmiAt(f, 29, 18, 20, 0), dmiAt(f, 30, 20, 20, 0); }, 0, 0, Fail, "equal DIs at r"},
        {123, [](F& f) { dmiAt(f, 30, 25, 20, 0); }, 0, 0, NotEvaluable, "no DI at r - 1"},
        {124, [](F& f) { dmiAt(f, 29, 20, 20, 0), dmiAt(f, 30, 18, 20, 0); }, 0, 0, Pass, "+DI crosses below -DI"},
        {124, [](F& f) { dmiAt(f, 29, 22, 20, 0), dmiAt(f, 30, 20, 20, 0); }, 0, 0, Fail, "equal DIs at r"},
        {125, [](F& f) { dmiAt(f, 30, 25, 20, 0); }, 0, 0, Pass, "+DI above -DI"},
        {126, [](F& f) { dmiAt(f, 30, 20, 20, 0); }, 0, 0, Fail, "DIs equal"},
        {126, [](F& f) { dmiAt(f, 30, 15, 20, 0); }, 0, 0, Pass, "+DI below -DI"},
        {127, [](F& f) { dmiAt(f, 30, 15, 20, 0); }, 5, 0, Pass, "spread equal to P"},
        {127, [](F& f) { dmiAt(f, 30, 15, 20, 0); }, 6, 0, Fail, "spread below P"},
        {128, [](F& f) { dmiAt(f, 30, 25, 20, 0); }, 5, 0, Pass, "spread equal to P"},
        {128, [](F& f) { f.flat(30); }, 5, 0, NotEvaluable, "mend: without DMI values the stock fails"},
        {129, [](F& f) { dmiAt(f, 29, 25, 0, 25), dmiAt(f, 30, 20, 0, 22); }, 0, 0, Pass, "+DI falls through the ADX"},
        {129, [](F& f) { dmiAt(f, 29, 25, 0, 25), dmiAt(f, 30, 22, 0, 22); }, 0, 0, Fail, "+DI on the ADX at r"},
        {130, minusDiFallsThroughAdx, 0, 0, Pass, "-DI falls through the ADX"},
        {131, minusDiFallsThroughAdx, 0, 0, Pass, "the ADX rises through -DI: the same stock as 130"},
        {130, minusDiMeetsAdx, 0, 0, Fail, "-DI on the ADX at r"},
        {131, minusDiMeetsAdx, 0, 0, Fail, "the ADX on -DI at r: the same stock as 130"},
        {132, [](F& f) { dmiAt(f, 29, 0, 25, 25), dmiAt(f, 30, 0, 25, 20); }, 0, 0, Pass, "the ADX falls through -DI"},
        {133, [](F& f) { dmiAt(f, 29, 0, 0, 20), dmiAt(f, 30, 0, 0, 21); }, 0, 0, Pass, "ADX rising"},
        {133, [](F& f) { dmiAt(f, 29, 0, 0, 20), dmiAt(f, 30, 0, 0, 20); }, 0, 0, Fail, "ADX unchanged"},
        {134, [](F& f) { dmiAt(f, 29, 0, 0, 20), dmiAt(f, 30, 0, 0, 19); }, 0, 0, Pass, "ADX falling"},
        {135, [](F& f) { dmiAt(f, 28, 0, 0, 22), dmiAt(f, 29, 0, 0, 20), dmiAt(f, 30, 0, 0, 21); }, 0, 0, Pass,
         "ADX turns up at r - 1"},
        {135, [](F& f) { dmiAt(f, 29, 0, 0, 20), dmiAt(f, 30, 0, 0, 21); }, 0, 0, NotEvaluable, "no ADX at r - 2"},
        {136, [](F& f) { dmiAt(f, 28, 0, 0, 20), dmiAt(f, 29, 0, 0, 22), dmiAt(f, 30, 0, 0, 21); }, 0, 0, Pass,
         "ADX turns down at r - 1"},
        {137, [](F& f) { dmiAt(f, 29, 0, 0, 30), dmiAt(f, 30, 20, 25, 30); }, 0, 0, Pass,
         "ADX above both DIs, equal to the bar before"},
        {137, [](F& f) { dmiAt(f, 29, 0, 0, 29), dmiAt(f, 30, 20, 25, 30); }, 0, 0, Fail, "ADX rising"},
        {138, [](F& f) { dmiAt(f, 30, 20, 25, 15); }, 0, 0, Pass, "ADX below both DIs"},
        {138, [](F& f) { dmiAt(f, 30, 20, 25, 20); }, 0, 0, Fail, "ADX on +DI"},
        {139, [](F& f) { dmiAt(f, 30, 0, 0, 30); }, 25, 0, Pass, "ADX above P"},
        {140, [](F& f) { dmiAt(f, 30, 0, 0, 20); }, 25, 0, Pass, "ADX below P"},
        {140, [](F& f) { f.flat(30); }, 25, 0, NotEvaluable, "mend: without DMI values the stock fails"},
    });
}

TEST(ConditionBlocks, Lines1And3CandlesAndCrossings) {
    // Line 3 at 20 bars.
    runBlockCases({
        {141, [](F& f) { f.flat(20), f.values.ma[1] = 11, f.values.ma[3] = 10; }, 0, 0, Pass, "r = line 3's period"},
        {141, [](F& f) { f.flat(19), f.values.ma[1] = 11, f.values.ma[3] = 10; }, 0, 0, Fail, "one bar fewer"},
        {141,
         [](F& f) {
             f.settings.ma[2] = 0;
             f.flat(20), f.values.ma[1] = 11;
         },
         0, 0, NotEvaluable, "mend: line 3 switched off fails"},
        {142, [](F& f) { f.flat(20), f.values.ma[1] = 9, f.values.ma[3] = 10; }, 0, 0, Pass, "line 1 below line 3"},

        // A rising candle: open 98, high 105, low 97, close 100.
        {143, [](F& f) { candle(f, 98, 105, 97, 100); }, 4, 0, Pass, "high 5 % above the close"},
        {143, [](F& f) { candle(f, 0, 5, 0, 0); }, -100, 0, NotEvaluable, "mend: a close of 0 no longer passes"},
        {144, [](F& f) { candle(f, 98, 105, 97, 100); }, 5, 0, Fail, "ratio equal to P"},
        {144, [](F& f) { candle(f, 98, 105, 97, 100); }, 6, 0, Pass, "ratio below P"},
        {145, [](F& f) { candle(f, 98, 105, 97, 100); }, 2, 0, Pass, "close 3 % above the low"},
        {146, [](F& f) { candle(f, 98, 105, 97, 100); }, 4, 0, Pass, "3 % below P"},
        {147, [](F& f) { candle(f, 98, 105, 97, 100); }, 4, 0, Pass, "rising: upper shadow from the close, 5 %"},
        {147, [](F& f) { candle(f, 102, 105, 97, 100); }, 4, 0, Fail, "falling: upper shadow from the open, 3 %"},
        {147, [](F& f) { candle(f, 100, 105, 97, 100); }, 4, 0, Pass, "C = O: upper shadow H - O, 5 %"},
        {148, [](F& f) { candle(f, 102, 105, 97, 100); }, 4, 0, Pass, "upper shadow 3 %"},
        {149, [](F& f) { candle(f, 98, 105, 97, 100); }, 2, 0, Fail, "rising: lower shadow from the open, 1 %"},
        {149, [](F& f) { candle(f, 102, 105, 97, 100); }, 2, 0, Pass, "falling: lower shadow from the close, 3 %"},
        {149, [](F& f) { candle(f, 100, 105, 97, 100); }, 2, 0, Pass, "C = O: lower shadow C - L, 3 %"},
        {150, [](F& f) { candle(f, 98, 105, 97, 100); }, 2, 0, Pass, "lower shadow 1 %"},
        {150, [](F& f) { candle(f, 0, 5, 0, 0); }, 100, 0, NotEvaluable, "mend: a close of 0 no longer passes"},
        {151, [](F& f) { candle(f, 100, 105, 97, 100); }, 0, 0, Pass, "open equal to close"},
        {151, [](F& f) { candle(f, std::nextafter(100.0f, 101.0f), 105, 97, 100); }, 0, 0, Fail,
         "open and close differing in the last bit"},

        {152, closeCrosses<1, true>, 0, 0, Pass, "close crosses up through line 1 at r = its period"},
        {152,
         [](F& f) {
             closeCrosses<1, true>(f);
             // Period 9 on 8 bars puts r below the period, and the block fails.
             f.settings.ma[0] = 9;
         },
         0, 0, Fail, "one bar fewer than the period"},
        {152,
         [](F& f) {
             closeCrosses<1, true>(f);
             // C(r - 1) must be strictly below the line's previous value of 10, so resting on it
             // is no crossing.
             f.bar(7).Close = 10;
         },
         0, 0, Fail, "C(r - 1) on the line's previous value"},
        {152,
         [](F& f) {
             closeCrosses<1, true>(f);
             // With no line value at r - 1 the crossing cannot be judged.
             f.values.maPrev[1].reset();
         },
         0, 0, NotEvaluable, "mend: no previous line value at r = the period"},
        {152,
         [](F& f) {
             // Period 1 is met by one bar, yet with no bar before r the block cannot compare.
             f.settings.ma[0] = 1;
             f.closes({11});
             f.values.ma[1] = 10, f.values.maPrev[1] = 10;
         },
         0, 0, NotEvaluable, "r 1: no bar before"},
        {153, closeCrosses<2, true>, 0, 0, Pass, "line 2"},
        {154, closeCrosses<3, true>, 0, 0, Pass, "line 3"},
        {155, closeCrosses<4, true>, 0, 0, Pass, "line 4"},
        {156, closeCrosses<5, true>, 0, 0, Pass, "line 5"},
        {157, closeCrosses<6, true>, 0, 0, Pass, "line 6"},
        {157, closeCrosses<6, false>, 0, 0, Fail, "line 6 crossed down"},
        {158, closeCrosses<1, false>, 0, 0, Pass, "close crosses down through line 1"},
        {159, closeCrosses<2, false>, 0, 0, Pass, "line 2"},
        {160, closeCrosses<3, false>, 0, 0, Pass, "line 3"},
        {161, closeCrosses<4, false>, 0, 0, Pass, "line 4"},
        {162, closeCrosses<5, false>, 0, 0, Pass, "line 5"},
        {163, closeCrosses<6, false>, 0, 0, Pass, "line 6"},

        {164, [](F& f) { afterBar(f, 11, 7, 10.5f); }, 0, 0, Pass, "new low, close above the previous high"},
        {164, [](F& f) { afterBar(f, 11, 8, 10.5f); }, 0, 0, Fail, "low equal to the previous low"},
        {164,
         [](F& f) {
             // Bar before: high 10, low 8. Reference: low 7 under 8 and close 10.5 over 10, so it
             // passes; low 8 equal to 8 fails.
             afterBar(f, 11, 7, 10.5f);
             // r = 1 makes the first bar the reference; the second bar still exists, but nothing
             // comes before r.
             f.r = 1;
         },
         0, 0, NotEvaluable, "r 1: no bar before"},
        {165, [](F& f) { afterBar(f, 11, 7, 7.5f); }, 0, 0, Pass, "new high, close below the previous low"},

        {166, [](F& f) { f.flat(20), f.values.rsi[1] = 40, f.values.rsi[2] = 60; }, 50, 0, Pass, "RSI 2 above P"},
        {166, [](F& f) { f.flat(20), f.values.rsi[1] = 60, f.values.rsi[2] = 40; }, 50, 0, Fail,
         "RSI 1 above P, RSI 2 below"},
        {167, [](F& f) { f.flat(20), f.values.rsi[2] = 40; }, 50, 0, Pass, "RSI 2 below P"},
        {167, [](F& f) { f.flat(20); }, 50, 0, NotEvaluable, "mend: without RSI values the stock fails"},
    });
}
