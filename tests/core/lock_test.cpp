// The program folder's lock as several programs meet it at once.
#include "core/lock.h"
#include "runtime/files.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Programs started together on one folder, as child processes: each waits
// until all are let go at one moment, takes the folder's lock (taking over
// a lock it finds another machine's when `takeOver`, as a user who says so)
// and reports its pid and the outcome; it keeps what it got until all have
// reported.
struct Race {
    std::vector<std::pair<pid_t, FolderLock>> outcomes;
    bool ran = false;
};

Race race(const QString& folder, int programs, bool takeOver) {
    Race r;
    int go[2], told[2], done[2];
    if (::pipe(go) != 0 || ::pipe(told) != 0 || ::pipe(done) != 0)
        return r;
    std::vector<pid_t> children;
    for (int i = 0; i < programs; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            ::close(told[0]);
            ::close(done[1]);
            char c;
            if (::read(go[0], &c, 1) != 1)
                ::_exit(1);
            FolderLock got = lockProgramFolder(folder);
            if (got == FolderLock::OtherMachine && takeOver)
                got = takeOverProgramFolder(folder);
            const std::pair<pid_t, FolderLock> said{::getpid(), got};
            if (::write(told[1], &said, sizeof said) != sizeof said)
                ::_exit(1);
            while (::read(done[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        if (pid > 0)
            children.push_back(pid);
    }
    ::close(go[0]);
    ::close(told[1]);
    ::close(done[0]);
    const std::string all(children.size(), 'g');
    r.ran = children.size() == size_t(programs) && ::write(go[1], all.data(), all.size()) == ssize_t(all.size());
    for (size_t i = 0; r.ran && i < children.size(); ++i) {
        std::pair<pid_t, FolderLock> said;
        if (::read(told[0], &said, sizeof said) != sizeof said)
            r.ran = false;
        else
            r.outcomes.push_back(said);
    }
    ::close(go[1]);
    ::close(told[0]);
    ::close(done[1]);
    for (const pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    return r;
}

} // namespace

// Programs started at one moment on a folder whose lock no one holds (left
// empty, left by this machine's killed program, or another machine's that
// each user says to take over): exactly one holds the folder, the lock file
// names it, and every other is told the folder is in use.
TEST(FolderLock, OfSeveralProgramsTakingOverOneStaleLockExactlyOneHoldsIt) {
    const QByteArray here = QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + "\nboot\n";
    const struct {
        const char* what;
        QByteArray lock;
        bool takeOver;
    } kinds[] = {
        {"empty", QByteArray(), false},
        {"this machine's, its program gone", "2147483646\nlunvara\n" + here, false},
        {"another machine's, taken over", "4242\nLunvara\nother-pc\nffff\n", true},
    };
    constexpr int kPrograms = 4;
    constexpr int kTries = 40;
    for (const auto& kind : kinds) {
        for (int attempt = 0; attempt < kTries; ++attempt) {
            SCOPED_TRACE(std::string(kind.what) + ", try " + std::to_string(attempt));
            QTemporaryDir dir;
            QFile lock(dir.path() + u'/' + QString::fromLatin1(kLockFileName));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write(kind.lock);
            lock.close();
            const Race r = race(dir.path(), kPrograms, kind.takeOver);
            ASSERT_TRUE(r.ran);
            int held = 0;
            pid_t holder = 0;
            for (const auto& [pid, got] : r.outcomes) {
                EXPECT_TRUE(got == FolderLock::Held || got == FolderLock::InUse) << int(got);
                if (got == FolderLock::Held) {
                    ++held;
                    holder = pid;
                }
            }
            ASSERT_EQ(held, 1);
            ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
            EXPECT_EQ(lock.readLine().trimmed().toLongLong(), holder);
            lock.close();
        }
    }
}

// The user says to take over the lock they were shown. A lock that took its
// place meanwhile (another machine's program took the folder over first) is
// not theirs to remove: it stays, and the folder is in use; shown that one,
// the user may take it over in turn.
TEST(FolderLock, ATakeoverReplacesOnlyTheLockTheUserWasAskedAbout) {
    QTemporaryDir dir;
    const QString lockPath = dir.path() + u'/' + QString::fromLatin1(kLockFileName);
    rt::writeAtomic(lockPath, "4242\nLunvara\nother-pc\n");
    EXPECT_EQ(lockProgramFolder(dir.path()), FolderLock::OtherMachine);
    const QByteArray meanwhile = "777\nLunvara\nthird-pc\n";
    rt::writeAtomic(lockPath, meanwhile);
    EXPECT_EQ(takeOverProgramFolder(dir.path()), FolderLock::InUse);
    EXPECT_FALSE(holdsProgramFolder(dir.path()));
    EXPECT_EQ(rt::readAll(lockPath), meanwhile);

    EXPECT_EQ(lockProgramFolder(dir.path()), FolderLock::OtherMachine);
    EXPECT_EQ(takeOverProgramFolder(dir.path()), FolderLock::Held);
    EXPECT_TRUE(holdsProgramFolder(dir.path()));
    releaseProgramFolder();
    EXPECT_FALSE(QFile::exists(lockPath));
}
