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
// a power loss, either write may have reached the disk without the other:
// - the bar without its header: on a full ring the slot after the newest
//   holds a later date than the newest (Torn: the header that completes the
//   append); on a ring that is not full the bar lies outside the span,
//   where nothing reads it;
// - the header without its bar: the newest slot still holds what it held
//   before, a blank record, or on a ring that was full the oldest bar, older
//   than the bars on either side (Lost: the header as it was before the
//   append; the appended bar is gone).
// Either way the file reads as before or after the append, never damaged.
// (A slot that holds a bar dropped from the ring earlier cannot be told
// from a bar of its own: such a file reads as it reads.)
enum class Cut { None, Torn, Lost };

// Settles h by the records it names; rec(n) gives record n.
template <class Rec>
Cut settleCut(BarFileHeader& h, const Rec& rec) {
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
            return Cut::Lost;
        }
    }
    if (h.count == gMaxBars && rec(nextRec(h.newest)).key() > rec(h.newest).key()) {
        completeAppend(h);
        return Cut::Torn;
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
    img.cut = settleCut(h, [&](int n) -> const BarRecord& { return img.rec(n); });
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

QByteArray oneBarFile(const BarRecord& bar) {
    // The bar, 479 blank records, the header.
    QByteArray data(int(kFullLength), '\0');
    std::memcpy(data.data(), &bar, kBarRecordSize);
    BarRecord h = bar;
    encode(h, {1, 1, 1});
    std::memcpy(data.data() + (gHeaderRec - 1) * kBarRecordSize, &h, kBarRecordSize);
    return data;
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
    rt::writeAtomic(path_, oneBarFile(bar));
}

void BarFile::createFrom(const std::vector<BarRecord>& bars) {
    if (bars.empty() || bars.size() > size_t(gMaxBars))
        rt::raise(rt::ErrSubscript);
    QByteArray data(int(kFullLength), '\0');
    std::memcpy(data.data(), bars.data(), bars.size() * sizeof(BarRecord));
    // The header's other fields as appending the bars one by one leaves
    // them (the bar before the newest): a file written whole is the same
    // file, byte for byte.
    BarRecord h = bars.size() >= 2 ? bars[bars.size() - 2] : bars.back();
    encode(h, {int(bars.size()), 1, int(bars.size())});
    std::memcpy(data.data() + (gHeaderRec - 1) * kBarRecordSize, &h, kBarRecordSize);
    rt::writeAtomic(path_, data);
}

BarFile::AppendResult BarFile::append(const BarRecord& bar, bool keepChip, bool* lostNewest) {
    Image& img = scratchImage();
    readImage(path_, img);
    if (lostNewest)
        *lostNewest = false;
    if (img.h.count < 1) {
        create(bar);
        return Created;
    }
    BarFileHeader h = img.h;
    const BarRecord last = img.rec(h.newest);
    BarRecord hrec = img.rec(gHeaderRec);
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadWrite);
    if (img.cut != Cut::None) {
        // Settle the interrupted append on disk before adding to it.
        encode(hrec, h);
        f.write(gHeaderRec, &hrec);
    }
    if (lostNewest)
        *lostNewest = h.lostNewest;
    if (bar.key() > last.key()) {
        if (h.count >= gMaxBars) {
            f.write(h.oldest, &bar);
            completeAppend(h);
        } else {
            h.newest = nextRec(h.newest);
            f.write(h.newest, &bar);
            ++h.count;
        }
        // The other header fields keep what the buffer held: the bar that was
        // newest before.
        BarRecord out = last;
        encode(out, h);
        f.write(gHeaderRec, &out);
        return Appended;
    }
    if (bar.key() == last.key()) {
        BarRecord out = bar;
        if (keepChip)
            out.copyChipFrom(last);
        f.write(h.newest, &out);
        return Replaced;
    }
    return Older;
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
    if (settleCut(h, rec) != Cut::None) {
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
}

void BarFile::dropNewest(int n) {
    Image& img = scratchImage();
    readImage(path_, img);
    BarFileHeader h = img.h;
    if (n < 1 || n >= h.count)
        rt::raise(rt::ErrSubscript);
    BarRecord hrec = img.rec(gHeaderRec);
    h.count -= n;
    h.newest -= n;
    if (h.newest < 1)
        h.newest += gMaxBars;
    encode(hrec, h);
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadWrite);
    f.write(gHeaderRec, &hrec);
}
