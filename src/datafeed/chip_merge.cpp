#include "datafeed/chip_merge.h"
#include "core/barfile.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "datafeed/chip_reports.h"
#include "datafeed/daily_convert.h"
#include "datafeed/steps_under_way.h"
#include "datafeed/weekmonth.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

const ChipStage kChipStages[7] = {
    {"轉上市資券", "-C1.txt", "轉市資券"}, {"轉上櫃資券", "-C2.txt", "轉櫃資券"},
    {"轉市總外資", "-F0.txt", "轉總外資"}, {"轉上市外資", "-F1.txt", "轉市外資"},
    {"轉上櫃外資", "-F2.txt", "轉總外資"}, {"轉市法人", "-T3.txt", "轉市法人err"},
    {"轉櫃法人", "-T2.txt", "轉櫃法人"},
};

namespace {

enum Stage { StC1, StC2, StF0, StF1, StF2, StT3, StT2 };

// The form each stage's text is checked against (the legacy total-foreign
// text has the four fields of the OTC foreign-holding text).
const ChipTag kStageTags[7] = {ChipTag::C1, ChipTag::C2, ChipTag::F2, ChipTag::F1,
                               ChipTag::F2, ChipTag::T3, ChipTag::T2};

// What one line does to its stock's bar of the date.
struct Update {
    enum Kind {
        Margin,      // MarginBal, ShortBal, DayTradeVol; not on the oldest bar
        IndexMargin, // the listed index: MarginBal, ShortBal; not on the oldest bar
        OtcTotals,   // the OTC index: the summed balances of the OTC stocks written
        Foreign,     // ForeignHold, ForeignPct
        Net,         // ForeignNet, TrustNet, DealerNet
    } kind;
    float v[3] = {0, 0, 0};
    bool fromOtc = false; // a C2 line: counts towards the OTC index's totals
};

struct StockPlan {
    QString code;
    std::vector<Update> updates;
};

class Plan {
public:
    explicit Plan(const QHash<QString, int>& known) : known_(known), slots_(size_t(gStockCount) + 1, -1) {}
    // The stock-table index of a code, 0 when the table does not hold it.
    int known(const QString& code) const { return known_.value(code, 0); }
    // An update of a stock (its table index, or 0 for an index code the
    // table lacks).
    void add(const QString& code, int tableIndex, const Update& u) {
        const bool inTable = tableIndex > 0 && size_t(tableIndex) < slots_.size();
        int slot = inTable ? slots_[size_t(tableIndex)] : other_.value(code, -1);
        if (slot < 0) {
            slot = int(stocks_.size());
            stocks_.push_back({code, {}});
            if (inTable)
                slots_[size_t(tableIndex)] = slot;
            else
                other_.insert(code, slot);
        }
        stocks_[size_t(slot)].updates.push_back(u);
    }
    std::vector<StockPlan>& stocks() { return stocks_; }

private:
    const QHash<QString, int>& known_;
    std::vector<int> slots_;
    QHash<QString, int> other_;
    std::vector<StockPlan> stocks_;
};

using Fields = QList<QStringView>;

// The fields of a text line, as views into it.
Fields fieldsOf(const QString& line) { return QStringView(line).split(u','); }

// A figure of a text line; the readers have named and left out every line
// whose figures a bar cannot hold.
double num(const Fields& f, int k) { return leadingNumber(f[k]); }

// A code field of 4 to 6 characters (counted before blanks are removed).
bool codeLength(QStringView field) { return field.size() >= 4 && field.size() <= 6; }

QString codeOf(const Fields& f) { return f[0].trimmed().toString(); }

// The stock lines of a margin report: lines shorter than minLength or with
// fewer than minFields fields, and codes that are not stocks, are passed
// over; margin balance, short balance and offset from the given fields.
struct MarginColumns {
    int minLength, minFields, margin, shortBalance, offset;
    bool fromOtc;
};
void planMarginLines(const QStringList& lines, Plan& plan, const MarginColumns& c) {
    for (const QString& line : lines) {
        const Fields f = fieldsOf(line);
        const QString code = codeOf(f);
        if (line.size() < c.minLength || !codeLength(f[0]) || leadingNumber(code) < 1 || f.size() < c.minFields)
            continue;
        const int at = plan.known(code);
        if (!at)
            continue;
        Update u{Update::Margin};
        u.v[0] = float(num(f, c.margin));
        u.v[1] = float(num(f, c.shortBalance));
        u.v[2] = float(num(f, c.offset));
        u.fromOtc = c.fromOtc;
        plan.add(code, at, u);
    }
}

void planC1(const QStringList& lines, Plan& plan) {
    // The listed index's balances from the market summary above the stock
    // rows, wherever it stands. The reader refused a text whose summary
    // lacks either: without it the index keeps what it holds.
    if (const std::optional<MarketMargin> m = listedMarketMargin(lines)) {
        Update idx{Update::IndexMargin};
        idx.v[0] = float(rt::roundHalfEven(m->margin) / 1000);     // thousands of lots
        idx.v[1] = float(rt::roundHalfEven(m->shortBalance) / 100); // hundreds of lots
        plan.add(QStringLiteral("0000"), plan.known(QStringLiteral("0000")), idx);
    }
    planMarginLines(lines, plan, {11, 15, 6, 12, 14, false});
}

void planC2(const QStringList& lines, Plan& plan) {
    planMarginLines(lines, plan, {21, 19, 6, 14, 18, true});
    plan.add(QStringLiteral("00001"), plan.known(QStringLiteral("00001")), Update{Update::OtcTotals});
}

void planForeignTotal(const QStringList& lines, Plan& plan) {
    for (const QString& line : lines) {
        const Fields f = fieldsOf(line);
        const QString code = codeOf(f);
        if (f.size() < 4)
            continue;
        const int at = plan.known(code);
        if (!at)
            continue;
        Update u{Update::Foreign};
        u.v[0] = float(num(f, 2) / 1000);
        u.v[1] = float(num(f, 3));
        plan.add(code, at, u);
    }
}

void planF1(const QStringList& lines, Plan& plan) {
    for (const QString& line : lines) {
        const Fields f = fieldsOf(line);
        const QString code = codeOf(f);
        if (!codeLength(f[0]) || leadingNumber(code) < 1 || f.size() < 11)
            continue;
        const int at = plan.known(code);
        if (!at)
            continue;
        Update u{Update::Foreign};
        u.v[0] = float(num(f, 5) / 1000);
        u.v[1] = float(num(f, 7));
        plan.add(code, at, u);
    }
}

// The net buying of an institutional text: the stock rows' figures from
// the columns of the layout the report came in, the market total line's
// from its own.
void planNet(const QStringList& lines, Plan& plan, bool listed, const NetColumns& rowColumns) {
    const ChipTag tag = listed ? ChipTag::T3 : ChipTag::T2;
    const NetColumns totalColumns = marketTotalColumns(tag);
    for (const QString& line : lines) {
        const Fields f = fieldsOf(line);
        const QString code = codeOf(f);
        const NetColumns& col = f.size() >= 2 && isMarketTotalLine(tag, f[0], f[1]) ? totalColumns : rowColumns;
        const int need = std::max({col.foreign, col.trust, col.dealer}) + 1;
        if (!codeLength(f[0]) || f.size() < need)
            continue;
        const int at = plan.known(code);
        if (!at)
            continue;
        // Six-character codes of the listed report: ETFs ("00...") and
        // the "9..." depositary receipts; warrants are left out.
        if (listed && f[0].size() == 6 && !f[0].startsWith(u"00") && !f[0].startsWith(u'9'))
            continue;
        Update u{Update::Net};
        u.v[0] = float(num(f, col.foreign) / 1000);
        u.v[1] = float(num(f, col.trust) / 1000);
        u.v[2] = float(num(f, col.dealer) / 1000);
        plan.add(code, at, u);
    }
}

struct OtcTotals {
    double margin = 0, shortBal = 0;
    int stocks = 0; // the OTC stocks counted
};

// Writes a stock's updates into b, its bar of the date and the k-th bar
// from the oldest (k = 1: the oldest bar the file holds); true when it
// changed it. An OTC stock's balances go into `counted`, for the OTC
// index's totals once its bar is written.
bool applyUpdates(const StockPlan& s, BarRecord& b, int k, const OtcTotals& totals, OtcTotals& counted) {
    bool wrote = false;
    for (const Update& u : s.updates) {
        switch (u.kind) {
        case Update::Margin:
            if (k < 2)
                break;
            b.MarginBal = u.v[0];
            b.ShortBal = u.v[1];
            b.DayTradeVol = u.v[2];
            if (u.fromOtc) {
                counted.margin += rt::roundHalfEven(b.MarginBal);
                counted.shortBal += rt::roundHalfEven(b.ShortBal);
                ++counted.stocks;
            }
            wrote = true;
            break;
        case Update::IndexMargin:
            if (k < 2)
                break;
            b.MarginBal = u.v[0];
            b.ShortBal = u.v[1];
            wrote = true;
            break;
        case Update::OtcTotals:
            // Without a stock counted the sum is no balance of the market:
            // the index keeps what it holds.
            if (k < 2 || totals.stocks == 0)
                break;
            b.MarginBal = float(totals.margin / 1000);
            b.ShortBal = float(totals.shortBal / 100);
            b.DayTradeVol = 0;
            wrote = true;
            break;
        case Update::Foreign:
            b.ForeignHold = u.v[0];
            b.ForeignPct = u.v[1];
            wrote = true;
            break;
        case Update::Net:
            b.ForeignNet = u.v[0];
            b.TrustNet = u.v[1];
            b.DealerNet = u.v[2];
            wrote = true;
            break;
        }
    }
    return wrote;
}

// Writes a stock's updates into its bar of the date; true when it wrote.
// The file is read whole and checked as every writer checks it (the
// length, a header that names no ring, bars out of date order or of no
// date anywhere in the ring: "檔案損毀"), once a run (BarFileRun), so that
// no file the chart would refuse is written into, nor a bar found by a
// date that is none. Only the chip fields of that one bar are rewritten in place,
// unsynced: a merge cut short is redone, and the store is synced once.
// A file holding bars of no date is made whole (whole), the date's bar
// given its figures there, and said in madeWhole: not counted written.
// An OTC stock counts towards the OTC index's totals only once its bar is
// written: the index holds the sum of what the stocks' bars hold.
bool applyToStock(const StockPlan& s, const ChipDate& date, OtcTotals& totals, DailyFilesMadeWhole& whole) {
    const int key = date.year() * 10000 + date.date.month() * 100 + date.date.day();
    OtcTotals counted;
    const QString path = barFilePath(s.code, 1);
    BarFile file(path, BarFile::Overwrite::RedoneAfterCut);
    bool wrote = false, madeWhole = false;
    try {
        wrote = file.rewriteBarOfDate(key, [&](BarRecord& b, const BarFileHeader& h, int after) {
            return applyUpdates(s, b, h.count - after, totals, counted);
        });
    } catch (const rt::Failure& e) {
        if (e.number() != rt::ErrDamagedFile || e.description() != rt::Failure::describe(rt::ErrDamagedFile, path))
            throw;
        const int16_t idx = FindCodeIndex(s.code);
        std::vector<BarRecord>* bars =
            whole.makeWhole(s.code, idx > 0 ? gStockNames[size_t(idx)] : QString(), path, latestDayHeld());
        if (!bars)
            throw;
        const auto at = std::find_if(bars->begin(), bars->end(), [&](const BarRecord& b) { return b.key() == key; });
        wrote = at != bars->end() && applyUpdates(s, *at, int(at - bars->begin()) + 1, totals, counted);
        whole.stage(s.code);
        madeWhole = true;
    }
    if (wrote) {
        totals.margin += counted.margin;
        totals.shortBal += counted.shortBal;
        totals.stocks += counted.stocks;
    }
    return wrote && !madeWhole;
}

// The folder of a stock's daily bar file, as a failure of the whole folder
// names it.
QString barFolderOf(const QString& code) { return QFileInfo(barFilePath(code, 1)).absolutePath(); }

// The stock table by code (trailing blanks removed): the exact code search
// of every line, done once per merge.
QHash<QString, int> knownCodes() {
    QHash<QString, int> known;
    known.reserve(gStockCount);
    for (int i = gStockCount; i >= 1; --i) // the first of equal codes wins
        known.insert(rt::rtrim(gStockCodes[size_t(i)]), i);
    return known;
}

// Why a date whose texts wrote nothing found no bar: the calendar stock's
// daily bars, written last of every converted day, tell whether the store
// holds the date at all. Empty when it does (or cannot tell).
QString whyNoDailyBar(const ChipDate& date) {
    const int key = rt::rocKey(date.date);
    std::vector<BarRecord> bars(gMaxBars);
    BarRecord headerRecord;
    std::optional<BarFileHeader> h;
    try {
        h = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), 1)).readWhole(headerRecord, bars.data(), gMaxBars);
    } catch (const rt::Failure&) {
        return QString(); // a damaged calendar is named where it is read for its own sake
    }
    const QString missing = QStringLiteral("日線檔沒有 %1 的資料").arg(key);
    if (!h || h->count < 1)
        return missing + QStringLiteral("（尚無日線，請先轉入日線）");
    bars.resize(size_t(h->count));
    const int oldest = bars.front().key(), newest = bars.back().key();
    if (key < oldest)
        return missing + QStringLiteral("（最早一筆為 %1，日線只保留最近 %2 筆）").arg(oldest).arg(gMaxBars);
    if (key > newest)
        return missing + QStringLiteral("（最後一筆為 %1，請先轉入該日日線）").arg(newest);
    for (const BarRecord& b : bars)
        if (b.key() == key)
            return QString();
    return missing + QStringLiteral("（該日不是交易日，或該日日線未轉入）");
}

} // namespace

