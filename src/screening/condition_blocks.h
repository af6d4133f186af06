#pragma once
// The condition blocks, one per slot (none for 32 and 59).
#include "screening/screening_context.h"

#include <array>

namespace screening {

using BlockTable = std::array<ConditionBlock, kSlotCount + 1>;

// Element k is the block of slot k (1..247); element 0 and the two
// sample-day slots are nullptr.
const BlockTable& conditionBlocks();

// Each file of blocks puts its slots into the table.
void addBlocks1To81(BlockTable& t);    // capital, prices, lines, volume, chip, RSI, KD, BIAS, gaps
void addBlocks82To167(BlockTable& t);  // runs, upper lines, day trades, KD, MACD, DMI, candles, crossings
void addBlocks168To189(BlockTable& t); // institutional net buying over P bars
void addBlocks190To247(BlockTable& t); // MACD windows, RSI lines, trends, line crossings, inside bars, KD levels

} // namespace screening
