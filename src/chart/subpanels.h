#pragma once
// The band under the volume area: the nineteen indicator pictures, the
// switchable panel's frame and date axis, the selected panel kind and the
// readout refresh.
#include "chart/colors.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

// Number formats of the readout: 0 the price strip's volume, 1..5 the
// switchable panel's five values (rows 21..25; seven blanks hide a value),
// 6 the strip's prices.
extern QString gPanelText[7];

// Repaints the pictures, the panel band from y 4870 down and the readout.
// Every painter runs on its own: one that fails leaves the others, the
// frame, the panel and the readout to be drawn.
void DrawSubPanels();

// The panel frame and grid, work series 8..12 cleared, the date axis.
void DrawPanelFrame(rt::TwipsCanvas& g = chartCanvas());

// The picture painters in their fixed call order (k = 1..19), each taking
// its PanelSlot.
using PicturePainter = std::function<void(int16_t slot)>;
const std::array<PicturePainter, 19>& picturePainters();
// The painter of a switchable panel kind; empty outside 1..12.
std::function<void()> panelPainter(int16_t kind);

// DrawSubPanels over the painters given.
void drawSubPanelsWith(const std::array<PicturePainter, 19>& pictures, const std::function<void()>& panel);
