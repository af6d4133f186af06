// Replacing a file as a whole, stopped at each of its steps: a child process
// runs the replacement under a system-call filter that either fails one call
// (as a failing disk does) or kills the process at it (as a crash or a power
// cut does there). Whatever happens, the file holds the old content or the
// new one, a failure names the file (the folder, where the folder's sync
// fails), and a failed replacement leaves no temporary behind.
#include "runtime/error.h"
#include "runtime/files.h"
#include "support/child_process.h"
#include "support/disk_recorder.h"
#include "support/system_call_stop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

namespace {

enum class Act { Fail, Kill };

struct Stop {
    const char* name;
    std::vector<long> calls; // the system calls stopped
    bool tempOnly;           // only when the call is on the temporary's descriptor
    Act act;
};

struct Outcome {
    bool killed = false;
    bool succeeded = false;
    QString failure; // the failure's description
};

// Replaces `path` with `data` in a child process stopped as `stop` says.
Outcome replaceInChild(const QString& path, const QByteArray& data, const Stop* stop,
                       void (*replace)(const QString&, const QByteArray&) = rt::writeAtomic) {
    const lvtest::ChildRun run = lvtest::runInChild([&] {
        // The temporary takes the lowest free descriptor.
        const int tempFd = ::open("/dev/null", O_RDONLY);
        ::close(tempFd);
        if (stop && !lvtest::stopSystemCalls(stop->calls, stop->act == Act::Kill ? 0 : EIO, stop->tempOnly ? tempFd : -1))
            _exit(3);
        try {
            replace(path, data);
        } catch (const rt::Failure& e) {
            return "failed:" + e.description().toUtf8();
        }
        return QByteArray("ok");
    });
    Outcome o;
    o.killed = WIFSIGNALED(run.status);
    EXPECT_FALSE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 3) << "the filter could not be installed";
    o.succeeded = run.answer == "ok";
    if (run.answer.startsWith("failed:"))
        o.failure = QString::fromUtf8(run.answer.mid(7));
    return o;
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(absent)");
}

} // namespace

TEST(FileReplace, EveryStepStoppedLeavesTheOldFileOrTheNewOne) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system-call filter is written for x86-64";
#else
    const std::vector<long> renames = {SYS_rename, SYS_renameat, SYS_renameat2};
    enum Left { Old, New };
    struct Case {
        Stop stop;
        Left left;
        bool tempLeft; // a crash may leave the temporary; a failure never does
    };
    const Case cases[] = {
        {{"write fails", {SYS_write}, true, Act::Fail}, Old, false},
        {{"killed while writing", {SYS_write}, true, Act::Kill}, Old, true},
        {{"sync to disk fails", {SYS_fdatasync}, true, Act::Fail}, Old, false},
        {{"killed before the sync", {SYS_fdatasync}, true, Act::Kill}, Old, true},
        {{"close reports a late write error", {SYS_close}, true, Act::Fail}, Old, false},
        {{"killed after the sync", {SYS_close}, true, Act::Kill}, Old, true},
        {{"rename fails", renames, false, Act::Fail}, Old, false},
        {{"killed before the rename", renames, false, Act::Kill}, Old, true},
        {{"folder sync fails", {SYS_fsync}, false, Act::Fail}, New, false},
        {{"killed before the folder sync", {SYS_fsync}, false, Act::Kill}, New, false},
    };
    const QByteArray oldData("old settings\r\n"), newData(100000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop.name);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Orvw.ini");
        const QString temp = path + QLatin1String(rt::kTempSuffix);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(oldData);
        }
        const Outcome o = replaceInChild(path, newData, &c.stop);
        EXPECT_EQ(contentOf(path), c.left == Old ? oldData : newData);
        EXPECT_FALSE(o.succeeded) << "a stopped replacement never reports success";
        if (c.stop.act == Act::Kill) {
            EXPECT_TRUE(o.killed);
            // The temporary a crash leaves is the next start's to remove.
            if (!c.tempLeft) {
                EXPECT_FALSE(QFile::exists(temp));
            }
        } else {
            EXPECT_FALSE(o.killed);
            // The folder's own sync failing names the folder, any other step the file.
            const bool folderSync = c.stop.calls == std::vector<long>{SYS_fsync};
            EXPECT_EQ(o.failure,
                      rt::Failure::describe(rt::ErrPathFileAccess, folderSync ? QFileInfo(path).absolutePath() : path));
            EXPECT_FALSE(QFile::exists(temp));
        }
    }
    // Unstopped, the new content stands alone.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Orvw.ini");
    const Outcome o = replaceInChild(path, newData, nullptr);
    EXPECT_TRUE(o.succeeded) << o.failure.toStdString();
    EXPECT_EQ(contentOf(path), newData);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Orvw.ini")});
#endif
}

// The all-or-nothing replacement: when the folder cannot be synced after the
// rename, the file is put back as it was (absent when it was), so the
// failure it raises is the whole truth.
TEST(FileReplace, ReplacementWhoseFolderCannotBeSyncedIsTakenBack) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system-call filter is written for x86-64";
#else
    const Stop folderSync{"folder sync fails", {SYS_fsync}, false, Act::Fail};
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over an old file" : "a new file");
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/info.orv");
        const QByteArray oldData("old list");
        if (existed) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(oldData);
        }
        const Outcome o = replaceInChild(path, QByteArray(1000, 'n'), &folderSync, rt::writeAtomicOrRestore);
        EXPECT_EQ(o.failure, rt::Failure::describe(rt::ErrPathFileAccess, QFileInfo(path).absolutePath()));
        EXPECT_EQ(contentOf(path), existed ? oldData : QByteArray("(absent)"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), existed ? QStringList{QStringLiteral("info.orv")} : QStringList());
    }
