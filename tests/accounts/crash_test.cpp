// A posting killed half way leaves the account file with its journal. The
// account's later life (deleted, renamed, made anew) must neither lose the
// undo nor play it into another file.
#include "accounts/account.h"
#include "core/globals.h"
#include "core/lock.h"
#include "core/paths.h"
#include "engine_calls.h"
#include "runtime/error.h"
#include "support/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// --- Kill points. The engine's file layer lets a caller replace the system
// calls it makes; the child process arms one point and dies there.
//
// AccountWrite: the first write into the account file itself. In a posting
// the engine has by then written and synced the journal, so the file on disk
// is half a transaction ahead and only the journal can undo it.
// JournalUnlink: the engine removing the account's journal, after it played
// the journal back into the file.
// OpenNewName: the engine opening the file under the name it was renamed to.
// NewNameWrite: the first write into the file after it opened under that name.
// NewAccountJournal: a new account's file under construction getting its
// journal, the account not yet in place.

enum class KillAt { AccountWrite, JournalUnlink, OpenNewName, NewNameWrite, NewAccountJournal };
KillAt gKillAt = KillAt::AccountWrite;
ino_t gVictim = 0;
QByteArray gJournal, gNewName;
bool gOpenedNew = false;
sqlite3_syscall_ptr gReal[5];
const char* const kCalls[5] = {"write", "pwrite", "pwrite64", "unlink", "open"};

void afterWrite(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_ino != gVictim)
        return;
    if (gKillAt == KillAt::AccountWrite || (gKillAt == KillAt::NewNameWrite && gOpenedNew))
        kill(getpid(), SIGKILL);
}

ssize_t hookWrite(int fd, const void* b, size_t n) {
    const ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(gReal[0])(fd, b, n);
    afterWrite(fd);
    return r;
}
ssize_t hookPwrite(int fd, const void* b, size_t n, off_t off) {
    const ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(gReal[1])(fd, b, n, off);
    afterWrite(fd);
    return r;
}
ssize_t hookPwrite64(int fd, const void* b, size_t n, off64_t off) {
    const ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(gReal[2])(fd, b, n, off);
    afterWrite(fd);
    return r;
}
int hookUnlink(const char* path) {
    if (gKillAt == KillAt::JournalUnlink && QByteArray(path).endsWith(gJournal))
        kill(getpid(), SIGKILL);
    return reinterpret_cast<int (*)(const char*)>(gReal[3])(path);
}
int hookOpen(const char* path, int flags, int mode) {
    if (gKillAt == KillAt::NewAccountJournal && QByteArray(path).contains("/.new-") &&
        QByteArray(path).endsWith("-journal")) {
        reinterpret_cast<int (*)(const char*, int, int)>(gReal[4])(path, flags, mode);
        kill(getpid(), SIGKILL);
    }
    if (!gNewName.isEmpty() && QByteArray(path).endsWith(gNewName)) {
        if (gKillAt == KillAt::OpenNewName)
            kill(getpid(), SIGKILL);
        gOpenedNew = true;
    }
    return reinterpret_cast<int (*)(const char*, int, int)>(gReal[4])(path, flags, mode);
}

// Arms the kill point in this process for the account file at `path`, which
// a rename may move to `newPath`.
bool armKill(KillAt at, const QString& path, const QString& newPath = {}) {
    struct stat st;
    if (at != KillAt::NewAccountJournal && stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    gKillAt = at;
    gVictim = at == KillAt::NewAccountJournal ? 0 : st.st_ino;
    // The engine names the files by their full paths: matched by their ends.
    gJournal = QFile::encodeName("/" + QFileInfo(path).fileName() + "-journal");
    gNewName = newPath.isEmpty() ? QByteArray() : QFile::encodeName("/" + QFileInfo(newPath).fileName());
    gOpenedNew = false;
    sqlite3_vfs* vfs = acctest::engineFiles();
    if (!vfs)
        return false;
    const sqlite3_syscall_ptr hooks[5] = {
        reinterpret_cast<sqlite3_syscall_ptr>(&hookWrite), reinterpret_cast<sqlite3_syscall_ptr>(&hookPwrite),
        reinterpret_cast<sqlite3_syscall_ptr>(&hookPwrite64), reinterpret_cast<sqlite3_syscall_ptr>(&hookUnlink),
        reinterpret_cast<sqlite3_syscall_ptr>(&hookOpen)};
    bool writes = false;
    for (int i = 0; i < 5; ++i) {
        gReal[i] = vfs->xGetSystemCall(vfs, kCalls[i]);
        const bool set = gReal[i] && vfs->xSetSystemCall(vfs, kCalls[i], hooks[i]) == SQLITE_OK;
        if (i < 3)
            writes = writes || set;
        else if (!set)
            return false;
    }
    return writes;
}

// Runs `f` in a child process that dies at the armed point; false (with the
// child's exit code) when it ended some other way.
::testing::AssertionResult killedIn(const std::function<void()>& f) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 2;
        try {
            f();
        } catch (...) {
            code = 4;
        }
        _exit(code); // ended without reaching the kill point
    }
    if (pid < 0)
        return ::testing::AssertionFailure() << "fork failed";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return ::testing::AssertionFailure() << "waitpid failed";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "child exit " << WEXITSTATUS(status);
}

