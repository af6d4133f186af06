/*
 * Runs the application's pending events, and does nothing before an application exists.
 */
#include "runtime/ui/yield.h"

#include <QCoreApplication>

namespace rt {

void DoEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace rt
