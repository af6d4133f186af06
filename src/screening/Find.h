#pragma once
// The condition-screening window.
#include <QWidget>

class Find : public QWidget {
public:
    explicit Find(QWidget* parent = nullptr);
};

// The window, created on first use; shown modeless.
Find& screeningWindow();
