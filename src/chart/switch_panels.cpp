/*
 * Paints each switchable panel kind into the box from y 5130 to 6340, after DrawPanelFrame has
 * zeroed work series 8..12 and the captions' ends. A painter forms its indicator series over the
 * whole span and stores the values of the bars on screen into series 8..12 through keep, with NaN
 * for a value that a damaged bar or a left-out figure kept from being formed. It then scales and
 * draws bars or lines, and prints axis labels and captions through text, which records where rows
 * 21..25 end. Last, it sets the readout's formats in gPanelText 1..5 and usually prints the newest
 * bar's values.
 */
#include "chart/switch_panels.h"
#include "chart/colors.h"
#include "chart/geometry.h"
#include "chart/panel_line.h"
#include "chart/subpanels.h"
#include "core/globals.h"
#include "core/sound_figures.h"
#include "indicators/bias.h"
#include "indicators/chip.h"
#include "indicators/kd.h"
#include "indicators/macd.h"
#include "indicators/momentum.h"
#include "indicators/rsi.h"
#include "indicators/williams.h"
#include "runtime/format.h"
#include "runtime/number.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A row gets this pattern wherever the panel has no value to show for it.
const QString kBlank = QStringLiteral("       "); // hides a readout row
const QString kPercent = QStringLiteral("0.00 \\%");
// Signed kinds scale their largest magnitude to 600 twips from this line, so it reaches 5730 - 600
// = 5130, the panel's top edge.
constexpr double kZeroY = 5730;                     // zero line of the signed kinds

// Every twip offset goes through this one rounding.
double R(double x) { return rt::roundHalfEven(x); }
// Any period outside 1..3 falls back to 1. It selects the row of gOscPeriods, gMacdPeriods and
// gMomPeriods.
int period(const ChartData& d) { return d.period >= 1 && d.period <= 3 ? d.period : 1; }

// The bars on screen and their x values.
struct Screen {
    const ChartData& d;
    const ChartFrame& f;
    // Bar 0 is never drawn, so a firstBar of zero or below starts the loops at bar 1.
    int first() const { return std::max<int>(f.layout.firstBar, 1); }
    int last() const { return d.barCount; }
    double x1(int i) const { return slotLeft(i - f.layout.firstBar, f.layout.pitch); }
    double x2(int i) const { return x1(i) + f.layout.bodyWidth; }
    // The slot offset is multiplied in float, then half the body and the 1151-twip left margin are
    // added. For example, slot 2 with pitch 60 and bodyHalf 20 gives 120 + 20 + 1151 = 1291.
    double xm(int i) const { return R(double(float(i - f.layout.firstBar) * f.layout.pitch) + f.layout.bodyHalf + 1151); }
    double base() const { return f.edges.panelBaseY; }
    // The first damaged bar (core/sound_figures.h); last() + 1 when none.
    int firstDamaged() const { return firstUnsoundBar(d.bars.data(), d.barCount); }
};

// The panel's frame, to whose edges its lines are cut.
constexpr double kPanelTop = 5130, kPanelBottom = 6340;

// The readout's values of bar i, series 8..12.
void keep(int row, int i, float v) {
    // An index outside 0..gMaxBars is dropped, so a bar beyond the work arrays stores nothing.
    if (i >= 0 && i <= gMaxBars)
        gIndVal[row][i] = v;
}
// A bar without a value keeps the 0 of the frame, unless a damaged bar up
// to it is why (the series had values before): that value could not be
// formed and reads as a dash.
constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();
// Marking starts at the later of the first damaged bar and the series' first value. For example,
// with the first value at bar 10 and damage at bar 15, bars from 15 on that lack a value become
// NaN, while a gap at bar 12 keeps its 0.
void keepMissing(int row, const Screen& s, const ind::Series& v) {
    const int from = std::max(s.firstDamaged(), v.first());
    for (int i = std::max(s.first(), from); i <= s.last(); ++i)
        if (!v.has(i))
            keep(row, i, kMissing);
}

// The figures of a bar a row's value takes in. A value that takes in a
// figure the chart leaves out (core/sound_figures.h) could not be formed,
// whatever number the series gives for it (a ratio of an endless volume
// reads 0): it reads as a dash.
using Field = float BarRecord::*;
const std::initializer_list<Field> kClose = {&BarRecord::Close};
const std::initializer_list<Field> kPrices = {&BarRecord::High, &BarRecord::Low, &BarRecord::Close};
// True only when every listed field of bar i is a sound figure; an empty list passes.
bool soundInputs(const ChartData& d, int i, std::initializer_list<Field> inputs) {
    for (Field f : inputs)
        if (!soundFigure(ind::barField(d.bars[size_t(i)], f)))
            return false;
    return true;
}
// A figure of the bar itself, a dash where the chart leaves it out.
void keepFigure(int row, int i, float v) { keep(row, i, soundFigure(v) ? v : kMissing); }
// A series of the bar's figures `inputs` (by default its close).
void keep(int row, const Screen& s, const ind::Series& v, std::initializer_list<Field> inputs = kClose) {
    // An unsound input wins over any series value. A value that is present is stored, or NaN if it
    // is itself unsound. Bars without a value are left for keepMissing.
    for (int i = s.first(); i <= s.last(); ++i) {
        if (!soundInputs(s.d, i, inputs))
            keep(row, i, kMissing);
        else if (v.has(i))
            keep(row, i, soundFigure(v[i]) ? v[i] : kMissing);
    }
    keepMissing(row, s, v);
}

