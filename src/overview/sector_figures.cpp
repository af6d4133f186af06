/*
 * Reads the six newest daily bars of the market index and of each sector index, turns them into
 * each day's percent change and share of volume, and draws both as bars on a canvas mapped from a
 * 640 x 480 unit area. LoadSectorFigures fills dayChange and raw volumes column by column through
 * sixNewest, then makes a second pass that turns the volumes into shares, and reads the market
 * file once more for its closes, volumes and date captions. DrawSectorGrid draws the empty chart
 * and DrawSectorBars draws over it, each bar end clamped by changeBarEnd or shareBarEnd so it
 * stays in its own panel.
 */
#include "overview/sector_figures.h"

#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/ui/graphics.h"

#include <algorithm>
#include <cmath>

// Column s of the chart reads the file for codes[s]; the 20 codes match kSectorColumns, with the
// market first.
QStringList sectorIndexCodes() {
    return QStringLiteral("0,11,12,13,14,15,16,17,18,19,20,21,22,23,25,26,27,28,29,99").split(u',');
}

// Twenty names separated by '~', in the same order as sectorIndexCodes.
QString sectorNamesText() {
    return QStringLiteral("大盤~水泥~食品~塑膠~紡織~機電~電器~化工~玻璃~造紙~鋼鐵~橡膠~汽車~電子~營建~運輸~觀光~金融~百貨~其它");
}

namespace {

// The six newest bars of an index file, oldest first (blank records where
// the file holds fewer); false when there is none. A damaged file counts as
// missing, so that one bad index leaves its own column empty, not the chart.
bool sixNewest(const QString& code, std::array<BarRecord, 6>& out) {
    const QString path = barFilePath(code, 1);
    if (!rt::fileExists(path))
        return false;
    // readNewest fills newest first; the loop below reverses it, so a file of three bars gives
    // out[5] newest, out[4], out[3] and blank out[0..2].
    std::array<BarRecord, 6> newestFirst;
    std::optional<BarFileHeader> h;
    try {
        h = BarFile(path).readNewest(newestFirst.data(), 6);
    } catch (const rt::Failure& e) {
        // Only a damaged file is treated as missing; every other failure reaches the caller.
        if (e.number() != rt::ErrDamagedFile)
            throw;
        return false;
    }
    if (!h || h->count < 1)
        return false;
    // A file with more than six bars still yields only six.
    const int n = std::min(6, h->count);
    out.fill(BarRecord{});
    for (int k = 0; k < n; ++k)
        out[size_t(5 - k)] = newestFirst[size_t(k)];
    return true;
}

// A zero divisor gives 0 instead of infinity or NaN, so an earlier close of 0 makes the change 0.
float ratio(float a, float b) { return b == 0 ? 0.0f : a / b; }

// Units to twips: x = 320 on a canvas 9600 twips wide gives 4800.
double ux(const rt::TwipsCanvas& c, double x) { return x * c.widthTwips() / 640.0; }
double uy(const rt::TwipsCanvas& c, double y) { return y * c.heightTwips() / 480.0; }
void box(rt::TwipsCanvas& c, double x1, double y1, double x2, double y2, rt::ColorRef col) {
    c.Box(ux(c, x1), uy(c, y1), ux(c, x2), uy(c, y2), col);
}
void fillBox(rt::TwipsCanvas& c, double x1, double y1, double x2, double y2, rt::ColorRef col) {
    c.BoxFill(ux(c, x1), uy(c, y1), ux(c, x2), uy(c, y2), col);
}
void line(rt::TwipsCanvas& c, double x1, double y1, double x2, double y2, rt::ColorRef col) {
    c.Line(ux(c, x1), uy(c, y1), ux(c, x2), uy(c, y2), col);
}
void print(rt::TwipsCanvas& c, double x, double y, const QString& text, rt::ColorRef col) {
    c.CurrentX = ux(c, x);
    c.CurrentY = uy(c, y);
    c.ForeColor = col;
    c.Print(text);
}
// Ties round to the even integer: 2.5 gives 2 and 3.5 gives 4.
int roundUnits(double v) { return int(rt::roundHalfEven(v)); }

} // namespace

SectorFigures LoadSectorFigures() {
    SectorFigures f;
    const QStringList codes = sectorIndexCodes();
    std::array<BarRecord, 6> bars;
    for (int s = 0; s < kSectorColumns; ++s) {
        bars = {};
        // The file code is "000" plus the column code, so column 1 reads "00011" and the market
        // reads "0000".
        if (!sixNewest(QStringLiteral("000") + codes[s], bars))
            continue;
        // Day d is compared with bar d - 1, so bar 0 serves only as day 1's earlier close: closes
        // 100 then 102 give (2 * 100) / 100 = 2 %.
        for (int d = 5; d >= 1; --d) {
            f.dayChange[size_t(s)][size_t(d)] = ratio((bars[size_t(d)].Close - bars[size_t(d - 1)].Close) * 100,
                                                      bars[size_t(d - 1)].Close);
            // Raw volume for now; the pass below turns it into a share.
            f.volShare[size_t(s)][size_t(d)] = bars[size_t(d)].Volume;
        }
    }
    // The market column is only divided by 100, so a volume of 5000 shows as 50. Columns 1..19
    // become percents of that day's summed sector volume: volumes 30 and 70 give 30 % and 70 %.
    for (int d = 1; d <= 5; ++d) {
        f.volShare[0][size_t(d)] /= 100;
        float sum = 0;
        for (int s = 1; s < kSectorColumns; ++s)
            sum += f.volShare[size_t(s)][size_t(d)];
        for (int s = 1; s < kSectorColumns; ++s)
            f.volShare[size_t(s)][size_t(d)] = ratio(f.volShare[size_t(s)][size_t(d)] * 100, sum);
    }
    bars = {};
    // The market file is read again for its closes and volumes from bar 0 on; only bars 1..5 give
    // date captions, and a bar whose month or day is 0 leaves its caption empty.
    if (sixNewest(QStringLiteral("0000"), bars))
        for (int k = 0; k <= 5; ++k) {
            f.indexClose[size_t(k)] = bars[size_t(k)].Close;
            f.indexVolume[size_t(k)] = bars[size_t(k)].Volume;
            if (k >= 1 && bars[size_t(k)].Month > 0 && bars[size_t(k)].Day > 0)
                f.dates[size_t(k - 1)] = rt::Format(bars[size_t(k)].Year % 100, u"00") +
                                          rt::Format(bars[size_t(k)].Month, u"00") + rt::Format(bars[size_t(k)].Day, u"00");
        }
    return f;
}

