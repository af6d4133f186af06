#pragma once
// Snapping a price to the exchange's tick, and a stock's newest daily bar.
#include "core/records.h"
#include <QString>

// The price snapped to a tick of its band, worked on the price's decimal text.
float RoundToTick(float price);

// The newest bar of the stock's daily bar file, read without showing
// anything: a missing or unreadable file gives an all-zero bar and the
// message GetOver shows for it (problem empty when there is none).
struct NewestBar {
    BarRecord bar;
    QString problem;
    int problemStyle = 0; // icon of the message box
};
NewestBar readNewestDailyBar(const QString& code);

// The newest bar of the stock's daily bar file; zeros after a reported failure.
BarRecord GetOver(const QString& code);