#endif
}

// Many files replaced together (a week folder made again): each written
// beside its place unsynced, then the file system synced once, each put in
// place and the folder synced once, however many they are. A power loss at
// any moment leaves each file as it was (or absent) or whole as new, never
// a file in place before its content is on disk.
TEST(FileReplace, FilesReplacedTogetherAreEachOldOrWholeAtTheSameFewSyncs) {
    using Event = lvtest::DiskRecorder::Event;
    for (const int files : {3, 40}) {
        SCOPED_TRACE(std::to_string(files) + " files");
        QTemporaryDir dir;
        const QString root = QDir(dir.path()).canonicalPath() + u'/';
        QDir().mkpath(root + QStringLiteral("kw"));
        std::vector<QString> paths;
        std::vector<std::optional<QByteArray>> before;
        for (int i = 0; i < files; ++i) {
            paths.push_back(root + QStringLiteral("kw/%1.KW").arg(1000 + i));
            if (i % 2 == 0) { // half of them there before
                rt::writeAtomic(paths.back(), QByteArray(700, char('a' + i % 20)));
                before.push_back(QByteArray(700, char('a' + i % 20)));
            } else {
                before.push_back(std::nullopt);
            }
        }
        const auto content = [](int i) { return QByteArray(5000 + i, char('A' + i % 20)); };
        lvtest::DiskRecorder recorder(root);
        {
            rt::ReplaceBatch batch;
            for (int i = 0; i < files; ++i)
                batch.add(paths[size_t(i)], content(i));
            batch.commit();
        }
        recorder.stop();
        EXPECT_EQ(recorder.count(Event::SyncAll), 1);
        EXPECT_EQ(recorder.count(Event::SyncFolder), 1);
        EXPECT_EQ(recorder.count(Event::SyncFile), 0);
        for (const int unit : {512, 4096}) {
            lvtest::DiskReplay replay(recorder, unit);
            do {
                for (int i = 0; i < files; ++i)
                    for (const std::optional<QByteArray>& s : replay.statesOf(paths[size_t(i)]))
                        EXPECT_TRUE(s == before[size_t(i)] || s == content(i))
                            << "file " << i << " at moment " << replay.moment() << ": "
                            << (s ? std::to_string(s->size()) + " bytes" : "absent");
            } while (replay.next());
            for (int i = 0; i < files; ++i)
                EXPECT_TRUE(replay.settled(paths[size_t(i)])) << i;
        }
        for (int i = 0; i < files; ++i)
            EXPECT_FALSE(QFile::exists(paths[size_t(i)] + QLatin1String(rt::kTempSuffix)));
    }
}

// A batch given up before its commit leaves the files as they were and no
// temporary behind.
TEST(FileReplace, FilesNotCommittedStayAsTheyWere) {
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/a"), b = dir.path() + QStringLiteral("/b");
    rt::writeAtomic(a, "old");
    {
        rt::ReplaceBatch batch;
        batch.add(a, "new");
        batch.add(b, "new");
    }
    EXPECT_EQ(contentOf(a), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a")});
}

// A folder that cannot be synced (a full disk) is named by the failure,
// whichever of its files was renamed or written: never a file that is not
// what failed. Where the file replaced all or nothing cannot be put back
// either, the failure also says which file's new content stands.
TEST(FileReplace, AFolderThatCannotBeSyncedIsNamed) {
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).canonicalPath() + QStringLiteral("/kw");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/0000.KW");
    rt::writeAtomic(path, "old");
    const QString full = rt::Failure::describe(rt::ErrDiskFull, folder);

    static int renames = 0;
    const rt::FileCalls system = rt::setFileCalls({});
    const auto restore = qScopeGuard([system] { rt::setFileCalls(system); });
    rt::FileCalls calls = system;
    calls.fsync = [](int) {
        errno = ENOSPC;
        return -1;
    };
    rt::setFileCalls(calls);
    struct Case {
        const char* name;
        std::function<void()> act;
        QString want;
    } cases[] = {
        {"folder sync", [&] { rt::syncFolderOf(path); }, full},
        {"replacement", [&] { rt::writeAtomic(path, "new"); }, full},
        {"files replaced together",
         [&] {
             rt::ReplaceBatch batch;
             batch.add(path, "new");
             batch.add(folder + QStringLiteral("/1101.KW"), "new");
             batch.commit();
         },
         full},
        {"replacement put back", [&] { rt::writeAtomicOrRestore(path, "new"); }, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.act();
            ADD_FAILURE() << "no failure";
        } catch (const rt::Failure& e) {
            EXPECT_EQ(e.number(), rt::ErrDiskFull);
            EXPECT_EQ(e.description(), c.want);
        }
    }

    // Only the first rename goes: the old content cannot be put back.
    rt::setFileCalls(system);
    rt::writeAtomic(path, "old");
    calls.rename = [](const char* from, const char* to) {
        if (renames++ == 0)
            return ::rename(from, to);
        errno = ENOSPC;
        return -1;
    };
    rt::setFileCalls(calls);
    try {
        rt::writeAtomicOrRestore(path, "new");
        ADD_FAILURE() << "no failure";
    } catch (const rt::Failure& e) {
        EXPECT_EQ(e.description(), full + QStringLiteral("（") + path +
                                       QStringLiteral("：新內容已寫入，但尚未確定存到磁碟，斷電時可能遺失）"));
    }
    EXPECT_EQ(contentOf(path), QByteArray("new"));
}
