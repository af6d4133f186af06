#include "runtime/ui/shell.h"

#include <gtest/gtest.h>

namespace {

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
        shell.calls.clear();
        EXPECT_EQ(rt::openUrl(c.url), c.accepted);
        EXPECT_EQ(shell.urls(), c.accepted ? QStringList{c.url} : QStringList{});
    }
}

TEST(Shell, RecordingShellRecordsAndRestoresThePreviousSeam) {
    rt::RecordingShell outer;
    {
        rt::RecordingShell inner;
        inner.succeed = false;
        EXPECT_FALSE(rt::openPath("/tmp/Time.csv"));
        EXPECT_FALSE(rt::startProgram("calc"));
        EXPECT_FALSE(rt::startProgram("xdg-open", {"/tmp", "-x"}));
        ASSERT_EQ(inner.calls.size(), 3u);
        EXPECT_EQ(inner.calls[0].kind, rt::RecordingShell::Call::Path);
        EXPECT_EQ(inner.calls[0].target, "/tmp/Time.csv");
        EXPECT_EQ(inner.calls[1].kind, rt::RecordingShell::Call::Program);
        EXPECT_TRUE(inner.calls[1].args.isEmpty());
        EXPECT_EQ(inner.calls[2].target, "xdg-open");
        EXPECT_EQ(inner.calls[2].args, (QStringList{"/tmp", "-x"}));
    }
    EXPECT_TRUE(rt::openUrl("http://example.com"));
    EXPECT_EQ(outer.urls(), QStringList{"http://example.com"});
    EXPECT_EQ(outer.calls.size(), 1u);
}

TEST(Shell, FindProgramTakesTheFirstOnPath) {
    EXPECT_TRUE(rt::findProgram({"no-such-program-lunvara", "sh", "ls"}).endsWith("/sh"));
    EXPECT_TRUE(rt::findProgram({"no-such-program-lunvara"}).isEmpty());
}

} // namespace
