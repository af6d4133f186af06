// A posting killed half way leaves the account file with its journal. The
// account's later life (deleted, renamed, made anew) must neither lose the
// undo nor play it into another file.
#include "accounts/account.h"
#include "core/globals.h"
#include "runtime/error.h"
#include "support/store.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// --- The kill point: the first write into the account file itself. By then
// the engine has written and synced the journal, so the file on disk is half
// a transaction ahead and only the journal can undo it.

ino_t gVictim = 0;
sqlite3_syscall_ptr gReal[3];
const char* const kWrites[3] = {"write", "pwrite", "pwrite64"};

bool isVictim(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_ino == gVictim;
}

ssize_t hookWrite(int fd, const void* b, size_t n) {
    const ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(gReal[0])(fd, b, n);
    if (isVictim(fd))
        kill(getpid(), SIGKILL);
    return r;
}
ssize_t hookPwrite(int fd, const void* b, size_t n, off_t off) {
    const ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(gReal[1])(fd, b, n, off);
    if (isVictim(fd))
        kill(getpid(), SIGKILL);
    return r;
}
ssize_t hookPwrite64(int fd, const void* b, size_t n, off64_t off) {
    const ssize_t r = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(gReal[2])(fd, b, n, off);
    if (isVictim(fd))
        kill(getpid(), SIGKILL);
    return r;
}

// Arms the kill point in this process for the file at `path`.
bool armKill(const QString& path) {
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    gVictim = st.st_ino;
    // The engine the database driver loaded; its file layer lets a caller
    // replace the system calls it makes.
    void* lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!lib)
        return false;
    auto find = reinterpret_cast<sqlite3_vfs* (*)(const char*)>(dlsym(lib, "sqlite3_vfs_find"));
    sqlite3_vfs* vfs = find ? find("unix") : nullptr;
    if (!vfs || vfs->iVersion < 3)
        return false;
    const sqlite3_syscall_ptr hooks[3] = {reinterpret_cast<sqlite3_syscall_ptr>(&hookWrite),
                                          reinterpret_cast<sqlite3_syscall_ptr>(&hookPwrite),
                                          reinterpret_cast<sqlite3_syscall_ptr>(&hookPwrite64)};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        gReal[i] = vfs->xGetSystemCall(vfs, kWrites[i]);
        if (gReal[i] && vfs->xSetSystemCall(vfs, kWrites[i], hooks[i]) == SQLITE_OK)
            any = true;
    }
    return any;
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
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 2;
            try {
                auto a = acc::Account::open("A");
                if (!armKill(acc::accountPath("A")))
                    _exit(3);
                a->post(buy(2000, 12, {2014, 12, 2}));
            } catch (...) {
                code = 4;
            }
            _exit(code); // the posting ended without writing the file
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exit " << WEXITSTATUS(status);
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

} // namespace
