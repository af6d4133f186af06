#pragma once
// The nineteen indicator pictures under the chart. Each computes its
// indicator from the chart's data and paints it into its picture (the one
// the panel order assigns, whose number it prints in its title).
#include "chart/chart_data.h"
#include "chart/chart_frame.h"
#include "runtime/ui/graphics.h"

#include <array>
#include <cstdint>
#include <functional>

// Running totals of institutional net buying over the bars on screen (rows
// 1..4: foreign, trust, dealer, the three together) and their minimum (0)
// and maximum (1) per row. Cleared with every load, filled by the foreign
// net-buying picture for the three after it and the readout.
extern double gInstSeries[5][gMaxBars + 1];
extern double gInstExtremes[5][2];
void clearInstSeries();

void DrawMarginPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawForeignHoldPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawRsiPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
// n: the KD period cell (first or second KD picture).
void DrawKdPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot, int16_t n);
void DrawBiasPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawMacdPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawWilliamsPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawDayTradePic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawTurnoverPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawMtmPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawOscPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
// Also fills gInstSeries and gInstExtremes; runs before the three pictures
// below.
void DrawForeignNetPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawDealerNetPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawTrustNetPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawInstNetPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawDmiPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawVrPic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);
void DrawMidPricePic(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot);

// A picture painter and the picture it paints into.
using PicturePainter = std::function<void(rt::TwipsCanvas& pic, const ChartData& d, const ChartFrame& f, int16_t slot)>;
// The painters in their fixed call order (k = 1..19).
const std::array<PicturePainter, 19>& picturePainters();
// The call position of the foreign net-buying picture, which publishes the
// running totals besides painting.
constexpr int kPublishingPicture = 12;
