/*
 * Intercepts the program's file calls by swapping rt::FileCalls for wrappers that pass each call
 * on to the saved system set and, while a recorder is active, log the calls touching its folder as
 * events. DiskReplay then folds those events into per-path inode mappings, and into durable bytes
 * plus pending writes for each inode. Recorders nest: only the first installs the wrappers, each
 * later one just becomes gActive, so events reach only the innermost live recorder. A replay reads
 * the recorder's event vector by pointer, so the recorder must outlive it.
 */
#include "support/disk_recorder.h"
#include "runtime/files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace lvtest {

namespace {

// The innermost live recorder; while it is null the wrappers pass every call straight through.
DiskRecorder* gActive = nullptr;
// The calls in place before the first recorder installed its wrappers, taken from setFileCalls'
// return and put back when that recorder stops.
rt::FileCalls gSystem;

// Resolves an open descriptor to its path through its /proc link, so that writes and syncs can be
// matched against the watched folder.
QString pathOfFd(int fd) {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
}

// A path as given, its folder made canonical (the file itself may not be
// there yet).
QString canonical(const char* path) {
    const QFileInfo fi(QFile::decodeName(path));
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    // When the folder cannot be resolved (it does not exist), its absolute path stands as given.
    return (dir.isEmpty() ? fi.absolutePath() : dir) + u'/' + fi.fileName();
}

// False also when fstat fails, so a descriptor that cannot be examined counts as a file.
bool isFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// The write of bytes at offset (-1: where fd stands) to the file open as fd.
ssize_t recordWrite(int fd, const void* data, size_t bytes, off_t offset) {
    DiskRecorder* r = gActive;
    // The /proc lookup is made only while a recorder is active.
    const QString path = r ? pathOfFd(fd) : QString();
    if (!r || !r->watches(path))
        return offset < 0 ? gSystem.write(fd, data, bytes) : gSystem.pwrite(fd, data, bytes, offset);
    // Checked before the real write, so an injected failure or throw leaves the file untouched and
    // skips afterWrite: such a write is not counted.
    if (const int e = r->beforeWrite()) {
        errno = e;
        return -1;
    }
    off_t at = offset;
    // The position is read before the call, because a plain write moves it: an O_APPEND descriptor
    // lands at the end, any other at its current offset.
    if (at < 0)
        at = (::fcntl(fd, F_GETFL) & O_APPEND) ? ::lseek(fd, 0, SEEK_END) : ::lseek(fd, 0, SEEK_CUR);
    const ssize_t n = offset < 0 ? gSystem.write(fd, data, bytes) : gSystem.pwrite(fd, data, bytes, offset);
    // Only the bytes actually written are kept, so a short write records its shorter part; a real
    // write that fails records nothing but is still counted below.
    if (n > 0)
        r->record({DiskRecorder::Event::Write, path, QString(), at,
                   QByteArray(static_cast<const char*>(data), qsizetype(n))});
    r->afterWrite();
    return n;
}

ssize_t writeCall(int fd, const void* data, size_t bytes) { return recordWrite(fd, data, bytes, -1); }
ssize_t pwriteCall(int fd, const void* data, size_t bytes, off_t offset) {
    return recordWrite(fd, data, bytes, offset);
}

int recordSync(int fd, int (*call)(int)) {
    const int rc = call(fd);
    DiskRecorder* r = gActive;
    // A sync is recorded only when it succeeds, since a failed sync makes nothing durable.
    if (rc == 0 && r) {
        const QString path = pathOfFd(fd);
        // A folder's /proc path has no trailing slash while folder_ ends with one, so the added
        // slash lets the watched folder itself match.
        if (r->watches(path) || (isFolder(fd) && r->watches(path + u'/')))
            r->record({isFolder(fd) ? DiskRecorder::Event::SyncFolder : DiskRecorder::Event::SyncFile, path, {}, 0, {}});
    }
    return rc;
}
int fdatasyncCall(int fd) { return recordSync(fd, gSystem.fdatasync); }
int fsyncCall(int fd) { return recordSync(fd, gSystem.fsync); }

int syncfsCall(int fd) {
    const int rc = gSystem.syncfs(fd);
    // Recorded whatever the descriptor, since it makes the whole file system durable.
    if (rc == 0 && gActive)
        gActive->record({DiskRecorder::Event::SyncAll, {}, {}, 0, {}});
    return rc;
}

int renameCall(const char* from, const char* to) {
    const int rc = gSystem.rename(from, to);
    DiskRecorder* r = gActive;
    // Both names are made canonical after the call; this still works for the source that no longer
    // exists, because only its folder is resolved. A rename across the folder's edge is kept if
    // either side is watched.
    if (rc == 0 && r && (r->watches(canonical(from)) || r->watches(canonical(to))))
        r->record({DiskRecorder::Event::Rename, canonical(from), canonical(to), 0, {}});
    return rc;
}

int unlinkCall(const char* path) {
    const int rc = gSystem.unlink(path);
    DiskRecorder* r = gActive;
    if (rc == 0 && r && r->watches(canonical(path)))
        r->record({DiskRecorder::Event::Remove, canonical(path), {}, 0, {}});
    return rc;
}

} // namespace

