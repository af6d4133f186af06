#include "core/tick.h"
#include "core/barfile.h"
#include "core/paths.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <algorithm>

namespace {

// The price's decimal text as the program writes a single (at most seven
// significant digits): its integer part and its decimals as digit strings.
// Plain character work: the bar loader snaps a price for every bar it loads.
struct PriceText {
    long long ip = 0;  // integer part
    char dec[24] = {}; // decimals, without trailing zeros
    int decLen = 0;
    bool point = false;
};

PriceText priceText(float price) {
    // Seven significant digits of the single's exact value, halves away from
    // zero, trailing zeros dropped: N x 10^(e - 6) with 10^e <= |price|.
    // (Where a shorter text reads back as the same single, this gives it.)
    static const double pow10[] = {1e-4, 1e-3, 1e-2, 1e-1, 1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    PriceText t;
    const double x = std::fabs(double(price));
    if (!(x >= 1e-4 && x < 1e7)) // zero, E notation or not a number: no point
        return t;
    int e = -4;
    while (e < 6 && x >= pow10[e + 5])
        ++e;
    long long n = (long long)(x * pow10[10 - e] + 0.5); // 10^(6 - e)
    if (n >= 10000000) {
        n /= 10; // rounding reached the next power of ten
        ++e;
        if (e >= 7)
            return t;
    }
    int places = 6 - e; // decimals of n
    while (places > 0 && n % 10 == 0) {
        n /= 10;
        --places;
    }
    if (places <= 0)
        return t;
    long long scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    t.point = true;
    t.ip = n / scale;
    long long frac = n % scale;
    for (int i = places - 1; i >= 0; --i) {
        t.dec[i] = char('0' + frac % 10);
        frac /= 10;
    }
    t.decLen = places;
    return t;
}

// Digits [from, to) of the decimals as a whole number (missing digits are 0).
long long digitsValue(const PriceText& t, int from, int to) {
    long long v = 0;
    for (int i = from; i < to; ++i)
        v = v * 10 + (i < t.decLen ? t.dec[i] - '0' : 0);
    return v;
}

// value / 10^places in single precision, as reading its decimal text gives.
float decimal(long long value, int places) {
    static const double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21};
    return float(double(value) / pow10[places]);
}

} // namespace

float RoundToTick(float price) {
    const PriceText t = priceText(price);
    if (!t.point)
        return price;
    if (price < 0)
        return 0;
    const int n = t.decLen;
    if (price <= 9.99f) {
        // Cut after the second decimal; the rest placed after "0.00".
        const float cut = decimal(t.ip * 100 + digitsValue(t, 0, 2), 2);
        const int m = std::max(n - 2, 0);
        const float rem = decimal(digitsValue(t, 2, 2 + m), 2 + m);
        return rem > 0.004f ? cut + 0.01f : cut;
    }
    if (price <= 99.99f) {
        // Cut after the first decimal; the rest placed after "0.0".
        const float cut = decimal(t.ip * 10 + digitsValue(t, 0, 1), 1);
        const int m = std::max(n - 1, 0);
        const float rem = decimal(digitsValue(t, 1, 1 + m), 1 + m);
        const bool band2 = price <= 49.99f;
        return rem > (band2 ? 0.02f : 0.04f) ? cut + (band2 ? 0.05f : 0.1f) : cut;
    }
    const float ip = decimal(t.ip, 0);
    const float frac = decimal(digitsValue(t, 0, n), n); // "0." and the decimals
    if (price <= 499.99f) {
        float f = frac;
        float h = 0;
        if (f > 0.5f) {
            f -= 0.5f;
            h = 0.5f;
        }
        return f > 0.2f ? ip + h + 0.5f : ip + h;
    }
    if (price <= 999.99f)
        return frac > 0.4f ? ip + 1 : ip;
    // The integer part without its last digit, times 10; the last digit and
    // the decimals are the remainder.
    const float cut = decimal(t.ip / 10, 0) * 10;
    long long scale = 1;
    for (int i = 0; i < n; ++i)
        scale *= 10;
    const float rem = decimal((t.ip % 10) * scale + digitsValue(t, 0, n), n);
    return rem > 2 ? cut + 5 : cut;
}

BarRecord GetOver(const QString& code) {
    QString path;
    try {
        path = barFilePath(code, 1);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbExclamation, QStringLiteral("GetOver"));
        return {};
    }
    if (!rt::fileExists(path)) {
        rt::MsgBox(path + QStringLiteral(" 檔案不存在！   "), rt::vbExclamation, QStringLiteral("GetOver"));
        return {};
    }
    try {
        BarFile f(path);
        const BarFileHeader h = f.header();
        if (h.count < 1)
            rt::raise(rt::ErrInputPastEnd);
        return f.record(h.newest);
    } catch (const rt::Failure& e) {
        rt::MsgBox(e.description(), rt::vbCritical, QStringLiteral("GetOver"));
        return {};
    }
}
