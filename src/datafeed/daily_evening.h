#pragma once
// The evening's update ("轉檔") without a window: the chip dates and the week
// and month builds a run cut short left under way, each queued day in order
// with the builds it calls for, the names taken over and the list of what
// was left out. The daily window shows the queue and answers the questions;
// everything the run decides and writes is here, beside runChipSteps.
#include "core/records.h"
#include "datafeed/daily_convert.h"
#include "datafeed/daily_quote.h"
#include "datafeed/weekmonth.h"
#include "runtime/dialogs.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace rt {
class Failure;
}

// What the run asks of and tells its window. Boxes come in the order the
// run meets them, questions among them; the rest only shows where the run
// is. Progress is told only when the bar moves (a thousandth of the
// track), so a window pays for it at most a thousand times a step.
class EveningHost {
public:
    virtual ~EveningHost() = default;
    // A box of the run; a question's answer (rt::vbYes, rt::vbOK, ...).
    virtual int ask(const rt::Notice& box) = 0;
    // The step under way (「處理項目」) and the bar's place on the track.
    virtual void step(const QString&) {}
    virtual void progress(double /*fraction*/) {}
    // Now and then within a step that moves no bar (a chip date's merge).
    virtual void idle() {}
    // The run's days begin: the new codes counted so far are no more.
    virtual void conversionBegun() {}
    // The i-th day of the queue is being converted (dateText: its ROC date).
    virtual void dayBegun(const QString& /*dateText*/, int /*row*/) {}
    // The new codes of the day being converted (none: the lists are cleared).
    virtual void newCodes(const std::vector<NewCode>&) {}
    virtual void nameChanged(const QString& /*entry*/) {}
    // The list of what was left out, as Down now keeps it.
    virtual void leftOutChanged(const QStringList&) {}
    // A day file named beside that list (text), or no more named (empty).
    virtual void dayFileNoted(const QString& /*name*/, const QString& /*text*/) {}
    // A day done: the calendar stock's newest day.
    virtual void dayDone(const ItemDate&) {}
};

struct EveningInput {
    QStringList queue;         // the queued day files ("1031208.txt"), in date order
    int count = 0;             // how many of them to convert, from the first
    BarRecord calendarNewest;  // the calendar stock's newest bar, as the queue was proposed
    int newestKey = 0;         // the newest day the window shows, as a key
    QStringList leftOut;       // the list of what was left out, as Down keeps it
};

struct EveningRun {
    enum class Stop {
        None,        // every step given was made
        Nothing,     // nothing queued and nothing owed: the box said why
        Friday,      // the user declined to convert before Friday's chip data
        Declined,    // the user declined a day that may be incomplete
        Waiting,     // a day under way waits for its file or the calendar stock's
        Failed,      // a failure ended the run (cause)
    };
    Stop stop = Stop::None;
    QString cause;                       // the box's text that ended the run
    std::vector<int> daysConverted;      // keys, in order
    struct Build {
        int period = 1;                  // 1 week, 2 month
        int targetKey = 0;               // T
        int written = 0;
        std::vector<RemadeFile> remade;  // files made whole
    };
    std::vector<Build> builds;
    std::vector<int> chipDatesMerged;    // keys of the chip dates under way made
    std::vector<WholeDailyFile> madeWhole; // daily files made whole
    QStringList unwritable;              // stocks left out, under their steps
    QStringList nameChanges;
    QStringList leftOut;                 // the list of what was left out at the end
    int newestKey = 0;
    // The run changed the store: the window proposes the queue again and
    // the alert check runs.
    bool proposeAgain = false;
    bool finished = false;               // dailyUpdateFinished is due
};

// The whole run of "轉檔" once the queue stands (the calendar stock's files
// checked). Every failure of the program's own is told through host and
// ends the run (Stop::Failed); any other escapes.
EveningRun runEvening(const EveningInput& in, EveningHost& host);

// The texts a window shares with the run.
extern const QString kCutLine;
extern const QString kDayFileGone;
extern const QString kChipTextsGone;
// The calendar stock's daily file gone, with what to do.
QString calendarGoneText(const QString& calendar);
// A failure, with what to do when it names a damaged file of the calendar stock.
QString withCalendarAdvice(const rt::Failure& e);
// What the daily bars give back of a week (2) or month (3) file made from them.
QString rebuiltHistoryText(int barPeriod);
// What is said of a day file kept out of the queue as incomplete.
QString incompleteDayFileText(const QString& why, bool downloaded, const QString& line);
// Why a day file may be incomplete, for the user to confirm before it is
// converted: short against the day converted before it (newestKey: the
// calendar stock's newest day), a last line without trades. day: the file
// as read already, else it is read from Down.
QStringList dayDoubts(const QString& name, const FileLine& withoutTrades, int newestKey,
                      const DayFileRead* day = nullptr);
