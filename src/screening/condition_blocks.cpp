#include "screening/condition_blocks.h"

namespace screening {

namespace {

// Until a slot has its own test, it lets every stock through.
Outcome passAll(const BlockContext&) { return Outcome::Pass; }

BlockTable buildBlocks() {
    BlockTable t{};
    for (int s = 1; s <= kSlotCount; ++s)
        if (s != kChipDaysSlot && s != kPriceDaysSlot)
            t[size_t(s)] = passAll;
    addBlocks1To81(t);
    addBlocks82To167(t);
    addBlocks168To189(t);
    return t;
}

} // namespace

const BlockTable& conditionBlocks() {
    static const auto t = buildBlocks();
    return t;
}

} // namespace screening