// Snapshots every file under the folder, hidden ones and those in subfolders included, keyed by
// canonical path, as the replay's starting disk; a file that cannot be opened is left out.
DiskRecorder::DiskRecorder(const QString& folder) {
    folder_ = QFileInfo(folder).canonicalFilePath() + u'/';
    QDirIterator it(folder_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            start_[QFileInfo(p).canonicalFilePath()] = f.readAll();
    }
    prev_ = gActive;
    // Only the outermost recorder swaps the calls in; a nested one keeps the outer one in prev_,
    // to make it active again on stop.
    if (!prev_)
        gSystem = rt::setFileCalls(
            {&writeCall, &pwriteCall, &fdatasyncCall, &fsyncCall, &syncfsCall, &renameCall, &unlinkCall});
    gActive = this;
}

DiskRecorder::~DiskRecorder() { stop(); }

void DiskRecorder::stop() {
    // Stopping twice does nothing, so an explicit stop followed by the destructor undoes the hooks
    // once.
    if (stopped_)
        return;
    stopped_ = true;
    gActive = prev_;
    if (!prev_)
        rt::setFileCalls(gSystem);
}

DiskRecorder* DiskRecorder::active() { return gActive; }

bool DiskRecorder::watches(const QString& path) const { return path.startsWith(folder_); }

void DiskRecorder::failWritesFrom(int n, int error) {
    failFrom_ = n;
    failError_ = error;
}
void DiskRecorder::throwAtWrite(int n) { throwAt_ = n; }
void DiskRecorder::killAfterWrite(int n) { killAfter_ = n; }

int DiskRecorder::beforeWrite() {
    // The coming write's number, from 1; writes_ counts only the writes that reached afterWrite.
    const int n = writes_ + 1;
    if (throwAt_ == n) {
        // Cleared so that only one write throws.
        throwAt_ = 0;
        throw std::runtime_error("a failure from outside the program");
    }
    // Zero means off. Writes failed here are not counted, so every write from the n-th on keeps
    // failing.
    if (failFrom_ > 0 && n >= failFrom_)
        return failError_;
    return 0;
}

void DiskRecorder::afterWrite() {
    ++writes_;
    // Checked after the count rises, so the n-th write has been handed to the system before the
    // kill.
    if (killAfter_ == writes_)
        ::kill(::getpid(), SIGKILL);
}

void DiskRecorder::record(Event e) { events_.push_back(std::move(e)); }

// --- The replay ---

QByteArray DiskReplay::Inode::current() const {
    // Applies the pending writes in order over the durable bytes, zero-filling any gap past the
    // end: what a read would see now.
    QByteArray c = durable;
    for (const Pending& p : pending) {
        if (c.size() < p.offset + p.bytes.size())
            c.resize(p.offset + p.bytes.size(), '\0');
        std::memcpy(c.data() + p.offset, p.bytes.constData(), size_t(p.bytes.size()));
    }
    return c;
}

