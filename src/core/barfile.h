#pragma once
// A stock's bar file of one period: records 1..480 are a ring of bars, record
// 481 the header (newest record in the Close slot, oldest in Open, count in
// Volume). Each operation opens the file, does its work and closes it.
//
// Every operation but readNewest() and newest() reads the file whole and
// checks it first, except a write within an engine's run to a file the run
// found sound already (BarFileRun), which reads only what it needs. A file
// is either absent, empty (0 bytes, or a count of 0: no bars, created anew
// by the next append), or sound: 481 records, three header slots that name
// the same span, dates rising along the ring. Anything else is damaged: the failure "檔案損毀：<path>", and
// nothing is written to the file. A writer (every operation that writes a
// bar, and check()) asks more: each bar of the ring holds a date
// (BarRecord::holdsDate), since a bar of no date reads as a key above the
// days that come after it; readers show such a file as it is, or have the
// order check pass such bars over (readWhole).
//
// An append writes its bar and then the header in place, unsynced. Cut
// short by a crash or a power loss at any point, with any sectors or pages
// of either write on disk and the rest not, the file reads as before the
// append or after it, never damaged and never with a bar of mixed figures;
// it is settled in memory when read and on disk by the next append. One
// state costs a bar more: a full ring whose new bar reached the disk in part
// over the oldest one (a record across a sector boundary, about one slot in
// eight) reads as after the append without its bar, the oldest bar being
// lost with it. Either way the header says the newest bar was lost
// (lostNewest), and appending it again makes the file the append would have
// made. How the header tells these states apart: core/barfile_marks.h.
//
// That holds for one write at a time: a writer that changes a file again
// (the next day's bar, a week bar after the one rebuilt) makes the first
// change durable before it (sync(), or one sync of the file system for all
// the files of a day). A bar written over (the same day converted again, a
// week rebuilt, the chip data merged: append, writeRecord,
// rewriteBarOfDate) goes as the file was opened to write it (Overwrite):
// by default it reads as before or after whatever a power loss leaves, going
// in place only where the disk writes what changes whole (within one
// sector) and otherwise replacing the file as a whole, with two syncs.
#include "core/records.h"

#include <QString>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

namespace rt {
class ReplaceBatch;
}

struct BarFileHeader {
    int newest = 0;
    int oldest = 0;
    int count = 0;
    // An append was cut short before its bar was wholly on disk: that bar is
    // lost, the others read as before it was appended (on a full ring whose
    // oldest bar the new one partly overwrote, without that one too).
    bool lostNewest = false;
};

class BarFile {
public:
    enum AppendResult { Created, Appended, Replaced, Older };

    // How a bar written over reaches the disk.
    enum class Overwrite {
        // Whole or not at all, whatever a power loss leaves: in place where
        // what changes lies within one sector, else the file replaced whole
        // (a temporary synced, renamed, its folder synced).
        WholeOrNothing,
        // In place, unsynced, for a caller whose step is recorded before its
        // first write and redone after a cut, and which syncs the store once
        // when it is done. A power loss may leave the bar in part (its
        // sectors each old or new): the file still reads sound, that one bar
        // of mixed figures but of its old date or its new one, the other bars
        // and the header as they were; writing the bar again makes the file
        // the uncut write makes. Where even that cannot hold (the header's
        // marks must change with the bar, an append cut short is not yet
        // settled on disk, or a date whose fields change on both sides of a
        // sector boundary would read as a third date) the file is replaced
        // whole, as above: a rare slot.
        RedoneAfterCut,
    };

    explicit BarFile(QString path, Overwrite overwrite = Overwrite::WholeOrNothing)
        : path_(std::move(path)), overwrite_(overwrite) {}
    const QString& path() const { return path_; }

    bool exists() const;

    // The header; a file that is absent or empty, or whose count is 0, holds
    // no bars (count 0).
    BarFileHeader header() const;

    // Turns the file into a one-bar file (creating it when absent), replacing
    // it as a whole.
    void create(const BarRecord& bar);

    // Writes the bars (oldest first, at most 480) as the whole file: records
    // 1.. in order, the header naming them, the rest blank; the same bytes
    // as creating the file with the first bar and appending the others.
    void createFrom(const std::vector<BarRecord>& bars);
    // The same file, staged in a batch: in place once the batch is
    // committed, with the other files made whole in the same step.
    void createFrom(const std::vector<BarRecord>& bars, rt::ReplaceBatch& batch);

