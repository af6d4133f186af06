// Margin and short over the chip window, RSI, KD, BIAS, the position in the
// high-low range, foreign and institutional net buying, and the gaps.
#include "block_fixture.h"

using namespace screening;
using namespace screening::block_rows;

namespace {

// A chip window of W = 5 over `bars` bars: with chip shift 0 the chip bar is
// the last bar and the base bar five before it.
void chipWindow(F& f, int bars) {
    // The rows below show how W 5 meets the bar count: eight bars pass and seven fail, even when
    // chip shift -1 puts the window on bars 2 to 7 of eight, so the number of bars decides and not
    // where the window lies.
    f.chipDays = 5;
    f.flat(bars);
}

// A margin (or short) balance of `base` at the base bar and `now` at the chip
// bar of an eight-bar window (bars 3 and 8).
void margins(F& f, float base, float now) {
    // The window is laid first so that bars 3 and 8 are in place when their balances are written.
    chipWindow(f, 8);
    // With base 1000 and now 1100 the change is +100. Slot 33 passes at P 99 and fails at P 100,
    // and slot 37 sees 100 / 1000 = 10 %, passing at 9 and failing at 10, so both comparisons are
    // strict.
    f.bar(3).MarginBal = base;
    f.bar(8).MarginBal = now;
}
// The same window as margins, writing ShortBal instead: shorts(100, 150) gives +50 and +50 %,
// which slots 35 and 39 test.
void shorts(F& f, float base, float now) {
    chipWindow(f, 8);
    f.bar(3).ShortBal = base;
    f.bar(8).ShortBal = now;
}

// Five bars of highs and lows (12 the highest, 7 the lowest) for a price
// window of M = 5, the reference bar closing at `close`.
void priceWindow(F& f, float close) {
    // With M 5 and five bars the reference bar sits at r = M, the fewest bars slot 60 accepts;
    // moving r back to 4 makes it fail.
    f.priceDays = 5;
    // Each pair is {high, low} for one bar. The position is measured down from the high: a close
    // of 8 gives (12 - 8) / (12 - 7) = 80, and a close of 7, on the lowest low, gives 100.
    const float hl[5][2] = {{10, 8}, {12, 9}, {11, 7}, {10, 8}, {9, 7}};
    for (auto [h, l] : hl) {
        BarRecord& b = f.add(l);
        b.High = h, b.Low = l;
    }
    f.refBar().Close = close;
}

// Two bars: the foreign holding moves from bar 1 to bar 2, and the dealer, trust and foreign net
// figures sit on bar 2. Slots 74 and 77 add dealers and trusts to that change of holding, so
// institutions(10, 20, 1000, 1030, 0) sums 10 + 20 + 30 = 60, while ForeignNet itself stays out of
// the sum.
void institutions(F& f, float dealer, float trust, float holdBefore, float holdNow, float foreignNet) {
    f.flat(2);
    // Bar 1 carries the holding before, which the change needs; with a single bar slot 74 is
    // NotEvaluable.
    f.bar(1).ForeignHold = holdBefore;
    BarRecord& b = f.bar(2);
    b.DealerNet = dealer, b.TrustNet = trust, b.ForeignHold = holdNow, b.ForeignNet = foreignNet;
}

// A bar before (high 10, low 8) and the reference bar's open, high and low.
void gapBars(F& f, float open, float high, float low) {
    // The bar before, closing at 9 between its low of 8 and high of 10, the two levels the gap
    // slots compare against.
    BarRecord& a = f.add(9);
    a.High = 10, a.Low = 8;
    // The reference bar closes at its open. Slot 78 wants the open strictly above the previous
    // high of 10 and slot 79 the low above it; slots 80 and 81 mirror this below the previous low
    // of 8.
    BarRecord& b = f.add(open);
    b.Open = open, b.High = high, b.Low = low;
}

} // namespace

