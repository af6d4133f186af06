#include "chart/switch_panels.h"

// Stand-ins: the panel kinds draw nothing yet.
void DrawMarginPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawForeignHoldPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawRSIPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawKDPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawBiasPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawMACDPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawWilliamsPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawDayTradePanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawTurnoverPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawMTMPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawOSCPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
void DrawVolumeTradesPanel(rt::TwipsCanvas&, const ChartData&, const ChartFrame&) {}
