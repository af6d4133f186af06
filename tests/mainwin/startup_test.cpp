// The start-up sequence of the main window.
#include "core/lock.h"
#include "core/paths.h"
#include "mainwin/app.h"
#include "mainwin_fixture.h"
#include "support/lock_holder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
using StartUpTest = MainWindowTest;

QStringList boxItems(const MainWindow& f) {
    QStringList items;
    for (int i = 0; i < stockBox(f)->count(); ++i)
        items << stockBox(f)->itemText(i);
    return items;
}
} // namespace

TEST_F(StartUpTest, SwitchWordInAnyCaseAndPlaceSetsTheAlternativeMode) {
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"kzq", true}, {"KZQ", true}, {"-x kZq", true}, {"abckzqdef", true}, {"KZ Q", false},
    };
    for (const auto& [args, alt] : cases) {
        SCOPED_TRACE(args);
        MainWindow& f = start(QString::fromLatin1(args));
        EXPECT_EQ(gAltMode, alt ? -1 : 0);
        EXPECT_EQ(f.windowTitle(), MainWindow::designedCaption() + (alt ? QStringLiteral("  KZQ") : QString()));
    }
}

TEST_F(StartUpTest, BarsShownFromTheZoomFile) {
    // (contents, or nullptr for no file) -> bars shown
    const std::pair<const char*, int> cases[] = {
        {nullptr, 180}, {"", 180}, {"0", 180}, {"abc", 180}, {"240", 240}, {"  60 bars", 60}, {"239.5", 240},
    };
    for (const auto& [text, bars] : cases) {
        SCOPED_TRACE(text ? text : "(none)");
        QFile::remove(folder.path() + QStringLiteral("INI/K-BarS.ini"));
        if (text)
            folder.writeBytes(QStringLiteral("INI/K-BarS.ini"), QByteArray(text));
        gBarsShown = -1;
        start();
        EXPECT_EQ(gBarsShown, bars);
        EXPECT_EQ(gPanelType, 1);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(StartUpTest, FailureStopsTheRemainingStepsUnderErrLoad) {
    folder.writeText(QStringLiteral("INI/K-BarS.ini"), {QStringLiteral("99999")});
    MainWindow& f = start();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("ErrLoad"));
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
    // Stock table and settings were loaded; the stock box was not filled.
    EXPECT_EQ(gStockCount, 6);
    EXPECT_EQ(stockBox(f)->count(), 0);
    EXPECT_TRUE(browser->visited.isEmpty());
}

TEST_F(StartUpTest, LoaderFailuresAreToldInTurnAndStartUpGoesOn) {
    // A folder in place of the stock list cannot be read, whatever the user's rights.
    QFile::remove(folder.path() + QStringLiteral("info.orv"));
    QDir().mkpath(folder.path() + QStringLiteral("info.orv"));
    folder.writeText(QStringLiteral("INI/MyWeb.ini"), {QStringLiteral("1,2,3,4"), QStringLiteral("5,C,16,x,y")});
    start();
    ASSERT_EQ(dialogs.boxes.size(), 3u) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("ErrCheckInf"));
    EXPECT_EQ(dialogs.boxes[1].text, QStringLiteral("1,2,3,4 ->格式有誤，請確認！  "));
    EXPECT_EQ(dialogs.boxes[1].title, QStringLiteral("我的查詢資料有誤"));
    EXPECT_EQ(dialogs.boxes[2].title, QStringLiteral("ErrCheckINI"));
    for (const auto& box : dialogs.boxes)
        EXPECT_EQ(box.icon(), rt::vbExclamation);
    EXPECT_EQ(gBarsShown, 180); // the steps after the loaders ran
}

TEST_F(StartUpTest, StockBoxHoldsEveryStockButTheIndexesWithNothingChosen) {
    folder.writeText(QStringLiteral("INI/Server.ini"), {QStringLiteral("WEBHOST,https://maker.test/")});
    MainWindow& f = start();
    EXPECT_EQ(boxItems(f), (QStringList{QStringLiteral("0050  台灣50"), QStringLiteral("1101  台泥"),
                                        QStringLiteral("2303  聯電"), QStringLiteral("2330  台積電")}));
    EXPECT_EQ(stockBox(f)->currentIndex(), -1);
    EXPECT_TRUE(stockBox(f)->currentText().isEmpty());
    EXPECT_TRUE(gCurCode.isEmpty());
    EXPECT_TRUE(shell.calls.empty());
    // The news page in the embedded browser, silently.
    EXPECT_TRUE(browser->silent);
    EXPECT_EQ(browser->visited, QStringList{QStringLiteral("https://maker.test/NEW.htm")});
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(StartUpTest, ProgramFolderFromTheEnvironmentWithItsWorkFolders) {
    QTemporaryDir home;
    const QString root = home.path() + u'/';
    QDir().mkpath(root + QStringLiteral("me"));
    QFile mine(root + QStringLiteral("me/mine.me"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("2330  台積電\r\n");
    mine.close();
    qputenv("LUNVARA_HOME", home.path().toLocal8Bit());

    MainWindow& f = start();
    EXPECT_EQ(gAppPath, root);
    for (const char* name : {"Down", "INI", "Close", "Find"})
        EXPECT_TRUE(QDir(root + QString::fromLatin1(name)).exists()) << name;
    // The existing folder is kept under its own spelling, with its files.
    EXPECT_FALSE(QDir(root + QStringLiteral("Me")).exists());
    EXPECT_EQ(gMePath, root + QStringLiteral("me/"));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("me/mine.me")));
    ASSERT_EQ(watchListChooser(f)->count(), 1);
    EXPECT_EQ(watchListChooser(f)->item(0)->text(), QStringLiteral("mine.me"));
    EXPECT_TRUE(watchListChooser(f)->isHidden());
    // The bar folders are not made here.
    EXPECT_FALSE(QDir(root + QStringLiteral("KD")).exists());
}

// Two programs on one folder: while another program holds it, a second is
// told the folder is in use and leaves the other's temporaries alone; once
// the holder has ended, or was killed, the folder is taken over and cleaned.
TEST_F(StartUpTest, OneProgramPerProgramFolder) {
    const QString dir = folder.path();
    const QString temp = QStringLiteral("info.orv.lvtmp");
    SetPaths(dir);
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "holder killed" : "holder ended");
        releaseProgramFolder();
        dialogs.boxes.clear();
        lvtest::LockHolder other(dir);
        ASSERT_EQ(other.report(), QStringLiteral("held"));
        folder.writeBytes(temp, "half a replacement");

        EXPECT_FALSE(claimProgramFolder(dir));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_TRUE(dialogs.last().text.contains(dir)) << dialogs.last().text.toStdString();
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("使用中")));
        CreateWorkFolders();
        EXPECT_TRUE(folder.exists(temp));

        killed ? other.kill() : other.exitNormally();
        EXPECT_EQ(folder.exists(QString::fromLatin1(kLockFileName)), killed);
        EXPECT_TRUE(claimProgramFolder(dir));
        EXPECT_EQ(dialogs.boxes.size(), 1u);
        CreateWorkFolders();
        EXPECT_FALSE(folder.exists(temp));
        lvtest::LockHolder third(dir);
        EXPECT_EQ(third.report(), QStringLiteral("in use"));
    }
    releaseProgramFolder();
}