ChipMergeResult mergeChipDate(const ChipDate& date, const ChipMergeProgress& progress) {
    ChipMergeResult res;
    const QHash<QString, int> known = knownCodes();
    Plan plan(known);

    // Read and check every text of the date first.
    for (int st = 0; st < 7; ++st) {
        if (progress.stage)
            progress.stage(QString::fromUtf8(kChipStages[st].caption));
        const QString name = date.text + QString::fromUtf8(kChipStages[st].suffix);
        const QString path = downFile(name);
        if (!rt::fileExists(path))
            continue;
        QStringList lines;
        NetColumns net;
        try {
            ChipReading text = checkChipText(kStageTags[st], rt::readTextLines(path), date.date, name);
            lines = std::move(text.lines);
            net = text.net;
            res.leftOut << text.leftOut;
        } catch (const rt::Failure& e) {
            res.outcome = ChipMergeResult::Refused;
            res.failure = e.description();
            res.failureTitle = QString::fromUtf8(kChipStages[st].title);
            return res;
        }
        res.texts << name;
        switch (Stage(st)) {
        case StC1: planC1(lines, plan); break;
        case StC2: planC2(lines, plan); break;
        case StF0:
        case StF2: planForeignTotal(lines, plan); break;
        case StF1: planF1(lines, plan); break;
        case StT3: planNet(lines, plan, true, net); break;
        case StT2: planNet(lines, plan, false, net); break;
        }
    }
    if (res.texts.isEmpty())
        return res;
    res.outcome = ChipMergeResult::Merged;

    // The stocks first, then the listed index, and the bars that say the
    // date is merged last, once all before them is on disk: the reference
    // stock "1101" and the OTC index, by which the chip window proposes the
    // dates still lacking (CheckBS), and the calendar stock, by whose margin
    // balance the daily window tells a Friday merged. The OTC index, whose
    // margin totals sum the OTC stocks written, is the very last. A power
    // loss at any moment then leaves the date proposed again until every
    // stock holds it, by those bars or by the record of the steps under
    // way, which the date leaves once these last few are synced too.
    OtcTotals totals;
    std::vector<const StockPlan*> first, last;
    const StockPlan* listedIndex = nullptr;
    const StockPlan* otcIndex = nullptr;
    for (const StockPlan& s : plan.stocks()) {
        if (s.code == QStringLiteral("0000"))
            listedIndex = &s;
        else if (s.code == QStringLiteral("00001"))
            otcIndex = &s;
        else if (s.code == QStringLiteral("1101") || s.code == QString::fromLatin1(kCalendarStock))
            last.push_back(&s);
        else
            first.push_back(&s);
    }
    if (listedIndex)
        first.push_back(listedIndex);
    if (otcIndex)
        last.push_back(otcIndex);
    int sinceYield = 0;
    QStringList denied; // bar files this user may not write
    QString deniedFolder;
    // Writes the bars of the stocks; false when the disk took no more. The
    // files made whole are staged in whole, put in place by the sync after
    // them.
    const auto writeAll = [&](const std::vector<const StockPlan*>& stocks, DailyFilesMadeWhole& whole) {
        for (const StockPlan* s : stocks) {
            try {
                if (applyToStock(*s, date, totals, whole))
                    ++res.barsWritten;
            } catch (const rt::Failure& e) {
                if (e.number() == rt::ErrDiskFull) {
                    // Every bar after this one would fail alike: the date
                    // stops here, and the folder is named once.
                    res.outcome = ChipMergeResult::Unwritable;
                    res.failure = rt::Failure::describe(rt::ErrDiskFull, barFolderOf(s->code));
                    return false;
                }
                if (e.number() == rt::ErrPermissionDenied) {
                    denied << e.description();
                    if (deniedFolder.isEmpty())
                        deniedFolder = barFolderOf(s->code);
                } else {
                    res.damaged << e.description();
                }
            }
            if (progress.yield && ++sinceYield == 50) {
                sinceYield = 0;
                progress.yield();
            }
        }
        return true;
    };
    // Makes the bars written survive a power loss by one sync of the file
    // system, which puts the files made whole on disk before they take
    // their places; false when the disk would not (the date is not done).
    const auto syncWritten = [&](DailyFilesMadeWhole& whole) {
        try {
            res.madeWhole.insert(res.madeWhole.end(), whole.files().begin(), whole.files().end());
            if (!whole.empty())
                whole.commit();
            else if (res.barsWritten > 0)
                syncBarFiles(1);
            return true;
        } catch (const rt::Failure& e) {
            res.outcome = ChipMergeResult::Unwritable;
            res.failure = e.description();
            return false;
        }
    };
    // In the record of the steps under way before the first bar, and there
    // still when the merge returns: the date leaves it with its capital
    // update (runChipSteps). A merge cut short is made again, the marker
    // bars included, whatever they came to say.
    const int key = rt::rocKey(date.date);
    const auto underWay = [&](const std::function<void()>& step) {
        try {
            step();
            return true;
        } catch (const rt::Failure& e) {
            res.outcome = ChipMergeResult::Unwritable;
            res.failure = e.description();
            return false;
        }
    };
    DailyFilesMadeWhole wholeFirst, wholeLast;
    if (underWay([&] { enterStep({StepUnderWay::Chip, key}); }) && writeAll(first, wholeFirst) &&
        syncWritten(wholeFirst) && writeAll(last, wholeLast) && res.outcome == ChipMergeResult::Merged &&
        (wholeLast.empty() || syncWritten(wholeLast)))
        underWay([&] {
            for (const StockPlan* s : last)
                if (const BarFile f(barFilePath(s->code, 1)); f.exists())
                    f.sync();
        });
    if (!denied.isEmpty()) {
        // None written: the folder is closed to this user, said once. Some
        // written: the few files refused are named like damaged ones.
        if (res.outcome == ChipMergeResult::Merged && res.barsWritten == 0) {
            res.outcome = ChipMergeResult::Unwritable;
            res.failure = rt::Failure::describe(rt::ErrPermissionDenied, deniedFolder);
        } else {
            res.damaged << denied;
        }
    }
    if (res.outcome == ChipMergeResult::Merged && res.barsWritten == 0)
        res.noDailyBar = whyNoDailyBar(date);
    if (res.barsWritten > 0)
        emit appEvents().chipDataMerged(rt::rocKey(date.date));
    return res;
}

