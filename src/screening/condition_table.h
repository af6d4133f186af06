#pragma once
// The chosen conditions of a search and their values. A condition line is
// the three-digit slot number, the condition's wording, the full-width colon
// "：" and a value part of one value or two separated by ",".
#include "screening/slot_table.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace screening {

// The slot a line stands for: the leading number of its first three
// characters, rounded half to even; 0 when they hold none.
int lineSlot(const QString& line);

// The text after the line's first "：" up to a second one, outer blanks
// removed; nothing when the line has no "：".
std::optional<QString> lineValuePart(const QString& line);

// The values as the user typed them. They outlive a search: a chosen line
// without "：" keeps the values an earlier search read for its slot.
struct ConditionTable {
    SlotSet selected{};
    std::array<float, kSlotCount + 1> typed1{}; // first value of each slot
    std::array<float, kSlotCount + 1> typed2{}; // second value, slots 168..183 only
    float chipDays = 0;  // W: the value of the slot-32 line
    float priceDays = 0; // M: the value of the slot-59 line

    // Marks the slots of the chosen lines (and only those) and reads their
    // values. Lines whose slot is outside 1..247 are passed over; the search
    // refuses them before it fills the table (refusedLines).
    void fill(const QStringList& chosen);
    // Reads W and M from the lines numbered 32 and 59 of the available list
    // (found by their own number); a line without "：" or with a number
    // beyond double, or a list without such a line, leaves the value as it was.
    void readSampleDays(const QStringList& available);
};

// The chosen lines a search cannot run: a slot outside 1..247 or one
// without a block (the two sample-day slots).
QStringList refusedLines(const QStringList& chosen);

// A line whose value part the search cannot take as typed: text that is no
// number ("abc", "5,x"), a number beyond single precision, or a second value
// on a condition that takes one ("1,2"). Read as they stand they would
// silently become 0, infinity or the first value alone.
struct ValueProblem {
    QString line;
    QString rule; // what the condition takes, or the limit passed, for the message
};
std::vector<ValueProblem> valueProblems(const QStringList& lines);

// The values one search works with: a copy of the table with the stored
// scaling applied (percentages as fractions, turnover percentages times
// 100). The table itself never changes by a search.
struct SearchValues {
    SlotSet selected{};
    std::array<float, kSlotCount + 1> p{};
    std::array<float, kSlotCount + 1> q{};
    float w = 0, m = 0;
};
SearchValues scaledForSearch(const ConditionTable& t);

// The factor a slot's first value is stored with (0.01, 100 or 1).
float firstValueScale(int slot);

} // namespace screening