// Only rows 1..5 change; gPanelText[0] and [6] keep whatever they held.
void patterns(const QString& p1, const QString& p2, const QString& p3, const QString& p4, const QString& p5) {
    gPanelText[1] = p1;
    gPanelText[2] = p2;
    gPanelText[3] = p3;
    gPanelText[4] = p4;
    gPanelText[5] = p5;
}

void text(rt::TwipsCanvas& g, float row, float col, rt::ColorRef colour, const QString& t) {
    // The ink is adjusted against the background before anything is printed.
    SetForeColor(legendInk(colour, g.BackColor), g);
    MoveToCell(row, col, g);
    // A caption at the window's left edge whose first glyph reaches left of
    // where it is written (the hook of "J") starts that much further in, so
    // that the edge does not cut it.
    if (g.CurrentX <= 0) {
        const double reach = g.TextLeftReach(t);
        if (reach > 0)
            g.CurrentX = reach;
    }
    g.Print(t);
    // The readout writes the values of rows 21..25 after their captions.
    if (row == std::floor(row) && row >= 21 && row <= 25) {
        double& right = gPanelCaptionRight[int(row) - 20];
        right = std::max(right, g.CurrentX);
    }
}
void label(rt::TwipsCanvas& g, const ChartFrame& f, float row, const QString& t) {
    MoveToRightCell(row, f.edges.labelX, g);
    PrintFigure(t, f.edges.labelRight(), g, kMissingFigure);
}
// The value of a row at column 3.2, before the plot's frame.
void rowValue(rt::TwipsCanvas& g, const ChartFrame& f, float row, const QString& t) {
    MoveToCell(row, 3.2f, g);
    PrintFigure(t, panelRowRight(f.edges.plotLeft), g, kMissingFigure);
}
// The five labels of a scale growing from zero: top with its unit, then
// T - S, T - 2S, 2S and S, each in the default numeric form.
void zeroScaleLabels(rt::TwipsCanvas& g, const ChartFrame& f, double top, double step, const QString& unit) {
    // Because top is 5S, T - 2S equals 3S, so the rows step evenly. For example, top 1000 with
    // step 200 gives "1000張", 800, 600, 400, 200.
    label(g, f, 20, rt::PrintForm(top) + unit);
    label(g, f, 21, rt::PrintForm(top - step));
    label(g, f, 22, rt::PrintForm(top - 2 * step));
    label(g, f, 23, rt::PrintForm(2 * step));
    label(g, f, 24, rt::PrintForm(step));
}
// The labels of a scale symmetric about the zero line, s per 120 twips.
void symmetricLabels(rt::TwipsCanvas& g, const ChartFrame& f, double s) {
    // Rows 20..25 read 5s, 3s, s, -s, -3s, -5s. The positive values get a leading space so they
    // line up with the minus signs. For example, s = 2 gives " 10.0" down to "-10.0".
    const double v[6] = {5 * s, 3 * s, s, -s, -3 * s, -5 * s};
    for (int r = 0; r < 6; ++r)
        label(g, f, float(20 + r), rt::Format(v[r], r < 3 ? u" 0.0" : u"0.0"));
}
void percentLabels(rt::TwipsCanvas& g, const ChartFrame& f, bool inverted) {
    // Rows 20..25 read 100, 80, 60, 40, 20, 0, or the reverse when inverted.
    for (int r = 20; r <= 25; ++r)
        label(g, f, float(r), rt::PrintForm(inverted ? (r - 20) * 20 : 100 - (r - 20) * 20));
}
void zeroLine(rt::TwipsCanvas& g, const ChartFrame& f) {
    g.Line(f.edges.plotLeft, kZeroY, f.edges.plotRight, kZeroY, rt::QBColor(7));
}
// A period right-aligned in two places, then a colon.
QString periodCaption(int n) { return QString::number(n).rightJustified(2) + u':'; }

// A series over the bars on screen from its first value there.
template <typename Y>
void drawLine(rt::TwipsCanvas& g, const Screen& s, const ind::Series& v, int from, rt::ColorRef colour, Y y) {
    // The line is cut to the panel box. An unsound value breaks it with a gap instead of joining
    // across, and starting at `from` leaves out the bars before the series can have values.
    PanelLine line(g, colour, kPanelTop, kPanelBottom);
    for (int i = std::max(s.first(), from); i <= s.last(); ++i) {
        if (ind::soundValue(v, i))
            line.to(s.xm(i), y(v[i]));
        else
            line.gap();
    }
}

