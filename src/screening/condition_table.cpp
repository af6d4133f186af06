/*
 * Reads condition lines by slot number and value part and turns them into search input. lineSlot
 * and lineValuePart are the shared parsers used by fill, valueProblems, readSampleDays and
 * refusedLines. The chosen lines are screened by refusedLines and valueProblems, then read into
 * ConditionTable by fill. readSampleDays adds W and M from the available list. scaledForSearch
 * then copies the table into SearchValues, applying firstValueScale to each first value and a
 * divide-by-100 to some second values.
 */
#include "screening/condition_table.h"

#include "runtime/error.h"
#include "runtime/number.h"

#include <cmath>

namespace screening {

namespace {

const QChar kColon(0xFF1A); // "："

bool inRange(int slot, int lo, int hi) { return slot >= lo && slot <= hi; }

// These sixteen slots are the only ones whose second value is read into typed2 and copied into q.
bool takesSecondValue(int slot) { return inRange(slot, 168, 183); }

} // namespace

int lineSlot(const QString& line) {
    const double v = rt::roundHalfEven(rt::Val(QStringView(line).left(3)));
    // A number outside 1..999, including 0 or a negative, yields 0, which every caller treats as
    // no slot.
    return v >= 1 && v <= 999 ? int(v) : 0;
}

std::optional<QString> lineValuePart(const QString& line) {
    const int first = line.indexOf(kColon);
    if (first < 0)
        return std::nullopt;
    const int second = line.indexOf(kColon, first + 1);
    // For example, "005 X：3,4：note" gives "3,4".
    const QString part = second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
    return part.trimmed();
}

void ConditionTable::fill(const QStringList& chosen) {
    // Only the marks are cleared; typed1 and typed2 keep whatever they held for slots this call
    // does not write.
    selected.fill(false);
    for (const QString& line : chosen) {
        const int k = lineSlot(line);
        if (k < 1 || k > kSlotCount)
            continue;
        selected[size_t(k)] = true;
        const auto part = lineValuePart(line);
        if (!part)
            continue;
        // Only the first comma splits the value part. On a one-value slot, fill ignores the text
        // after it.
        const int comma = part->indexOf(QLatin1Char(','));
        typed1[size_t(k)] = float(rt::Val(comma < 0 ? QStringView(*part) : QStringView(*part).left(comma)));
        if (comma >= 0 && takesSecondValue(k))
            typed2[size_t(k)] = float(rt::Val(QStringView(*part).mid(comma + 1)));
    }
}

std::vector<ValueProblem> valueProblems(const QStringList& lines) {
    enum Kind { Sound, NoNumber, TooLarge };
    auto kind = [](QStringView text) {
        if (!rt::isNumeric(text))
            return NoNumber;
        try {
            return std::isfinite(float(rt::Val(text))) ? Sound : TooLarge;
        } catch (const rt::Failure&) {
            return TooLarge; // beyond double
        }
    };
    std::vector<ValueProblem> out;
    for (const QString& line : lines) {
        const int k = lineSlot(line);
        const auto part = lineValuePart(line);
        if (k < 1 || k > kSlotCount || !part)
            continue;
        const int comma = part->indexOf(QLatin1Char(','));
        const bool two = takesSecondValue(k);
        const Kind first = kind(comma < 0 ? QStringView(*part) : QStringView(*part).left(comma));
        // With no comma the second value counts as sound. A comma on a one-value slot counts as
        // NoNumber, so the extra value is reported.
        const Kind second = comma < 0 ? Sound : two ? kind(QStringView(*part).mid(comma + 1)) : NoNumber;
        if (first == Sound && second == Sound)
            continue;
        QString rule = two ? QStringLiteral("須填一個數字，或以逗號分隔的兩個數字") : QStringLiteral("須填一個數字");
        // When neither part is NoNumber, a TooLarge part is what failed. For example, "1e39" gets
        // the size rule, while "5,x" on slot 168 or "1,2" on slot 5 gets the wording rule.
        if (first != NoNumber && second != NoNumber)
            rule = QStringLiteral("數字太大 (單精度最多約 3.4E+38)");
        out.push_back({line, rule});
    }
    return out;
}

void ConditionTable::readSampleDays(const QStringList& available) {
    for (const QString& line : available) {
        const int k = lineSlot(line);
        // If several lines carry the same sample-day slot, the last one read wins.
        if (k != kChipDaysSlot && k != kPriceDaysSlot)
            continue;
        const int colon = line.indexOf(kColon);
        if (colon < 0)
            continue;
        double v = 0;
        try {
            // Unlike lineValuePart, this reads everything after the first colon and does not stop
            // at a second one.
            v = rt::Val(QStringView(line).mid(colon + 1));
        } catch (const rt::Failure&) {
            continue; // beyond double: the search refuses the line where it is used
        }
        (k == kChipDaysSlot ? chipDays : priceDays) = float(v);
    }
}

QStringList refusedLines(const QStringList& chosen) {
    QStringList out;
    for (const QString& line : chosen)
        if (!slotBlock(lineSlot(line)))
            out << line;
    return out;
}

float firstValueScale(int slot) {
    // The slot ranges are inclusive; for example, {143, 150} covers eight slots.
    static const std::pair<int, int> hundredths[] = {{5, 11},   {24, 27},   {37, 40},   {45, 46},
                                                     {55, 56},  {94, 94},   {97, 98},   {109, 110},
                                                     {121, 122}, {143, 150}, {190, 191}};
    for (auto [lo, hi] : hundredths)
        if (inRange(slot, lo, hi))
            return 0.01f;
    if (inRange(slot, 28, 29))
        return 100.0f;
    return 1.0f;
}

SearchValues scaledForSearch(const ConditionTable& t) {
    SearchValues s;
    s.selected = t.selected;
    // Index 0 of each array is never written.
    for (int k = 1; k <= kSlotCount; ++k) {
        const float f = firstValueScale(k);
        // A percentage divided by 100 as the single it is kept in.
        s.p[size_t(k)] = f == 0.01f ? t.typed1[size_t(k)] / 100.0f : t.typed1[size_t(k)] * f;
        if (takesSecondValue(k))
            s.q[size_t(k)] = inRange(k, 168, 177) ? t.typed2[size_t(k)] / 100.0f : t.typed2[size_t(k)];
    }
    // W and M are copied without any scaling.
    s.w = t.chipDays;
    s.m = t.priceDays;
    return s;
}

} // namespace screening
