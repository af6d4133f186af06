/*
 * Builds bar records and weekday series for tests, sets up a temporary program folder through the
 * program's path and stock globals, and writes whole synthetic stores. A TempProgramFolder must be
 * made before its writers are used, because it is what points the globals at its folder. Store
 * generation adds the indexes, sorts the list and writes it. It then draws each stock's daily bars
 * from one seeded generator and rolls them up into weekly and monthly files, each written whole.
 * Every value comes from that generator in a fixed order, so reordering draws or stocks changes
 * every later value.
 */
#include "support/store.h"
#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "core/tick.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/files.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>
#include <cmath>

BarRecord makeBar(int rocKey, float close, float volume, float open, float high, float low) {
    BarRecord b;
    // Worked example: 1031201 gives year 103, month 12 and day 1; the year stays in the ROC count
    // that the key uses.
    b.Year = int16_t(rocKey / 10000);
    b.Month = int16_t(rocKey / 100 % 100);
    b.Day = int16_t(rocKey % 100);
    b.Close = close;
    // The record is packed: its fields are read by value, never bound to a reference.
    const float o = open < 0 ? close : open;
    b.Open = o;
    // High and low default to the range of open and close, so a bar given only a close has all
    // four prices equal.
    b.High = high < 0 ? std::max(close, o) : high;
    b.Low = low < 0 ? std::min(close, o) : low;
    b.Volume = volume;
    b.Trades = volume / 2;
    return b;
}

std::vector<BarRecord> makeDailyBars(int count, int endKey, float firstClose, float step) {
    std::vector<QDate> days;
    // Walks back from endKey one day at a time and keeps Monday to Friday (dayOfWeek 1 to 5) with
    // no holidays; endKey itself is kept only on a weekday.
    QDate d = rt::fromRocKey(endKey);
    while (int(days.size()) < count) {
        if (d.dayOfWeek() <= 5)
            days.push_back(d);
        d = d.addDays(-1);
    }
    // The days were collected newest first, so they are reversed before the closes climb by step
    // from firstClose.
    std::reverse(days.begin(), days.end());
    std::vector<BarRecord> bars;
    float c = firstClose;
    for (const QDate& day : days) {
        bars.push_back(makeBar(rt::rocKey(day), c));
        c += step;
    }
    return bars;
}

TempProgramFolder::TempProgramFolder(bool withBarFolders) {
    // The trailing slash lets relative paths be appended directly.
    path_ = dir_.path() + u'/';
    if (withBarFolders)
        for (const char* f : {"KD", "kw", "km"})
            QDir().mkpath(path_ + QString::fromLatin1(f));
    // Makes this folder the program folder for the globals. The stock globals are then reset so no
    // earlier test's list lingers, leaving one empty entry at index 0.
    SetPaths(path_);
    CreateWorkFolders();
    gStockCount = 0;
    gStockCodes.assign(1, QString());
    gStockNames.assign(1, QString());
    gStockMarkets.assign(1, 0);
    gCurCode.clear();
}

TempProgramFolder::~TempProgramFolder() = default;

namespace {
void writeSpecs(const std::vector<StockSpec>& stocks) {
    std::vector<StockInfoRecord> recs;
    for (const StockSpec& s : stocks) {
        StockInfoRecord r;
        r.setCode(s.code);
        r.setName(s.name);
        r.setCapital(s.capital);
        r.Market = s.market;
        recs.push_back(r);
    }
    writeStockRecords(gInfoFile, recs);
}
} // namespace

void TempProgramFolder::writeStockList(const std::vector<StockSpec>& stocks) { writeSpecs(stocks); }

void TempProgramFolder::writeBars(const QString& code, int period, const std::vector<BarRecord>& bars) {
    BarFile f(barFilePath(code, period));
    // The old file is removed first, so the appended bars form the whole file rather than
    // extending an earlier one.
    QFile::remove(f.path());
    for (const BarRecord& b : bars)
        f.append(b);
}

void TempProgramFolder::writeText(const QString& relPath, const QStringList& lines) {
    rt::writeTextLines(path_ + relPath, lines);
}

void TempProgramFolder::writeBytes(const QString& relPath, const QByteArray& data) {
    rt::writeAtomic(path_ + relPath, data);
}

QByteArray TempProgramFolder::readBytes(const QString& relPath) const { return rt::readAll(path_ + relPath); }
QStringList TempProgramFolder::readText(const QString& relPath) const { return rt::readTextLines(path_ + relPath); }
bool TempProgramFolder::exists(const QString& relPath) const { return QFile::exists(path_ + relPath); }

