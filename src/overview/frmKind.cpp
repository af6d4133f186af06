#include "overview/frmKind.h"

#include <QPointer>

frmKind::frmKind(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("類股比較")); }

frmKind& sectorComparisonWindow() {
    static QPointer<frmKind> window;
    if (!window)
        window = new frmKind;
    return *window;
}
