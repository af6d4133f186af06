#pragma once
// A chart window on a small temporary store, on a fixed 1920 x 1080 screen
// at 15 twips per pixel, with scripted message boxes.
#include "chartwin/chart_window.h"
#include "chartwin/layout.h"
#include "chart/chart_data.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/stocklist.h"
#include "runtime/dialogs.h"
#include "runtime/ui/graphics.h"
#include "support/store.h"
#include "support/application.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        lvtest::ensureApplication();
        rt::setTwipsPerPixel(15);
        setScreenPixelsForTests(QSize(1920, 1080));
        SetDefaultSettings();
        store.writeStockList({{"0000", "加權指", 0, 0},
                              {"1101", "台泥", 100, 1},
                              {"2330", "台積電", 2593, 1},
                              {"3008", "大立光", 13, 1}});
        LoadStockList();
        gBarsShown = 180;
        gChartType = 0;
        gPanelType = 1;
        gDrawMode = 0;
        w = &chartWindow();
        showOnScreen(QSize(1920, 1080));
    }
    void TearDown() override {
        closeWindow();
        setScreenPixelsForTests(QSize());
        rt::setTwipsPerPixel(0);
    }
    // The window as large as the screen fixed for the test, its pictures
    // laid out for it, as when it opens maximised: the test platform's own
    // screen is smaller, and a maximised window would keep to it.
    void showOnScreen(QSize screen) {
        w->showNormal();
        w->setGeometry(0, 0, screen.width(), screen.height() - 30);
        w->SetPic2();
    }
    static void closeWindow() {
        if (ChartWindow* f = loadedChartWindow())
            f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    rt::ColorRef at(double x, double y) { return rt::fromQColor(w->canvas().pixelAt(x, y)); }

    TempProgramFolder store;
    rt::ScriptedDialogs dialogs;
    ChartWindow* w = nullptr;
};
