#pragma once
// The twelve kinds of the switchable bottom panel (gPanelType 1..12). Each
// writes its work series gIndVal(8..12), sets gPanelText(1..5) and draws in
// the band under the volume area.
void DrawMarginPanel();
void DrawForeignHoldPanel();
void DrawRSIPanel();
void DrawKDPanel();
void DrawBiasPanel();
void DrawMACDPanel();
void DrawWilliamsPanel();
void DrawDayTradePanel();
void DrawTurnoverPanel();
void DrawMTMPanel();
void DrawOSCPanel();
void DrawVolumeTradesPanel();
