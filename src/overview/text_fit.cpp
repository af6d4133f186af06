/*
 * Shrinks a widget's font in half-point steps, measuring the text with QFontMetrics, until it
 * fits.
 */
#include "overview/text_fit.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

void fitFont(QWidget* w, const QString& widest, int margin) {
    QFont f = w->font();
    while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(widest) + margin > w->width())
        f.setPointSizeF(f.pointSizeF() - 0.5);
    w->setFont(f);
}
