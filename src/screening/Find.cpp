#include "screening/Find.h"

#include <QPointer>

Find::Find(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("條件選股 (Find60.ini)")); }

Find& screeningWindow() {
    static QPointer<Find> window;
    if (!window)
        window = new Find;
    return *window;
}
