#include "runtime/files.h"
#include "runtime/error.h"
#include "runtime/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {
FileCalls& calls() {
    static FileCalls c{&::write, &::pwrite, &::fdatasync, &::fsync, &::syncfs, &::rename, &::unlink};
    return c;
}
} // namespace

FileCalls setFileCalls(const FileCalls& c) {
    const FileCalls old = calls();
    calls() = c;
    return old;
}

void raiseForErrno(int e, const QString& path) {
    switch (e) {
    case ENOENT: raiseFor(ErrFileNotFound, path);
    case EACCES:
    case EPERM:
    case EROFS: raiseFor(ErrPermissionDenied, path);
    case ENOTDIR: raiseFor(ErrPathNotFound, path);
    case ENAMETOOLONG: raise(ErrBadFileName, describe(ErrBadFileName) + QStringLiteral("（名稱過長）：") + path);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: raiseFor(ErrDiskFull, path);
    default: raiseFor(ErrPathFileAccess, path);
    }
}

namespace {

// Writes all of data at offset (or at the end, offset -1). A write that
// stops short is tried again for the rest: the call after a short write
// says why (no space, ...); a write of nothing without a reason is a
// failure too, never success.
void writeFully(int fd, const char* data, size_t bytes, off_t offset, const QString& path) {
    size_t done = 0;
    while (done < bytes) {
        errno = 0;
        const ssize_t n = offset < 0 ? calls().write(fd, data + done, bytes - done)
                                     : calls().pwrite(fd, data + done, bytes - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            raiseForErrno(errno, path);
        if (n == 0)
            raiseFor(ErrDiskFull, path);
        done += size_t(n);
    }
}

QString matchEntry(const QString& dir, const QString& name) {
    // Asked of the system straight away: the chart resolves a bar file's
    // path at every load.
    if (::access(QFile::encodeName(dir + name).constData(), F_OK) == 0)
        return name;
    QDir d(dir);
    const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return name;
}
} // namespace

void writeAt(int fd, const void* data, size_t bytes, qint64 offset, const QString& path) {
    writeFully(fd, static_cast<const char*>(data), bytes, off_t(offset), path);
}

QString resolvePath(const QString& dir, const QString& name) {
    QString path = dir;
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    if (!name.isEmpty() && !name.contains(u'/'))
        return path + matchEntry(path, name);
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        path += matchEntry(path, parts[i]);
        if (i + 1 < parts.size())
            path += u'/';
    }
    if (name.endsWith(u'/'))
        path += u'/';
    return path;
}

bool fileExists(const QString& path) { return QFileInfo(path).isFile(); }
bool dirExists(const QString& path) { return QFileInfo(path).isDir(); }
qint64 fileLength(const QString& path) {
    QFileInfo fi(path);
    return fi.isFile() ? fi.size() : -1;
}

RecordFile::RecordFile(const QString& path, int recordSize, Mode mode) { open(path, recordSize, mode); }
RecordFile::~RecordFile() { close(); }

void RecordFile::open(const QString& path, int recordSize, Mode mode) {
    close();
    const QByteArray p = QFile::encodeName(path);
    int flags = mode == ReadOnly ? O_RDONLY : O_RDWR;
    if (mode == ReadWriteCreate)
        flags |= O_CREAT;
    fd_ = ::open(p.constData(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0)
        raiseForErrno(errno, path);
    size_ = recordSize;
    path_ = path;
}

void RecordFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

qint64 RecordFile::length() const {
    if (fd_ < 0)
        raise(ErrBadFileName);
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        raiseForErrno(errno, path_);
    return st.st_size;
}

int RecordFile::count() const { return int(length() / size_); }

void RecordFile::read(int n, void* buf) const { read(n, buf, 1); }

void RecordFile::read(int n, void* buf, int count) const {
    if (fd_ < 0)
        raise(ErrBadFileName);
    if (n < 1 || count < 0)
        raiseFor(ErrBadRecordLength, path_);
    const size_t bytes = size_t(size_) * size_t(count);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd_, static_cast<char*>(buf) + done, bytes - done, off_t(n - 1) * size_ + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            raiseForErrno(errno, path_);
        if (got == 0)
            break;
        done += size_t(got);
    }
    if (done < bytes) // past the end reads zeros
        std::memset(static_cast<char*>(buf) + done, 0, bytes - done);
}

void RecordFile::write(int n, const void* buf) { write(n, buf, 1); }

void RecordFile::write(int n, const void* buf, int count) {
    if (fd_ < 0)
        raise(ErrBadFileName);
    if (n < 1 || count < 0)
        raiseFor(ErrBadRecordLength, path_);
    writeFully(fd_, static_cast<const char*>(buf), size_t(size_) * size_t(count), off_t(n - 1) * size_, path_);
}

void RecordFile::sync() {
    if (fd_ < 0)
        raise(ErrBadFileName);
    if (calls().fdatasync(fd_) != 0)
        raiseForErrno(errno, path_);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        raiseFor(f.exists() ? ErrPermissionDenied : ErrFileNotFound, path);
    return f.readAll();
}

void syncFolderOf(const QString& path) {
    // Named by the folder: its sync is what failed, for every entry changed
    // in it, not the one file that brought the caller here.
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray dir = QFile::encodeName(folder);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        raiseForErrno(errno, folder);
    const int r = calls().fsync(fd);
    const int e = errno;
    ::close(fd);
    // A file system that cannot sync a folder (EINVAL) keeps its entries by
    // its own means.
    if (r != 0 && e != EINVAL)
        raiseForErrno(e, folder);
}

void syncFileSystemOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseForErrno(errno, path);
    const int r = calls().syncfs(fd);
    const int e = errno;
    ::close(fd);
    if (r != 0)
        raiseForErrno(e, path);
}

