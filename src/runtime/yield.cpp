/*
 * Provides DoEvents and a single process-wide store-write holder. The first live StoreWriteGuard
 * claims it with a description and clears it on destruction.
 */
#include "runtime/yield.h"

#include <QCoreApplication>

namespace rt {

namespace {
QString gHolder;
bool gHeld = false;
} // namespace

void DoEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

StoreWriteGuard::StoreWriteGuard(const QString& what) {
    // A nested guard leaves the current holder unchanged.
    if (!gHeld) {
        gHeld = true;
        gHolder = what;
        owns_ = true;
    }
}

StoreWriteGuard::~StoreWriteGuard() {
    if (owns_) {
        gHeld = false;
        gHolder.clear();
    }
}

QString StoreWriteGuard::holder() { return gHolder; }

} // namespace rt
