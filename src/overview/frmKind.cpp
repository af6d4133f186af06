/*
 * Sets the sector-comparison window's title and hands out its single shared instance.
 */
#include "overview/frmKind.h"

#include "runtime/ui/single_window.h"

frmKind::frmKind(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("類股比較")); }

frmKind& sectorComparisonWindow() { return rt::singleWindow<frmKind>(); }
