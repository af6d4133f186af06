#include "datafeed/weekmonth.h"
#include "core/barfile.h"
#include "core/barload.h"
#include "core/globals.h"
#include "core/paths.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>
#include <array>
#include <cstring>

PeriodParams periodParams(int period) {
    if (period == 1)
        return {2, QStringLiteral("週")};
    return {3, QStringLiteral("月")};
}

BarRecord datedBar(int key) {
    BarRecord b;
    b.Year = int16_t(key / 10000);
    b.Month = int16_t(key / 100 % 100);
    b.Day = int16_t(key % 100);
    return b;
}

namespace {
QDate barDate(const BarRecord& b) { return QDate(b.Year + 1911, b.Month, b.Day); }
} // namespace

qint64 periodOf(const BarRecord& day, int period) {
    const QDate d = barDate(day);
    if (!d.isValid())
        return qint64(day.key()) / 100;
    return period == 1 ? d.addDays(1 - d.dayOfWeek()).toJulianDay() : qint64(d.year()) * 100 + d.month();
}

PeriodDecision decidePeriods(const BarRecord& newest, const BarRecord& beforeNewest,
                             const std::optional<BarRecord>& weekNewest) {
    PeriodDecision d;
    d.target = beforeNewest;
    const QDate day = barDate(newest);
    if (!weekNewest && day.isValid()) {
        const QDate t = barDate(beforeNewest);
        if (rt::weekday(day) == 2 || (t.isValid() && t.addDays(-(t.dayOfWeek() - 1)) != day.addDays(-(day.dayOfWeek() - 1))))
            d.week = WeekAction::Build;
    } else if (weekNewest && day.isValid()) {
        const QDate w = barDate(*weekNewest);
        if (rt::weekday(day) == 2)
            d.week = WeekAction::Build;
        else if (w.isValid() && w.daysTo(day) > 8)
            d.week = WeekAction::Ask;
    }
    d.month = newest.Month != beforeNewest.Month;
    return d;
}

std::optional<PeriodDecision> calendarPeriodDecision(std::optional<int> withDay) {
    const QString code = QString::fromLatin1(kCalendarStock);
    std::vector<BarRecord> days = BarFile(barFilePath(code, 1)).readInOrder();
    if (withDay) {
        // As the append rule takes the day: a newer one added, the newest
        // one replaced, an older one leaving the bars as they are.
        const BarRecord day = datedBar(*withDay);
        if (days.empty() || day.key() > days.back().key())
            days.push_back(day);
        else if (day.key() == days.back().key())
            days.back() = day;
    }
    if (days.size() < 2)
        return std::nullopt;
    std::optional<BarRecord> week;
    BarFile wf(barFilePath(code, 2));
    if (wf.header().count > 0)
        week = wf.newest();
    return decidePeriods(days.back(), days[days.size() - 2], week);
}

void checkCalendarFiles() {
    for (const int barPeriod : {1, 2, 3})
        if (const BarFile f(barFilePath(QString::fromLatin1(kCalendarStock), barPeriod)); f.exists())
            f.header();
}

QString skippedEntry(const SkippedStock& s) {
    return s.code + u' ' + rt::rtrim(s.name) + QStringLiteral(": ") + s.why;
}

QStringList skippedEntries(const std::vector<SkippedStock>& stocks) {
    QStringList out;
    for (const SkippedStock& s : stocks)
        out << skippedEntry(s);
    return out;
}

bool skipsOneStock(int failureNumber) {
    return failureNumber == rt::ErrDamagedFile || failureNumber == rt::ErrPermissionDenied ||
           failureNumber == rt::ErrPathFileAccess;
}

void raiseIfFolderUnwritable(const QString& dir) {
    const QString probe = dir + QStringLiteral("/~寫入測試");
    try {
        rt::writeAtomic(probe, QByteArray());
    } catch (const rt::Failure& e) {
        if (e.number() == rt::ErrPermissionDenied || e.number() == rt::ErrPathFileAccess)
            rt::raiseFor(e.number(), dir);
        throw;
    }
    QFile::remove(probe);
}

std::vector<BarRecord> allPeriodBars(const std::vector<BarRecord>& days, int targetKey, int period) {
    std::vector<BarRecord> out;
    qint64 current = 0;
    for (const BarRecord& d : days) {
        if (d.key() > targetKey)
            break;
        const qint64 p = periodOf(d, period);
        if (out.empty() || p != current) {
            out.push_back(d);
            current = p;
            continue;
        }
        // The later day carries the date, close and balances; the earlier
        // ones add their prices and sums.
        BarRecord bar = d;
        mergeEarlierDay(bar, out.back());
        out.back() = bar;
    }
    if (out.size() > size_t(gMaxBars))
        out.erase(out.begin(), out.end() - gMaxBars);
    return out;
}

