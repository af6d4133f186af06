#include "core/lock.h"
#include "runtime/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool valid = false;
    bool operator==(const Identity& o) const { return valid && o.valid && dev == o.dev && ino == o.ino; }
};

Identity identityOf(const struct stat& st) { return {st.st_dev, st.st_ino, true}; }

Identity identityAt(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? identityOf(st) : Identity{};
}

struct Holding {
    QString folder;
    QByteArray path;
    int fd = -1;
    Identity file;

    // The name goes first, and only while it is still this lock.
    void release() {
        if (fd >= 0) {
            if (identityAt(path) == file)
                ::unlink(path.constData());
            ::close(fd);
        }
        folder.clear();
        path.clear();
        fd = -1;
        file = {};
    }
    // A program that ends normally takes its lock with it.
    ~Holding() { release(); }
};

Holding& holding() {
    static Holding h;
    return h;
}

// The lock that lockProgramFolder last left to the user: a takeover replaces
// that file and no other.
struct Asked {
    QByteArray path;
    Identity file;
};

Asked& asked() {
    static Asked a;
    return a;
}

QString canonical(const QString& folder) {
    const QString c = QDir(folder).canonicalPath();
    return c.isEmpty() ? QDir(folder).absolutePath() : c;
}

QString lockPathIn(const QString& dir) { return QDir(dir).filePath(QString::fromLatin1(kLockFileName)); }

// What a lock file says of its holder.
struct Owner {
    bool readable = false; // a process id leads it
    qint64 pid = 0;
    QString host;
    QByteArray machineId, bootId;
};

Owner parseOwner(const QByteArray& bytes) {
    Owner o;
    const QList<QByteArray> lines = bytes.split('\n');
    bool ok = false;
    o.pid = lines.value(0).trimmed().toLongLong(&ok);
    o.readable = ok && o.pid > 0;
    o.host = QString::fromUtf8(lines.value(2));
    o.machineId = lines.value(3).trimmed();
    o.bootId = lines.value(4).trimmed();
    return o;
}

QByteArray ownLines() {
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n';
}

// Whether this machine wrote the lock: by the machine id, or, where the
// file (an older version's) or this machine has none, by a host name that
// is not empty. A host name alone is no proof where both have an id: cloned
// machines and fresh installs share names such as "localhost".
bool writtenHere(const Owner& o) {
    const QByteArray here = QSysInfo::machineUniqueId();
    if (!o.machineId.isEmpty() && !here.isEmpty())
        return o.machineId == here;
    return !o.host.isEmpty() && o.host == QSysInfo::machineHostName();
}

// Whether the process the lock names runs, for a file system that keeps no
// flocks: this machine's lock of this boot, its process alive.
bool ownerRuns(const Owner& o) {
    if (!o.bootId.isEmpty() && o.bootId != QSysInfo::bootUniqueId())
        return false;
    return ::kill(pid_t(o.pid), 0) == 0 || errno == EPERM;
}