// A bar stays inside its panel, between the border and the divider: the
// market's share (its volume / 100) and a change beyond 6 % would cross
// into the other panel. The figures above the chart show the true values.
namespace {
// A non-finite y gives base, a bar of no height; any other y is clamped to the panel and rounded.
int endWithin(double y, int base, int top, int bottom) {
    return std::isfinite(y) ? roundUnits(std::clamp(y, double(top), double(bottom))) : base;
}
} // namespace
// 220 is the zero line and each percent is 200/12 units: +3 % ends at 220 - 50 = 170. The clamp to
// 121..318 limits a bar to about +5.9 % and -5.9 %.
int changeBarEnd(float percent) { return endWithin(220 - double(percent) * kChangeUnit, 220, 121, 318); }
// Share bars rise from 470 at 150/80 units per percent: 40 % ends at 470 - 75 = 395, and the top
// limit 321 stands for about 79.5 %.
int shareBarEnd(float percent) { return endWithin(470 - double(percent) * kShareUnit, 470, 321, 470); }

std::array<int, 5> changeGridAbove() {
    std::array<int, 5> ys{};
    for (int i = 1; i <= 5; ++i)
        ys[size_t(i - 1)] = roundUnits(120 + kChangeUnit * i);
    return ys;
}

rt::ColorRef sectorDayColor(int day) {
    static const rt::ColorRef colors[] = {rt::RGB(149, 136, 73), rt::RGB(190, 0, 0), rt::RGB(83, 169, 79),
                                          rt::RGB(83, 93, 142), rt::RGB(183, 93, 142)};
    return colors[day - 1];
}

// The frame spans 118..472, the divider at 319..320 separates the change panel above from the
// share panel below, and the red line at 220 marks zero change. The 19 verticals at x = 40, 70 ..
// 580 split 20 columns of 30 units.
void DrawSectorGrid(rt::TwipsCanvas& c) {
    const rt::ColorRef border = rt::RGB(66, 139, 255), light = rt::RGB(245, 255, 213);
    box(c, 0, 0, 638, 478, rt::RGB(39, 106, 132));
    box(c, 7, 118, 612, 472, border);
    box(c, 8, 120, 611, 471, border);
    box(c, 7, 319, 612, 320, border);
    line(c, 9, 220, 611, 220, rt::RGB(255, 76, 76));
    for (int i = 1; i <= 19; ++i)
        line(c, 30 * i + 10, 120, 30 * i + 10, 471, rt::RGB(166, 149, 226));
    // Each line above the zero line is drawn again 100 units lower, one percent step at a time for
    // the falls.
    for (int y : changeGridAbove()) {
        line(c, 9, y, 611, y, light);
        line(c, 9, y + 100, 611, y + 100, light);
    }
    // Each label sits a quarter percent above its grid line, from 6 down to -6: i = 1 gives
    // round(16.67 + 99.17) = 116 for the 6 % line at 120.
    const int b = roundUnits(120 - 1.25 * kChangeUnit);
    for (int i = 1; i <= 13; ++i)
        print(c, 618, roundUnits(i * kChangeUnit + b), rt::Format(7 - i, u"0"),
              7 - i > 0 ? rt::RGB(255, 0, 0) : rt::QBColor(0));
    // 18.75 units per 10 % of share: i = 1 gives y = 339 labelled 70, i = 7 gives y = 451 labelled
    // 10, and each label is raised by round(6.375) = 6.
    const double v = 150.0 / 8;
    for (int i = 1; i <= 7; ++i) {
        const int y = roundUnits(i * v + 320);
        line(c, 9, y, 611, y, light);
        print(c, 617, y - roundUnits(v / 2 - 3), rt::Format(80 - 10 * i, u"0"), rt::QBColor(12));
    }
}

void DrawSectorBars(rt::TwipsCanvas& c, const SectorFigures& f) {
    for (int s = 0; s < kSectorColumns; ++s)
        for (int d = 1; d <= 5; ++d) {
            // Day d of column s spans x = 30s + 8 + 5d to 3 more, so column 0 holds bars at 13..16
            // through 33..36, inside its divider at 40.
            const int x1 = 30 * s + 8 + 5 * d, x2 = x1 + 3;
            fillBox(c, x1, 220, x2, changeBarEnd(f.dayChange[size_t(s)][size_t(d)]), sectorDayColor(d));
            fillBox(c, x1, 470, x2, shareBarEnd(f.volShare[size_t(s)][size_t(d)]), sectorDayColor(d));
        }
}