TEST(ConditionBlocks, MarginAndShortOverTheChipWindow) {
    // Each row is slot, setup, typed P, a second typed value, the expected result and a label.
    // Usage for slots 41 to 44 is balance over ceiling in percent (500 / 2500 = 20 %); with a
    // ceiling of 0 the usage is 0, which slot 41 passes only for P below 0 and slots 42 and 44
    // never pass. Slots 45 and 46 take short over margin: 300 / 1000 = 30 %, failing P 30.
    runBlockCases({
        {33, [](F& f) { margins(f, 1000, 1100); }, 99, 0, Pass, "margin up 100"},
        {33, [](F& f) { margins(f, 1000, 1100); }, 100, 0, Fail, "margin change equal to P"},
        {33,
         [](F& f) {
             // Seven bars with the same rise of 100 as the passing eight-bar row, placed on bars 2
             // and 7, so the Fail comes from the bar count alone.
             chipWindow(f, 7);
             f.bar(2).MarginBal = 1000, f.bar(7).MarginBal = 1100;
         },
         99, 0, Fail, "W 5 at r 7: too few bars"},
        {33,
         [](F& f) {
             // The helper's bars 3 and 8 carry no change, so a Pass can come only from bars 2 and
             // 7, which shift -1 reads.
             margins(f, 1000, 1000);
             f.chipShift = -1; // chip bar 7, base bar 2
             f.bar(2).MarginBal = 1000, f.bar(7).MarginBal = 1100;
         },
         99, 0, Pass, "chip shift -1 reads the bar before"},
        {33,
         [](F& f) {
             // A fall of 100 would fail slot 33 at P 99; the expected Pass shows that chip shift
             // -9 stands for no chip data and skips the condition.
             margins(f, 1000, 900);
             f.chipShift = -9;
         },
         99, 0, Pass, "no chip data: not run"},
        {34, [](F& f) { margins(f, 1000, 900); }, 100, 0, Fail, "margin change of exactly -P"},
        {34, [](F& f) { margins(f, 1000, 899); }, 100, 0, Pass, "margin down 101"},
        {35, [](F& f) { shorts(f, 100, 150); }, 49, 0, Pass, "short up 50"},
        {35, [](F& f) { shorts(f, 100, 150); }, 50, 0, Fail, "short change equal to P"},
        {36, [](F& f) { shorts(f, 100, 50); }, 49, 0, Pass, "short down 50"},
        {37, [](F& f) { margins(f, 1000, 1100); }, 9, 0, Pass, "margin up 10 %"},
        {37, [](F& f) { margins(f, 1000, 1100); }, 10, 0, Fail, "margin up exactly P"},
        {37, [](F& f) { margins(f, 0, 1100); }, -100, 0, Fail, "base balance 0"},
        {37,
         [](F& f) {
             // As in the seven-bar row of slot 33: a 10 % rise that passes P 9 with eight bars
             // fails here on the count alone.
             chipWindow(f, 7);
             f.bar(2).MarginBal = 1000, f.bar(7).MarginBal = 1100;
         },
         9, 0, Fail, "W 5 at r 7: too few bars"},
        {38, [](F& f) { margins(f, 1000, 880); }, 10, 0, Pass, "margin down 12 %"},
        {39, [](F& f) { shorts(f, 100, 150); }, 40, 0, Pass, "short up 50 %"},
        {40, [](F& f) { shorts(f, 100, 50); }, 40, 0, Pass, "short down 50 %"},
        {40, [](F& f) { shorts(f, 100, 150); }, 40, 0, Fail, "short up"},
        // A ceiling of 2500 units: 500 is 20 %, 250 is 10 %.
        {41, [](F& f) { margins(f, 0, 500), f.info.MarginCeiling = 2500; }, 19, 0, Pass, "usage 20 %"},
        {41, [](F& f) { margins(f, 0, 500), f.info.MarginCeiling = 0; }, 10, 0, Fail, "no ceiling: usage 0"},
        {41, [](F& f) { margins(f, 0, 500), f.info.MarginCeiling = 0; }, -1, 0, Pass, "no ceiling, P below 0"},
        {42, [](F& f) { margins(f, 0, 250), f.info.MarginCeiling = 2500; }, 10, 0, Fail, "usage exactly P"},
        {42, [](F& f) { margins(f, 0, 250), f.info.MarginCeiling = 2500; }, 11, 0, Pass, "usage below P"},
        {42, [](F& f) { margins(f, 0, 0), f.info.MarginCeiling = 2500; }, 11, 0, Fail, "usage 0"},
        {42, [](F& f) { margins(f, 0, 250), f.info.MarginCeiling = 0; }, 11, 0, Fail, "no ceiling"},
        {43, [](F& f) { shorts(f, 0, 500), f.info.MarginCeiling = 2500; }, 19, 0, Pass, "short usage 20 %"},
        {44, [](F& f) { shorts(f, 0, 250), f.info.MarginCeiling = 2500; }, 11, 0, Pass, "short usage 10 %"},
        {44, [](F& f) { shorts(f, 0, 0), f.info.MarginCeiling = 2500; }, 11, 0, Fail, "no short"},
        {45, [](F& f) { margins(f, 0, 1000), f.bar(8).ShortBal = 300; }, 20, 0, Pass, "short 30 % of margin"},
        {45, [](F& f) { margins(f, 0, 1000), f.bar(8).ShortBal = 300; }, 30, 0, Fail, "ratio equal to P"},
        {46, [](F& f) { margins(f, 0, 1000), f.bar(8).ShortBal = 100; }, 20, 0, Pass, "short 10 % of margin"},
        {46, [](F& f) { margins(f, 0, 0), f.bar(8).ShortBal = 100; }, 20, 0, Fail, "no margin balance"},
    });
}