namespace {

// Weekly or monthly bars from daily bars: the last close, first open, range,
// summed volumes and net buying, the last day's balances.
std::vector<BarRecord> rollUp(const std::vector<BarRecord>& days, bool monthly) {
    std::vector<BarRecord> out;
    auto periodOf = [&](const BarRecord& b) {
        // Bar years are ROC years; adding 1911 gives the Gregorian year that QDate needs.
        QDate d(b.Year + 1911, b.Month, b.Day);
        if (monthly)
            return d.year() * 100 + d.month();
        // Weeks are keyed by ISO week-year and week number, so a week spanning New Year stays one
        // period: 2024-12-30 and 2025-01-02 both give 202501.
        int wy = 0;
        int w = d.weekNumber(&wy);
        return wy * 100 + w;
    };
    for (const BarRecord& b : days) {
        // The first bar of a period is copied whole. Each later bar in the same period replaces
        // it, so the last day's close and balances remain, while the open comes back from the
        // earlier copy and the range and flows are merged or summed.
        if (out.empty() || periodOf(out.back()) != periodOf(b)) {
            out.push_back(b);
            continue;
        }
        BarRecord& p = out.back();
        const BarRecord first = p;
        p = b;
        p.Open = first.Open;
        p.High = std::max(float(first.High), float(b.High)); // copies: the fields are packed
        p.Low = std::min(float(first.Low), float(b.Low));
        p.Volume = first.Volume + b.Volume;
        p.Trades = first.Trades + b.Trades;
        p.DayTradeVol = first.DayTradeVol + b.DayTradeVol;
        p.DealerNet = first.DealerNet + b.DealerNet;
        p.TrustNet = first.TrustNet + b.TrustNet;
        p.ForeignNet = first.ForeignNet + b.ForeignNet;
    }
    // Only the newest gMaxBars periods are kept.
    if (out.size() > size_t(gMaxBars))
        out.erase(out.begin(), out.end() - gMaxBars);
    return out;
}

// Writes a whole bar file in one go (the store generator makes thousands).
void writeWholeFile(const QString& path, const std::vector<BarRecord>& bars) {
    // The file holds gHeaderRec records of kBarRecordSize bytes: bars fill it from the start, and
    // the last record is a header.
    QByteArray data(gHeaderRec * kBarRecordSize, '\0');
    auto* recs = reinterpret_cast<BarRecord*>(data.data());
    // Only the newest bars that fit are written. For example, with 600 bars and a gMaxBars of 500,
    // bars 100 to 599 are written.
    const int n = std::min<int>(int(bars.size()), gMaxBars);
    for (int i = 0; i < n; ++i)
        recs[i] = bars[bars.size() - size_t(n) + size_t(i)];
    // The header copies the newest bar and stores the bar count in Close and Volume, with Open set
    // to 1.
    BarRecord h = recs[n - 1];
    h.Close = float(n);
    h.Open = 1;
    h.Volume = float(n);
    recs[gHeaderRec - 1] = h;
    // A generated store needs no safety against a power cut: written
    // plainly, without the sync of each of thousands of files.
    QFile f(path);
    // A failed open or a short write raises the run-time's file-access failure, naming the path.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        rt::raiseFor(rt::ErrPathFileAccess, path);
}

} // namespace

namespace {
// tickPrices: a stock's prices on the exchange's price steps, an index's in
// hundredths, as real quotes are; else the raw synthetic prices (the store
// the tests and benchmarks were written against).
void writeStore(const QString& folder, std::vector<StockSpec> specs, int bars, int endKey, QRandomGenerator& rng,
                const std::function<void(int, int)>& progress, bool tickPrices = false);
} // namespace

void generateStore(const QString& folder, int stocks, int bars, int endKey) {
    static const char* const syl[] = {"台", "積", "電", "鴻", "海", "聯", "發", "科", "國", "泰", "金", "富",
                                      "邦", "中", "華", "信", "光", "寶", "南", "亞", "塑", "化", "鋼", "航"};
    std::vector<StockSpec> specs;
    // The fixed seed makes each call give the same store. The one generator is passed on, so the
    // bar values continue its sequence after the names and capitals drawn here.
    QRandomGenerator rng(12345);
    for (int i = 0; int(specs.size()) < stocks; ++i) {
        // Codes step by 4 from 1101; codes under 5000 get market 1, the rest market 2.
        const int code = 1101 + i * 4;
        QString name = QString::fromUtf8(syl[rng.bounded(24)]) + QString::fromUtf8(syl[rng.bounded(24)]);
        specs.push_back({QString::number(code), name, float(rng.bounded(10, 3000)) / 10.0f,
                         uint8_t(code < 5000 ? 1 : 2)});
    }
    writeStore(folder, specs, bars, endKey, rng, {});
}

void generateStoreOf(const QString& folder, std::vector<StockSpec> specs, int bars, int endKey,
                     const std::function<void(int done, int count)>& progress) {
    // Same seed as generateStore, but no names are drawn first, so these bars differ from a
    // generateStore of the same codes.
    QRandomGenerator rng(12345);
    writeStore(folder, std::move(specs), bars, endKey, rng, progress, true);
}

