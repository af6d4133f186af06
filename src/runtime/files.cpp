#include "runtime/files.h"
#include "runtime/error.h"
#include "runtime/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {
[[noreturn]] void raiseErrno(int e) {
    switch (e) {
    case ENOENT: raise(ErrFileNotFound);
    case EACCES:
    case EPERM:
    case EROFS: raise(ErrPermissionDenied);
    case ENOTDIR: raise(ErrPathNotFound);
    default: raise(ErrPathFileAccess);
    }
}

QString matchEntry(const QString& dir, const QString& name) {
    if (QFileInfo::exists(dir + name))
        return name;
    QDir d(dir);
    const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return name;
}
} // namespace

QString resolvePath(const QString& dir, const QString& name) {
    QString path = dir;
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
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
        raiseErrno(errno);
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
        raiseErrno(errno);
    return st.st_size;
}

int RecordFile::count() const { return int(length() / size_); }

void RecordFile::read(int n, void* buf) const {
    if (fd_ < 0)
        raise(ErrBadFileName);
    if (n < 1)
        raise(ErrBadRecordLength, QStringLiteral("Bad record number"));
    const ssize_t got = ::pread(fd_, buf, size_t(size_), off_t(n - 1) * size_);
    if (got < 0)
        raiseErrno(errno);
    if (got < size_) // past the end reads zeros
        std::memset(static_cast<char*>(buf) + got, 0, size_t(size_ - got));
}

void RecordFile::write(int n, const void* buf) { write(n, buf, 1); }

void RecordFile::write(int n, const void* buf, int count) {
    if (fd_ < 0)
        raise(ErrBadFileName);
    if (n < 1 || count < 0)
        raise(ErrBadRecordLength, QStringLiteral("Bad record number"));
    const size_t bytes = size_t(size_) * size_t(count);
    if (::pwrite(fd_, buf, bytes, off_t(n - 1) * size_) != ssize_t(bytes))
        raiseErrno(errno);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        raise(f.exists() ? ErrPermissionDenied : ErrFileNotFound);
    return f.readAll();
}

void writeAtomic(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        raise(QFileInfo(QFileInfo(path).absolutePath()).isDir() ? ErrPermissionDenied : ErrPathNotFound);
    if (f.write(data) != data.size())
        raise(ErrPathFileAccess);
    if (!f.commit())
        raise(ErrPathFileAccess);
}

QStringList readTextLines(const QString& path) {
    const QString text = fromCp950(readAll(path));
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << text.mid(start, i - start);
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

void writeTextLines(const QString& path, const QStringList& lines) {
    QByteArray data;
    for (const QString& l : lines) {
        data += toCp950(l);
        data += "\r\n";
    }
    writeAtomic(path, data);
}

void appendTextLine(const QString& path, const QString& line) {
    QFile f(path);
    if (!f.open(QIODevice::Append))
        raise(ErrPermissionDenied);
    QByteArray data = toCp950(line) + "\r\n";
    if (f.write(data) != data.size())
        raise(ErrPathFileAccess);
}

void makeDir(const QString& path) {
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        raise(ErrPathNotFound);
}

} // namespace rt
