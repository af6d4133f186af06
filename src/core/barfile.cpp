#include "core/barfile.h"
#include "core/barfile_marks.h"
#include "core/globals.h"
#include "core/paths.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

using namespace barmarks;

namespace {

constexpr qint64 kFullLength = qint64(gHeaderRec) * kBarRecordSize;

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
    // Every record read (readImageFrom), or only the header and those a
    // step needs (readNewestInto): the others hold what an earlier read left.
    bool whole = false;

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

// Whether the keys of the ring h names rise strictly from its oldest bar:
// walked as the one or two runs of records it lies in, each key made once.
bool keysRise(const Image& img, const BarFileHeader& h) {
    if (h.count < 2)
        return true;
    const int firstRun = std::min(h.count, gMaxBars - h.oldest + 1);
    const BarRecord* run = &img.rec(h.oldest);
    int last = run[0].key();
    for (int i = 1; i < firstRun; ++i) {
        const int k = run[i].key();
        if (k <= last)
            return false;
        last = k;
    }
    run = &img.rec(1);
    for (int i = 0; i < h.count - firstRun; ++i) {
        const int k = run[i].key();
        if (k <= last)
            return false;
        last = k;
    }
    return true;
}

// Reads and checks the file open at fd (-1: missing), which stays open.
// inOrder: the ring's dates must rise (every reader's check); without it a
// ring out of order is read all the same. undated: how that check takes a
// bar of no date. size: the file's length where the caller has it (fstat),
// else -1; a file known to be of another length than a whole one's is not
// read.
void readImageFrom(int fd, const QString& path, Image& img, bool inOrder = true,
                   BarFile::UndatedBars undated = BarFile::UndatedBars::OutOfOrder, qint64 size = -1) {
    img.present = false;
    img.whole = true;
    img.length = 0;
    img.h = {};
    img.cut = Cut::None;
    if (fd < 0)
        return;
    img.present = true;
    char* buf = reinterpret_cast<char*>(img.recs.data());
    // A length known and not a whole file's: damaged, or empty, unread.
    qint64 got = size >= 0 && size != kFullLength ? size : 0;
    for (;;) {
        // One byte more than a whole file, where the length is not known: a
        // longer file is no bar file.
        if (size >= 0 && (size != kFullLength || got >= kFullLength))
            break;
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
    // Dates rise along the ring; a ring out of order is never followed. A
    // reader that passes over bars of no date asks it of the dated bars
    // alone: only the bars of no date are passed over, never a dated bar
    // out of place.
    // Where every key rises, the dated bars' keys rise too: the bars of no
    // date need looking at only in a ring that is out of order as it stands.
    if (inOrder && !keysRise(img, h)) {
        if (undated == BarFile::UndatedBars::OutOfOrder)
            raiseDamagedBarFile(path);
        int last = INT_MIN;
        for (int i = 0, r = h.oldest; i < h.count; ++i, r = nextRec(r)) {
            const BarRecord& b = img.rec(r);
            if (!b.holdsDate())
                continue;
            if (b.key() <= last)
                raiseDamagedBarFile(path);
            last = b.key();
        }
    }
    img.h = h;
}

void readImage(const QString& path, Image& img,
               BarFile::UndatedBars undated = BarFile::UndatedBars::OutOfOrder) {
    const FdCloser file{openForReading(path)};
    readImageFrom(file.fd, path, img, true, undated);
}

// What a writer asks of a file read without the readers' order check: the
// dates rise along the ring, as every reader asks, and each bar of the ring
// holds a date. A bar of no date (a damaged byte: a day 127, a month 13)
// reads as a key above the days after it, so an append would take them as
// older and leave them out, and a build would take it for a period of its
// own. One pass over the one or two runs of records the ring lies in.
void requireDatesRising(const Image& img, const QString& path) {
    const BarFileHeader& h = img.h;
    if (h.count < 1)
        return;
    const int firstRun = std::min(h.count, gMaxBars - h.oldest + 1);
    int last = INT_MIN;
    // Every month has its first 28 days: only a later day asks the calendar.
    const auto holdsDate = [](const BarRecord& b) {
        return (b.Year >= 1 && b.Month >= 1 && b.Month <= 12 && b.Day >= 1 && b.Day <= 28) || b.holdsDate();
    };
    const auto walk = [&](const BarRecord* run, int n) {
        for (int i = 0; i < n; ++i) {
            const int k = run[i].key();
            if (k <= last || !holdsDate(run[i]))
                raiseDamagedBarFile(path);
            last = k;
        }
    };
    walk(&img.rec(h.oldest), firstRun);
    walk(&img.rec(1), h.count - firstRun);
}

// The file read whole with its ring as it stands, whatever its bars' dates
// (what a damaged file still holds); false where no ring can be followed
// (the length or the header damaged).
bool readRingAsStored(const QString& path, Image& img) {
    try {
        const FdCloser file{openForReading(path)};
        readImageFrom(file.fd, path, img, false);
        return true;
    } catch (const rt::Failure& e) {
        if (e.number() != rt::ErrDamagedFile)
            throw;
        return false;
    }
}

// A file read whole and checked as a writer reads it.
void readImageToWrite(const QString& path, Image& img) {
    const FdCloser file{openForReading(path)};
    readImageFrom(file.fd, path, img, false);
    requireDatesRising(img, path);
}

// One image per thread: a whole file is too large for every caller's stack.
Image& scratchImage() {
    static thread_local Image img;
    return img;
}

// Records first .. first + count - 1 of the file open at fd into to.
void readRecords(int fd, const QString& path, int first, int count, BarRecord* to) {
    const size_t bytes = size_t(count) * sizeof(BarRecord);
    size_t got = 0;
    while (got < bytes) {
        const ssize_t r =
            ::pread(fd, reinterpret_cast<char*>(to) + got, bytes - got, off_t(first - 1) * kBarRecordSize + off_t(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            rt::raiseFor(rt::ErrPathFileAccess, path);
        got += size_t(r);
    }
}

// What an engine's run keeps of a file it found sound (BarFileRun): the
// header and the slots of the ring about the newest bar, byte for byte as
// they stand on disk, so that its later reads of the newest bars (a build's
// of a stock's daily bars, an append's of the slots after the newest) need
// not read the file. Kept from the file read or written whole, and changed
// by every write of the run to the file in place (noteWritten); a record it
// does not hold is read from the file.
struct KeptRecords {
    qint64 length = 0; // the file's: 0, or a whole file's
    BarRecord header;
    int first = 1; // the slot of ring[0]; the others follow it along the ring
    int count = 0;
    std::vector<BarRecord> ring;

    int offsetOf(int r) const { return (r - first + gMaxBars) % gMaxBars; }
    // Whether it holds records r .. r + n - 1 (the header, or slots that do
    // not wrap past record 480).
    bool holds(int r, int n) const {
        if (length == 0)
            return false;
        if (r == gHeaderRec)
            return n == 1;
        return offsetOf(r) + n <= count;
    }
    void copy(int r, int n, BarRecord* to) const {
        if (r == gHeaderRec)
            *to = header;
        else
            std::memcpy(static_cast<void*>(to), ring.data() + offsetOf(r), size_t(n) * sizeof(BarRecord));
    }
    void written(int r, const BarRecord& bar) {
        if (length == 0)
            return;
        if (r == gHeaderRec)
            header = bar;
        else if (offsetOf(r) < count)
            ring[size_t(offsetOf(r))] = bar;
    }
};

// The bar files an engine's run found sound (BarFileRun), by path, with
// what tells the file the run knows from one put in its place since: its
// device and inode. A file the run staged in a batch is known by the inode
// of its temporary, which the rename carries into place.
struct KnownFile {
    dev_t dev = 0;
    ino_t ino = 0;
    std::unique_ptr<KeptRecords> kept;
};

struct PathHash {
    size_t operator()(const QString& s) const noexcept { return qHash(s); }
};

struct RunFiles {
    int depth = 0;
    std::unordered_map<QString, KnownFile, PathHash> sound;
};

RunFiles& runFiles() {
    static thread_local RunFiles run;
    return run;
}

// The slots after the newest bar the run keeps: those two appends read.
constexpr int kKeptAfter = 4;
// How many of a file's newest bars the run keeps: of a stock's daily file
// as many as a month build's first read of them takes (a bar a day of a
// month and of the month before it, and four); of any other file the
// newest two, which its own writes read.
int keptNewest(const QString& path) { return path.endsWith(gPeriodExt[1], Qt::CaseInsensitive) ? 66 : 2; }

bool inRun() { return runFiles().depth > 0; }

// The file at path, as st tells it, known sound from now on: its records
// (recs, length bytes of them) as they now stand on disk, whose ring h
// names.
void remember(const QString& path, const struct stat& st, const BarRecord* recs, qint64 length,
              const BarFileHeader& h) {
    KnownFile& k = runFiles().sound[path];
    k.dev = st.st_dev;
    k.ino = st.st_ino;
    if (!k.kept)
        k.kept = std::make_unique<KeptRecords>();
    KeptRecords& kept = *k.kept;
    kept.length = length;
    kept.count = 0;
    if (length == 0)
        return;
    kept.header = recs[gHeaderRec - 1];
    kept.ring.clear();
    if (h.count < 1)
        return;
    const int newest = std::min(keptNewest(path), h.count);
    kept.first = (h.newest - newest + gMaxBars) % gMaxBars + 1;
    kept.count = newest + kKeptAfter;
    // Slots first .. 480, then on from slot 1.
    const int tail = std::min(kept.count, gMaxBars - kept.first + 1);
    kept.ring.reserve(size_t(kept.count));
    kept.ring.assign(recs + kept.first - 1, recs + kept.first - 1 + tail);
    kept.ring.insert(kept.ring.end(), recs, recs + (kept.count - tail));
}

// Whether the file open as st is one the run found sound; a file put in
// its place by anyone else is forgotten, and what the run keeps of one
// whose length changed is dropped.
KnownFile* knownSound(const QString& path, const struct stat& st) {
    RunFiles& run = runFiles();
    const auto it = run.sound.find(path);
    if (it == run.sound.end())
        return nullptr;
    KnownFile& k = it->second;
    if (k.dev == st.st_dev && k.ino == st.st_ino) {
        if (k.kept && k.kept->length != st.st_size)
            k.kept.reset();
        return &k;
    }
    run.sound.erase(it);
    return nullptr;
}

// The file at path, when the run knows it sound: asked of the file's name
// alone (one stat), without opening it.
const KnownFile* knownAt(const QString& path) {
    if (!inRun())
        return nullptr;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return knownSound(path, st);
}

// The file at path as the run last found it, if it knows it: for a caller
// that has just found the file so.
const KnownFile* knownEntry(const QString& path) {
    const auto it = runFiles().sound.find(path);
    return it == runFiles().sound.end() ? nullptr : &it->second;
}

// What the run keeps of a file it knows, as last found; the caller has
// the file open as the run knows it.
const KeptRecords* keptOf(const QString& path) {
    const KnownFile* known = knownEntry(path);
    return known ? known->kept.get() : nullptr;
}

void forgetFile(const QString& path) {
    if (inRun())
        runFiles().sound.erase(path);
}

// The file at path written whole by the run, as it now stands (recs: its
// 481 records; onDisk: the temporary a batch puts in its place).
void rememberWritten(const QString& path, const QString& onDisk, const BarRecord* recs) {
    if (!inRun())
        return;
    struct stat st;
    if (::stat(QFile::encodeName(onDisk).constData(), &st) != 0) {
        runFiles().sound.erase(path);
        return;
    }
    BarFileHeader h;
    try {
        h = decode(recs[gHeaderRec - 1], path);
    } catch (const rt::Failure&) {
        h = {}; // none of its bars kept
    }
    remember(path, st, recs, kFullLength, h);
}
void rememberWritten(const QString& path, const QByteArray& file, const QString& onDisk = {}) {
    rememberWritten(path, onDisk.isEmpty() ? path : onDisk, reinterpret_cast<const BarRecord*>(file.constData()));
}

// Record r of the file written in place: within a run what it keeps of the
// file follows.
void noteWritten(const QString& path, int r, const BarRecord& bar) {
    if (!inRun())
        return;
    const auto it = runFiles().sound.find(path);
    if (it != runFiles().sound.end() && it->second.kept)
        it->second.kept->written(r, bar);
}

// Writes record r of the file open at fd.
void writeRecordAt(int fd, const QString& path, int r, const BarRecord& bar) {
    rt::writeAt(fd, &bar, kBarRecordSize, qint64(r - 1) * kBarRecordSize, path);
    noteWritten(path, r, bar);
}

// Runs a writer's work on the file at path; within a run a failure, at
// whatever point, forgets the file.
template <class Work>
auto forgottenOnFailure(const QString& path, Work&& work) {
    if (!inRun())
        return work();
    try {
        return work();
    } catch (...) {
        forgetFile(path);
        throw;
    }
}

// Where a read in part takes its records: from what the run keeps of the
// file (kept, when given) where it holds them, else from the file open at
// fd; with no file open, a record not kept throws NotKept.
struct NotKept {};
struct RecordSource {
    int fd = -1;
    const QString& path;
    const KeptRecords* kept = nullptr;

    void read(int first, int count, BarRecord* to) const {
        if (kept && kept->holds(first, count))
            kept->copy(first, count, to);
        else if (fd < 0)
            throw NotKept{};
        else
            readRecords(fd, path, first, count, to);
    }
};

// The k records of the ring up to record last into their places in img (two
// reads when the span wraps past record 480).
void readSpan(const RecordSource& src, Image& img, int last, int k) {
    const int lo = last - k + 1;
    if (lo >= 1) {
        src.read(lo, k, &img.recs[size_t(lo - 1)]);
    } else {
        src.read(lo + gMaxBars, 1 - lo, &img.recs[size_t(lo + gMaxBars - 1)]);
        src.read(1, last, &img.recs[0]);
    }
}

// The header and the n newest bars of the file (size bytes long) into their
// places in img, and on a full ring the slot after the newest, which tells
// whether an append was cut short. The length and the header are checked
// as every read checks them, an append cut short is settled the same way,
// and the bars read must fall in date order; a ring out of order beyond
// them is left to the reads that walk it.
void readNewestInto(const RecordSource& src, qint64 size, Image& img, int n) {
    const QString& path = src.path;
    img.present = true;
    img.whole = false;
    img.length = size;
    img.h = {};
    img.cut = Cut::None;
    if (size == 0)
        return;
    if (size != kFullLength)
        raiseDamagedBarFile(path);
    src.read(gHeaderRec, 1, &img.recs[gHeaderRec - 1]);
    BarFileHeader h = decode(img.rec(gHeaderRec), path);
    n = std::min(n, h.count);
    if (n < 1) {
        img.h = h;
        return;
    }
    readSpan(src, img, h.newest, n);
    const bool full = h.count == gMaxBars;
    if (full)
        src.read(nextRec(h.newest), 1, &img.recs[size_t(nextRec(h.newest) - 1)]);
    const BarFileHeader stored = h;
    const auto rec = [&](int r) -> const BarRecord& {
        const bool held =
            (stored.newest - r + gMaxBars) % gMaxBars < n || (full && r == nextRec(stored.newest));
        if (!held)
            src.read(r, 1, &img.recs[size_t(r - 1)]);
        return img.rec(r);
    };
    img.cut = settleCut(img.rec(gHeaderRec), h, rec);
    if (img.cut != Cut::None) {
        // The bars the settled header names (a rare file, read once more).
        n = std::min(n, h.count);
        readSpan(src, img, h.newest, n);
    }
    for (int i = 1, r = h.newest; i < n; ++i, r = prevRec(r))
        if (img.rec(prevRec(r)).key() >= img.rec(r).key())
            raiseDamagedBarFile(path);
    img.h = h;
}

// Reads the file open at fd whole into img and checks it as a writer does;
// within a run it is remembered found sound (st: the file as opened).
void readWholeToWrite(int fd, const QString& path, Image& img, const struct stat* st) {
    // The length of a regular file tells whether to read it; anything else
    // (a folder in its place) is read, to fail as its reading fails.
    const qint64 size = st && S_ISREG(st->st_mode) ? qint64(st->st_size) : -1;
    readImageFrom(fd, path, img, false, BarFile::UndatedBars::OutOfOrder, size);
    requireDatesRising(img, path);
    if (st)
        remember(path, *st, img.recs.data(), img.length, img.h);
}

// The file at path read whole and checked as a writer reads it; within a
// run it is remembered found sound (what the run now knows of it, none
// where the file is absent or no run is under way).
const KnownFile* readToWrite(const QString& path, Image& img) {
    const FdCloser file{openForReading(path)};
    struct stat st;
    const bool inThisRun = file.fd >= 0 && inRun() && ::fstat(file.fd, &st) == 0;
    readWholeToWrite(file.fd, path, img, inThisRun ? &st : nullptr);
    return inThisRun ? knownEntry(path) : nullptr;
}

// What a writer reads of a file its run found sound.
enum class Need {
    Whole,
    Newest,       // the newest bar (and those walked back to: loadBack)
    AfterNewest,  // also the two slots after it, which an append fills and marks
};

// A file opened to be written and read, checked, into the scratch image, in
// one open: whole, or within a run that found it sound only the header and
// the bars the writer needs (its length, header and an append cut short
// checked and settled as every read does), from what the run keeps of it
// where it can. A file that may only be read is still read, and fails only
// when it is to be written.
class OpenedToWrite {
public:
    explicit OpenedToWrite(const QString& path, Need need = Need::Whole) : path_(path) {
        file_.fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        whyNotWritable_ = file_.fd >= 0 ? 0 : errno;
        if (file_.fd < 0)
            file_.fd = openForReading(path);
        Image& img = scratchImage();
        if (file_.fd < 0 || !inRun()) {
            readWholeToWrite(file_.fd, path, img, nullptr);
            return;
        }
        struct stat st;
        if (::fstat(file_.fd, &st) != 0)
            rt::raiseFor(rt::ErrPathFileAccess, path);
        if (const KnownFile* known = knownSound(path, st); known && need != Need::Whole) {
            const RecordSource src{file_.fd, path, known->kept.get()};
            readNewestInto(src, st.st_size, img, 1);
            // A cut append settled in memory is written back whole: read so.
            if (img.cut == Cut::None) {
                loaded_ = 1;
                if (need == Need::AfterNewest && img.h.count > 0)
                    readSpan(src, img, nextRec(nextRec(img.h.newest)), 2);
                return;
            }
        }
        readWholeToWrite(file_.fd, path, img, &st);
    }
    Image& image() const { return scratchImage(); }
    // Makes the bar `after` places before the newest one read (a file read
    // in part is read on from the newest end backwards).
    void loadBack(int after) {
        Image& img = scratchImage();
        if (img.whole || after < loaded_)
            return;
        const int k = std::min(std::max(after + 1 - loaded_, 16), img.h.count - loaded_);
        readSpan({file_.fd, path_, keptOf(path_)}, img, (img.h.newest - 1 - loaded_ + gMaxBars) % gMaxBars + 1, k);
        loaded_ += k;
    }
    // The descriptor to write through; raises why the file cannot be written.
    int fd() const {
        if (whyNotWritable_ != 0)
            rt::raiseForErrno(whyNotWritable_, path_);
        return file_.fd;
    }

private:
    QString path_;
    FdCloser file_{-1};
    int whyNotWritable_ = 0;
    int loaded_ = 0; // of a file read in part: the newest bars read
};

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

// The header that must follow a bar written in place into slot r of a file
// read whole, if any (barmarks::renewedHeader); none while a cut append is
// not settled on disk.
std::optional<BarRecord> renewedHeader(const Image& img, int r, const BarRecord& bar) {
    if (img.cut != Cut::None)
        return std::nullopt;
    return barmarks::renewedHeader(img.rec(gHeaderRec), img.h, r, bar);
}

// Whether bar, written in place over record r that holds was, reaches the
// disk whole or not at all, whatever sectors of the write a power loss
// keeps: the record lies within one sector, or every byte that changes lies
// on one side of the sector boundary it crosses (the chip merge's figures
// stand after the date and the prices).
bool changesWithinOneSector(const BarRecord& was, const BarRecord& bar, int r) {
    const int p = splitOf(r);
    return p == kBarRecordSize || std::memcmp(bytesOf(was), bytesOf(bar), size_t(p)) == 0 ||
           std::memcmp(bytesOf(was) + p, bytesOf(bar) + p, size_t(kBarRecordSize - p)) == 0;
}

// Whether bar, written over record r that holds was and reaching the disk
// in part (each side of the sector boundary old or new), keeps a date of one
// of them: the date's fields change on one side of the boundary at most.
// A mixed date would be a third one, out of the ring's order or in another
// period, which neither the readers nor the step redone could take.
bool tornKeepsDate(const BarRecord& was, const BarRecord& bar, int r) {
    constexpr int kDateBytes = int(offsetof(BarRecord, Close));
    const int p = splitOf(r);
    return p >= kDateBytes || std::memcmp(bytesOf(was), bytesOf(bar), size_t(p)) == 0 ||
           std::memcmp(bytesOf(was) + p, bytesOf(bar) + p, size_t(kDateBytes - p)) == 0;
}

// Writes bar over record r of the file read as img. In place (through fd
// when the caller has the file open) when the header stays as it is and a
// power loss leaves the file sound: what changes lies within one sector
// (one write, which the disk makes whole or not at all) or, for a step
// redone after a cut, the record torn keeps the old date or the new one.
// Otherwise the whole file is replaced (a temporary written and synced,
// then renamed over it): a record whose changes cross a sector boundary may
// reach the disk in part, and a header that changes with it in another
// sector may reach it without the record, or the record without it. A bar
// the record already holds is not written.
void writeOver(const QString& path, Image& img, int r, const BarRecord& bar, BarFile::Overwrite how, int fd = -1) {
    if (std::memcmp(&img.rec(r), &bar, sizeof bar) == 0)
        return;
    const std::optional<BarRecord> renewed = renewedHeader(img, r, bar);
    const bool soundTorn = how == BarFile::Overwrite::RedoneAfterCut ? tornKeepsDate(img.rec(r), bar, r)
                                                                     : changesWithinOneSector(img.rec(r), bar, r);
    if (soundTorn && img.cut == Cut::None && !renewed) {
        if (fd >= 0) {
            writeRecordAt(fd, path, r, bar);
        } else {
            rt::RecordFile f(path, kBarRecordSize, rt::RecordFile::ReadWrite);
            f.write(r, &bar);
            noteWritten(path, r, bar);
        }
        return;
    }
    if (!img.whole) {
        // Read in part: the rest of the file goes into the one replacing it.
        if (::lseek(fd, 0, SEEK_SET) != 0)
            rt::raiseFor(rt::ErrPathFileAccess, path);
        readWholeToWrite(fd, path, img, nullptr);
    }
    img.recs[size_t(r - 1)] = bar;
    if (renewed)
        img.recs[gHeaderRec - 1] = *renewed;
    else if (img.cut != Cut::None)
        img.recs[gHeaderRec - 1] = headerOf(img.h, img.rec(nextRec(img.h.newest)), nullptr);
    img.cut = Cut::None;
    rt::writeAtomic(path, QByteArray(reinterpret_cast<const char*>(img.recs.data()), int(kFullLength)));
    rememberWritten(path, path, img.recs.data());
}

// The writes of an append, in order, each a whole record; synced: the file
// is synced after it (then it and every write before it survive a power
// loss). A bar of the newest bar's date is written over it (writeOver).
struct AppendPlan {
    BarFile::AppendResult result = BarFile::Older;
    bool lostNewest = false;
    int newestKey = 0; // the date of the file's newest bar, if any
    struct Write {
        int record = 0;
        BarRecord bytes;
        bool synced = false;
    };
    std::array<Write, 3> writes;
    int count = 0;
    BarRecord over; // Replaced: the bar that goes over the newest

    void add(int record, const BarRecord& bytes, bool synced) { writes[size_t(count++)] = {record, bytes, synced}; }
};

// onDisk: the file as read is on disk (its writer made it durable since
// the last write to it, whoever made that).
AppendPlan planAppend(const Image& img, const BarRecord& bar, bool keepChip, bool onDisk = false) {
    AppendPlan plan;
    if (img.h.count < 1) {
        plan.result = BarFile::Created;
        return plan;
    }
    const BarFileHeader h = img.h;
    plan.lostNewest = h.lostNewest;
    const BarRecord last = img.rec(h.newest);
    plan.newestKey = last.key();
    if (bar.key() == last.key()) {
        plan.over = bar;
        if (keepChip)
            plan.over.copyChipFrom(last);
        plan.result = BarFile::Replaced;
        return plan;
    }
    if (bar.key() < last.key())
        return plan;
    const bool full = h.count >= gMaxBars;
    const int slot = full ? h.oldest : nextRec(h.newest);
    // Before the bar goes in, the header on disk must name the ring as it
    // is read (an interrupted append settled) and, where the bar overwrites
    // a full ring's oldest one across a sector boundary, say what that slot
    // holds: a header of another writer does not (ours do from the first
    // append on). Synced, so that no part of the bar reaches the disk first.
    bool checked = img.cut == Cut::None;
    if (checked && full && splitOf(slot) < kBarRecordSize) {
        const std::optional<Marks> m = marksOf(img.rec(gHeaderRec));
        checked = m && [&] {
            const Parts p = partsAgree(img.rec(slot), slot, m->next[0], m->next[1]);
            return p.first && p.second;
        }();
    }
    if (!checked)
        plan.add(gHeaderRec, headerOf(h, img.rec(nextRec(h.newest)), nullptr), true);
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
    // the header names it; a slot that holds it on disk already needs the
    // header alone.
    const bool dropped = !full && !was.isBlank();
    if (!(dropped && onDisk && std::memcmp(&was, &bar, sizeof bar) == 0))
        plan.add(slot, bar, dropped);
    const Former former{was, bar, full};
    plan.add(gHeaderRec, headerOf(after, img.rec(nextRec(slot)), dropped ? nullptr : &former), false);
    plan.result = BarFile::Appended;
    return plan;
}

// Makes the writes of a plan of a newer bar in order. Stepwise: stops after
// a write the rest must find on disk, unsynced, and returns false (the
// caller makes the file durable and plans again); otherwise syncs the file
// there and goes on. True when every write is made.
bool writePlan(const QString& path, int fd, const AppendPlan& plan, bool stepwise) {
    for (int i = 0; i < plan.count; ++i) {
        const AppendPlan::Write& w = plan.writes[size_t(i)];
        writeRecordAt(fd, path, w.record, w.bytes);
        if (w.synced && i + 1 < plan.count) {
            if (stepwise)
                return false;
            BarFile(path).sync();
        }
    }
    return true;
}

// Adds bar to the file by date (BarFile::append; stepwise: as far as
// BarFile::appendStep goes), by the plan it leaves in plan. True when every
// write of the plan is made.
bool appendTo(const QString& path, BarFile::Overwrite how, const BarRecord& bar, bool keepChip, bool stepwise,
              AppendPlan& plan) {
    const OpenedToWrite file(path, Need::AfterNewest);
    Image& img = file.image();
    plan = planAppend(img, bar, keepChip, stepwise);
    if (plan.result == BarFile::Created) {
        // Replaced as a whole: an interrupted creation leaves the file as it
        // was (absent or empty), never a short one.
        const QByteArray file = wholeFile(&bar, 1);
        rt::writeAtomic(path, file);
        rememberWritten(path, file);
        return true;
    }
    if (plan.result == BarFile::Replaced) {
        writeOver(path, img, img.h.newest, plan.over, how, file.fd());
        return true;
    }
    return plan.count == 0 || writePlan(path, file.fd(), plan, stepwise);
}

} // namespace

BarFileHeader decodeBarFileHeader(const BarRecord& headerRecord, const QString& path) {
    return decode(headerRecord, path);
}

void raiseDamagedBarFile(const QString& path) { rt::raiseFor(rt::ErrDamagedFile, path); }

void syncBarFiles(int period) { rt::syncFileSystemOf(barFolder(period)); }

bool BarFile::exists() const { return rt::fileExists(path_); }

BarFileHeader BarFile::header() const {
    Image& img = scratchImage();
    readImage(path_, img);
    return img.h;
}

BarFileRun::BarFileRun() { ++runFiles().depth; }

BarFileRun::~BarFileRun() {
    RunFiles& run = runFiles();
    if (--run.depth == 0)
        run.sound.clear();
}

namespace {
// The bars of an image's ring, oldest first, as they stand.
std::vector<BarRecord> ringOf(const Image& img) {
    std::vector<BarRecord> v(size_t(img.h.count));
    for (int i = 0, r = img.h.oldest; i < img.h.count; ++i, r = nextRec(r))
        v[size_t(i)] = img.rec(r);
    return v;
}
} // namespace

void BarFile::check() const {
    // Within a run a file it found sound is not read again.
    if (!knownAt(path_))
        readToWrite(path_, scratchImage());
}

std::vector<BarRecord> BarFile::readForWriter() const {
    Image& img = scratchImage();
    readToWrite(path_, img);
    return ringOf(img);
}

std::vector<BarRecord> BarFile::salvage(const SalvageRule& rule) const { return salvage(rule, nullptr); }

std::vector<BarRecord> BarFile::salvage(const SalvageRule& rule, std::vector<PlacedBar>* inDoubt) const {
    Image& img = scratchImage();
    if (!readRingAsStored(path_, img))
        return {};
    const std::vector<BarRecord> ring = ringOf(img);
    std::vector<int> doubtedAt;
    std::vector<BarRecord> kept = salvageRing(ring, rule, inDoubt ? &doubtedAt : nullptr);
    if (inDoubt)
        for (const int at : doubtedAt)
            inDoubt->push_back({(img.h.oldest - 1 + at) % gMaxBars + 1, ring[size_t(at)]});
    return kept;
}

std::vector<BarRecord> BarFile::salvageRing(const std::vector<BarRecord>& ring, const SalvageRule& rule,
                                            std::vector<int>* inDoubtAt) {
    // The bars that can stand in the file at all: a date of the calendar,
    // and one the rule lets the file hold.
    std::vector<int> dated; // places in the ring
    std::vector<int> period;
    for (int i = 0; i < int(ring.size()); ++i) {
        const BarRecord& b = ring[size_t(i)];
        if (b.holdsDate() && (!rule.canHold || rule.canHold(b.key()))) {
            dated.push_back(i);
            period.push_back(rule.periodOf ? rule.periodOf(b.key()) : b.key());
        }
    }
    // A bar whose date was damaged into another valid one stands out of
    // order in the longest runs whose periods rise along the ring. Where it
    // lands between its neighbours' periods, or on one of them, there are
    // several such runs and the file cannot tell which bar is the damaged
    // one: only a bar in every longest run is in its place for certain.
    // ending[i], starting[i]: the longest run ending, or starting, at bar i.
    const int n = int(dated.size());
    std::vector<int> ending(dated.size()), starting(dated.size());
    const auto runs = [n](const std::vector<int>& keys, std::vector<int>& length, bool forward) {
        std::vector<int> tails; // tails[k]: the least last key of a run of k + 1
        for (int j = 0; j < n; ++j) {
            const int i = forward ? j : n - 1 - j;
            const int key = forward ? keys[size_t(i)] : -keys[size_t(i)];
            const auto at = std::lower_bound(tails.begin(), tails.end(), key);
            length[size_t(i)] = int(at - tails.begin()) + 1;
            if (at == tails.end())
                tails.push_back(key);
            else
                *at = key;
        }
    };
    runs(period, ending, true);
    runs(period, starting, false);
    const int longest = n == 0 ? 0 : *std::max_element(ending.begin(), ending.end());
    // The bars of some longest run, by their place in it: the k-th bar of a
    // longest run is one whose longest run ending there has k bars.
    std::vector<int> atPlace(size_t(longest) + 1, 0);
    const auto inSomeLongest = [&](int i) { return ending[size_t(i)] + starting[size_t(i)] - 1 == longest; };
    for (int i = 0; i < n; ++i)
        if (inSomeLongest(i))
            ++atPlace[size_t(ending[size_t(i)])];
    std::vector<BarRecord> v;
    v.reserve(size_t(longest));
    for (int i = 0; i < n; ++i) {
        if (!inSomeLongest(i))
            continue;
        if (atPlace[size_t(ending[size_t(i)])] == 1)
            v.push_back(ring[size_t(dated[size_t(i)])]);
        else if (inDoubtAt)
            inDoubtAt->push_back(dated[size_t(i)]);
    }
    return v;
}

std::vector<BarRecord> BarFile::ringAsStored() const {
    Image& img = scratchImage();
    if (!readRingAsStored(path_, img))
        return {};
    return ringOf(img);
}

void BarFile::create(const BarRecord& bar) {
    // Replaced as a whole, as an append creates a file.
    const QByteArray file = wholeFile(&bar, 1);
    forgottenOnFailure(path_, [&] { rt::writeAtomic(path_, file); });
    rememberWritten(path_, file);
}

void BarFile::createFrom(const std::vector<BarRecord>& bars) {
    if (bars.empty() || bars.size() > size_t(gMaxBars))
        rt::raise(rt::ErrSubscript);
    const QByteArray file = wholeFile(bars.data(), int(bars.size()));
    forgottenOnFailure(path_, [&] { rt::writeAtomic(path_, file); });
    rememberWritten(path_, file);
}

void BarFile::createFrom(const std::vector<BarRecord>& bars, rt::ReplaceBatch& batch) {
    if (bars.empty() || bars.size() > size_t(gMaxBars))
        rt::raise(rt::ErrSubscript);
    // Until the batch is committed the file is what it was: known by the
    // temporary that takes its place, or, never committed, not at all.
    forgetFile(path_);
    const QByteArray file = wholeFile(bars.data(), int(bars.size()));
    batch.add(path_, file);
    rememberWritten(path_, file, path_ + QLatin1String(rt::kTempSuffix));
}

BarFile::AppendResult BarFile::append(const BarRecord& bar, bool keepChip, bool* lostNewest, int laterHeldUpTo) {
    AppendPlan plan;
    forgottenOnFailure(path_, [&] { return appendTo(path_, overwrite_, bar, keepChip, false, plan); });
    // Older writes nothing: the file stays as it was.
    if (plan.result == Older && plan.newestKey > laterHeldUpTo) {
        forgetFile(path_);
        raiseDamagedBarFile(path_);
    }
    if (lostNewest)
        *lostNewest = plan.lostNewest;
    return plan.result;
}

bool BarFile::appendStep(const BarRecord& bar) {
    AppendPlan plan;
    const bool made = forgottenOnFailure(path_, [&] { return appendTo(path_, overwrite_, bar, false, true, plan); });
    if (plan.result == Older) {
        forgetFile(path_);
        raiseDamagedBarFile(path_);
    }
    return made;
}

void BarFile::sync() const {
    rt::RecordFile f(path_, kBarRecordSize, rt::RecordFile::ReadOnly);
    f.sync();
}

std::optional<BarFileHeader> BarFile::readRuns(Runs& runs, UndatedBars undated) const {
    Image& img = scratchImage();
    readImage(path_, img, undated);
    if (!img.present)
        return std::nullopt;
    const BarFileHeader h = img.h;
    runs = {};
    if (h.count > 0) {
        // Records oldest .. 480, then 1 .. as the count says.
        runs.first = &img.rec(h.oldest);
        runs.firstCount = std::min(h.count, gMaxBars - h.oldest + 1);
        runs.second = &img.rec(1);
    }
    return h;
}

std::optional<BarFileHeader> BarFile::readWhole(BarRecord& headerRecord, BarRecord* out, int capacity,
                                                UndatedBars undated) const {
    Runs runs;
    const std::optional<BarFileHeader> h = readRuns(runs, undated);
    if (!h)
        return h;
    const Image& img = scratchImage();
    headerRecord = img.length > 0 ? img.rec(gHeaderRec) : BarRecord{};
    const int n = std::min(h->count, capacity);
    const int tail = std::min(n, runs.firstCount);
    if (tail > 0)
        std::memcpy(static_cast<void*>(out), runs.first, size_t(tail) * sizeof(BarRecord));
    if (n > tail)
        std::memcpy(static_cast<void*>(out + tail), runs.second, size_t(n - tail) * sizeof(BarRecord));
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

namespace {
// The n newest bars of the file at path, newest first, into out: from what
// the run keeps of it where known (a file the run knows as it now stands)
// holds them all, else from the file.
std::optional<BarFileHeader> readNewestOf(const QString& path, const KnownFile* known, BarRecord* out, int n) {
    // An image of its own: a reader may ask while a writer holds the scratch one.
    static thread_local Image img;
    const auto read = [&](const RecordSource& src, qint64 size) {
        readNewestInto(src, size, img, n);
        const int got = std::min(n, img.h.count);
        for (int i = 0, r = img.h.newest; i < got; ++i, r = prevRec(r))
            out[i] = img.rec(r);
        return img.h;
    };
    if (known && known->kept) {
        try {
            return read({-1, path, known->kept.get()}, known->kept->length);
        } catch (const NotKept&) {
        }
    }
    const FdCloser file{openForReading(path)};
    if (file.fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        rt::raiseFor(rt::ErrPathFileAccess, path);
    return read({file.fd, path, nullptr}, st.st_size);
}
} // namespace

std::optional<BarFileHeader> BarFile::readNewest(BarRecord* out, int n) const {
    return readNewestOf(path_, knownAt(path_), out, n);
}

std::optional<BarFileHeader> BarFile::checkAndReadNewest(BarRecord* out, int n) const {
    const KnownFile* known = knownAt(path_);
    if (!known)
        known = readToWrite(path_, scratchImage());
    return readNewestOf(path_, known, out, n);
}

bool BarFile::rewriteBarOfDate(int key, const std::function<bool(BarRecord&, const BarFileHeader&, int)>& edit) {
    return forgottenOnFailure(path_, [&] {
        // Opened for writing at once, the common case.
        OpenedToWrite file(path_, Need::Newest);
        Image& img = file.image();
        // Dates rise along a sound ring: from the newest back, past an older
        // bar the date is not there.
        int r = img.h.newest;
        for (int after = 0; after < img.h.count; ++after, r = prevRec(r)) {
            file.loadBack(after);
            BarRecord bar = img.rec(r);
            if (bar.key() < key)
                return false;
            if (bar.key() > key)
                continue;
            if (!edit(bar, img.h, after))
                return false;
            writeOver(path_, img, r, bar, overwrite_, file.fd());
            return true;
        }
        return false;
    });
}

std::optional<BarFileHeader> BarFile::rewriteNewest(const std::function<bool(BarRecord&, const BarFileHeader&)>& edit) {
    return forgottenOnFailure(path_, [&]() -> std::optional<BarFileHeader> {
        const OpenedToWrite file(path_, Need::Newest);
        Image& img = file.image();
        if (!img.present)
            return std::nullopt;
        if (img.h.count > 0) {
            BarRecord bar = img.rec(img.h.newest);
            if (edit(bar, img.h))
                writeOver(path_, img, img.h.newest, bar, overwrite_, file.fd());
        }
        return img.h;
    });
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
    // Any bar may go anywhere: the run reads the file whole again.
    forgetFile(path_);
    // Only into a sound file: a damaged one is left exactly as it is.
    Image& img = scratchImage();
    readImageToWrite(path_, img);
    if (!img.present)
        rt::raiseFor(rt::ErrFileNotFound, path_);
    if (img.h.count < 1 || n < 1 || n > gMaxBars)
        rt::raise(rt::ErrSubscript);
    writeOver(path_, img, n, bar, overwrite_);
    forgetFile(path_);
}

void BarFile::dropNewest(int n) {
    forgetFile(path_);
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
