// The account book's windows on a small and a large screen, on a light and a
// dark desktop scheme. The screen of a test program is fixed when it starts,
// so each screen runs the check in a child copy of this program.
#include "accounts/account.h"
#include "accounts/account_book_window.h"
#include "accounts/bank_ledger_window.h"
#include "accounts/holdings_window.h"
#include "core/stocklist.h"
#include "runtime/dates.h"
#include "runtime/dialogs.h"
#include "support/application.h"
#include "support/store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The parent passes the expected screen size and the scheme to each child through these
// environment variables.
const char* const kScreenVar = "LV_ACCOUNT_LAYOUT_SCREEN";
const char* const kSchemeVar = "LV_ACCOUNT_LAYOUT_SCHEME";

// Names a control for failure messages: its object name or class, plus any label or button text.
QString where(const QWidget* w) {
    QString s = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (auto* l = qobject_cast<const QLabel*>(w))
        s += " \"" + l->text() + '"';
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        s += " \"" + b->text() + '"';
    return s;
}

// Every shown control lies inside its window with its text whole, and the
// window lies inside the screen.
void checkFits(QWidget& window) {
    SCOPED_TRACE(window.objectName().toStdString());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    const QRect inside(QPoint(0, 0), window.size());
    for (QWidget* c : window.findChildren<QWidget*>()) {
        // Hidden controls, separate windows and zero-size widgets are skipped, since none of them
        // takes space in this window.
        if (!c->isVisibleTo(&window) || c->isWindow() || c->size().isEmpty())
            continue;
        const QString name = where(c);
        const QRect at(c->mapTo(&window, QPoint(0, 0)), c->size());
        EXPECT_TRUE(inside.contains(at)) << name.toStdString() << " at " << at.x() << "," << at.y() << " "
                                         << at.width() << "x" << at.height();
        const QFontMetrics fm = c->fontMetrics();
        if (auto* e = qobject_cast<QLineEdit*>(c)) {
            EXPECT_GE(e->height(), e->sizeHint().height()) << name.toStdString();
            // The frame and the box's own margins take about 8 pixels.
            EXPECT_LE(fm.horizontalAdvance(e->text()), e->width() - 8) << name.toStdString() << " " << e->text().toStdString();
        } else if (auto* l = qobject_cast<QLabel*>(c); l && !l->wordWrap() && !l->text().contains('\n')) {
            EXPECT_LE(fm.horizontalAdvance(l->text()), l->contentsRect().width()) << name.toStdString();
            EXPECT_GE(l->height(), fm.height()) << name.toStdString();
        } else if (auto* b = qobject_cast<QAbstractButton*>(c); b && !b->text().isEmpty()) {
            // The 4 pixels leave room for the button's own frame.
            EXPECT_LE(fm.horizontalAdvance(b->text()), b->width() - 4) << name.toStdString();
            EXPECT_GE(b->height(), fm.height()) << name.toStdString();
        }
    }
}

// The darkest and the lightest pixel of a box differ enough to read.
void checkReadable(QLineEdit* box) {
    const QImage img = box->grab().toImage();
    int lo = 255, hi = 0;
    // A 3-pixel border is left out so that the frame does not count as text contrast.
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x) {
            const int g = qGray(img.pixel(x, y));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
    EXPECT_GE(hi - lo, 100) << box->objectName().toStdString() << " " << box->text().toStdString();
}

// Sets a dark palette on the whole application, so every window created afterwards is drawn with
// light text on dark fills.
void setDarkScheme() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 45));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(60, 60, 60));
    p.setColor(QPalette::ButtonText, Qt::white);
    QApplication::setPalette(p);
}

