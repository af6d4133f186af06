#include "core/tick.h"
#include "core/barfile.h"
#include "core/paths.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Every figure below is under 10^7 (seven digits): 32-bit arithmetic, whose
// divisions cost a fraction of 64-bit ones, holds them exactly.
constexpr uint32_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
// The same powers as doubles (exact), up to the ten decimals a price has.
constexpr double kPow10d[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

// n / 10^p and n % 10^p (p 0 .. 10), each power a constant of its own case,
// which the compiler turns into a multiplication: a price's rounding takes
// two of them, and the chart's load rounds a price for every bar.
struct Split {
    uint32_t quot, rem;
};
template <uint32_t D>
constexpr Split splitBy(uint32_t n) {
    return {n / D, n % D};
}
inline Split splitAt(uint32_t n, int p) {
    switch (p) {
    case 0: return {n, 0};
    case 1: return splitBy<10u>(n);
    case 2: return splitBy<100u>(n);
    case 3: return splitBy<1000u>(n);
    case 4: return splitBy<10000u>(n);
    case 5: return splitBy<100000u>(n);
    case 6: return splitBy<1000000u>(n);
    case 7: return splitBy<10000000u>(n);
    case 8: return splitBy<100000000u>(n);
    case 9: return splitBy<1000000000u>(n);
    default: return {0, n}; // ten places: every figure here is below 10^10
    }
}

// The band tops in dollars, as tickBandOf compares them.
constexpr float kBandTops[5] = {float(kTickBands[0].top) / 100.0f, float(kTickBands[1].top) / 100.0f,
                                float(kTickBands[2].top) / 100.0f, float(kTickBands[3].top) / 100.0f,
                                float(kTickBands[4].top) / 100.0f};

inline int bandOf(float price) {
    for (int i = 0; i < 5; ++i)
        if (price <= kBandTops[i])
            return i;
    return 5;
}

// The price's decimal text as the program writes a single (at most seven
// significant digits), as whole numbers: its integer part and its decimals,
// `places` of them (trailing zeros kept, which changes no value read back).
// Plain arithmetic: the bar loader snaps a price for every bar it loads.
struct PriceText {
    uint32_t ip = 0;
    uint32_t frac = 0;
    int places = 0;
};

// False when the text has no point: zero, a whole number, E notation or not
// a number.
bool priceText(float price, PriceText& t) {
    // Seven significant digits of the single's exact value, halves away from
    // zero: N x 10^(e - 6) with 10^e <= |price|. (Where a shorter text reads
    // back as the same single, this gives it.)
    static const double pow10[] = {1e-4, 1e-3, 1e-2, 1e-1, 1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
    const double x = std::fabs(double(price));
    if (!(x > 0 && x < 1e7))
        return false;
    int e = -5;
    while (e < 6 && x >= pow10[e + 5])
        ++e;
    uint32_t n = uint32_t(x * pow10[10 - e] + 0.5); // 10^(6 - e), at most 10^7
    if (n >= 10000000) {
        n /= 10; // rounding reached the next power of ten
        ++e;
    }
    // Below 0.0001 once rounded the text is in E notation (the single
    // nearest 0.0001 lies below it and is written "0.0001").
    if (e < -4 || e >= 6)
        return false;
    t.places = 6 - e;
    const Split parts = splitAt(n, t.places);
    t.ip = parts.quot;
    t.frac = parts.rem;
    return t.frac != 0;
}

// value / 10^places in single precision, as reading its decimal text gives.
constexpr float decimal(uint32_t value, int places) { return float(double(value) / kPow10d[places]); }

// For each number of places, the largest value v whose decimal(v, places)
// less `less` is at most `limit`: that difference never falls as v grows,
// so it is above the limit exactly when v is above this value. The rounding
// compares its remainders so, whole numbers in place of a division.
struct LastAtMost {
    uint32_t value[11] = {};
    constexpr explicit LastAtMost(float limit, float less = 0) {
        for (int places = 0; places <= 10; ++places) {
            uint32_t lo = 0, hi = 0xffffffffu;
            while (lo < hi) {
                const uint32_t mid = lo + (hi - lo) / 2 + 1;
                if (decimal(mid, places) - less <= limit)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            value[places] = lo;
        }
    }
};
constexpr LastAtMost kCentRest(0.004f), kFiveCentRest(0.02f), kDimeRest(0.04f), kFiveDollarRest(2);
constexpr LastAtMost kHalfRest(0.5f), kFifthRest(0.2f), kHalfAndFifthRest(0.2f, 0.5f), kDollarRest(0.4f);

// step when `up`, else 0, chosen without a branch: whether a price rounds up
// is as good as random from one bar to the next, and a branch on it would
// be mispredicted for half the bars. Added to a figure of at least +0, the
// 0 leaves it as it is.
inline float stepIf(bool up, float step) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(step) & (0u - uint32_t(up)));
}

} // namespace

