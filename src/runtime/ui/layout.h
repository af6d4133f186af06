#pragma once
// Laying out controls in twips, the unit the window sizes are given in.
#include "runtime/ui/graphics.h"

#include <QRect>
#include <QString>
#include <QWidget>

namespace rt {

// A twips rectangle in pixels of the screen.
inline QRect twipsRect(double x, double y, double width, double height) {
    return QRect(toPixels(x), toPixels(y), toPixels(width), toPixels(height));
}
inline QRect twipsRect(const QRect& twips) { return twipsRect(twips.x(), twips.y(), twips.width(), twips.height()); }

// Places a control at a twips rectangle of its parent.
template <class W> W* place(W* w, double x, double y, double width, double height) {
    w->setGeometry(twipsRect(x, y, width, height));
    return w;
}
// Names a control (its objectName) and places it.
template <class W> W* place(W* w, const char* name, double x, double y, double width, double height) {
    w->setObjectName(QString::fromLatin1(name));
    return place(w, x, y, width, height);
}

} // namespace rt
