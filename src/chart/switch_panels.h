#pragma once
// The twelve kinds of the switchable bottom panel (gPanelType 1..12). Each
// writes its work series gIndVal(8..12), sets gPanelText(1..5) and draws in
// the band under the volume area.
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "runtime/ui/graphics.h"

// Scale tops of the kinds that grow from zero, for their largest value on
// screen: balances (1000 below 1000 lots), the short/margin ratio, turnover
// (2.5 % at least) and lots per trade (5 at least).
double marginScaleTop(double largest);
double ratioScaleTop(double largest);
double turnoverScaleTop(double largest);
double lotsScaleTop(double largest);

using PanelPainter = void (*)(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);

void DrawMarginPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawForeignHoldPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawRSIPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawKDPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawBiasPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawMACDPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawWilliamsPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawDayTradePanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawTurnoverPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawMTMPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawOSCPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
void DrawVolumeTradesPanel(rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f);
