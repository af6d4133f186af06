#include "panels/pictures.h"
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "indicators/institutional.h"
#include "indicators/momentum.h"
#include "panels/picture_scales.h"
#include "runtime/dialogs.h"
#include "runtime/ui/graphics.h"
#include "support/application.h"
#include "support/store.h"

#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// A picture the size the chart window gives it on a full-HD screen: rows
// of 300 twips at 15 twips per pixel.
class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        rt::setTwipsPerPixel(15);
        SetDefaultSettings();
        gAltMode = 0;
        clearInstSeries();
        newCanvas(g);
    }
    void TearDown() override {
        gAltMode = 0;
        rt::setTwipsPerPixel(0);
    }
    void newCanvas(rt::TwipsCanvas& c) const {
        c.resize(1900, 6 * kRow / 15 + 10);
        c.BackColor = colours.chart[0];
        c.Cls();
    }

    // Bars dated a day apart, oldest first.
    static ChartData chart(const std::vector<BarRecord>& bars, float capital = 100) {
        ChartData d;
        d.period = 1;
        d.info.setCapital(capital);
        d.marginBase = float(d.info.MarginCeiling) / 100;
        d.turnoverBase = capital * 100;
        d.bars.resize(bars.size() + 1);
        d.barCount = int16_t(bars.size());
        for (size_t i = 0; i < bars.size(); ++i) {
            d.bars[i + 1] = bars[i];
            d.bars[i + 1].Year = 112;
            d.bars[i + 1].Month = int16_t(1 + i / 28 % 12);
            d.bars[i + 1].Day = int16_t(1 + i % 28);
        }
        checkBars(d); // as a load does
        return d;
    }
    // A zig-zag of n bars with plain chip data.
    static std::vector<BarRecord> walk(int n) {
        std::vector<BarRecord> bars(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            BarRecord& b = bars[size_t(i)];
            b.Close = 50 + float(i % 7) - float(i % 3) * 1.5f + float(i) * 0.05f;
            b.Open = b.Close - 0.3f;
            b.High = b.Close + 0.8f;
            b.Low = b.Close - 0.9f;
            b.Volume = float(800 + (i * 37) % 500);
            b.MarginBal = float(3000 + i * 5);
            b.ShortBal = float(200 + (i * 13) % 90);
            b.ForeignHold = float(20000 + i * 3);
            b.DayTradeVol = b.Volume * 0.2f;
            b.ForeignNet = float((i * 53) % 400 - 200);
            b.TrustNet = float((i * 31) % 60 - 30);
            b.DealerNet = float((i * 17) % 40 - 20);
        }
        return bars;
    }
    ChartFrame frame(const ChartData& d, int16_t barsShown = 180) const {
        return makeChartFrame(d, edges, PictureRows{kRow, 1650, 1635}, barsShown, colours, 15);
    }

    rt::ColorRef at(const rt::TwipsCanvas& c, double x, double y) const { return rt::fromQColor(c.pixelAt(x, y)); }
    // Pixels drawn inside the plot frame other than the frame and grid.
    int drawnInside(const rt::TwipsCanvas& c) const {
        int n = 0;
        for (double y = kRow / 2 + 15; y < 5.5 * kRow - 7; y += 15)
            for (double x = edges.plotLeft + 15; x < edges.plotRight + 15; x += 15) {
                const rt::ColorRef p = at(c, x, y);
                n += p != colours.chart[0] && p != colours.chart[5] && p != colours.chart[6];
            }
        return n;
    }
    // The frame's left edge and a grid line are where they belong.
    void expectFrame(const rt::TwipsCanvas& c, const char* what) const {
        EXPECT_EQ(at(c, edges.plotLeft - 15, 3 * kRow + 60), colours.chart[5]) << what;
        EXPECT_EQ(at(c, edges.plotLeft + 600, 1.5 * kRow), colours.chart[6]) << what;
    }
    // The title region compared with a reference text printed where the
    // title belongs.
    bool titleReads(const rt::TwipsCanvas& c, const QString& text) const {
        rt::TwipsCanvas ref;
        newCanvas(ref);
        ref.CurrentY = kRow;
        ref.ForeColor = colours.chart[3];
        ref.Print(text);
        const QRect title(0, kRow / 15, edges.plotLeft / 15 - 2, 20);
        return c.image().copy(title) == ref.image().copy(title);
    }

    static constexpr int kRow = 300;
    rt::TwipsCanvas g;
    ColorScheme colours = colorScheme(0);
    PlotEdges edges{1100, 26056, 26206, 24956, 6330};
};

