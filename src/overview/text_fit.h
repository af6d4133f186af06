#pragma once
// Texts sized to the controls that show them, where a window keeps the
// places and sizes it was drawn with.
#include <QString>

class QWidget;

// Makes the control's font smaller, in half points and not below 6 points,
// until `widest` with `margin` pixels beside it fits the control's width.
void fitFont(QWidget* w, const QString& widest, int margin);
