/*
 * Keeps one alert-list window, created on demand by alertListWindow and remembered in gInstance,
 * which the destructor and closeAlertList clear. After each daily update, the WARN setting in
 * gWarn decides whether that window is shown, closed or left alone.
 */
#include "overview/frmInfSet2.h"
#include "core/events.h"
#include "core/globals.h"
#include "runtime/number.h"

namespace {
frmInfSet2* gInstance = nullptr;
} // namespace

frmInfSet2::frmInfSet2(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("警示股"));
    lblWarn = new QLabel(QStringLiteral("0"), this);
    lblWarn->hide();
    WarningCheck();
}

frmInfSet2::~frmInfSet2() {
    if (gInstance == this)
        gInstance = nullptr;
}

// The alert list itself comes with its own window; until then no stock is
// on it and nothing is hit.
void frmInfSet2::WarningCheck() { lblWarn->setText(QStringLiteral("0")); }

frmInfSet2& alertListWindow() {
    if (!gInstance)
        gInstance = new frmInfSet2;
    return *gInstance;
}

bool alertListExists() { return gInstance != nullptr; }

void closeAlertList() {
    if (gInstance) {
        frmInfSet2* w = gInstance;
        // gInstance is cleared before close(), so a close that deletes the window
        // (WA_DeleteOnClose) finds it empty and no later call reaches a freed window.
        gInstance = nullptr;
        w->close();
    }
}

void showAlertListAfterUpdate() {
    // WARN of 2 or more means no window is created or shown.
    if (gWarn >= 2)
        return;
    if (gWarn == 1) {
        frmInfSet2& w = alertListWindow();
        if (rt::Val(w.lblWarn->text()) > 0)
            w.show();
        else
            closeAlertList();
        return;
    }
    alertListWindow().show();
}

void connectAlertCheck() {
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    QObject::connect(&appEvents(), &AppEvents::dailyUpdateFinished, &appEvents(), &showAlertListAfterUpdate);
}
