#pragma once
// The account book's trade-records window.
#include <QWidget>

class AccountBookWindow : public QWidget {
    Q_OBJECT
public:
    explicit AccountBookWindow(QWidget* parent = nullptr);
};

// The window, created on first use; shown modeless.
AccountBookWindow& accountBookWindow();