using Painter = std::function<void(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t)>;
struct Named {
    const char* name;
    Painter paint;
};
// The nineteen painters as they are, not wrapped: none may let a failure
// out on the inputs below.
std::vector<Named> rawPainters() {
    return {{"margin", DrawMarginPic},
            {"foreign holding", DrawForeignHoldPic},
            {"rsi", DrawRsiPic},
            {"kd", [](auto& g, auto& d, auto& f, int16_t s) { DrawKdPic(g, d, f, s, 9); }},
            {"bias", DrawBiasPic},
            {"macd", DrawMacdPic},
            {"williams", DrawWilliamsPic},
            {"day trade", DrawDayTradePic},
            {"turnover", DrawTurnoverPic},
            {"mtm", DrawMtmPic},
            {"osc", DrawOscPic},
            {"foreign net", DrawForeignNetPic},
            {"dealer net", DrawDealerNetPic},
            {"trust net", DrawTrustNetPic},
            {"three net", DrawInstNetPic},
            {"dmi", DrawDmiPic},
            {"vr", DrawVrPic},
            {"kd 2", [](auto& g, auto& d, auto& f, int16_t s) { DrawKdPic(g, d, f, s, 14); }},
            {"mid price", DrawMidPricePic}};
}

} // namespace

// One bad bar (the 50th of 70) costs no bar before it in any picture: each
// bar drawn there on the sound stock is drawn on the damaged one, whose
// figure has no part in the picture's scale.
TEST_F(PicturesTest, ABadBarCostsNoBarBeforeIt) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        void (*apply)(BarRecord&);
    } damages[] = {
        {"an open of no number and an endless high",
         [](BarRecord& b) {
             b.Open = nan;
             b.High = inf;
         }},
        {"an endless volume", [](BarRecord& b) { b.Volume = inf; }},
        {"a low past 1e30", [](BarRecord& b) { b.Low = -2e30f; }},
        {"a close of 1e10", [](BarRecord& b) { b.Close = 1e10f; }},
        {"chip figures of no number and endless ones",
         [](BarRecord& b) {
             b.MarginBal = b.ForeignNet = b.DayTradeVol = nan;
             b.ShortBal = b.ForeignHold = b.TrustNet = b.DealerNet = inf;
         }},
    };
    constexpr int kBad = 50;
    // Whether bar j's slot, from its left edge to its middle (where a line
    // to its point ends), holds ink of the picture's figures: anything but
    // the ground, the frame, the grid and the level line.
    const auto inked = [&](const ChartFrame& f, int j) {
        const double x1 = 1151 + (j - f.layout.firstBar) * f.layout.pitch;
        for (double x = x1; x <= x1 + f.layout.bodyHalf; x += 15)
            for (double y = kRow / 2 + 15; y < 5.5 * kRow - 7; y += 15) {
                const rt::ColorRef c = at(g, x, y);
                if (c != colours.chart[0] && c != colours.chart[5] && c != colours.chart[6] && c != rt::QBColor(7))
                    return true;
            }
        return false;
    };
    const auto drawnBefore = [&](const Named& p, const ChartData& d) {
        const ChartFrame f = frame(d);
        clearInstSeries();
        DrawForeignNetPic(g, d, f, 12); // the totals the other net pictures draw
        newCanvas(g);
        try {
            p.paint(g, d, f, 1);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failed: " << e.what();
        }
        std::vector<int> drawn;
        for (int j = f.layout.firstBar; j < kBad; ++j)
            if (inked(f, j))
                drawn.push_back(j);
        return drawn;
    };
    const auto bars = walk(70);
    for (const Named& p : rawPainters()) {
        const std::vector<int> sound = drawnBefore(p, chart(bars));
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(p.name) + ", " + damage.what);
            auto damaged = bars;
            damage.apply(damaged[kBad - 1]);
            const std::vector<int> drawn = drawnBefore(p, chart(damaged));
            for (int j : sound)
                EXPECT_TRUE(std::binary_search(drawn.begin(), drawn.end(), j)) << "bar " << j;
        }
    }
}

