#include "datafeed/daily_evening.h"
#include "core/barfile.h"
#include "core/events.h"
#include "core/globals.h"
#include "core/paths.h"
#include "datafeed/chip_merge.h"
#include "datafeed/daily_range.h"
#include "datafeed/steps_under_way.h"
#include "datafeed/wrong_bars.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <limits>
#include <utility>

namespace {
const QString kLf = QStringLiteral("\n");
const QString kCrLf = QStringLiteral("\r\n");
const QString kDayFileNotWhole = QStringLiteral("轉檔未完成，Down 中此日資料檔不完整，請重新下載後轉檔");
} // namespace

const QString kCutLine = QStringLiteral("最後一行被截斷");
const QString kDayFileGone = QStringLiteral("轉檔未完成，Down 中已無此日資料檔，請重新下載後轉檔");
const QString kChipTextsGone = QStringLiteral("Down 中已無該日的資券法人資料，請在 [資券法人] 重新下載並轉檔。");

// What the daily bars give back of a week (barPeriod 2) or month (3) file
// made from them: they reach back 480 trading days, where a file of old
// held up to 480 periods.
QString rebuiltHistoryText(int barPeriod) {
    const bool week = barPeriod == 2;
    const QString word = week ? QStringLiteral("週線") : QStringLiteral("月線");
    return QStringLiteral("日線只保留最近 480 個交易日，故只能重建約 %2（原%1最多保留 480 %3），更早的%1不會重建。"
                          "如需更早的%1，請重新安裝最新線圖檔(R7.exe或R7.zip)。")
        .arg(word, week ? QStringLiteral("96 週") : QStringLiteral("22 個月"),
             week ? QStringLiteral("週") : QStringLiteral("個月"));
}

// The calendar stock's daily file gone: it is named with what to do, since
// neither downloading nor other dates can give back the trading calendar.
QString calendarGoneText(const QString& calendar) {
    return rt::Failure::describe(rt::ErrFileNotFound, calendar) + kLf + kLf +
           QStringLiteral("此檔為交易日曆，請自最新線圖檔(R7.exe或R7.zip)取出此檔放回後再轉檔。");
}

// A damaged file of the calendar stock stops every day alike (its daily
// bars are the trading calendar, its week and month files decide the
// builds): the failure that names it says what to do with it, and what
// doing it costs.
QString withCalendarAdvice(const rt::Failure& e) {
    if (e.number() != rt::ErrDamagedFile)
        return e.description();
    const QString code = QString::fromLatin1(kCalendarStock);
    const QString advice[] = {
        QStringLiteral("此檔為交易日曆，請自最新線圖檔(R7.exe或R7.zip)取出此檔覆蓋後再轉檔。"),
        QStringLiteral("請刪除此檔後再轉檔：此檔由日線重建（下一個新週開始時）。") + rebuiltHistoryText(2),
        QStringLiteral("請刪除此檔後再轉檔：此檔由日線重建（下一個新月開始時）。") + rebuiltHistoryText(3),
    };
    for (int period = 1; period <= 3; ++period)
        if (e.description() == rt::Failure::describe(rt::ErrDamagedFile, barFilePath(code, period)))
            return e.description() + kLf + kLf + advice[period - 1];
    return e.description();
}

QString incompleteDayFileText(const QString& why, bool downloaded, const QString& line) {
    return (downloaded ? QStringLiteral("下載的檔案不完整") : QStringLiteral("檔案不完整")) + QStringLiteral("（") + why +
           QStringLiteral("），未列入待轉資料") + (line.isEmpty() ? QString() : QStringLiteral("：") + line.left(60));
}

QStringList dayDoubts(const QString& name, const FileLine& withoutTrades, int newestKey, const DayFileRead* day) {
    QStringList doubts;
    // Short against the day converted before it, when Down still holds that
    // day: counted as its check read it.
    DayFileRead beforeRead;
    const QString before = lastConvertedDayFile(gDownPath, itemDate(name).key(), newestKey, &beforeRead);
    if (!before.isEmpty()) {
        const QString path = downFile(name);
        if (const QString why = shortDayReason(day ? countDayFileAt(*day, path) : countDayFilePath(path),
                                               countDayFileAt(beforeRead, downFile(before)), before);
            !why.isEmpty())
            doubts << why;
    }
    if (withoutTrades.line > 0)
        doubts << QStringLiteral("最後一行只有 7 欄（缺成交筆數）");
    return doubts;
}

