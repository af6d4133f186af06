/*
 * Holds the program folder's lock from a second process, so that a test meets it held. LockHolder
 * reruns the test executable with --hold-program-folder and the folder; holdProgramFolder is the
 * child's side: it takes the lock, prints one line with the outcome and blocks on its standard
 * input. Closing that input lets it return normally, while kill ends it the way a crash would.
 */
#include "support/lock_holder.h"
#include "core/lock.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <unistd.h>

namespace lvtest {

int holdProgramFolder(const char* folder) {
    const FolderLock got = lockProgramFolder(QString::fromLocal8Bit(folder));
    const char* said = got == FolderLock::Held           ? "held"
                       : got == FolderLock::InUse        ? "in use"
                       : got == FolderLock::OtherMachine ? "other machine"
                                                         : "unlockable";
    std::printf("%s\n", said);
    // Flushed so that the parent's waitForReadyRead sees the line while the child blocks below.
    std::fflush(stdout);
    char buf[64];
    // Blocks until standard input ends or fails, which the parent brings about by closing its
    // write channel or killing the child.
    while (::read(0, buf, sizeof buf) > 0) {
    }
    return 0; // the lock goes with the static objects
}

LockHolder::LockHolder(const QString& folder) {
    child_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child_.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), {QStringLiteral("--hold-program-folder"), folder});
    // report_ stays empty when the child does not start, or prints nothing, within ten seconds.
    if (child_.waitForStarted(10000) && child_.waitForReadyRead(10000))
        report_ = QString::fromLocal8Bit(child_.readLine()).trimmed();
}

LockHolder::~LockHolder() {
    if (child_.state() != QProcess::NotRunning)
        kill();
}

void LockHolder::exitNormally() {
    child_.closeWriteChannel();
    child_.waitForFinished(10000);
}

void LockHolder::kill() {
    child_.kill();
    child_.waitForFinished(10000);
}

} // namespace lvtest
