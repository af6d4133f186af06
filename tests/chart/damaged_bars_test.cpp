// Bars of a damaged bar file (a hand-edited day converted, one bad record
// in a bar package) paint like any others: the figures they bring stay in
// the boxes they are written in, in a shorter form where they do not fit.
#include "chart/colors.h"
#include "chart/overlays.h"
#include "chart/paint.h"
#include "chart/skip.h"
#include "chart/styles.h"
#include "chart/subpanels.h"
#include "chart/switch_panels.h"
#include "core/barload.h"
#include "paint_fixture.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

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
    ChartData damaged(const Damage& damage, const ChartOptions& options = {}) {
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
        deriveSeries(d, options);
        return d;
    }
    ChartData sound(const ChartOptions& options = {}) {
        return damaged({"", [](BarRecord&, StockInfoRecord&) {}}, options);
    }
    // On the white background, where no bar, line or box is drawn in the
    // colours of the frame and the grid.
    void whiteBackground() {
        colours = colorScheme(-1);
        g.BackColor = colours.chart[0];
        g.Cls();
    }
    // Whether bar i's column (through its middle) holds ink of a bar, line
    // or box in the rows y1..y2 (twips): anything but the ground, the frame,
    // the grid and the level lines.
    bool inked(const ChartFrame& f, int i, double y1, double y2) const {
        const double x = slotLeft(i - f.layout.firstBar, f.layout.pitch) + f.layout.bodyHalf;
        for (double y = y1; y <= y2; y += 15) {
            const rt::ColorRef c = at(x, y);
            if (c != colours.chart[0] && c != colours.chart[5] && c != colours.chart[6] && c != rt::QBColor(7))
                return true;
        }
        return false;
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

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One bar (the 25th of 30) as a hand-edited day or a bad record leaves it.
const Damage kBadBars[] = {
    {"an open of no number and an endless high",
     [](BarRecord& b, StockInfoRecord&) {
         b.Open = kNaN;
         b.High = kInf;
     }},
    {"an endless volume", [](BarRecord& b, StockInfoRecord&) { b.Volume = kInf; }},
    {"a low past 1e30", [](BarRecord& b, StockInfoRecord&) { b.Low = -2e30f; }},
    {"a close of 1e10", [](BarRecord& b, StockInfoRecord&) { b.Close = 1e10f; }},
};
constexpr int kBad = 25;

} // namespace

// A bad bar costs only itself: every other bar keeps its candle (or line)
// in the price area and its box in the volume area, in every style.
TEST_F(DamagedBarTest, EveryOtherBarIsDrawnInEveryStyle) {
    whiteBackground();
    for (const Damage& damage : kBadBars) {
        for (int16_t style = 0; style <= 5; ++style) {
            SCOPED_TRACE(std::string(damage.what) + ", style " + std::to_string(style));
            ChartOptions options;
            options.chartType = style;
            ChartData d = damaged(damage, options);
            if (style == 2)
                d = lineBreakChart(d);
            std::fill(std::begin(d.maPeriods), std::end(d.maPeriods), int16_t(0)); // no marks in the columns
            const ChartFrame f = frame(d);
            g.Cls();
            DrawStyleBars(g, d, f, style);
            for (int i = f.layout.firstBar; i <= d.barCount; ++i) {
                // The line the damaged bar makes stands for it.
                const bool bad = style == 2 ? d.bars[size_t(i)].key() == damaged(damage).bars[kBad].key() : i == kBad;
                if (bad)
                    continue;
                EXPECT_TRUE(inked(f, i, 800, 3440)) << "price of bar " << i;
                EXPECT_TRUE(inked(f, i, 3615, 4805)) << "volume of bar " << i;
            }
        }
    }
}

// Nor does it cost any bar before it in a bottom panel: each bar there
// drawn on the sound stock is drawn on the damaged one.
TEST_F(DamagedBarTest, NoBarBeforeItIsLostInAnyBottomPanel) {
    whiteBackground();
    for (const Damage& damage : kBadBars) {
        for (int16_t kind = 1; kind <= 12; ++kind) {
            SCOPED_TRACE(std::string(damage.what) + ", panel " + std::to_string(kind));
            std::vector<bool> drawn[2];
            int i0 = 0;
            for (int k = 0; k < 2; ++k) {
                const ChartData d = k == 0 ? sound() : damaged(damage);
                const ChartFrame f = frame(d);
                g.Cls();
                DrawPanelFrame(g, d, f);
                skipFailing([&] { panelPainter(kind)(g, d, f); });
                i0 = f.layout.firstBar;
                for (int i = f.layout.firstBar; i < kBad; ++i)
                    drawn[k].push_back(inked(f, i, 5130 + 15, 6340 - 15));
            }
            for (size_t n = 0; n < drawn[0].size(); ++n) {
                if (drawn[0][n]) {
                    EXPECT_TRUE(drawn[1][n]) << "bar " << i0 + int(n);
                }
            }
        }
    }
}

