#pragma once
// Sums over sliding windows, each window added up on its own in the order
// of its bars, starting from 0, exactly as a loop over that window alone
// would add it: the same float for every window, NaN and infinities
// included (a NaN anywhere in a window makes its sum NaN).

namespace ind {

// out[i] = ((0 + x[i - m + 1]) + x[i - m + 2]) + ... + x[i] for every i in
// first..last (x[first - m + 1] .. x[last] must exist; m of at least 1).
// Sixteen windows are added side by side, one position of the window at a
// time, so the additions of different windows run together while those of
// any one window keep their order.
inline void orderedWindowSums(const float* x, int first, int last, int m, float* out) {
    constexpr int kLanes = 16;
    int i = first;
    for (; i + kLanes - 1 <= last; i += kLanes) {
        float acc[kLanes] = {};
        const float* from = x + (i - m + 1);
        for (int p = 0; p < m; ++p)
            for (int t = 0; t < kLanes; ++t)
                acc[t] += from[p + t];
        for (int t = 0; t < kLanes; ++t)
            out[i + t] = acc[t];
    }
    for (; i <= last; ++i) {
        float s = 0;
        for (int k = i - m + 1; k <= i; ++k)
            s += x[k];
        out[i] = s;
    }
}

} // namespace ind
