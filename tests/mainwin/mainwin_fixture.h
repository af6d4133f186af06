#pragma once
// A main window over a temporary program folder, with the browser, the
// shell, the boxes and the chart window replaced by recorders.
#include "core/globals.h"
#include "mainwin/Form1.h"
#include "mainwin/browser.h"
#include "mainwin/chart_link.h"
#include "runtime/dialogs.h"
#include "runtime/server_settings.h"
#include "runtime/ui/shell.h"
#include "support/store.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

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
        qputenv("LUNVARA_HOME", folder.path().toLocal8Bit());
        folder.writeStockList({{"0000", "加權指"}, {"00001", "櫃買指"}, {"0050", "台灣50"}, {"1101", "台泥"},
                               {"2303", "聯電"}, {"2330", "台積電"}});
        setBrowserFactory([this](QWidget* parent) {
            browser = new RecordingBrowser(parent);
            return browser;
        });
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
    Form1& start(const QString& commandLine = QString()) {
        win = std::make_unique<Form1>();
        win->startUp(commandLine);
        pointHostsAtTestSites();
        return *win;
    }

    // Picks entry k of the stock box as the user does.
    void pick(int k) { win->Combo1->setCurrentIndex(k); }
    void enter(const QString& text) { win->enterStock(text); }

    TempProgramFolder folder;
    rt::ScriptedDialogs dialogs;
    rt::RecordingShell shell;
    RecordingBrowser* browser = nullptr;
    QStringList chart;
    ChartLink saved;
    std::unique_ptr<Form1> win;
};
