#pragma once
// Laying out controls in twips, the unit the window sizes are given in.
#include "runtime/ui/graphics.h"

#include <QRect>
#include <QString>
#include <QWidget>
#include <initializer_list>

class QEvent;
class QKeyEvent;
class QTableView;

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

// The room a window manager's frame (title bar and edges) takes around a
// window, beyond the window's own size. Before a window is first shown its
// frame is not known, so windows that size and place themselves leave this.
inline QSize frameAllowance() { return QSize(16, 40); }

// Gives a top-level window its size in twips, but never larger than the
// screen (room left for the window frame) nor smaller than its controls
// need, and places it a 1/acrossDivisor share of the free width from the
// left and a 1/downDivisor share of the free height down.
void fitToScreen(QWidget& window, double widthTwips, double heightTwips, int acrossDivisor, int downDivisor);

// Places a top-level window centred over `area`, moved in where its frame
// (at least the allowance) would pass the edge of the screen's free area.
void centreOver(QWidget& window, const QRect& area);

// Moves the focus to `to` as Tab does, so that the control shows it has it
// (a button framed): for keys that pass the focus on, such as Enter in a box.
void passFocus(QWidget* to);

// Whether the event starts the user's work in the control it reaches: the
// focus arriving by a click or by the program, or a key typed there. The
// focus passing through with Tab or Shift+Tab, or coming back with its
// window, is none, nor are the keys that only move on or modify (Tab, Esc,
// Shift, Ctrl, Alt). Windows whose boxes stand for a choice (a query's
// custom range, a back-test's single stock) make that choice on it.
bool startsWork(const QEvent& e);

// The tool windows' Esc: closes the window when the key is Esc (a key a
// control of the window did not take). True when it did.
bool closeOnEscape(QWidget& window, const QKeyEvent& key);

// Shows a window maximised, and keeps it so when the toolkit makes its
// native window anew. Until the window manager maximises it, and where none
// runs, it covers the screen's free area with its frame inside it, so that
// its title bar never starts above the screen.
void showMaximizedOnScreen(QWidget& window);

// Widens the grid's columns (all of them when none are named) whose texts,
// heading included, are wider than the column, so that no text is cut; the
// others keep the width the window gave them. Call after the rows are in.
void widenColumnsToText(QTableView* view, std::initializer_list<int> columns = {});

} // namespace rt