// A bar whose balances are damaged has no short/margin ratio: the margin
// picture draws nothing in its column, not even as the first bar on
// screen, where the ratio line starts whatever its value.
TEST_F(PicturesTest, ABarWithoutAMarginRatioIsNotDrawnAsZero) {
    std::vector<BarRecord> bars = walk(70);
    bars[0].MarginBal = std::numeric_limits<float>::quiet_NaN();
    bars[0].ShortBal = std::numeric_limits<float>::infinity();
    const ChartData d = chart(bars);
    const ChartFrame f = frame(d);
    ASSERT_EQ(f.layout.firstBar, 1);
    DrawMarginPic(g, d, f, 1);
    int inked = 0;
    for (double x = 1151; x <= 1151 + f.layout.bodyWidth; x += 15)
        for (double y = kRow / 2 + 15; y < 5.5 * kRow; y += 15) {
            const rt::ColorRef c = at(g, x, y);
            inked += c != colours.chart[0] && c != colours.chart[5] && c != colours.chart[6];
        }
    EXPECT_EQ(inked, 0);
}

// So does a damaged bar in the middle of the screen: each line its figures
// feed (the ratio, and the balance stretched on its own scale) breaks there,
// with no stretch through or to the bar and no point at 0 in it, and goes
// on from the bars on either side; a line of a sound balance runs on.
TEST_F(PicturesTest, ALineBreaksAtABarWithoutItsValueInTheMiddleOfTheScreen) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const rt::ColorRef ratioInk = colours.bar[2], marginInk = rt::QBColor(12), shortInk = colours.bar[0];
    const struct {
        const char* what;
        void (*apply)(BarRecord&);
        std::vector<rt::ColorRef> broken, running;
    } damages[] = {
        {"a margin balance of no number", [](BarRecord& b) { b.MarginBal = nan; }, {ratioInk, marginInk}, {shortInk}},
        {"a margin balance past 1e30", [](BarRecord& b) { b.MarginBal = 2e30f; }, {ratioInk, marginInk}, {shortInk}},
        {"an endless short balance", [](BarRecord& b) { b.ShortBal = inf; }, {ratioInk, shortInk}, {marginInk}},
        {"both balances damaged",
         [](BarRecord& b) {
             b.MarginBal = -inf;
             b.ShortBal = nan;
         },
         {ratioInk, marginInk, shortInk},
         {}},
    };
    constexpr int kBad = 35;
    const auto bars = walk(70);
    const ChartFrame f = frame(chart(bars));
    ASSERT_EQ(f.layout.firstBar, 1);
    const auto xm = [&](int j) { return 1151 + (j - 1) * f.layout.pitch + f.layout.bodyHalf; };
    // Whether `ink` is on the canvas between x1 and x2 (twips, both taken).
    const auto inked = [&](rt::ColorRef ink, double x1, double x2) {
        for (double x = x1; x <= x2; x += 15)
            for (double y = kRow / 2 + 15; y < 5.5 * kRow - 7; y += 15)
                if (at(g, x, y) == ink)
                    return true;
        return false;
    };
    // Strictly between the points of the bars on either side of the bad one,
    // and between each of those and the point of the bar beyond it.
    const double inside[] = {xm(kBad - 1) + 15, xm(kBad + 1) - 15};
    const double before[] = {xm(kBad - 2) + 15, xm(kBad - 1) - 15}, after[] = {xm(kBad + 1) + 15, xm(kBad + 2) - 15};
    DrawMarginPic(g, chart(bars), f, 1);
    for (rt::ColorRef ink : {ratioInk, marginInk, shortInk})
        ASSERT_TRUE(inked(ink, inside[0], inside[1])) << "the sound stock draws " << ink << " over the bar";
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        auto damaged = bars;
        damage.apply(damaged[kBad - 1]);
        const ChartData d = chart(damaged);
        newCanvas(g);
        DrawMarginPic(g, d, frame(d), 1);
        for (rt::ColorRef ink : damage.broken) {
            EXPECT_FALSE(inked(ink, inside[0], inside[1])) << "line " << ink << " drawn at the bar";
            EXPECT_TRUE(inked(ink, before[0], before[1])) << "line " << ink << " stops before the bar";
            EXPECT_TRUE(inked(ink, after[0], after[1])) << "line " << ink << " does not go on after the bar";
        }
        for (rt::ColorRef ink : damage.running)
            EXPECT_TRUE(inked(ink, inside[0], inside[1])) << "line " << ink << " breaks at the bar";
    }
}

