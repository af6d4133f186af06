#pragma once
// The evening a user meets after a week's end, on a store whose days end on
// Thursday 115-01-29: Friday's and Monday's day files converted in one run
// by the engine the daily window calls, with the answers such a user gives,
// then Monday's chip date merged.
#include "core/barfile.h"
#include "core/paths.h"
#include "datafeed/chip_merge.h"
#include "datafeed/daily_evening.h"
#include "datafeed/weekmonth.h"
#include "runtime/dialogs.h"

#include <QStringList>

namespace lvevening {

inline constexpr int kThursday = 1150129, kFriday = 1150130, kMonday = 1150202;

// Yes to converting before Friday's chip data, no to deleting old downloads.
inline int answer(const QString& title) { return title == QStringLiteral("刪除舊檔確認") ? rt::vbNo : rt::vbYes; }

class Answers : public EveningHost {
public:
    QStringList titles;
    int ask(const rt::Notice& box) override {
        titles << box.title;
        return answer(box.title);
    }
};

// Friday's and Monday's day files converted, the week and the month built;
// empty when the run made every step, else why it stopped.
inline QString runFridayAndMonday() {
    EveningInput in;
    in.queue = {QString::number(kFriday) + QStringLiteral(".txt"), QString::number(kMonday) + QStringLiteral(".txt")};
    in.count = 2;
    in.calendarNewest = BarFile(barFilePath(QString::fromLatin1(kCalendarStock), 1)).readInOrder().back();
    in.newestKey = kThursday;
    Answers host;
    const EveningRun run = runEvening(in, host);
    if (run.stop != EveningRun::Stop::None || run.daysConverted.size() != 2 || run.builds.size() != 2)
        return QStringLiteral("the evening stopped: ") + run.cause + host.titles.join(u',');
    return QString();
}

// Monday's chip date merged and the capitals updated; empty when it was,
// else why not.
inline QString mondaysChipStep() {
    const ChipStepRun run = runChipSteps({*chipDate(QString::number(kMonday))});
    const ChipMergeResult& r = run.merges.front();
    if (r.outcome != ChipMergeResult::Merged || !run.capitalFailure.isEmpty())
        return QStringLiteral("the chip step did not merge: ") + r.failure + run.capitalFailure;
    return QString();
}

} // namespace lvevening
