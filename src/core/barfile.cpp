#include "core/barfile.h"
#include "core/globals.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kFullLength = qint64(gHeaderRec) * kBarRecordSize;

int nextRec(int r) { return r >= gMaxBars ? 1 : r + 1; }
int prevRec(int r) { return r <= 1 ? gMaxBars : r - 1; }

// The header slots of a file of full length. Count 0 is a file without bars
// (it is created anew by the next append); anything that is not a whole
// ring the three slots agree on is damage.
BarFileHeader decode(const BarRecord& h, const QString& path) {
    auto slot = [&](float v) {
        if (!std::isfinite(v) || std::fabs(v) > 1e6f)
            raiseDamagedBarFile(path);
        return int(rt::roundHalfEven(v));
    };
    BarFileHeader r;
    r.count = slot(h.Volume);
    if (r.count < 0)
        raiseDamagedBarFile(path);
    if (r.count == 0)
        return {};
    r.newest = slot(h.Close);
    r.oldest = slot(h.Open);
    if (r.count > gMaxBars || r.newest < 1 || r.newest > gMaxBars || r.oldest < 1 || r.oldest > gMaxBars)
        raiseDamagedBarFile(path);
    // The writer follows the newest slot, the reader the oldest and the
    // count: they must name the same span.
    if ((r.oldest - 1 + r.count - 1) % gMaxBars + 1 != r.newest)
        raiseDamagedBarFile(path);
    return r;
}

void encode(BarRecord& h, const BarFileHeader& r) {
    h.Close = float(r.newest);
    h.Open = float(r.oldest);
    h.Volume = float(r.count);
}

// The header of a full ring once the bar over its oldest slot is in.
void completeAppend(BarFileHeader& h) {
    h.newest = h.oldest;
    h.oldest = nextRec(h.oldest);
}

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
enum class Cut { None, Completed, TakenBack };

constexpr int kSector = 512;

// The length of record n's part before the sector boundary it lies across;
// the whole record when it lies within one sector.
int splitOf(int n) {
    const int at = int(qint64(n - 1) * kBarRecordSize % kSector);
    return at + kBarRecordSize > kSector ? kSector - at : kBarRecordSize;
}

const unsigned char* bytesOf(const BarRecord& r) { return reinterpret_cast<const unsigned char*>(&r); }

// A check value of bytes from .. to - 1 of a record.
uint32_t checkOf(const BarRecord& r, int from, int to) {
    uint32_t x = 2166136261u ^ uint32_t(from * 67 + to);
    for (int i = from; i < to; ++i)
        x = (x ^ bytesOf(r)[i]) * 16777619u;
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    return x ^ (x >> 16);
}

