// The start-up sequence of the main window.
#include "core/lock.h"
#include "core/paths.h"
#include "mainwin/app.h"
#include "mainwin/web.h"
#include "mainwin_fixture.h"
#include "support/lock_holder.h"
#include "support/other_user.h"
#include "support/second_program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace {
using StartUpTest = MainWindowTest;

QStringList boxItems(const MainWindow& f) {
    QStringList items;
    for (int i = 0; i < stockBox(f)->count(); ++i)
        items << stockBox(f)->itemText(i);
    return items;
}

// The program as its user starts it, closed by the user while it starts:
// "at once" as its window first shows, or "filling" once its stock box
// holds 100 stocks; "menu" clicks 結  束, "close box" closes the window as a
// window manager's close box or Alt+F4 does. It prints "closing" and the
// stocks in the box just before.
QString gCloseMoment, gCloseHow;

void closeWhenDue() {
    QMainWindow* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("Form1") && w->isVisible())
            main = qobject_cast<QMainWindow*>(w);
    const int filled = main ? stockBox(*main)->count() : 0;
    if (!main || (gCloseMoment == QStringLiteral("filling") && filled < 100)) {
        QTimer::singleShot(0, qApp, closeWhenDue);
        return;
    }
    std::printf("closing %d\n", filled);
    std::fflush(stdout);
    if (gCloseHow == QStringLiteral("menu")) {
        QMenuBar* bar = main->menuBar();
        for (QAction* a : bar->actions())
            if (a->text() == QStringLiteral("結  束"))
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
    } else {
        main->windowHandle()->close();
    }
}

int startAndClose(int argc, char** argv) {
    if (argc != 3)
        return 2;
    gCloseMoment = QString::fromLocal8Bit(argv[1]);
    gCloseHow = QString::fromLocal8Bit(argv[2]);
    // Armed as the program makes its application object; it first runs
    // when start-up yields.
    qAddPreRoutine([] { QTimer::singleShot(0, qApp, closeWhenDue); });
    char* programArgs[] = {argv[0], nullptr};
    return lunvaraMain(1, programArgs);
}
const bool startAndCloseRegistered = lvtest::addSecondProgram("start-and-close", startAndClose);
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

// Keys typed while the program starts stay in the stock box: the first as
// the window shows (where the focus then is), the others while the box
// fills.
TEST_F(StartUpTest, KeysTypedWhileItStartsStayInTheStockBox) {
    const auto type = [this](const char* keys) {
        for (const char* k = keys; *k; ++k)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : win.get(), *k);
    };
    int typedWhileFilling = -1;
    std::function<void()> whileFilling = [&] {
        if (stockBox(*win)->count() == 0) {
            QTimer::singleShot(0, whileFilling);
            return;
        }
        typedWhileFilling = stockBox(*win)->count();
        type("330");
    };
    QTimer::singleShot(0, [&] {
        type("2");
        QTimer::singleShot(0, whileFilling);
    });
    MainWindow& f = start();
    EXPECT_LT(typedWhileFilling, 4) << "typed after the box was full";
    EXPECT_EQ(stockBox(f)->currentText(), QStringLiteral("2330"));
    EXPECT_EQ(boxItems(f).size(), 4);
    EXPECT_EQ(stockBox(f)->currentIndex(), -1);
    EXPECT_TRUE(shell.calls.empty());
}

// With the real page view the main window shows maximised and stays in the
// native window it was first shown in while start-up loads the news page. A
// native window made anew would lose what the user gave the first one (a
// close, keys) and, under a window manager, its maximised state. The test
// platform draws the page without OpenGL and keeps the state itself, so what
// it shows is that the control the page draws in is there before the window
// shows; under a desktop's platform the native window is kept.
TEST_F(StartUpTest, OpensMaximisedAndKeepsTheWindowItWasShownIn) {
    setBrowserFactory(nullptr);
    gPageDone = 0;
    WId shownIn = 0;
    bool maximisedWhenShown = false, pageDrawnWhenShown = false;
    QTimer::singleShot(0, [&] {
        shownIn = win->internalWinId();
        maximisedWhenShown = win->windowHandle() && (win->windowHandle()->windowStates() & Qt::WindowMaximized);
        const auto* view = webView(*win)->findChild<QWebEngineView*>();
        pageDrawnWhenShown = view && view->findChild<QWidget*>();
    });
    MainWindow& f = start();
    ASSERT_TRUE(QTest::qWaitFor([] { return gPageDone != 0; }, 30000)) << "the news page did not load";
    EXPECT_TRUE(maximisedWhenShown);
    EXPECT_TRUE(pageDrawnWhenShown);
    EXPECT_NE(shownIn, WId(0));
    EXPECT_EQ(f.internalWinId(), shownIn) << "the native window was made anew";
    EXPECT_TRUE(f.windowHandle()->windowStates() & Qt::WindowMaximized);
    EXPECT_EQ(f.frameGeometry(), f.screen()->availableGeometry());
}

