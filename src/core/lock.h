#pragma once
// One program per program folder. Two programs writing one store spoil it
// (the stock list, the bar rings) and one's start-up would delete the
// other's temporaries, so the program holds a lock file in its folder while
// it runs.
//
// The lock file names its holder in five lines (process id, program, host
// name, machine id, boot id; files of older versions may hold only the
// first three), and the holder keeps an flock on it for as long as it runs:
// the lock goes with the process. Whether a lock is live is told by that
// flock, whose holder may be on this machine or, on a shared disk, another;
// whose it is by the machine id, or, where the file or this machine has
// none, by a host name that is not empty. A lock that no process holds is
// taken over without a word when it is this machine's (a crash, a kill) or
// names nobody (empty: killed between making and writing it; or garbage);
// any other is left to the user, named with its machine and file.
//
// A lock file only ever appears whole (written beside it and linked into
// place), and a takeover replaces the very file it examined, under that
// file's flock: of several programs taking over one stale lock at once,
// exactly one holds the folder.
#include <QString>

inline constexpr const char* kLockFileName = "lunvara.lock";

enum class FolderLock {
    Held,         // this process holds the folder
    InUse,        // a running program holds it
    OtherMachine, // the lock is another machine's, or cannot be told to be
                  // this one's, and nothing here shows it live: whether that
                  // program still runs is the user's to say
                  // (takeOverProgramFolder)
    Unlockable    // no lock file can be made (a read-only folder): nothing to guard
};

// Takes the lock of `folder` for the rest of the process (or until
// releaseProgramFolder). Taking the folder already held again is Held.
FolderLock lockProgramFolder(const QString& folder);
void releaseProgramFolder();

// The lock file of a folder.
QString lockFilePath(const QString& folder);
// The machine that wrote the folder's lock, as the user knows it: its host
// name, with its machine id when the file has one ("pc-1（機器識別碼
// 3d1219c7c4c5…）"); "不明" for a name the file leaves empty; empty when the
// lock cannot be read.
QString lockFileMachine(const QString& folder);
// This machine, said the same way.
QString machineHere();

// Replaces the lock that lockProgramFolder last found another machine's,
// when it is still that very file, and takes the folder: Held, or InUse when
// the lock is held after all or was replaced meanwhile.
FolderLock takeOverProgramFolder(const QString& folder);

// Whether this process holds the lock of `folder`: only then may it clean
// up what interrupted writes left there.
bool holdsProgramFolder(const QString& folder);