namespace {

enum class Brought { Created, Written, Later };

// Brings one period file up to the period bars (not empty): a file without
// bars is made from all of them; otherwise the newest period's bar is
// rebuilt in place and the later ones appended. Later: the file already
// holds a later period than the bars reach and is left alone. The build is
// redone after a cut, so the bar rebuilt goes in place unsynced (out is
// opened so): torn, it keeps its period's date and is written again.
Brought bringUpTo(BarFile& out, const std::vector<BarRecord>& bars, int period) {
    static thread_local std::array<BarRecord, gMaxBars> stored;
    BarRecord headerRecord;
    const std::optional<BarFileHeader> h = out.readWhole(headerRecord, stored.data(), gMaxBars);
    if (!h || h->count < 1) {
        out.createFrom(bars);
        return Brought::Created;
    }
    const BarRecord newest = stored[size_t(h->count - 1)];
    const qint64 newestPeriod = periodOf(newest, period);
    if (periodOf(bars.back(), period) < newestPeriod)
        return Brought::Later;
    // Each change after the first waits until the one before it is on
    // disk: a power loss never finds two of them under way in one file, and
    // never a later period appended while the bar rebuilt before it is not
    // (the build redone rebuilds only the newest period's bar).
    bool changed = false;
    const auto change = [&] {
        if (changed)
            out.sync();
        changed = true;
    };
    for (const BarRecord& b : bars) {
        const qint64 p = periodOf(b, period);
        if (p < newestPeriod)
            continue;
        if (p > newestPeriod) {
            change();
            out.append(b);
        } else if (std::memcmp(&b, &newest, sizeof b) != 0) {
            change();
            out.writeRecord(h->newest, b);
        }
    }
    return Brought::Written;
}

} // namespace

PeriodBuild buildPeriodBars(int period, const BarRecord& target, const std::function<void(int, int)>& onStock) {
    const PeriodParams pp = periodParams(period);
    PeriodBuild r;
    const int count = gStockCount;
    bool folderChecked = false;
    // The calendar stock's file last: by its period files a lost record of
    // the steps under way is rebuilt, so they may show a period only once
    // every other stock's file has been given it.
    std::vector<int> order(size_t(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 1);
    std::stable_partition(order.begin(), order.end(), [](int i) {
        return rt::rtrim(gStockCodes[size_t(i)]) != QLatin1String(kCalendarStock);
    });
    for (int done = 1; done <= count; ++done) {
        const int i = order[size_t(done - 1)];
        const QString code = rt::rtrim(gStockCodes[size_t(i)]);
        try {
            const std::vector<BarRecord> days = BarFile(barFilePath(code, 1)).readInOrder();
            const std::vector<BarRecord> bars = allPeriodBars(days, target.key(), period);
            BarFile out(barFilePath(code, pp.barPeriod), BarFile::Overwrite::RedoneAfterCut);
            switch (bars.empty() ? Brought::Later : bringUpTo(out, bars, period)) {
            case Brought::Created: ++r.created; break;
            case Brought::Written: ++r.written; break;
            case Brought::Later: ++r.noBar; break;
            }
            if (rt::fileLength(out.path()) == 0)
                QFile::remove(out.path());
        } catch (const rt::Failure& e) {
            if (!skipsOneStock(e.number()))
                throw;
            if (!folderChecked) {
                raiseIfFolderUnwritable(QFileInfo(barFilePath(code, pp.barPeriod)).path());
                folderChecked = true;
            }
            r.skipped.push_back({code, gStockNames[size_t(i)], e.description()});
        }
        if (onStock)
            onStock(done, count);
    }
    // On disk before the next build changes the files again.
    if (r.written > 0)
        syncBarFiles(pp.barPeriod);
    return r;
}

bool isDownloadFile(const QString& fileName) {
    static const QRegularExpression re(
        QStringLiteral("^(otc\\.txt|\\d{6,7}(-(F3|C1|C2|F0|F1|F2|F2-|T3|T31|T2|T21))?\\.(txt|csv|htm))$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(fileName).hasMatch();
}

QStringList purgeCandidates(const QString& downDir, const QDateTime& now) {
    QStringList out;
    const QFileInfoList files = QDir(downDir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& fi : files)
        if (isDownloadFile(fi.fileName()) && fi.lastModified().date().daysTo(now.date()) > 20)
            out << fi.fileName();
    return out;
}