// Worked values: flat(7, 12) with an average of 10 gives BIAS (12 - 10) / 10 = 20 %, flat(7, 9)
// gives -10 %, and flat(13, 11) with averages 10 and 11 gives 10 % against 0 %. BIAS 1 passes at
// seven bars and fails at six, BIAS 2 at thirteen and twelve, slots 49 and 50 at fourteen and
// thirteen, and KD fails at eight. An RSI not computed or an average of 0 is NotEvaluable, while a
// D of 0 is a plain Fail.
TEST(ConditionBlocks, RsiKdAndBias) {
    // RSI periods 6 and 12, KD 9, BIAS 6 and 12.
    runBlockCases({
        {47, [](F& f) { f.flat(20), f.values.rsi[1] = 70; }, 60, 0, Pass, "RSI 1 above P"},
        {47, [](F& f) { f.flat(20); }, -1, 0, NotEvaluable, "RSI not computed"},
        {48, [](F& f) { f.flat(20), f.values.rsi[1] = 20; }, 30, 0, Pass, "RSI 1 below P"},
        {48, [](F& f) { f.flat(20); }, 30, 0, NotEvaluable, "mend: RSI not computed no longer passes"},
        {49, [](F& f) { f.flat(13), f.values.rsi[1] = 60, f.values.rsi[2] = 50; }, 0, 0, Fail, "r 13"},
        {49, [](F& f) { f.flat(14), f.values.rsi[1] = 60, f.values.rsi[2] = 50; }, 0, 0, Pass, "r 14, RSI 1 above"},
        {50, [](F& f) { f.flat(14), f.values.rsi[1] = 50, f.values.rsi[2] = 50; }, 0, 0, Fail, "RSIs equal"},
        {50, [](F& f) { f.flat(14), f.values.rsi[1] = 40, f.values.rsi[2] = 50; }, 0, 0, Pass, "RSI 1 below"},
        {51, [](F& f) { f.flat(11), f.values.k = 80, f.values.d = 70; }, 70, 0, Pass, "K above P"},
        {51, [](F& f) { f.flat(8), f.values.k = 80, f.values.d = 70; }, 70, 0, Fail, "r below 9"},
        {52, [](F& f) { f.flat(11), f.values.k = 0, f.values.d = 0; }, 30, 0, Fail, "flat window: D is 0"},
        {52, [](F& f) { f.flat(11), f.values.k = 20, f.values.d = 25; }, 30, 0, Pass, "K below P"},
        {53, [](F& f) { f.flat(11), f.values.k = 60, f.values.d = 50; }, 0, 0, Pass, "K above D"},
        {53, [](F& f) { f.flat(11), f.values.k = 10, f.values.d = 0; }, 0, 0, Fail, "D is 0"},
        {54, [](F& f) { f.flat(11), f.values.k = 40, f.values.d = 50; }, 0, 0, Pass, "K below D"},
        {54, [](F& f) { f.flat(11), f.values.k = 50, f.values.d = 50; }, 0, 0, Fail, "K equal to D"},
        {55, [](F& f) { f.flat(7, 12), f.values.biasMa[1] = 10; }, 10, 0, Pass, "BIAS 20 %"},
        {55, [](F& f) { f.flat(7, 12), f.values.biasMa[1] = 10; }, 25, 0, Fail, "BIAS below P"},
        {55, [](F& f) { f.flat(6, 12), f.values.biasMa[1] = 10; }, 10, 0, Fail, "r equal to the period"},
        {55, [](F& f) { f.flat(7, 12), f.values.biasMa[1] = 0; }, 10, 0, NotEvaluable,
         "mend: average 0 no longer passes"},
        {56, [](F& f) { f.flat(7, 9), f.values.biasMa[1] = 10; }, 0, 0, Pass, "BIAS -10 %"},
        {56, [](F& f) { f.flat(7, 9), f.values.biasMa[1] = 10; }, -20, 0, Fail, "BIAS above P"},
        {56, [](F& f) { f.flat(7, 9), f.values.biasMa[1] = 0; }, 0, 0, NotEvaluable,
         "mend: average 0 no longer passes"},
        {57, [](F& f) { f.flat(13, 11), f.values.biasMa[1] = 10, f.values.biasMa[2] = 11; }, 0, 0, Pass,
         "BIAS 1 above BIAS 2"},
        {57, [](F& f) { f.flat(12, 11), f.values.biasMa[1] = 10, f.values.biasMa[2] = 11; }, 0, 0, Fail,
         "r equal to the second period"},
        {57, [](F& f) { f.flat(13, 11), f.values.biasMa[1] = 10, f.values.biasMa[2] = 0; }, 0, 0, NotEvaluable,
         "mend: average 0 no longer passes"},
        {58, [](F& f) { f.flat(13, 11), f.values.biasMa[1] = 11, f.values.biasMa[2] = 10; }, 0, 0, Pass,
         "BIAS 1 below BIAS 2"},
        {58, [](F& f) { f.flat(13, 11), f.values.biasMa[1] = 0, f.values.biasMa[2] = 10; }, 0, 0, NotEvaluable,
         "mend: average 0 no longer passes"},
    });
}

