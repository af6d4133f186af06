#pragma once
// The margin and institutional data window: downloads the chip-data reports and merges them into the daily bars.
#include <QWidget>

class frmDataGrp : public QWidget {
public:
    explicit frmDataGrp(QWidget* parent = nullptr);
};

// The window, created on first use; shown modeless.
frmDataGrp& chipDataWindow();
