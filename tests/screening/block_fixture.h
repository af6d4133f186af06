#pragma once
// A small stock for testing one condition block: a few bars, the stock's
// record, series values put in directly and the settings row. run() passes
// the typed values through the condition table's scaling, so every test is
// stated on what the user types.
#include "screening/condition_table.h"
#include "screening/slot_table.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <ostream>

namespace screening {

inline const char* outcomeName(Outcome o) {
    switch (o) {
    case Outcome::Pass: return "Pass";
    case Outcome::Fail: return "Fail";
    case Outcome::NotEvaluable: return "NotEvaluable";
    }
    return "?";
}
inline std::ostream& operator<<(std::ostream& os, Outcome o) { return os << outcomeName(o); }

struct BlockFixture {
    std::array<BarRecord, kBufferBars + 1> bars{}; // 1..n; 0 is no bar
    int n = 0;
    int r = 0; // the reference bar; 0: the newest
    StockInfoRecord info;
    ScreenValues values;
    PeriodSettings settings;
    float chipDays = 0;  // W as typed on the slot-32 line
    float priceDays = 0; // M as typed on the slot-59 line
    int chipShift = 0;
    int prevDayOnly = 0;
    std::optional<int> maCount; // default: from the settings

    BlockFixture() {
        settings.ma = {5, 10, 20, 60, 0, 0, 5, 20, 0, 0};
        settings.osc = {6, 12, 9, 6, 12, 9};
        settings.macd = {12, 26, 9};
        settings.mom = {10, 10, 10, 10, 14, 26, 0};
    }

    // Appends a bar: open, high and low at the close, volume 100.
    BarRecord& add(float close, float volume = 100) {
        BarRecord& b = bars[size_t(++n)];
        b = BarRecord{};
        b.Close = b.Open = b.High = b.Low = close;
        b.Volume = volume;
        return b;
    }
    BlockFixture& closes(std::initializer_list<float> cs) {
        for (float c : cs)
            add(c);
        return *this;
    }
    // Appends `count` bars at one close.
    BlockFixture& flat(int count, float close = 10) {
        for (int i = 0; i < count; ++i)
            add(close);
        return *this;
    }
    BarRecord& bar(int i) { return bars[size_t(i)]; }
    int ref() const { return r ? r : n; }
    BarRecord& refBar() { return bars[size_t(ref())]; }

    BlockContext context(int slot, float typed1, float typed2) const {
        ConditionTable t;
        t.selected[size_t(slot)] = true;
        t.typed1[size_t(slot)] = typed1;
        t.typed2[size_t(slot)] = typed2;
        t.chipDays = chipDays;
        t.priceDays = priceDays;
        const SearchValues s = scaledForSearch(t);
        BlockContext c;
        c.r = ref();
        c.bars = bars.data();
        c.n = n;
        c.span = ind::checkedSpan(bars.data(), ref(), ind::kScreenSpanFigures);
        c.info = &info;
        c.v = &values;
        c.settings = &settings;
        c.P = s.p[size_t(slot)];
        c.Q = s.q[size_t(slot)];
        c.W = s.w;
        c.M = s.m;
        c.d = prevDayOnly;
        c.chipShift = chipShift;
        c.maCount = maCount ? *maCount : maCountOf(settings);
        return c;
    }
    // The answer of the program's block of the slot.
    Outcome run(int slot, float typed1 = 0, float typed2 = 0) const {
        const ConditionBlock block = slotBlock(slot);
        if (!block) {
            ADD_FAILURE() << "slot " << slot << " has no block";
            return Outcome::NotEvaluable;
        }
        return block(context(slot, typed1, typed2));
    }
};

// One row of a block table: the slot, how its stock is built, what the user
// typed, and the answer worked out by hand.
struct BlockCase {
    int slot;
    void (*build)(BlockFixture&);
    float typed1;
    float typed2;
    Outcome expected;
    const char* note;
};

// Short names for the rows of block tables.
namespace block_rows {
inline constexpr Outcome Pass = Outcome::Pass;
inline constexpr Outcome Fail = Outcome::Fail;
inline constexpr Outcome NotEvaluable = Outcome::NotEvaluable;
using F = BlockFixture;
} // namespace block_rows

// Runs every row; a failing row names its slot and note.
inline void runBlockCases(std::initializer_list<BlockCase> cases) {
    for (const BlockCase& k : cases) {
        BlockFixture f;
        k.build(f);
        EXPECT_EQ(f.run(k.slot, k.typed1, k.typed2), k.expected) << "slot " << k.slot << ": " << k.note;
    }
}

} // namespace screening