// Slot 60 passes when the position is above P and slot 61 when it is below: position 80 passes 60
// at P 70 and 61 at P 100, and equality fails both.
TEST(ConditionBlocks, PositionInTheRangeOfTheLastMBars) {
    // Highs 10 12 11 10 9, lows 8 9 7 8 7: Hi 12, Lo 7.
    runBlockCases({
        {60, [](F& f) { priceWindow(f, 8); }, 70, 0, Pass, "pos 80 over bars 1 to r = M"},
        {60, [](F& f) { priceWindow(f, 8); }, 80, 0, Fail, "pos equal to P"},
        {60,
         [](F& f) {
             priceWindow(f, 8);
             // Moving the reference back to bar 4 leaves fewer bars than M, which fails at P 70.
             f.r = 4;
         },
         70, 0, Fail, "r below M"},
        {60,
         [](F& f) {
             priceWindow(f, 8);
             // The same four-bar reference, but P 0 means the slot is not run, so it passes.
             f.r = 4;
         },
         0, 0, Pass, "P 0: not run"},
        {60,
         [](F& f) {
             // Flat bars leave the highest high equal to the lowest low, so the position has no
             // divisor and the row expects NotEvaluable.
             f.priceDays = 3;
             f.flat(5);
         },
         50, 0, NotEvaluable, "decided: a window without range fails"},
        {61, [](F& f) { priceWindow(f, 7); }, 100, 0, Fail, "close at the lowest low: pos 100"},
        {61, [](F& f) { priceWindow(f, 8); }, 100, 0, Pass, "pos 80"},
        {61,
         [](F& f) {
             // Slot 61 treats a window without range the same way as slot 60.
             f.priceDays = 3;
             f.flat(5);
         },
         50, 0, NotEvaluable, "decided: a window without range fails"},
        // Lows above 25000: the window's own lowest low counts, so the close at
        // the low is at 100 rather than near the top of a range down to 25000.
        {61,
         [](F& f) {
             // With M 2 the window is just these two bars. Bar b's high of 30200 is the window's
             // highest, and the position runs from there down to the window's own lowest low; at
             // 100 it is not below P 50, so the row fails.
             f.priceDays = 2;
             BarRecord& a = f.add(30000);
             a.High = 30100;
             BarRecord& b = f.add(30000);
             b.High = 30200, b.Low = 30050;
         },
         50, 0, Fail, "mend: extremes start from the window's first bar"},
    });
}

