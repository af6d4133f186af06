#include "overview/Over.h"

#include <QPointer>

Over::Over(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("行情表")); }

Over& quoteTableWindow() {
    static QPointer<Over> window;
    if (!window)
        window = new Over;
    return *window;
}
