#include "accounts/account.h"
#include "core/globals.h"
#include "engine_calls.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "support/child_process.h"
#include "support/store.h"
#include "support/system_call_stop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<QVariant> rates(const QString& name) {
    return acc::settingsRow(name, {"1.425", "3", "2.5", "1", "0.8"});
}

class AccountTest : public ::testing::Test {
protected:
    QStringList meFiles() const { return QDir(gMePath).entryList(QDir::Files | QDir::Hidden); }
    TempProgramFolder folder;
};

TEST_F(AccountTest, NewAccountOpensWithItsSettingsAndAnEmptyLedger) {
    acc::createAccount("長期", rates("長期"));
    EXPECT_EQ(acc::accountNames(), QStringList{"長期"});
    EXPECT_EQ(meFiles(), QStringList{"長期.db"});
    auto a = acc::Account::open("長期");
    const std::vector<QVariant> s = a->settings();
    EXPECT_EQ(s[0].toString(), "長期");
    EXPECT_DOUBLE_EQ(s[1].toDouble(), 1.425);
    EXPECT_DOUBLE_EQ(s[5].toDouble(), 0.8);
    EXPECT_EQ(a->balance(), 0);
    EXPECT_EQ(a->trades().columns.size(), 19);
    EXPECT_EQ(a->trades().column("no"), 14);
    // A second open shares the handle.
    EXPECT_EQ(acc::Account::open("長期").get(), a.get());
}

