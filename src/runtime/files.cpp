#include "runtime/files.h"
#include "runtime/error.h"
#include "runtime/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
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
    const char* m = mode == ReadOnly ? "rb" : "r+b";
    f_ = std::fopen(p.constData(), m);
    if (!f_ && mode == ReadWriteCreate && errno == ENOENT)
        f_ = std::fopen(p.constData(), "w+b");
    if (!f_)
        raiseErrno(errno);
    size_ = recordSize;
    path_ = path;
}

void RecordFile::close() {
    if (f_) {
        std::fclose(f_);
        f_ = nullptr;
    }
}

qint64 RecordFile::length() const {
    if (!f_)
        raise(ErrBadFileName);
    std::fflush(f_);
    struct stat st {};
    if (fstat(fileno(f_), &st) != 0)
        raiseErrno(errno);
    return st.st_size;
}

int RecordFile::count() const { return int(length() / size_); }

void RecordFile::read(int n, void* buf) const {
    if (!f_)
        raise(ErrBadFileName);
    if (n < 1)
        raise(ErrBadRecordLength, QStringLiteral("Bad record number"));
    std::memset(buf, 0, size_t(size_));
    if (std::fseek(f_, long(n - 1) * size_, SEEK_SET) != 0)
        raiseErrno(errno);
    size_t got = std::fread(buf, 1, size_t(size_), f_);
    if (got < size_t(size_) && std::ferror(f_))
        raiseErrno(errno);
}

void RecordFile::write(int n, const void* buf) {
    if (!f_)
        raise(ErrBadFileName);
    if (n < 1)
        raise(ErrBadRecordLength, QStringLiteral("Bad record number"));
    if (std::fseek(f_, long(n - 1) * size_, SEEK_SET) != 0)
        raiseErrno(errno);
    if (std::fwrite(buf, 1, size_t(size_), f_) != size_t(size_))
        raiseErrno(errno);
}

void RecordFile::flush() {
    if (f_ && std::fflush(f_) != 0)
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
