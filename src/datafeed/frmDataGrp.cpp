#include "datafeed/frmDataGrp.h"

#include <QPointer>

frmDataGrp::frmDataGrp(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("資券法人")); }

frmDataGrp& chipDataWindow() {
    static QPointer<frmDataGrp> window;
    if (!window)
        window = new frmDataGrp;
    return *window;
}