// With a damaged figure in the newest bar or the one before, each picture
// writes what it writes on the sound stock, text for text: every scale
// label a figure or a dash, none blank or left out.
TEST_F(PicturesTest, AScaleLabelIsNeverABlank) {
    float BarRecord::*const fields[] = {&BarRecord::Close,     &BarRecord::High,        &BarRecord::Low,
                                              &BarRecord::Volume,    &BarRecord::MarginBal,   &BarRecord::ShortBal,
                                              &BarRecord::ForeignHold, &BarRecord::DayTradeVol, &BarRecord::ForeignNet,
                                              &BarRecord::TrustNet,  &BarRecord::DealerNet};
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e31f};
    const auto write = [&](const Named& p, const ChartData& d) {
        const ChartFrame f = frame(d);
        clearInstSeries();
        DrawForeignNetPic(g, d, f, 12); // the totals the other net pictures draw
        newCanvas(g);
        QStringList texts;
        g.logTexts(&texts);
        try {
            p.paint(g, d, f, 1);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failed: " << e.what();
        }
        g.logTexts(nullptr);
        return texts;
    };
    const std::vector<BarRecord> bars = walk(70);
    for (const Named& p : rawPainters()) {
        const QStringList sound = write(p, chart(bars));
        for (float BarRecord::*field : fields) {
            for (int bar : {70, 69}) {
                for (float x : bad) {
                    std::vector<BarRecord> damaged = bars;
                    std::memcpy(&(damaged[size_t(bar - 1)].*field), &x, sizeof x);
                    const QStringList texts = write(p, chart(damaged));
                    SCOPED_TRACE(std::string(p.name) + ", bar " + std::to_string(bar) + ": " + std::to_string(x) +
                                 ", texts " + texts.join(u'|').toStdString());
                    ASSERT_EQ(texts.size(), sound.size());
                    for (qsizetype i = 0; i < texts.size(); ++i) {
                        if (texts[i] != sound[i]) {
                            EXPECT_TRUE(texts[i] == QStringLiteral("-") ||
                                        texts[i].contains(QRegularExpression(QStringLiteral("[0-9]"))))
                                << '"' << texts[i].toStdString() << '"';
                        }
                    }
                }
            }
        }
    }
}