QByteArray readFrom(int fd) {
    QByteArray bytes(4096, '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

// An flock without waiting; EWOULDBLOCK when another holds it.
int tryFlock(int fd) {
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

// The lock file as one program found it. Stale and foreign files are held
// open under their flock (fd), so that a takeover replaces exactly this file.
struct Examined {
    enum Kind { Gone, Live, Stale, Foreign } kind = Gone;
    int fd = -1;
    Identity file;
    Examined() = default;
    Examined(const Examined&) = delete;
    Examined& operator=(const Examined&) = delete;
    ~Examined() {
        if (fd >= 0)
            ::close(fd);
    }
};

void examine(const QByteArray& path, Examined& ex, bool secondLook = true) {
    ex.kind = Examined::Gone;
    if (ex.fd >= 0)
        ::close(ex.fd);
    ex.fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (ex.fd < 0) {
        // A lock this user may not even read is no one's to take over.
        ex.kind = errno == ENOENT ? Examined::Gone : Examined::Live;
        return;
    }
    struct stat st;
    if (::fstat(ex.fd, &st) != 0) {
        ex.kind = Examined::Live;
        return;
    }
    ex.file = identityOf(st);
    // A held flock is a running program's: the holder's, or another
    // program's examining the file this moment, which lets go at once. A
    // lock this machine's running program wrote is its holder's for sure;
    // any other gets a few moments more before it counts as live.
    int busy = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        busy = tryFlock(ex.fd);
        if (busy != EWOULDBLOCK)
            break;
        if (const Owner o = parseOwner(readFrom(ex.fd)); o.readable && writtenHere(o) && ownerRuns(o))
            break;
        QThread::msleep(25);
    }
    if (busy == EWOULDBLOCK) {
        ex.kind = Examined::Live;
        return;
    }
    const bool flocks = busy == 0;
    const Owner o = parseOwner(readFrom(ex.fd));
    if (!o.readable) {
        if (secondLook) {
            // Where a lock file cannot appear whole (a file system without
            // hard links) its maker writes it just after making it; a
            // moment later a lock still unreadable is left over.
            ::close(ex.fd);
            ex.fd = -1;
            QThread::msleep(100);
            examine(path, ex, false);
            return;
        }
        ex.kind = Examined::Stale;
        return;
    }
    if (!writtenHere(o))
        ex.kind = Examined::Foreign;
    else if (flocks)
        ex.kind = Examined::Stale;
    else
        ex.kind = ownerRuns(o) ? Examined::Live : Examined::Stale;
}

// This program's lock file under construction: made beside the lock, held
// under its flock and written whole before it takes the lock's name, so
// that no program ever reads a lock of a running program half written. A
// crash leaves it as a temporary that the next holder removes.
class NewLock {
public:
    explicit NewLock(const QByteArray& lockPath) : lockPath_(lockPath) { make(); }
    ~NewLock() { drop(); }

    // Makes the file anew: the folder's holder, cleaning up at its start,
    // may have removed it as a temporary of its own.
    void make() {
        drop();
        path_ = lockPath_ + '.' + QUuid::createUuid().toString(QUuid::Id128).toLatin1() + rt::kTempSuffix;
        fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return;
        tryFlock(fd_);
        if (!writeLines(fd_))
            drop();
    }
    NewLock(const NewLock&) = delete;
    NewLock& operator=(const NewLock&) = delete;

    bool made() const { return fd_ >= 0; }

    // Gives the file the lock's name when no lock is there: 0, or errno
    // (EEXIST when there is one).
    int link() {
        if (::link(path_.constData(), lockPath_.constData()) != 0)
            return errno;
        ::unlink(path_.constData());
        return 0;
    }

    // Puts this file in the place of the examined lock, still held under
    // its flock: false when the lock's name now names another file.
    bool replace(const Examined& ex) {
        if (!(identityAt(lockPath_) == ex.file))
            return false;
        return ::rename(path_.constData(), lockPath_.constData()) == 0;
    }

    // The descriptor, now the folder's lock; the file is no longer this
    // object's to remove.
    int adopt() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    static bool writeLines(int fd) {
        const QByteArray lines = ownLines();
        qsizetype done = 0;
        while (done < lines.size()) {
            const ssize_t n = ::write(fd, lines.constData() + done, size_t(lines.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    void drop() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.constData());
            fd_ = -1;
        }
    }
    QByteArray lockPath_, path_;
    int fd_ = -1;
};

FolderLock hold(const QString& dir, const QByteArray& path, int fd) {
    releaseProgramFolder();
    Holding& h = holding();
    h.folder = dir;
    h.path = path;
    h.fd = fd;
    struct stat st;
    h.file = ::fstat(fd, &st) == 0 ? identityOf(st) : Identity{};
    asked() = {};
    // What an earlier version's lock left while it removed a stale lock.
    ::unlink((path + ".rmlock").constData());
    return FolderLock::Held;
}

// A file system that cannot link the finished file into place: the lock is
// made in place, then held and written; a reader that meets it still empty
// takes a second look before it counts as left over.
FolderLock makeInPlace(const QString& dir, const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? FolderLock::InUse : FolderLock::Unlockable;
    int r;
    do
        r = ::flock(fd, LOCK_EX); // an examiner holds it a moment at most
    while (r != 0 && errno == EINTR);
    if (!NewLock::writeLines(fd)) {
        ::close(fd);
        ::unlink(path.constData());
        return FolderLock::Unlockable;
    }
    return hold(dir, path, fd);
}

bool linksUnsupported(int e) { return e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == ENOSYS || e == EMLINK; }

} // namespace

QString lockFilePath(const QString& folder) { return lockPathIn(canonical(folder)); }

namespace {
QString machineAsSaid(const QString& host, const QByteArray& machineId) {
    QString said = host.isEmpty() ? QStringLiteral("不明") : host;
    if (!machineId.isEmpty())
        said += QStringLiteral("（機器識別碼 ") + QString::fromLatin1(machineId) + QStringLiteral("）");
    return said;
}
} // namespace

QString lockFileMachine(const QString& folder) {
    QFile f(lockFilePath(folder));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const Owner o = parseOwner(f.read(4096));
    return o.readable ? machineAsSaid(o.host, o.machineId) : QString();
}

QString machineHere() { return machineAsSaid(QSysInfo::machineHostName(), QSysInfo::machineUniqueId()); }

FolderLock lockProgramFolder(const QString& folder) {
    const QString dir = canonical(folder);
    if (holding().fd >= 0 && holding().folder == dir)
        return FolderLock::Held;
    const QByteArray path = QFile::encodeName(lockPathIn(dir));
    NewLock mine(path);
    if (!mine.made())
        return FolderLock::Unlockable;
    Examined ex;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int e = mine.link();
        if (e == 0)
            return hold(dir, path, mine.adopt());
        if (e == ENOENT) {
            mine.make();
            if (!mine.made())
                return FolderLock::Unlockable;
            continue;
        }
        if (e != EEXIST) {
            if (!linksUnsupported(e))
                return FolderLock::Unlockable;
            const FolderLock made = makeInPlace(dir, path);
            if (made != FolderLock::InUse)
                return made;
        }
        examine(path, ex);
        switch (ex.kind) {
        case Examined::Gone: continue; // released meanwhile: try again
        case Examined::Live: return FolderLock::InUse;
        case Examined::Stale:
            if (mine.replace(ex))
                return hold(dir, path, mine.adopt());
            continue; // another program took it over first: look again
        case Examined::Foreign:
            asked() = {path, ex.file};
            return FolderLock::OtherMachine;
        }
    }
    return FolderLock::InUse;
}

FolderLock takeOverProgramFolder(const QString& folder) {
    const QString dir = canonical(folder);
    const QByteArray path = QFile::encodeName(lockPathIn(dir));
    NewLock mine(path);
    if (!mine.made())
        return FolderLock::Unlockable;
    Examined ex;
    examine(path, ex);
    if (ex.kind == Examined::Gone)
        return mine.link() == 0 ? hold(dir, path, mine.adopt()) : FolderLock::InUse;
    // The very lock the user was asked about, and no holder has it now.
    if (ex.kind != Examined::Live && asked().path == path && ex.file == asked().file && mine.replace(ex))
        return hold(dir, path, mine.adopt());
    return FolderLock::InUse;
}

void releaseProgramFolder() { holding().release(); }

bool holdsProgramFolder(const QString& folder) {
    const Holding& h = holding();
    return h.fd >= 0 && h.folder == canonical(folder);
}
