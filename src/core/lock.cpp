#include "core/lock.h"

#include <QDir>
#include <QLockFile>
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

} // namespace

FolderLock lockProgramFolder(const QString& folder) {
    const QString dir = canonical(folder);
    Holding& h = holding();
    if (h.lock && h.folder == dir)
        return FolderLock::Held;
    auto lock = std::make_unique<QLockFile>(QDir(dir).filePath(QString::fromLatin1(kLockFileName)));
    // Age says nothing about a lock of a program that runs for days: only a
    // holder that no longer runs frees it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        releaseProgramFolder();
        h.folder = dir;
        h.lock = std::move(lock);
        return FolderLock::Held;
    }
    return lock->error() == QLockFile::LockFailedError ? FolderLock::InUse : FolderLock::Unlockable;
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
