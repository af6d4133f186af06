#pragma once
// A benchmark program run only to show that it still runs: the ctest
// entries (CI) set LUNVARA_BENCH_SMOKE, and each benchmark then runs once,
// on a small store, in a second or so. Its timings mean nothing.
#include <cstdlib>

namespace lvbench {

inline bool smoke() {
    static const bool on = std::getenv("LUNVARA_BENCH_SMOKE") != nullptr;
    return on;
}

// A benchmark's fixed number of iterations, 1 in a smoke run.
inline int iterations(int n) { return smoke() ? 1 : n; }

// A count of stocks, trades or rows the benchmark's data are made of: a
// smaller one in a smoke run.
inline int sized(int full, int small) { return smoke() ? small : full; }

} // namespace lvbench
