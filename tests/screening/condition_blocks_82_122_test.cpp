// Runs of rising or falling bars, the reference bar against the bars before
// it, the upper price lines, the lines near the close, day trades, the close
// against lines 3 and 4, volume lines 2 and 3, KD, MACD and small moves.
#include "block_fixture.h"

#include <cmath>

using namespace screening;
using namespace screening::block_rows;

namespace {

// Bars of one close each with the given opens (92, 93).
void candles(F& f, std::initializer_list<std::pair<float, float>> openClose) {
    // Each pair is {open, close}: the close goes to add and the open is written on the bar add
    // returns. {5, 4} falls, {1, 2} rises and {2, 2} does neither.
    for (auto [open, close] : openClose)
        f.add(close).Open = open;
}

// Every bar closes at 10, so only the volume changes from bar to bar for the volume run and
// extreme slots.
void volumes(F& f, std::initializer_list<float> vs) {
    for (float v : vs)
        f.add(10, v);
}

// Price lines 5 and 6 switched on at periods 30 and 40 (six lines in use),
// `bars` bars, and the given values of lines 4, 5 and 6.
void upperLines(F& f, int bars, float ma4, float ma5, float ma6) {
    f.settings.ma[4] = 30, f.settings.ma[5] = 40;
    f.flat(bars);
    f.values.ma[4] = ma4, f.values.ma[5] = ma5, f.values.ma[6] = ma6;
}

// A close of 100 and price lines 1 to 4 at 101, 98, 103 and 97.
void linesAroundClose(F& f) {
    f.flat(70, 100);
    f.values.ma[1] = 101, f.values.ma[2] = 98, f.values.ma[3] = 103, f.values.ma[4] = 97;
}

void dayTrades(F& f, float dayTrade, float volume) {
    f.flat(2);
    // The share is DayTradeVol / Volume in percent: 300 / 1000 = 30 %. No day trades fails both
    // slots, slot 97 even at P -10, and a volume of 0 is NotEvaluable.
    f.refBar().DayTradeVol = dayTrade;
    f.refBar().Volume = volume;
}

// Volume line 3 at a period of 20, lines 2 and 3 at the given values.
void volumeLines(F& f, int bars, float v2, float v3) {
    f.settings.ma[8] = 20;
    f.flat(bars);
    f.values.ma[8] = v2, f.values.ma[9] = v3;
}

// Eleven bars by default; eight fail every KD slot tested. Slot 107 passes when K is below D at r
// - 1 and at or above it at r, and fails when they are equal at r - 1 or both 0 at r. Slot 109
// takes K's change over the previous K, (55 - 50) / 50 = 10 %, strict against P; a previous K of 0
// is NotEvaluable. A D of 0 fails slot 106 though it lies below P.
void kd(F& f, float k, float d, float kPrev, float dPrev, int bars = 11) {
    f.flat(bars);
    f.values.k = k, f.values.d = d, f.values.kPrev = kPrev, f.values.dPrev = dPrev;
}

// Forty bars by default. With the slow period 26, slot 111 needs 27 bars and fails at 26. The
// cross slots compare DIF with the signal at r and r - 1: equal at r - 1 fails, equal at r with
// DIF below at r - 1 passes.
void macd(F& f, float dif, float sig, float difPrev, float sigPrev, int bars = 40) {
    f.flat(bars);
    f.values.dif = dif, f.values.sig = sig, f.values.difPrev = difPrev, f.values.sigPrev = sigPrev;
}

// The previous DIF and signal are 0 here; only the three histogram values and the current DIF and
// signal matter. Slot 119 wants a peak at r - 1 that falls at r with DIF above the signal, so 2,
// 3, 1 passes and 2, 3, 3 fails; slot 120 mirrors this as a trough with DIF below.
void histogram(F& f, float prev2, float prev, float now, float dif, float sig) {
    macd(f, dif, sig, 0, 0);
    f.values.histPrev2 = prev2, f.values.histPrev = prev, f.values.hist = now;
}

} // namespace