    // Adds a bar by date: creates a missing or empty file, appends a newer
    // bar, replaces the newest bar of the same date, skips an older one.
    // keepChip: a replaced bar keeps the chip fields of the stored one.
    // lostNewest, when given, tells whether the file had lost its newest bar
    // to an earlier append cut short (BarFileHeader::lostNewest).
    // A bar replaced by the same figures is not written. A bar older than
    // the newest is not written either (Older); where the newest is dated
    // after laterHeldUpTo, the latest day a file may legitimately hold, the
    // file is damaged (a date no step wrote) and raises so.
    AppendResult append(const BarRecord& bar, bool keepChip = false, bool* lostNewest = nullptr,
                        int laterHeldUpTo = INT_MAX);

    // append(bar) for a writer that makes many files durable with one sync
    // of the store rather than a sync each, one step at a time: the writes
    // up to the first one that the rest must find on disk (a header of
    // another writer settled, or an append cut short, before a bar goes in;
    // a bar going into a slot that holds one dropped from the ring, before
    // the header names it), none synced. True when the append is made, or
    // needs no write; false when the file must be made durable before the
    // same bar is given again, which goes on from there. The file must be
    // on disk as read (made durable since anything last wrote to it). A
    // file whose newest bar is dated after the bar is damaged: the writer
    // brings it up to the bar and no file of its holds a later date.
    bool appendStep(const BarRecord& bar);

    // Makes what was written to the file survive a power loss.
    void sync() const;

    // Reads the file whole as a writer does, raising the damaged-file
    // failure where a writer would.
    void check() const;

    // The bars oldest first (none for an absent or empty file).
    std::vector<BarRecord> readInOrder() const;
    // The same, read as a writer reads the file: for a writer that builds
    // from these bars.
    std::vector<BarRecord> readForWriter() const;
    // What tells where a bar can stand when a damaged file is made whole.
    struct SalvageRule {
        // The period a date (key) belongs to: two bars claiming one period
        // are both in doubt. Empty: the date itself.
        std::function<int(int key)> periodOf;
        // False for a date no bar of this file can hold (a day that is no
        // trading day by the calendar stock). Empty: any date.
        std::function<bool(int key)> canHold;
    };
    // What can still be taken from a file a writer finds damaged: the bars
    // of the ring its header names whose place is certain, oldest first,
    // their dates and periods strictly rising; none where no ring can be
    // followed (the length or the header damaged). A bar of no date, or of
    // one the rule refuses, is left out. Of the others a bar is kept where
    // it belongs to every longest run whose periods rise along the ring: a
    // bar out of order in them all is left out, and where a damaged date
    // lands between its neighbours' periods or on one of them, so that the
    // file cannot tell which of two bars is the damaged one, both are.
    std::vector<BarRecord> salvage(const SalvageRule& rule = {}) const;
    // A bar of the ring and its record number (1 .. 480).
    struct PlacedBar {
        int record = 0;
        BarRecord bar;
    };
    // The same, and into inDoubt the bars left out for that doubt alone,
    // in ring order.
    std::vector<BarRecord> salvage(const SalvageRule& rule, std::vector<PlacedBar>* inDoubt) const;
    // The same choice over a ring already read (ringAsStored), for a writer
    // that also says which bars went: inDoubtAt takes the places in the
    // ring (0 the oldest) of the bars left out for that doubt alone.
    static std::vector<BarRecord> salvageRing(const std::vector<BarRecord>& ring, const SalvageRule& rule,
                                              std::vector<int>* inDoubtAt = nullptr);
    // The same into out[0 .. n - 1]; returns n (at most capacity).
    int readInOrder(BarRecord* out, int capacity) const;
    // How the order check of a read takes a bar of no date (a damaged day
    // or month byte: BarRecord::holdsDate).
    enum class UndatedBars {
        // As any bar: its key (a day 127, a month 13) stands out of order
        // where a later day follows it, and the file is damaged.
        OutOfOrder,
        // Passed over: the dated bars alone must rise, and the bar comes
        // back as it stands, for a reader that leaves it out of what it
        // shows. Only the readers' check changes; a writer still finds
        // such a file damaged.
        PassedOver,
    };
    // The whole file in one read: record 481 into headerRecord (blank for an
    // empty file) and the bars oldest first into out[0 ..] (at most
    // capacity). The decoded header, or nothing when the file is absent.
    std::optional<BarFileHeader> readWhole(BarRecord& headerRecord, BarRecord* out, int capacity,
                                           UndatedBars undated = UndatedBars::OutOfOrder) const;
    // The same read without the copy, for a reader that passes over the bars
    // once: the bars oldest first as the one or two runs of records they lie
    // in (from the oldest record on, then from record 1). The runs point into
    // this thread's image of the file, good until its next bar file read.
    struct Runs {
        const BarRecord* first = nullptr;
        int firstCount = 0;
        const BarRecord* second = nullptr;
        const BarRecord& operator[](int i) const { return i < firstCount ? first[i] : second[i - firstCount]; }
    };
    std::optional<BarFileHeader> readRuns(Runs& runs, UndatedBars undated = UndatedBars::OutOfOrder) const;

