// Capital, the close and its change, the price lines, volume and turnover.
#include "block_fixture.h"

using namespace screening;
using namespace screening::block_rows;

namespace {

// Six bars from a close of `base` to a reference close of `last`.
void fiveBarsFrom(F& f, float base, float last) { f.closes({base, 1, 1, 1, 1, last}); }
// Builds eleven bars: the base close at r - 10, filler bars, and the reference close. Blocks 10
// and 11 compare C(r) with the close ten bars back, so 100 to 120 is a rise of 20 %.
void tenBarsFrom(F& f, float base, float last) {
    f.add(base);
    // The nine filler bars closing at 1 keep the base exactly ten bars before r. With only ten
    // bars in all, as in flat(10, 100), the base would fall before the first bar.
    f.flat(9, 1);
    f.add(last);
}

} // namespace

// Block 1 passes with capital at or below P, and block 2 with capital strictly above P. A capital
// of 0 fails both, even block 2 with P -1. Blocks 3 and 4 compare the reference close strictly, so
// a close equal to P fails either way.
TEST(ConditionBlocks, CapitalAndCloseLevel) {
    runBlockCases({
        {1, [](F& f) { f.flat(1), f.info.Capital = 50; }, 50, 0, Pass, "capital equal to P"},
        {1, [](F& f) { f.flat(1), f.info.Capital = 50.5f; }, 50, 0, Fail, "capital above P"},
        {1, [](F& f) { f.flat(1), f.info.Capital = 0; }, 50, 0, Fail, "capital not filled in"},
        {2, [](F& f) { f.flat(1), f.info.Capital = 50; }, 50, 0, Fail, "capital equal to P"},
        {2, [](F& f) { f.flat(1), f.info.Capital = 51; }, 50, 0, Pass, "capital above P"},
        {2, [](F& f) { f.flat(1), f.info.Capital = 0; }, -1, 0, Fail, "capital 0 even below P"},
        {3, [](F& f) { f.closes({20}); }, 20, 0, Fail, "close equal to P"},
        {3, [](F& f) { f.closes({19.9f}); }, 20, 0, Pass, "close below P"},
        {4, [](F& f) { f.closes({20}); }, 20, 0, Fail, "close equal to P"},
        {4, [](F& f) { f.closes({20.1f}); }, 20, 0, Pass, "close above P"},
    });
}

// Each change is a percent of a base close and must strictly exceed P: 100 to 107.5 is 7.5 %,
// above 7, while 107 is exactly 7 and fails. Blocks 5 to 7 use the bar before, 8 and 9 the bar
// five back, and 10 and 11 the bar ten back. A base close of 0, or a base bar before the first,
// gives NotEvaluable.
TEST(ConditionBlocks, ChangeOfTheClose) {
    runBlockCases({
        {5, [](F& f) { f.closes({100, 107}); }, 7, 0, Fail, "a rise of exactly 7 %"},
        {5, [](F& f) { f.closes({100, 107.5f}); }, 7, 0, Pass, "a rise of 7.5 %"},
        {5, [](F& f) { f.closes({0, 5}); }, 7, 0, NotEvaluable, "close before is 0"},
        {5, [](F& f) { f.closes({107}); }, 7, 0, NotEvaluable, "no bar before the first"},
        {6, [](F& f) { f.closes({100, 90}); }, 10, 0, Fail, "a fall of exactly 10 %"},
        {6, [](F& f) { f.closes({100, 89}); }, 10, 0, Pass, "a fall of 11 %"},
        {6, [](F& f) { f.closes({0, 5}); }, 10, 0, NotEvaluable, "close before is 0"},
        // Range 10 over the close before (50) is 20 %; over its own close or
        // low it would be 10 %.
        {7, [](F& f) { f.closes({50}), f.add(100).High = 110; }, 15, 0, Pass, "range over the close before"},
        {7, [](F& f) { f.closes({50}), f.add(100).High = 110; }, 20, 0, Fail, "range equal to P"},
        {7, [](F& f) { f.closes({0}), f.add(100).High = 110; }, 15, 0, NotEvaluable, "close before is 0"},
        {8, [](F& f) { fiveBarsFrom(f, 100, 110); }, 9, 0, Pass, "a rise of 10 % over five bars"},
        {8, [](F& f) { fiveBarsFrom(f, 100, 110); }, 10, 0, Fail, "a rise equal to P"},
        {8, [](F& f) { fiveBarsFrom(f, 0, 110); }, 10, 0, NotEvaluable, "mend: base close 0 no longer passes"},
        {8, [](F& f) { f.closes({1, 1, 1, 1, 110}); }, 10, 0, NotEvaluable, "mend: base bar before the first"},
        {9, [](F& f) { fiveBarsFrom(f, 100, 88); }, 10, 0, Pass, "a fall of 12 %"},
        {9, [](F& f) { fiveBarsFrom(f, 100, 150); }, 10, 0, Fail, "a rise"},
        {9, [](F& f) { fiveBarsFrom(f, 0, 88); }, 10, 0, NotEvaluable, "mend: base close 0 no longer passes"},
        {10, [](F& f) { tenBarsFrom(f, 100, 120); }, 10, 0, Pass, "a rise of 20 % over ten bars"},
        {10, [](F& f) { f.flat(10, 100); }, -1, 0, NotEvaluable, "mend: base bar before the first"},
        {10, [](F& f) { tenBarsFrom(f, 0, 120); }, 10, 0, NotEvaluable, "mend: base close 0 no longer passes"},
        {11, [](F& f) { tenBarsFrom(f, 100, 88); }, 10, 0, Pass, "a fall of 12 %"},
        {11, [](F& f) { tenBarsFrom(f, 100, 90); }, 10, 0, Fail, "a fall equal to P"},
        {11, [](F& f) { tenBarsFrom(f, 0, 88); }, 10, 0, NotEvaluable, "mend: base close 0 no longer passes"},
    });
}

