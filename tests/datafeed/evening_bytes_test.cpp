// Every file an evening leaves in the program folder, byte for byte: a small
// synthetic store ending on Thursday 115-01-29, Friday's and Monday's day
// files converted in one run (the week and the month that ended on Friday
// built after Monday), then Monday's chip date merged. The digests of the
// files (fixtures/daily/evening_bytes.sha256) are those the program wrote
// when the evening was still the daily window's own run (commit 71f98ca:
// the same store, the window shown offscreen and driven through "轉檔" with
// the same answers, then runChipSteps), so that a faster evening is seen to
// write the same bytes.
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/chip_merge.h"
#include "datafeed/daily_test_support.h"
#include "runtime/dates.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "support/chip_texts.h"
#include "support/evening.h"
#include "support/store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace lvevening;

// Stocks of the store that stand for what a faster writer could get wrong.
const QString kWrapped = QStringLiteral("1105");    // full ring, its oldest bar at record 137
const QString kWrappedAtEnd = QStringLiteral("8069"); // full ring, its oldest bar at record 480
const QString kAppended = QStringLiteral("1109");   // full ring wrapped by the program's appends
const QString kShort = QStringLiteral("1113");      // 30 daily bars
const QString kBehind = QStringLiteral("5347");     // week file 3 weeks, month file 2 months behind
const QString kNoFiles = QStringLiteral("1103");    // in the table, no bar file yet
const QString kNotListed = QStringLiteral("1107");  // in the day files only
const QString kFridayOnly = QStringLiteral("6488"); // not traded on Monday
const QString kFullPeriods = QStringLiteral("2330"); // 480 weeks wrapped at record 200, 480 months at 31
const QString kFullBehind = QStringLiteral("1101");  // 480 weeks 2 weeks behind, its oldest at record 480
const QString kDailyOnly = QStringLiteral("3008");   // no week or month file

// Listed (1) and OTC (2) stocks beside the indexes and the calendar stock
// the generator adds.
const std::vector<StockSpec> kStocks = {
    {QStringLiteral("1101"), QStringLiteral("台泥"), 770.f, 1}, {QStringLiteral("1105"), QStringLiteral("東泥"), 31.5f, 1},
    {QStringLiteral("1109"), QStringLiteral("信大"), 42.f, 1},  {QStringLiteral("1113"), QStringLiteral("南港"), 18.f, 1},
    {QStringLiteral("2330"), QStringLiteral("台積電"), 2593.f, 1}, {QStringLiteral("3008"), QStringLiteral("大立光"), 13.4f, 1},
    {QStringLiteral("5347"), QStringLiteral("世界"), 168.f, 2},
    {QStringLiteral("6488"), QStringLiteral("環球晶"), 47.f, 2}, {QStringLiteral("8069"), QStringLiteral("元太"), 114.f, 2},
};

// The bars of a file as the store generator wrote it (records 1.. in order).
std::vector<BarRecord> generatedBars(const QString& path) {
    const QByteArray data = rt::readAll(path);
    const auto* recs = reinterpret_cast<const BarRecord*>(data.constData());
    std::vector<BarRecord> bars(recs, recs + int(recs[gHeaderRec - 1].Volume));
    return bars;
}

// Writes the bars (oldest first, at most 480) as a ring whose oldest bar
// stands at record oldestAt, the header as a writer before the program's
// marks left it: the newest bar's figures with the three slots.
void writeRing(const QString& path, const std::vector<BarRecord>& bars, int oldestAt) {
    QByteArray data(gHeaderRec * kBarRecordSize, '\0');
    auto* recs = reinterpret_cast<BarRecord*>(data.data());
    const int n = int(bars.size());
    for (int i = 0; i < n; ++i)
        recs[(oldestAt - 1 + i) % gMaxBars] = bars[size_t(i)];
    BarRecord h = bars.back();
    h.Close = float((oldestAt - 2 + n) % gMaxBars + 1);
    h.Open = float(oldestAt);
    h.Volume = float(n);
    recs[gHeaderRec - 1] = h;
    rt::writeAtomic(path, data);
}

// The period bars before `bars` (a week's or a month's bar dated on its last
// weekday) that make them a full ring, copies of the oldest one.
std::vector<BarRecord> fullRing(std::vector<BarRecord> bars, bool monthly) {
    const auto periodOf = [monthly](const QDate& d) {
        return monthly ? d.year() * 100 + d.month() : d.addDays(1 - d.dayOfWeek()).toJulianDay();
    };
    std::vector<BarRecord> older;
    QDate d = rt::fromRocKey(bars.front().key());
    const int first = periodOf(d);
    for (int last = first; int(older.size() + bars.size()) < gMaxBars; d = d.addDays(-1))
        if (d.dayOfWeek() <= 5 && periodOf(d) != last) {
            last = periodOf(d);
            BarRecord b = bars.front();
            b.Year = int16_t(d.year() - 1911);
            b.Month = int16_t(d.month());
            b.Day = int16_t(d.day());
            older.insert(older.begin(), b);
        }
    bars.insert(bars.begin(), older.begin(), older.end());
    return bars;
}