// Closed by its user in the first moments of its start-up, by 結  束 or by
// the window's close box, the program ends within a second and leaves its
// folder to the next program.
TEST_F(StartUpTest, AProgramClosedWhileItStartsEndsAtOnceAndFreesItsFolder) {
    TempProgramFolder home;
    std::vector<StockSpec> stocks;
    for (int i = 0; i < 3000; ++i)
        stocks.push_back({QString::number(10000 + i), QStringLiteral("股%1").arg(i)});
    home.writeStockList(stocks);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUNVARA_HOME"), home.path());
    env.insert(QStringLiteral("LUNVARA_NO_WEBENGINE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const std::pair<const char*, const char*> cases[] = {
        {"at once", "menu"}, {"at once", "close box"}, {"filling", "menu"}, {"filling", "close box"}};
    for (const auto& [moment, how] : cases) {
        SCOPED_TRACE(std::string(moment) + ", " + how);
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(lvtest::secondProgramPath(),
                      lvtest::secondProgramArguments("start-and-close", {QString::fromLatin1(moment), QString::fromLatin1(how)}));
        ASSERT_TRUE(program.waitForStarted(10000));
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains('\n') && program.state() == QProcess::Running && waited.elapsed() < 60000) {
            program.waitForReadyRead(50);
            said += program.readAllStandardOutput();
        }
        said += program.readAllStandardOutput();
        ASSERT_TRUE(said.startsWith("closing ")) << said.toStdString();
        const bool ended = program.state() == QProcess::NotRunning || program.waitForFinished(1000);
        if (!ended) {
            program.kill();
            program.waitForFinished(10000);
        }
        EXPECT_TRUE(ended) << "still running a second after its window was closed";
        if (ended) {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0);
        }
        if (QByteArray(moment) == "filling") {
            const int filled = said.trimmed().split(' ').last().toInt();
            EXPECT_LT(filled, 3000) << "closed after the box was full";
        }
        lvtest::LockHolder next(home.path());
        EXPECT_EQ(next.report(), QStringLiteral("held"));
    }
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
        // Named with the machine and the lock file.
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("「") + machineHere() + QStringLiteral("」")));
        EXPECT_TRUE(dialogs.last().text.contains(dir + QString::fromLatin1(kLockFileName)));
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

