#include "core/lock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>
#include <memory>

namespace {

struct Holding {
    QString folder;
    std::unique_ptr<QLockFile> lock;
};

Holding& holding() {
    static Holding h;
    return h;
}

QString canonical(const QString& folder) {
    const QString c = QDir(folder).canonicalPath();
    return c.isEmpty() ? QDir(folder).absolutePath() : c;
}

QString lockPathIn(const QString& dir) { return QDir(dir).filePath(QString::fromLatin1(kLockFileName)); }

std::unique_ptr<QLockFile> lockOf(const QString& dir) {
    auto lock = std::make_unique<QLockFile>(lockPathIn(dir));
    // Age says nothing about a lock of a program that runs for days: only a
    // holder that no longer runs frees it.
    lock->setStaleLockTime(0);
    return lock;
}

void hold(const QString& dir, std::unique_ptr<QLockFile> lock) {
    releaseProgramFolder();
    Holding& h = holding();
    h.folder = dir;
    h.lock = std::move(lock);
}

// Whether the lock file names its holder; fills the machine when it does.
bool readable(const QLockFile& lock, QString* machine = nullptr) {
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return false;
    if (machine)
        *machine = host;
    return true;
}

} // namespace

QString lockFilePath(const QString& folder) { return lockPathIn(canonical(folder)); }

QString lockFileMachine(const QString& folder) {
    QString machine;
    readable(*lockOf(canonical(folder)), &machine);
    return machine;
}

FolderLock lockProgramFolder(const QString& folder) {
    const QString dir = canonical(folder);
    Holding& h = holding();
    if (h.lock && h.folder == dir)
        return FolderLock::Held;
    auto lock = lockOf(dir);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (lock->tryLock(0)) {
            hold(dir, std::move(lock));
            return FolderLock::Held;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return FolderLock::Unlockable;
        QString machine;
        if (!readable(*lock, &machine)) {
            // A program that has just made its lock writes it at once: a
            // moment later a lock still unreadable is left over. Removing it
            // fails while a running program holds it (it keeps the file
            // locked), so only a stale one goes.
            QThread::msleep(100);
            if (!readable(*lock, &machine)) {
                if (!lock->removeStaleLockFile())
                    return FolderLock::InUse;
                continue;
            }
        }
        if (!machine.isEmpty() && machine != QSysInfo::machineHostName())
            return FolderLock::OtherMachine;
        return FolderLock::InUse;
    }
    return FolderLock::InUse;
}

FolderLock takeOverProgramFolder(const QString& folder) {
    const QString dir = canonical(folder);
    auto lock = lockOf(dir);
    if (!lock->removeStaleLockFile() && QFile::exists(lock->fileName()))
        return FolderLock::InUse;
    if (!lock->tryLock(0))
        return lock->error() == QLockFile::LockFailedError ? FolderLock::InUse : FolderLock::Unlockable;
    hold(dir, std::move(lock));
    return FolderLock::Held;
}

void releaseProgramFolder() {
    Holding& h = holding();
    h.lock.reset();
    h.folder.clear();
}

bool holdsProgramFolder(const QString& folder) {
    const Holding& h = holding();
    return h.lock && h.folder == canonical(folder);
}
