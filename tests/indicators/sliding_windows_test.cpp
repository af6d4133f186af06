// KD, Williams %R and VR slide their windows along the bars instead of
// scanning each window anew; these tests hold them to the plain scans,
// bit for bit, on random bars full of ties, odd volumes and NaN prices.
// A NaN costs K only its own bar (K goes on over the other bars), a window
// of %R or VR that holds one has no value.
#include "indicators/kd.h"
#include "indicators/momentum.h"
#include "indicators/williams.h"
#include "identical.h"

#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace ind;

namespace {

// The plain scans, one window at a time.

bool holdsNan(BarSpan bars, int from, int to, float BarRecord::*field) {
    for (int k = std::max(from, 1); k <= to; ++k)
        if (std::isnan(bars[k].*field))
            return true;
    return false;
}
Window scanWindow(BarSpan bars, int i, int n) {
    Window w{bars[i - n + 1].High, bars[i - n + 1].Low};
    for (int k = i - n + 2; k <= i; ++k) {
        if (bars[k].High > w.high)
            w.high = bars[k].High;
        if (bars[k].Low < w.low)
            w.low = bars[k].Low;
    }
    return w;
}

Series scanKdK(BarSpan bars, int n) {
    std::vector<BarRecord> kept(1);
    std::vector<int> at(1);
    for (int i = 1; i <= bars.count(); ++i)
        if (!std::isnan(bars[i].High) && !std::isnan(bars[i].Low) && !std::isnan(bars[i].Close)) {
            kept.push_back(bars[i]);
            at.push_back(i);
        }
    if (int(at.size()) - 1 < bars.count()) {
        const Series k = scanKdK(checkedSpan(kept.data(), int(at.size()) - 1), n);
        Series out(bars.count());
        for (int i = 1; i <= k.count(); ++i)
            if (k.has(i))
                out.set(at[size_t(i)], k[i]);
        return out;
    }
    Series k(bars.count());
    if (n < 1)
        return k;
    float kPrev = 50, rsv = 0;
    for (int i = n; i <= bars.count(); ++i) {
        const Window w = scanWindow(bars, i, n);
        if (w.high != w.low)
            rsv = (bars[i].Close - w.low) * 100 / (w.high - w.low);
        kPrev = (rsv + 2 * kPrev) / 3;
        k.set(i, kPrev);
    }
    return k;
}

Series scanWilliams(BarSpan bars, int n) {
    Series out(bars.count());
    if (n < 1)
        return out;
    int last = 0; // a flat window takes the last value before it
    for (int j = n; j <= bars.count(); ++j) {
        if (holdsNan(bars, j - n + 1, j, &BarRecord::High) || holdsNan(bars, j - n + 1, j, &BarRecord::Low) ||
            std::isnan(bars[j].Close))
            continue;
        const Window w = scanWindow(bars, j, n);
        if (w.high != w.low)
            out.set(j, (w.high - bars[j].Close) * 100 / (w.high - w.low));
        else if (last && out.has(last))
            out.set(j, out[last]);
        last = j;
    }
    return out;
}

Series scanVolumeRatio(BarSpan bars, int n) {
    Series out(bars.count());
    if (n < 1)
        return out;
    for (int j = n + 1; j <= bars.count(); ++j) {
        if (holdsNan(bars, j - n + 1, j, &BarRecord::Volume) || holdsNan(bars, j - n, j, &BarRecord::Close))
            continue;
        float up = 0, flat = 0, down = 0;
        for (int k = j - n + 1; k <= j; ++k) {
            const float d = bars[k].Close - bars[k - 1].Close;
            (d > 0 ? up : d == 0 ? flat : down) += bars[k].Volume;
        }
        const float below = down + flat / 2;
        out.set(j, below != 0 ? (up + flat / 2) * 100 / below : 0);
    }
    return out;
}

// Random bars on a coarse price grid (many equal highs, lows and closes,
// zeros of both signs), volumes mostly whole lots but sometimes fractional, negative, beyond
// float's exact whole numbers or NaN, and now and then a NaN price.
std::vector<BarRecord> randomBars(std::mt19937& rng, int count, bool withNan) {
    std::uniform_int_distribution<int> grid(0, 12), pick(0, 99);
    std::vector<BarRecord> rows(size_t(count) + 1);
    for (int i = 1; i <= count; ++i) {
        BarRecord& b = rows[size_t(i)];
        const float a = float(grid(rng)) / 2, c = float(grid(rng)) / 2;
        b.High = std::max(a, c) + float(grid(rng) % 3) / 4;
        b.Low = std::min(a, c) - float(grid(rng) % 3) / 4;
        b.Close = float(grid(rng)) / 2;
        const int v = pick(rng);
        b.Volume = v < 80   ? float(grid(rng) * 1000)
                   : v < 85 ? float(grid(rng)) / 3
                   : v < 90 ? -float(grid(rng))
                   : v < 95 ? 9e6f + float(grid(rng))
                   : v < 98 ? 0.0f
                            : std::nanf("");
        if (withNan && pick(rng) < 3)
            (pick(rng) < 50 ? b.High : b.Low) = std::nanf("");
        if (withNan && pick(rng) < 2)
            b.Close = std::nanf("");
        if (pick(rng) < 4)
            (pick(rng) < 50 ? b.High : b.Low) = -0.0f;
    }
    return rows;
}

TEST(SlidingWindows, MatchThePlainScansBitForBit) {
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> counts(0, 120);
    for (int round = 0; round < 600; ++round) {
        const int count = round < 4 ? round : counts(rng);
        const bool withNan = round % 5 == 4;
        const std::vector<BarRecord> rows = randomBars(rng, count, withNan);
        const BarSpan bars = checkedSpan(rows.data(), count);
        std::vector<int> periods = {0, 1, 2, count, count + 1, count + 7};
        for (int k = 0; k < 4; ++k)
            periods.push_back(std::uniform_int_distribution<int>(1, std::max(count, 1))(rng));
        for (int n : periods) {
            const std::string what =
                "round " + std::to_string(round) + ", " + std::to_string(count) + " bars, n " + std::to_string(n);
            expectIdentical(kdChart(bars, n).k, scanKdK(bars, n), "K, " + what);
            expectIdentical(williams(bars, n), scanWilliams(bars, n), "%R, " + what);
            expectIdentical(volumeRatio(bars, n), scanVolumeRatio(bars, n), "VR, " + what);
            if (n >= 1 && n <= count) {
                const std::vector<Window> w = highLowWindows(bars, n);
                for (int i = n; i <= count; ++i) {
                    const Window want = scanWindow(bars, i, n);
                    ASSERT_EQ(std::bit_cast<uint32_t>(w[size_t(i)].high), std::bit_cast<uint32_t>(want.high)) << what;
                    ASSERT_EQ(std::bit_cast<uint32_t>(w[size_t(i)].low), std::bit_cast<uint32_t>(want.low)) << what;
                }
            }
        }
    }
}

// Whole-lot volumes whose window sums pass float's exact range have to
// come out as the rounded float sums, not as the exact totals.
TEST(SlidingWindows, VolumeRatioBeyondExactFloatSumsMatchesTheScan) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<BarRecord> rows(201);
        for (int i = 1; i <= 200; ++i) {
            rows[size_t(i)].Close = float(rng() % 5);
            rows[size_t(i)].Volume = float(1000000 + rng() % 3000000);
        }
        const BarSpan bars = checkedSpan(rows.data(), 200);
        for (int n : {3, 5, 10, 26})
            expectIdentical(volumeRatio(bars, n), scanVolumeRatio(bars, n), "VR n " + std::to_string(n));
    }
}

} // namespace
