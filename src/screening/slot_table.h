#pragma once
// The slots of the screening engine: which block tests each slot and what
// each slot reads. The series the engine computes, the warnings about
// switched-off settings and the checks of typed bar counts all derive from
// these declarations.
#include "screening/screening_context.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace screening {

// What a slot reads besides the bars, the stock's record and its own values.
enum Reads : uint32_t {
    PriceLine1 = 1u << 0, // price moving-average lines 1..6: PriceLine1 << (k - 1)
    PriceLine2 = 1u << 1,
    PriceLine3 = 1u << 2,
    PriceLine4 = 1u << 3,
    PriceLine5 = 1u << 4,
    PriceLine6 = 1u << 5,
    VolumeLine1 = 1u << 6, // volume moving-average lines 1..4: VolumeLine1 << (k - 1)
    VolumeLine2 = 1u << 7,
    VolumeLine3 = 1u << 8,
    VolumeLine4 = 1u << 9,
    Rsi1 = 1u << 10,
    Rsi2 = 1u << 11,
    Kd = 1u << 12,
    Bias1 = 1u << 13,
    Bias2 = 1u << 14,
    Macd = 1u << 15,
    Dmi = 1u << 16,
    PriceLinesInUse = 1u << 17, // the price lines 1..MaCount, whichever are in use
    ChipFields = 1u << 18,      // margin, short and foreign fields at r + chipShift
    ChipDays = 1u << 19,        // W, the value of slot 32
    PriceDays = 1u << 20,       // M, the value of slot 59
    BarCountP = 1u << 21,       // P is a number of bars
};

constexpr uint32_t priceLine(int k) { return PriceLine1 << (k - 1); }
constexpr uint32_t volumeLine(int k) { return VolumeLine1 << (k - 1); }

// The declaration of a slot; 0 for the two sample-day slots and outside 1..247.
uint32_t slotReads(int slot);

// The block of a slot; nullptr for a slot without one (32, 59, outside 1..247).
ConditionBlock slotBlock(int slot);

// Chosen slots, indexed 1..247 (element 0 unused).
using SlotSet = std::array<bool, kSlotCount + 1>;

// The series one search computes: a group is computed only when a chosen
// slot reads it. Price lines 3..6 count only when that many lines are in use.
struct SeriesNeeds {
    std::array<bool, 11> ma{};  // 1..6 price lines, 7..10 volume lines 1..4
    std::array<bool, 3> rsi{};  // 1, 2
    bool kd = false;
    std::array<bool, 3> bias{}; // 1, 2
    bool macd = false;
    bool dmi = false;
    bool any() const;
};
SeriesNeeds seriesNeeds(const SlotSet& chosen, int maCount);

// 1 + the highest of price lines 1..6 whose period is at least 1; 0 when none is.
int maCountOf(const PeriodSettings& s);

// Chosen slots that read a series whose period setting is below 1, each with
// the settings concerned ("MA3", "RSI2", ...). Slots that read the price
// lines in use only count the lines up to maCount.
struct SwitchedOff {
    int slot = 0;
    QStringList settings;
};
std::vector<SwitchedOff> switchedOffReads(const SlotSet& chosen, const PeriodSettings& s);

} // namespace screening