// A lock that no running program holds: this machine's (its program
// killed), an empty one (killed between making and writing it) or garbage is
// taken over without a word. One that cannot be told to be this machine's (by
// its machine id, or by its host name where there is no id) is named with
// its machine and the lock file, and taken over only when the user says so:
// a host name alone proves nothing ("localhost", cloned machines).
TEST_F(StartUpTest, ALockThatNamesNoProgramHereIsTakenOverOrAskedAbout) {
    const QString dir = folder.path();
    const QString lockPath = dir + QString::fromLatin1(kLockFileName);
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray id = QSysInfo::machineUniqueId();
    ASSERT_FALSE(id.isEmpty());
    const QByteArray otherId = QByteArray(id).replace(0, 4, id.startsWith("ffff") ? "0000" : "ffff");
    const QByteArray gone = "2147483646\nlunvara\n"; // a process that does not run
    const QByteArray otherMachine = "4242\nLunvara\nother-pc\n";
    const struct {
        const char* what;
        QByteArray lock;
        int answer; // 0: no question expected
        bool claimed;
        QString machine = {}; // as the question names it
    } cases[] = {
        {"empty", QByteArray(), 0, true},
        {"garbage", "not a lock at all\n", 0, true},
        {"binary", QByteArray("\0\xff\x01\x02", 4), 0, true},
        {"this machine's", gone + host + '\n' + id + "\nboot\n", 0, true},
        {"this machine's, in an older file's three lines", gone + host + '\n', 0, true},
        {"another machine's, kept", otherMachine, rt::vbNo, false, "「other-pc」"},
        {"another machine's, taken over", otherMachine, rt::vbYes, true, "「other-pc」"},
        {"another machine of this host name", gone + host + '\n' + otherId + '\n', rt::vbNo, false,
         "「" + QString::fromUtf8(host) + "（機器識別碼 " + QString::fromLatin1(otherId) + "）」"},
        {"another machine, its host name left empty", gone + '\n' + otherId + '\n', rt::vbYes, true,
         "「不明（機器識別碼 " + QString::fromLatin1(otherId) + "）」"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        releaseProgramFolder();
        dialogs.boxes.clear();
        folder.writeBytes(QString::fromLatin1(kLockFileName), c.lock);
        if (c.answer)
            dialogs.answers = {c.answer};
        EXPECT_EQ(claimProgramFolder(dir), c.claimed);
        EXPECT_EQ(holdsProgramFolder(dir), c.claimed);
        if (c.answer) {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            const QString text = dialogs.last().text;
            EXPECT_TRUE(text.contains(c.machine)) << text.toStdString();
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(lockPath))) << text.toStdString();
            EXPECT_EQ(dialogs.last().buttons(), rt::vbYesNo);
        } else {
            EXPECT_TRUE(dialogs.boxes.empty());
        }
        // Taken over, the lock names this program; kept, it stays as it was.
        if (c.claimed) {
            lvtest::LockHolder other(dir);
            EXPECT_EQ(other.report(), QStringLiteral("in use"));
        } else {
            EXPECT_EQ(folder.readBytes(QString::fromLatin1(kLockFileName)), c.lock);
        }
    }
    releaseProgramFolder();
}

// A running program's lock is never taken over, even when what it wrote
// cannot be read: the running holder keeps the file locked.
TEST_F(StartUpTest, ARunningHoldersLockIsKeptWhateverItReads) {
    const QString dir = folder.path();
    releaseProgramFolder();
    lvtest::LockHolder other(dir);
    ASSERT_EQ(other.report(), QStringLiteral("held"));
    QFile lock(dir + QString::fromLatin1(kLockFileName));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the same file, emptied
    lock.close();
    EXPECT_FALSE(claimProgramFolder(dir));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // No machine to name: the sentence stands whole without one.
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("正由另一個 Lunvara 使用中")))
        << dialogs.last().text.toStdString();
    EXPECT_TRUE(folder.exists(QString::fromLatin1(kLockFileName)));
}

// A program folder that cannot hold a lock (read-only for this user) is
// said at start; the program goes on, and nothing is written there.
TEST_F(StartUpTest, AFolderThatCannotHoldALockIsSaid) {
    const QString dir = folder.path();
    releaseProgramFolder();
    lvtest::letOthersRead(dir);
    const std::optional<QByteArray> got = lvtest::runAsNobody([&] {
        const bool claimed = claimProgramFolder(dir);
        QStringList out{claimed ? QStringLiteral("goes on") : QStringLiteral("ends")};
        for (const auto& b : dialogs.boxes)
            out << QString::number(b.icon()) << b.text;
        return out.join(u'|').toUtf8();
    });
    if (!got)
        GTEST_SKIP() << "no user to drop to";
    const QStringList said = QString::fromUtf8(*got).split(u'|');
    ASSERT_EQ(said.size(), 3) << got->toStdString();
    EXPECT_EQ(said[0], QStringLiteral("goes on"));
    EXPECT_EQ(said[1].toInt(), rt::vbExclamation);
    EXPECT_TRUE(said[2].startsWith(QStringLiteral("無法在程式資料夾 ") + QDir::toNativeSeparators(dir)))
        << said[2].toStdString();
    EXPECT_TRUE(said[2].contains(QString::fromLatin1(kLockFileName)));
    EXPECT_FALSE(folder.exists(QString::fromLatin1(kLockFileName)));
}
