#pragma once
// How a bar file's header tells a write cut short by a crash or a power loss
// from a whole one: the marks a header of ours keeps in the fields the
// format leaves free, and the rules that settle a file by them. Only
// barfile.cpp writes and reads bar files; this is its half on what a torn
// write leaves, kept apart so that the ring and these rules each read in
// one sitting.
//
// An append writes the new bar and then the header, each in place and
// unsynced: a conversion touches some two thousand files, and a sync each
// would take it from a second to a minute on a disk. Cut short by a crash or
// a power loss, the disk may hold any part of either write without the
// rest: the page cache writes pages back in any order, and a disk writes a
// sector (512 bytes) or nothing. A 66-byte record lying across a sector
// boundary (about one slot in eight; every page boundary is one) may
// therefore reach the disk in part: one part the new bar, the other what the
// slot held before. Only the first 64 bytes of the header share a sector,
// and they hold all the header says.
//
// A header of ours says, in the fields the format leaves free, what the
// newest slot held before the append that made it the newest, part by part
// (former), and what the slot after the newest holds now, part by part
// (next): the slot the following append writes. Writers before us left a
// bar's figures there, whose month no tag of ours can be mistaken for, and a
// check over the header itself turns away any other mix (an older writer
// that kept our fields and changed the slots): such a header is read by
// the ring alone, as before (settleLegacy).
//
// - The header of the append on disk, its bar not (wholly): a part of the
//   newest slot still holds what it held before, where the new bar differs.
//   Taken back: the file reads as before the append. A bar written over in
//   place later (the chip fields, the same day converted again) keeps its
//   date and puts the slot's former bytes back only by a coincidence of all
//   its figures; a slot that held a dropped bar is not checked this way
//   (it may well hold the same bar again): that bar is synced before its
//   header is written.
// - The bar on disk (wholly or in part), its header not: on a full ring the
//   slot after the newest, the oldest, is no longer what the header says it
//   holds. Wholly new (both parts differ, a later date): the append is
//   completed. One part new, one old: taken back, and the oldest bar goes
//   too, since the rest of it is lost (the file reads as after the append
//   without its bar). On a ring that is not full the slot lies outside the
//   ring, where nothing reads it.
// Either way the file reads as before or after the append, never damaged,
// never with a bar of mixed figures.
//
// Several writes to one file before the disk has any of them (two days
// converted in a row, a bar written over and then another appended) may
// reach it in any mix of their pages, which no header can sort out: the
// writer makes the file durable between them (BarFile::sync, or one sync of
// the file system for a day's files). A bar written over in place is
// written so that no part of it can reach the disk without the rest, or, by
// a step redone after a cut, so that a part of it on disk without the rest
// keeps the bar's date and is never taken for a cut append (see
// barfile.cpp).
#include "core/barfile.h"
#include "core/globals.h"
#include "core/records.h"

#include <cstdint>
#include <optional>