namespace {

// The progress of a step told to the host only when the bar moves.
class Track {
public:
    explicit Track(EveningHost& host) : host_(host) {}
    void operator()(int i, int count) {
        if (count <= 0)
            return;
        const int at = int(qint64(i) * 1000 / count);
        if (at == shown_)
            return;
        shown_ = at;
        host_.progress(at / 1000.0);
    }

private:
    EveningHost& host_;
    int shown_ = -1;
};

class Evening {
public:
    Evening(const EveningInput& in, EveningHost& host) : in_(in), host_(host) {
        run_.leftOut = in.leftOut;
        run_.newestKey = in.newestKey;
    }
    EveningRun run();

private:
    enum class FileResult { Converted, Stopped, Skipped, Declined };
    enum class ChipRedo { None, Finished, Unfinished };

    int say(const QString& text, int style, const QString& title = QString()) {
        return host_.ask(rt::Notice{text, style, title});
    }
    void stop(EveningRun::Stop why, const QString& text, int style, const QString& title) {
        if (run_.stop == EveningRun::Stop::None) {
            run_.stop = why;
            run_.cause = text;
        }
        say(text, style, title);
    }
    void convert();
    void remakePeriodFolders();
    // steps: the steps under way, when nothing has been written since they
    // were read; else they are read.
    bool buildsOwed(int beforeKey = std::numeric_limits<int>::max(), const std::vector<StepUnderWay>* steps = nullptr);
    void buildPeriod(int period);
    void tellRemade(int period, const PeriodBuild& b);
    void tellCalendarMade();
    ChipRedo redoChipDates(const std::vector<StepUnderWay>& steps);
    // open: the days under way as the record stands.
    FileResult convertFile(const QString& path, const QString& dateText, int row, const std::vector<int>& open);
    FileResult convertDay(DayConversion& c, bool& done, const DayFileRead& day, const QString& fileName,
                          const ItemDate& date);
    void markOwedBuilds(const ItemDate& date, bool calendarLine);
    // day: the file as read already.
    void takeNameChanges(const QString& fileName, const DayFileRead* day = nullptr);
    void noteUnwritable(const QString& step, const std::vector<SkippedStock>& skipped);
    void setStepLeftOut(const QString& step, const QStringList& entries) {
        keepLeftOut(withStepLeftOut(run_.leftOut, step, entries));
    }
    void keepLeftOut(const QStringList& list) {
        run_.leftOut = list;
        host_.leftOutChanged(list);
        writeSkippedStocks(list);
    }
    void purgeOldDownloads();

