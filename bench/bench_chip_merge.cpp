// The chip-data step on the full synthetic store (about 2,000 stocks, full
// rings): one date's texts (margin, foreign holdings and institutional net
// buying of every stock, listed and OTC, with the market summary and total
// lines) written into the daily bars, and the capital update from its
// issued shares that ends the step, beside its floor measured in the same
// run: opening each stock's file, reading its newest record, writing it
// back, and one sync of the file system (a merged date is on disk before it
// counts as merged; "sync_ms" is that sync alone).
// Each timing merges a date not merged before, so that every bar is written:
// with "crossing" 0 a date whose bar lies within one sector of its file, with
// 1 one whose bar lies across a sector boundary that the chip figures
// written straddle.
// Goal: the step within 3x the floor ("ratio"), in either slot.
#include "core/barfile.h"
#include "core/barfile_marks.h"
#include "core/globals.h"
#include "core/paths.h"
#include "datafeed/chip_merge.h"
#include "datafeed/weekmonth.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/ui/yield.h"
#include "support/chip_texts.h"
#include "support/full_store.h"
#include "support/smoke.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The floor: per stock, open, read the newest record, write it back, close;
// then one sync of the file system. Returns the time of the sync.
double floorPass() {
    for (const QString& p : store().paths) {
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR);
        BarRecord h, b;
        benchmark::DoNotOptimize(::pread(fd, &h, sizeof h, qint64(gHeaderRec - 1) * kBarRecordSize));
        const qint64 at = qint64(int(h.Close) - 1) * kBarRecordSize;
        benchmark::DoNotOptimize(::pread(fd, &b, sizeof b, at));
        benchmark::DoNotOptimize(::pwrite(fd, &b, sizeof b, at));
        ::close(fd);
    }
    return syncStore();
}

// The next date to merge whose bar lies in a slot of the kind asked for (the
// store's stocks share the calendar stock's dates and slots), from the
// newest back; 0 when none is left.
int nextDate(bool crossing) {
    static std::vector<BarRecord> days = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), 1)).readInOrder();
    static const int oldestSlot = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), 1)).header().oldest;
    static size_t next[2] = {days.size(), days.size()};
    size_t& i = next[crossing ? 1 : 0];
    while (i > 0) {
        --i;
        const int slot = int((size_t(oldestSlot) - 1 + i) % size_t(gMaxBars)) + 1;
        // The chip figures run from byte 30 to byte 61 of a bar.
        const int part = barmarks::splitOf(slot);
        if (crossing ? part >= 38 && part <= 54 : part == kBarRecordSize)
            return days[i].key();
    }
    return 0;
}

void BM_ChipMerge(benchmark::State& st) {
    store();
    const bool crossing = st.range(0) != 0;
    ChipStepHooks hooks;
    hooks.progress.yield = [] { rt::DoEvents(); };
    double floorSec = 0, syncSec = 0, mergeSec = 0;
    int written = 0;
    for (auto _ : st) {
        const int key = nextDate(crossing);
        if (key == 0) {
            st.SkipWithError("no date left to merge");
            break;
        }
        writeTexts(QString::number(key));
        const ChipDate date = *chipDate(QString::number(key));
        QElapsedTimer t;
        t.start();
        syncSec += floorPass();
        const double f = double(t.nsecsElapsed()) / 1e9;
        t.restart();
        const ChipStepRun run = runChipSteps({date}, hooks);
        const double m = double(t.nsecsElapsed()) / 1e9;
        const ChipMergeResult& r = run.merges.front();
        written = r.barsWritten;
        if (r.outcome != ChipMergeResult::Merged || written == 0 || !r.leftOut.isEmpty() ||
            !run.capitalFailure.isEmpty()) {
            st.SkipWithError(qPrintable(QStringLiteral("the step wrote %1 bars: %2 %3 %4")
                                            .arg(written)
                                            .arg(r.failure, r.leftOut.value(0), run.capitalFailure)));
            break;
        }
        st.SetIterationTime(m);
        floorSec += f;
        mergeSec += m;
    }
    st.counters["bars"] = written;
    st.counters["floor_ms"] = floorSec / double(st.iterations()) * 1000;
    st.counters["sync_ms"] = syncSec / double(st.iterations()) * 1000;
    st.counters["ratio"] = mergeSec / floorSec;
}
BENCHMARK(BM_ChipMerge)
    ->ArgName("crossing")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(lvbench::iterations(5));

} // namespace