namespace barmarks {

inline int nextRec(int r) { return r >= gMaxBars ? 1 : r + 1; }
inline int prevRec(int r) { return r <= 1 ? gMaxBars : r - 1; }

// The header of a full ring once the bar over its oldest slot is in.
inline void completeAppend(BarFileHeader& h) {
    h.newest = h.oldest;
    h.oldest = nextRec(h.oldest);
}

// Writes the three slots of h into a header record.
void encodeSlots(BarRecord& header, const BarFileHeader& h);

enum class Cut { None, Completed, TakenBack };

constexpr int kSector = 512;

// The length of record n's part before the sector boundary it lies across;
// the whole record when it lies within one sector.
inline int splitOf(int n) {
    const int at = int(qint64(n - 1) * kBarRecordSize % kSector);
    return at + kBarRecordSize > kSector ? kSector - at : kBarRecordSize;
}

inline const unsigned char* bytesOf(const BarRecord& r) { return reinterpret_cast<const unsigned char*>(&r); }

// A check value of bytes from .. to - 1 of a record.
uint32_t checkOf(const BarRecord& r, int from, int to);

// The two parts of a slot's record, checked against a pair of check values:
// whether each part is still the one the values were taken of (a slot within
// one sector has no second part: it always agrees).
struct Parts {
    bool first, second;
};
inline Parts partsAgree(const BarRecord& r, int slot, uint32_t first, uint32_t second) {
    const int p = splitOf(slot);
    return {checkOf(r, 0, p) == first, p == kBarRecordSize || checkOf(r, p, kBarRecordSize) == second};
}

// What a header of ours holds in the fields the format leaves free: the
// byte offsets within the record, all in its first 64 bytes.
constexpr int kTagAt = 0;      // Year and Month
constexpr int kFlagsAt = 4;    // Day
constexpr int kFormerAt = 14;  // High, Low: the newest slot's former parts
constexpr int kNextAt = 26;    // Trades, MarginBal: the next slot's parts
constexpr int kSelfAt = 58;    // ForeignNet: over bytes 0 .. 57
constexpr uint32_t kTag = 0x0148764c; // a month of 328
enum : uint16_t {
    kFormer = 1,         // the former parts are given
    kReplacedOldest = 2, // the append wrote over the oldest bar of a full ring
    kFirstDiffers = 4,   // the appended bar differs from the former in the first part
    kSecondDiffers = 8,  // ... in the second
};

struct Marks {
    uint16_t flags = 0;
    uint32_t former[2] = {0, 0};
    uint32_t next[2] = {0, 0};
};

// The marks of a header record: none for a header of another writer (no
// tag) or one whose own check fails (another writer changed it).
std::optional<Marks> marksOf(const BarRecord& header);
// A header record of ours: the slots of h and the marks m, checked over.
BarRecord encodeHeader(const BarFileHeader& h, const Marks& m);

// What the newest slot held before the append that wrote its bar.
struct Former {
    const BarRecord& was;
    const BarRecord& bar;
    bool replacedOldest;
};

// The header record of slots h; next is the record after the newest;
// former, when given, what the newest slot held before its bar came.
BarRecord headerOf(const BarFileHeader& h, const BarRecord& next, const Former* former);

// The header that must follow a bar written in place into slot r of a
// settled file (h decoded from headerRecord), if any: its check values must
// go on telling a cut append from the bar. The newest slot: a part that
// holds again what the slot held before its append (chip figures cleared)
// is no longer a part the append changed. The oldest bar of a full ring: it
// is what the next append will find there.
std::optional<BarRecord> renewedHeader(const BarRecord& headerRecord, const BarFileHeader& h, int r,
                                       const BarRecord& bar);

// A header of another writer: its free fields say nothing. Settled by the
// ring alone: a full ring whose slot after the newest holds a later date got
// its bar but not its header (completed); a header whose newest slot holds
// a blank record, or on a full ring a bar older than those on either side,
// got no bar (taken back). (A slot that holds a bar dropped from the ring
// earlier cannot be told from a bar of its own, nor can a record that
// reached the disk in part: such a file reads as it reads.)
template <class Rec>
Cut settleLegacy(BarFileHeader& h, const Rec& rec) {
    if (h.count >= 2) {
        const BarRecord slot = rec(h.newest);
        // The oldest bar, still in the slot: older than the bars on either side.
        const bool wasFull = h.count == gMaxBars && !slot.isBlank() &&
                             slot.key() < rec(prevRec(h.newest)).key() && slot.key() < rec(nextRec(h.newest)).key();
        if (slot.isBlank() || wasFull) {
            BarFileHeader before;
            before.newest = prevRec(h.newest);
            before.oldest = wasFull ? h.newest : h.oldest;
            before.count = wasFull ? gMaxBars : h.count - 1;
            before.lostNewest = true;
            h = before;
            return Cut::TakenBack;
        }
    }
    if (h.count == gMaxBars && rec(nextRec(h.newest)).key() > rec(h.newest).key()) {
        completeAppend(h);
        return Cut::Completed;
    }
    return Cut::None;
}

// Settles h, decoded from headerRecord, by the records it names; rec(n)
// gives record n.
template <class Rec>
Cut settleCut(const BarRecord& headerRecord, BarFileHeader& h, const Rec& rec) {
    if (h.count < 1)
        return Cut::None;
    const std::optional<Marks> m = marksOf(headerRecord);
    if (!m)
        return settleLegacy(h, rec);
    if (m->flags & kFormer) {
        const int s = h.newest;
        const Parts former = partsAgree(rec(s), s, m->former[0], m->former[1]);
        if ((former.first && (m->flags & kFirstDiffers)) || (former.second && (m->flags & kSecondDiffers))) {
            BarFileHeader before;
            before.newest = prevRec(s);
            before.lostNewest = true;
            if (!(m->flags & kReplacedOldest)) {
                before.oldest = h.oldest;
                before.count = h.count - 1;
            } else if (former.first && former.second) {
                before.oldest = s; // the oldest bar, still whole
                before.count = gMaxBars;
            } else {
                before.oldest = nextRec(s);
                before.count = gMaxBars - 1;
            }
            h = before;
            return Cut::TakenBack;
        }
    }
    if (h.count == gMaxBars) {
        const int s = nextRec(h.newest);
        const BarRecord slot = rec(s);
        const Parts next = partsAgree(slot, s, m->next[0], m->next[1]);
        if (next.first && next.second)
            return Cut::None;
        if (next.first == next.second || splitOf(s) == kBarRecordSize) {
            if (slot.key() <= rec(h.newest).key())
                return Cut::None; // rewritten in place: not a bar of ours
            completeAppend(h);
            return Cut::Completed;
        }
        h.oldest = nextRec(s);
        h.count = gMaxBars - 1;
        h.lostNewest = true;
        return Cut::TakenBack;
    }
    return Cut::None;
}

} // namespace barmarks