TEST_F(PicturesTest, BadInputDrawsTheFrameAndNoBox) {
    auto bars = [](int n, auto change) {
        std::vector<BarRecord> b(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            b[size_t(i)].Close = b[size_t(i)].Open = b[size_t(i)].High = b[size_t(i)].Low = 20;
            b[size_t(i)].Volume = 100;
            change(b[size_t(i)], i);
        }
        return b;
    };
    const struct {
        const char* what;
        ChartData data;
    } cases[] = {
        {"no bars", chart({})},
        {"one bar", chart(bars(1, [](BarRecord& b, int) { b.MarginBal = 700; }))},
        {"all-equal prices", chart(bars(120, [](BarRecord&, int) {}))},
        {"zero volume", chart(bars(120, [](BarRecord& b, int i) {
             b.Volume = 0;
             b.Close = b.High = 20 + float(i % 5);
         }))},
        {"zero prices", chart(bars(120, [](BarRecord& b, int) { b.Close = b.Open = b.High = b.Low = 0; }))},
        {"no chip data, no capital", chart(bars(60, [](BarRecord& b, int i) { b.Close = 20 + float(i % 4); }), 0)},
        {"a table shorter than its count", [] {
             ChartData d;
             d.barCount = 5;
             return d;
         }()},
    };
    rt::ScriptedDialogs dialogs;
    for (const auto& c : cases) {
        // The layout of a damaged table is that of an empty one.
        const ChartFrame f = frame(c.data.bars.empty() ? chart({}) : c.data);
        for (const Named& p : rawPainters()) {
            g.Cls();
            ASSERT_NO_THROW(p.paint(g, c.data, f, 3)) << c.what << ": " << p.name;
            expectFrame(g, p.name);
        }
    }
    // Periods switched off or left at 0 in the settings end only their line.
    std::fill(&gOscPeriods[1][0], &gOscPeriods[1][0] + 6, 0);
    std::fill(&gMacdPeriods[1][0], &gMacdPeriods[1][0] + 6, 0);
    std::fill(&gMomPeriods[1][0], &gMomPeriods[1][0] + 7, 0);
    const ChartData d = chart(walk(200));
    for (const Named& p : rawPainters())
        ASSERT_NO_THROW(p.paint(g, d, frame(d), 3)) << "periods of 0: " << p.name;
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PicturesTest, TitlesCarryThePictureNumberAndTheKdPeriod) {
    const ChartData d = chart(walk(60));
    const ChartFrame f = frame(d);
    DrawRsiPic(g, d, f, 1);
    EXPECT_TRUE(titleReads(g, QStringLiteral("1.RSI")));
    EXPECT_FALSE(titleReads(g, QStringLiteral("3.RSI")));
    // One KD painter serves two pictures with two periods.
    picturePainters()[3](g, d, f, 4);
    EXPECT_TRUE(titleReads(g, QStringLiteral("4.KD(9)")));
    picturePainters()[17](g, d, f, 18);
    EXPECT_TRUE(titleReads(g, QStringLiteral("18.KD(14)")));
    DrawKdPic(g, d, f, 4, 0);
    EXPECT_TRUE(titleReads(g, QStringLiteral("4.KD()")));
    // No lines for a period of 0, the 50 line all the same.
    EXPECT_EQ(drawnInside(g), 0);
    EXPECT_EQ(at(g, edges.plotLeft + 600, 3 * kRow), rt::QBColor(7));
}