// The legend's volume averages of the newest bar, whose volume is endless,
// could not be formed: each reads as a dash, not as a blank.
TEST_F(DamagedBarTest, AVolumeAverageThatCannotBeFormedReadsADash) {
    ChartData d = sound();
    d.bars[30].Volume = kInf;
    deriveSeries(d, {});
    QStringList drawn;
    g.logTexts(&drawn);
    DrawLegendValues(g, d, frame(d));
    g.logTexts(nullptr);
    int averages = 0;
    for (int k = 6; k <= 9; ++k)
        averages += gMAPeriods[1][k] >= 1;
    ASSERT_GT(averages, 0);
    EXPECT_EQ(drawn.count(QStringLiteral("-")), averages) << drawn.join(u'|').toStdString();
}

namespace {

// A field of a bar and a damaged figure put in it.
struct FieldDamage {
    const char* field;
    float BarRecord::*member;
};
const FieldDamage kFields[] = {
    {"close", &BarRecord::Close},         {"high", &BarRecord::High},
    {"low", &BarRecord::Low},             {"volume", &BarRecord::Volume},
    {"trades", &BarRecord::Trades},       {"margin", &BarRecord::MarginBal},
    {"short", &BarRecord::ShortBal},      {"day trades", &BarRecord::DayTradeVol},
    {"foreign holding", &BarRecord::ForeignHold},
};
const float kBadFigures[] = {kNaN, kInf, -kInf, 2e30f};

void setField(BarRecord& b, float BarRecord::*m, float v) { std::memcpy(&(b.*m), &v, sizeof v); }
float field(const BarRecord& b, float BarRecord::*m) {
    float v;
    std::memcpy(&v, &(b.*m), sizeof v);
    return v;
}

} // namespace

// Each row of every bottom panel that takes in a figure of the newest bar
// (its value moves when the figure does) reads as a dash once that figure
// is damaged, never as 0.00 or a number made of it; the rows that do not
// take it in, and every row of the bar before, keep their values.
TEST_F(DamagedBarTest, ARowThatTakesInADamagedFigureReadsADash) {
    ChartData base = sound();
    const int n = base.barCount;
    for (int i = 1; i <= n; ++i)
        base.bars[size_t(i)].DayTradeVol = 150; // a share that moves with the volume
    base.info.MarginCeiling = 20000;            // usages that move with the balances
    base.marginBase = 200;
    struct Rows {
        float v[2][5]; // the newest bar and the one before, rows 8..12
    };
    const auto rowsOf = [&](const ChartData& d, int16_t kind) {
        const ChartFrame f = frame(d);
        DrawPanelFrame(g, d, f);
        skipFailing([&] { panelPainter(kind)(g, d, f); });
        Rows r{};
        for (int k = 0; k < 2; ++k)
            for (int row = 8; row <= 12; ++row)
                r.v[k][row - 8] = gIndVal[row][n - k];
        return r;
    };
    const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (const FieldDamage& fd : kFields) {
        for (int16_t kind = 1; kind <= 12; ++kind) {
            ChartData moved = base, moved2 = base;
            const float v = field(base.bars[size_t(n)], fd.member);
            setField(moved.bars[size_t(n)], fd.member, v * 1.5f + 3);
            setField(moved2.bars[size_t(n)], fd.member, v * 0.5f + 1);
            const Rows kept = rowsOf(base, kind), a = rowsOf(moved, kind), b = rowsOf(moved2, kind);
            for (float bad : kBadFigures) {
                SCOPED_TRACE(std::string(fd.field) + " of " + std::to_string(bad) + ", panel " + std::to_string(kind));
                ChartData d = base;
                setField(d.bars[size_t(n)], fd.member, bad);
                const Rows r = rowsOf(d, kind);
                for (int row = 0; row < 5; ++row) {
                    const bool takesIt = !same(kept.v[0][row], a.v[0][row]) || !same(kept.v[0][row], b.v[0][row]);
                    if (takesIt)
                        EXPECT_TRUE(std::isnan(r.v[0][row])) << "row " << row + 8 << " reads " << r.v[0][row];
                    else
                        EXPECT_TRUE(same(r.v[0][row], kept.v[0][row])) << "row " << row + 8 << " reads " << r.v[0][row];
                    EXPECT_TRUE(same(r.v[1][row], kept.v[1][row])) << "row " << row + 8 << " of the bar before";
                }
            }
        }
    }
}

