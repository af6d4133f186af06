#pragma once
// The program's own record of the steps that write the store and are under
// way: a day's conversion, a week or month build, a chip date's merge. A
// step enters it (on disk) before its first write and leaves it only once
// all it wrote is on disk, so that whatever ends a run (a failure, kill -9,
// a power loss) the next opening finds every step it has to finish or do
// again, in date order. It lives in the program folder, apart from Down,
// whose files the user may delete; it is ASCII only, so that an editor's
// encoding cannot change what it says, and carries a check line, so that a
// torn, emptied or edited record reads as damaged. A record missing or
// damaged is rebuilt from the store, never read as "nothing under way".
#include <QByteArray>
#include <optional>
#include <vector>

struct StepUnderWay {
    // In the order the steps of one date are made: the day, its chip data,
    // then the week and the month that end on it.
    enum Kind { Day, Chip, Week, Month } kind = Day;
    int key = 0;      // the day, the chip date, or T, the day the period ends on
    bool ask = false; // Week: a week the user must still confirm T as the last day of

    bool operator==(const StepUnderWay& o) const { return kind == o.kind && key == o.key && ask == o.ask; }
};

// The record's text, and the steps it holds (sorted); nothing when the
// text is not a whole record (another first line, a line of no step, a
// check line that does not match what stands above it).
QByteArray stepsText(const std::vector<StepUnderWay>& steps);
std::optional<std::vector<StepUnderWay>> parseSteps(const QByteArray& text);

// The steps as the store shows them under way: the week and month builds
// the calendar stock's period files lack (its newest completed week and
// month by its daily bars; a build writes that stock's file last, once every
// other file is on disk) or the list in Down still marks owed, and the chip
// dates whose marker bars of "1101" and "00001" say merged while the
// calendar stock's bar of the date lacks them (where its bars carry margin
// balances at all). Conservative: a build owed whose files are whole writes
// nothing.
std::vector<StepUnderWay> stepsFromStore();

// The steps under way in date order: the record's, or the store's when the
// record is missing or damaged. A record is damaged too when it names a step
// the program never makes with the store as it is (the calendar stock's
// daily bars, and today): a key that is no date a bar can carry; a day older
// than the calendar stock's newest (which may be under way again), a Sunday,
// a Saturday whose day file is not in Down, or a day to come; a chip date the
// calendar stock lacks; a week or month whose T the calendar stock lacks, or
// after which the next day, held or under way, is none or one of T's own
// period; a week the user is still to confirm that the daily window,
// converting that next day, would not ask
// (by the calendar stock's week file, as the build leaves it until its last
// write; taken as it stands while that file cannot be read). Such a record
// (another machine's, a user's tool) would build a period cut short, refuse
// every later day or propose a date for good. While the calendar stock's
// daily file holds no bar or cannot be read, the record is taken as it
// stands.
std::vector<StepUnderWay> readStepsUnderWay();
// The same, with a record that was missing or damaged written as rebuilt
// when the store shows steps owed: what showed them (a damaged period file
// of the calendar stock, which the user is told to delete) may go before
// they are made, and they stay owed until then. A damaged record with
// nothing owed is removed (left, a step it names may become one the program
// makes, a day to come once it comes, and be obeyed though never begun); a
// missing one stays missing, so that a store still mended (its calendar file
// put back) is asked again. On disk when it returns.
std::vector<StepUnderWay> keepStepsUnderWay();
// The keys of the steps of one kind under way, in date order.
std::vector<int> stepKeys(const std::vector<StepUnderWay>& steps, StepUnderWay::Kind kind);

// The chip dates under way whose reports the exchanges no longer serve
// (unservable) that the finished step of a later date ends: their bars can
// be merged no further, and that date's capital update stands in place of
// theirs. Kept, they would be proposed as cut short at every opening.
std::vector<int> chipStepsEndedBy(const std::vector<int>& unservable, const std::vector<int>& finished);

// Writes the record with the step in (a step already there stays once), or
// without every step of its kind and key; on disk when they return.
void enterStep(const StepUnderWay& step);
void leaveStep(StepUnderWay::Kind kind, int key);
// Every step of its kind and of one of the keys, in one write.
void leaveSteps(StepUnderWay::Kind kind, const std::vector<int>& keys);
