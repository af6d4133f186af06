#pragma once
// Sums over sliding windows, each window added up on its own in the order
// of its bars, starting from 0, exactly as a loop over that window alone
// would add it: the same float for every window, NaN and infinities
// included (a NaN anywhere in a window makes its sum NaN).
#include <cstring>

namespace ind {

// out[i] = ((0 + x[i - m + 1]) + x[i - m + 2]) + ... + x[i] for every i in
// first..last (x[first - m + 1] .. x[last] must exist; m of at least 1).
// Sixteen windows are added side by side, one position of the window at a
// time, in four groups of four lanes held in registers: the additions of
// different windows run together while those of any one window keep their
// order. (Each lane's addition is the plain single-precision one.)
inline void orderedWindowSums(const float* x, int first, int last, int m, float* out) {
    using Lanes = float __attribute__((vector_size(16)));
    const auto load = [](const float* p) {
        Lanes v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    int i = first;
    for (; i + 15 <= last; i += 16) {
        Lanes a = {}, b = {}, c = {}, d = {};
        for (const float *p = x + (i - m + 1), *end = p + m; p != end; ++p) {
            a += load(p);
            b += load(p + 4);
            c += load(p + 8);
            d += load(p + 12);
        }
        std::memcpy(out + i, &a, sizeof a);
        std::memcpy(out + i + 4, &b, sizeof b);
        std::memcpy(out + i + 8, &c, sizeof c);
        std::memcpy(out + i + 12, &d, sizeof d);
    }
    for (; i <= last; ++i) {
        float s = 0;
        for (int k = i - m + 1; k <= i; ++k)
            s += x[k];
        out[i] = s;
    }
}

} // namespace ind