TEST(AccountLayout, WindowsFitSmallAndLargeScreensOnBothSchemes) {
    lvtest::ensureApplication();
    struct Case {
        int width, height;
        const char* scheme;
    };
    const Case cases[] = {{1366, 768, "light"}, {1366, 768, "dark"}, {1920, 1080, "light"}, {1920, 1080, "dark"}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString screen = QString("%1x%2").arg(c.width).arg(c.height);
        SCOPED_TRACE((screen + " " + c.scheme).toStdString());
        const QString config = dir.filePath(screen + ".json");
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The offscreen platform reads this file as one screen of the given size at 96 dpi and a
        // pixel ratio of 1.
        f.write(QString(R"({"screens":[{"name":"S","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96,)"
                        R"("logicalBaseDpi":96,"dpr":1}]})")
                    .arg(c.width)
                    .arg(c.height)
                    .toUtf8());
        f.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
        env.insert(kScreenVar, screen);
        env.insert(kSchemeVar, c.scheme);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The child reruns this same program, filtered to the one test below, under the configured
        // screen and scheme.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AccountLayout.OnThisScreen"});
        // Waits at most two minutes for the child.
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // A skipped or unmatched test still exits with 0. The passed count therefore shows the
        // check really ran.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    }
}

TEST(AccountLayout, OnThisScreen) {
    // In the parent run the variable is unset, so this test only runs inside a child.
    if (!qEnvironmentVariableIsSet(kScreenVar))
        GTEST_SKIP() << "runs in a child program with its own screen";
    lvtest::ensureApplication();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Confirms the platform took the configured screen before any window is measured.
    ASSERT_EQ(QString("%1x%2").arg(screen.width()).arg(screen.height()), qEnvironmentVariable(kScreenVar));
    if (qEnvironmentVariable(kSchemeVar) == "dark")
        setDarkScheme();
    TempProgramFolder folder;
    rt::FixedToday today{QDate(2014, 12, 10)};
    rt::ScriptedDialogs boxes;
    folder.writeStockList({{"2330", "台積電"}});
    LoadStockList();
    acc::createAccount("長期投資帳戶", acc::settingsRow("長期投資帳戶", {"1.425", "3", "2.5", "1", "0.8"}));
    acc::writeDefaultAccount("長期投資帳戶");
    {
        auto a = acc::Account::open("長期投資帳戶");
        // The large deposit keeps the large trade below from overdrawing the account. The account
        // object is released at the end of the block, before the window opens the account.
        a->addBankRow(acc::BankAction::Deposit, {2014, 11, 28}, 1000000000);
    }

    AccountBookWindow w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(w.account());
    auto* help = w.findChild<QPlainTextEdit*>("helpBox");
    // Each help text shows whole, the type list among them.
    for (int k = 0; k <= 5; ++k) {
        auto* box = w.findChild<QLineEdit*>(QString("entryBox%1").arg(k));
        box->show(); // the ratio box too, as for a margin trade
        box->setFocus();
        QApplication::processEvents();
        // A scroll maximum of 0 means the whole help text shows without scrolling.
        EXPECT_EQ(help->verticalScrollBar()->maximum(), 0) << "help " << k;
        if (k == 2) {
            EXPECT_TRUE(help->toPlainText().endsWith("8. 無償配股"));
        }
    }
    // A large trade typed in full: every box shows its text whole.
    const std::pair<int, const char*> typed[] = {{0, "1031201"}, {1, "2330"}, {2, "3"}, {3, "10"}, {4, "1234.5"},
                                                 {5, "6"}};
    for (const auto& [k, text] : typed) {
        auto* box = w.findChild<QLineEdit*>(QString("entryBox%1").arg(k));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The large trade is 10 lots at 1234.5, an amount of 12,345,000. Its fee is 17591.625, rounded
    // to 17592, giving a net of 12,362,592 paid. This checks that the typed values all took effect
    // before the boxes are measured.
    ASSERT_EQ(w.findChild<QLineEdit*>("entryBox8")->text(), "-12,362,592");
    for (int k = 6; k <= 8; ++k)
        checkReadable(w.findChild<QLineEdit*>(QString("entryBox%1").arg(k)));
    checkFits(w);

    w.showBankLedger();
    checkFits(bankLedgerWindow());
    w.showHoldings();
    checkFits(holdingsWindow());
    bankLedgerWindow().close();
    holdingsWindow().close();
}

} // namespace
