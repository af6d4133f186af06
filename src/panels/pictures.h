#pragma once
// The nineteen indicator pictures under the chart. Each computes its
// indicator over the loaded bars and paints it into Form2.Pic(slot).
#include <cstdint>

void DrawMarginPic(int16_t slot);
void DrawForeignHoldPic(int16_t slot);
void DrawRsiPic(int16_t slot);
void DrawKdPic(int16_t slot, int16_t n);
void DrawBiasPic(int16_t slot);
void DrawMacdPic(int16_t slot);
void DrawWilliamsPic(int16_t slot);
void DrawDayTradePic(int16_t slot);
void DrawTurnoverPic(int16_t slot);
void DrawMtmPic(int16_t slot);
void DrawOscPic(int16_t slot);
// Also fills gInstSeries and gInstExtremes and sets the range record's
// ForeignHold to 0; runs before the three pictures below.
void DrawForeignNetPic(int16_t slot);
void DrawDealerNetPic(int16_t slot);
void DrawTrustNetPic(int16_t slot);
void DrawInstNetPic(int16_t slot);
void DrawDmiPic(int16_t slot);
void DrawVrPic(int16_t slot);
void DrawMidPricePic(int16_t slot);
