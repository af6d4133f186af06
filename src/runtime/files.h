#pragma once
// Fixed-record files, cp950 text files with CR LF, atomic replacement and
// file names matched without regard to case.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace rt {

// The system calls by which the functions below change files and make them
// durable: every write, sync, rename and removal they make goes through
// them. A test may put its own in their place to see what would reach the
// disk and when (a power loss at any moment, a disk that fills up); the
// program keeps the system's own.
struct FileCalls {
    ssize_t (*write)(int fd, const void* data, size_t bytes);
    ssize_t (*pwrite)(int fd, const void* data, size_t bytes, off_t offset);
    int (*fdatasync)(int fd);
    int (*fsync)(int fd);
    int (*syncfs)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};
// Puts `calls` in place of the ones in use; returns those.
FileCalls setFileCalls(const FileCalls& calls);

// The path of `name` inside `dir` (dir ends in '/'), matched without regard to
// case against what is there; `name` as given when nothing matches, so that a
// new file is created with the canonical spelling. `name` may hold several
// components ("KD/2330.KD"): each is matched in turn.
QString resolvePath(const QString& dir, const QString& name);

bool fileExists(const QString& path);
bool dirExists(const QString& path);
qint64 fileLength(const QString& path); // -1 when absent

// A random-access file of fixed-length records, numbered from 1.
class RecordFile {
public:
    enum Mode { ReadOnly, ReadWrite, ReadWriteCreate };
    RecordFile() = default;
    RecordFile(const QString& path, int recordSize, Mode mode);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens; failures are rt::Failure naming the file ("找不到檔案：<path>", ...).
    // A write that does not write every byte is a failure, never success.
    void open(const QString& path, int recordSize, Mode mode);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    qint64 length() const;
    int count() const; // whole records; a trailing partial record is ignored

    // Reads record n into buf (recordSize bytes); past the end reads zeros.
    void read(int n, void* buf) const;
    // Reads `count` consecutive records from record n on in one call, the
    // same way.
    void read(int n, void* buf, int count) const;
    void write(int n, const void* buf);
    // Writes `count` consecutive records from record n on in one call.
    void write(int n, const void* buf, int count);
    // Makes what was written so far survive a power loss.
    void sync();

private:
    int fd_ = -1;
    int size_ = 0;
    QString path_;
};

// The failure of a file call that failed with errno e, naming the file: the
// cause as the user can act on it (no such file, no permission, disk full),
// "路徑/檔案存取錯誤" only for what has no name of its own.
[[noreturn]] void raiseForErrno(int e, const QString& path);
// Writes all of data at offset in the file open as fd. A write that stops
// short is a failure, never success, and says why (disk full, ...).
void writeAt(int fd, const void* data, size_t bytes, qint64 offset, const QString& path);

// Whole-file reads and writes.
QByteArray readAll(const QString& path);                 // fails with "找不到檔案：<path>"
// Replaces the file as a whole through a temporary beside it (the name and
// kTempSuffix) and a rename, then syncs the folder; on a failure before the
// rename the file stays as it was and the temporary is gone, while the
// folder's sync fails with the new content in place.
void writeAtomic(const QString& path, const QByteArray& data);
// writeAtomic all or nothing as the program tells it: when the folder
// cannot be synced after the rename (the new file in place, its name maybe
// not on disk), what the file held before is put back, or the file removed
// when there was none, and the failure is raised: the file is as it was.
// Where even that cannot be written the new content stays, and the failure
// says so.
void writeAtomicOrRestore(const QString& path, const QByteArray& data);
inline constexpr const char* kTempSuffix = ".lvtmp";
// Files replaced whole in numbers at a few syncs, however many they are:
// each new content goes to its temporary beside the file, unsynced (add);
// commit() syncs the file system (every temporary on disk), puts each in
// its file's place and syncs each folder once (the new names on disk). A
// power loss leaves each file as it was or whole as new: never a file in
// place before its content is on disk. Temporaries not committed go with
// the batch (those a power loss leaves, at the next start).
class ReplaceBatch {
public:
    ReplaceBatch() = default;
    ~ReplaceBatch();
    ReplaceBatch(const ReplaceBatch&) = delete;
    ReplaceBatch& operator=(const ReplaceBatch&) = delete;

    // A failure names the file and leaves no temporary of it.
    void add(const QString& path, const QByteArray& data);
    bool empty() const { return paths_.isEmpty(); }
    // On a failure the files already in place stay, named by the failure.
    void commit();

private:
    QStringList paths_;
};
// Removes a file. One that is not there counts as removed; one that stays
// (no right to remove it, a folder of that name) fails, naming it.
void removeFile(const QString& path);
// Makes a rename or removal that just happened in the folder of `path`
// last: until the folder itself is on disk, a power loss may bring back the
// old entry, or none. A folder that cannot be synced fails, naming it.
void syncFolderOf(const QString& path);
// Makes everything written so far to the file system that holds `path` (a
// file or a folder) survive a power loss: one sync for any number of files,
// where a sync of each would cost a disk flush apiece. A failure names path.
void syncFileSystemOf(const QString& path);
// Removes the temporaries that interrupted work left in a folder and its
// subfolders: every "*.lvtmp" (a replacement, a download, a new account's
// file under construction) with the companions a database engine keeps
// beside a file ("-journal", "-wal", "-shm"), and the new accounts' files
// under construction as earlier versions named them (".new-<32 hex
// digits>.tmp"). Returns how many files went.
int removeLeftoverTemporaries(const QString& dir);

// cp950 text, one line per record. Reading accepts CR LF, LF or CR; writing
// ends every line with CR LF and replaces the file atomically.
QStringList readTextLines(const QString& path);
void writeTextLines(const QString& path, const QStringList& lines);
void appendTextLine(const QString& path, const QString& line);

// Creates the folder when it is missing; fails with "找不到路徑：<path>".
void makeDir(const QString& path);

} // namespace rt
