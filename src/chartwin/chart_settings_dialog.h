#pragma once
// The chart and indicator settings dialog.
#include <QWidget>

class ChartSettingsDialog : public QWidget {
public:
    explicit ChartSettingsDialog(QWidget* parent = nullptr);
};

// The dialog, created on first use; shown modeless.
ChartSettingsDialog& chartSettingsDialog();