    const EveningInput& in_;
    EveningHost& host_;
    EveningRun run_;
    BarRecord calendarNewest_;
    BarRecord periodTarget_; // T: the periods built now end on its date
    // The week (2) and month (3) folders this run made again: their box has
    // said what the builds bring back.
    std::vector<int> remadeFolders_;
    // The week (2) and month (3) files of the calendar stock this run made
    // from the daily bars: told with what they hold when the run ends.
    std::vector<int> calendarMade_;
    // The day file whose names the run takes over, once its last day is
    // about to be done; whether they were taken.
    QString namesBeforeDone_;
    bool namesTaken_ = false;
    // Every bar file of the run looked up in one listing of its folder.
    const BarPathsOfRun barPaths_;
};

EveningRun Evening::run() {
    calendarNewest_ = in_.calendarNewest;
    try {
        convert();
    } catch (const rt::Failure& e) {
        stop(EveningRun::Stop::Failed, withCalendarAdvice(e), rt::vbCritical, QStringLiteral("TransErr"));
        run_.proposeAgain = false;
        // A file made before the failure is told all the same.
        try {
            tellCalendarMade();
        } catch (const rt::Failure& f) {
            say(withCalendarAdvice(f), rt::vbCritical, QStringLiteral("TransErr"));
        }
    }
    return std::move(run_);
}

void Evening::convert() {
    remakePeriodFolders();
    const int n = in_.count;
    // The builds and chip dates a run cut short left under way are made by
    // this run, with no day queued as well.
    const std::vector<StepUnderWay> recorded = readStepsUnderWay();
    const bool owed = std::any_of(recorded.begin(), recorded.end(),
                                  [](const StepUnderWay& s) { return s.kind != StepUnderWay::Day; });
    // With nothing queued, a day under way waits for what is missing, and so
    // does every later day: its file in Down (gone or not whole), to be
    // downloaded again, or the calendar stock's daily file, without which
    // the opening queued nothing. The box that stops the run names it; that
    // file gone stops the run with no day under way too, since no download
    // and no date typed can stand in for it. A whole day file the date
    // boxes left out is none of these.
    const std::vector<int> begun = stepKeys(recorded, StepUnderWay::Day);
    QString dayToFetch;
    if (n < 1) {
        const QString calendar = barFilePath(QString::fromLatin1(kCalendarStock), 1);
        const bool calendarGone = !rt::fileExists(calendar);
        if (!begun.empty()) {
            const QString name = QString::number(begun.front()) + QStringLiteral(".txt");
            const QString path = downFile(name);
            if (!rt::fileExists(path))
                dayToFetch = name + QStringLiteral("：") + kDayFileGone + QStringLiteral("。");
            else if (!checkDailyQuoteFilePath(path).ok)
                dayToFetch = name + QStringLiteral("：") + kDayFileNotWhole + QStringLiteral("。");
            else if (calendarGone)
                dayToFetch = name + QStringLiteral("：轉檔未完成，Down 中此日資料檔完整，但缺少交易日曆檔，無法轉檔。");
            if (calendarGone)
                dayToFetch += kLf + kLf;
        }
        if (calendarGone)
            dayToFetch += calendarGoneText(calendar);
        if (!dayToFetch.isEmpty())
            dayToFetch += QStringLiteral("   ");
    }
    // A chip date cut short is merged again first: the Friday's question
    // below reads what it writes, and the week after it sums it.
    const ChipRedo chips = n < 1 && !owed ? ChipRedo::None : redoChipDates(recorded);
    const bool chipsRedone = chips != ChipRedo::None;
    if (chipsRedone)
        calendarNewest_ = ::calendarNewest(1);
    if (n < 1 && !owed) {
        stop(dayToFetch.isEmpty() ? EveningRun::Stop::Nothing : EveningRun::Stop::Waiting,
             dayToFetch.isEmpty() ? QStringLiteral("無資料檔！ 請先下載檔案或修改開始日期") : dayToFetch,
             rt::vbExclamation, QStringLiteral("轉換中止"));
        return;
    }
    // Friday's chip data not merged yet: the week built now would lack it.
    if (n >= 1 && rt::weekday(QDate(calendarNewest_.Year + 1911, calendarNewest_.Month, calendarNewest_.Day)) == 6 &&
        calendarNewest_.MarginBal < 1 &&
        say(QStringLiteral("上週五之資券及外資尚未轉入！如現在轉檔週線將無資券資料，確認要轉檔嗎？ "),
            rt::vbExclamation | rt::vbYesNo, QStringLiteral("轉檔確認")) == rt::vbNo) {
        run_.stop = EveningRun::Stop::Friday;
        return;
    }
    host_.conversionBegun();
    const QStringList& items = in_.queue;
    const QString lastQueued = items.isEmpty() ? QString() : items.back();
    bool converted = chipsRedone, convertedAny = chipsRedone;
    // The builds a run cut short left owed come before the days after their
    // periods: their own days are done and queued no more.
    // The record as read, while nothing has written since: no chip date
    // redone, no build made.
    std::optional<std::vector<StepUnderWay>> unwritten;
    if (!chipsRedone)
        unwritten = recorded;
    if (buildsOwed(n >= 1 ? itemDate(items[0]).key() : std::numeric_limits<int>::max(),
                   unwritten ? &*unwritten : nullptr)) {
        converted = convertedAny = true;
        unwritten.reset();
    }
    if (!dayToFetch.isEmpty()) {
        stop(EveningRun::Stop::Waiting, dayToFetch, rt::vbExclamation, QStringLiteral("轉換中止"));
        converted = false;
    }
    QString declined; // the day the user declined, which changes nothing
    for (int i = 0; i < n; ++i) {
        const QString dateText = items[i].section(u'.', 0, 0);
        // No day after a day still under way: converted after it, that day
        // would be older than the calendar stock's newest bar and never
        // reach the store.
        const std::vector<int> open = stepKeys(unwritten ? *unwritten : readStepsUnderWay(), StepUnderWay::Day);
        unwritten.reset();
        if (!open.empty() && open.front() < itemDate(items[i]).key()) {
            stop(EveningRun::Stop::Waiting,
                 QStringLiteral("%1.txt 轉檔未完成，須先轉入該日，才能轉入其後的日期。請重新下載該日資料後再轉檔。   ")
                     .arg(open.front()),
                 rt::vbExclamation, QStringLiteral("轉換中止"));
            converted = false;
            break;
        }
        // The run's last day takes over the names before it is done: a run
        // cut short after it keeps them.
        if (i == n - 1)
            namesBeforeDone_ = lastQueued;
        const FileResult r = convertFile(downFile(items[i]), dateText, i, open);
        if (r == FileResult::Stopped || r == FileResult::Declined) {
            if (r == FileResult::Declined) {
                declined = items[i];
                run_.stop = EveningRun::Stop::Declined;
            }
            converted = false;
            break;
        }
        if (r == FileResult::Skipped)
            continue;
        converted = convertedAny = true;
        run_.daysConverted.push_back(dateText.toInt());
        emit appEvents().dayConverted(dateText.toInt());
        buildsOwed();
    }
    // Declined before any day was converted: the run changed nothing, and
    // nothing follows it.
    if (!declined.isEmpty() && !convertedAny)
        return;
    // Names from the day file listed last, however far the run went, unless
    // it is the day declined or they were taken already.
    if (!lastQueued.isEmpty() && lastQueued != declined && !namesTaken_)
        takeNameChanges(lastQueued);
    emit appEvents().stockListChanged();
    tellCalendarMade();
    // The stocks left out stay listed (and in Down) until their day is
    // converted again: their days are missing although the calendar stock
    // moved on.
    if (!run_.unwritable.isEmpty())
        say(QStringLiteral("下列股票的線圖檔無法寫入，該日未轉入（其餘股票已轉入）：") + kLf + kLf +
                messageList(run_.unwritable) + kLf + kLf + QStringLiteral("清單存於 Down\\") +
                QString::fromUtf8(kSkippedStocksFile),
            rt::vbExclamation, QStringLiteral("日線轉換"));
    if (converted) {
        // A chip date left under way has had its own box: the run did not
        // finish all it was given.
        if (chips != ChipRedo::Unfinished)
            say(QStringLiteral("轉 換 完 畢 ！      "), rt::vbInformation, QStringLiteral("日線轉換"));
        run_.proposeAgain = true;
    }
    run_.finished = true;
}

void Evening::remakePeriodFolders() {
    // A week or month folder deleted or renamed is made again: the builds
    // then make every file from the daily bars, which reach back 480 days
    // where the files of old held 480 periods.
    QStringList told;
    for (const int barPeriod : {2, 3}) {
        const QString dir = barFolder(barPeriod);
        if (rt::dirExists(dir))
            continue;
        rt::makeDir(dir);
        remadeFolders_.push_back(barPeriod);
        const QString word = barPeriod == 2 ? QStringLiteral("週線") : QStringLiteral("月線");
        told << word + QStringLiteral("資料夾已不存在，已重新建立：") + dir + kLf + kLf +
                    QStringLiteral("轉檔產生%1時，各股%1由日線重建；").arg(word) + rebuiltHistoryText(barPeriod);
    }
    if (!told.isEmpty())
        say(told.join(kLf + kLf), rt::vbExclamation, QStringLiteral("日線轉換"));
}

bool Evening::buildsOwed(int beforeKey, const std::vector<StepUnderWay>* steps) {
    bool any = false;
    for (const StepUnderWay& b : steps ? *steps : readStepsUnderWay()) {
        if ((b.kind != StepUnderWay::Week && b.kind != StepUnderWay::Month) || b.key >= beforeKey)
            continue;
        any = true;
        periodTarget_ = datedBar(b.key);
        if (b.kind == StepUnderWay::Week) {
            if (b.ask) {
                const QDate t(periodTarget_.Year + 1911, periodTarget_.Month, periodTarget_.Day);
                if (say(QStringLiteral("請確認：") + QLocale::system().toString(t, QLocale::ShortFormat) +
                            QStringLiteral(" 是否為該週最後一個交易日？ (長假後可能誤判，請按[取消] 即可)"),
                        rt::vbQuestion | rt::vbOKCancel, QStringLiteral("週線轉換確認")) != rt::vbOK) {
                    keepLeftOut(withOwedBuild(run_.leftOut, 1, std::nullopt));
                    leaveStep(StepUnderWay::Week, b.key);
                    continue;
                }
            }
            buildPeriod(1);
            continue;
        }
        buildPeriod(2);
        if (say(QStringLiteral("是否要自動刪除過期之資料檔？ ") + kCrLf + kCrLf +
                    QStringLiteral("(日行情、資券法人等檔案，存在Down資料夾，亦可自行手動刪除)"),
                rt::vbQuestion | rt::vbYesNo, QStringLiteral("刪除舊檔確認")) == rt::vbYes)
            purgeOldDownloads();
    }
    return any;
}

Evening::ChipRedo Evening::redoChipDates(const std::vector<StepUnderWay>& steps) {
    const std::vector<int> keys = stepKeys(steps, StepUnderWay::Chip);
    std::vector<ChipDate> dates;
    for (const int key : keys)
        if (const std::optional<ChipDate> date = chipDate(QString::number(key)))
            dates.push_back(*date);
    // Each date's step as the chip window makes it: its merge, then the
    // capital update, without which the date stays under way.
    ChipStepHooks hooks;
    hooks.begin = [&](int i) { host_.step(QStringLiteral("資券法人....") + dates[size_t(i)].text); };
    hooks.progress.yield = [this] { host_.idle(); };
    hooks.capitalUpdate = [&] { host_.step(QStringLiteral("股本更新中...")); };
    const ChipStepRun run = runChipSteps(dates, hooks);
    for (size_t i = 0; i < run.merges.size(); ++i) {
        const ChipMergeResult& r = run.merges[i];
        if (r.outcome == ChipMergeResult::Merged)
            continue;
        // Still under way: proposed again by the chip window. A stop leaves
        // the dates after it untried, for the same reason.
        QStringList unfinished{dates[i].text};
        if (r.outcome == ChipMergeResult::Unwritable)
            for (size_t j = i + 1; j < dates.size(); ++j)
                unfinished << dates[j].text;
        const QString why = r.outcome == ChipMergeResult::NoData ? kChipTextsGone : r.failure;
        say(QStringLiteral("%1 的資券法人轉檔未完成：").arg(unfinished.join(QStringLiteral("、"))) + kLf + kLf + why,
            rt::vbExclamation, QStringLiteral("資券法人"));
    }
    if (!run.capitalFailure.isEmpty())
        say(run.capitalFailure, rt::vbExclamation, QStringLiteral("股本更新"));
    // Daily files the merges found holding bars of no date, made whole.
    std::vector<WholeDailyFile> madeWhole;
    for (const ChipMergeResult& r : run.merges)
        madeWhole.insert(madeWhole.end(), r.madeWhole.begin(), r.madeWhole.end());
    if (!madeWhole.empty())
        say(wholeDailyFilesText(madeWhole), rt::vbExclamation, QStringLiteral("資券法人"));
    run_.madeWhole.insert(run_.madeWhole.end(), madeWhole.begin(), madeWhole.end());
    if (keys.empty())
        return ChipRedo::None;
    // Every date under way merged and the capitals updated, or some left.
    const bool allMerged = run.merges.size() == keys.size() &&
                           std::all_of(run.merges.begin(), run.merges.end(), [](const ChipMergeResult& r) {
                               return r.outcome == ChipMergeResult::Merged;
                           });
    const ChipRedo outcome = allMerged && run.capitalUpdated && run.capitalFailure.isEmpty() ? ChipRedo::Finished
                                                                                            : ChipRedo::Unfinished;
    // The dates whose step is done (merged, and the capitals updated), told
    // as the chip window tells them: the date merged, the bars written and
    // the capitals changed.
    if (!run.capitalUpdated || !run.capitalFailure.isEmpty())
        return outcome;
    QStringList done;
    int written = 0;
    for (size_t i = 0; i < run.merges.size(); ++i) {
        const ChipMergeResult& r = run.merges[i];
        if (r.outcome != ChipMergeResult::Merged)
            continue;
        run_.chipDatesMerged.push_back(rt::rocKey(dates[i].date));
        done << (r.noDailyBar.isEmpty() ? dates[i].text + QStringLiteral(" 已轉檔！") : r.noDailyBar);
        written += r.barsWritten;
    }
    if (!done.isEmpty())
        say(QStringLiteral("上次中斷的資券法人轉檔已完成：") + kLf + kLf + done.join(kLf) + kLf +
                QStringLiteral("共寫入 %1 筆日線資料。").arg(written) + kLf +
                capitalsUpdatedText(int(run.capitalChanges.size())) + QStringLiteral("   "),
            rt::vbInformation, QStringLiteral("資券法人"));
    return outcome;
}

void Evening::buildPeriod(int period) {
    host_.step(QStringLiteral("[") + periodParams(period).word + QStringLiteral("]") + QStringLiteral(" 線轉換"));
    host_.progress(0);
    Track track(host_);
    const PeriodBuild b = buildPeriodBars(period, periodTarget_, [&](int i, int) { track(i, gStockCount); });
    // The build is on disk: its stocks left out replace what the step
    // listed, its mark of being owed included.
    const QString stepName = periodStep(period);
    noteUnwritable(stepName, b.skipped);
    setStepLeftOut(stepName, skippedEntries(b.skipped));
    // Its words gone from Down first: a record that still holds the build
    // puts them back at the next opening.
    leaveStep(period == 1 ? StepUnderWay::Week : StepUnderWay::Month, periodTarget_.key());
    run_.builds.push_back({period, periodTarget_.key(), b.written, b.remade});
    tellRemade(period, b);
}

void Evening::tellRemade(int period, const PeriodBuild& b) {
    const int barPeriod = period == 1 ? 2 : 3;
    const bool week = period == 1;
    const QString word = week ? QStringLiteral("週線") : QStringLiteral("月線");
    const QString unit = week ? QStringLiteral("週") : QStringLiteral("個月");
    // Files found damaged and made whole: what came back of each.
    if (!b.remade.empty()) {
        QStringList entries;
        for (const RemadeFile& f : b.remade) {
            QString entry =
                f.code + u' ' + rt::rtrim(f.name) + QStringLiteral(": ") + f.why + QStringLiteral("，") +
                (f.kept ? QStringLiteral("已保留其完好的%1，其後由日線補齊（共 %2 %3）").arg(word).arg(f.bars).arg(unit)
                        : QStringLiteral("已由日線重建（共 %1 %2），更早的%3須重新安裝最新線圖檔(R7.exe或R7.zip)")
                              .arg(f.bars)
                              .arg(unit, word));
            // The bars the file could not tell apart, left out: the user
            // may know which of them was right.
            QStringList doubted;
            for (const BarFile::PlacedBar& d : f.inDoubt)
                doubted << QStringLiteral("第 %1 筆 %2 ").arg(d.record).arg(d.bar.key()) + barFiguresText(d.bar);
            if (!doubted.isEmpty())
                entry += QStringLiteral("；下列%1無法確定其位置，未保留：").arg(word) + doubted.join(QStringLiteral("、"));
            entries << entry;
        }
        say(QStringLiteral("下列股票的%1檔已損毀，已重建：").arg(word) + kLf + kLf + messageList(entries),
            rt::vbExclamation, QStringLiteral("日線轉換"));
    }
    // The calendar stock's file made from the daily bars (deleted as its
    // damage asked): told when the run ends, by what it then holds, since a
    // later day of the same run may add a period to it. A folder made again
    // this run has said it for every file.
    if (b.calendarMade > 0 &&
        std::find(remadeFolders_.begin(), remadeFolders_.end(), barPeriod) == remadeFolders_.end() &&
        std::find(calendarMade_.begin(), calendarMade_.end(), barPeriod) == calendarMade_.end())
        calendarMade_.push_back(barPeriod);
}

void Evening::tellCalendarMade() {
    // The box that asked for the file's deletion said what comes back; this
    // says what came.
    const std::vector<int> made = std::exchange(calendarMade_, {});
    for (const int barPeriod : made) {
        const bool week = barPeriod == 2;
        const int periods = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), barPeriod)).header().count;
        say(QStringLiteral("%1 的%2檔已由日線重建：共 %3 %4。")
                    .arg(QString::fromLatin1(kCalendarStock), week ? QStringLiteral("週線") : QStringLiteral("月線"))
                    .arg(periods)
                    .arg(week ? QStringLiteral("週") : QStringLiteral("個月")) +
                kLf + kLf + rebuiltHistoryText(barPeriod),
            rt::vbExclamation, QStringLiteral("日線轉換"));
    }
}

