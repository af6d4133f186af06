/*
 * The chip-data window, titled when built and kept as one shared instance.
 */
#include "datafeed/frmDataGrp.h"

#include "runtime/ui/single_window.h"

frmDataGrp::frmDataGrp(QWidget* parent) : QWidget(parent) { setWindowTitle(QStringLiteral("資券法人")); }

frmDataGrp& chipDataWindow() { return rt::singleWindow<frmDataGrp>(); }
