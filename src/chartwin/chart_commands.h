#pragma once
// The arithmetic of the chart window's commands: zoom, period and panel
// cycling, the autoplay step, and the key help.
#include <QString>
#include <cstdint>

// Zoom buttons 8..11 ("最小線圖", "縮小線圖", "放大線圖", "最大線圖"): the
// bars shown afterwards, between 20 and maxBars.
int16_t zoomedBars(int button, int16_t barsShown, int16_t maxBars);

// Numeric-pad *: day, week, month, then day again.
int16_t nextPeriod(int16_t period);
// Left click, Shift: panels 1..11 in turn (12 only through its menu item).
int16_t nextPanel(int16_t panelType);

// Autoplay: the play interval in seconds as it is used (below 0.1 counts as
// 2 s) and the 100 ms ticks each stock stays, at least 1.
float playInterval(float seconds);
int ticksPerStep(float seconds);

// The help box "操作說明".
QString chartHelpText();
