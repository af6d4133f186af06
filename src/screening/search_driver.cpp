/*
 * Checks a screening setup, runs the engine over it, and keeps the screening files of the find
 * folder. planSearch takes the setup through its refusals in order, fills the condition table and
 * returns a plan that holds either one refusal or the bars back, scaled values, per-period
 * settings, candidates and any warnings. runSearch needs a plan without a refusal from the same
 * setup: it loads the stock records once and hands each ticked period's engine run only the
 * survivors of the run before, then writes the log whose name is built from the reference date,
 * bars back, periods and set. The other functions list, read, write and delete set, log and CSV
 * files in the find folder.
 */
#include "screening/search_driver.h"

#include "core/file_names.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/stock_list_file.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace screening {

namespace {

Notice warning(const QString& text, const QString& title) { return {text, rt::vbExclamation, title}; }

// Pads to three digits as the messages number slots: 5 gives "005", 62 gives "062".
QString slotNumber(int slot) { return QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0')); }

const QString kPeriodChars[3] = {QStringLiteral("日"), QStringLiteral("週"), QStringLiteral("月")};

// Whether the text begins with a number as the leading-number parse reads
// one (ASCII digits, a sign or a point before them, or "&H" and a hex digit).
bool beginsWithNumber(const QString& text) {
    // Leading blanks are allowed; " -.5" and "&h1F" match, while "abc", "-" or "&Hz" do not, so
    // they are refused rather than read as 0.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\.?[0-9]|&[Hh][0-9A-Fa-f])"));
    return number.match(text).hasMatch();
}

QString valueRefusal(const std::vector<ValueProblem>& bad) {
    // A heading, then one line per problem as the offending line, an arrow and the rule it breaks.
    QStringList lines{QStringLiteral("下列條件之值不合，請修改：   ")};
    for (const ValueProblem& p : bad)
        lines << p.line + QStringLiteral("  → ") + p.rule;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString findFolder() { return screeningFolder(); }

QString logFileName(const QString& referenceDate, int barsBack, const QString& periods, const QString& setName,
                    const QString& firstChosenLine) {
    // Without a set name the first chosen line stands in: "012.均線多頭  " gives "均線多頭", and a line
    // without a dot is used whole; only trailing spaces go.
    QString set = setName;
    if (set.isEmpty()) {
        const int dot = firstChosenLine.indexOf(QLatin1Char('.'));
        set = dot < 0 ? firstChosenLine : firstChosenLine.mid(dot + 1);
        while (set.endsWith(QLatin1Char(' ')))
            set.chop(1);
    }
    // Bars back 3 gives "(T-3)" after the date; 0 adds nothing, so a search at the latest bar has
    // no T part.
    const QString t = barsBack != 0 ? QStringLiteral("(T-%1)").arg(barsBack) : QString();
    // The set part leaves room for the rest of the name within the limit.
    return cleanFileName(referenceDate, 8) + t + QLatin1Char('_') + periods + QLatin1Char('_') + cleanFileName(set, 60) +
           QStringLiteral(".log");
}

QString logTag(const QString& logName) {
    // Adding 1 turns indexOf's -1 into 0, so a missing "(T-" falls under the q < 7 test. With
    // "(T-" at index 7 (q 8), mid(0, 7) takes the seven characters before it; at index 6 (q 7)
    // only six exist, so "0" is put in front.
    const int q = logName.indexOf(QStringLiteral("(T-")) + 1; // 1-based, 0 when absent
    if (q < 7)
        return {};
    if (q == 7)
        return QLatin1Char('0') + logName.mid(0, 6);
    return logName.mid(q - 8, 7);
}

QStringList candidateCodes(bool fromGroups, const QStringList& groupPaths, bool fourDigitOnly) {
    QStringList codes;
    if (fromGroups) {
        // The index is built once and each group line is kept only if its code is a known stock.
        const StockCodeIndex index;
        for (const QString& path : groupPaths) {
            if (!rt::fileExists(path))
                continue;
            for (const QString& line : rt::readTextLines(path)) {
                const QString code = stockListCode(line);
                if (code.isEmpty() || !index.find(code) || (fourDigitOnly && code.size() > 4))
                    continue;
                codes << code;
            }
        }
    } else {
        // The global code table is read 1-based up to gStockCount; blank entries are skipped.
        for (int i = 1; i <= gStockCount; ++i) {
            const QString code = gStockCodes[size_t(i)].trimmed();
            if (!code.isEmpty() && !(fourDigitOnly && code.size() > 4))
                codes << code;
        }
    }
    // Sorting before unique removes a code that several group or log files share, so each stock is
    // screened once.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

QString barsBackRule(const QString& typed) {
    return QStringLiteral("基準日須填 0 以上的整數 (幾天前)：") + rt::typedForMessage(typed) + QStringLiteral("   ");
}

SearchPlan planSearch(const SearchSetup& setup, ConditionTable& table) {
    SearchPlan plan;
    // Each refusal returns a copy of the plan at once, so later checks never run after the first
    // failure.
    auto refuse = [&](const QString& text, const QString& title) {
        plan.refusal = warning(text, title);
        return plan;
    };
    auto refuseBarsBack = [&](const QString& text) {
        plan.barsBackRefused = true;
        return refuse(text, QStringLiteral("基準日"));
    };
    // Refusals follow the order the user meets them: periods, chosen lines, lines that cannot run,
    // values, set name, bars back, data, day counts, switched-off indicators, candidates.
    if (!setup.periods[0] && !setup.periods[1] && !setup.periods[2])
        return refuse(QStringLiteral("尚未勾選 搜尋對象！   "), QStringLiteral("Error"));
    if (setup.chosen.isEmpty())
        return refuse(QStringLiteral("尚未選擇任何條件 -> 請先新增條件！"), QStringLiteral("未選條件"));
    if (const QStringList bad = refusedLines(setup.chosen); !bad.isEmpty())
        return refuse(QStringLiteral("下列條件無法搜尋，請先移除：   \n") + bad.join(QLatin1Char('\n')),
                      QStringLiteral("錯誤"));
    if (const auto bad = valueProblems(setup.chosen); !bad.empty())
        return refuse(valueRefusal(bad), QStringLiteral("條件值錯誤"));
    if (!setup.setName.isEmpty())
        if (const QString why = setNameRefusal(setup.setName); !why.isEmpty())
            return refuse(why, QStringLiteral("錯誤"));

    // The box is read by its leading number; a text without one is no
    // reference day (it would run as 0), an empty box is 0.
    const QString backText = setup.barsBackText.trimmed();
    const QString backRule = barsBackRule(backText);
    // Val reads only the leading number, so "3天" passes as 3 while text with no number at all is
    // refused instead of running as 0.
    if (!backText.isEmpty() && !beginsWithNumber(backText))
        return refuseBarsBack(backRule);
    double back = 0;
    try {
        // Half-even rounding: 2.5 gives 2, 3.5 gives 4; a number Val cannot hold throws
        // rt::Failure and becomes the overflow refusal.
        back = rt::roundHalfEven(rt::Val(backText));
    } catch (const rt::Failure&) {
        return refuseBarsBack(QStringLiteral("溢位：") + backRule);
    }
    if (back < 0)
        return refuseBarsBack(QStringLiteral("基準日不可小於 0 天前！   "));
    // The cap keeps the int conversion in range; the calendar check below then refuses anything at
    // or past the bar count.
    plan.barsBack = back > 30000 ? 30000 : int(back);
    for (int p = 1; p <= 3; ++p) {
        // Settings are read for all three periods, ticked or not; only ticked periods need a
        // calendar.
        plan.settings[p] = PeriodSettings::fromSettings(p);
        if (!setup.periods[p - 1])
            continue;
        const auto cal = readCalendar(p, 0);
        if (!cal)
            return refuse(QStringLiteral("找不到 0050 之%1線資料，無法搜尋！   ").arg(kPeriodChars[p - 1]),
                          QStringLiteral("無資料"));
        // With 250 calendar bars, bars back may be 0 to 249.
        if (plan.barsBack >= cal->count)
            return refuseBarsBack(QStringLiteral("基準日須小於 0050 之%1線 K 棒數 %2！   ")
                                      .arg(kPeriodChars[p - 1])
                                      .arg(cal->count));
    }

    // The table is filled here even if a later check refuses, so the caller's table already
    // reflects the chosen lines.
    table.fill(setup.chosen);
    bool usesW = false, usesM = false;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (table.selected[size_t(slot)]) {
            usesW |= bool(slotReads(slot) & ChipDays);
            usesM |= bool(slotReads(slot) & PriceDays);
        }
    }
    // The two sample-day lines are read like a chosen line where a chosen
    // condition counts over them.
    QStringList sampleLines;
    // Sample-day lines are checked only when a chosen slot reads the days they hold, so a bad
    // unused sample value does not block a search.
    for (const QString& line : setup.available)
        if ((usesW && lineSlot(line) == kChipDaysSlot) || (usesM && lineSlot(line) == kPriceDaysSlot))
            sampleLines << line;
    if (const auto bad = valueProblems(sampleLines); !bad.empty())
        return refuse(valueRefusal(bad), QStringLiteral("條件值錯誤"));
    table.readSampleDays(setup.available);
    // The values are scaled after the sample days are read, so w and m below are the scaled
    // counts.
    plan.values = scaledForSearch(table);

    // Counts of bars below 1 would compare nothing.
    QStringList counts;
    // Any chosen slot that reads a bar count from p is listed by its three-digit number when that
    // count is below 1.
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (plan.values.selected[size_t(slot)] && (slotReads(slot) & BarCountP) && plan.values.p[size_t(slot)] < 1)
            counts << slotNumber(slot);
    if (usesW && plan.values.w < 1)
        counts << QStringLiteral("032 (融資券取樣日數)");
    if (usesM && plan.values.m < 1)
        counts << QStringLiteral("059 (股價取樣日數)");
    if (!counts.isEmpty())
        return refuse(QStringLiteral("下列條件之天數須至少為 1：   \n") + counts.join(QLatin1Char('\n')),
                      QStringLiteral("條件值錯誤"));

    // Conditions that read a switched-off indicator: one warning, no search.
    QStringList off;
    for (int p = 1; p <= 3; ++p) {
        if (!setup.periods[p - 1])
            continue;
        // One line per slot, period and switched-off setting, for example "020日線：" followed by the
        // settings joined with "、".
        for (const SwitchedOff& s : switchedOffReads(plan.values.selected, plan.settings[p]))
            off << QStringLiteral("%1%2線：%3").arg(slotNumber(s.slot), kPeriodChars[p - 1], s.settings.join(QStringLiteral("、")));
    }
    if (!off.isEmpty())
        return refuse(QStringLiteral("下列條件所用之指標週期設定為 0 (已關閉)，請先於 [設定] 修改週期：   \n") +
                          off.join(QLatin1Char('\n')),
                      QStringLiteral("指標未啟用"));

    // Candidates come last; refusedAfterClearing tells the window this refusal comes after it has
    // cleared the old results.
    plan.candidates = candidateCodes(setup.fromGroups, setup.groupPaths, setup.fourDigitOnly);
    if (plan.candidates.isEmpty()) {
        plan.refusedAfterClearing = true;
        if (setup.fromGroups)
            return refuse(QStringLiteral("所指定之自選群組或條件歷史檔內無資料！  "), QStringLiteral("Error"));
        return refuse(QStringLiteral("勾選之搜尋對象無資料，請確認！   "), QStringLiteral("無資料"));
    }

    bool chip = false;
    for (int slot = 1; slot <= kSlotCount; ++slot)
        chip |= plan.values.selected[size_t(slot)] && (slotReads(slot) & ChipFields);
    // The warning is given at most once, for the first ticked period whose calendar has chipShift
    // -9; the calendar cannot be missing here, as the period checks above already refused that.
    for (int p = 1; p <= 3 && chip; ++p) {
        if (!setup.periods[p - 1])
            continue;
        if (readCalendar(p, 0)->chipShift == -9) {
            plan.warnings.push_back(warning(
                QStringLiteral("0050 最近兩根%1線尚無籌碼資料：籌碼類條件 (033-046、062-065) 不予篩選，個股皆視為符合！   ")
                    .arg(kPeriodChars[p - 1]),
                QStringLiteral("籌碼資料")));
            break;
        }
    }
    return plan;
}

SearchOutcome runSearch(const SearchSetup& setup, const SearchPlan& plan, const EngineProgress& progress) {
    SearchOutcome out;
    // The stock records are loaded once and shared by every period's run through a pointer in the
    // engine input.
    const StockRecords stocks = StockRecords::load();
    QStringList survivors = plan.candidates;
    for (int p = 1; p <= 3; ++p) {
        if (!setup.periods[p - 1])
            continue;
        out.periodsText += kPeriodChars[p - 1];
        out.lastPeriod = p;
        EngineInput in;
        // Each period screens only what passed the period before, so day then week then month
        // narrows the list.
        in.candidates = survivors;
        in.period = p;
        in.barsBack = plan.barsBack;
        in.partialBar = setup.partialBar;
        in.prevDayOnly = setup.prevDayOnly;
        in.values = plan.values;
        in.settings = plan.settings[p];
        in.stocks = &stocks;
        const EngineResult r = FindStart(in, progress);
        // The reference date is that of the first ticked period run, kept even if that run is
        // cancelled.
        if (out.referenceDate.isEmpty())
            out.referenceDate = r.referenceDate;
        if (r.cancelled) {
            // A cancelled search returns with no result lines and no log, and periodsText holds
            // only the periods begun.
            out.cancelled = true;
            return out;
        }
        survivors = r.passing;
    }
    // Nothing passed: no log is written and logPath stays empty.
    if (survivors.isEmpty())
        return out;
    const StockCodeIndex index;
    for (const QString& code : survivors) {
        const int i = index.find(code);
        // A code the index cannot find still gets a line, built from the code with an empty name.
        out.resultLines << (i > 0 ? stockListLine(i) : stockListLine(code, QString()));
    }
    std::sort(out.resultLines.begin(), out.resultLines.end(), listTextLess);
    const QString name = logFileName(out.referenceDate, plan.barsBack, out.periodsText, setup.setName,
                                     setup.chosen.isEmpty() ? QString() : setup.chosen.first());
    // The folder is made first so the log write has somewhere to go.
    rt::makeDir(findFolder());
    // A log of the same name but for letter case is this search's log too.
    out.logPath = logPath(name);
    writeStockListFile(out.logPath, out.resultLines);
    return out;
}

Notice searchDoneNotice(const SearchOutcome& o) {
    // completeBaseName drops ".log" from the shown name, which is how the log appears in the chart
    // screen's group menu.
    const QString base = QFileInfo(o.logPath).completeBaseName();
    return {QStringLiteral("符合條件個股數： %1\n\n若要看線圖可點 [看線圖] 或於個股線圖畫面點選：   \n\n選擇股票群組 -> 條件選股 -> ")
                    .arg(o.resultLines.size()) +
                base,
            rt::vbInformation, QStringLiteral("搜尋完畢")};
}

bool validSetName(const QString& name) { return fileNameProblem(name) == FileNameProblem::None; }

QString setNameRefusal(const QString& name) {
    const FileNameProblem p = fileNameProblem(name);
    if (p == FileNameProblem::TooLong)
        return QStringLiteral("條件檔名稱") + fileNameRule(p) + QStringLiteral("！   ");
    if (p != FileNameProblem::None)
        return QStringLiteral("條件檔名稱") + fileNameRule(p) + QStringLiteral("：") + name + QStringLiteral("   ");
    return QString();
}

QString setNameTaken(const QString& name) {
    const QString had = listNameIn(name, setNames());
    // The very same name is no clash, so saving under it replaces the set; only a name differing
    // in case is refused.
    return !had.isEmpty() && had != name ? listNameClashText(QStringLiteral("條件檔"), had) : QString();
}

QString setPath(const QString& name) { return rt::resolvePath(findFolder(), name + QStringLiteral(".set")); }

QString logPath(const QString& name) {
    // The suffix test ignores case, so "a.LOG" is taken as is and "a" becomes "a.log".
    return rt::resolvePath(findFolder(),
                           name.endsWith(QStringLiteral(".log"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".log"));
}

namespace {
QStringList namesIn(const QString& pattern, bool stripExtension) {
    QStringList out;
    // completeBaseName keeps inner dots: "x.y.set" gives "x.y".
    for (const QString& f : QDir(findFolder()).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        out << (stripExtension ? QFileInfo(f).completeBaseName() : f);
    return out;
}
} // namespace

std::vector<ListFile> groupAndLogFiles() {
    std::vector<ListFile> out;
    // Watch groups come first, then logs; each folder's files are sorted by name without regard to
    // case.
    const std::pair<QString, QString> sources[] = {{gMePath, QStringLiteral("*.me")}, {findFolder(), QStringLiteral("*.log")}};
    for (const auto& [dir, pattern] : sources) {
        const QDir d(dir);
        for (const QString& name : d.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase))
            out.push_back({name, d.filePath(name)});
    }
    return out;
}

QStringList setNames() { return namesIn(QStringLiteral("*.set"), true); }
QStringList logNames() { return namesIn(QStringLiteral("*.log"), false); }

QStringList readListLines(const QString& path) {
    QStringList out;
    if (!rt::fileExists(path))
        return out;
    // Only lines longer than five characters are kept; shorter lines are taken to carry no stock.
    for (const QString& line : rt::readTextLines(path))
        if (line.size() > 5)
            out << line;
    return out;
}

QStringList readLogLines(const QString& path) {
    QStringList out;
    if (!rt::fileExists(path))
        return out;
    for (const QString& line : rt::readTextLines(path))
        if (!line.isEmpty())
            out << line;
    return out;
}

void writeSet(const QString& name, const QStringList& lines) {
    rt::makeDir(findFolder());
    rt::writeTextLines(setPath(name), lines);
}

QString writeFindCsv(const QString& logFile) {
    QStringList out;
    for (const QString& line : rt::readTextLines(logFile))
        if (line.size() >= 6)
            out << QString(line).replace(QLatin1Char(' '), QLatin1Char(','));
    // Each call overwrites the same "Find.csv" in the find folder.
    const QString path = findFolder() + QStringLiteral("Find.csv");
    rt::writeTextLines(path, out);
    return path;
}

// "3" gives 91.2, rounded to 91 days; "6" gives 182.4, rounded to 182.
int ageDays(const QString& ageText) { return int(rt::roundHalfEven(rt::Val(ageText) * 30.4)); }

LogRemoval deleteLogs(const QStringList& names) {
    LogRemoval r;
    for (const QString& name : names) {
        const QString path = logPath(name);
        // A log already gone counts neither as removed nor as stayed.
        if (!QFileInfo::exists(path))
            continue;
        try {
            rt::removeFile(path);
            ++r.removed;
        } catch (const rt::Failure& f) {
            // The failure's description is kept for the message, so one undeletable log does not
            // stop the rest.
            r.stayed << f.description();
        }
    }
    return r;
}

LogRemoval deleteLogsOlderThan(int days, const QDateTime& now) {
    QStringList old;
    for (const QString& name : logNames())
        if (fileAgeDays(QFileInfo(findFolder() + name).lastModified(), now) > days)
            old << name;
    return deleteLogs(old);
}

QString stayedLogsText(const LogRemoval& r) {
    if (r.stayed.isEmpty())
        return QString();
    // A few lines name the files; the box stays within the screen however
    // many there are.
    constexpr int kShown = 8;
    QString text = QStringLiteral("下列歷史檔無法刪除，仍留在原處：   ");
    // With 10 logs that stayed, eight are named and a last line gives the total of 10.
    for (int i = 0; i < r.stayed.size() && i < kShown; ++i)
        text += u'\n' + r.stayed[i];
    if (r.stayed.size() > kShown)
        text += u'\n' + QStringLiteral("…等共 %1 個檔案").arg(r.stayed.size());
    return text;
}

} // namespace screening
