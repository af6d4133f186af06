#pragma once
// One program per program folder. Two programs writing one store spoil it
// (the stock list, the bar rings) and one's start-up would delete the
// other's temporaries, so the program holds a lock file in its folder while
// it runs. The lock goes with the process: it is released at exit, and a
// lock left by a process that no longer runs (a crash, a kill) is taken over,
// as is a lock that cannot be read (empty: the program was killed between
// making it and writing it; or garbage).
#include <QString>

inline constexpr const char* kLockFileName = "lunvara.lock";

enum class FolderLock {
    Held,         // this process holds the folder
    InUse,        // another running program on this machine holds it
    OtherMachine, // the lock was written on another machine (a shared or
                  // removable disk): whether that program still runs cannot
                  // be told from here; the user decides (takeOverProgramFolder)
    Unlockable    // no lock file can be made (a read-only folder): nothing to guard
};

// Takes the lock of `folder` for the rest of the process (or until
// releaseProgramFolder). Taking the folder already held again is Held.
FolderLock lockProgramFolder(const QString& folder);
void releaseProgramFolder();

// The lock file of a folder, and the machine that wrote it ("" when it
// cannot be read).
QString lockFilePath(const QString& folder);
QString lockFileMachine(const QString& folder);

// Removes the lock another machine left and takes the folder: Held, or
// InUse when the lock is held after all (a program on this machine).
FolderLock takeOverProgramFolder(const QString& folder);

// Whether this process holds the lock of `folder`: only then may it clean
// up what interrupted writes left there.
bool holdsProgramFolder(const QString& folder);