DiskReplay::DiskReplay(const DiskRecorder& recorder, int unit) : events_(&recorder.events()), unit_(unit) {
    for (const auto& [path, bytes] : recorder.start()) {
        // Each starting file gets its own inode, under the same name in both the durable and the
        // current view.
        inodes_.push_back({bytes, {}});
        durableNames_[path] = currentNames_[path] = int(inodes_.size()) - 1;
    }
}

int DiskReplay::inodeFor(const QString& path) {
    const auto it = currentNames_.find(path);
    if (it != currentNames_.end() && it->second >= 0)
        return it->second;
    // A file made now: nothing of it is on disk yet, not even its name.
    inodes_.push_back({});
    currentNames_[path] = int(inodes_.size()) - 1;
    // emplace leaves an existing durable mapping alone, so a path removed and then made anew still
    // shows its old file until its folder syncs.
    durableNames_.emplace(path, -1);
    return currentNames_[path];
}

void DiskReplay::syncInode(int i) {
    inodes_[size_t(i)].durable = inodes_[size_t(i)].current();
    inodes_[size_t(i)].pending.clear();
}

bool DiskReplay::next() {
    if (moment_ >= moments())
        return false;
    const DiskRecorder::Event& e = (*events_)[size_t(moment_++)];
    lastPath_ = e.path;
    switch (e.kind) {
    case DiskRecorder::Event::Write:
        // A write only joins the inode's pending list; none of it is durable until a sync.
        inodes_[size_t(inodeFor(e.path))].pending.push_back({e.offset, e.bytes});
        break;
    case DiskRecorder::Event::SyncFile:
        syncInode(inodeFor(e.path));
        break;
    case DiskRecorder::Event::SyncFolder: {
        const QString dir = e.path + u'/';
        // Only the folder's direct entries become durable: a path with another slash after the
        // folder's lies in a subfolder. For example, a sync of /a covers /a/f but not /a/b/f.
        for (auto& [path, inode] : currentNames_)
            if (path.startsWith(dir) && path.indexOf(u'/', dir.size()) < 0)
                durableNames_[path] = inode;
        lastPath_.clear();
        break;
    }
    case DiskRecorder::Event::SyncAll:
        for (size_t i = 0; i < inodes_.size(); ++i)
            syncInode(int(i));
        durableNames_ = currentNames_;
        lastPath_.clear();
        break;
    case DiskRecorder::Event::Rename: {
        const auto from = currentNames_.find(e.path);
        const int inode = from == currentNames_.end() ? -1 : from->second;
        // The inode moves to the new name and the old name empties in the current view only. The
        // durable view keeps its old mappings, plus an absent entry for a target it had never
        // seen, until a folder sync.
        currentNames_[e.to] = inode;
        currentNames_[e.path] = -1;
        durableNames_.emplace(e.to, -1);
        lastPath_ = e.to;
        break;
    }
    case DiskRecorder::Event::Remove:
        // Only the current name empties; the inode keeps its bytes, so the durable name can still
        // show them.
        currentNames_[e.path] = -1;
        break;
    }
    return true;
}

