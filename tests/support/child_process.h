#pragma once
// Part of a test run in a forked child process, for what must not touch the
// test process itself (a system-call filter, another user's identity, a
// crash): the child sends its answer back through a pipe.
#include <QByteArray>
#include <functional>

namespace lvtest {

struct ChildRun {
    bool started = false; // false: no pipe or no child could be made
    QByteArray answer;    // all the child sent
    int status = 0;       // how it ended, as waitpid tells it
};

// Runs `work` in a child process and sends back what it returns; the child
// then exits with 0, unless `work` ended it first (an exit of its own, a
// signal: the answer is then empty). The child's ends of the pipe are the
// only descriptors it gains, and the read end is closed before `work` runs.
ChildRun runInChild(const std::function<QByteArray()>& work);

} // namespace lvtest