int tickBandOf(float price) { return bandOf(price); }

int32_t tickOf(int64_t hundredths) {
    for (const TickBand& b : kTickBands)
        if (hundredths <= b.top)
            return b.tick;
    return kTickBands[5].tick;
}

PriceLimits priceLimits(float previousClose) {
    if (!(previousClose > 0) || previousClose > 1e9f)
        return {};
    // The close in hundredths, then 110 % and 90 % of it in thousandths, exact.
    const auto prev = int64_t(std::llround(double(previousClose) * 100.0));
    const int64_t upFloor = prev * 11 / 10;
    const int64_t downCeil = (prev * 9 + 9) / 10;
    PriceLimits r;
    r.up = upFloor - upFloor % tickOf(upFloor);
    const int32_t t = tickOf(downCeil);
    r.down = (downCeil + t - 1) / t * t;
    return r;
}

float RoundToTick(float price) {
    PriceText t;
    if (!priceText(price, t))
        return price;
    if (price < 0)
        return 0;
    const int n = t.places;
    const int band = bandOf(price);
    // A price below 100 has at least five decimal places here.
    if (band == 0) {
        // Cut after the second decimal; the rest placed after "0.00".
        const Split f = splitAt(t.frac, n - 2);
        const float cut = decimal(t.ip * 100 + f.quot, 2);
        return cut + stepIf(f.rem > kCentRest.value[n], 0.01f);
    }
    if (band <= 2) {
        // Cut after the first decimal; the rest placed after "0.0".
        const Split f = splitAt(t.frac, n - 1);
        const float cut = decimal(t.ip * 10 + f.quot, 1);
        const bool fives = band == 1;
        return cut + stepIf(f.rem > (fives ? kFiveCentRest : kDimeRest).value[n], fives ? 0.05f : 0.1f);
    }
    const float ip = decimal(t.ip, 0);
    // The decimals ("0." and them) compared by their whole number.
    if (band == 3) {
        const bool upperHalf = t.frac > kHalfRest.value[n];
        const float h = stepIf(upperHalf, 0.5f);
        // Above 0.2 once less the half when above it.
        const bool up = t.frac > (upperHalf ? kHalfAndFifthRest : kFifthRest).value[n];
        return ip + h + stepIf(up, 0.5f);
    }
    if (band == 4)
        return ip + stepIf(t.frac > kDollarRest.value[n], 1);
    // The integer part without its last digit, times 10; the last digit and
    // the decimals are the remainder.
    const float cut = decimal(t.ip / 10, 0) * 10;
    return cut + stepIf((t.ip % 10) * kPow10[n] + t.frac > kFiveDollarRest.value[n], 5);
}

NewestBar readNewestDailyBar(const QString& code) {
    NewestBar r;
    QString path;
    try {
        path = barFileWrittenPath(code, 1);
    } catch (const rt::Failure& e) {
        r.problem = e.description();
        r.problemStyle = rt::vbExclamation;
        return r;
    }
    try {
        bool exists = true;
        r.bar = BarFile(path).newest(&exists);
        if (!exists) {
            // Only a file named in another case is looked for in the folder.
            const QString matched = barFilePath(code, 1);
            if (matched != path)
                r.bar = BarFile(path = matched).newest(&exists);
        }
        if (!exists) {
            r.problem = path + QStringLiteral(" 檔案不存在！   ");
            r.problemStyle = rt::vbExclamation;
        }
    } catch (const rt::Failure& e) {
        r.bar = {};
        r.problem = e.description();
        r.problemStyle = rt::vbCritical;
    }
    return r;
}