Evening::FileResult Evening::convertFile(const QString& path, const QString& dateText, int row,
                                         const std::vector<int>& open) {
    host_.dayBegun(dateText, row);
    if (!rt::fileExists(path)) {
        stop(EveningRun::Stop::Failed, QStringLiteral("找不到解壓縮後的資料檔！"), rt::vbExclamation,
             QStringLiteral("轉換中止"));
        return FileResult::Stopped;
    }
    const QString fileName = path.section(u'/', -1);
    // Decoded and each line read once, for every step below.
    const DayFileRead day = readDayFile(rt::readAll(path));
    // A file cut in its last line would give that stock a truncated figure:
    // it is not converted and the run stops before the days after it.
    if (day.cut >= 0) {
        host_.dayFileNoted(fileName, incompleteDayFileText(kCutLine, false, day.lines[day.cut]));
        stop(EveningRun::Stop::Waiting, fileName + QStringLiteral("：最後一行不完整，檔案被截斷，不轉檔。請重新下載。   "),
             rt::vbExclamation, QStringLiteral("轉換中止"));
        return FileResult::Stopped;
    }
    const ItemDate date = itemDate(dateText);
    // A day that cannot be a trading day would put a bar in the wrong place
    // of every file (a future date even hides the days before it).
    const QString refused = refusedDayReason(date, dailyToday());
    if (!refused.isEmpty()) {
        say(fileName + QStringLiteral("：") + refused + QStringLiteral("，不轉檔。   "), rt::vbExclamation,
            QStringLiteral("轉換中止"));
        return FileResult::Skipped;
    }
    // A day with markedly fewer stocks than the day before is most likely
    // cut at a line end, and a last line of seven fields may be a record cut
    // at its last comma: the stocks missing from it would fall a day behind
    // without a word. Declined, the run stops before the days after it.
    if (const QString doubts = dayDoubts(fileName, day.lineWithoutTrades(), run_.newestKey, &day).join(QStringLiteral("；"));
        !doubts.isEmpty()) {
        if (say(fileName + QStringLiteral("：") + doubts + QStringLiteral("，檔案可能不完整。") + kLf + kLf +
                    QStringLiteral("確定要轉檔嗎？"),
                rt::vbExclamation | rt::vbYesNo | rt::vbDefaultButton2, QStringLiteral("轉檔確認")) == rt::vbNo) {
            host_.dayFileNoted(fileName, doubts + QStringLiteral("，可能不完整，未轉檔"));
            return FileResult::Declined;
        }
        host_.dayFileNoted(fileName, QString());
    }
    host_.step(QStringLiteral("收盤行情....") + QString::number(date.key()));
    // Declined, that day keeps its bars and the newer days after it in the
    // queue are still converted. A day under way is converted again without
    // a question: its bars are partly written.
    if (date.key() == run_.newestKey && std::find(open.begin(), open.end(), date.key()) == open.end() &&
        say(QStringLiteral("目前要轉的資料檔收盤日與線圖檔最後一筆相同，請確認是否要取代？"),
            rt::vbExclamation | rt::vbYesNo, QStringLiteral("重覆轉檔")) == rt::vbNo)
        return FileResult::Skipped;
    host_.progress(0);
    host_.newCodes({});

    // Named as begun before its first bar: until it is done, the list says
    // the day is to be converted again.
    const QStringList inProgress{QString::fromUtf8(kDayInProgress)};
    enterStep({StepUnderWay::Day, date.key()});
    setStepLeftOut(fileName, inProgress);
    DayConversion c;
    bool done = false;
    // Ended by a failure: the list keeps what the day left out so far and,
    // unless it is done, that the rest is still to come. A failure to write
    // it is told unless it is the one that ended the day.
    const auto keepListed = [&](const QString& told) {
        try {
            setStepLeftOut(fileName, dayLeftOut(c) + (done ? QStringList() : inProgress));
        } catch (const rt::Failure& e) {
            if (e.description() != told)
                say(e.description(), rt::vbCritical, QStringLiteral("TransErr"));
        }
    };
    try {
        return convertDay(c, done, day, fileName, date);
    } catch (const rt::Failure& e) {
        keepListed(e.description());
        throw;
    } catch (...) {
        keepListed(QString());
        throw;
    }
}