// The store the evening starts from, with Friday's and Monday's day files
// and Monday's chip texts in Down.
void makeStore(const QString& folder) {
    generateStoreOf(folder, kStocks, 480, kThursday);
    std::vector<StockInfoRecord> recs = readStockRecords(gInfoFile);
    StockInfoRecord added;
    added.setCode(kNoFiles);
    added.setName(QStringLiteral("新股"));
    added.setCapital(12.5f);
    added.Market = 1;
    recs.insert(recs.begin() + ptrdiff_t(sortedInsertPlace(recs, kNoFiles)), added);
    writeStockRecords(gInfoFile, recs);
    LoadStockList();

    for (const auto& [code, oldestAt] : {std::pair{kWrapped, 137}, std::pair{kWrappedAtEnd, 480}})
        writeRing(barFilePath(code, 1), generatedBars(barFilePath(code, 1)), oldestAt);

    // The appended ring: 57 bars older than the generated ones made the file,
    // the newest 57 appended over them one by one.
    std::vector<BarRecord> days = generatedBars(barFilePath(kAppended, 1));
    const std::vector<BarRecord> calendar = makeDailyBars(gMaxBars + 57, kThursday);
    std::vector<BarRecord> first;
    for (int i = 0; i < 57; ++i) {
        BarRecord b = days[size_t(i)];
        b.Year = calendar[size_t(i)].Year;
        b.Month = calendar[size_t(i)].Month;
        b.Day = calendar[size_t(i)].Day;
        first.push_back(b);
    }
    first.insert(first.end(), days.begin(), days.end() - 57);
    BarFile appended(barFilePath(kAppended, 1));
    appended.createFrom(first);
    for (auto b = days.end() - 57; b != days.end(); ++b)
        appended.append(*b);

    const std::vector<BarRecord> shortDays = generatedBars(barFilePath(kShort, 1));
    const std::vector<BarRecord> last30(shortDays.end() - 30, shortDays.end());
    writeRing(barFilePath(kShort, 1), last30, 1);
    for (const int period : {2, 3}) {
        std::vector<BarRecord> kept;
        for (const BarRecord& b : generatedBars(barFilePath(kShort, period)))
            if (b.key() >= last30.front().key())
                kept.push_back(b);
        writeRing(barFilePath(kShort, period), kept, 1);
    }

    for (const auto& [period, drop] : {std::pair{2, 3}, std::pair{3, 2}}) {
        const std::vector<BarRecord> bars = generatedBars(barFilePath(kBehind, period));
        writeRing(barFilePath(kBehind, period), {bars.begin(), bars.end() - drop}, 1);
    }

    for (const auto& [period, oldestAt] : {std::pair{2, 200}, std::pair{3, 31}})
        writeRing(barFilePath(kFullPeriods, period), fullRing(generatedBars(barFilePath(kFullPeriods, period)), period == 3),
                  oldestAt);
    const std::vector<BarRecord> weeks = generatedBars(barFilePath(kFullBehind, 2));
    writeRing(barFilePath(kFullBehind, 2), fullRing({weeks.begin(), weeks.end() - 2}, false), 480);
    for (const int period : {2, 3})
        QFile::remove(barFilePath(kDailyOnly, period));

    // The day files: figures that differ by stock and day.
    for (const int day : {kFriday, kMonday}) {
        QStringList lines;
        for (int i = 1; i <= gStockCount; ++i) {
            const QString code = rt::rtrim(gStockCodes[size_t(i)]);
            if (day == kMonday && code == kFridayOnly)
                continue;
            const double open = 20 + i * 1.25 + (day == kMonday ? 0.75 : 0);
            lines << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
                         .arg(code, rt::rtrim(gStockNames[size_t(i)]))
                         .arg(open)
                         .arg(open + 1.5)
                         .arg(open - 0.5)
                         .arg(open + 0.5)
                         .arg(1000 + i * 37.5 + day % 100)
                         .arg(100 + i * 3);
            if (code == kWrapped)
                lines << kNotListed + QStringLiteral(",上市新,31,32,30.5,31.5,2345.5,210");
        }
        rt::writeAtomic(downFile(QString::number(day) + QStringLiteral(".txt")), dayFileBytes(lines));
    }
    writeTexts(QString::number(kMonday));
}

// The SHA-256 of every file under the folder, by relative path.
std::map<QString, QString> digests(const QString& folder) {
    std::map<QString, QString> out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[root.relativeFilePath(path)] =
            QString::fromLatin1(QCryptographicHash::hash(rt::readAll(path), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

// The digests recorded from the window's own run, as sha256sum lists them.
std::map<QString, QString> recorded() {
    std::map<QString, QString> out;
    const QByteArray text = rt::readAll(QStringLiteral(LUNVARA_FIXTURES "/daily/evening_bytes.sha256"));
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            out[QString::fromUtf8(line.mid(66))] = QString::fromLatin1(line.left(64));
    return out;
}

TEST(EveningBytes, EveryFileOfTheEveningAsTheWindowWroteIt) {
    const rt::FixedToday today(rocDate(kMonday));
    const FixedToday dailyToday(rocDate(kMonday));
    QTemporaryDir dir;
    makeStore(dir.path());

    const QString stopped = runFridayAndMonday();
    ASSERT_TRUE(stopped.isEmpty()) << stopped.toStdString();
    const QString notMerged = mondaysChipStep();
    ASSERT_TRUE(notMerged.isEmpty()) << notMerged.toStdString();

    // Files the recorded run wrote that the evening does not: each with why.
    const std::map<QString, QString> windowOnly = {
        {QStringLiteral("INI/DL_Pos.ini"),
         QStringLiteral("the daily window's download source, written as the window opens; the engine runs without it")},
    };
    const std::map<QString, QString> now = digests(dir.path()), before = recorded();
    QStringList wrong;
    for (const auto& [path, digest] : before) {
        if (windowOnly.count(path))
            continue;
        const auto it = now.find(path);
        if (it == now.end())
            wrong << path + QStringLiteral(": missing");
        else if (it->second != digest)
            wrong << path + QStringLiteral(": differs");
    }
    for (const auto& [path, digest] : now)
        if (!before.count(path))
            wrong << path + QStringLiteral(": extra");
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

} // namespace