namespace {
void writeStore(const QString& folder, std::vector<StockSpec> specs, int bars, int endKey, QRandomGenerator& rng,
                const std::function<void(int, int)>& progress, bool tickPrices) {
    QDir().mkpath(folder);
    for (const char* f : {"KD", "kw", "km"})
        QDir().mkpath(folder + u'/' + QString::fromLatin1(f));
    // Done before writing, so the paths taken from the globals below point into this folder.
    SetPaths(folder);
    CreateWorkFolders();

    // The market and sector indexes and the calendar stock, unless given.
    auto has = [&](const QString& code) {
        return std::any_of(specs.begin(), specs.end(), [&](const StockSpec& s) { return s.code == code; });
    };
    // The extras are added only for codes the caller did not list: the two market indexes, sectors
    // 00011 to 00040, 00099 and 0050.
    std::vector<StockSpec> extra = {{QStringLiteral("0000"), QStringLiteral("加權指"), 0, 0},
                                    {QStringLiteral("00001"), QStringLiteral("櫃買指"), 0, 0}};
    for (int s = 11; s <= 40; ++s)
        extra.push_back({QStringLiteral("000%1").arg(s, 2, 10, QChar(u'0')), QStringLiteral("類股%1").arg(s), 0, 0});
    extra.push_back({QStringLiteral("00099"), QStringLiteral("其他類"), 0, 0});
    extra.push_back({QStringLiteral("0050"), QStringLiteral("台灣50"), 500, 1});
    for (const StockSpec& e : extra)
        if (!has(e.code))
            specs.push_back(e);
    // Codes are compared after padding to six characters with spaces, so "0050  " sorts after
    // "00099 " and "1101  " sorts before "11011 ".
    std::sort(specs.begin(), specs.end(), [](const StockSpec& a, const StockSpec& b) {
        return a.code.leftJustified(6, u' ') < b.code.leftJustified(6, u' ');
    });
    writeSpecs(specs);

    // One weekday calendar gives every stock the same dates; only its keys are used.
    const std::vector<BarRecord> calendar = makeDailyBars(bars, endKey);
    int done = 0;
    for (const StockSpec& s : specs) {
        // Codes starting with 000 are indexes, except 0050. The main index starts at 17000, the
        // other indexes at 200, and stocks at 10 to 899.
        const bool index = s.code.startsWith(QStringLiteral("000")) && s.code != QStringLiteral("0050");
        float price = index ? (s.code == QStringLiteral("0000") ? 17000.f : 200.f) : float(rng.bounded(10, 900));
        std::vector<BarRecord> days;
        days.reserve(calendar.size());
        float margin = float(rng.bounded(100, 20000));
        float foreign = float(rng.bounded(1000, 100000));
        for (const BarRecord& c : calendar) {
            // Each day moves by up to 3% either way from the previous close, rounded to cents and
            // never below 0.5.
            const float drift = float(rng.generateDouble() - 0.5) * 0.06f;
            const float open = price;
            const float close = std::max(0.5f, std::round(price * (1 + drift) * 100) / 100);
            // Drawn one by one, in the order the stores were first made in:
            // drawn in one argument list, each compiler would draw them in
            // an order of its own and make another store.
            const float low = std::min(open, close) * (1 - float(rng.generateDouble()) * 0.02f);
            const float high = std::max(open, close) * (1 + float(rng.generateDouble()) * 0.02f);
            const float volume = float(rng.bounded(50, 20000));
            BarRecord b = makeBar(c.key(), close, volume, open, high, low);
            if (tickPrices) {
                // Stocks are rounded with RoundToTick and indexes to hundredths. High and low are
                // then widened so the open and the rounded close stay inside the range; the unary
                // plus reads the packed field as a value.
                const auto step = [index](float p) { return index ? std::round(p * 100) / 100 : RoundToTick(p); };
                b.Close = std::max(0.5f, step(b.Close));
                b.High = std::max({step(b.High), open, +b.Close});
                b.Low = std::min({step(b.Low), open, +b.Close});
            }
            // Margin and foreign holdings take random steps of up to 300 and 800 a day, clamped at
            // zero, so the balances drift rather than jump.
            margin = std::max(0.f, margin + float(rng.bounded(-300, 300)));
            foreign = std::max(0.f, foreign + float(rng.bounded(-800, 800)));
            b.MarginBal = margin;
            b.ShortBal = margin / 10;
            b.ForeignHold = foreign;
            b.ForeignPct = std::min(99.f, foreign / 2000);
            b.DealerNet = float(rng.bounded(-200, 200));
            b.TrustNet = float(rng.bounded(-200, 200));
            b.ForeignNet = float(rng.bounded(-800, 800));
            // Day-trade volume is up to 30% of the day's volume.
            b.DayTradeVol = b.Volume * float(rng.generateDouble()) * 0.3f;
            days.push_back(b);
            // The next day opens at this close, so each bar's open equals the previous bar's
            // close.
            price = b.Close;
        }
        // The folders were made above under these names: looking each new
        // file up in its folder (for another case of its name) would list
        // a folder of thousands of files once per file.
        writeWholeFile(barFileWrittenPath(s.code, 1), days);
        // The weekly and monthly files are rolled up from the same daily bars.
        writeWholeFile(barFileWrittenPath(s.code, 2), rollUp(days, false));
        writeWholeFile(barFileWrittenPath(s.code, 3), rollUp(days, true));
        // progress gets the number of stocks written so far and the total, extras included.
        if (progress)
            progress(++done, int(specs.size()));
    }
}

} // namespace
