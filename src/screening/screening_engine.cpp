/*
 * Runs one period's screen. FindStart reads the calendar stock's bar file for the newest date, the
 * reference date and the chip shift. It then loads each candidate's bars into one reused Buffers,
 * may append a partial bar folded from daily bars, and hands the stock to passesBlocks.
 * passesBlocks calls computeSeries to fill only the series the chosen slots need, then runs the
 * chosen slots' blocks in slot order and stops at the first answer other than Pass. StockRecords
 * finds info records by trimmed code; the buffers and the DMI scratch are reused from stock to
 * stock.
 */
#include "screening/screening_engine.h"

#include "core/barfile.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stocklist.h"
#include "indicators/screening_series.h"
#include "runtime/error.h"

#include <algorithm>
#include <array>
#include <memory>

namespace screening {

namespace {

// The calendar stock: its bar file fixes the newest date that every candidate must end on.
const QString kCalendarCode = QStringLiteral("0050");

int dateOf(const BarRecord& b) { return b.key(); }

// The buffers of one run: a stock's bars and its daily bars for the partial
// bar, element 0 never a bar.
struct Buffers {
    std::array<BarRecord, kBufferBars + 2> bars{};
    // Daily bars read by partialBar, in the same layout with element 0 unused.
    std::array<BarRecord, kBufferBars + 1> days{};
    ScreenValues values;
};

// Folds the daily bars after the newest period bar into one bar, the newest
// day's date, close and balances with the range, volumes and net figures of
// all of them. Nothing when no day is later than the period bar.
std::optional<BarRecord> partialBar(const QString& code, const BarRecord& newestPeriodBar, Buffers& buf) {
    BarRecord header;
    // Period 1 is the daily file; a missing file or one with no bars gives no partial bar.
    const auto h = BarFile(barFilePath(code, 1)).readWhole(header, buf.days.data() + 1, kBufferBars);
    if (!h || h->count < 1)
        return std::nullopt;
    // Only the bars read into the buffer are used, so the last one is days[count].
    const int count = std::min(h->count, kBufferBars);
    const int periodDate = dateOf(newestPeriodBar);
    // When the last daily bar is no later than the period bar, no day is left to fold.
    if (dateOf(buf.days[size_t(count)]) <= periodDate)
        return std::nullopt;
    // Starts from the last day, which keeps its date, close and balances, then walks back.
    // Example: periodDate 5, days dated 6, 7, 8: work starts as day 8, folds 7 then 6, takes Open
    // from 6 and stops at the day dated 5.
    BarRecord work = buf.days[size_t(count)];
    for (int i = count - 1; i >= 1; --i) {
        const BarRecord& d = buf.days[size_t(i)];
        if (dateOf(d) <= periodDate)
            break;
        work.Open = d.Open;
        work.High = std::max(float(work.High), float(d.High));
        work.Low = std::min(float(work.Low), float(d.Low));
        work.Volume += d.Volume;
        work.Trades += d.Trades;
        work.DayTradeVol += d.DayTradeVol;
        work.DealerNet += d.DealerNet;
        work.TrustNet += d.TrustNet;
        work.ForeignNet += d.ForeignNet;
    }
    return work;
}

} // namespace

// Indexes each record by its trimmed code; with a duplicate code the later record wins, since
// QHash::insert replaces.
StockRecords::StockRecords(std::vector<StockInfoRecord> records) : records_(std::move(records)) {
    for (size_t i = 0; i < records_.size(); ++i)
        index_.insert(records_[i].code().trimmed(), int(i));
}

StockRecords StockRecords::load() { return StockRecords(readStockRecords(gInfoFile)); }

const StockInfoRecord* StockRecords::find(const QString& code) const {
    // The lookup code is trimmed the same way, so blanks around either code do not stop a match.
    const auto it = index_.constFind(code.trimmed());
    return it == index_.constEnd() ? nullptr : &records_[size_t(*it)];
}

QString referenceDateText(const BarRecord& bar) {
    // Year as stored, then month and day zero-padded: Year 103, Month 12, Day 1 gives 1031201.
    return QString::number(bar.Year) + QStringLiteral("%1%2").arg(int(bar.Month), 2, 10, QLatin1Char('0')).arg(int(bar.Day), 2, 10, QLatin1Char('0'));
}

std::optional<CalendarState> readCalendar(int period, int barsBack) {
    // Unlike Buffers, this array starts at element 0, so the last bar read sits at count - 1.
    std::array<BarRecord, kBufferBars> bars{};
    BarRecord header;
    const auto h = BarFile(barFilePath(kCalendarCode, period)).readWhole(header, bars.data(), kBufferBars);
    if (!h || h->count < 1)
        return std::nullopt;
    CalendarState c;
    c.count = std::min(h->count, kBufferBars);
    // The last bar also decides the chip shift below: a margin balance above 1 marks chip data,
    // giving 0 for the last bar, -1 for the one before, and -9 otherwise or with a single bar.
    c.newest = bars[size_t(c.count - 1)];
    // Example: 100 bars and barsBack 150 clamp back to 99, so the reference date is that of
    // bars[0].
    const int back = std::clamp(barsBack, 0, c.count - 1);
    c.referenceDate = referenceDateText(bars[size_t(c.count - 1 - back)]);
    // The chip shift comes from the newest bars whatever the bars back.
    if (c.newest.MarginBal > 1)
        c.chipShift = 0;
    else if (c.count >= 2 && bars[size_t(c.count - 2)].MarginBal > 1)
        c.chipShift = -1;
    else
        c.chipShift = -9;
    return c;
}

ind::BarSpan computeSeries(const BarRecord* bars, int r, const PeriodSettings& s, const SeriesNeeds& needs,
                           ScreenValues& v) {
    // Resetting first keeps a group not asked for this stock empty instead of holding the previous
    // stock's value.
    v.reset(needs.dmi);
    // One pass over the prices tells the RSI, KD, MACD and DMI whether the
    // stock holds a damaged bar.
    const ind::BarSpan span = ind::checkedSpan(bars, r, ind::kScreenSpanFigures);
    for (int k = 1; k <= 10; ++k) {
        if (!needs.ma[size_t(k)])
            continue;
        const bool price = k <= 6;
        const auto a = ind::screenAverage(bars, r, price ? s.priceLine(k) : s.volumeLine(k - 6),
                                          price ? &BarRecord::Close : &BarRecord::Volume);
        v.ma[size_t(k)] = a.now;
        if (price)
            v.maPrev[size_t(k)] = a.prev;
    }
    for (int i = 1; i <= 2; ++i) {
        if (!needs.rsi[size_t(i)])
            continue;
        const auto x = ind::screenRsi(span, s.rsiPeriod(i));
        v.rsi[size_t(i)] = x.now;
        v.rsiPrev[size_t(i)] = x.prev;
    }
    // Needs both RSIs; if either is missing or not asked for, rsiDiff stays empty from the reset.
    if (v.rsi[1] && v.rsi[2])
        v.rsiDiff = float(double(*v.rsi[1]) - *v.rsi[2]);
    if (needs.kd) {
        const auto kd = ind::screenKd(span, s.kdPeriod());
        v.k = kd.k, v.d = kd.d, v.kPrev = kd.kPrev, v.dPrev = kd.dPrev, v.kMinusD = kd.kMinusD, v.j = kd.j;
    }
    // BIAS keeps only the current average over Close for each of its two periods.
    for (int i = 1; i <= 2; ++i)
        if (needs.bias[size_t(i)])
            v.biasMa[size_t(i)] = ind::screenAverage(bars, r, s.biasPeriod(i), &BarRecord::Close).now;
    if (needs.macd) {
        const auto m = ind::screenMacd(span, s.macdFast(), s.macdSlow(), s.macdSignal());
        v.dif = m.dif, v.difPrev = m.difPrev, v.sig = m.sig, v.sigPrev = m.sigPrev;
        v.hist = m.hist, v.histPrev = m.histPrev, v.histPrev2 = m.histPrev2;
    }
    if (needs.dmi) {
        // The DMI tables live in the values; the DX stays with the series.
        static thread_local ind::ScreenDmi dmi;
        if (ind::screenDmi(span, s.dmiPeriod(), dmi)) {
            v.plusDI = dmi.plusDI;
            v.minusDI = dmi.minusDI;
            v.adx = dmi.adx;
        }
    }
    return span;
}

bool passesBlocks(const StockTest& stock, const EngineInput& in, const SeriesNeeds& needs, int maCount,
                  int chipShift, ScreenValues& values) {
    const ind::BarSpan span = computeSeries(stock.bars, stock.r, in.settings, needs, values);
    BlockContext c;
    c.r = stock.r;
    c.bars = stock.bars;
    c.span = span;
    c.n = stock.n;
    c.info = stock.info;
    c.v = &values;
    c.settings = &in.settings;
    c.W = in.values.w;
    c.M = in.values.m;
    c.d = in.prevDayOnly;
    c.chipShift = chipShift;
    c.maCount = maCount;
    // NotEvaluable fails a stock just as Fail does, and a chosen slot with no block fails it too;
    // later blocks are then not run.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (!in.values.selected[size_t(slot)])
            continue;
        // Tests may pass their own table; otherwise slotBlock gives the program's block for the
        // slot.
        const ConditionBlock block = in.blocks ? (*in.blocks)[size_t(slot)] : slotBlock(slot);
        if (!block)
            return false;
        // Only P and Q change per slot; the rest of the context is shared by all blocks of this
        // stock.
        c.P = in.values.p[size_t(slot)];
        c.Q = in.values.q[size_t(slot)];
        if (block(c) != Outcome::Pass)
            return false;
    }
    return true;
}

