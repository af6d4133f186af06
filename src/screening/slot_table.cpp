/*
 * Builds, once, a table of Reads flags for each slot from declarations that list the slot ranges
 * reading each input, then answers queries from it. slotReads and slotBlock look up single slots.
 * seriesNeeds folds the flags of the chosen slots into the series one search must compute.
 * switchedOffReads lists chosen slots that read a series whose period setting is below 1.
 * maCountOf supplies the number of price lines in use, which limits what PriceLinesInUse covers.
 */
#include "screening/slot_table.h"

#include "screening/condition_blocks.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace screening {

namespace {

// Inclusive ranges of slots.
using Ranges = std::initializer_list<std::pair<int, int>>;

// One Reads flag and the inclusive slot ranges that read it; a slot may appear in several
// declarations, e.g. slot 19 under both PriceLine1 and PriceLine2.
struct Declaration {
    uint32_t reads;
    Ranges members;
};

// The slots behind each series and each other input.
const Declaration kDeclarations[] = {
    {PriceLine1, {{12, 13}, {16, 16}, {19, 19}, {141, 142}, {152, 152}, {158, 158}, {210, 210}, {216, 216},
                  {230, 230}, {235, 235}}},
    {PriceLine2, {{14, 17}, {19, 20}, {153, 153}, {159, 159}, {211, 211}, {217, 217}, {230, 231}, {235, 236}}},
    {PriceLine3, {{17, 18}, {20, 21}, {99, 99}, {101, 101}, {141, 142}, {154, 154}, {160, 160}, {212, 212}, {218, 218},
                  {231, 232}, {236, 237}}},
    {PriceLine4, {{18, 18}, {21, 21}, {88, 88}, {90, 90}, {100, 100}, {102, 102}, {155, 155}, {161, 161}, {213, 213},
                  {219, 219}, {232, 233}, {237, 238}}},
    {PriceLine5, {{88, 91}, {156, 156}, {162, 162}, {214, 214}, {220, 220}, {233, 234}, {238, 239}}},
    {PriceLine6, {{89, 89}, {91, 91}, {157, 157}, {163, 163}, {215, 215}, {221, 221}, {234, 234}, {239, 239}}},
    {PriceLinesInUse, {{94, 94}}},
    {VolumeLine1, {{26, 27}, {30, 31}, {222, 222}, {226, 226}}},
    {VolumeLine2, {{30, 31}, {103, 104}, {223, 223}, {227, 227}}},
    {VolumeLine3, {{103, 104}, {224, 224}, {228, 228}}},
    {VolumeLine4, {{225, 225}, {229, 229}}},
    {Rsi1, {{47, 50}, {70, 71}, {196, 199}}},
    {Rsi2, {{49, 50}, {70, 71}, {166, 167}, {196, 197}, {200, 201}}},
    {Kd, {{51, 54}, {66, 69}, {105, 110}, {202, 205}, {244, 247}}},
    {Bias1, {{55, 58}}},
    {Bias2, {{57, 58}}},
    {Macd, {{111, 120}, {192, 195}, {206, 209}}},
    {Dmi, {{123, 140}}},
    {ChipFields, {{33, 46}, {62, 65}}},
    {ChipDays, {{33, 46}}},
    {PriceDays, {{60, 61}}},
    {BarCountP, {{82, 87}, {92, 93}, {95, 96}, {168, 189}, {192, 195}}},
};

// ORs each declaration's flag into every slot of its ranges, so slot 141 ends with PriceLine1 |
// PriceLine3; index 0 and undeclared slots stay 0. Every range must lie within 1..kSlotCount,
// since indexing is unchecked.
std::array<uint32_t, kSlotCount + 1> buildReads() {
    std::array<uint32_t, kSlotCount + 1> t{};
    for (const Declaration& d : kDeclarations)
        for (auto [lo, hi] : d.members)
            for (int s = lo; s <= hi; ++s)
                t[size_t(s)] |= d.reads;
    return t;
}

const std::array<uint32_t, kSlotCount + 1>& readsTable() {
    // Function-local static: built on first use, with initialization guarded by the language
    // against concurrent first calls.
    static const auto t = buildReads();
    return t;
}

} // namespace