TEST(ConditionBlocks, RunsOfRisingOrFallingBars) {
    // A run of P rises needs a bar before it, so P 3 needs four bars, and five with d 1, since the
    // run then ends at r - 1. Equal closes break a run, a fall before it does not count, and a
    // fractional P of 2.6 whose run would reach bar 0 is NotEvaluable.
    runBlockCases({
        {82, [](F& f) { f.closes({1, 2, 3, 4}); }, 3, 0, Pass, "P 3, d 0 at r 4: back to C(1)"},
        {82, [](F& f) { f.closes({1, 2, 3}); }, 3, 0, Fail, "P 3, d 0 at r 3: no bar before the run"},
        {82,
         [](F& f) {
             f.closes({1, 2, 3, 4, 0});
             // Bar 5's close of 0 would break the rise if C(r) took part; the row passes only
             // because d 1 stops the run at bar 4.
             f.prevDayOnly = 1;
         },
         3, 0, Pass, "d 1: the run ends at r - 1, C(r) takes no part"},
        {82,
         [](F& f) {
             f.closes({1, 2, 3, 4});
             f.prevDayOnly = 1;
         },
         3, 0, Fail, "d 1 at r = P + 1"},
        {82, [](F& f) { f.closes({1, 2, 2, 3}); }, 3, 0, Fail, "two equal closes inside the run"},
        {82, [](F& f) { f.closes({5, 2, 3, 4}); }, 2, 0, Pass, "a fall before the run does not count"},
        {82, [](F& f) { f.closes({1, 2, 3}); }, 2.6f, 0, NotEvaluable, "a fractional P reaching bar 0 fails"},
        {83, [](F& f) { f.closes({4, 3, 2, 1}); }, 3, 0, Pass, "falling closes"},
        {83, [](F& f) { f.closes({4, 3, 3, 1}); }, 3, 0, Fail, "an equal pair"},
        {92, [](F& f) { candles(f, {{5, 4}, {1, 2}, {1, 2}, {1, 2}}); }, 3, 0, Pass, "three rising candles"},
        {92, [](F& f) { candles(f, {{1, 2}, {1, 2}, {2, 2}, {1, 2}}); }, 3, 0, Fail, "close equal to open"},
        {93, [](F& f) { candles(f, {{1, 2}, {2, 1}, {2, 1}, {2, 1}}); }, 3, 0, Pass, "three falling candles"},
        {95, [](F& f) { volumes(f, {100, 200, 300, 400}); }, 3, 0, Pass, "rising volume"},
        {95, [](F& f) { volumes(f, {100, 200, 200, 400}); }, 3, 0, Fail, "equal volume"},
        {96, [](F& f) { volumes(f, {400, 300, 200, 100}); }, 3, 0, Pass, "falling volume"},
    });
}

TEST(ConditionBlocks, ReferenceBarAgainstTheBarsBeforeIt) {
    // Slot 84 needs r above P and compares C(r) strictly with the P - 1 closes before it, so P 1
    // compares nothing and passes from r 2. Slots 86 and 87 do the same on volume, where a volume
    // equal to the bar before fails.
    runBlockCases({
        {84, [](F& f) { f.closes({9, 2, 3, 4, 5, 6}); }, 5, 0, Pass, "P 5: above the 4 closes before"},
        {84, [](F& f) { f.closes({1, 2, 3, 6, 5, 6}); }, 5, 0, Fail, "P 5 with an equal close"},
        {84, [](F& f) { f.closes({2, 3, 4, 5, 6}); }, 5, 0, Fail, "r not above P"},
        {84, [](F& f) { f.closes({5, 3}); }, 1, 0, Pass, "P 1 compares nothing and passes at r 2"},
        {84, [](F& f) { f.closes({5}); }, 1, 0, Fail, "P 1 at r 1"},
        {85, [](F& f) { f.closes({1, 5, 4, 3, 2, 1.5f}); }, 5, 0, Pass, "lowest of 5"},
        {86, [](F& f) { volumes(f, {500, 100, 200, 300, 400}); }, 4, 0, Pass, "highest volume of the last 4"},
        {87, [](F& f) { volumes(f, {100, 400, 300, 200, 200}); }, 4, 0, Fail, "volume equal to the bar before"},
        {87, [](F& f) { volumes(f, {50, 400, 300, 200, 100}); }, 4, 0, Pass, "lowest volume of the last 4"},
    });
}