TEST(ConditionBlocks, ForeignFieldsOfTheChipBar) {
    // Slots 62 to 65 read the chip bar, which is the reference bar at shift 0. Net buying and
    // selling compare strictly (100 fails P 100, -100 fails a selling P of 100), and so does the
    // holding percentage.
    runBlockCases({
        {62, [](F& f) { f.flat(3), f.refBar().ForeignNet = 100; }, 99, 0, Pass, "net buying above P"},
        {62, [](F& f) { f.flat(3), f.refBar().ForeignNet = 100; }, 100, 0, Fail, "net buying equal to P"},
        {62,
         [](F& f) {
             // Three bars with the net buying on bar 2 only: shift -1 moves the chip bar one back
             // from r 3 onto it.
             f.flat(3), f.bar(2).ForeignNet = 100;
             f.chipShift = -1;
         },
         50, 0, Pass, "chip shift -1 reads the bar before"},
        {62,
         [](F& f) {
             // One bar with shift -1 puts the chip bar before the first bar, which is NotEvaluable
             // even at P -1.
             f.flat(1);
             f.chipShift = -1;
         },
         -1, 0, NotEvaluable, "chip bar before the first"},
        {62,
         [](F& f) {
             // Shift -9 means no chip data: no net buying is set on these bars, yet the condition
             // is skipped and passes P 100.
             f.flat(3);
             f.chipShift = -9;
         },
         100, 0, Pass, "no chip data: not run"},
        {63, [](F& f) { f.flat(3), f.refBar().ForeignNet = -100; }, 100, 0, Fail, "net selling of exactly P"},
        {63, [](F& f) { f.flat(3), f.refBar().ForeignNet = -101; }, 100, 0, Pass, "net selling above P"},
        {64, [](F& f) { f.flat(3), f.refBar().ForeignPct = 30; }, 29.5f, 0, Pass, "holding above P %"},
        {65, [](F& f) { f.flat(3), f.refBar().ForeignPct = 30; }, 30, 0, Fail, "holding equal to P %"},
        {65, [](F& f) { f.flat(3), f.refBar().ForeignPct = 30; }, 31, 0, Pass, "holding below P %"},
    });
}