TEST(ConditionBlocks, CloseAgainstPriceLinesAndTheirOrder) {
    // Default periods: price lines 5, 10, 20, 60; lines 5 and 6 off.
    runBlockCases({
        {12, [](F& f) { f.flat(10), f.values.ma[1] = 10; }, 0, 0, Fail, "close on line 1"},
        {12, [](F& f) { f.flat(10), f.values.ma[1] = 9.9f; }, 0, 0, Pass, "close above line 1"},
        {12, [](F& f) { f.flat(10); }, 0, 0, NotEvaluable, "line 1 not computed"},
        {13, [](F& f) { f.flat(10), f.values.ma[1] = 10; }, 0, 0, Fail, "close on line 1"},
        {13, [](F& f) { f.flat(10), f.values.ma[1] = 10.1f; }, 0, 0, Pass, "close below line 1"},
        {14, [](F& f) { f.flat(10), f.values.ma[2] = 9; }, 0, 0, Pass, "close above line 2 at r = its period"},
        {14, [](F& f) { f.flat(9), f.values.ma[2] = 9; }, 0, 0, Fail, "r below line 2's period"},
        {15, [](F& f) { f.flat(10), f.values.ma[2] = 11; }, 0, 0, Pass, "close below line 2"},
        {15, [](F& f) { f.flat(10), f.values.ma[2] = 10; }, 0, 0, Fail, "close on line 2"},
        {16, [](F& f) { f.flat(10), f.values.ma[1] = 10, f.values.ma[2] = 10; }, 0, 0, Fail, "lines 1 and 2 equal"},
        {16, [](F& f) { f.flat(10), f.values.ma[1] = 11, f.values.ma[2] = 10; }, 0, 0, Pass, "line 1 above line 2"},
        {17, [](F& f) { f.flat(20), f.values.ma[2] = 11, f.values.ma[3] = 10; }, 0, 0, Pass, "line 2 above line 3"},
        {17, [](F& f) { f.flat(19), f.values.ma[2] = 11, f.values.ma[3] = 10; }, 0, 0, Fail, "r below line 3's period"},
        {17,
         [](F& f) {
             f.settings.ma[2] = 0, f.settings.ma[3] = 0;
             f.flat(20), f.values.ma[2] = 5;
         },
         0, 0, NotEvaluable, "mend: line 3 switched off no longer passes every stock"},
        {18,
         [](F& f) {
             f.settings.ma[3] = 0;
             f.flat(60), f.values.ma[3] = 11;
         },
         0, 0, NotEvaluable, "mend: line 4 off (three lines in use) no longer lets every stock pass"},
        {18, [](F& f) { f.flat(60), f.values.ma[3] = 11, f.values.ma[4] = 10; }, 0, 0, Pass, "line 3 above line 4"},
        {18, [](F& f) { f.flat(59), f.values.ma[3] = 11, f.values.ma[4] = 10; }, 0, 0, Fail, "r below line 4's period"},
        {19, [](F& f) { f.flat(10), f.values.ma[1] = 10, f.values.ma[2] = 10; }, 0, 0, Fail, "lines 1 and 2 equal"},
        {19, [](F& f) { f.flat(10), f.values.ma[1] = 9, f.values.ma[2] = 10; }, 0, 0, Pass, "line 1 below line 2"},
        {20, [](F& f) { f.flat(20), f.values.ma[2] = 9, f.values.ma[3] = 10; }, 0, 0, Pass, "line 2 below line 3"},
        {20,
         [](F& f) {
             f.settings.ma[2] = 0, f.settings.ma[3] = 0;
             f.flat(20), f.values.ma[2] = 5;
         },
         0, 0, NotEvaluable, "line 3 switched off"},
        {21, [](F& f) { f.flat(60), f.values.ma[3] = 9, f.values.ma[4] = 10; }, 0, 0, Pass, "line 3 below line 4"},
        {21,
         [](F& f) {
             f.settings.ma[3] = 0;
             f.flat(60), f.values.ma[3] = 9;
         },
         0, 0, NotEvaluable, "mend: line 4 off no longer lets every stock pass"},
    });
}

