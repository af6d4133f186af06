/*
 * Sets up tests that drive the main window. SetUp points LUNVARA_HOME at a temporary folder
 * holding six stocks, and installs a browser factory that keeps the browser it makes. It also
 * swaps the chart link's two callbacks for ones that append to chart. TearDown undoes all three
 * changes. Tests call start() to build and start a window, then reach its controls through the
 * lookups by object name and choose stocks with pick or enter.
 */
#pragma once
// A main window over a temporary program folder, with the browser, the
// shell, the boxes and the chart window replaced by recorders.
#include "core/globals.h"
#include "mainwin/main_window.h"
#include "mainwin/browser.h"
#include "mainwin/chart_link.h"
#include "runtime/dialogs.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"
#include "support/store.h"
#include "support/application.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// The main window's controls, found by their form names.
inline QComboBox* stockBox(const QWidget& w) { return w.findChild<QComboBox*>(QStringLiteral("Combo1")); }
inline QFrame* linkToolbar(const QWidget& w) { return w.findChild<QFrame*>(QStringLiteral("Frame2")); }
inline QGroupBox* browserFrame(const QWidget& w) { return w.findChild<QGroupBox*>(QStringLiteral("Frame1")); }
inline QWidget* webView(const QWidget& w) { return w.findChild<QWidget*>(QStringLiteral("WebBrowser1")); }
inline QListWidget* watchListChooser(const QWidget& w) { return w.findChild<QListWidget*>(QStringLiteral("File1")); }
// Builds the object name as "<name>_<i>", so ("cmdInf", 3) looks for "cmdInf_3". A missing control
// fails the test without stopping it, logs the name and index, and returns null, so callers must
// still check the result.
template <class T> T* numbered(const QWidget& w, const char* name, int i) {
    T* c = w.findChild<T*>(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
    EXPECT_NE(c, nullptr) << name << i;
    return c;
}
inline QPushButton* linkButton(const QWidget& w, int i) { return numbered<QPushButton>(w, "cmdInf", i); }
inline QPushButton* userButton(const QWidget& w, int i) { return numbered<QPushButton>(w, "cmdMyWeb", i); }
inline QPushButton* watchListButton(const QWidget& w, int i) { return numbered<QPushButton>(w, "cmdME", i); }
inline QAction* linkMenuItem(const QWidget& w, int i) { return numbered<QAction>(w, "m5NetWeb", i); }
inline QAction* browserMenuItem(const QWidget& w, int i) { return numbered<QAction>(w, "m8LR", i); }

// Every site address points at a host named after its setting.
inline void pointHostsAtTestSites() {
    for (const char* k : {"HOST_INTRADAY", "HOST_BROKER", "HOST_PORTAL", "HOST_FINANCE", "HOST_NVESTO", "HOST_QUOTES",
                          "HOST_CHIPS", "HOST_CHARTSTUDY", "HOST_MONEYDJ", "HOST_AFTERMARKET", "HOST_CMONEY",
                          "HOST_YUANTA", "HOST_FUNDDJ", "HOST_CYCLE", "HOST_BANK", "WEBHOST", "HOST_WARRANT",
                          "HOST_EXPERT"}) {
        const QString key = QString::fromLatin1(k);
        rt::setServerSetting(key, QStringLiteral("https://") + key.toLower().replace(u'_', u'-') + QStringLiteral(".test"));
    }
    for (const char* k : {"LINK25", "LINK26", "LINK40", "LINK41", "MARKET_TSE", "MARKET_OTC", "MAKERHOME"})
        rt::setServerSetting(QString::fromLatin1(k), QStringLiteral("https://") +
                                                         QString::fromLatin1(k).toLower().replace(u'_', u'-') +
                                                         QStringLiteral(".test/"));
    rt::setServerSetting(QStringLiteral("FEEDBACK"), QStringLiteral("maker@example.test"));
    rt::setServerSetting(QStringLiteral("BROWSER"), QString());
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        qputenv("LUNVARA_HOME", folder.path().toLocal8Bit());
        folder.writeStockList({{"0000", "加權指"}, {"00001", "櫃買指"}, {"0050", "台灣50"}, {"1101", "台泥"},
                               {"2303", "聯電"}, {"2330", "台積電"}});
        // The factory stores a raw pointer to each browser it creates, so browser holds the most
        // recent one and stays null until start() builds a window.
        setBrowserFactory([this](QWidget* parent) {
            browser = new RecordingBrowser(parent);
            return browser;
        });
        // The whole chart link is copied before its callbacks are replaced so TearDown can restore
        // it. The recorder appends "list" when the stock list is opened, and the item text
        // otherwise.
        saved = chartLink();
        chartLink().openOnStockList = [this] { chart << QStringLiteral("list"); };
        chartLink().openOnItem = [this](const QString& item) { chart << item; };
    }
    void TearDown() override {
        chartLink() = saved;
        setBrowserFactory(nullptr);
        qunsetenv("LUNVARA_HOME");
    }

    // Starts the main window as the program does, then points the hosts
    // at the test sites (start-up reads "Server.ini" afresh).
    MainWindow& start(const QString& commandLine = QString()) {
        // Calling start() twice in one test replaces win, and the unique_ptr destroys the earlier
        // window.
        win = std::make_unique<MainWindow>();
        win->startUp(commandLine);
        pointHostsAtTestSites();
        return *win;
    }

    // Picks entry k of the stock box as the user does.
    void pick(int k) { stockBox(*win)->setCurrentIndex(k); }
    void enter(const QString& text) { win->enterStock(text); }

    TempProgramFolder folder;
    rt::ScriptedDialogs dialogs;
    rt::RecordingShell shell;
    RecordingBrowser* browser = nullptr;
    QStringList chart;
    ChartLink saved;
    // Declared last, win is destroyed first, before the recorders, the saved chart link and the
    // temporary folder it was built over.
    std::unique_ptr<MainWindow> win;
};
