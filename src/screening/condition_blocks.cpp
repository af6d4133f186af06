/*
 * Builds the slot-indexed block table once, on first use, by letting each block file fill its own
 * range.
 */
#include "screening/condition_blocks.h"

namespace screening {

namespace {

BlockTable buildBlocks() {
    BlockTable t{};
    addBlocks1To81(t);
    addBlocks82To167(t);
    addBlocks168To189(t);
    addBlocks190To247(t);
    return t;
}

} // namespace

const BlockTable& conditionBlocks() {
    static const auto t = buildBlocks();
    return t;
}

} // namespace screening