std::vector<QByteArray> DiskReplay::contentsOf(const Inode& in) const {
    // The units the pending writes changed, each with its versions.
    struct Unit {
        qint64 at;
        std::vector<QByteArray> versions; // the first as on disk
    };
    // Units are unit_-byte slices indexed by offset / unit_. Each touched unit keeps its durable
    // slice first, then its slice after each pending write that touched it.
    std::map<qint64, Unit> units;
    QByteArray now = in.durable;
    for (const Pending& p : in.pending) {
        const qint64 end = p.offset + p.bytes.size();
        if (now.size() < end)
            now.resize(end, '\0');
        // With unit_ 4096, a 200-byte write at offset 4000 ends at 4200 and so touches units 0 and
        // 1.
        for (qint64 u = p.offset / unit_; u * unit_ < end; ++u) {
            auto [it, made] = units.try_emplace(u, Unit{u * unit_, {}});
            if (made)
                it->second.versions.push_back(in.durable.mid(u * unit_, unit_));
        }
        std::memcpy(now.data() + p.offset, p.bytes.constData(), size_t(p.bytes.size()));
        for (qint64 u = p.offset / unit_; u * unit_ < end; ++u)
            units[u].versions.push_back(now.mid(u * unit_, unit_));
    }
    std::vector<const Unit*> list;
    // The product of the version counts, kept as a double so that many units cannot overflow it:
    // two units of two versions each give 4.
    double combinations = 1;
    for (const auto& [u, unit] : units) {
        list.push_back(&unit);
        combinations *= double(unit.versions.size());
    }
    // Overlays each unit's chosen version on the durable bytes; picking a durable slice rewrites
    // what is already there, so only later versions change the result.
    const auto compose = [&](const std::vector<size_t>& pick) {
        QByteArray c = in.durable;
        for (size_t k = 0; k < list.size(); ++k) {
            const QByteArray& v = list[k]->versions[pick[k]];
            if (v.isEmpty())
                continue; // beyond what is on disk: not there
            if (c.size() < list[k]->at + v.size())
                c.resize(list[k]->at + v.size(), '\0');
            std::memcpy(c.data() + list[k]->at, v.constData(), size_t(v.size()));
        }
        return c;
    };
    // A set, so that picks composing to the same bytes yield one state.
    std::set<QByteArray> out;
    std::vector<size_t> pick(list.size(), 0);
    if (combinations > 4096) {
        // Too many to walk (a large write never synced): none of it, all
        // of it, and each unit alone on disk or alone missing.
        std::vector<size_t> last(list.size());
        // Only each unit's first and last versions are used in this sample.
        for (size_t k = 0; k < list.size(); ++k)
            last[k] = list[k]->versions.size() - 1;
        out.insert(compose(pick));
        out.insert(compose(last));
        for (size_t k = 0; k < list.size(); ++k) {
            std::vector<size_t> one(list.size(), 0), allBut = last;
            one[k] = last[k];
            allBut[k] = 0;
            out.insert(compose(one));
            out.insert(compose(allBut));
        }
        return {out.begin(), out.end()};
    }
    // Walks every pick like an odometer: unit 0 advances first, and each unit that wraps to 0
    // carries into the next; the walk ends when the last one wraps. With no pending writes the
    // list is empty and only the durable bytes come out.
    for (;;) {
        out.insert(compose(pick));
        size_t k = 0;
        while (k < list.size() && ++pick[k] == list[k]->versions.size())
            pick[k++] = 0;
        if (k == list.size())
            break;
    }
    return {out.begin(), out.end()};
}

std::vector<std::optional<QByteArray>> DiskReplay::statesOf(const QString& path) const {
    // The inode under the durable name and the one under the current name, one when they agree; a
    // name missing from a map counts as -1, no file.
    std::set<int> inodes;
    for (const auto* names : {&durableNames_, &currentNames_}) {
        const auto it = names->find(path);
        inodes.insert(it == names->end() ? -1 : it->second);
    }
    std::vector<std::optional<QByteArray>> out;
    for (const int i : inodes) {
        if (i < 0) {
            out.push_back(std::nullopt);
            continue;
        }
        // Every content either inode may hold is a state, since either name may be the one found
        // after the loss.
        for (QByteArray& c : contentsOf(inodes_[size_t(i)]))
            out.push_back(std::move(c));
    }
    return out;
}

bool DiskReplay::settled(const QString& path) const {
    const auto d = durableNames_.find(path);
    const auto c = currentNames_.find(path);
    // A file the replay never saw was written past the recorded calls:
    // nothing says it reached the disk.
    if (d == durableNames_.end() && c == currentNames_.end())
        return !QFileInfo::exists(path);
    const int di = d == durableNames_.end() ? -1 : d->second;
    const int ci = c == currentNames_.end() ? -1 : c->second;
    // Settled when both views name the same inode, or both name no file, and that inode has no
    // pending writes.
    return di == ci && (ci < 0 || inodes_[size_t(ci)].pending.empty());
}