// With a damaged figure in the newest bar or the one before, each bottom
// panel writes what it writes on the sound stock, text for text: each row
// of the newest bar's that could not be formed reads a dash, and no row or
// scale label is blank or left out, where a blank would read as a figure.
TEST_F(DamagedBarTest, ARowOrLabelThatCannotBeFormedReadsADashNotABlank) {
    ChartData base = sound();
    const int n = base.barCount;
    for (int i = 1; i <= n; ++i)
        base.bars[size_t(i)].DayTradeVol = 150;
    base.info.MarginCeiling = 20000;
    base.marginBase = 200;
    // The panel's texts, and how many of the rows it writes for the newest
    // bar have no value: rows 21..25 show series 11, 12, 8, 9 and 10, a row
    // of seven blanks is not written, and the MACD, MTM and OSC kinds leave
    // their rows to the readout.
    struct Written {
        QStringList texts;
        int rowsWithout = 0;
    };
    const auto write = [&](const ChartData& d, int16_t kind) {
        const ChartFrame f = frame(d);
        DrawPanelFrame(g, d, f);
        Written w;
        g.logTexts(&w.texts);
        skipFailing([&] { panelPainter(kind)(g, d, f); });
        g.logTexts(nullptr);
        const int series[5] = {11, 12, 8, 9, 10};
        if (kind != 6 && kind != 10 && kind != 11)
            for (int k = 0; k < 5; ++k)
                w.rowsWithout += gPanelText[k + 1] != QStringLiteral("       ") && std::isnan(gIndVal[series[k]][n]);
        return w;
    };
    const float bad[] = {kNaN, kInf, -kInf, 1e31f};
    int rowsWithout = 0;
    for (int16_t kind = 1; kind <= 12; ++kind) {
        const QStringList sound = write(base, kind).texts;
        for (const FieldDamage& fd : kFields) {
            for (int bar : {n, n - 1}) {
                for (float x : bad) {
                    SCOPED_TRACE(std::string(fd.field) + " of bar " + std::to_string(bar) + ": " + std::to_string(x) +
                                 ", panel " + std::to_string(kind));
                    ChartData d = base;
                    setField(d.bars[size_t(bar)], fd.member, x);
                    const Written w = write(d, kind);
                    const std::string all = w.texts.join(u'|').toStdString();
                    ASSERT_EQ(w.texts.size(), sound.size()) << all;
                    int dashes = 0;
                    for (qsizetype i = 0; i < w.texts.size(); ++i) {
                        const QString& t = w.texts[i];
                        dashes += t == QStringLiteral("-");
                        if (t != sound[i]) {
                            EXPECT_TRUE(t == QStringLiteral("-") || t.contains(QRegularExpression(QStringLiteral("[0-9]"))))
                                << '"' << t.toStdString() << "\" where the sound stock reads \"" << sound[i].toStdString()
                                << '"';
                        }
                    }
                    EXPECT_EQ(dashes, w.rowsWithout) << all;
                    rowsWithout += w.rowsWithout;
                }
            }
        }
    }
    EXPECT_GT(rowsWithout, 100);
}

// A figure far beyond a panel's scale (the KD line of a close of 1e10 runs
// some thousand rows down) is cut at the panel's edge: nothing any panel
// draws lies in the plot's columns above or below its frame.
TEST_F(DamagedBarTest, EveryLineStaysInsideItsPanel) {
    const Damage damages[] = {
        {"a close of 1e10", [](BarRecord& b, StockInfoRecord&) { b.Close = 1e10f; }},
        {"a close of -1e10", [](BarRecord& b, StockInfoRecord&) { b.Close = -1e10f; }},
        {"a high of 1e10", [](BarRecord& b, StockInfoRecord&) { b.High = 1e10f; }},
        {"a low of -1e10", [](BarRecord& b, StockInfoRecord&) { b.Low = -1e10f; }},
    };
    for (const Damage& damage : damages) {
        const ChartData d = damaged(damage);
        const ChartFrame f = frame(d);
        // The band with its dates and frame alone, to tell the painter's ink.
        g.Cls();
        DrawPanelFrame(g, d, f);
        const QImage frameOnly = g.image().copy();
        const QRect above(f.edges.plotLeft / 15 + 20, 4870 / 15, (f.edges.plotRight - f.edges.plotLeft) / 15 - 21,
                          5130 / 15 - 4870 / 15);
        // From the pixel row past the frame's bottom edge (6340 twips is row 423).
        const QRect below(above.left(), 424, above.width(), 9000 / 15 - 424);
        for (int16_t kind = 1; kind <= 12; ++kind) {
            SCOPED_TRACE(std::string(damage.what) + ", panel " + std::to_string(kind));
            g.Cls();
            DrawPanelFrame(g, d, f);
            skipFailing([&] { panelPainter(kind)(g, d, f); });
            EXPECT_EQ(g.image().copy(above), frameOnly.copy(above));
            EXPECT_EQ(g.image().copy(below), frameOnly.copy(below));
        }
    }
}

