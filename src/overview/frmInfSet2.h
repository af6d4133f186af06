#pragma once
// The alert-list window "警示股". Creating it runs the alert check
// (WarningCheck), whose number of hits its label lblWarn shows.
#include <QLabel>
#include <QWidget>

class frmInfSet2 : public QWidget {
public:
    explicit frmInfSet2(QWidget* parent = nullptr);
    ~frmInfSet2() override;

    // The number of alert stocks that hit one of their levels at the last
    // check, as decimal text.
    QLabel* lblWarn = nullptr;

    // Checks every alert stock against its newest daily bar and sets lblWarn.
    void WarningCheck();
};

// The alert list (created, and so checked, on first use).
frmInfSet2& alertListWindow();
bool alertListExists();
// Closes (unloads) the alert list when it exists.
void closeAlertList();
// After a daily update the alert list is checked and shown as WARN says:
// 0 always shown, 1 shown only when a stock hit a level, 2 never checked.
void showAlertListAfterUpdate();
// Makes the alert check follow every daily update (done once at start-up).
void connectAlertCheck();
