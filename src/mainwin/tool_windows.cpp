#include "mainwin/tool_windows.h"
#include "accounts/account_book_window.h"
#include "chartwin/chart_settings_dialog.h"
#include "datafeed/wrong_bars_window.h"
#include "datafeed/chip_data_window.h"
#include "datafeed/daily_data_window.h"
#include "datafeed/code_maintenance_window.h"
#include "mainwin/main_window.h"
#include "overview/quote_table_window.h"
#include "runtime/ui/layout.h"
#include "overview/watch_group_window.h"
#include "overview/alert_list_window.h"
#include "overview/sector_comparison_window.h"
#include "screening/screening_window.h"
#include "screening/dca_backtest_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
void bringUp(QWidget& w) {
    // A window that has not placed itself opens centred over the main
    // window rather than wherever the window system puts it (at (0,0) over
    // the main window's menu and stock box when there is no window manager).
    if (!w.isVisible() && !w.testAttribute(Qt::WA_Moved)) {
        QRect over;
        if (mainWindowExists() && mainWindow().isVisible())
            over = mainWindow().frameGeometry();
        else if (QScreen* scr = QGuiApplication::primaryScreen())
            over = scr->availableGeometry();
        if (over.isValid())
            rt::centreOver(w, over);
    }
    w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    w.show();
    w.raise();
    w.activateWindow();
}

// True the first time it is asked about a window object: its requests are
// connected then. Qt refuses Qt::UniqueConnection for a lambda, so the
// window carries the mark itself (and a window made afresh has none).
bool firstOpening(QObject& w) {
    static const char* const kMark = "lunvaraRequestsConnected";
    if (w.property(kMark).toBool())
        return false;
    w.setProperty(kMark, true);
    return true;
}
} // namespace

void showToolWindow(ToolWindow w) {
    switch (w) {
    case ToolWindow::DataTran:
        // The news page opens in the main window when the download is done.
        QObject::connect(&dailyDataWindow(), &DailyDataWindow::newsPageWanted, &mainWindow(), &MainWindow::showNewsPage,
                         Qt::UniqueConnection);
        showDailyDataWindow();
        return;
    case ToolWindow::DataGrp: bringUp(chipDataWindow()); return;
    case ToolWindow::Over: quoteTableWindow().showMaximized(); bringUp(quoteTableWindow()); return;
    case ToolWindow::Kind: bringUp(sectorComparisonWindow()); return;
    case ToolWindow::InfSet: bringUp(watchGroupWindow()); return;
    case ToolWindow::InfSet2: bringUp(alertListWindow()); return;
    case ToolWindow::Find: {
        // Each opening makes the window afresh; its requests go to the owner.
        ScreeningWindow& w = screeningWindow();
        if (firstOpening(w)) {
            QObject::connect(&w, &ScreeningWindow::watchGroupEditorWanted, &w,
                             [] { showToolWindow(ToolWindow::InfSet); });
            QObject::connect(&w, &ScreeningWindow::chartSettingsWanted, &w,
                             [] { showToolWindow(ToolWindow::Form2Set); });
        }
        bringUp(w);
        return;
    }
    case ToolWindow::Timer: {
        // The back-test's "自選設定" opens the watch-group editor.
        DcaBacktestWindow& w = backTestWindow();
        if (firstOpening(w))
            QObject::connect(&w, &DcaBacktestWindow::watchGroupEditorWanted, &w,
                             [] { showToolWindow(ToolWindow::InfSet); });
        bringUp(w);
        return;
    }
    case ToolWindow::Form3: bringUp(accountBookWindow()); return;
    case ToolWindow::MtnNum: bringUp(codeMaintenanceWindow()); return;
    case ToolWindow::DataErr: bringUp(wrongBarsWindow()); return;
    case ToolWindow::Form2Set: bringUp(chartSettingsDialog()); return;
    }
}
