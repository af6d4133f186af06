#include "chart/switch_panels.h"

// Stand-ins: the panel kinds draw nothing yet.
void DrawMarginPanel() {}
void DrawForeignHoldPanel() {}
void DrawRSIPanel() {}
void DrawKDPanel() {}
void DrawBiasPanel() {}
void DrawMACDPanel() {}
void DrawWilliamsPanel() {}
void DrawDayTradePanel() {}
void DrawTurnoverPanel() {}
void DrawMTMPanel() {}
void DrawOSCPanel() {}
void DrawVolumeTradesPanel() {}