TEST_F(PicturesTest, MacdNeedsMoreBarsThanTheSlowAndSignalPeriods) {
    const struct {
        int bars;
        bool alt;
        bool drawn;
    } cases[] = {{0, false, false}, {35, false, false}, {36, false, true}, {15, true, false}, {16, true, true}};
    rt::ScriptedDialogs dialogs;
    for (const auto& c : cases) {
        gAltMode = c.alt ? -1 : 0;
        const ChartData d = chart(walk(c.bars));
        g.Cls();
        DrawMacdPic(g, d, frame(d), 6);
        expectFrame(g, "macd");
        EXPECT_EQ(drawnInside(g) > 0, c.drawn) << c.bars << (c.alt ? " alt" : "");
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PicturesTest, FramesAloneWhenThereIsNothingToScale) {
    // Every bar closes at the middle of its range: no mid-price deviation.
    std::vector<BarRecord> bars = walk(40);
    for (BarRecord& b : bars) {
        b.High = b.Close + 1;
        b.Low = b.Close - 1;
        b.ForeignNet = 0.4f; // below a whole unit
    }
    const ChartData d = chart(bars);
    const ChartFrame f = frame(d);
    DrawMidPricePic(g, d, f, 19);
    EXPECT_EQ(drawnInside(g), 0);
    DrawForeignNetPic(g, d, f, 12);
    EXPECT_EQ(drawnInside(g), 0);
    // The running totals still move by 0.4 a bar for the readout.
    EXPECT_NEAR(gInstSeries[ind::InstForeign][40], 16, 1e-4);
    EXPECT_NEAR(gInstExtremes[ind::InstForeign][1], 16, 1e-4);
    // The DMI needs 2n + 3 bars.
    gMomPeriods[1][4] = 14;
    const ChartData few = chart(walk(30)), enough = chart(walk(31));
    DrawDmiPic(g, few, frame(few), 16);
    EXPECT_EQ(drawnInside(g), 0);
    DrawDmiPic(g, enough, frame(enough), 16);
    EXPECT_GT(drawnInside(g), 0);
}

TEST_F(PicturesTest, ForeignNetBuyingPublishesTheTotalsOfTheBarsOnScreen) {
    const ChartData d = chart(walk(300));
    const ChartFrame f = frame(d, 180);
    ASSERT_EQ(f.layout.firstBar, 121);
    gInstSeries[1][120] = 99; // left from an earlier stock
    picturePainters()[11](g, d, f, 12);
    const ind::InstTotals t = ind::institutionalTotals(d.span(), 121);
    EXPECT_EQ(gInstSeries[1][120], 0);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_DOUBLE_EQ(gInstSeries[c][300], t.total[c][300]) << c;
        EXPECT_DOUBLE_EQ(gInstExtremes[c][0], t.low[c]) << c;
        EXPECT_DOUBLE_EQ(gInstExtremes[c][1], t.high[c]) << c;
    }
    EXPECT_DOUBLE_EQ(gInstSeries[1][121], d.bars[121].ForeignNet);
}

TEST_F(PicturesTest, AFailingPictureKeepsItsFrameAndLetsTheOthersPaint) {
    // A margin balance beyond any whole number the scale can hold.
    std::vector<BarRecord> bars = walk(50);
    bars[30].MarginBal = 3e12f;
    const ChartData d = chart(bars);
    const ChartFrame f = frame(d);
    EXPECT_ANY_THROW(DrawMarginPic(g, d, f, 1));
    ASSERT_NO_THROW(picturePainters()[0](g, d, f, 1));
    expectFrame(g, "margin");
    rt::TwipsCanvas next;
    newCanvas(next);
    picturePainters()[1](next, d, f, 2);
    EXPECT_GT(drawnInside(next), 0);
}

// All nineteen pictures of a stock from the synthetic store, stacked in
// their default order. With LUNVARA_PICTURES_PNG set the render is saved
// there to be looked at.
TEST_F(PicturesTest, RendersAllNineteenPicturesOfAStock) {
    TempProgramFolder store;
    generateStoreOf(store.path(), {{"2330", "台積電", 2593, 1}}, 480);
    LoadStockList();
    const int16_t stock = FindCodeIndex(QStringLiteral("2330"));
    ASSERT_GT(stock, 0);
    const ChartData d = loadChartData(stock, 1, ChartOptions{});
    ASSERT_EQ(d.barCount, 480);
    const ChartFrame f = frame(d, 180);
    QImage sheet(1900, 19 * (6 * kRow / 15 + 10), QImage::Format_RGB32);
    QPainter p(&sheet);
    for (int k = 1; k <= 19; ++k) {
        rt::TwipsCanvas c;
        newCanvas(c);
        picturePainters()[size_t(k - 1)](c, d, f, gPanelOrder[1][k]);
        EXPECT_GT(drawnInside(c), 0) << "picture " << k;
        p.drawImage(0, (k - 1) * c.image().height(), c.image());
    }
    p.end();
    if (const QByteArray out = qgetenv("LUNVARA_PICTURES_PNG"); !out.isEmpty())
        sheet.save(QString::fromLocal8Bit(out));
}

