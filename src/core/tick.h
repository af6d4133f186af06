#pragma once
// Snapping a price to the exchange's tick, and a stock's newest daily bar.
#include "core/records.h"
#include <QString>

// The price snapped to a tick of its band, worked on the price's decimal text.
float RoundToTick(float price);

// The newest bar of the stock's daily bar file; zeros after a reported failure.
BarRecord GetOver(const QString& code);