QStringList DiskReplay::paths() const {
    QStringList out;
    // The keys of the current view, removed paths included (they map to -1).
    for (const auto& [path, inode] : currentNames_)
        out << path;
    return out;
}

void writeState(const QString& path, const QByteArray& data) {
    QFile f(path);
    // A short write fails like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The old TMPDIR is kept first, to be set again by the destructor.
TempFoldersInMemory::TempFoldersInMemory() : tmp_(qgetenv("TMPDIR")) {
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir())
        qputenv("TMPDIR", "/dev/shm");
}

TempFoldersInMemory::~TempFoldersInMemory() { qputenv("TMPDIR", tmp_); }

void layOutDrawnDisk(const DiskReplay& replay, const QString& root, const QString& to, std::mt19937& draw) {
    for (const QString& path : replay.paths()) {
        if (path.endsWith(QString::fromLatin1(rt::kTempSuffix)))
            continue;
        const std::vector<std::optional<QByteArray>> states = replay.statesOf(path);
        // statesOf always yields at least one entry (an inode's contents or nullopt), so the
        // modulo is defined; the same seed lays out the same disk.
        const std::optional<QByteArray>& s = states[draw() % states.size()];
        if (s)
            rt::writeAtomic(to + path.mid(root.size()), *s);
        else
            QFile::remove(to + path.mid(root.size()));
    }
}

QByteArray barsBytes(const std::vector<BarRecord>& bars) {
    return QByteArray(reinterpret_cast<const char*>(bars.data()), qsizetype(bars.size() * sizeof(BarRecord)));
}

bool readsTornBetween(const QByteArray& bars, const std::set<QByteArray>& readings) {
    const qsizetype size = sizeof(BarRecord);
    const auto barAt = [&](const QByteArray& r, qsizetype at) {
        BarRecord b;
        std::memcpy(static_cast<void*>(&b), r.constData() + at, sizeof b);
        return b;
    };
    for (const QByteArray& a : readings) {
        // A reading of another length cannot be these bars with one bar torn.
        if (a.size() != bars.size())
            continue;
        // The one bar that differs from a.
        qsizetype torn = -1;
        int differ = 0;
        for (qsizetype at = 0; at < a.size(); at += size)
            if (std::memcmp(a.constData() + at, bars.constData() + at, size_t(size)) != 0) {
                torn = at;
                ++differ;
            }
        // Exactly one differing bar is needed: none means the bars match a outright, and more
        // means more than one bar changed.
        if (differ != 1)
            continue;
        // What the bar was made of: the bars in its place in the readings of
        // its length, and those of a's date there in any reading (the ring
        // may have moved on since).
        const int key = barAt(a, torn).key();
        // The candidates: every bar with a's date at the torn spot, wherever it sits in any
        // reading, and whatever stands at the torn offset in readings of the same length.
        std::vector<BarRecord> same;
        for (const QByteArray& r : readings)
            for (qsizetype at = 0; at < r.size(); at += size)
                if (barAt(r, at).key() == key || (r.size() == bars.size() && at == torn))
                    same.push_back(barAt(r, at));
        // The torn bar must carry the date of some candidate, and then each of its bytes must
        // equal that byte of some candidate; different bytes may come from different candidates.
        bool mix = std::any_of(same.begin(), same.end(),
                               [&](const BarRecord& b) { return b.key() == barAt(bars, torn).key(); });
        for (qsizetype i = 0; i < size && mix; ++i) {
            mix = false;
            for (const BarRecord& b : same)
                mix = mix || bars[torn + i] == reinterpret_cast<const char*>(&b)[i];
        }
        if (mix)
            return true;
    }
    return false;
}

} // namespace lvtest