// The largest magnitude on screen of the series given.
float largestMagnitude(const Screen& s, std::initializer_list<const ind::Series*> series) {
    // Returns 0 when no value on screen is sound; callers either test for this or divide by it.
    float a = 0;
    for (const ind::Series* v : series)
        for (int i = s.first(); i <= s.last(); ++i)
            if (ind::soundValue(*v, i))
                a = std::max(a, std::fabs((*v)[i]));
    return a;
}

void newestValues(rt::TwipsCanvas& g, const Screen& s, std::initializer_list<std::pair<int, int>> rowsAndSeries) {
    // row, work series; each with the row's pattern (row 21 shows pattern 1).
    const int last = std::min<int>(s.last(), gMaxBars);
    for (const auto& [row, series] : rowsAndSeries)
        rowValue(g, s.f, float(row), rt::Format(gIndVal[series][last], gPanelText[row - 20]));
}

} // namespace

// Scale tops of the kinds that grow from zero.
double marginScaleTop(double largest) { return largest >= 1000 ? 500 * R((largest + 499) / 500) : 1000; }
// The rounded value is floored to a multiple of 5. For example, 12.3 gives R(17.29) = 17 and 3 * 5
// = 15, and 0 gives 5.
double ratioScaleTop(double largest) { return std::floor(R(largest + 4.99) / 5) * 5; }
// For example, 3 gives R(7.99) = 8, floored to 5.
double turnoverScaleTop(double largest) { return largest <= 2.5 ? 2.5 : std::floor(R(largest + 4.99) / 5) * 5; }
// R rounds rather than floors. For example, 7.2 gives R(12.19 / 5) = 2, so the top is 10, and
// anything below 5 gives 5.
double lotsScaleTop(double largest) { return largest >= 5 ? 5 * R((largest + 4.99) / 5) : 5; }

