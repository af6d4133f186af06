#include "panels/pictures.h"
#include "chart/panel_line.h"
#include "core/sound_figures.h"
#include "indicators/bias.h"
#include "indicators/chip.h"
#include "indicators/dmi.h"
#include "indicators/institutional.h"
#include "indicators/kd.h"
#include "indicators/macd.h"
#include "indicators/momentum.h"
#include "indicators/rsi.h"
#include "indicators/williams.h"
#include "panels/picture_scales.h"
#include "runtime/format.h"
#include "runtime/number.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

double gInstSeries[5][gMaxBars + 1] = {};
double gInstExtremes[5][2] = {};

void clearInstSeries() {
    std::memset(gInstSeries, 0, sizeof gInstSeries);
    std::memset(gInstExtremes, 0, sizeof gInstExtremes);
}

namespace {

using rt::ColorRef;
using rt::QBColor;

double R(double x) { return rt::roundHalfEven(x); }

// One painter's view of the repaint: its picture, the bars on screen and the
// row geometry.
struct View {
    View(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f)
        : g(g), d(d), f(f), batch(g), r(f.rows.rowHeight), first(std::max<int>(f.layout.firstBar, 1)) {
        // A table shorter than its count holds no bars to paint.
        count = d.barCount > 0 && int(d.bars.size()) > d.barCount ? d.barCount : 0;
        period = d.period >= 1 && d.period <= 3 ? d.period : 1;
    }
    ind::BarSpan span() const { return count > 0 ? d.span() : ind::BarSpan{}; }
    const BarRecord& bar(int j) const { return d.bars[size_t(j)]; }
    double x1(int j) const { return slotLeft(j - first, f.layout.pitch); }
    double xm(int j) const { return x1(j) + f.layout.bodyHalf; }
    double right() const { return f.edges.plotRight + 30; }
    ColorRef chart(int i) const { return f.colours.chart[i]; }

    rt::TwipsCanvas& g;
    const ChartData& d;
    const ChartFrame& f;
    rt::CanvasBatch batch; // one painter for the whole picture
    int r, first, count = 0, period = 1;
};

// Clears the picture and draws its title (the picture's number, ".", the
// title), its frame and its four grid lines.
void beginPicture(View& v, int16_t slot, const QString& title) {
    rt::TwipsCanvas& g = v.g;
    g.Cls();
    g.CurrentY = v.r;
    g.ForeColor = v.chart(3);
    g.Print(QString::number(slot) + u'.' + title);
    g.Box(v.f.edges.plotLeft - rt::twipsPerPixel(), v.r / 2.0, v.right(), 5.5 * v.r, v.chart(5));
    for (int i = 1; i <= 4; ++i) {
        const double y = R((i + 0.5) * v.r);
        g.Line(v.f.edges.plotLeft, y, v.right(), y, v.chart(6));
    }
    g.ForeColor = v.chart(3);
}

// The level line across the plot (the zero line of a signed picture).
void referenceLine(View& v, double y, double rightPad = 15) {
    v.g.Line(v.f.edges.plotLeft, y, v.f.edges.plotRight + rightPad, y, QBColor(7));
}

// The labels at the rules from the top down, in `colour`.
void printLabels(View& v, const QStringList& labels, ColorRef colour) {
    v.g.ForeColor = scaleLabelInk(colour, v.g.BackColor);
    for (int i = 0; i < labels.size(); ++i) {
        v.g.CurrentX = v.f.edges.labelX;
        v.g.CurrentY = i * v.r + 30;
        PrintFigure(labels[i], v.f.edges.labelRight(), v.g, kMissingFigure);
    }
}

// A line cut to the picture's frame.
PanelLine pictureLine(View& v, ColorRef colour) { return PanelLine(v.g, colour, v.r / 2.0, 5.5 * v.r); }

// A line through the values of `s` on screen from bar `from` on. A bar
// without a value breaks the line; the next value starts it afresh.
template <typename Y>
void drawSeries(View& v, const ind::Series& s, int from, ColorRef colour, Y y) {
    PanelLine line = pictureLine(v, colour);
    for (int j = std::max(v.first, from); j <= v.count; ++j) {
        if (ind::soundValue(s, j))
            line.to(v.xm(j), y(s[j]));
        else
            line.gap();
    }
}

// Largest magnitude of the values of `s` on screen.
float largestOnScreen(const View& v, const ind::Series& s, float m = 0) {
    for (int j = v.first; j <= v.count; ++j)
        if (ind::soundValue(s, j))
            m = std::max(m, std::fabs(s[j]));
    return m;
}

// A symmetric picture of up to two lines around the zero line: BIAS,
// momentum and the price oscillator.
struct SignedLine {
    const ind::Series* s;
    int from;
    ColorRef colour;
};
void drawSigned(View& v, const SignedLine* lines, int n, double zeroPad) {
    float m = 0;
    for (int i = 0; i < n; ++i)
        if (lines[i].s)
            m = largestOnScreen(v, *lines[i].s, m);
    const double midY = 3 * v.r;
    const float s = m > 0 ? float(2.5 * v.r) / m : 0;
    referenceLine(v, midY, zeroPad);
    for (int i = 0; i < n; ++i)
        if (lines[i].s)
            drawSeries(v, *lines[i].s, lines[i].from, lines[i].colour,
                       [&](float x) { return midY - R(double(x * s)); });
    printLabels(v, pic::signedLabels(m), v.chart(4));
}

} // namespace

void DrawMarginPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    beginPicture(v, slot, QStringLiteral("資券"));
    const ColorRef* bar = f.colours.bar;
    const int r = v.r;
    double maxM = 0, minM = 5000000, maxS = 0, minS = 5000000;
    for (int j = v.first; j <= v.count; ++j) {
        const float m = v.bar(j).MarginBal, s = v.bar(j).ShortBal;
        if (!soundFigure(m) || !soundFigure(s))
            continue;
        if (m > maxM)
            maxM = R(m);
        if (m < minM && m > 1)
            minM = R(m);
        if (s > maxS)
            maxS = R(s);
        if (s < minS && s > 1)
            minS = R(s);
    }
    const int32_t top = pic::marginTop(rt::toInt32(std::max(maxM, maxS)));
    const int32_t row = top / 5;
    for (int j = v.first; j <= v.count; ++j) {
        const float m = v.bar(j).MarginBal, s = v.bar(j).ShortBal;
        if (!soundFigure(m) || !soundFigure(s))
            continue;
        const double x1 = v.x1(j);
        if (m > 0)
            pic.Box(x1, f.rows.barBaseY, x1 + f.layout.bodyWidth, f.rows.baseY - R(double(m) * r / row), bar[1]);
        if (s > 0)
            pic.Line(v.xm(j), f.rows.barBaseY, v.xm(j), f.rows.baseY - R(double(s) * r / row), bar[0]);
    }

    // The short balance in per cent of the margin balance, on its own scale;
    // a bar without margin has a ratio of 0 and the line runs on past it,
    // one whose balances are damaged has none and breaks it.
    const ind::Series ratio = ind::shortMarginRatio(v.span());
    float largest = 0;
    for (int j = v.first; j <= v.count; ++j)
        if (ind::soundValue(ratio, j))
            largest = std::max(largest, ratio[j]);
    const int32_t ratioTop = pic::ratioTop(largest);
    {
        PanelLine line = pictureLine(v, bar[2]);
        for (int j = v.first; j <= v.count; ++j) {
            if (!ind::soundValue(ratio, j))
                line.gap();
            else if (j == v.first || ratio[j] > 0)
                line.to(v.xm(j), f.rows.baseY - R(double(ratio[j]) * r * 5 / ratioTop));
        }
    }

    // Each balance once more, stretched between its own lowest (above one
    // unit) and highest value on screen. A bar below its lowest (a balance
    // of one unit or none) is passed over, one whose balance is damaged
    // breaks the line.
    float mStep = float(maxM - minM) / 5, sStep = float(maxS - minS) / 5;
    if (mStep == 0)
        mStep = 1;
    if (sStep == 0)
        sStep = 1;
    auto stretched = [&](bool margin, double lowest, float step, ColorRef colour, double floor) {
        PanelLine line = pictureLine(v, colour);
        for (int j = v.first; j <= v.count; ++j) {
            const float bal = margin ? v.bar(j).MarginBal : v.bar(j).ShortBal;
            if (!soundFigure(bal)) {
                line.gap();
                continue;
            }
            double h = 3 + R((double(bal) - lowest) / step * r);
            if (h < 0)
                h = floor;
            if (j == v.first || h > 2)
                line.to(v.xm(j), f.rows.baseY - h);
        }
    };
    if (maxM > 1)
        stretched(true, minM, mStep, QBColor(12), -1);
    if (maxS > 1)
        stretched(false, minS, sStep, bar[0], 0);
    printLabels(v, pic::numericLabels(top, row, 5), v.chart(4));
}

void DrawForeignHoldPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    beginPicture(v, slot, QStringLiteral("外資持股"));
    float high = 0, low = 99999997952.0f;
    for (int j = v.first; j <= v.count; ++j) {
        const float h = v.bar(j).ForeignHold;
        if (!soundFigure(h))
            continue;
        high = std::max(high, h);
        if (h != 0 && h < low)
            low = h;
    }
    const pic::HoldScale s = pic::foreignHoldScale(high, low);
    const float scale = float(v.r) / s.step;
    for (int j = v.first; j <= v.count; ++j) {
        const float h = v.bar(j).ForeignHold;
        if (h > 0 && soundFigure(h))
            pic.Box(v.x1(j), f.rows.barBaseY, v.x1(j) + f.layout.bodyWidth,
                    f.rows.baseY - R(double((h - s.low) * scale)) - v.r, QBColor(9));
    }
    QStringList labels;
    for (int i = 0; i < 5; ++i)
        labels << rt::Format(s.high - float(i) * s.step, u"0");
    printLabels(v, labels, v.chart(4));
}

void DrawRsiPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    const int n1 = gOscPeriods[v.period][0], n2 = gOscPeriods[v.period][1];
    beginPicture(v, slot, QStringLiteral("RSI"));
    const double base = R(5.5 * v.r);
    const auto y = [&](float x) { return base - R(double(x) * v.r / 20); };
    const ind::RsiPair r = ind::rsiPair(v.span(), n1, n2);
    drawSeries(v, r.first, n1 + 2, QBColor(13), y);
    drawSeries(v, r.second, n2 + 2, QBColor(14), y);
    printLabels(v, pic::numericLabels(100, 20, 6), v.chart(4));
}

void DrawKdPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot, int16_t n) {
    View v(pic, d, f);
    beginPicture(v, slot, QStringLiteral("KD") + rt::Format(n, u"(#)"));
    const ind::KD kd = ind::kdChart(v.span(), n);
    const double base = R(5.5 * v.r - 25.0 * v.r / 30);
    const auto y = [&](float x) { return base - R(double(x * float(v.r) / 30)); };
    drawSeries(v, kd.k, n + 1, QBColor(10), y);
    drawSeries(v, kd.d, n, QBColor(14), y);
    pic.DrawStyle = 2;
    drawSeries(v, kd.j, n, QBColor(13), y);
    pic.DrawStyle = 0;
    printLabels(v, pic::numericLabels(125, 30, 6), v.chart(4));
    referenceLine(v, 3 * v.r);
}

void DrawBiasPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    const int n1 = gOscPeriods[v.period][3], n2 = gOscPeriods[v.period][4];
    beginPicture(v, slot, QStringLiteral("BIAS"));
    const ind::Series b1 = ind::biasPicture(v.span(), n1), b2 = ind::biasPicture(v.span(), n2);
    const SignedLine lines[2] = {{n1 > 0 ? &b1 : nullptr, n1, f.colours.lineA[5]},
                                 {n2 > 0 ? &b2 : nullptr, n2, f.colours.lineA[6]}};
    drawSigned(v, lines, 2, 15);
}

void DrawMacdPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    beginPicture(v, slot, QStringLiteral("MACD"));
    int fast = gMacdPeriods[v.period][0], slow = gMacdPeriods[v.period][1], signal = gMacdPeriods[v.period][2];
    if (gAltMode) {
        fast = 5;
        slow = 10;
        signal = 5;
    }
    // Too few bars (none at all included) leave the frame alone.
    if (v.count <= slow + signal)
        return;
    const ind::Macd m = ind::macd(v.span(), fast, slow, signal);
    const float a = largestOnScreen(v, m.histogram);
    const float b = std::max(largestOnScreen(v, m.dif), largestOnScreen(v, m.signal));
    const double midY = 3 * v.r;
    referenceLine(v, midY);
    if (a == 0 || b == 0)
        return;
    const float reach = float(2.5 * v.r);
    for (int j = v.first; j <= v.count; ++j) {
        if (!ind::soundValue(m.histogram, j))
            continue;
        const float h = m.histogram[j];
        pic.BoxFill(v.x1(j), midY, v.x1(j) + f.layout.bodyWidth, midY - R(double(h * reach / a)),
                    QBColor(h > 0 ? 12 : 2));
    }
    const auto y = [&](float x) { return midY - R(double(x * reach / b)); };
    drawSeries(v, m.dif, 1, QBColor(14), y);
    drawSeries(v, m.signal, 1, QBColor(11), y);
}

void DrawWilliamsPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    int periods[3] = {gMacdPeriods[v.period][3], gMacdPeriods[v.period][4], gMacdPeriods[v.period][5]};
    static const int colours[3] = {13, 14, 11};
    beginPicture(v, slot, QStringLiteral("威廉"));
    int lines = 3;
    if (gAltMode) {
        lines = 1;
        periods[0] = 9;
    }
    const double top = R(v.r / 2.0);
    // The first line is drawn last, on top of the others.
    for (int i = lines - 1; i >= 0; --i) {
        if (periods[i] <= 0)
            continue;
        drawSeries(v, ind::williams(v.span(), periods[i]), periods[i], QBColor(colours[i]),
                   [&](float x) { return top + R(double(x * float(v.r) / 20)); });
    }
    printLabels(v, pic::numericLabels(0, -20, 6), v.chart(4));
}

void DrawDayTradePic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    beginPicture(v, slot, QStringLiteral("當沖"));
    float largest = 0;
    for (int j = v.first; j <= v.count; ++j)
        if (soundFigure(v.bar(j).Volume))
            largest = std::max(largest, float(v.bar(j).Volume));
    const float top = pic::dayTradeTop(largest), row = top / 5;
    const auto y = [&](float x) { return R(f.rows.baseY - R(double(x) * v.r / row)); };
    for (int j = v.first; j <= v.count; ++j) {
        if (!soundFigure(v.bar(j).Volume))
            continue;
        const double x1 = v.x1(j), x2 = x1 + f.layout.bodyWidth;
        pic.Box(x1, f.rows.baseY, x2, y(v.bar(j).Volume), QBColor(12));
        if (v.bar(j).DayTradeVol > 0 && soundFigure(v.bar(j).DayTradeVol))
            pic.BoxFill(x1, f.rows.baseY, x2, y(v.bar(j).DayTradeVol), QBColor(10));
    }
    pic.ForeColor = v.chart(4);
    pic.Box(f.edges.plotLeft - rt::twipsPerPixel(), v.r / 2.0, v.right(), 5.5 * v.r, QBColor(7));
    printLabels(v, pic::numericLabels(top, row, 5), v.chart(4));
}

void DrawTurnoverPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    beginPicture(v, slot, QStringLiteral("週轉率"));
    pic::TurnoverScale s;
    if (d.info.Capital > 0) {
        const ind::Series t = ind::turnover(v.span(), d.turnoverBase);
        float largest = 0;
        for (int j = v.first; j <= v.count; ++j)
            if (ind::soundValue(t, j))
                largest = std::max(largest, t[j]);
        s = pic::turnoverScale(largest);
        const float scale = float(v.r * 5) / s.top;
        drawSeries(v, t, 1, QBColor(10), [&](float x) { return f.rows.baseY - R(double(scale * x)); });
    }
    printLabels(v, pic::numericLabels(s.top, s.step, 5), v.chart(4));
}

namespace {

void drawWithAverage(View& v, int16_t slot, const QString& title, const ind::WithAverage& s, int n, int m,
                     int lineColour, double zeroPad) {
    beginPicture(v, slot, title);
    const SignedLine lines[2] = {{n > 0 ? &s.line : nullptr, n + 1, QBColor(lineColour)},
                                 {m > 0 ? &s.average : nullptr, n + m + 1, QBColor(14)}};
    drawSigned(v, lines, 2, zeroPad);
}

} // namespace

void DrawMtmPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    const int n = gMomPeriods[v.period][0], m = gMomPeriods[v.period][1];
    drawWithAverage(v, slot, QStringLiteral("MTM"), ind::momentum(v.span(), n, m), n, m, 10, 30);
}

void DrawOscPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    const int n = gMomPeriods[v.period][2], m = gMomPeriods[v.period][3];
    drawWithAverage(v, slot, QStringLiteral("OSC"), ind::priceOscillator(v.span(), n, m), n, m, 12, 15);
}

