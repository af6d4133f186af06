#pragma once
// The watch-group editor: the user's stock groups (".me" files in the Me folder).
#include <QWidget>

class frmInfSet : public QWidget {
public:
    explicit frmInfSet(QWidget* parent = nullptr);
};

// The window, created on first use; shown modeless.
frmInfSet& watchGroupWindow();