// Margin balances are drawn as boxes and short balances as lines on one scale. Usage and the
// short/margin ratio are stored as series. The ratio is drawn as a line on its own scale, and each
// balance again as a line within its own on-screen range.
void DrawMarginPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const Screen s{d, f};
    const double base = s.base();
    // The minima start high and are lowered only by balances above 1. If none is, a minimum keeps
    // 5000000.
    int32_t maxM = 0, minM = 5000000, maxS = 0, minS = 5000000;
    for (int i = s.first(); i <= s.last(); ++i) {
        const float m = d.bars[size_t(i)].MarginBal, sh = d.bars[size_t(i)].ShortBal;
        keepFigure(12, i, m);
        keepFigure(11, i, sh);
        if (!soundFigure(m) || !soundFigure(sh))
            continue;
        if (m > maxM)
            maxM = rt::toInt32(R(m));
        if (m < minM && m > 1)
            minM = rt::toInt32(R(m));
        if (sh > maxS)
            maxS = rt::toInt32(R(sh));
        if (sh < minS && sh > 1)
            minS = rt::toInt32(R(sh));
    }
    // The larger of the two maxima sets the top. For example, 1234 gives 500 * R(1733 / 500) =
    // 1500, and anything under 1000 gives 1000.
    const double top = marginScaleTop(std::max(maxM, maxS));
    const double step = top / 5;
    SetForeColor(f.colours.chart[4], g);
    zeroScaleLabels(g, f, top, step, QStringLiteral("張"));
    text(g, 22, 1, rt::QBColor(12), QStringLiteral("資"));
    text(g, 24, 1, rt::QBColor(12), QStringLiteral("資"));
    text(g, 21, 1, f.colours.bar[0], QStringLiteral("券"));
    text(g, 23, 1, f.colours.bar[0], QStringLiteral("券"));
    for (int i = s.first(); i <= s.last(); ++i) {
        const float m = d.bars[size_t(i)].MarginBal, sh = d.bars[size_t(i)].ShortBal;
        if (!soundFigure(m) || !soundFigure(sh))
            continue;
        if (m > 0)
            g.Box(s.x1(i), base, s.x2(i), base - R(m * 240 / step), f.colours.bar[1]);
        if (sh > 0)
            g.Line(s.xm(i), base, s.xm(i), base - R(sh * 240 / step), f.colours.bar[0]);
    }
    // The margin base is passed only when the stock has a nonzero MarginCeiling; otherwise 0 goes
    // in.
    const ind::MarginUsage usage = ind::marginUsage(d.span(), d.info.MarginCeiling != 0 ? d.marginBase : 0);
    keep(8, s, usage.shortUsage, {&BarRecord::ShortBal});
    keep(9, s, usage.marginUsage, {&BarRecord::MarginBal});

    const ind::Series ratio = ind::shortMarginRatio(d.span());
    keep(10, s, ratio, {&BarRecord::ShortBal, &BarRecord::MarginBal});
    const double ratioTop = ratioScaleTop(largestMagnitude(s, {&ratio}));
    PanelLine ratioLine(g, f.colours.bar[2], kPanelTop, kPanelBottom);
    // The first bar always starts the line. Later bars join only with a positive ratio, so zero
    // ratios do not pull the line to the base, and a present value that is unsound is left out.
    for (int i = s.first(); i <= s.last(); ++i)
        if ((i == s.first() || ratio[i] > 0) && (!ratio.has(i) || soundFigure(ratio[i])))
            ratioLine.to(s.xm(i), base - R(ratio[i] * 240 * 5 / ratioTop));
    ratioLine.end();

    // Each balance also as a line within its own range on screen.
    const double dm = maxM - minM != 0 ? (maxM - minM) / 5.0 : 1, ds = maxS - minS != 0 ? (maxS - minS) / 5.0 : 1;
    // A point is lifted 3 twips off the base. For example, lo 100 and range 100 give a point of 3
    // + 600 = 603 for a value of 350. A negative result is replaced by `below`: -1 for margin,
    // which the "> 2" test then drops, and 0 for short.
    auto shape = [&](float v, int32_t lo, double range, double below) {
        const double p = 3 + R((v - lo) / range * 240);
        return p < 0 ? below : p;
    };
    PanelLine marginShape(g, rt::QBColor(12), kPanelTop, kPanelBottom),
        shortShape(g, f.colours.bar[0], kPanelTop, kPanelBottom);
    for (int i = s.first(); i <= s.last(); ++i) {
        if (!soundFigure(d.bars[size_t(i)].MarginBal) || !soundFigure(d.bars[size_t(i)].ShortBal))
            continue;
        double pm = shape(d.bars[size_t(i)].MarginBal, minM, dm, -1);
        double ps = shape(d.bars[size_t(i)].ShortBal, minS, ds, 0);
        // Bar 1 is held at least 3 twips up, so it always passes the "> 2" test.
        if (i == 1) {
            pm = std::max(pm, 3.0);
            ps = std::max(ps, 3.0);
        }
        // The margin line needs a maximum above 1 and the short line a maximum above 0. After the
        // first bar, a point joins only when it is more than 2 twips up.
        if (maxM > 1 && (i == s.first() || pm > 2))
            marginShape.to(s.xm(i), base - pm);
        if (maxS > 0 && (i == s.first() || ps > 2))
            shortShape.to(s.xm(i), base - ps);
    }
    marginShape.end();
    shortShape.end();
    SetForeColor(legendInk(rt::QBColor(10), g.BackColor), g);
    MoveToCell(20.1f, 6, g);
    // The ratio scale's top is printed with a percent sign, and its row 20.1 is not recorded as a
    // caption end.
    PrintFigure(rt::Format(ratioTop, u"##0") + QStringLiteral(" %"), panelRowRight(f.edges.plotLeft), g, kMissingFigure);
    text(g, 25, 1, rt::QBColor(9), QStringLiteral("比"));
    SetForeColor(f.colours.chart[4], g);
    // Rows 21 and 22 show the short and margin balances as whole numbers, and rows 23..25 show
    // short usage, margin usage and the ratio as percents.
    patterns(QStringLiteral("0"), QStringLiteral("0"), kPercent, kPercent, kPercent);
    newestValues(g, s, {{21, 11}, {22, 12}, {23, 8}, {24, 9}, {25, 10}});
}

void DrawForeignHoldPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const Screen s{d, f};
    const ind::Series change = ind::foreignHoldChange(d.span());
    float hi = 0, lo = 1e11f;
    for (int i = s.first(); i <= s.last(); ++i) {
        const float h = d.bars[size_t(i)].ForeignHold;
        keepFigure(8, i, h);
        keepFigure(9, i, d.bars[size_t(i)].ForeignPct);
        // The change is a dash when the previous bar's holding is left out, since the change is
        // formed from it.
        keepFigure(10, i, i > 1 && !soundFigure(d.bars[size_t(i - 1)].ForeignHold) ? kMissing : change[i]);
        if (!soundFigure(h))
            continue;
        hi = std::max(hi, h);
        if (h != 0)
            lo = std::min(lo, h);
    }
    // A stock holding under 50 gets a fixed scale from 10 to 50.
    if (hi < 50) {
        hi = 50;
        lo = 10;
    }
    // An equal high and low gives lo = hi / 5; for example, 200 and 200 give a low of 40 and a
    // step of 40. Any span under 4 is then widened to 4.
    if (lo == hi)
        lo = hi / 5;
    if (hi - lo < 4)
        lo = hi - 4;
    const float step = (hi - lo) / 4;
    SetForeColor(f.colours.chart[4], g);
    label(g, f, 20, rt::Format(hi, u"0 張"));
    label(g, f, 21, rt::Format(hi - step, u"0"));
    label(g, f, 22, rt::Format(hi - 2 * step, u"0"));
    label(g, f, 23, rt::Format(lo + step, u"0"));
    label(g, f, 24, rt::Format(lo, u"0"));
    text(g, 20, 2, rt::QBColor(10), QStringLiteral("外資持股"));
    text(g, 23, 1, rt::QBColor(14), QStringLiteral("張"));
    text(g, 24, 1, rt::QBColor(10), QStringLiteral("比"));
    const float perUnit = 240 / step;
    for (int i = s.first(); i <= s.last(); ++i) {
        const float h = d.bars[size_t(i)].ForeignHold;
        if (h > 0 && soundFigure(h))
            g.Box(s.x1(i), s.base(), s.x2(i), 6120 - R((h - lo) * perUnit), rt::QBColor(9));
    }
    SetForeColor(f.colours.chart[4], g);
    patterns(kBlank, kBlank, QStringLiteral("0"), kPercent, QStringLiteral("0"));
    newestValues(g, s, {{23, 8}, {24, 9}, {25, 10}});
}