TEST(ConditionBlocks, KdDifferenceJAndRsiDifference) {
    // Slot 66 passes with K - D equal to P and 67 fails there, so 66 is at-least and 67 strictly
    // below; 68 and 69 do the same for J. Slots 70 and 71 need r to reach RSI 2's period of 12,
    // and 70 includes P.
    runBlockCases({
        {66, [](F& f) { f.flat(20), f.values.kMinusD = 5; }, 5, 0, Pass, "K - D exactly P"},
        {66, [](F& f) { f.flat(20); }, -100, 0, NotEvaluable, "KD not computed"},
        {67, [](F& f) { f.flat(20), f.values.kMinusD = 5; }, 5, 0, Fail, "K - D exactly P"},
        {67, [](F& f) { f.flat(20); }, 5, 0, NotEvaluable, "mend: KD not computed no longer passes"},
        {68, [](F& f) { f.flat(20), f.values.j = 90; }, 90, 0, Pass, "J exactly P"},
        {69, [](F& f) { f.flat(20), f.values.j = 90; }, 90, 0, Fail, "J exactly P"},
        {69, [](F& f) { f.flat(20), f.values.j = 80; }, 90, 0, Pass, "J below P"},
        {69, [](F& f) { f.flat(20); }, 90, 0, NotEvaluable, "mend: KD not computed no longer passes"},
        {70, [](F& f) { f.flat(12), f.values.rsiDiff = 5; }, 5, 0, Pass, "difference exactly P at r = RSI 2's period"},
        {70, [](F& f) { f.flat(11), f.values.rsiDiff = 5; }, 5, 0, Fail, "r below RSI 2's period"},
        {71, [](F& f) { f.flat(12), f.values.rsiDiff = 4; }, 5, 0, Pass, "difference below P"},
        {71, [](F& f) { f.flat(12); }, 5, 0, NotEvaluable, "RSI not computed"},
    });
}

TEST(ConditionBlocks, NetBuyingOfTheReferenceBarAndGaps) {
    // Dealer and trust slots include P: 100 passes P 100 and -100 passes -P. The gap rows compare
    // against the bar before strictly, so an open or extreme exactly on the previous high or low
    // fails, and one bar alone is NotEvaluable.
    runBlockCases({
        {72, [](F& f) { institutions(f, 100, 0, 0, 0, 0); }, 100, 0, Pass, "dealers exactly P"},
        {72, [](F& f) { institutions(f, 100, 0, 0, 0, 0); }, 101, 0, Fail, "dealers below P"},
        {73, [](F& f) { institutions(f, 0, 100, 0, 0, 0); }, 100, 0, Pass, "trusts exactly P"},
        {74, [](F& f) { institutions(f, 10, 20, 1000, 1030, 0); }, 60, 0, Pass, "10 + 20 + holding up 30"},
        {74, [](F& f) { institutions(f, 10, 20, 1000, 1000, 500); }, 60, 0, Fail,
         "foreign net buying without a change of holding does not count"},
        {74, [](F& f) { f.flat(1); }, -1, 0, NotEvaluable, "no bar before"},
        {75, [](F& f) { institutions(f, -100, 0, 0, 0, 0); }, 100, 0, Pass, "dealers exactly -P"},
        {75, [](F& f) { institutions(f, -99, 0, 0, 0, 0); }, 100, 0, Fail, "dealers above -P"},
        {76, [](F& f) { institutions(f, 0, -100, 0, 0, 0); }, 100, 0, Pass, "trusts exactly -P"},
        {77, [](F& f) { institutions(f, -10, -20, 1000, 970, 0); }, 60, 0, Pass, "-10 - 20 + holding down 30"},
        {77, [](F& f) { institutions(f, -10, -20, 1000, 1000, -500); }, 60, 0, Fail,
         "foreign net selling without a change of holding does not count"},
        {78, [](F& f) { gapBars(f, 10, 11, 9); }, 0, 0, Fail, "opens at the previous high"},
        {78, [](F& f) { gapBars(f, 10.5f, 11, 9); }, 0, 0, Pass, "opens above the previous high"},
        {78, [](F& f) { f.flat(1); }, 0, 0, NotEvaluable, "no bar before"},
        {79, [](F& f) { gapBars(f, 11, 12, 10.5f); }, 0, 0, Pass, "whole bar above"},
        {79, [](F& f) { gapBars(f, 11, 12, 10); }, 0, 0, Fail, "low at the previous high"},
        {80, [](F& f) { gapBars(f, 7.5f, 9, 7); }, 0, 0, Pass, "opens below the previous low"},
        {80, [](F& f) { gapBars(f, 8, 9, 7); }, 0, 0, Fail, "opens at the previous low"},
        {81, [](F& f) { gapBars(f, 7, 7.5f, 6); }, 0, 0, Pass, "whole bar below"},
        {81, [](F& f) { gapBars(f, 7, 8, 6); }, 0, 0, Fail, "high at the previous low"},
    });
}