Evening::FileResult Evening::convertDay(DayConversion& c, bool& done, const DayFileRead& day,
                                        const QString& fileName, const ItemDate& date) {
    const QStringList inProgress{QString::fromUtf8(kDayInProgress)};
    Track track(host_);
    convertDayLinesInto(c, day, fileName, date, track);
    host_.newCodes(c.newCodes);
    if (!c.rejected.empty()) {
        QStringList text;
        for (const RejectedLine& r : c.rejected)
            text << describeRejectedLine(fileName, r.line, r.fault, r.text);
        say(QStringLiteral("下列資料行無法讀取或數值不合理，未轉入：") + kLf + kLf + messageList(text), rt::vbExclamation,
            QStringLiteral("DataTranGo:"));
    }
    if (!c.repeated.empty()) {
        QStringList text;
        for (const RepeatedStock& r : c.repeated)
            text << describeRepeatedStock(fileName, r);
        say(QStringLiteral("下列股票在日資料檔中出現多次，以最後一行為準：") + kLf + kLf + messageList(text),
            rt::vbExclamation, QStringLiteral("DataTranGo:"));
    }
    // Files that had lost their newest bar to an earlier write cut short.
    const auto tellLost = [&] {
        if (c.lostNewest.empty())
            return;
        say(QStringLiteral("下列股票的日線檔上次寫入時中斷（如停電），當時最新的一筆 K 線未寫入而遺失，"
                           "其餘 K 線完好：") +
                kLf + kLf + messageList(skippedEntries(c.lostNewest)),
            rt::vbExclamation, QStringLiteral("DataTranGo:"));
    };
    // Files found holding bars of no date, made whole with the day's bar:
    // which bars went, and where they can be had again. Named here once:
    // the day is not offered again for them.
    const auto tellMadeWhole = [&] {
        if (c.madeWhole.empty())
            return;
        run_.madeWhole.insert(run_.madeWhole.end(), c.madeWhole.begin(), c.madeWhole.end());
        say(wholeDailyFilesText(c.madeWhole), rt::vbExclamation, QStringLiteral("DataTranGo:"));
    };
    if (c.failed) {
        tellLost();
        tellMadeWhole();
        noteUnwritable(fileName, c.skipped);
        stop(EveningRun::Stop::Failed, c.failureText, rt::vbCritical, c.failureTitle);
        setStepLeftOut(fileName, dayLeftOut(c) + inProgress);
        return FileResult::Stopped;
    }
    // The day's bars but the calendar stock's are on disk. Its new codes
    // join the stock list, the list says what it left out, and the calendar
    // stock's bar makes the day done. A day the calendar stock has already
    // (converted again) is offered again only by the list: it stays listed
    // as not done until that bar is written.
    if (!c.newCodes.empty()) {
        host_.step(QStringLiteral("加入新上市代號"));
        std::vector<NewCode> codes;
        for (const NewCode& nc : c.newCodes)
            codes.push_back({nc.code, nc.name, QString(), QString()});
        // In code order, as the sorted list of old gave them.
        std::sort(codes.begin(), codes.end(), [](const NewCode& a, const NewCode& b) {
            return a.code + u',' + a.name < b.code + u',' + b.name;
        });
        addNewCodes(codes);
    }
    const bool again = date.key() <= run_.newestKey;
    if (!again)
        setStepLeftOut(fileName, dayLeftOut(c));
    // What follows the day once it is done is settled before its calendar
    // bar: a run cut short after that bar queues the day no more, so the
    // builds it calls for stay marked until they are on disk, and the run's
    // names are taken now.
    markOwedBuilds(date, c.calendarLine.has_value());
    if (!namesBeforeDone_.isEmpty()) {
        // The file being converted is taken as read for it.
        takeNameChanges(namesBeforeDone_, namesBeforeDone_ == fileName ? &day : nullptr);
        namesBeforeDone_.clear();
        namesTaken_ = true;
    }
    const size_t skippedBefore = c.skipped.size();
    completeDay(c, date);
    if (!c.failed) {
        // The calendar stock's bar on disk before the day leaves the record:
        // lost, the day would be proposed again by that bar alone.
        if (c.calendarLine && std::none_of(c.skipped.begin(), c.skipped.end(), [](const SkippedStock& s) {
                return s.code == QString::fromLatin1(kCalendarStock);
            }))
            BarFile(barFilePath(QString::fromLatin1(kCalendarStock), 1)).sync();
        leaveStep(StepUnderWay::Day, date.key());
    }
    done = !c.failed;
    tellLost();
    tellMadeWhole();
    noteUnwritable(fileName, c.skipped);
    if (c.failed)
        stop(EveningRun::Stop::Failed, c.failureText, rt::vbCritical, c.failureTitle);
    if (again || c.skipped.size() != skippedBefore)
        setStepLeftOut(fileName, dayLeftOut(c) + (done ? QStringList() : inProgress));
    if (c.failed)
        return FileResult::Stopped;
    host_.dayDone(date);
    if (date.key() > run_.newestKey)
        run_.newestKey = date.key();
    return FileResult::Converted;
}