namespace {
// The new content of path in its temporary beside it, synced or not; a
// failure names the file and leaves no temporary.
void writeTemporary(const QString& path, const QByteArray& data, bool synced) {
    const QString temp = path + QLatin1String(kTempSuffix);
    const QByteArray t = QFile::encodeName(temp);
    const int fd = ::open(t.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT)
            raiseFor(ErrPathNotFound, path);
        raiseForErrno(e, path);
    }
    try {
        writeFully(fd, data.constData(), size_t(data.size()), -1, path);
    } catch (...) {
        ::close(fd);
        calls().unlink(t.constData());
        throw;
    }
    int r = 0;
    if (synced)
        do
            r = calls().fdatasync(fd);
        while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int e = errno;
        ::close(fd);
        calls().unlink(t.constData());
        raiseForErrno(e, path);
    }
    // A late write error (a network or full disk) may only show here. The
    // descriptor is gone whatever close answers, so it is never retried.
    if (::close(fd) != 0 && errno != EINTR) {
        const int e = errno;
        calls().unlink(t.constData());
        raiseForErrno(e, path);
    }
}

// Puts path's temporary in its place; a failure names the file and leaves
// no temporary.
void renameTemporary(const QString& path) {
    const QByteArray t = QFile::encodeName(path + QLatin1String(kTempSuffix));
    if (calls().rename(t.constData(), QFile::encodeName(path).constData()) != 0) {
        const int e = errno;
        calls().unlink(t.constData());
        raiseForErrno(e, path);
    }
}

// writeAtomic up to its rename: the new content is in place, but until the
// folder is synced a power loss may bring back the old file.
void replaceUnsynced(const QString& path, const QByteArray& data) {
    writeTemporary(path, data, true);
    renameTemporary(path);
}
} // namespace

void writeAtomic(const QString& path, const QByteArray& data) {
    // The new content goes to a temporary beside the file and replaces it by
    // a rename. The temporary is on disk before the rename and the folder
    // after it, so a crash or a power loss leaves either the old file or the
    // new one, plus at worst the temporary, which the next start removes.
    // Every step is checked: a failure before the rename names the file,
    // removes the temporary and leaves the old file as it was.
    replaceUnsynced(path, data);
    syncFolderOf(path);
}

void writeAtomicOrRestore(const QString& path, const QByteArray& data) {
    const bool existed = fileExists(path);
    const QByteArray before = existed ? readAll(path) : QByteArray();
    replaceUnsynced(path, data);
    try {
        syncFolderOf(path);
    } catch (const Failure& e) {
        // The old content goes back the way the new came (its own folder
        // sync would meet the same failure): told as not written, the file
        // reads as it was, and a power loss may leave either, each whole.
        try {
            if (existed)
                replaceUnsynced(path, before);
            else
                removeFile(path);
        } catch (const Failure&) {
            // The failure names the folder: which file's content stands is said here.
            raise(e.number(), e.description() + QStringLiteral("（") + path +
                                  QStringLiteral("：新內容已寫入，但尚未確定存到磁碟，斷電時可能遺失）"));
        }
        throw;
    }
}

ReplaceBatch::~ReplaceBatch() {
    for (const QString& path : paths_)
        calls().unlink(QFile::encodeName(path + QLatin1String(kTempSuffix)).constData());
}

void ReplaceBatch::add(const QString& path, const QByteArray& data) {
    writeTemporary(path, data, false);
    if (!paths_.contains(path))
        paths_ << path;
}

void ReplaceBatch::commit() {
    // A file of each folder, by which its folder is synced.
    QStringList ofFolder;
    for (const QString& path : paths_)
        if (std::none_of(ofFolder.begin(), ofFolder.end(), [&](const QString& p) {
                return QFileInfo(p).absolutePath() == QFileInfo(path).absolutePath();
            }))
            ofFolder << path;
    // Every temporary on disk before any takes its file's place.
    for (const QString& path : ofFolder)
        syncFileSystemOf(QFileInfo(path).absolutePath());
    while (!paths_.isEmpty())
        renameTemporary(paths_.takeFirst());
    for (const QString& path : ofFolder)
        syncFolderOf(path);
}

void removeFile(const QString& path) {
    if (calls().unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        raiseForErrno(errno, path);
}

namespace {
int removeTemporariesIn(const QDir& d) {
    static const QRegularExpression temporary(
        QStringLiteral("^(.*\\.lvtmp|\\.new-[0-9a-f]{32}\\.tmp)(-journal|-wal|-shm)?$"));
    int removed = 0;
    for (const QString& name : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (temporary.match(name).hasMatch() && QFile::remove(d.filePath(name)))
            ++removed;
    return removed;
}
} // namespace

int removeLeftoverTemporaries(const QString& dir) {
    const QDir d(dir);
    int removed = removeTemporariesIn(d);
    for (const QString& sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        removed += removeTemporariesIn(QDir(d.filePath(sub)));
    return removed;
}

QStringList readTextLines(const QString& path) { return splitTextLines(fromCp950(readAll(path))); }

void writeTextLines(const QString& path, const QStringList& lines) {
    QByteArray data;
    for (const QString& l : lines) {
        data += toCp950(l);
        data += "\r\n";
    }
    writeAtomic(path, data);
}

void appendTextLine(const QString& path, const QString& line) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        raiseForErrno(errno, path);
    const QByteArray data = toCp950(line) + "\r\n";
    try {
        writeFully(fd, data.constData(), size_t(data.size()), -1, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

void makeDir(const QString& path) {
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        raiseFor(ErrPathNotFound, path);
}

} // namespace rt
