#pragma once
// What the program's own file calls would leave on a disk that loses its
// power at any moment. While a DiskRecorder lives, the writes, syncs,
// renames and removals the program makes through rt::FileCalls under a
// folder are recorded (and made as usual); a DiskReplay then walks them
// and tells, at each moment, every content a file may be found with after a
// power loss then. It can also stop the program at its n-th write there: a
// full disk from then on, a failure of no kind of the program's own, or
// kill -9.
//
// The disk, as the replay sees it: a file holds what was synced of it, and
// of each unit (a page the page cache writes back, 4096 bytes, or a sector
// the disk writes whole, 512 bytes) that a later write changed, any of its
// versions: as synced, or as any of the writes since left it; the units
// independently. fdatasync and fsync of a file make its content durable, of
// a folder its entries (a rename or a removal stands on disk only then, and
// until then the path may hold its old file or its new one); syncfs makes
// everything durable. Only what the program really synced counts: a sync it
// no longer makes leaves more states, which a test then finds.
#include "core/records.h"
#include <random>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace lvtest {

class DiskRecorder {
public:
    struct Event {
        enum Kind { Write, SyncFile, SyncFolder, SyncAll, Rename, Remove } kind;
        QString path;   // absolute, canonical folders
        QString to;     // Rename: the new path
        qint64 offset = 0;
        QByteArray bytes;
    };

    explicit DiskRecorder(const QString& folder); // starts recording
    ~DiskRecorder();                             // stops
    // Stops recording now (the events stay, for a replay).
    void stop();
    DiskRecorder(const DiskRecorder&) = delete;
    DiskRecorder& operator=(const DiskRecorder&) = delete;

    const std::vector<Event>& events() const { return events_; }
    // The files under the folder as they stood when the recording began,
    // taken to be on disk.
    const std::map<QString, QByteArray>& start() const { return start_; }
    int writes() const { return writes_; }
    // How many of the events recorded are of the kind (syncs of files, of
    // folders, of everything).
    int count(Event::Kind kind) const {
        int n = 0;
        for (const Event& e : events_)
            n += e.kind == kind;
        return n;
    }

    // The n-th write under the folder (from 1) and all after it fail with
    // error, writing nothing (ENOSPC: a full disk).
    void failWritesFrom(int n, int error);
    // The n-th write throws std::runtime_error, writing nothing.
    void throwAtWrite(int n);
    // The process is killed (SIGKILL) as soon as its n-th write is made.
    void killAfterWrite(int n);

    // For the recording calls.
    static DiskRecorder* active();
    bool watches(const QString& path) const;
    // What to do at the next write: 0 go on, else an errno to fail with.
    int beforeWrite();
    void afterWrite();
    void record(Event e);

private:
    QString folder_;
    std::map<QString, QByteArray> start_;
    std::vector<Event> events_;
    int writes_ = 0;
    int failFrom_ = 0, failError_ = 0, throwAt_ = 0, killAfter_ = 0;
    DiskRecorder* prev_ = nullptr;
    bool stopped_ = false;
};

// The disk as the recorded events leave it, moment by moment: moment 0
// before the first event, moment k after the k-th.
class DiskReplay {
public:
    DiskReplay(const DiskRecorder& recorder, int unit);

    int moment() const { return moment_; }
    int moments() const { return int(events_->size()); }
    // Applies the next event; false when there is none.
    bool next();
    // The path of the file the last event changed or synced ("" for a sync
    // of a folder or of everything).
    QString lastPath() const { return lastPath_; }

    // Every content the file may be found with after a power loss now;
    // nullopt: no file at that path.
    std::vector<std::optional<QByteArray>> statesOf(const QString& path) const;
    // Whether a power loss now leaves the file exactly as it stands (all
    // synced, its entry too). A file there that the replay never saw (made
    // past the recorded calls) is not.
    bool settled(const QString& path) const;
    // Every path met so far.
    QStringList paths() const;

private:
    struct Pending {
        qint64 offset;
        QByteArray bytes;
    };
    struct Inode {
        QByteArray durable;
        std::vector<Pending> pending;
        QByteArray current() const;
    };
    int inodeFor(const QString& path);
    void syncInode(int i);
    std::vector<QByteArray> contentsOf(const Inode& in) const;

    const std::vector<DiskRecorder::Event>* events_;
    int unit_;
    int moment_ = 0;
    QString lastPath_;
    std::vector<Inode> inodes_;
    std::map<QString, int> durableNames_, currentNames_; // -1: no file
};

// Writes a state a replay gives into a scratch file, to be read back:
// plainly, past the recorded file calls (the states are many, and none
// needs to survive anything).
void writeState(const QString& path, const QByteArray& data);

// While it lives, temporary folders (the program folders a replay lays its
// disks out in) are made in memory where the system offers it: every run
// on them syncs.
class TempFoldersInMemory {
public:
    TempFoldersInMemory();
    ~TempFoldersInMemory();
    TempFoldersInMemory(const TempFoldersInMemory&) = delete;
    TempFoldersInMemory& operator=(const TempFoldersInMemory&) = delete;

private:
    QByteArray tmp_;
};

// Lays out under `to` one disk a power loss at the replay's moment may
// leave: every file the replay saw under `root` in one of the states the
// moment allows, drawn, or absent. Temporaries are left out: the program
// removes them when it starts.
void layOutDrawnDisk(const DiskReplay& replay, const QString& root, const QString& to, std::mt19937& draw);

// The bytes of bars read from a file, to compare readings by.
QByteArray barsBytes(const std::vector<BarRecord>& bars);

// Whether bars (their bytes) read as one of the readings but for one bar
// written over in place and torn by a power loss: its date and each of its
// bytes those of a bar in its place in a reading of that length, or of a bar
// of the date that reading has there in any reading.
bool readsTornBetween(const QByteArray& bars, const std::set<QByteArray>& readings);

} // namespace lvtest