TEST(ConditionBlocks, VolumeAndTurnover) {
    // Default periods: volume line 1 over 5 bars, line 2 over 20.
    runBlockCases({
        {22, [](F& f) { f.add(10, 100); }, 100, 0, Fail, "volume equal to P"},
        {22, [](F& f) { f.add(10, 100); }, 99, 0, Pass, "volume above P"},
        {23, [](F& f) { f.add(10, 100); }, 100, 0, Fail, "volume equal to P"},
        {23, [](F& f) { f.add(10, 100); }, 101, 0, Pass, "volume below P"},
        {24, [](F& f) { f.add(10, 100), f.add(10, 150); }, 50, 0, Fail, "a rise of exactly 50 %"},
        {24, [](F& f) { f.add(10, 100), f.add(10, 150); }, 49, 0, Pass, "a rise above P"},
        {24, [](F& f) { f.add(10, 0), f.add(10, 150); }, 50, 0, NotEvaluable, "mend: no volume the bar before"},
        {25, [](F& f) { f.add(10, 100), f.add(10, 40); }, 50, 0, Pass, "a fall of 60 %"},
        {25, [](F& f) { f.add(10, 100), f.add(10, 50); }, 50, 0, Fail, "a fall equal to P"},
        {25, [](F& f) { f.add(10, 0), f.add(10, 40); }, 50, 0, NotEvaluable, "mend: no volume the bar before"},
        {26, [](F& f) { f.flat(4), f.add(10, 200), f.values.ma[7] = 100; }, 50, 0, Pass, "twice volume line 1"},
        {26, [](F& f) { f.flat(3), f.add(10, 200), f.values.ma[7] = 100; }, 50, 0, Fail, "r one below line 1's period"},
        {26, [](F& f) { f.flat(4), f.add(10, 200), f.values.ma[7] = 0; }, 50, 0, NotEvaluable,
         "mend: volume line 1 is 0"},
        {26,
         [](F& f) {
             f.settings.ma[6] = 0;
             f.flat(4), f.add(10, 200);
         },
         50, 0, NotEvaluable, "volume line 1 switched off"},
        {27, [](F& f) { f.flat(4), f.add(10, 40), f.values.ma[7] = 100; }, 50, 0, Pass, "60 % below line 1"},
        {27, [](F& f) { f.flat(4), f.add(10, 50), f.values.ma[7] = 100; }, 50, 0, Fail, "50 % below, equal to P"},
        {27, [](F& f) { f.flat(4), f.add(10, 40), f.values.ma[7] = 0; }, 50, 0, NotEvaluable,
         "mend: volume line 1 is 0"},
        // Turnover: 5 typed is 500 stored; V / Cap = 6000 / 10 = 600.
        {28, [](F& f) { f.add(10, 6000), f.info.Capital = 10; }, 5, 0, Pass, "turnover 6 % above 5 %"},
        {28, [](F& f) { f.add(10, 5000), f.info.Capital = 10; }, 5, 0, Fail, "turnover equal to P"},
        {28, [](F& f) { f.add(10, 6000), f.info.Capital = 0; }, -1, 0, Pass, "no capital: turnover 0 above P"},
        {28, [](F& f) { f.add(10, 6000), f.info.Capital = 0; }, 0, 0, Fail, "no capital: turnover 0"},
        {29, [](F& f) { f.add(10, 4000), f.info.Capital = 10; }, 5, 0, Pass, "turnover 4 % below 5 %"},
        {29, [](F& f) { f.add(10, 5000), f.info.Capital = 10; }, 5, 0, Fail, "turnover equal to P"},
        {29, [](F& f) { f.add(10, 0), f.info.Capital = 0; }, 100, 0, Fail, "no capital, whatever P"},
        {30, [](F& f) { f.flat(20), f.values.ma[7] = 100, f.values.ma[8] = 100; }, 0, 0, Fail, "volume lines equal"},
        {30, [](F& f) { f.flat(20), f.values.ma[7] = 101, f.values.ma[8] = 100; }, 0, 0, Pass, "line 1 above line 2"},
        {30, [](F& f) { f.flat(19), f.values.ma[7] = 101, f.values.ma[8] = 100; }, 0, 0, Fail,
         "r below line 2's period"},
        {31, [](F& f) { f.flat(20), f.values.ma[7] = 99, f.values.ma[8] = 100; }, 0, 0, Pass, "line 1 below line 2"},
        {31, [](F& f) { f.flat(20), f.values.ma[7] = 100, f.values.ma[8] = 100; }, 0, 0, Fail, "volume lines equal"},
    });
}