// Volume is drawn as outlined boxes with the day-trade volume filled inside them on the same
// scale. Series 8 holds the day-trade volume, 9 the volume and 10 the day-trade share.
void DrawDayTradePanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const Screen s{d, f};
    const ind::Series share = ind::dayTradeShare(d.span());
    float largest = 0;
    for (int i = s.first(); i <= s.last(); ++i) {
        keepFigure(8, i, d.bars[size_t(i)].DayTradeVol);
        keepFigure(9, i, d.bars[size_t(i)].Volume);
        if (soundFigure(d.bars[size_t(i)].Volume))
            largest = std::max(largest, float(d.bars[size_t(i)].Volume));
    }
    keep(10, s, share, {&BarRecord::DayTradeVol, &BarRecord::Volume});
    const double top = volumeTop(largest), step = top / 5;
    SetForeColor(f.colours.chart[4], g);
    zeroScaleLabels(g, f, top, step, QStringLiteral("張"));
    text(g, 20, 2, rt::QBColor(10), QStringLiteral("當日沖銷"));
    text(g, 23, 1, rt::QBColor(10), QStringLiteral("沖"));
    text(g, 24, 1, rt::QBColor(12), QStringLiteral("量"));
    text(g, 25, 1, rt::QBColor(9), QStringLiteral("比"));
    for (int i = s.first(); i <= s.last(); ++i) {
        const BarRecord& b = d.bars[size_t(i)];
        if (!soundFigure(b.Volume))
            continue;
        g.Box(s.x1(i), s.base(), s.x2(i), s.base() - R(b.Volume * 240 / step), rt::QBColor(12));
        if (b.DayTradeVol > 0 && soundFigure(b.DayTradeVol))
            g.BoxFill(s.x1(i), s.base(), s.x2(i), s.base() - R(b.DayTradeVol * 240 / step), rt::QBColor(10));
    }
    SetForeColor(f.colours.chart[4], g);
    patterns(kBlank, kBlank, QStringLiteral("0"), QStringLiteral("0"), kPercent);
    newestValues(g, s, {{23, 8}, {24, 9}, {25, 10}});
}

void DrawTurnoverPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const Screen s{d, f};
    text(g, 20, 2, rt::QBColor(10), QStringLiteral("週轉率"));
    patterns(kBlank, kBlank, kBlank, kPercent, kBlank);
    // Without positive capital (a NaN also fails this test), only the caption is drawn and nothing
    // is stored in series 9.
    if (!(d.info.Capital > 0))
        return;
    const ind::Series rate = ind::turnover(d.span(), d.turnoverBase);
    keep(9, s, rate, {&BarRecord::Volume});
    const double top = turnoverScaleTop(largestMagnitude(s, {&rate}));
    SetForeColor(f.colours.chart[4], g);
    zeroScaleLabels(g, f, top, top / 5, QStringLiteral("％"));
    // The scale's top maps to 1200 twips above the base.
    drawLine(g, s, rate, 1, rt::QBColor(10), [&](float v) { return s.base() - R(v * 240 * 5 / top); });
    SetForeColor(f.colours.chart[4], g);
    newestValues(g, s, {{24, 9}});
}

void DrawVolumeTradesPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const Screen s{d, f};
    const ind::Series lots = ind::lotsPerTrade(d.span(), d.code() == QLatin1String("0000"));
    for (int i = s.first(); i <= s.last(); ++i) {
        keepFigure(8, i, d.bars[size_t(i)].Volume);
        keepFigure(9, i, d.bars[size_t(i)].Trades);
    }
    // The lots per trade take in both volume and trades, so a left-out figure in either makes a
    // dash.
    keep(10, s, lots, {&BarRecord::Volume, &BarRecord::Trades});
    const double top = lotsScaleTop(largestMagnitude(s, {&lots})), step = top / 5;
    SetForeColor(legendInk(rt::QBColor(14), g.BackColor), g);
    zeroScaleLabels(g, f, top, step, QStringLiteral("張"));
    text(g, 20, 2, rt::QBColor(10), QStringLiteral("每筆均張"));
    text(g, 23, 1, rt::QBColor(12), QStringLiteral("量"));
    text(g, 24, 1, rt::QBColor(10), QStringLiteral("筆"));
    text(g, 25, 1, rt::QBColor(13), QStringLiteral("均"));
    for (int i = s.first(); i <= s.last(); ++i)
        if (ind::soundValue(lots, i) && lots[i] > 0)
            g.Box(s.x1(i), s.base(), s.x2(i), s.base() - R(lots[i] * 240 / step), rt::QBColor(13));
    patterns(kBlank, kBlank, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0.00"));
    newestValues(g, s, {{23, 8}, {24, 9}, {25, 10}});
}

void DrawBiasPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const Screen s{d, f};
    // Both periods come from columns 3 and 4 of the period's oscillator row.
    const int p = period(d), a = gOscPeriods[p][3], b = gOscPeriods[p][4];
    const ind::Series first = ind::biasPanel(d.span(), a), second = ind::biasPanel(d.span(), b);
    keep(8, s, first);
    keep(9, s, second);
    const float largest = largestMagnitude(s, {&first, &second});
    // The largest magnitude maps to 600 twips, so the labels, at largest / 5 per 120 twips, end at
    // the panel's edges. When nothing on screen is sound, perUnit is 0 and both lines lie on the
    // zero line.
    const double step = largest / 5, perUnit = largest > 0 ? 600 / largest : 0;
    text(g, 20, 1.2f, f.colours.chart[3],
         QStringLiteral("乖離 (") + rt::Format(a, u"#0/") + rt::Format(b, u"#0)"));
    text(g, 23, 1, rt::QBColor(13), periodCaption(a));
    text(g, 24, 1, rt::QBColor(14), periodCaption(b));
    SetForeColor(f.colours.chart[4], g);
    symmetricLabels(g, f, step);
    zeroLine(g, f);
    auto y = [&](float v) { return kZeroY - R(perUnit * v); };
    // Each line starts at the bar numbered by its own period.
    drawLine(g, s, first, a, rt::QBColor(13), y);
    drawLine(g, s, second, b, rt::QBColor(14), y);
    // A period below 1 hides its row's value.
    patterns(kBlank, kBlank, a >= 1 ? QStringLiteral("0.00") : kBlank, b >= 1 ? QStringLiteral("0.00") : kBlank, kBlank);
    SetForeColor(f.colours.chart[4], g);
    newestValues(g, s, {{23, 8}, {24, 9}});
}

void DrawKDPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const Screen s{d, f};
    const int n = gOscPeriods[period(d)][2];
    const rt::ColorRef green = rt::QBColor(10);
    text(g, 20, 1.2f, green, QStringLiteral("ＫＤ (") + rt::Format(n, u"#)"));
    text(g, 24, 1, green, QStringLiteral("-:"));
    text(g, 22, 1, green, QStringLiteral("K:"));
    text(g, 25, 1, rt::QBColor(13), QStringLiteral("J:"));
    text(g, 23, 1, rt::QBColor(14), QStringLiteral("D:"));
    SetForeColor(f.colours.chart[4], g);
    percentLabels(g, f, false);
    // Series 12 holds K, 8 holds D, 10 holds J and 9 holds K minus D. K, D and J take in high, low
    // and close, so a left-out figure in any of them makes a dash.
    const ind::KD kd = ind::kdChart(d.span(), n);
    keep(12, s, kd.k, kPrices);
    keep(8, s, kd.d, kPrices);
    keep(10, s, kd.j, kPrices);
    // K - D is set only where K has a value, and that value is used with D's.
    ind::Series kLessD(d.barCount);
    for (int i = 1; i <= d.barCount; ++i)
        if (kd.k.has(i))
            kLessD.set(i, kd.k[i] - kd.d[i]);
    keep(9, s, kLessD, kPrices);
    // A value of 100 maps to 1200 twips above the base, matching percentLabels' row 20.
    auto y = [&](float v) { return s.base() - R(12 * v); };
    // K starts one bar later than D and J.
    drawLine(g, s, kd.k, n + 1, green, y);
    drawLine(g, s, kd.d, n, rt::QBColor(14), y);
    // J is drawn dashed, and the style is reset to solid so that later drawing on this canvas is
    // not dashed.
    g.DrawStyle = 2;
    drawLine(g, s, kd.j, n, rt::QBColor(13), y);
    g.DrawStyle = 0;
    patterns(kBlank, QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"));
    SetForeColor(f.colours.chart[4], g);
    const int last = std::min<int>(s.last(), gMaxBars);
    const std::pair<int, int> rows[4] = {{22, 12}, {23, 8}, {24, 9}, {25, 10}};
    for (const auto& [row, series] : rows)
        rowValue(g, f, float(row), rt::Format(gIndVal[series][last], gPanelText[row <= 23 ? 3 : 4]));
    // The zero line is drawn last, over the three lines.
    zeroLine(g, f);
}

void DrawMACDPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const Screen s{d, f};
    const int p = period(d);
    const bool alt = gAltMode != 0;
    // Alt mode replaces the periods with 5/10/5.
    const int fast = alt ? 5 : gMacdPeriods[p][0], slow = alt ? 10 : gMacdPeriods[p][1],
              signal = alt ? 5 : gMacdPeriods[p][2];
    // Too few bars returns before anything is stored or drawn, including the captions and formats.
    // For example, with 5/10/5, 15 bars or fewer return.
    if (fast < 1 || slow < 1 || signal < 1 || d.barCount <= slow + signal)
        return;
    const ind::Macd m = ind::macd(d.span(), fast, slow, signal);
    const float sigMax = largestMagnitude(s, {&m.signal}), hist = largestMagnitude(s, {&m.histogram});
    const float dif = std::max(largestMagnitude(s, {&m.dif}), sigMax);
    zeroLine(g, f);
    // The histogram sets the drawing: when all its values on screen are zero or unsound, no series
    // is stored or drawn.
    if (hist > 0) {
        keep(9, s, m.signal);
        keep(10, s, m.histogram);
        // The largest histogram magnitude reaches 600 twips from the zero line. Positive bars use
        // colour 12 and others colour 2.
        const double scale = 240 * 2.5 / hist;
        for (int i = s.first(); i <= s.last(); ++i)
            if (ind::soundValue(m.histogram, i))
                g.BoxFill(s.x1(i), kZeroY, s.x2(i), kZeroY - R(scale * m.histogram[i]),
                          rt::QBColor(m.histogram[i] > 0 ? 12 : 2));
        // Both lines share one scale set by the larger of the DIF and signal magnitudes.
        const double lineScale = 240 * 2.5 / dif;
        auto y = [&](float v) { return kZeroY - R(lineScale * v); };
        keep(8, s, m.dif);
        drawLine(g, s, m.dif, 1, rt::QBColor(14), y);
        drawLine(g, s, m.signal, 1, rt::QBColor(11), y);
    } else {
        // Nothing to scale, but a value a damaged bar left unformed still
        // reads as a dash.
        keepMissing(8, s, m.dif);
        keepMissing(9, s, m.signal);
        keepMissing(10, s, m.histogram);
    }
    patterns(kBlank, kBlank, QStringLiteral("##0.00"), QStringLiteral("##0.00"), QStringLiteral("##0.00"));
    text(g, 20, 1.5f, rt::QBColor(10), rt::Format(fast, u"(#/") + rt::Format(slow, u"#/") + rt::Format(signal, u"#)"));
    // The captions alone: the readout writes the rows' values (the newest
    // bar's after every repaint), so that none is left under another.
    text(g, 23, 1, rt::QBColor(14), QStringLiteral("D:"));
    text(g, 24, 1, rt::QBColor(11), QStringLiteral("M:"));
    text(g, 25, 1, rt::QBColor(10), QStringLiteral("-:"));
}

void DrawWilliamsPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const Screen s{d, f};
    const int p = period(d);
    const bool alt = gAltMode != 0;
    // Up to three periods come from columns 3..5 of the period's MACD row. Alt mode draws one line
    // of period 9.
    int periods[4] = {0, gMacdPeriods[p][3], gMacdPeriods[p][4], gMacdPeriods[p][5]};
    if (alt)
        periods[1] = 9;
    const int lines = alt ? 1 : 3;
    const int colour[4] = {0, 13, 14, 11};
    SetForeColor(f.colours.chart[4], g);
    percentLabels(g, f, true);
    const int last = std::min<int>(s.last(), gMaxBars);
    for (int n = lines; n >= 1; --n) {
        if (periods[n] < 1)
            continue;
        const ind::Series w = ind::williams(d.span(), periods[n]);
        keep(7 + n, s, w, kPrices);
        // Unlike KD and RSI, 0 maps to the panel's top and 100 to 1200 twips below it, matching
        // the inverted labels.
        drawLine(g, s, w, periods[n], rt::QBColor(int16_t(colour[n])), [](float v) { return 5130 + R(12 * v); });
        rowValue(g, f, float(22 + n), rt::Format(gIndVal[7 + n][last], u"0.00"));
    }
    patterns(kBlank, kBlank, QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"));
    text(g, 20, 1, rt::QBColor(10),
         QStringLiteral("威廉") + rt::Format(periods[1], u"#0/") + rt::Format(periods[2], u"#0/") +
             rt::Format(periods[3], u"#0"));
    // A period below 1 gets no caption and its row's value is hidden.
    for (int n = 1; n <= 3; ++n) {
        if (periods[n] >= 1)
            text(g, float(22 + n), 1, rt::QBColor(int16_t(colour[n])), periodCaption(periods[n]));
        else
            gPanelText[2 + n] = kBlank;
    }
    if (alt)
        gPanelText[5] = kBlank;
}

void DrawRSIPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const Screen s{d, f};
    // Both periods come from columns 0 and 1 of the period's oscillator row.
    const int p = period(d), p1 = gOscPeriods[p][0], p2 = gOscPeriods[p][1];
    const rt::ColorRef green = rt::QBColor(10);
    text(g, 20, 1.2f, green, QStringLiteral("RSI (") + rt::Format(p1, u"#0/") + rt::Format(p2, u"#0)"));
    text(g, 25, 1, green, QStringLiteral("差:"));
    text(g, 23, 1, rt::QBColor(13), periodCaption(p1));
    text(g, 24, 1, rt::QBColor(14), periodCaption(p2));
    SetForeColor(f.colours.chart[4], g);
    percentLabels(g, f, false);
    const ind::RsiPair rsi = ind::rsiPair(d.span(), p1, p2);
    const ind::Series &r1 = rsi.first, &r2 = rsi.second;
    keep(8, s, r1);
    keep(9, s, r2);
    // The difference starts with the second line, whichever period is the
    // longer: before the first line has values it counts as 0.
    for (int i = std::max(s.first(), p2 + 2); i <= s.last(); ++i)
        keep(10, i, soundInputs(d, i, kClose) ? r1.valueOr(i, 0) - r2.valueOr(i, 0) : kMissing);
    // A damaged bar leaves a dash wherever either line lacks a value.
    keepMissing(10, s, r1);
    keepMissing(10, s, r2);
    // A value of 100 maps to 1200 twips above the base.
    auto y = [&](float v) { return s.base() - R(12 * v); };
    drawLine(g, s, r1, 1, rt::QBColor(13), y);
    drawLine(g, s, r2, 1, rt::QBColor(14), y);
    // The leading space in each pattern gives positive values the width of a minus sign.
    patterns(kBlank, kBlank, QStringLiteral(" 0.00"), QStringLiteral(" 0.00"), QStringLiteral(" 0.00"));
    SetForeColor(f.colours.chart[4], g);
    newestValues(g, s, {{23, 8}, {24, 9}, {25, 10}});
}

namespace {

// MTM and OSC: a line and its average about the zero line.
void drawWithAverage(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, const QString& title,
                     const QString& caption, int lineColour, int n, int m, const ind::WithAverage& v) {
    // The line is stored in series 8 and its average in 9 before drawing, whatever the periods.
    const Screen s{d, f};
    keep(8, s, v.line);
    keep(9, s, v.average);
    const float largest = largestMagnitude(s, {&v.line, &v.average});
    // The largest magnitude reaches 600 twips from the zero line; when nothing on screen is sound,
    // every point lies on the zero line.
    const double scale = largest > 0 ? 600 / largest : 0;
    const rt::ColorRef green = rt::QBColor(10);
    text(g, 20, 1.5f, green, title + rt::Format(n, u"#0/") + rt::Format(m, u"#0)"));
    text(g, 23, 1, rt::QBColor(int16_t(lineColour)), caption);
    text(g, 24, 1, rt::QBColor(14), QStringLiteral("均:"));
    SetForeColor(f.colours.chart[4], g);
    symmetricLabels(g, f, largest / 5);
    zeroLine(g, f);
    patterns(kBlank, kBlank, QStringLiteral("0.00"), QStringLiteral("0.00"), kBlank);
    auto y = [&](float x) { return kZeroY - R(scale * x); };
    // A period below 1 draws no line and hides that row's value.
    if (n >= 1)
        drawLine(g, s, v.line, 1, rt::QBColor(int16_t(lineColour)), y);
    else
        gPanelText[3] = kBlank;
    if (m >= 1)
        drawLine(g, s, v.average, 1, rt::QBColor(14), y);
    else
        gPanelText[4] = kBlank;
}

} // namespace

void DrawMTMPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    // MTM takes columns 0 and 1 of the period's momentum row, and OSC takes columns 2 and 3.
    const int p = period(d), n = gMomPeriods[p][0], m = gMomPeriods[p][1];
    drawWithAverage(g, d, f, QStringLiteral("MTM ("), QStringLiteral("Mtm"), 10, n, m, ind::momentum(d.span(), n, m));
}

void DrawOSCPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f) {
    const int p = period(d), n = gMomPeriods[p][2], m = gMomPeriods[p][3];
    drawWithAverage(g, d, f, QStringLiteral("OSC ("), QStringLiteral("Osc"), 12, n, m,
                    ind::priceOscillator(d.span(), n, m));
}
