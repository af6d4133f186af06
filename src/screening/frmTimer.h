#pragma once
// The dollar-cost-averaging back-test window.
#include <QWidget>

class frmTimer : public QWidget {
public:
    explicit frmTimer(QWidget* parent = nullptr);
};

// The window, created on first use; shown modeless.
frmTimer& backTestWindow();