TEST_F(AccountTest, ForeignFilesAreRefusedAndNeverCreated) {
    folder.writeText("Me/text.db", {"not a database"});
    folder.writeBytes("Me/empty.db", {});
    for (const QString& name : {QString("text"), QString("empty"), QString("missing")}) {
        SCOPED_TRACE(name.toStdString());
        try {
            acc::Account::open(name);
            ADD_FAILURE() << "opened";
        } catch (const rt::Failure& e) {
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
    EXPECT_FALSE(folder.exists("Me/missing.db"));
    EXPECT_EQ(folder.readBytes("Me/empty.db").size(), 0);
}

TEST_F(AccountTest, LedgerKeepsARunningBalanceInInsertionOrder) {
    acc::createAccount("A", rates("A"));
    auto a = acc::Account::open("A");
    int notices = 0;
    QObject::connect(a.get(), &acc::Account::changed, [&] { ++notices; });
    EXPECT_EQ(a->addBankRow(acc::BankAction::Deposit, {2014, 12, 1}, 50000), 50000);
    EXPECT_EQ(a->addBankRow(acc::BankAction::Withdraw, {2014, 11, 3}, 60000), -10000);
    EXPECT_EQ(a->addBankRow(acc::BankAction::Reset, {2014, 12, 2}, 5000), 5000);
    EXPECT_EQ(notices, 3);
    const acc::Table t = a->bank();
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.columns.size(), 8);
    EXPECT_EQ(t.rows[1][0].toString(), "103-11-03");
    EXPECT_EQ(t.rows[1][1].toString(), "提　款");
    EXPECT_EQ(t.rows[1][2].toInt(), 60000);
    EXPECT_TRUE(t.rows[1][3].isNull());
    EXPECT_EQ(t.rows[1][4].toInt(), -10000);
    EXPECT_EQ(t.rows[1][6].toString(), "103-11-03");
    EXPECT_TRUE(t.rows[2][2].isNull() && t.rows[2][3].isNull());
    EXPECT_EQ(a->balance(), 5000);

    // A balance past 32 bits is refused and nothing is stored.
    a->addBankRow(acc::BankAction::Reset, {2014, 12, 3}, 2147483000);
    EXPECT_THROW(a->addBankRow(acc::BankAction::Deposit, {2014, 12, 3}, 1000), rt::Failure);
    EXPECT_EQ(a->bank().rows.size(), 4u);
    EXPECT_EQ(a->balance(), 2147483000);
}

TEST_F(AccountTest, LastBalanceThatIsNoNumberKeepsTheAccountShut) {
    struct Case {
        const char* value; // an SQL value, as another program may have left it
        std::optional<int32_t> balance; // none: the account does not open
    };
    const Case cases[] = {
        {"'abc'", std::nullopt}, {"NULL", std::nullopt},  {"X'00'", std::nullopt},
        {"3e9", std::nullopt},   {"'1234'", 1234},        {"12.5", 12},
        {"-7", -7},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString name = QString("F%1").arg(++n);
        acc::createAccount(name, rates(name));
        {
            auto a = acc::Account::open(name);
            a->addBankRow(acc::BankAction::Deposit, {2014, 12, 1}, 500);
            a->addBankRow(acc::BankAction::Deposit, {2014, 12, 2}, 500);
            a->db().exec(QString("UPDATE 銀行帳戶 SET 結餘 = %1 WHERE seq = (SELECT max(seq) FROM 銀行帳戶)").arg(c.value));
        }
        acc::Account::closeFile(name);
        if (c.balance) {
            EXPECT_EQ(acc::Account::open(name)->balance(), *c.balance);
            continue;
        }
        try {
            acc::Account::open(name);
            ADD_FAILURE() << "opened";
        } catch (const rt::Failure& e) {
            EXPECT_TRUE(e.description().contains("結餘")) << e.description().toStdString();
        }
    }
}

TEST_F(AccountTest, LedgerAmountsArePlainWholeNumbers) {
    struct Case {
        QString text;
        int32_t amount; // 0: refused
    };
    const Case cases[] = {{"50000", 50000}, {"1.5", 2},    {"2.5", 2},        {"0.5", 0},
                          {"0", 0},         {"50,000", 0}, {"-5", 0},         {"abc", 0},
                          {"", 0},          {"2147483647", 2147483647},     {"2147483648", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const acc::AmountCheck r = acc::checkBankAmount(c.text);
        EXPECT_EQ(r.refusal.has_value(), c.amount == 0);
        if (!r.refusal)
            EXPECT_EQ(r.amount, c.amount);
        else
            EXPECT_EQ(r.refusal->title, "金額錯誤");
    }
}

TEST_F(AccountTest, HandlesWriteOnlyToTheirOwnAccount) {
    acc::createAccount("A", rates("A"));
    acc::createAccount("B", rates("B"));
    auto a = acc::Account::open("A");
    auto b = acc::Account::open("B");
    a->addBankRow(acc::BankAction::Deposit, {2014, 12, 1}, 100);
    EXPECT_EQ(a->balance(), 100);
    EXPECT_EQ(b->balance(), 0);
}

TEST_F(AccountTest, AccountNamesAreCheckedBeforeAnyFileIsTouched) {
    const QStringList names{"Alpha", "Beta"};
    using P = acc::NameProblem;
    using F = FileNameProblem;
    struct Case {
        QString name;
        acc::NameProblem problem;
        int index;
        FileNameProblem why = F::None; // the reason a file name is refused
    };
    const Case cases[] = {
        {"", P::Empty, -1},
        {"a\\b", P::NotFileName, -1, F::BadCharacter},
        {"a/b", P::NotFileName, -1, F::BadCharacter},
        {"a:b", P::NotFileName, -1, F::BadCharacter},
        {"a*b", P::NotFileName, -1, F::BadCharacter},
        {"a?b", P::NotFileName, -1, F::BadCharacter},
        {"a\"b", P::NotFileName, -1, F::BadCharacter},
        {"a<b>", P::NotFileName, -1, F::BadCharacter},
        {"a|b", P::NotFileName, -1, F::BadCharacter},
        {QString("a") + QChar(9) + "b", P::NotFileName, -1, F::BadCharacter},
        // Each refusal has its own reason.
        {".hidden", P::NotFileName, -1, F::LeadingDot},
        {"x.", P::NotFileName, -1, F::TrailingDot},
        {"x ", P::NotFileName, -1, F::OuterBlank},
        {QString(81, u'x'), P::NotFileName, -1, F::TooLong},
        {QString(80, u'x'), P::None, -1},
        {"😀", P::NotCp950, -1},
        {"beta", P::Duplicate, 1},
        {"ALPHA", P::Duplicate, 0},
        {"it's; --", P::None, -1},
        {"長期投資", P::None, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const acc::NameCheck r = acc::checkAccountName(c.name, names);
        EXPECT_EQ(r.problem, c.problem);
        EXPECT_EQ(r.duplicateIndex, c.index);
        if (c.problem == P::NotFileName) {
            EXPECT_EQ(r.fileProblem, c.why);
        }
    }
    // Renaming may keep the own name, or change only its case.
    EXPECT_EQ(acc::checkAccountName("Beta", names, "Beta").problem, acc::NameProblem::None);
    EXPECT_EQ(acc::checkAccountName("BETA", names, "Beta").problem, acc::NameProblem::None);
    EXPECT_EQ(acc::checkAccountName("alpha", names, "Beta").problem, acc::NameProblem::Duplicate);
}

TEST_F(AccountTest, RenameKeepsTheRowsAndClosesOpenHandles) {
    acc::createAccount("it's; --", rates("it's; --"));
    auto a = acc::Account::open("it's; --");
    a->addBankRow(acc::BankAction::Deposit, {2014, 12, 1}, 777);
    bool closed = false;
    QObject::connect(a.get(), &acc::Account::closed, [&] { closed = true; });
    acc::renameAccount("it's; --", "New", rates("New"));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(a->isOpen());
    EXPECT_EQ(acc::accountNames(), QStringList{"New"});
    auto b = acc::Account::open("New");
    EXPECT_EQ(b->balance(), 777);
    EXPECT_EQ(b->settings()[0].toString(), "New");
}

TEST_F(AccountTest, FailedStepsLeaveNoFileBehind) {
    // No settings row: the rename is undone.
    acc::createAccount("Old", rates("Old"));
    {
        auto a = acc::Account::open("Old");
        a->db().exec("DELETE FROM 帳戶資料");
    }
    acc::Account::closeFile("Old");
    EXPECT_THROW(acc::renameAccount("Old", "New", rates("New")), rt::Failure);
    EXPECT_EQ(acc::accountNames(), QStringList{"Old"});

    // The target appeared meanwhile: the new account is not made and nothing replaced.
    folder.writeText("Me/Taken.db", {"keep me"});
    EXPECT_THROW(acc::createAccount("Taken", rates("Taken")), rt::Failure);
    EXPECT_EQ(folder.readText("Me/Taken.db"), QStringList{"keep me"});
    EXPECT_EQ(meFiles(), (QStringList{"Old.db", "Taken.db"}));

    // Settings the engine refuses: the half-made file is gone.
    EXPECT_THROW(acc::createAccount("New", {QVariant("New")}), rt::Failure);
    EXPECT_EQ(meFiles(), (QStringList{"Old.db", "Taken.db"}));
}

// The engine's first open: the folder sync that makes the hidden file
// under construction is done, and the next is that of the account's name.
sqlite3_syscall_ptr gEngineOpen = nullptr;
int openThenFailFolderSyncs(const char* path, int flags, int mode) {
    // Files are synced with fdatasync, by the engine and the program alike:
    // the folder's sync is the only fsync.
    if (!lvtest::stopSystemCalls({SYS_fsync}, ENOSPC))
        _exit(3);
    sqlite3_vfs* vfs = acctest::engineFiles();
    vfs->xSetSystemCall(vfs, "open", gEngineOpen);
    return reinterpret_cast<int (*)(const char*, int, int)>(gEngineOpen)(path, flags, mode);
}

// The new file took its name but the folder cannot be synced, so the name
// may not survive a power cut: the account is not made, said naming its
// file and the cause, nothing of it is left, and making it again works.
TEST_F(AccountTest, ANewAccountWhoseNameCannotReachTheDiskIsNotMade) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system-call filter is written for x86-64";
#else
    const lvtest::ChildRun run = lvtest::runInChild([] {
        sqlite3_vfs* vfs = acctest::engineFiles();
        if (!vfs || !(gEngineOpen = vfs->xGetSystemCall(vfs, "open")) ||
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openThenFailFolderSyncs)) != SQLITE_OK)
            _exit(3);
        try {
            acc::createAccount("長期", rates("長期"));
        } catch (const rt::Failure& e) {
            return e.description().toUtf8();
        }
        return QByteArray("made");
    });
    ASSERT_FALSE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 3) << "the engine's calls could not be stopped";
    EXPECT_EQ(run.answer.toStdString(),
              ("無法建立帳戶檔案：" + gMePath + "長期.db（磁碟空間不足：" + QFileInfo(gMePath + "長期.db").absolutePath() + "）")
                  .toStdString());
    EXPECT_TRUE(acc::accountNames().isEmpty());
    EXPECT_TRUE(meFiles().isEmpty()) << meFiles().join(' ').toStdString();
    acc::createAccount("長期", rates("長期"));
    EXPECT_EQ(acc::accountNames(), QStringList{"長期"});
