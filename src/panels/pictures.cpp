#include "panels/pictures.h"

// Stand-ins: the pictures stay as SetPic2 left them (frame only).
void DrawMarginPic(int16_t) {}
void DrawForeignHoldPic(int16_t) {}
void DrawRsiPic(int16_t) {}
void DrawKdPic(int16_t, int16_t) {}
void DrawBiasPic(int16_t) {}
void DrawMacdPic(int16_t) {}
void DrawWilliamsPic(int16_t) {}
void DrawDayTradePic(int16_t) {}
void DrawTurnoverPic(int16_t) {}
void DrawMtmPic(int16_t) {}
void DrawOscPic(int16_t) {}
void DrawForeignNetPic(int16_t) {}
void DrawDealerNetPic(int16_t) {}
void DrawTrustNetPic(int16_t) {}
void DrawInstNetPic(int16_t) {}
void DrawDmiPic(int16_t) {}
void DrawVrPic(int16_t) {}
void DrawMidPricePic(int16_t) {}
