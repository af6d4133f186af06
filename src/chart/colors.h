#pragma once
// The chart's two colour schemes and the text cells of the chart window.
#include "runtime/ui/graphics.h"

#include <cstdint>

// Colour values (24 bits, red lowest) by slot.
// chart: 0 background, 1 rising, 2 falling, 3 titles, 4 text, 5 frames,
// 6 grid, 7 readout values not above the previous close, 8 readout text on
// a limit cell. bar (margin panels): 0 short balance, 1 margin balance,
// 2 ratio line. lineA (BIAS picture): 5 first line, 6 second line.
struct ColorScheme {
    rt::ColorRef chart[9];
    rt::ColorRef bar[6];
    rt::ColorRef lineA[7];
};

// The tables of a scheme: -1 the white background, any other value the black.
ColorScheme colorScheme(int16_t mode);

// The colour a legend text is written in on the background `back`. On the
// white background the palette's yellow, light cyan and light green can
// hardly be read: those texts take the palette's darker yellow, cyan and
// green. Only what is shown changes; the settings keep their colours.
rt::ColorRef legendInk(rt::ColorRef colour, rt::ColorRef back);

// The colour of a picture's scale labels: as legendInk, and the palette's
// blue, which can hardly be read on the black background, is a light blue
// there.
rt::ColorRef scaleLabelInk(rt::ColorRef colour, rt::ColorRef back);

// Text cells 120 twips wide and 240 high: cell (row, col) has its top-left
// corner at ((col - 1) * 120, row * 240 + 240).
inline float cellX(float col) { return (col - 1) * 120; }
inline float cellY(float row) { return row * 240 + 240; }

// Text position and drawing colour of a surface.
void MoveToCell(float row, float col, rt::TwipsCanvas& g);
// The right-hand label column at labelX.
void MoveToRightCell(float row, int32_t labelX, rt::TwipsCanvas& g);
void SetQBForeColor(int16_t n, rt::TwipsCanvas& g);
void SetForeColor(rt::ColorRef colour, rt::TwipsCanvas& g);

// How a legend shows a figure that could not be formed (no finite number,
// or a damaged figure it takes in): a dash, as the readout's labels do,
// where a blank would read as 0 or as a value the bar has none of yet.
extern const QString kMissingFigure;

// Prints a figure at the text position so that its ink ends before the
// pixel of `right` (twips): as it is when it fits, else in the first
// shorter form that does (rt::fitFigure). A figure from a damaged bar stays
// in its box; one that could not be formed (no finite number) is shown as
// `missing`: blank (a scale label the chart does not have) or, in a legend,
// kMissingFigure.
void PrintFigure(const QString& text, double right, rt::TwipsCanvas& g, const QString& missing = QString());

// Right edges (twips) of the legend column's value boxes, which the
// readout clears and writes again: pressure and support, the price
// averages, the volume averages, and the switchable panel's rows, which
// end before the plot's frame.
constexpr double kPressureBoxRight = 1090, kAverageBoxRight = 1080, kVolumeAverageBoxRight = 1000;
double panelRowRight(int32_t plotLeft);
