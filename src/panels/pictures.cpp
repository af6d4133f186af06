#include "panels/pictures.h"

#include <cstring>

double gInstSeries[5][gMaxBars + 1] = {};
double gInstExtremes[5][2] = {};

void clearInstSeries() {
    std::memset(gInstSeries, 0, sizeof gInstSeries);
    std::memset(gInstExtremes, 0, sizeof gInstExtremes);
}

// Stand-ins: the pictures stay as SetPic2 left them (frame only).
void DrawMarginPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawForeignHoldPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawRsiPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawKdPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t, int16_t) {}
void DrawBiasPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawMacdPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawWilliamsPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawDayTradePic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawTurnoverPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawMtmPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawOscPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawForeignNetPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawDealerNetPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawTrustNetPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawInstNetPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawDmiPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawVrPic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}
void DrawMidPricePic(rt::TwipsCanvas&, const ChartData&, const ChartFrame&, int16_t) {}

const std::array<PicturePainter, 19>& picturePainters() {
    // The KD painters read their period cell when they run, so the table is
    // the same for every repaint.
    static const std::array<PicturePainter, 19> painters{
        DrawMarginPic,     DrawForeignHoldPic, DrawRsiPic,
        [](rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, int16_t s) {
            DrawKdPic(g, d, f, s, gOscPeriods[d.period][2]);
        },
        DrawBiasPic,       DrawMacdPic,        DrawWilliamsPic,   DrawDayTradePic,
        DrawTurnoverPic,   DrawMtmPic,         DrawOscPic,        DrawForeignNetPic,
        DrawDealerNetPic,  DrawTrustNetPic,    DrawInstNetPic,    DrawDmiPic,
        DrawVrPic,
        [](rt::TwipsCanvas& g, const ChartData& d, const ChartFrame& f, int16_t s) {
            DrawKdPic(g, d, f, s, gOscPeriods[d.period][5]);
        },
        DrawMidPricePic,
    };
    return painters;
}
