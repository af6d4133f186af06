/*
 * A titled, otherwise empty quote-table window, kept as one shared instance.
 */
#include "overview/Over.h"

#include "runtime/ui/single_window.h"

Over::Over(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("行情表")); }

Over& quoteTableWindow() { return rt::singleWindow<Over>(); }
