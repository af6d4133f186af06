#pragma once
// The condition blocks, one per slot (none for 32 and 59).
#include "screening/screening_context.h"

#include <array>

namespace screening {

// Element k is the block of slot k (1..247); element 0 and the two
// sample-day slots are nullptr.
const std::array<ConditionBlock, kSlotCount + 1>& conditionBlocks();

} // namespace screening
