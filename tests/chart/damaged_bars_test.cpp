// Bars of a damaged bar file (a hand-edited day converted, one bad record
// in a bar package) paint like any others: the figures they bring stay in
// the boxes they are written in, in a shorter form where they do not fit.
#include "chart/colors.h"
#include "chart/overlays.h"
#include "chart/paint.h"
#include "chart/skip.h"
#include "chart/subpanels.h"
#include "core/barload.h"
#include "paint_fixture.h"

#include <functional>

namespace {

struct Damage {
    const char* what;
    std::function<void(BarRecord&, StockInfoRecord&)> apply;
};

const Damage kDamages[] = {
    {"a close far above its high",
     [](BarRecord& b, StockInfoRecord&) {
         b.Open = 337.37f;
         b.High = 350.65f;
         b.Low = 334.0f;
         b.Close = 1e10f;
     }},
    {"a close of 1e37", [](BarRecord& b, StockInfoRecord&) { b.Close = 1e37f; }},
    {"a high and close of 1e37",
     [](BarRecord& b, StockInfoRecord&) {
         b.High = 1e37f;
         b.Close = 1e37f;
     }},
    {"a volume of 3e38 and chip figures of 1e30",
     [](BarRecord& b, StockInfoRecord& info) {
         b.Volume = 3e38f;
         b.Trades = 1;
         b.DayTradeVol = 3e38f;
         b.MarginBal = b.ShortBal = b.ForeignHold = 1e30f;
         b.DealerNet = b.TrustNet = b.ForeignNet = 1e30f;
         info.Capital = 1e30f;
     }},
};

class DamagedBarTest : public PaintTest {
protected:
    // Thirty sound bars about 340, the 25th damaged.
    ChartData damaged(const Damage& damage) {
        std::vector<Ohlc> bars;
        for (int i = 0; i < 30; ++i) {
            const float c = 340 + float(i % 7);
            bars.push_back({c, c + 2, c - 2, c, 1000 + 10 * float(i)});
        }
        ChartData d = chart(bars);
        d.info.Capital = 100;
        for (int i = 1; i <= d.barCount; ++i) {
            BarRecord& b = d.bars[size_t(i)];
            b.MarginBal = 5000;
            b.ShortBal = 400;
            b.ForeignHold = 90000;
            b.Trades = 300;
        }
        damage.apply(d.bars[25], d.info);
        d.turnoverBase = d.info.Capital * 100;
        d.bars[0] = rangeRecord(BarRecord{}, d.bars.data() + 1, d.barCount);
        deriveSeries(d, {});
        return d;
    }
    // Nothing drawn from x on (twips) in the rows y1..y2.
    void expectNothingRightOf(double x, double y1, double y2, const std::string& where) {
        EXPECT_EQ(painted(x + 15, y1, g.widthTwips() - 15, y2), 0) << where;
    }
};

} // namespace

TEST_F(DamagedBarTest, FiguresStayInTheirBoxes) {
    gMAPeriods[1][6] = 5; // a volume average that takes in the damaged volume
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        const ChartData d = damaged(damage);
        const ChartFrame f = frame(d);

        // The legend column's values, each ending by its box. A step that
        // fails on the damaged bar is skipped, as the chart window skips it.
        g.Cls();
        skipFailing([&] { DrawLegendValues(g, d, f); });
        expectNothingRightOf(panelRowRight(f.edges.plotLeft), cellY(4), cellY(5) - 15, "capital");
        expectNothingRightOf(kPressureBoxRight, cellY(5), cellY(7) - 15, "pressure and support");
        expectNothingRightOf(kVolumeAverageBoxRight, cellY(15), cellY(19) - 15, "volume averages");

        // The scale labels and every bottom panel's labels end at the side
        // panel.
        g.Cls();
        skipFailing([&] { DrawScaleLabels(g, d, f); });
        expectNothingRightOf(f.edges.labelRight(), 0, 4860, "price and volume labels");
        for (int16_t kind = 1; kind <= 12; ++kind) {
            DrawPanelFrame(g, d, f);
            skipFailing([&] { panelPainter(kind)(g, d, f); });
            expectNothingRightOf(f.edges.labelRight(), 4870, 6400, "panel " + std::to_string(kind));
        }
    }
}
