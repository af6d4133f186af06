#pragma once
// The chart and indicator settings dialog.
#include <QWidget>

class Form2Set : public QWidget {
public:
    explicit Form2Set(QWidget* parent = nullptr);
};

// The window, created on first use; shown modeless.
Form2Set& chartSettingsWindow();