std::vector<QVariant> rates(const QString& name) { return acc::settingsRow(name, {"1.425", "3", "2.5", "1", "0.8"}); }

acc::TradeInput buy(int32_t shares, float price, QDate date) {
    acc::TradeInput t;
    t.date = date;
    t.day = acc::dateTo90(date);
    t.code = "2330";
    t.name = "台積電";
    t.type = 1;
    t.shares = shares;
    t.price = price;
    t.amounts = acc::computeTrade(1, shares, price, 1.425, 3);
    return t;
}

class CrashTest : public ::testing::Test {
protected:
    // Account "A": a deposit and one committed buy; then a second buy in a
    // child process killed while it writes the file.
    void crashDuringPosting() {
        acc::createAccount("A", rates("A"));
        {
            auto a = acc::Account::open("A");
            a->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 200000);
            a->post(buy(1000, 10, {2014, 12, 1}));
            committedBalance = a->balance();
        }
        acc::Account::closeFile("A");
        ASSERT_TRUE(killedIn([] {
            auto a = acc::Account::open("A");
            if (!armKill(KillAt::AccountWrite, acc::accountPath("A")))
                _exit(3);
            a->post(buy(2000, 12, {2014, 12, 2}));
        }));
        ASSERT_TRUE(QFile::exists(gMePath + "A.db-journal"));
    }
    QStringList meFiles() const { return QDir(gMePath).entryList(QDir::Files | QDir::Hidden); }
    // Opens the account and checks that the engine finds its file sound.
    std::shared_ptr<acc::Account> openSound(const QString& name) {
        auto a = acc::Account::open(name);
        EXPECT_EQ(a->db().scalar("PRAGMA integrity_check").toString(), "ok");
        return a;
    }
    TempProgramFolder folder;
    int32_t committedBalance = 0;
};

