#pragma once
// The chart's layout, scales and texts as functions of the bars and
// settings: what the painter draws, before it is drawn (twips).
#include "chart/colors.h"
#include "core/records.h"
#include "runtime/ui/graphics.h"

#include <QString>
#include <cstdint>
#include <limits>
#include <vector>

// The bars shown as the layout divides by them: a value below 1 (a
// hand-edited "K-BarS.ini") counts as 180.
int16_t barsShownForLayout(int16_t barsShown);

// Horizontal layout of the bars on screen.
struct BarLayout {
    float pitch = 0;         // twips per bar slot, a whole number
    int32_t bodyWidth = 0;   // at least one screen pixel
    int32_t bodyHalf = 0;
    int16_t firstBar = 1;
};
BarLayout barLayout(int32_t plotWidth, int16_t barsShown, int16_t barCount, double twipsPerPixelX);

// Left edge of bar slot n.
int32_t slotLeft(int slot, float pitch);

// Highest High, lowest Low and largest Volume of the bars on screen; with
// every bar on screen (barsShown of 480 or more) the range record's. A bar
// whose prices are not all sound has no part in High and Low, one whose
// volume is not in Volume (core/sound_figures.h).
struct ScreenRange {
    float high = 0, low = 0, volume = 0;
};
ScreenRange screenRange(const BarRecord* bars, int firstBar, int barCount, int16_t barsShown,
                        const BarRecord& rangeBar);

// Price band from y 800 (top) to 3440: an empty range counts as 11.
struct PriceScale {
    float top = 0, range = 11, step = 1, scale = 240;
};
PriceScale priceScale(float high, float low);
int32_t priceY(float price, const PriceScale& s);
// The same y as a real number, for lines and marks that may lie far outside
// the price band.
double priceYReal(float price, const PriceScale& s);

// The volume scale's top for the largest volume on screen.
float volumeTop(float largest);
// Height in twips of a volume box above y 4810.
int32_t volumeHeight(float volume, float volStep);

// Label texts: 12 prices from the top down, 5 volumes from the top down.
std::vector<QString> priceLabels(const PriceScale& s);
std::vector<QString> volumeLabels(float volTop, float volStep);

// One candle of the "Ｋ線" style. A bar whose prices are not sound
// (core/sound_figures.h), or lie too far off the scale for a position, has
// none (priced false) and is drawn as missing in the price area; so is its
// volume box without a sound volume.
struct Candle {
    int32_t x1 = 0, xm = 0, x2 = 0;
    int32_t yO = 0, yC = 0, yH = 0, yL = 0;
    int32_t volumeTop = 0; // y of the volume box's top
    bool rising = false;   // the close stands higher on screen than the open
    bool priced = false;   // yO .. yL and rising hold
    bool hasVolume = false; // volumeTop holds
};
Candle candle(const BarRecord& bar, int slot, const BarLayout& layout, const PriceScale& s, float volStep);

// Date axis: the slot of every bar whose month (day chart) or ROC year (week
// and month charts) differs from the last one marked, and that number; a bar
// of no date is passed over.
struct DateMark {
    int slot = 0;
    QString text;
};
std::vector<DateMark> dateMarks(const BarRecord* bars, int firstBar, int barCount, int period);
// Where the marks are printed: each at its slot's left edge, but one that
// would run past `right` (a month begun on the last lines, up against the
// frame's right line) ends there instead. A mark that starts before the text
// printed before it and a blank end is left out (neighbouring slots of a
// three-line break, "12" then "1" at the year's change). `textWidth` gives a
// text's width in twips.
struct PlacedMark {
    int slot = 0;
    double x = 0;
    QString text;
};
template <class Width>
std::vector<PlacedMark> placeDateMarks(const std::vector<DateMark>& marks, float pitch, Width textWidth,
                                       double right = std::numeric_limits<double>::infinity()) {
    std::vector<PlacedMark> kept;
    double free = -1;
    for (const DateMark& m : marks) {
        const double x = std::min(double(slotLeft(m.slot, pitch)), right - textWidth(m.text));
        if (x < free)
            continue;
        kept.push_back({m.slot, x, m.text});
        free = x + textWidth(m.text + QLatin1Char(' '));
    }
    return kept;
}

// A text of the legend column at a text cell.
struct CellText {
    float row = 0, col = 1;
    rt::ColorRef colour = 0;
    QString text;
};
// The legend titles of the price area for the period's settings.
std::vector<CellText> priceLegend(bool bollinger, int period, const ColorScheme& colours);
