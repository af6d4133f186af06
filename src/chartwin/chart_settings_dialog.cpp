#include "chartwin/chart_settings_dialog.h"

#include "runtime/ui/single_window.h"

ChartSettingsDialog::ChartSettingsDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2Set"));
    setWindowTitle(QStringLiteral("設定"));
}

ChartSettingsDialog& chartSettingsDialog() { return rt::singleWindow<ChartSettingsDialog>(); }