TEST_F(CrashTest, AccountMadeAnewAfterTheCrashStartsEmpty) {
    struct Case {
        const char* how;
        std::function<void()> remove;
    };
    const Case cases[] = {
        {"deleted by the account book", [] { acc::deleteAccount("A"); }},
        // Only the file itself gone: its journal is left over.
        {"file removed by hand", [] { QFile::remove(acc::accountPath("A")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(crashDuringPosting());
        c.remove();
        EXPECT_TRUE(acc::accountNames().isEmpty());
        acc::createAccount("A", rates("A"));
        EXPECT_EQ(meFiles(), QStringList{"A.db"});
        auto a = openSound("A");
        EXPECT_TRUE(a->trades().rows.empty());
        EXPECT_TRUE(a->bank().rows.empty());
        EXPECT_TRUE(a->holdings().rows.empty());
        EXPECT_EQ(a->balance(), 0);
        a.reset();
        acc::deleteAccount("A");
        EXPECT_TRUE(meFiles().isEmpty());
    }
}

// A new account cut short leaves its file under construction (and the
// engine's journal of it) beside the accounts, never among them; the next
// start, holding the folder, removes what it left.
TEST_F(CrashTest, ANewAccountCutShortLeavesOnlyWhatTheNextStartRemoves) {
    // The engine loaded, as the account book has it before its first account.
    acc::createAccount("W", rates("W"));
    acc::deleteAccount("W");
    ASSERT_TRUE(killedIn([] {
        if (!armKill(KillAt::NewAccountJournal, {}))
            _exit(3);
        acc::createAccount("A", rates("A"));
    }));
    const QStringList left = meFiles();
    EXPECT_EQ(left.size(), 2) << left.join(' ').toStdString();
    EXPECT_TRUE(acc::accountNames().isEmpty());
    ASSERT_EQ(lockProgramFolder(folder.path()), FolderLock::Held);
    CreateWorkFolders();
    releaseProgramFolder();
    EXPECT_TRUE(meFiles().isEmpty()) << meFiles().join(' ').toStdString();
}

TEST_F(CrashTest, RenamedAccountKeepsWhatWasCommittedAndTheOldNameStartsEmpty) {
    ASSERT_NO_FATAL_FAILURE(crashDuringPosting());
    acc::renameAccount("A", "B", rates("B"));
    EXPECT_EQ(meFiles(), QStringList{"B.db"});
    {
        auto b = openSound("B");
        EXPECT_EQ(b->trades().rows.size(), 1u);
        EXPECT_EQ(b->bank().rows.size(), 2u);
        EXPECT_EQ(b->balance(), committedBalance);
        EXPECT_EQ(b->settings()[0].toString(), "B");
    }
    acc::createAccount("A", rates("A"));
    auto a = openSound("A");
    EXPECT_TRUE(a->trades().rows.empty());
}

TEST_F(CrashTest, RenameKilledAtAnyPointLeavesOneSoundAccountWithWhatWasCommitted) {
    struct Case {
        const char* point;
        KillAt at;
        QString survivor, other; // the account's name afterwards, and the name it does not have
    } cases[] = {
        {"playing the journal back under the old name", KillAt::AccountWrite, "A", "B"},
        {"removing the played journal", KillAt::JournalUnlink, "A", "B"},
        {"opening under the new name", KillAt::OpenNewName, "B", "A"},
        {"writing the settings under the new name", KillAt::NewNameWrite, "B", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        for (const QString& f : meFiles())
            ASSERT_TRUE(QFile::remove(gMePath + f));
        ASSERT_NO_FATAL_FAILURE(crashDuringPosting());
        ASSERT_TRUE(killedIn([at = c.at] {
            if (!armKill(at, acc::accountPath("A"), gMePath + "B.db"))
                _exit(3);
            acc::renameAccount("A", "B", rates("B"));
        }));
        EXPECT_EQ(acc::accountNames(), QStringList{c.survivor});
        {
            auto a = openSound(c.survivor);
            EXPECT_EQ(a->trades().rows.size(), 1u);
            EXPECT_EQ(a->bank().rows.size(), 2u);
            EXPECT_EQ(a->balance(), committedBalance);
        }
        acc::Account::closeFile(c.survivor);
        // Opened once, the account is a single file; the other name holds
        // nothing of it and starts empty.
        EXPECT_EQ(meFiles(), QStringList{c.survivor + ".db"});
        acc::createAccount(c.other, rates(c.other));
        EXPECT_TRUE(openSound(c.other)->trades().rows.empty());
        acc::deleteAccount(c.other);
    }
}

TEST_F(CrashTest, RenameThatCannotStoreTheSettingsPutsTheFileBackUnderItsOldName) {
    ASSERT_NO_FATAL_FAILURE(crashDuringPosting());
    {
        // The engine refuses the settings write.
        auto a = openSound("A");
        a->db().exec("CREATE TRIGGER keep BEFORE UPDATE ON 帳戶資料 BEGIN SELECT RAISE(ABORT, '設定不可修改'); END");
    }
    acc::Account::closeFile("A");
    try {
        acc::renameAccount("A", "B", rates("B"));
        ADD_FAILURE() << "the rename was not refused";
    } catch (const rt::Failure& e) {
        EXPECT_EQ(e.number(), acc::ErrEngine);
        EXPECT_TRUE(e.description().contains("設定不可修改")) << e.description().toStdString();
    }
    EXPECT_EQ(meFiles(), QStringList{"A.db"});
    auto a = openSound("A");
    EXPECT_EQ(a->trades().rows.size(), 1u);
    EXPECT_EQ(a->balance(), committedBalance);
}

TEST_F(CrashTest, DeletionRemovesTheFileWithEverySideFileOrNamesTheOneThatStays) {
    struct Case {
        const char* what;
        QStringList extra;      // side files put beside the file before the deletion
        QString folderAt;       // a side file's path taken by a folder, which no removal takes
        QStringList left;       // what stays in the Me folder
    } cases[] = {
        {"the journal of the crash", {}, {}, {}},
        {"a log and its index beside the journal", {"A.db-wal", "A.db-shm"}, {}, {}},
        {"a folder where the log would be", {}, "A.db-wal", {"A.db-wal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& f : meFiles())
            ASSERT_TRUE(QFile::remove(gMePath + f));
        ASSERT_NO_FATAL_FAILURE(crashDuringPosting());
        for (const QString& f : c.extra)
            folder.writeText("Me/" + f, {"x"});
        if (!c.folderAt.isEmpty()) {
            ASSERT_TRUE(QDir(gMePath).mkdir(c.folderAt));
        }
        QString failure;
        try {
            acc::deleteAccount("A");
        } catch (const rt::Failure& e) {
            failure = e.description();
        }
        if (c.folderAt.isEmpty())
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        else
            EXPECT_TRUE(failure.contains(c.folderAt)) << failure.toStdString();
        EXPECT_TRUE(acc::accountNames().isEmpty());
        EXPECT_EQ(QDir(gMePath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), c.left);
        if (!c.folderAt.isEmpty()) {
            ASSERT_TRUE(QDir(gMePath + c.folderAt).removeRecursively());
        }
    }
}

} // namespace