EngineResult FindStart(const EngineInput& in, const EngineProgress& progress) {
    EngineResult res;
    // A missing or empty calendar file raises ErrFileNotFound, and no candidate is tested.
    const auto cal = readCalendar(in.period, in.barsBack);
    if (!cal)
        rt::raise(rt::ErrFileNotFound);
    res.referenceDate = cal->referenceDate;
    res.chipShift = cal->chipShift;
    const int line2 = in.settings.priceLine(2);
    const int maCount = maCountOf(in.settings);
    const SeriesNeeds needs = seriesNeeds(in.values.selected, maCount);
    const int newestDate = dateOf(cal->newest);
    // An empty record handed to blocks when the code has no record or no StockRecords was given,
    // so info is never null.
    static const StockInfoRecord kNoRecord{};

    // One heap buffer reused for every candidate keeps the large arrays off the stack.
    auto buf = std::make_unique<Buffers>();
    const int total = int(in.candidates.size());
    for (int i = 0; i < total; ++i) {
        const QString& code = in.candidates[i];
        bool pass = false;
        try {
            BarRecord header;
            BarRecord* bars = buf->bars.data();
            const auto h = BarFile(barFilePath(code, in.period)).readWhole(header, bars + 1, kBufferBars);
            int n = h ? std::min(h->count, kBufferBars) : 0;
            // A stock whose last bar is not on the calendar's newest date is never tested, so it
            // does not pass.
            if (n > line2 && dateOf(bars[n]) == newestDate) {
                if (in.partialBar && in.period > 1) {
                    if (const auto extra = partialBar(code, bars[n], *buf)) {
                        // A full buffer shifts bars 2..n down one place, dropping the oldest bar,
                        // so the partial bar takes slot n; otherwise it goes at n + 1.
                        if (n == kBufferBars)
                            std::copy(bars + 2, bars + n + 1, bars + 1);
                        else
                            ++n;
                        bars[n] = *extra;
                    }
                }
                const int r = n - in.barsBack;
                if (r > line2 && r >= 1) {
                    const StockInfoRecord* info = in.stocks ? in.stocks->find(code) : nullptr;
                    pass = passesBlocks({bars, n, r, info ? info : &kNoRecord}, in, needs, maCount, cal->chipShift,
                                        buf->values);
                }
            }
        } catch (const rt::Failure&) {
            pass = false; // a stock whose file cannot be read or tested is dropped
        }
        if (pass)
            res.passing << code;
        // Called after every candidate, passing or not; a false return discards the passes so far
        // and marks the run cancelled.
        if (progress && !progress(i + 1, total)) {
            res.cancelled = true;
            res.passing.clear();
            return res;
        }
    }
    return res;
}

} // namespace screening