// The two parts of a slot's record, checked against a pair of check values:
// whether each part is still the one the values were taken of (a slot within
// one sector has no second part: it always agrees).
struct Parts {
    bool first, second;
};
Parts partsAgree(const BarRecord& r, int slot, uint32_t first, uint32_t second) {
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

uint32_t get32(const BarRecord& r, int at) {
    uint32_t v;
    std::memcpy(&v, bytesOf(r) + at, 4);
    return v;
}
void put32(BarRecord& r, int at, uint32_t v) { std::memcpy(reinterpret_cast<unsigned char*>(&r) + at, &v, 4); }

std::optional<Marks> marksOf(const BarRecord& h) {
    if (get32(h, kTagAt) != kTag || get32(h, kSelfAt) != checkOf(h, 0, kSelfAt))
        return std::nullopt;
    Marks m;
    std::memcpy(&m.flags, bytesOf(h) + kFlagsAt, 2);
    m.former[0] = get32(h, kFormerAt);
    m.former[1] = get32(h, kFormerAt + 4);
    m.next[0] = get32(h, kNextAt);
    m.next[1] = get32(h, kNextAt + 4);
    return m;
}

// What the newest slot held before the append that wrote its bar.
struct Former {
    const BarRecord& was;
    const BarRecord& bar;
    bool replacedOldest;
};

void markNext(Marks& m, const BarFileHeader& h, const BarRecord& next) {
    const int q = splitOf(nextRec(h.newest));
    m.next[0] = checkOf(next, 0, q);
    m.next[1] = checkOf(next, q, kBarRecordSize);
}

BarRecord encodeHeader(const BarFileHeader& h, const Marks& m) {
    BarRecord r;
    encode(r, h);
    put32(r, kTagAt, kTag);
    std::memcpy(reinterpret_cast<unsigned char*>(&r) + kFlagsAt, &m.flags, 2);
    put32(r, kFormerAt, m.former[0]);
    put32(r, kFormerAt + 4, m.former[1]);
    put32(r, kNextAt, m.next[0]);
    put32(r, kNextAt + 4, m.next[1]);
    put32(r, kSelfAt, checkOf(r, 0, kSelfAt));
    return r;
}

// The header record of slots h; next is the record after the newest.
BarRecord headerOf(const BarFileHeader& h, const BarRecord& next, const Former* former) {
    Marks m;
    if (former) {
        const int p = splitOf(h.newest);
        m.flags = kFormer;
        if (former->replacedOldest)
            m.flags |= kReplacedOldest;
        if (std::memcmp(bytesOf(former->was), bytesOf(former->bar), size_t(p)) != 0)
            m.flags |= kFirstDiffers;
        if (std::memcmp(bytesOf(former->was) + p, bytesOf(former->bar) + p, size_t(kBarRecordSize - p)) != 0)
            m.flags |= kSecondDiffers;
        m.former[0] = checkOf(former->was, 0, p);
        m.former[1] = checkOf(former->was, p, kBarRecordSize);
    }
    markNext(m, h, next);
    return encodeHeader(h, m);
}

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

// A file as read in one go, checked: absent, empty (0 bytes, or count 0:
// no bars) or a whole ring in date order (an append cut short settled in
// memory, cut says how). Anything else raises the damaged-file failure
// naming the file.
struct Image {
    std::array<BarRecord, gHeaderRec> recs;
    bool present = false;
    qint64 length = 0;
    BarFileHeader h;
    Cut cut = Cut::None; // how the header was settled (on disk it is not yet)

    const BarRecord& rec(int n) const { return recs[size_t(n - 1)]; }
};

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens the file for reading; -1 when it is missing (it holds no bars). A
// missing folder or a file that cannot be opened is a failure.
int openForReading(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    const int e = errno;
    if (e == ENOENT) {
        if (!rt::dirExists(path.section(u'/', 0, -2)))
            rt::raiseFor(rt::ErrPathNotFound, path);
        return -1;
    }
    rt::raiseFor(e == EACCES || e == EPERM ? rt::ErrPermissionDenied : rt::ErrPathFileAccess, path);
}

// Reads and checks the file open at fd (-1: missing), which stays open.
void readImageFrom(int fd, const QString& path, Image& img) {
    img.present = false;
    img.length = 0;
    img.h = {};
    img.cut = Cut::None;
    if (fd < 0)
        return;
    img.present = true;
    char* buf = reinterpret_cast<char*>(img.recs.data());
    qint64 got = 0;
    for (;;) {
        // One byte more than a whole file: a longer file is no bar file.
        char extra;
        const bool past = got >= kFullLength;
        const ssize_t r = ::read(fd, past ? &extra : buf + got, past ? 1 : size_t(kFullLength - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            rt::raiseFor(rt::ErrPathFileAccess, path);
        if (r == 0 || past) {
            got += r;
            break;
        }
        got += r;
    }
    img.length = got;
    if (got == 0)
        return;
    // A non-empty file must be whole: 481 records, no more, no less.
    if (got != kFullLength)
        raiseDamagedBarFile(path);
    BarFileHeader h = decode(img.rec(gHeaderRec), path);
    img.cut = settleCut(img.rec(gHeaderRec), h, [&](int n) -> const BarRecord& { return img.rec(n); });
    // Dates rise along the ring; a ring out of order is never followed.
    for (int i = 1, r = nextRec(h.oldest); i < h.count; ++i, r = nextRec(r))
        if (img.rec(r).key() <= img.rec(prevRec(r)).key())
            raiseDamagedBarFile(path);
    img.h = h;
}

void readImage(const QString& path, Image& img) {
    const FdCloser file{openForReading(path)};
    readImageFrom(file.fd, path, img);
}

// One image per thread: a whole file is too large for every caller's stack.
Image& scratchImage() {
    static thread_local Image img;
    return img;
}

// The whole file of the bars (oldest first, 1 to 480): records 1.. in order,
// the rest blank, and the header that appending them one by one to a
// one-bar file leaves: a file written whole is the same file, byte for byte.
QByteArray wholeFile(const BarRecord* bars, int n) {
    QByteArray data(int(kFullLength), '\0');
    auto* recs = reinterpret_cast<BarRecord*>(data.data());
    std::memcpy(static_cast<void*>(recs), bars, size_t(n) * sizeof(BarRecord));
    const BarFileHeader h{n, 1, n};
    const BarRecord& next = recs[nextRec(n) - 1];
    const BarRecord blank;
    const Former former{blank, bars[n - 1], false};
    recs[gHeaderRec - 1] = headerOf(h, next, n >= 2 ? &former : nullptr);
    return data;
}

// The header that must follow a bar written in place into slot r, if any:
// its check values must go on telling a cut append from the bar. The
// newest slot: a part that holds again what the slot held before its
// append (chip figures cleared) is no longer a part the append changed. The
// oldest bar of a full ring: it is what the next append will find there.
std::optional<BarRecord> renewedHeader(const Image& img, int r, const BarRecord& bar) {
    if (img.cut != Cut::None)
        return std::nullopt;
    std::optional<Marks> m = marksOf(img.rec(gHeaderRec));
    if (!m)
        return std::nullopt;
    bool renewed = false;
    if (r == img.h.newest && (m->flags & kFormer)) {
        const Parts p = partsAgree(bar, r, m->former[0], m->former[1]);
        const uint16_t flags = m->flags & ~((p.first ? kFirstDiffers : 0) | (p.second ? kSecondDiffers : 0));
        renewed = flags != m->flags;
        m->flags = flags;
    }
    if (img.h.count == gMaxBars && r == nextRec(img.h.newest)) {
        markNext(*m, img.h, bar);
        renewed = true;
    }
    if (!renewed)
        return std::nullopt;
    return encodeHeader(img.h, *m);
}

// The writes of an append, in order.
struct AppendPlan {
    BarFile::AppendResult result = BarFile::Older;
    bool lostNewest = false;
    std::array<BarFileWrite, 3> writes;
    int count = 0;

    void add(int record, const BarRecord& bytes, bool synced) { writes[size_t(count++)] = {record, bytes, synced}; }
};

AppendPlan planAppend(const Image& img, const BarRecord& bar, bool keepChip) {
    AppendPlan plan;
    if (img.h.count < 1) {
        plan.result = BarFile::Created;
        return plan;
    }
    const BarFileHeader h = img.h;
    plan.lostNewest = h.lostNewest;
    const BarRecord last = img.rec(h.newest);
    const bool newer = bar.key() > last.key();
    const bool full = h.count >= gMaxBars;
    const int slot = full ? h.oldest : nextRec(h.newest);
    // Before the bar goes in, the header on disk must name the ring as it
    // is read (an interrupted append settled) and, where the bar overwrites
    // a full ring's oldest one across a sector boundary, say what that slot
    // holds: a header of another writer does not (ours do from the first
    // append on). Synced, so that no part of the bar reaches the disk first.
    bool checked = img.cut == Cut::None;
    if (checked && newer && full && splitOf(slot) < kBarRecordSize) {
        const std::optional<Marks> m = marksOf(img.rec(gHeaderRec));
        checked = m && [&] {
            const Parts p = partsAgree(img.rec(slot), slot, m->next[0], m->next[1]);
            return p.first && p.second;
        }();
    }
    if (!checked)
        plan.add(gHeaderRec, headerOf(h, img.rec(nextRec(h.newest)), nullptr), true);
    if (newer) {
        const BarRecord& was = img.rec(slot);
        BarFileHeader after = h;
        if (full) {
            completeAppend(after);
        } else {
            after.newest = slot;
            ++after.count;
        }
        after.lostNewest = false;
        // A slot holding a bar dropped from the ring: the bar is synced before
        // the header names it.
        const bool dropped = !full && !was.isBlank();
        plan.add(slot, bar, dropped);
        const Former former{was, bar, full};
        plan.add(gHeaderRec, headerOf(after, img.rec(nextRec(slot)), dropped ? nullptr : &former), false);
        plan.result = BarFile::Appended;
    } else if (bar.key() == last.key()) {
        BarRecord out = bar;
        if (keepChip)
            out.copyChipFrom(last);
        plan.add(h.newest, out, false);
        if (const std::optional<BarRecord> hrec = renewedHeader(img, h.newest, out))
            plan.add(gHeaderRec, *hrec, false);
        plan.result = BarFile::Replaced;
    }
    return plan;
}

} // namespace

BarFileHeader decodeBarFileHeader(const BarRecord& headerRecord, const QString& path) {
    return decode(headerRecord, path);
}

void raiseDamagedBarFile(const QString& path) { rt::raiseFor(rt::ErrDamagedFile, path); }

bool BarFile::exists() const { return rt::fileExists(path_); }

BarFileHeader BarFile::header() const {
    Image& img = scratchImage();
    readImage(path_, img);
    return img.h;
}

void BarFile::create(const BarRecord& bar) {
    // Replaced as a whole: an interrupted creation leaves the file as it was
    // (absent or empty), never a short one.
    rt::writeAtomic(path_, wholeFile(&bar, 1));
}

void BarFile::createFrom(const std::vector<BarRecord>& bars) {
    if (bars.empty() || bars.size() > size_t(gMaxBars))
        rt::raise(rt::ErrSubscript);
    rt::writeAtomic(path_, wholeFile(bars.data(), int(bars.size())));
}

BarFile::AppendResult BarFile::append(const BarRecord& bar, bool keepChip, bool* lostNewest) {
    Image& img = scratchImage();
    readImage(path_, img);
    const AppendPlan plan = planAppend(img, bar, keepChip);
    if (lostNewest)
        *lostNewest = plan.lostNewest;
    if (plan.result == Created) {
        create(bar);
        return Created;
    }
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadWrite);
    for (int i = 0; i < plan.count; ++i) {
        const BarFileWrite& w = plan.writes[size_t(i)];
        f.write(w.record, &w.bytes);
        if (w.synced)
            f.sync();
    }
    return plan.result;
}

std::vector<BarFileWrite> BarFile::appendWrites(const BarRecord& bar, bool keepChip) const {
    Image& img = scratchImage();
    readImage(path_, img);
    const AppendPlan plan = planAppend(img, bar, keepChip);
    return {plan.writes.begin(), plan.writes.begin() + plan.count};
}

std::optional<BarFileHeader> BarFile::readWhole(BarRecord& headerRecord, BarRecord* out, int capacity) const {
    Image& img = scratchImage();
    readImage(path_, img);
    if (!img.present)
        return std::nullopt;
    headerRecord = img.length > 0 ? img.rec(gHeaderRec) : BarRecord{};
    const BarFileHeader h = img.h;
    // Records oldest .. 480, then 1 .. as the count says.
    const int n = std::min(h.count, capacity);
    if (n > 0) {
        const int tail = std::min(n, gMaxBars - h.oldest + 1);
        std::memcpy(static_cast<void*>(out), &img.rec(h.oldest), size_t(tail) * sizeof(BarRecord));
        if (n > tail)
            std::memcpy(static_cast<void*>(out + tail), &img.rec(1), size_t(n - tail) * sizeof(BarRecord));
    }
    return h;
}

int BarFile::readInOrder(BarRecord* out, int capacity) const {
    BarRecord headerRecord;
    const std::optional<BarFileHeader> h = readWhole(headerRecord, out, capacity);
    return h ? std::min(h->count, capacity) : 0;
}

std::vector<BarRecord> BarFile::readInOrder() const {
    std::vector<BarRecord> v(gMaxBars);
    v.resize(size_t(readInOrder(v.data(), gMaxBars)));
    return v;
}

std::optional<BarFileHeader> BarFile::readNewest(BarRecord* out, int n) const {
    const FdCloser file{openForReading(path_)};
    const int fd = file.fd;
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        rt::raiseFor(rt::ErrPathFileAccess, path_);
    if (st.st_size == 0)
        return BarFileHeader{};
    if (st.st_size != kFullLength)
        raiseDamagedBarFile(path_);
    // Records first .. first + count - 1 into to.
    auto readRecs = [&](int first, int count, BarRecord* to) {
        const size_t bytes = size_t(count) * sizeof(BarRecord);
        size_t got = 0;
        while (got < bytes) {
            const ssize_t r = ::pread(fd, reinterpret_cast<char*>(to) + got, bytes - got,
                                      off_t(first - 1) * kBarRecordSize + off_t(got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                rt::raiseFor(rt::ErrPathFileAccess, path_);
            got += size_t(r);
        }
    };
    BarRecord headerRecord;
    readRecs(gHeaderRec, 1, &headerRecord);
    BarFileHeader h = decode(headerRecord, path_);
    n = std::min(n, h.count);
    if (n < 1)
        return h;
    // The records up to the newest, oldest first (two reads when the span
    // wraps past record 480).
    auto readSpan = [&](const BarFileHeader& at, int k, BarRecord* to) {
        const int lo = at.newest - k + 1;
        if (lo >= 1) {
            readRecs(lo, k, to);
        } else {
            readRecs(lo + gMaxBars, 1 - lo, to);
            readRecs(1, at.newest, to + (1 - lo));
        }
    };
    readSpan(h, n, out);
    // The slot after the newest of a full ring (the oldest) tells whether an
    // append was cut short.
    BarRecord after;
    if (h.count == gMaxBars)
        readRecs(nextRec(h.newest), 1, &after);
    const BarFileHeader stored = h;
    const auto rec = [&](int r) -> BarRecord {
        if (r == stored.newest)
            return out[n - 1];
        if (r == nextRec(stored.newest) && stored.count == gMaxBars)
            return after;
        BarRecord b;
        readRecs(r, 1, &b);
        return b;
    };
    if (settleCut(headerRecord, h, rec) != Cut::None) {
        // The bars the settled header names (a rare file, read once more).
        n = std::min(n, h.count);
        readSpan(h, n, out);
    }
    std::reverse(out, out + n);
    for (int i = 1; i < n; ++i)
        if (out[i].key() >= out[i - 1].key())
            raiseDamagedBarFile(path_);
    return h;
}

bool BarFile::rewriteBarOfDate(int key, const std::function<bool(BarRecord&, const BarFileHeader&, int)>& edit) {
    Image& img = scratchImage();
    // Opened for writing at once, the common case; a file that may only be
    // read is still searched, and fails only when its bar is to be written.
    int fd = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CLOEXEC);
    const bool writable = fd >= 0;
    const int whyNotWritable = writable ? 0 : errno;
    if (!writable)
        fd = openForReading(path_);
    const FdCloser file{fd};
    readImageFrom(file.fd, path_, img);
    // Dates rise along a sound ring: from the newest back, past an older
    // bar the date is not there.
    int r = img.h.newest;
    for (int after = 0; after < img.h.count; ++after, r = prevRec(r)) {
        BarRecord bar = img.rec(r);
        if (bar.key() < key)
            return false;
        if (bar.key() > key)
            continue;
        if (!edit(bar, img.h, after))
            return false;
        if (!writable)
            rt::raiseForErrno(whyNotWritable, path_);
        rt::writeAt(file.fd, &bar, kBarRecordSize, qint64(r - 1) * kBarRecordSize, path_);
        if (const std::optional<BarRecord> hrec = renewedHeader(img, r, bar))
            rt::writeAt(file.fd, &*hrec, kBarRecordSize, qint64(gHeaderRec - 1) * kBarRecordSize, path_);
        return true;
    }
    return false;
}

BarRecord BarFile::newest(bool* exists) const {
    // The alert check reads the newest bar of every listed stock: the header
    // and the records it names, not the whole ring.
    BarRecord bar;
    const std::optional<BarFileHeader> h = readNewest(&bar, 1);
    if (exists)
        *exists = h.has_value();
    return h && h->count > 0 ? bar : BarRecord{};
}

int BarFile::findByDate(int year, int month, int day) const {
    Image& img = scratchImage();
    readImage(path_, img);
    int r = img.h.newest;
    for (int i = 0; i < img.h.count; ++i) {
        const BarRecord& b = img.rec(r);
        if (b.Year == year && b.Month == month && b.Day == day)
            return r;
        r = prevRec(r);
    }
    return 0;
}

BarRecord BarFile::record(int n) const {
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadOnly);
    BarRecord b;
    f.read(n, &b);
    return b;
}

void BarFile::writeRecord(int n, const BarRecord& bar) {
    // Only into a sound file: a damaged one is left exactly as it is.
    Image& img = scratchImage();
    readImage(path_, img);
    if (!img.present)
        rt::raiseFor(rt::ErrFileNotFound, path_);
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadWrite);
    f.write(n, &bar);
    if (const std::optional<BarRecord> hrec = renewedHeader(img, n, bar))
        f.write(gHeaderRec, &*hrec);
}

void BarFile::dropNewest(int n) {
    Image& img = scratchImage();
    readImage(path_, img);
    BarFileHeader h = img.h;
    if (n < 1 || n >= h.count)
        rt::raise(rt::ErrSubscript);
    h.count -= n;
    h.newest -= n;
    if (h.newest < 1)
        h.newest += gMaxBars;
    const BarRecord hrec = headerOf(h, img.rec(nextRec(h.newest)), nullptr);
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadWrite);
    f.write(gHeaderRec, &hrec);
}
