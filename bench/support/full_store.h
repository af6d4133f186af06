#pragma once
// The full synthetic store of the store benchmarks (about 2,000 stocks with
// 480 daily bars each, ending on a Friday), made the program folder once per
// program, with the daily bar file of every stock of the table (60 stocks
// in a smoke run).
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "smoke.h"
#include "support/store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

inline constexpr int kFullStoreEndKey = 1151211;

struct FullStore {
    QTemporaryDir dir;
    std::vector<QString> paths;
    FullStore() {
        generateStore(dir.path(), lvbench::sized(2000, 60), 480, kFullStoreEndKey);
        LoadStockList();
        for (int i = 1; i <= gStockCount; ++i)
            paths.push_back(barFilePath(gStockCodes[size_t(i)], 1));
    }
};

inline FullStore& store() {
    static FullStore s;
    return s;
}

// One sync of the file system the store lies on, as a floor ends with the
// one sync a durable step needs; returns its time in seconds.
inline double syncStore() {
    QElapsedTimer t;
    t.start();
    const int fd = ::open(QFile::encodeName(store().paths.front()).constData(), O_RDONLY);
    benchmark::DoNotOptimize(::syncfs(fd));
    ::close(fd);
    return double(t.nsecsElapsed()) / 1e9;
}
