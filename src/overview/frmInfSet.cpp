#include "overview/frmInfSet.h"

#include <QPointer>

frmInfSet::frmInfSet(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("自選股設定")); }

frmInfSet& watchGroupWindow() {
    static QPointer<frmInfSet> window;
    if (!window)
        window = new frmInfSet;
    return *window;
}
