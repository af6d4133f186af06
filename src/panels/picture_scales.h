#pragma once
// Scale tops and value labels of the indicator pictures: plain functions of
// the values on screen, so that each rounding rule can be checked alone.
// Labels run from the top rule down.
#include <QStringList>
#include <cstdint>

namespace pic {

// Labels of a scale symmetric around zero with top m: m - i * 2 * (m / 5)
// for i = 0..5, "0.0" after one blank for the three upper ones (where the
// lower ones carry their minus sign).
QStringList signedLabels(float m);

// Labels of a fixed scale: top - i * step for i = 0..count-1 in the
// toolkit's print form of a number (" 100", "-25", " .5").
QStringList numericLabels(double top, double step, int count);

// The volume ratio's range labels, " ####0.0".
QStringList rangeLabels(float top, float step);

// Margin and short: the common bar scale's top for the larger of the
// highest balances (whole units): 500 up to 499, then the next multiple of
// 500 at least 249 above it.
int32_t marginTop(int32_t largest);
// Top of the short/margin ratio's scale: a multiple of 5 above the largest
// ratio (0 gives 5).
int32_t ratioTop(float largest);

// Foreign holding: the scale from the lowest non-zero holding to the
// highest, with a floor of 10..50 for small holdings and at least 4 units of
// span; step is a quarter of the span (four rows of labels).
struct HoldScale {
    float high = 0, low = 0, step = 0;
};
HoldScale foreignHoldScale(float highest, float lowestNonZero);

// Day trade: the scale top above the largest volume.
float dayTradeTop(float largestVolume);

// Turnover in per cent: top and row step for the largest rate.
struct TurnoverScale {
    float top = 0, step = 0;
};
TurnoverScale turnoverScale(float largestRate);

// Net buying: the top for the largest whole-unit magnitude on screen; up
// to `small` (15 for one institution, 25 for the three) the next multiple
// of `small`, above it the next multiple of 50.
int32_t netBuyTop(int32_t largest, int32_t small);
// Their labels F, F - D, F - 2D and the negatives, D = Round(2F / 5),
// formatted "#" (one blank before the three upper ones).
QStringList netBuyLabels(int32_t top);

// DMI: 50 unless the largest value is above it, then the next multiple of
// 10 above it; labels top - i * (Round(top) \ 5).
float dmiTop(float largest);
QStringList dmiLabels(float top);

// Mid price: a largest deviation above 5 goes up to the next multiple of
// 10; up to 5 it is used as it is. Labels chained by 2/5 of the top.
float midTop(float largest);
QStringList midLabels(float top);

} // namespace pic