// Slots outside 1..kSlotCount read nothing, so callers may pass any int.
uint32_t slotReads(int slot) { return slot >= 1 && slot <= kSlotCount ? readsTable()[size_t(slot)] : 0; }

ConditionBlock slotBlock(int slot) {
    // The two sample-day slots have no block even though the block table has an entry at their
    // index.
    if (slot < 1 || slot > kSlotCount || slot == kChipDaysSlot || slot == kPriceDaysSlot)
        return nullptr;
    return conditionBlocks()[size_t(slot)];
}

// Index 0 of rsi and bias is unused and is not consulted.
bool SeriesNeeds::any() const {
    for (bool b : ma)
        if (b)
            return true;
    return rsi[1] || rsi[2] || kd || bias[1] || bias[2] || macd || dmi;
}

int maCountOf(const PeriodSettings& s) {
    for (int k = 6; k >= 1; --k)
        if (s.priceLine(k) >= 1)
            return k;
    return 0;
}

SeriesNeeds seriesNeeds(const SlotSet& chosen, int maCount) {
    SeriesNeeds n;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (!chosen[size_t(slot)])
            continue;
        const uint32_t r = slotReads(slot);
        for (int k = 1; k <= 6; ++k)
            if ((r & priceLine(k)) || (r & PriceLinesInUse))
                n.ma[size_t(k)] = true;
        for (int k = 1; k <= 4; ++k)
            if (r & volumeLine(k))
                n.ma[size_t(6 + k)] = true;
        n.rsi[1] |= bool(r & Rsi1);
        n.rsi[2] |= bool(r & Rsi2);
        n.kd |= bool(r & Kd);
        n.bias[1] |= bool(r & Bias1);
        n.bias[2] |= bool(r & Bias2);
        n.macd |= bool(r & Macd);
        n.dmi |= bool(r & Dmi);
    }
    // Lines beyond those in use are never computed.
    for (int k = 3; k <= 6; ++k)
        if (maCount < k)
            n.ma[size_t(k)] = false;
    return n;
}

std::vector<SwitchedOff> switchedOffReads(const SlotSet& chosen, const PeriodSettings& s) {
    std::vector<SwitchedOff> out;
    const int maCount = maCountOf(s);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (!chosen[size_t(slot)])
            continue;
        const uint32_t r = slotReads(slot);
        QStringList off;
        for (int k = 1; k <= 6; ++k) {
            const bool reads = (r & priceLine(k)) || ((r & PriceLinesInUse) && k <= maCount);
            if (reads && s.priceLine(k) < 1)
                off << QStringLiteral("MA%1").arg(k);
        }
        for (int k = 1; k <= 4; ++k)
            if ((r & volumeLine(k)) && s.volumeLine(k) < 1)
                off << QStringLiteral("MAQ%1").arg(k);
        for (int i = 1; i <= 2; ++i)
            if ((r & (i == 1 ? Rsi1 : Rsi2)) && s.rsiPeriod(i) < 1)
                off << QStringLiteral("RSI%1").arg(i);
        if ((r & Kd) && s.kdPeriod() < 1)
            off << QStringLiteral("KD");
        for (int i = 1; i <= 2; ++i)
            if ((r & (i == 1 ? Bias1 : Bias2)) && s.biasPeriod(i) < 1)
                off << QStringLiteral("BIAS%1").arg(i);
        // MACD needs all three periods; any one below 1 reports it once.
        if ((r & Macd) && (s.macdFast() < 1 || s.macdSlow() < 1 || s.macdSignal() < 1))
            off << QStringLiteral("MACD");
        if ((r & Dmi) && s.dmiPeriod() < 1)
            off << QStringLiteral("DMI");
        // Slots with nothing switched off are left out, so the result holds only warned slots in
        // ascending order.
        if (!off.isEmpty())
            out.push_back({slot, off});
    }
    return out;
}

} // namespace screening
