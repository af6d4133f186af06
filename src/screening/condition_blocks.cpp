#include "screening/condition_blocks.h"

namespace screening {

namespace {

// Until a slot has its own test, it lets every stock through.
Outcome passAll(const BlockContext&) { return Outcome::Pass; }

std::array<ConditionBlock, kSlotCount + 1> buildBlocks() {
    std::array<ConditionBlock, kSlotCount + 1> t{};
    for (int s = 1; s <= kSlotCount; ++s)
        if (s != kChipDaysSlot && s != kPriceDaysSlot)
            t[size_t(s)] = passAll;
    return t;
}

} // namespace

const std::array<ConditionBlock, kSlotCount + 1>& conditionBlocks() {
    static const auto t = buildBlocks();
    return t;
}

} // namespace screening