#endif
}

// The file took its new name but the folder cannot be synced, so a power
// cut could take the new name back after the rename was said done: the
// rename is refused with its cause, the account stays under its old name
// with its rows, and renaming it again once the disk takes it works.
TEST_F(AccountTest, ARenameWhoseNewNameCannotReachTheDiskLeavesTheOldName) {
    acc::createAccount("舊名", rates("舊名"));
    acc::Account::open("舊名")->addBankRow(acc::BankAction::Deposit, {2014, 12, 1}, 777);
    acc::Account::closeFile("舊名");
    {
        // Folders are synced with fsync, files with fdatasync.
        const rt::FileCalls system = rt::setFileCalls({});
        rt::FileCalls full = system;
        full.fsync = [](int) {
            errno = ENOSPC;
            return -1;
        };
        rt::setFileCalls(full);
        const auto restore = qScopeGuard([system] { rt::setFileCalls(system); });
        try {
            acc::renameAccount("舊名", "新名", rates("新名"));
            ADD_FAILURE() << "renamed";
        } catch (const rt::Failure& e) {
            // The folder is what could not be synced.
            EXPECT_EQ(e.description(), "磁碟空間不足：" + QFileInfo(gMePath + "新名.db").absolutePath());
        }
    }
    EXPECT_EQ(acc::accountNames(), QStringList{"舊名"});
    EXPECT_EQ(meFiles(), QStringList{"舊名.db"});
    EXPECT_EQ(acc::Account::open("舊名")->balance(), 777);
    acc::Account::closeFile("舊名");
    acc::renameAccount("舊名", "新名", rates("新名"));
    EXPECT_EQ(acc::accountNames(), QStringList{"新名"});
}

TEST_F(AccountTest, DeleteClosesAndRemovesTheFile) {
    acc::createAccount("A", rates("A"));
    auto a = acc::Account::open("A");
    acc::deleteAccount("A");
    EXPECT_FALSE(a->isOpen());
    EXPECT_TRUE(acc::accountNames().isEmpty());
    EXPECT_THROW(a->balance(), rt::Failure);
}

TEST_F(AccountTest, DefaultAccountFile) {
    EXPECT_FALSE(acc::readDefaultAccount().has_value());
    acc::writeDefaultAccount("長期");
    EXPECT_EQ(acc::readDefaultAccount(), QString("長期"));
    EXPECT_EQ(folder.readBytes("Me/AccAuto.ini"), QByteArray("\xaa\xf8\xb4\xc1\r\n"));
    acc::removeDefaultAccount();
    EXPECT_FALSE(folder.exists("Me/AccAuto.ini"));
}

} // namespace
