#pragma once
// Snapping a price to the exchange's tick, and a stock's newest daily bar.
#include "core/records.h"
#include <QString>
#include <cstdint>

// The exchange's price bands: up to and including `top` (hundredths of a
// dollar) prices move by `tick` hundredths. The last band has no top.
struct TickBand {
    int64_t top;
    int32_t tick;
};
inline constexpr TickBand kTickBands[6] = {{999, 1},     {4999, 5},     {9999, 10},
                                           {49999, 50}, {99999, 100}, {INT64_MAX, 500}};
// The band (0..5) of a price in dollars.
int tickBandOf(float price);
// The tick of a price given in hundredths.
int32_t tickOf(int64_t hundredths);

// The price snapped to a tick of its band, worked on the price's decimal text.
float RoundToTick(float price);

// The day's price limits from the previous close: the limit-up price is
// 110 % of it rounded down to its tick, the limit-down price 90 % rounded up
// to its tick. Both in hundredths; zero for a close that is not positive.
struct PriceLimits {
    int64_t up = 0, down = 0;
};
PriceLimits priceLimits(float previousClose);

// The newest bar of the stock's daily bar file, read without showing
// anything: a missing or unreadable file gives an all-zero bar and the
// message the window shows for it under "GetOver" (problem empty when there
// is none).
struct NewestBar {
    BarRecord bar;
    QString problem;
    int problemStyle = 0; // icon of the message box
};
NewestBar readNewestDailyBar(const QString& code);