TEST(ConditionBlocks, PriceLinesAndTheClose) {
    // Lines 1 to 4 at 5, 10, 20 and 60 bars; 5 and 6 off unless switched on.
    runBlockCases({
        {88, [](F& f) { upperLines(f, 30, 11, 10, 9); }, 0, 0, Pass, "line 4 above 5 at r = line 5's period"},
        {88, [](F& f) { upperLines(f, 29, 11, 10, 9); }, 0, 0, Fail, "one bar fewer"},
        {88,
         [](F& f) {
             f.flat(70);
             f.values.ma[4] = 11, f.values.ma[5] = 10;
         },
         0, 0, Fail, "four lines in use"},
        {89, [](F& f) { upperLines(f, 40, 0, 11, 10); }, 0, 0, Pass, "line 5 above 6"},
        {89,
         [](F& f) {
             f.flat(70);
             f.values.ma[5] = 11, f.values.ma[6] = 10;
         },
         0, 0, Fail, "four lines in use"},
        {90, [](F& f) { upperLines(f, 30, 9, 10, 0); }, 0, 0, Pass, "line 4 below 5"},
        {91, [](F& f) { upperLines(f, 40, 0, 9, 10); }, 0, 0, Pass, "line 5 below 6"},
        {91,
         [](F& f) {
             f.flat(70);
             f.values.ma[5] = 9, f.values.ma[6] = 10;
         },
         0, 0, Fail, "mend: with four lines in use it fails like 88 to 90"},
        {94, linesAroundClose, 3, 0, Pass, "every line within 3 % (one exactly at 3 %)"},
        {94, linesAroundClose, 2.9f, 0, Fail, "line 3 at 3 %"},
        {94,
         [](F& f) {
             f.flat(3, 100);
             // With no lines in use slot 94 has nothing to compare and passes even at P 0.
             f.maCount = 0;
         },
         0, 0, Pass, "MaCount 0: nothing to compare"},
        {94,
         [](F& f) {
             linesAroundClose(f);
             f.values.ma[4].reset();
         },
         50, 0, NotEvaluable, "mend: a line in use without a value fails"},
        {94,
         [](F& f) {
             linesAroundClose(f);
             // A close of 0 gives no base for the distances, so even P 500 is NotEvaluable.
             f.refBar().Close = 0;
         },
         500, 0, NotEvaluable, "a close of 0"},
        {99, [](F& f) { f.flat(20, 11), f.values.ma[3] = 10; }, 0, 0, Pass, "close above line 3"},
        {99, [](F& f) { f.flat(20, 11), f.values.ma[3] = 0; }, 0, 0, Fail, "line 3 at 0"},
        {99, [](F& f) { f.flat(20, 11); }, 0, 0, NotEvaluable, "line 3 not computed"},
        {100, [](F& f) { f.flat(60, 11), f.values.ma[4] = 10; }, 0, 0, Pass, "close above line 4"},
        {101, [](F& f) { f.flat(20, 9), f.values.ma[3] = 10; }, 0, 0, Pass, "close below line 3"},
        {101, [](F& f) { f.flat(20, -1), f.values.ma[3] = 0; }, 0, 0, Fail, "line 3 at 0 above the close"},
        {102, [](F& f) { f.flat(60, 10), f.values.ma[4] = 10; }, 0, 0, Fail, "close on line 4"},
        {102, [](F& f) { f.flat(60, 9), f.values.ma[4] = 10; }, 0, 0, Pass, "close below line 4"},
    });
}

TEST(ConditionBlocks, DayTradesAndVolumeLines) {
    runBlockCases({
        {97, [](F& f) { dayTrades(f, 300, 1000); }, 20, 0, Pass, "30 % day trades"},
        {97, [](F& f) { dayTrades(f, 300, 1000); }, 30, 0, Fail, "share equal to P"},
        {97, [](F& f) { dayTrades(f, 0, 1000); }, -10, 0, Fail, "no day trades"},
        {97, [](F& f) { dayTrades(f, 300, 0); }, 20, 0, NotEvaluable, "no volume"},
        {98, [](F& f) { dayTrades(f, 100, 1000); }, 20, 0, Pass, "10 % day trades"},
        {98, [](F& f) { dayTrades(f, 0, 1000); }, 20, 0, Fail, "no day trades"},
        {103, [](F& f) { volumeLines(f, 20, 500, 400); }, 0, 0, Pass, "r = volume line 3's period"},
        {103, [](F& f) { volumeLines(f, 19, 500, 400); }, 0, 0, Fail, "one bar fewer"},
        {104, [](F& f) { volumeLines(f, 20, 400, 500); }, 0, 0, Pass, "line 2 below line 3"},
        {104, [](F& f) { volumeLines(f, 20, 500, 500); }, 0, 0, Fail, "lines equal"},
    });
}

