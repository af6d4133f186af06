/*
 * Builds the two colour schemes from palette numbers and swaps legend and scale-label inks that
 * are hard to read on the background. The remaining helpers set a canvas's text position and ink,
 * and print figures that must end before a right edge.
 */
#include "chart/colors.h"
#include "runtime/format.h"

ColorScheme colorScheme(int16_t mode) {
    // Only -1 picks the white tables; every other mode, 0 included, picks the black ones.
    const bool white = mode == -1;
    static const int kChartWhite[9] = {15, 12, 9, 9, 0, 4, 7, 2, 11};
    static const int kChartBlack[9] = {0, 12, 7, 11, 14, 7, 8, 10, 15};
    static const int kBarWhite[5] = {2, 4, 9, 4, 2};
    static const int kBarBlack[5] = {15, 4, 9, 12, 10};
    ColorScheme s{};
    for (int i = 0; i < 9; ++i)
        s.chart[i] = rt::QBColor(white ? kChartWhite[i] : kChartBlack[i]);
    if (!white)
        s.chart[6] = rt::RGB(37, 37, 37); // a grid darker than any palette grey
    for (int i = 0; i < 5; ++i)
        s.bar[i] = rt::QBColor(white ? kBarWhite[i] : kBarBlack[i]);
    s.lineA[5] = rt::QBColor(white ? 5 : 13);
    s.lineA[6] = rt::QBColor(white ? 6 : 14);
    return s;
}

rt::ColorRef legendInk(rt::ColorRef colour, rt::ColorRef back) {
    if (back != rt::QBColor(15))
        return colour;
    if (colour == rt::QBColor(14))
        return rt::QBColor(6);
    if (colour == rt::QBColor(11))
        return rt::QBColor(3);
    if (colour == rt::QBColor(10))
        return rt::QBColor(2);
    return colour;
}

rt::ColorRef scaleLabelInk(rt::ColorRef colour, rt::ColorRef back) {
    // The black-background blue is checked first; every other case falls through to legendInk's
    // swaps.
    if (back == rt::QBColor(0) && colour == rt::QBColor(9))
        return rt::RGB(128, 128, 255);
    return legendInk(colour, back);
}

void MoveToCell(float row, float col, rt::TwipsCanvas& g) {
    g.CurrentX = cellX(col);
    g.CurrentY = cellY(row);
}

void MoveToRightCell(float row, int32_t labelX, rt::TwipsCanvas& g) {
    g.CurrentX = labelX;
    g.CurrentY = cellY(row);
}

void SetQBForeColor(int16_t n, rt::TwipsCanvas& g) { g.ForeColor = rt::QBColor(n); }

void SetForeColor(rt::ColorRef colour, rt::TwipsCanvas& g) { g.ForeColor = colour; }

const QString kMissingFigure = QStringLiteral("-");

void PrintFigure(const QString& text, double right, rt::TwipsCanvas& g, const QString& missing) {
    // fitFigure is given a test against this canvas's current font and position, so the chosen
    // form depends on where the text starts.
    g.Print(rt::fitFigure(text, [&](const QString& t) { return g.TextEndsBefore(t, right); }, missing));
}

// Two pixels left of the plot's left edge: with 15 twips per pixel and plotLeft 1100, the row ends
// at 1070.
double panelRowRight(int32_t plotLeft) { return plotLeft - 2 * rt::twipsPerPixel(); }
