/*
 * Sets the watch-group window's title and hands out its single shared instance.
 */
#include "overview/frmInfSet.h"

#include "runtime/ui/single_window.h"

frmInfSet::frmInfSet(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("自選股設定")); }

frmInfSet& watchGroupWindow() { return rt::singleWindow<frmInfSet>(); }
