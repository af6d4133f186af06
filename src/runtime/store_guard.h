#pragma once
// The program-wide guard of the commands that write the store.
#include <QString>

namespace rt {

// The commands that write the store (conversion, merge, code maintenance,
// wrong-bar removal) hold this guard while they run, so that a handler run
// inside one of their yields cannot start a second writer.
class StoreWriteGuard {
public:
    // Takes the guard when it is free; owns() tells whether it did.
    explicit StoreWriteGuard(const QString& what);
    ~StoreWriteGuard();
    StoreWriteGuard(const StoreWriteGuard&) = delete;
    StoreWriteGuard& operator=(const StoreWriteGuard&) = delete;
    bool owns() const { return owns_; }
    // What holds the guard now (empty when free).
    static QString holder();

private:
    bool owns_ = false;
};

} // namespace rt
