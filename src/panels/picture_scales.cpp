#include "panels/picture_scales.h"
#include "runtime/format.h"
#include "runtime/number.h"

#include <cmath>

namespace pic {

namespace {

// "0.0" with one blank before a value that is not negative.
QStringList prefixed(const float (&v)[6]) {
    QStringList out;
    for (int i = 0; i < 6; ++i)
        out << (i <= 2 ? QStringLiteral(" ") : QString()) + rt::Format(v[i], u"0.0");
    return out;
}

// a \ b on whole numbers, as rt::intDiv, for any figure a bar may carry: a
// price-made value past the 32-bit range (a close of 1e10) still has a
// scale. Both are whole after rounding, so the quotient truncated is exact.
double wholeQuotient(double a, double b) { return std::trunc(rt::roundHalfEven(a) / rt::roundHalfEven(b)); }

} // namespace

QStringList signedLabels(float m) {
    float v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = m - float(i) * 2 * (m / 5);
    return prefixed(v);
}

QStringList numericLabels(double top, double step, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << rt::Str(top - i * step);
    return out;
}

QStringList rangeLabels(float top, float step) {
    QStringList out;
    for (int i = 0; i < 6; ++i)
        out << rt::Format(top - float(i) * step, u" ####0.0");
    return out;
}

int32_t marginTop(int32_t largest) {
    if (largest < 500)
        return 500;
    return rt::toInt32(500 * rt::roundHalfEven((double(largest) + 499) / 500));
}

int32_t ratioTop(float largest) { return rt::intDiv(rt::roundHalfEven(double(largest) + 4.99), 5) * 5; }

HoldScale foreignHoldScale(float high, float low) {
    if (high < 50) {
        high = 50;
        low = 10;
    }
    if (low == high)
        low = high / 5;
    if (high - low < 4)
        low = high - 4;
    return {high, low, (high - low) / 4};
}

float dayTradeTop(float v) {
    if (v > 1500)
        return float((rt::roundHalfEven(double(v) / 1000) + 1) * 1000);
    return float(rt::roundHalfEven((double(v) - 1) / 50) * 50 + 50);
}

TurnoverScale turnoverScale(float r) {
    if (r <= 2.5f)
        return {2.5f, 0.5f};
    const float top = float(rt::intDiv(rt::roundHalfEven(double(r) + 4.99), 5) * 5);
    return {top, top / 5};
}

int32_t netBuyTop(int32_t n, int32_t small) {
    if (n <= small)
        return (n / small + 1) * small;
    // Past the largest whole number the top overflows, as the scale fails.
    return rt::toInt32((double(n / 50) + 1) * 50);
}

QStringList netBuyLabels(int32_t f) {
    const int32_t d = int32_t(rt::roundHalfEven(2.0 * f / 5));
    const int32_t v[6] = {f, f - d, f - 2 * d, -(f - 2 * d), -(f - d), -f};
    QStringList out;
    for (int i = 0; i < 6; ++i)
        out << (i <= 2 ? QStringLiteral(" ") : QString()) + rt::Format(v[i], u"#");
    return out;
}

float dmiTop(float largest) {
    // Compared as the value reads, so that 50.000001 stored as a single
    // still counts as 50.
    if (rt::SingleText(largest).toDouble() <= 50)
        return 50;
    return float((wholeQuotient(largest, 10) + 1) * 10);
}

QStringList dmiLabels(float top) {
    const double step = wholeQuotient(top, 5);
    return numericLabels(top, step, 6);
}

float midTop(float largest) {
    if (largest > 5)
        return float((wholeQuotient(largest, 10) + 1) * 10);
    return largest;
}

QStringList midLabels(float m) {
    float v[6];
    v[0] = m;
    v[1] = m - 2 * m / 5;
    v[2] = v[1] - 2 * m / 5;
    v[3] = -v[2];
    v[4] = -v[1];
    v[5] = -m;
    return prefixed(v);
}

} // namespace pic
