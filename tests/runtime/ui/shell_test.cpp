/*
 * Tests the shell seam: openUrl, openPath, startProgram and findProgram run against a
 * RecordingShell, which records each call in place of the desktop, and against ScriptedDialogs,
 * which take the boxes a failed open shows. A RecordingShell takes the calls while it lives and
 * gives them back to the one made before it when it goes, so seams nest. Its succeed flag sets
 * what each recorded call returns, standing for whether the desktop has a program.
 */
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/ui/shell.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Only http, https, file and mailto addresses pass, in any letter case; a bare host, other
// schemes, a leading dash and control characters such as a newline, DEL or NUL are refused.
TEST(Shell, OnlyWebFileAndMailAddressesAreOpened) {
    struct Case {
        QString url;
        bool accepted;
    };
    const Case cases[] = {
        {"http://example.com/a?b=1", true},
        {"HTTPS://example.com/", true},
        {"file:///tmp/Find.csv", true},
        {"mailto:someone@example.com?Subject=關於Lunvara～&Body=我的問題或建議：", true},
        {"MailTo:someone@example.com", true},
        {"", false},
        {"example.com", false},
        {"ftp://example.com/", false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"C:\\Program Files\\x.exe", false},
        {"-http://example.com", false},
        {"--help", false},
        {"http://example.com/\nrm -rf", false},
        {"http://example.com/\x7f", false},
        {QString("http://example.com/") + QChar(0), false},
    };
    rt::RecordingShell shell;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // Cleared per case so urls() holds only this case: an accepted address once and unchanged,
        // a refused one not at all.
        shell.calls.clear();
        EXPECT_EQ(rt::openUrl(c.url), c.accepted);
        EXPECT_EQ(shell.urls(), c.accepted ? QStringList{c.url} : QStringList{});
    }
}

TEST(Shell, RecordingShellRecordsAndRestoresThePreviousSeam) {
    QTemporaryDir dir;
    const QString timeCsv = dir.filePath("Time.csv");
    // The file must exist, since a missing path fails even with succeed true.
    QFile(timeCsv).open(QIODevice::WriteOnly);
    rt::ScriptedDialogs dialogs;
    rt::RecordingShell outer;
    {
        rt::RecordingShell inner;
        // Each call is still recorded but reports failure.
        inner.succeed = false;
        EXPECT_FALSE(rt::openPath(timeCsv));
        EXPECT_FALSE(rt::startProgram("calc"));
        EXPECT_FALSE(rt::startProgram("xdg-open", {"/tmp", "-x"}));
        ASSERT_EQ(inner.calls.size(), 3u);
        EXPECT_EQ(inner.calls[0].kind, rt::RecordingShell::Call::Path);
        EXPECT_EQ(inner.calls[0].target, timeCsv);
        EXPECT_EQ(inner.calls[1].kind, rt::RecordingShell::Call::Program);
        EXPECT_TRUE(inner.calls[1].args.isEmpty());
        EXPECT_EQ(inner.calls[2].target, "xdg-open");
        EXPECT_EQ(inner.calls[2].args, (QStringList{"/tmp", "-x"}));
    }
    // With inner gone, calls reach outer again, which saw none of inner's three.
    EXPECT_TRUE(rt::openUrl("http://example.com"));
    EXPECT_EQ(outer.urls(), QStringList{"http://example.com"});
    EXPECT_EQ(outer.calls.size(), 1u);
}

// Opening a file never fails unseen: a missing file or one the desktop has
// no program for is named in one box; an opened one shows none.
TEST(Shell, OpeningAFileOpensItOrNamesWhatIsMissing) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Find.csv");
    QFile(file).open(QIODevice::WriteOnly);
    struct Case {
        const char* name;
        QString path;
        bool programSet;
        bool opened;
        QString box; // empty: none
    };
    const Case cases[] = {
        {"file, program set", file, true, true, {}},
        {"file, no program", file, false, false, rt::noProgramText(file)},
        {"folder, program set", dir.path(), true, true, {}},
        {"folder, no program", dir.path(), false, false, rt::noProgramText(dir.path())},
        {"missing file", dir.filePath("Time.csv"), true, false, rt::Failure::describe(rt::ErrFileNotFound, dir.filePath("Time.csv"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::ScriptedDialogs dialogs;
        rt::RecordingShell shell;
        // With no program set, openPath fails and shows one box built by noProgramText naming the
        // path.
        shell.succeed = c.programSet;
        EXPECT_EQ(rt::openPath(c.path), c.opened);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(dialogs.boxes.empty());
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.last().text, c.box);
            EXPECT_TRUE(dialogs.last().text.contains(c.path));
        }
    }
    EXPECT_TRUE(rt::noProgramText(file).contains(QStringLiteral("沒有設定開啟這種檔案的程式")));
}

TEST(Shell, FindProgramTakesTheFirstOnPath) {
    // The first name found on PATH wins, as a full path, so sh is taken before ls; no name found
    // gives an empty string.
    EXPECT_TRUE(rt::findProgram({"no-such-program-lunvara", "sh", "ls"}).endsWith("/sh"));
    EXPECT_TRUE(rt::findProgram({"no-such-program-lunvara"}).isEmpty());
}

} // namespace
