#pragma once
// A second program on a program folder, for the tests of the folder lock:
// the test binary itself, started with "--hold-program-folder <folder>". It
// takes the folder's lock, reports the outcome on its output and keeps the
// lock until its input ends (a normal exit) or it is killed (a crash).
#include <QProcess>
#include <QString>

namespace lvtest {

// The child's side, called by the test entry; returns the exit code.
int holdProgramFolder(const char* folder);

class LockHolder {
public:
    // Starts the child and waits for its report: "held" or "in use".
    explicit LockHolder(const QString& folder);
    ~LockHolder();
    const QString& report() const { return report_; }
    void exitNormally(); // closes its input and waits for its end
    void kill();         // SIGKILL, as a crash

private:
    QProcess child_;
    QString report_;
};

} // namespace lvtest