bool anyChipText(const ChipDate& date) {
    return std::any_of(std::begin(kChipStages), std::end(kChipStages), [&](const ChipStage& st) {
        return rt::fileExists(downFile(date.text + QString::fromUtf8(st.suffix)));
    });
}

QString capitalsUpdatedText(int changed) { return QStringLiteral("股本更新完畢！ 更新數量： ") + QString::number(changed); }

QString capitalChangeLine(const QString& code, const QString& name, float oldCapital, float newCapital, int market) {
    const QString n = rt::rtrim(name);
    const int pad = std::max(0, 13 - rt::cp950Length(n));
    const float change = newCapital - oldCapital;
    const QString rel = oldCapital > 0 ? rt::Format(double(change) / double(oldCapital), u"0.0%")
                                       : QStringLiteral("100.0%");
    return rt::padRight(code, 6) + n + QString(pad, u' ') + rt::Format(newCapital, u"0.#0").rightJustified(8) +
           QStringLiteral("  (") + rt::Format(change, u"0.00)").rightJustified(9) + rel.rightJustified(8) +
           QStringLiteral("  ") + gMarketNames[market];
}

QStringList UpdateCap(const QString& dateText) {
    QStringList changes;
    std::vector<StockInfoRecord> recs = readStockRecords(gInfoFile);
    QHash<QString, size_t> at;
    for (size_t i = recs.size(); i-- > 0;)
        at.insert(recs[i].code(), i);
    const std::vector<StockInfoRecord> before = recs;

    struct List {
        const char* suffix;
        int field;
        uint8_t market;
    };
    static const List lists[3] = {{"-F1.txt", 3, 1}, {"-F2.txt", 1, 2}, {"-F3.txt", 1, 3}};
    for (const List& l : lists) {
        const QString path = downFile(dateText + QString::fromLatin1(l.suffix));
        if (!rt::fileExists(path))
            continue;
        for (const QString& line : rt::readTextLines(path)) {
            if (leadingNumber(line) <= 0)
                continue; // "0000", titles and notes
            const QStringList f = chipFields(line);
            const auto it = at.find(rt::padRight(rt::trim(f[0]), 6));
            if (it == at.end() || f.size() <= l.field)
                continue;
            StockInfoRecord& r = recs[*it];
            const float capital = float(leadingNumber(f[l.field]) / 10000000);
            if (std::fabs(capital - r.Capital) > 0.004f) {
                changes << capitalChangeLine(r.code(), r.name(), r.Capital, capital, l.market);
                r.setCapital(capital);
            }
            r.Market = l.market;
        }
    }
    // One replacement of the whole file: a failure on the way leaves the
    // stock list as it was.
    bool changed = false;
    for (size_t i = 0; i < recs.size() && !changed; ++i)
        changed = std::memcmp(&recs[i], &before[i], sizeof(StockInfoRecord)) != 0;
    if (changed)
        writeStockRecords(gInfoFile, recs);
    reloadStockTable();
    if (changed)
        emit appEvents().stockListChanged();
    changes.sort();
    return changes;
}

