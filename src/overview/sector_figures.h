#pragma once
// The sector comparison's figures and chart: the listed market and its 19
// sector indexes over the five newest trading days, read straight from the
// indexes' daily bar files, and the chart drawn in a 640 x 480 unit area.
#include "runtime/color.h"

#include <QString>
#include <QStringList>
#include <array>

namespace rt { class TwipsCanvas; }

inline constexpr int kSectorColumns = 20;
// The code after "000" of each column's index file ("0" the market).
QStringList sectorIndexCodes();
QString sectorNamesText();

struct SectorFigures {
    // [column][day 1..5]; day 5 the newest. A change whose earlier close is
    // 0 and a share of a day whose sector volumes sum to 0 are 0.
    std::array<std::array<float, 6>, kSectorColumns> dayChange{};
    std::array<std::array<float, 6>, kSectorColumns> volShare{};
    // The market index's six newest bars, 5 the newest.
    std::array<float, 6> indexClose{};
    std::array<float, 6> indexVolume{};
    // Captions of the five date buttons, day 1 .. 5: "yymmdd" of the ROC
    // date (113/12/5 gives "131205"); empty for a bar without a date.
    std::array<QString, 5> dates;
};

// Reads the index files of the daily bar folder; a missing, empty or short
// file leaves its column at 0 and the others are read.
SectorFigures LoadSectorFigures();

// The chart's geometry in units.
inline constexpr double kChangeUnit = 200.0 / 12; // per percent of change
inline constexpr double kShareUnit = 150.0 / 80;  // per percent of share
int changeBarEnd(float percent);                  // y of a change bar's far end
int shareBarEnd(float percent);                   // y of a share bar's top
std::array<int, 5> changeGridAbove();             // 137, 153, 170, 187, 203
rt::ColorRef sectorDayColor(int day);             // day 1..5

// Draws the empty grid and the bars into a canvas whose whole area is the
// 640 x 480 unit drawing area.
void DrawSectorGrid(rt::TwipsCanvas& canvas);
void DrawSectorBars(rt::TwipsCanvas& canvas, const SectorFigures& f);
