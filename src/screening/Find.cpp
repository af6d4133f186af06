/*
 * Defines the screening window and hands out its one shared instance through singleWindow.
 */
#include "screening/Find.h"

#include "runtime/ui/single_window.h"

Find::Find(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("條件選股 (Find60.ini)")); }

Find& screeningWindow() { return rt::singleWindow<Find>(); }