void Evening::markOwedBuilds(const ItemDate& date, bool calendarLine) {
    // A failure to decide (the calendar stock's files unreadable) ends the
    // run before the day is done: it is offered again, and its builds with
    // it; the box that tells it says what to do with a damaged one.
    const std::optional<PeriodDecision> d =
        calendarPeriodDecision(calendarLine ? std::optional<int>(date.key()) : std::nullopt);
    if (!d || (d->week == WeekAction::None && !d->month))
        return;
    // In the record before the day's calendar bar makes it done.
    if (d->week != WeekAction::None)
        enterStep({StepUnderWay::Week, d->target.key(), d->week == WeekAction::Ask});
    if (d->month)
        enterStep({StepUnderWay::Month, d->target.key(), false});
    QStringList list = run_.leftOut;
    if (d->week != WeekAction::None)
        list = withOwedBuild(list, 1, OwedBuild{1, d->target.key(), d->week == WeekAction::Ask});
    if (d->month)
        list = withOwedBuild(list, 2, OwedBuild{2, d->target.key(), false});
    keepLeftOut(list);
}

void Evening::takeNameChanges(const QString& fileName, const DayFileRead* day) {
    std::optional<DayFileRead> read;
    if (!day) {
        const QString path = downFile(fileName);
        if (!rt::fileExists(path))
            return;
        day = &read.emplace(readDayFile(rt::readAll(path)));
    }
    if (day->cut < 0)
        for (const QString& e : applyNameChanges(*day)) {
            run_.nameChanges << e;
            host_.nameChanged(e);
        }
}

void Evening::noteUnwritable(const QString& step, const std::vector<SkippedStock>& skipped) {
    if (skipped.empty())
        return;
    run_.unwritable << stepLeftOutHeading(step) << skippedEntries(skipped);
}

void Evening::purgeOldDownloads() {
    host_.step(QStringLiteral("清理過期日資料..."));
    int count = 0;
    for (const QString& name : purgeCandidates(gDownPath, QDateTime::currentDateTime())) {
        host_.step(name);
        if (QFile::remove(gDownPath + name))
            ++count;
    }
    host_.step(QStringLiteral("刪除過期檔案數量：") + QString::number(count));
}

} // namespace

EveningRun runEvening(const EveningInput& in, EveningHost& host) {
    // A bar file read whole once in the run: its later writes read the
    // bars they need.
    const BarFileRun files;
    // A day file read once in the run: the next day compares with it.
    const DayFilesOfRun dayFiles;
    return Evening(in, host).run();
}