namespace {

// What sets the four net-buying pictures apart.
struct NetKind {
    const char16_t* title;
    int row;                 // row of the running totals
    int smallTop;            // the top's first steps
    int sellColour, lineColour, labelColour;
};

// The net buying of bar j as the picture draws it: the foreign and
// three-institution figures rounded to whole units, the dealer and trust
// figures as stored.
double netOf(const BarRecord& b, int row) {
    switch (row) {
    case ind::InstForeign:
        return R(b.ForeignNet);
    case ind::InstTrust:
        return b.TrustNet;
    case ind::InstDealer:
        return b.DealerNet;
    default:
        return R(double(float(b.TrustNet + b.DealerNet + b.ForeignNet)));
    }
}

void drawNet(View& v, int16_t slot, const NetKind& k, const ind::InstTotals& totals) {
    beginPicture(v, slot, QString::fromUtf16(k.title));
    double largest = 0;
    for (int j = v.first; j <= v.count; ++j)
        if (soundFigure(float(netOf(v.bar(j), k.row))))
            largest = std::max(largest, R(std::fabs(netOf(v.bar(j), k.row))));
    // Nothing of a whole unit on screen: the frame alone.
    if (largest < 1)
        return;
    const int32_t top = pic::netBuyTop(rt::toInt32(largest), k.smallTop);
    const double midY = 3 * v.r;
    referenceLine(v, midY);
    const float s = float(v.r * 2.5) / float(top);
    for (int j = v.first; j <= v.count; ++j) {
        const double n = netOf(v.bar(j), k.row);
        if (n != 0 && soundFigure(float(n)))
            v.g.BoxFill(v.x1(j), midY, v.x1(j) + v.f.layout.bodyWidth, midY - R(double(s) * n),
                        QBColor(n > 0 ? 12 : k.sellColour));
    }
    // The running total over the picture's height, from its lowest to its
    // highest value (both taken with 0).
    // A total a damaged figure made endless or no number has no part in
    // them and no point on the line.
    const std::vector<double>& total = totals.total[k.row];
    const auto sound = [&](int j) { return std::isfinite(total[size_t(j)]); };
    double hi = 0, lo = 0;
    for (int j = v.first; j <= v.count; ++j)
        if (sound(j)) {
            hi = std::max(hi, total[size_t(j)]);
            lo = std::min(lo, total[size_t(j)]);
        }
    float e = float((hi - lo) / 5);
    if (e == 0)
        e = 1;
    {
        PanelLine line = pictureLine(v, QBColor(k.lineColour));
        for (int j = v.first; j <= v.count; ++j)
            if (sound(j))
                line.to(v.xm(j), v.f.rows.baseY - R(v.r * (total[size_t(j)] - lo) / e) + 3);
    }
    printLabels(v, pic::netBuyLabels(top), QBColor(k.labelColour));
}

const NetKind kForeign{u"外資", ind::InstForeign, 15, 9, 14, 9};
const NetKind kDealer{u"自營商", ind::InstDealer, 15, 10, 14, 10};
const NetKind kTrust{u"投信", ind::InstTrust, 15, 14, 11, 14};
const NetKind kAll{u"三法人", ind::InstAll, 25, 11, 13, 11};

} // namespace

void DrawForeignNetPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    // The totals are published first, so that the readout has them even
    // when this picture cannot be drawn.
    const ind::InstTotals totals = ind::institutionalTotals(v.span(), v.first);
    clearInstSeries();
    for (int c = 1; c <= 4; ++c) {
        const std::vector<double>& t = totals.total[c];
        std::copy(t.begin(), t.begin() + std::min<ptrdiff_t>(ptrdiff_t(t.size()), gMaxBars + 1), gInstSeries[c]);
        gInstExtremes[c][0] = totals.low[c];
        gInstExtremes[c][1] = totals.high[c];
    }
    drawNet(v, slot, kForeign, totals);
}

void DrawDealerNetPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    drawNet(v, slot, kDealer, ind::institutionalTotals(v.span(), v.first));
}

void DrawTrustNetPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    drawNet(v, slot, kTrust, ind::institutionalTotals(v.span(), v.first));
}

void DrawInstNetPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    drawNet(v, slot, kAll, ind::institutionalTotals(v.span(), v.first));
}

void DrawDmiPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    beginPicture(v, slot, QStringLiteral("DMI"));
    const int n = gMomPeriods[v.period][4];
    if (n < 1 || v.count <= 2 * n + 2)
        return;
    const ind::Dmi m = ind::dmi(v.span(), n);
    // The top over the whole history, so that scrolling keeps the scale.
    float largest = 0;
    for (int j = n + 2; j <= v.count; ++j) {
        for (const ind::Series* s : {&m.plusDI, &m.minusDI})
            if (ind::soundValue(*s, j))
                largest = std::max(largest, (*s)[j]);
        if (j >= 2 * n + 2 && ind::soundValue(m.adx, j))
            largest = std::max(largest, m.adx[j]);
    }
    const float top = pic::dmiTop(largest);
    const float s = float(5 * v.r) / top;
    const auto y = [&](float x) { return f.rows.baseY - R(double(x * s)); };
    drawSeries(v, m.plusDI, n + 2, QBColor(12), y);
    drawSeries(v, m.minusDI, n + 2, QBColor(10), y);
    drawSeries(v, m.adx, 2 * n + 2, QBColor(14), y);
    printLabels(v, pic::dmiLabels(top), v.chart(4));
}

void DrawVrPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    const int n1 = gMomPeriods[v.period][5], n2 = gMomPeriods[v.period][6];
    beginPicture(v, slot, QStringLiteral("VR"));
    const ind::Series s1 = ind::volumeRatio(v.span(), n1), s2 = ind::volumeRatio(v.span(), n2);
    // The range is that of the values the lines have on screen; the bars
    // before a line's first value (1..n) count as 0 in it, while a bar a
    // damaged figure left without a value has no part in it.
    float top = 0, bottom = 999999;
    for (const auto& [s, n] : {std::pair{&s1, n1}, std::pair{&s2, n2}}) {
        if (n < 1)
            continue;
        for (int j = v.first; j <= v.count; ++j) {
            if (j > n && !ind::soundValue(*s, j))
                continue;
            const float x = j > n ? (*s)[j] : 0.0f;
            top = std::max(top, x);
            bottom = std::min(bottom, x);
        }
    }
    const float step = (top - bottom) / 5;
    const float scale = step != 0 ? float(v.r) / step : 0;
    const auto y = [&](float x) { return double(float(f.rows.baseY) - scale * (x - bottom)); };
    if (n1 >= 1)
        drawSeries(v, s1, n1 + 2, QBColor(13), y);
    if (n2 >= 1)
        drawSeries(v, s2, n2 + 2, QBColor(10), y);
    printLabels(v, pic::rangeLabels(top, step), v.chart(4));
}

void DrawMidPricePic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot) {
    View v(pic, d, f);
    beginPicture(v, slot, QStringLiteral("中價指標"));
    const ind::Series mid = ind::midPrice(v.span());
    float m = largestOnScreen(v, mid);
    if (!(m > 0))
        return;
    m = pic::midTop(m);
    const double midY = 3 * v.r;
    referenceLine(v, midY);
    const float s = float(2.5 * v.r) / m;
    for (int j = v.first; j <= v.count; ++j) {
        const float x = mid[j];
        if (x != 0 && ind::soundValue(mid, j))
            pic.BoxFill(v.x1(j), midY, v.x1(j) + f.layout.bodyWidth, midY - R(double(x * s)), QBColor(x > 0 ? 12 : 2));
    }
    printLabels(v, pic::midLabels(m), QBColor(9));
}

namespace {

// A picture that fails keeps what it drew so far; the pictures after it,
// the switchable panel and the readout still follow.
template <auto Painter>
void isolated(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, int16_t slot) {
    try {
        Painter(g, d, f, slot);
    } catch (const std::exception&) {
    }
}

template <int Cell>
void kdPicture(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, int16_t slot) {
    const int p = d.period >= 1 && d.period <= 3 ? d.period : 1;
    DrawKdPic(g, d, f, slot, gOscPeriods[p][Cell]);
}

} // namespace

const std::array<PicturePainter, 19>& picturePainters() {
    // The KD painters read their period cell when they run, so the table is
    // the same for every repaint. The foreign net-buying picture comes
    // before the other three and publishes the running totals.
    static const std::array<PicturePainter, 19> painters{
        isolated<DrawMarginPic>,    isolated<DrawForeignHoldPic>, isolated<DrawRsiPic>,
        isolated<kdPicture<2>>,     isolated<DrawBiasPic>,        isolated<DrawMacdPic>,
        isolated<DrawWilliamsPic>,  isolated<DrawDayTradePic>,    isolated<DrawTurnoverPic>,
        isolated<DrawMtmPic>,       isolated<DrawOscPic>,         isolated<DrawForeignNetPic>,
        isolated<DrawDealerNetPic>, isolated<DrawTrustNetPic>,    isolated<DrawInstNetPic>,
        isolated<DrawDmiPic>,       isolated<DrawVrPic>,          isolated<kdPicture<5>>,
        isolated<DrawMidPricePic>,
    };
    return painters;
}
