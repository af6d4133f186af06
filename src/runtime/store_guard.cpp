/*
 * A single process-wide flag and holder name: a guard made while the flag is free takes it, and
 * only that guard's destructor frees it.
 */
#include "runtime/store_guard.h"

namespace rt {

namespace {
QString gHolder;
bool gHeld = false;
} // namespace

StoreWriteGuard::StoreWriteGuard(const QString& what) {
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
