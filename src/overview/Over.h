#pragma once
// The quote table over a range of trading days.
#include <QWidget>

class Over : public QWidget {
public:
    explicit Over(QWidget* parent = nullptr);
};

// The window, created on first use; shown modeless.
Over& quoteTableWindow();
