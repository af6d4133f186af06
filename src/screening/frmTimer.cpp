#include "screening/frmTimer.h"

#include <QPointer>

frmTimer::frmTimer(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("定期定額測試")); }

frmTimer& backTestWindow() {
    static QPointer<frmTimer> window;
    if (!window)
        window = new frmTimer;
    return *window;
}