// A figure far beyond a picture's scale (the KD lines of a close of 1e10)
// is cut at the picture's frame: nothing lies in the plot's columns above
// or below it.
TEST_F(PicturesTest, EveryLineStaysInsideItsFrame) {
    const struct {
        const char* what;
        void (*apply)(BarRecord&);
    } damages[] = {
        {"a close of 1e10", [](BarRecord& b) { b.Close = 1e10f; }},
        {"a close of -1e10", [](BarRecord& b) { b.Close = -1e10f; }},
        {"a high of 1e10", [](BarRecord& b) { b.High = 1e10f; }},
        {"a low of -1e10", [](BarRecord& b) { b.Low = -1e10f; }},
    };
    for (const auto& damage : damages) {
        std::vector<BarRecord> bars = walk(70);
        damage.apply(bars[49]);
        const ChartData d = chart(bars);
        const ChartFrame f = frame(d);
        for (const Named& p : rawPainters()) {
            SCOPED_TRACE(std::string(damage.what) + ", " + p.name);
            clearInstSeries();
            DrawForeignNetPic(g, d, f, 12);
            newCanvas(g);
            try {
                p.paint(g, d, f, 1);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "failed: " << e.what();
            }
            int outside = 0;
            for (double x = edges.plotLeft + 15; x < edges.plotRight; x += 15) {
                for (double y = 0; y < kRow / 2 - 7; y += 15)
                    outside += at(g, x, y) != colours.chart[0];
                for (double y = 5.5 * kRow + 15; y < g.heightTwips(); y += 15)
                    outside += at(g, x, y) != colours.chart[0];
            }
            EXPECT_EQ(outside, 0);
        }
    }
}

// The volume ratio's scale runs from the lowest to the highest value its
// line has on screen: a bar that a damaged figure left without a value has
// no part in it, so the lowest label does not fall to 0.0, while the bars
// before the line's first value count as 0.
TEST_F(PicturesTest, VolumeRatioScaleIsThatOfTheValuesTheLineHas) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto labels = [&](const ChartData& d) {
        QStringList drawn;
        g.logTexts(&drawn);
        DrawVrPic(g, d, frame(d), 17);
        g.logTexts(nullptr);
        return drawn.mid(1).join(u'|').toStdString(); // after the title
    };
    const int n = gMomPeriods[1][5];
    ASSERT_EQ(gMomPeriods[1][6], 0); // one line
    const struct {
        const char* what;
        void (*apply)(BarRecord&);
    } damages[] = {
        {"an endless volume", [](BarRecord& b) { b.Volume = inf; }},
        {"a volume of no number", [](BarRecord& b) { b.Volume = nan; }},
        {"a volume of 3e38", [](BarRecord& b) { b.Volume = 3e38f; }},
        {"a close of no number", [](BarRecord& b) { b.Close = nan; }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<BarRecord> bars = walk(250);
        damage.apply(bars[149]);
        const ChartData d = chart(bars);
        ASSERT_EQ(frame(d).layout.firstBar, 71);
        const ind::Series vr = ind::volumeRatio(d.span(), n);
        float top = 0, bottom = 999999;
        int without = 0;
        for (int j = 71; j <= 250; ++j) {
            if (!vr.has(j)) {
                ++without;
                continue;
            }
            top = std::max(top, vr[j]);
            bottom = std::min(bottom, vr[j]);
        }
        ASSERT_GT(without, 0);
        ASSERT_GT(bottom, 10);
        EXPECT_EQ(labels(d), pic::rangeLabels(top, (top - bottom) / 5).join(u'|').toStdString());
    }
    // The first bars on screen come before the line's first value.
    EXPECT_TRUE(QString::fromStdString(labels(chart(walk(70)))).endsWith(u"| 0.0"));
}
