#pragma once
// The sector comparison: the listed market and its sector indexes over the newest trading days.
#include <QWidget>

class frmKind : public QWidget {
public:
    explicit frmKind(QWidget* parent = nullptr);
};

// The window, created on first use; shown modeless.
frmKind& sectorComparisonWindow();