    // The n newest bars, newest first, into out[0 .. min(n, count) - 1]. Reads
    // only the header and the records asked for (and, on a full ring, the
    // slot after the newest): the length and the header are checked as every
    // read checks them, an append cut short is settled the same way, and the
    // bars read must fall in date order; a ring out of order beyond them is
    // left to the readers that walk it. The header (count 0 for an empty
    // file), or nothing when the file is absent.
    std::optional<BarFileHeader> readNewest(BarRecord* out, int n) const;
    // The same, of a file first checked as check() checks it: for a writer
    // that builds from its newest bars, one look at a file its run knows.
    std::optional<BarFileHeader> checkAndReadNewest(BarRecord* out, int n) const;

    // Finds the bar of a date (key) in the file read and checked (whole,
    // or within a run from the newest end back to it: BarFileRun), lets
    // edit change it (given the header and the number of bars after it) and,
    // when edit says so, writes it back as a bar written over is written
    // (above; unsynced). True when edit said so (a bar that already held it
    // is not written again); false for an absent or empty file or one
    // without that date.
    bool rewriteBarOfDate(int key, const std::function<bool(BarRecord& bar, const BarFileHeader& h, int after)>& edit);

    // The file read and checked, as rewriteBarOfDate reads it, and its
    // newest bar written over as edit changes it (given the header) when
    // edit says so: one read for a writer that decides by the newest bar
    // what it becomes. The header read; nothing for an absent file (edit is
    // called only for a file that holds bars).
    std::optional<BarFileHeader> rewriteNewest(const std::function<bool(BarRecord& bar, const BarFileHeader& h)>& edit);

    // The newest bar; a blank record when there are none.
    // exists, when given, tells whether the file was there.
    BarRecord newest(bool* exists = nullptr) const;

    // The record number of the bar of that date, 0 when absent.
    int findByDate(int year, int month, int day) const;

    BarRecord record(int n) const;
    // Writes record n (1 .. 480) of a file that holds bars.
    void writeRecord(int n, const BarRecord& bar);

    // Shortens the ring by its n newest bars (n below the count).
    void dropNewest(int n);

    // The bars of the ring the header names, oldest first, as they stand
    // (of no date or out of order included): what salvageRing() chooses
    // from, so that a writer making the file whole can say which of them
    // went.
    // None where no ring can be followed (the length or the header
    // damaged).
    std::vector<BarRecord> ringAsStored() const;

private:
    QString path_;
    Overwrite overwrite_;
};

// The header slots of a header record read from the file at path, checked as
// header() checks them (a damaged header raises "檔案損毀：<path>").
BarFileHeader decodeBarFileHeader(const BarRecord& headerRecord, const QString& path);

// While an engine runs (the evening's update, the chip steps), the bar files
// its writers found sound: read whole and checked, or written whole (made,
// or staged in a batch and committed). A later write to such a file in the
// same run reads only the header and the bars it needs (the newest one, the
// slots after it an append fills, the bar of a date found from the newest
// end backwards), checked and settled as readNewest() reads them, and a
// check() of it reads nothing. A write that fails at any point, or a file
// removed or put in its place by anyone else, has the run read the file
// whole again. Thus the first write of a run finds any damage in the ring,
// and the later ones meet only what the run wrote; damage done to a file in
// place while a run goes on is found by the next run. One run per thread:
// a run begun within another one is part of it, and the run ends with the
// outermost one.
class BarFileRun {
public:
    BarFileRun();
    ~BarFileRun();
    BarFileRun(const BarFileRun&) = delete;
    BarFileRun& operator=(const BarFileRun&) = delete;
};

// Makes every bar file of the period (1 day, 2 week, 3 month) written so
// far survive a power loss: one sync of the file system that holds its
// folder, whatever the number of files.
void syncBarFiles(int period);

// Raises the damaged-file failure for a path.
[[noreturn]] void raiseDamagedBarFile(const QString& path);
