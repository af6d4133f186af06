#pragma once
// One program per program folder. Two programs writing one store spoil it
// (the stock list, the bar rings) and one's start-up would delete the
// other's temporaries, so the program holds a lock file in its folder while
// it runs. The lock goes with the process: it is released at exit, and a
// lock left by a process that no longer runs (a crash, a kill) is taken over.
#include <QString>

inline constexpr const char* kLockFileName = "lunvara.lock";

enum class FolderLock {
    Held,      // this process holds the folder
    InUse,     // another running program holds it
    Unlockable // no lock file can be made (a read-only folder): nothing to guard
};

// Takes the lock of `folder` for the rest of the process (or until
// releaseProgramFolder). Taking the folder already held again is Held.
FolderLock lockProgramFolder(const QString& folder);
void releaseProgramFolder();

// Whether this process holds the lock of `folder`: only then may it clean
// up what interrupted writes left there.
bool holdsProgramFolder(const QString& folder);
