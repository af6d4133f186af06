// The chip-data merge on the full synthetic store (about 2,000 stocks, full
// rings): one date's texts (margin, foreign holdings and institutional net
// buying of every stock, listed and OTC, with the market summary and total
// lines) written into the daily bars, beside its floor measured in the same
// run: opening each stock's file, reading its newest record, writing it
// back.
// Goal: the merge within 3x the floor ("ratio").
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "datafeed/chip_merge.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/ui/yield.h"
#include "support/full_store.h"
#include "support/smoke.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kDateText = QString::number(kFullStoreEndKey);

// The seven texts of the store's newest date, as the download leaves them.
void writeTexts() {
    QStringList c1 = {QStringLiteral("%1年%2月%3日信用交易統計|").arg(kDateText.left(3), kDateText.mid(3, 2), kDateText.right(2)), QStringLiteral("項目,買進,賣出,現金(券)償還,前日餘額,今日餘額,|"),
                      QStringLiteral("融資(交易單位),1,1,1,6200000,6234567,|"),
                      QStringLiteral("融券(交易單位),1,1,1,300000,312345,|")};
    QStringList c2, f1, f2, t3, t2;
    for (int i = 1; i <= gStockCount; ++i) {
        const QString code = rt::rtrim(gStockCodes[size_t(i)]);
        if (code.startsWith(QStringLiteral("000")))
            continue;
        const QString name = rt::rtrim(gStockNames[size_t(i)]);
        // Figures that differ by stock: n lots, n0 thousand shares.
        const QString n = QString::number(i), n0 = n + u'0', held = n + QStringLiteral("0000");
        const QString head = code + u',' + name + u',';
        if (gStockMarkets[size_t(i)] == 1) {
            c1 << head + QStringLiteral("1,1,0,100,") + n + QStringLiteral(",1000,1,1,0,10,") + n + QStringLiteral(",1000,") + n +
                      QStringLiteral(",,|");
            f1 << head + QStringLiteral("TW,1000000000,1,") + held + QStringLiteral(",1,12.5,100,100,,,|");
            t3 << head + QStringLiteral("1,1,") + n0 + QStringLiteral(",0,0,0,1,1,-") + n0 + u',' + n +
                      QStringLiteral(",0,0,0,0,0,0,1,|");
        } else {
            c2 << head + QStringLiteral("100,1,1,0,") + n + QStringLiteral(",0,1.0,1000,10,1,1,0,") + n +
                      QStringLiteral(",0,0.1,1000,") + n + QStringLiteral(",|");
            f2 << code + QStringLiteral(",1000000000,") + held + QStringLiteral(",12.5");
            t2 << head + QStringLiteral("1,1,") + n0 + QStringLiteral(",0,0,0,1,1,1,1,1,-") + n0 +
                      QStringLiteral(",0,0,0,0,0,0,1,1,") + n + QStringLiteral(",1|");
        }
    }
    f2 << QStringLiteral("00001,1000000000000,1000000000,0.1");
    t3 << QStringLiteral("0000,大盤,1,1,1,0,0,0,1,1,1,1,0,0,|");
    t2 << QStringLiteral("00001,櫃加權,1,1,1,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,1,1,1,1");
    const std::pair<const char*, QStringList*> texts[] = {{"-C1.txt", &c1}, {"-C2.txt", &c2}, {"-F1.txt", &f1},
                                                           {"-F2.txt", &f2}, {"-T3.txt", &t3}, {"-T2.txt", &t2}};
    for (const auto& [suffix, lines] : texts)
        rt::writeTextLines(downFile(kDateText + QString::fromLatin1(suffix)), *lines);
}

// The floor: per stock, open, read the newest record, write it back, close.
void floorPass() {
    for (const QString& p : store().paths) {
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR);
        BarRecord h, b;
        benchmark::DoNotOptimize(::pread(fd, &h, sizeof h, qint64(gHeaderRec - 1) * kBarRecordSize));
        const qint64 at = qint64(int(h.Close) - 1) * kBarRecordSize;
        benchmark::DoNotOptimize(::pread(fd, &b, sizeof b, at));
        benchmark::DoNotOptimize(::pwrite(fd, &b, sizeof b, at));
        ::close(fd);
    }
}

void BM_ChipMerge(benchmark::State& st) {
    store();
    writeTexts();
    const ChipDate date = *chipDate(kDateText);
    ChipMergeProgress progress;
    progress.yield = [] { rt::DoEvents(); };
    double floorSec = 0, mergeSec = 0;
    int written = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        floorPass();
        const double f = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        const ChipMergeResult r = mergeChipDate(date, progress);
        const double m = double(t.nsecsElapsed()) / 1e9;
        written = r.barsWritten;
        st.SetIterationTime(m);
        floorSec += f;
        mergeSec += m;
    }
    st.counters["bars"] = written;
    st.counters["floor_ms"] = floorSec / double(st.iterations()) * 1000;
    st.counters["ratio"] = mergeSec / floorSec;
}
BENCHMARK(BM_ChipMerge)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lvbench::iterations(5));

} // namespace