TEST(ConditionBlocks, DLevelKdCrossesAndTheChangeOfK) {
    runBlockCases({
        {105, [](F& f) { kd(f, 0, 80, 0, 0); }, 70, 0, Pass, "D above P"},
        {105, [](F& f) { kd(f, 0, 80, 0, 0, 8); }, 70, 0, Fail, "r below 9"},
        {106, [](F& f) { kd(f, 0, 20, 0, 0); }, 30, 0, Pass, "D below P"},
        {106, [](F& f) { kd(f, 0, 0, 0, 0); }, 30, 0, Fail, "flat KD window: D is 0"},
        {107, [](F& f) { kd(f, 50, 50, 40, 45); }, 0, 0, Pass, "K equal to D at r, below at r - 1"},
        {107, [](F& f) { kd(f, 55, 50, 45, 45); }, 0, 0, Fail, "K equal to D at r - 1"},
        {107, [](F& f) { kd(f, 0, 0, 40, 45); }, 0, 0, Fail, "flat KD window at r"},
        {108, [](F& f) { kd(f, 50, 50, 50, 45); }, 0, 0, Pass, "K crosses down, equal at r"},
        {108, [](F& f) { kd(f, 45, 50, 50, 45, 8); }, 0, 0, Fail, "r below 9"},
        {109, [](F& f) { kd(f, 55, 0, 50, 0); }, 9, 0, Pass, "K up 10 %"},
        {109, [](F& f) { kd(f, 55, 0, 50, 0); }, 10, 0, Fail, "K up exactly P"},
        {109, [](F& f) { kd(f, 55, 0, 0, 0); }, 9, 0, NotEvaluable, "mend: a previous K of 0 no longer passes"},
        {110, [](F& f) { kd(f, 45, 0, 50, 0); }, 9, 0, Pass, "K down 10 %"},
        {110, [](F& f) { kd(f, 45, 0, 0, 0); }, 9, 0, NotEvaluable, "mend: a previous K of 0 no longer passes"},
    });
}

TEST(ConditionBlocks, Macd) {
    // Slow period 26.
    runBlockCases({
        {111, [](F& f) { macd(f, 1, 1, 0.5f, 0.6f, 27); }, 0, 0, Pass, "DIF equal to the signal at r, below at r - 1"},
        {111, [](F& f) { macd(f, 1, 1, 0.5f, 0.6f, 26); }, 0, 0, Fail, "r = the slow period"},
        {111, [](F& f) { macd(f, 1, 1, 0.6f, 0.6f); }, 0, 0, Fail, "equal at r - 1"},
        {112, [](F& f) { macd(f, 1, 1, 0.7f, 0.6f); }, 0, 0, Pass, "DIF crosses down"},
        {112, [](F& f) { f.flat(40); }, 0, 0, NotEvaluable, "no MACD values"},
        {113, [](F& f) { macd(f, 0.1f, 0, 0, 0); }, 0, 0, Pass, "DIF above 0"},
        {113, [](F& f) { macd(f, 0, 0, 0, 0); }, 0, 0, Fail, "DIF at 0"},
        {114, [](F& f) { macd(f, -0.1f, 0, 0, 0); }, 0, 0, Pass, "DIF below 0"},
        {115, [](F& f) { macd(f, 0, 0.1f, 0, 0); }, 0, 0, Pass, "signal above 0"},
        {116, [](F& f) { macd(f, 0, -0.1f, 0, 0); }, 0, 0, Pass, "signal below 0"},
        {117, [](F& f) { macd(f, 2, 1, 0, 0); }, 0, 0, Pass, "DIF above the signal"},
        {118, [](F& f) { macd(f, 1, 1, 0, 0); }, 0, 0, Fail, "DIF equal to the signal"},
        {118, [](F& f) { macd(f, 1, 2, 0, 0); }, 0, 0, Pass, "DIF below the signal"},
        {119, [](F& f) { histogram(f, 2, 3, 1, 2, 1); }, 0, 0, Pass, "peak at r - 1, below r - 2 at r"},
        {119, [](F& f) { histogram(f, 2, 3, 3, 2, 1); }, 0, 0, Fail, "equal histogram at r - 1 and r"},
        {119, [](F& f) { histogram(f, 2, 3, 1, 1, 2); }, 0, 0, Fail, "DIF below the signal"},
        {120, [](F& f) { histogram(f, -2, -3, -1, 1, 2); }, 0, 0, Pass, "trough at r - 1"},
    });
}

TEST(ConditionBlocks, SmallMovesOfTheClose) {
    // The move is the change from C(r - 1) in percent: 100 to 102 is 2 %, passing P 3 for slot
    // 121, and 100 to 98 passes 122. Exactly 3 % or no change fails, and a previous close of 0 or
    // a single bar is NotEvaluable.
    runBlockCases({
        {121, [](F& f) { f.closes({100, 102}); }, 3, 0, Pass, "up 2 %"},
        {121, [](F& f) { f.closes({100, 100}); }, 3, 0, Fail, "unchanged"},
        {121, [](F& f) { f.closes({100, 103}); }, 3, 0, Fail, "up exactly P"},
        {121, [](F& f) { f.closes({0, 1}); }, 3, 0, NotEvaluable, "decided: a previous close of 0 fails"},
        {121, [](F& f) { f.closes({1}); }, 3, 0, NotEvaluable, "no bar before r"},
        {122, [](F& f) { f.closes({100, 98}); }, 3, 0, Pass, "down 2 %"},
        {122, [](F& f) { f.closes({0, 0}); }, 3, 0, NotEvaluable, "decided: a previous close of 0 fails"},
    });
}
