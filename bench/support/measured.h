#pragma once
// A benchmark timed beside its floor in the same run: each iteration times
// the floor (a callable returning its own seconds, so that it may tidy up
// untimed) and then the work, reports the work as the iteration time and
// adds the counters floor_ms and ratio (work over floor).
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

template <class Floor, class Work> void measured(benchmark::State& st, Floor&& floorSeconds, Work&& work) {
    double floorSec = 0, workSec = 0;
    for (auto _ : st) {
        floorSec += floorSeconds();
        QElapsedTimer t;
        t.start();
        work();
        const double s = double(t.nsecsElapsed()) / 1e9;
        st.SetIterationTime(s);
        workSec += s;
    }
    st.counters["floor_ms"] = floorSec / double(st.iterations()) * 1000;
    st.counters["ratio"] = workSec / floorSec;
}

// The seconds one call of f takes.
template <class F> double secondsOf(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}
