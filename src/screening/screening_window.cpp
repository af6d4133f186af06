#include "screening/screening_window.h"

#include "runtime/ui/single_window.h"

ScreeningWindow::ScreeningWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Find"));
    setWindowTitle(QStringLiteral("條件選股 (Find60.ini)"));
}

ScreeningWindow& screeningWindow() { return rt::singleWindow<ScreeningWindow>(); }