ChipStepRun runChipSteps(const std::vector<ChipDate>& dates, const ChipStepHooks& hooks) {
    // A daily file read whole once for all the dates (BarFileRun).
    const BarFileRun files;
    ChipStepRun run;
    QString capitalDate;
    std::vector<int> merged; // the dates that leave the record with the capital update
    for (size_t i = 0; i < dates.size() && run.stoppedBy.isEmpty(); ++i) {
        if (hooks.begin)
            hooks.begin(int(i));
        ChipMergeResult r;
        try {
            r = withBarPathsOfRun([&] { return mergeChipDate(dates[i], hooks.progress); });
        } catch (const rt::Failure& e) {
            r.outcome = ChipMergeResult::Refused;
            r.failure = e.description();
            r.failureTitle = QStringLiteral("資券法人");
        }
        switch (r.outcome) {
        case ChipMergeResult::Merged:
            merged.push_back(rt::rocKey(dates[i].date));
            capitalDate = dates[i].text;
            break;
        case ChipMergeResult::NoData:
            capitalDate = dates[i].text; // the emerging market's issued shares may be there
            break;
        case ChipMergeResult::Refused: break;
        case ChipMergeResult::Unwritable:
            // The dates after it would fail alike, and so would the stock
            // list: the capital is updated by the run that completes.
            run.stoppedBy = r.failure;
            break;
        }
        run.merges.push_back(std::move(r));
        if (hooks.merged)
            hooks.merged(int(i), run.merges.back());
    }
    if (capitalDate.isEmpty() || !run.stoppedBy.isEmpty())
        return run;
    if (hooks.capitalUpdate)
        hooks.capitalUpdate();
    run.capitalUpdated = true;
    try {
        run.capitalChanges = UpdateCap(capitalDate);
        leaveSteps(StepUnderWay::Chip, merged);
    } catch (const rt::Failure& e) {
        run.capitalFailure = e.description();
    }
    return run;
}
