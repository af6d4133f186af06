#pragma once
// The condition-screening window.
#include <QWidget>

class ScreeningWindow : public QWidget {
public:
    explicit ScreeningWindow(QWidget* parent = nullptr);
};

// The window, created on first use; shown modeless.
ScreeningWindow& screeningWindow();
