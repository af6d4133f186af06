#pragma once
// The account book: trade records, bank ledger and holdings of each securities account.
#include <QWidget>

class Form3 : public QWidget {
public:
    explicit Form3(QWidget* parent = nullptr);
};

// The window, created on first use; shown modeless.
Form3& accountBookWindow();
