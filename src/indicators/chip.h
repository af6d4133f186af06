#pragma once
// Chip-data and trading-activity series of the switchable panel: margin
// usage, the short/margin ratio, the change of foreign holding, the
// day-trade share, turnover and lots per trade. A bar whose divisor is 0
// reads 0, so the readout shows 0.00 rather than nothing; a bar whose
// figure is not sound (core/sound_figures.h) has no value.
#include "indicators/series.h"

namespace ind {

// Short and margin balances as a per cent of the margin ceiling
// (`marginBase` = ceiling / 100); 0 for every bar when there is no ceiling.
struct MarginUsage {
    Series shortUsage, marginUsage;
};
MarginUsage marginUsage(BarSpan bars, float marginBase);

// ShortBal * 100 / MarginBal; 0 without a margin balance.
Series shortMarginRatio(BarSpan bars);

// ForeignHold less that of the bar before; bar 1 counts from 0, so its
// change is its whole holding.
Series foreignHoldChange(BarSpan bars);

// DayTradeVol * 100 / Volume; 0 on a bar without volume.
Series dayTradeShare(BarSpan bars);

// Volume / `turnoverBase` (capital * 100): the turnover in per cent. No
// value anywhere for a stock without capital.
Series turnover(BarSpan bars, float turnoverBase);

// Volume / Trades; 0 on a bar without trades. The market index keeps its
// volume in other units: its figure is 100 times larger.
Series lotsPerTrade(BarSpan bars, bool marketIndex);

} // namespace ind
