#pragma once
// What one repaint of the chart stands on: the window's plot edges, the
// layout of the bars on screen, their range and scales, and the colours.
// Built once per repaint and handed to every painter.
#include "chart/chart_data.h"
#include "chart/colors.h"
#include "chart/geometry.h"

#include <QString>
#include <cstdint>

// Edges of the plot area the chart window gives its painters (twips; a
// screen 3,840 pixels wide is some 57,600 twips, past 16 bits).
struct PlotEdges {
    int32_t plotLeft = 1100;
    int32_t plotRight = 0;   // left edge of the side value panel - 1100
    int32_t labelX = 0;      // plotRight + 150: the right-hand label column
    int32_t plotWidth = 0;   // whole screen pixels, in twips
    int32_t panelBaseY = 6330; // zero line of the switchable panel
    // Where the right-hand label column ends: the side value panel.
    int32_t labelRight() const { return plotRight + 1100; }
};

// Row geometry of the indicator pictures.
struct PictureRows {
    int32_t rowHeight = 0, baseY = 0, barBaseY = 0;
};

struct ChartFrame {
    PlotEdges edges;
    PictureRows rows;
    BarLayout layout;     // pitch, body width, first bar on screen
    ScreenRange screen;   // highest High, lowest Low, largest Volume on screen
    float visRange = 1;   // screen.high - screen.low, 1 when 0
    PriceScale price;
    float volTop = 50;
    float volStep = 10;   // a fifth of the volume scale: 240 twips
    ColorScheme colours;
    // The reference date (yyyMMdd) of a screening shown on the chart, else
    // empty: a dotted line marks the first bar after it.
    QString referenceDate;

    // Right edge of the newest bar's slot.
    int32_t lastBarX(int barCount) const;
};

// The frame of a repaint of `d` with `barsShown` bars in view.
ChartFrame makeChartFrame(const ChartData& d, const PlotEdges& edges, const PictureRows& rows, int16_t barsShown,
                          const ColorScheme& colours, double twipsPerPixelX);
