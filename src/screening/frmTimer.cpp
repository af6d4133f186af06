/*
 * Titles the back-test window; backTestWindow returns it through rt::singleWindow.
 */
#include "screening/frmTimer.h"

#include "runtime/ui/single_window.h"

frmTimer::frmTimer(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("定期定額測試")); }

frmTimer& backTestWindow() { return rt::singleWindow<frmTimer>(); }