// The price and volume scales, over the bars on screen or (480 bars shown)
// the file's range record, are the sound bars' whatever one bar holds: a
// figure past 1e30 is left out as an endless one is, and 1e30 itself counts.
TEST_F(DamagedBarTest, ScalesAreTheSoundBarsWhateverTheBarsShown) {
    const ChartData base = sound();
    const struct {
        const char* what;
        void (*apply)(BarRecord&);
        bool counts;
    } cases[] = {
        {"a high past 1e30", [](BarRecord& b) { b.High = 2e30f; }, false},
        {"a low past -1e30", [](BarRecord& b) { b.Low = -2e30f; }, false},
        {"an endless high", [](BarRecord& b) { b.High = kInf; }, false},
        {"a volume past 1e30", [](BarRecord& b) { b.Volume = 2e30f; }, false},
        {"a volume of no number", [](BarRecord& b) { b.Volume = kNaN; }, false},
        {"a high of 1e30", [](BarRecord& b) { b.High = 1e30f; }, true},
        {"a volume of 1e30", [](BarRecord& b) { b.Volume = 1e30f; }, true},
    };
    for (int16_t shown : {int16_t(180), int16_t(480)}) {
        const ScreenRange want = makeChartFrame(base, edges, PictureRows{}, shown, colours, 15).screen;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(shown) + " bars shown");
            ChartData d = base;
            c.apply(d.bars[kBad]);
            d.bars[0] = rangeRecord(BarRecord{}, d.bars.data() + 1, d.barCount);
            const ScreenRange r = makeChartFrame(d, edges, PictureRows{}, shown, colours, 15).screen;
            const BarRecord bad = d.bars[kBad];
            EXPECT_FLOAT_EQ(r.high, c.counts ? std::max(want.high, float(bad.High)) : want.high);
            EXPECT_FLOAT_EQ(r.low, want.low);
            EXPECT_FLOAT_EQ(r.volume, c.counts ? std::max(want.volume, float(bad.Volume)) : want.volume);
        }
    }
}

// The three-line break starts at the first sound close, and its range
// record's volume is the largest sound volume of its lines.
TEST_F(DamagedBarTest, LineBreakStartsAtTheFirstSoundCloseAndScalesSoundVolumes) {
    const std::vector<float> closes = {10, 12, 14, 16, 11, 9, 8, 15, 20, 18};
    const auto lineBreak = [&](float firstClose, float lineVolume) {
        std::vector<Ohlc> bars;
        bars.push_back({firstClose, 30, 5, firstClose, 100});
        for (size_t k = 0; k < closes.size(); ++k)
            bars.push_back({closes[k], closes[k] + 1, closes[k] - 1, closes[k], 100 + 10 * float(k)});
        ChartData d = chart(bars);
        d.bars[10].Volume = lineVolume; // the bar of close 20, which makes a line
        return lineBreakChart(d);
    };
    const ChartData sound = lineBreak(7, 1000), start = lineBreak(10, 1000);
    ASSERT_GT(sound.barCount, 3);
    EXPECT_FLOAT_EQ(sound.range().Volume, 1000);
    for (float bad : kBadFigures) {
        SCOPED_TRACE(bad);
        // A damaged first close: the lines are those from the next close on.
        const ChartData lines = lineBreak(bad, 1000);
        ASSERT_EQ(lines.barCount, start.barCount);
        for (int i = 1; i <= lines.barCount; ++i) {
            EXPECT_FLOAT_EQ(lines.bars[size_t(i)].High, start.bars[size_t(i)].High) << i;
            EXPECT_FLOAT_EQ(lines.bars[size_t(i)].Low, start.bars[size_t(i)].Low) << i;
        }
        // A damaged volume on a line: the range's volume is the others'.
        const ChartData volume = lineBreak(7, bad);
        EXPECT_LT(volume.range().Volume, 1000);
        EXPECT_GT(volume.range().Volume, 0);
    }
}

// Each bottom panel with a scale writes its labels, one on each rule, in
// the label column right of the plot.
TEST_F(DamagedBarTest, EveryBottomPanelWritesItsScaleLabels) {
    const ChartData d = sound();
    const ChartFrame f = frame(d);
    for (int16_t kind = 1; kind <= 12; ++kind) {
        if (kind == 6)
            continue; // MACD has no scale labels
        SCOPED_TRACE("panel " + std::to_string(kind));
        g.Cls();
        DrawPanelFrame(g, d, f);
        panelPainter(kind)(g, d, f);
        for (int row = 20; row <= 24; ++row)
            EXPECT_GT(painted(f.edges.labelX, cellY(float(row)), f.edges.labelRight(), cellY(float(row)) + 225), 0)
                << "row " << row;
    }
}
