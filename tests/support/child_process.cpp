/*
 * Runs work in a forked child and collects the bytes it returns through a pipe. The parent reads
 * until the child exits and closes the write end, then stores the wait status. started is set only
 * after that; if the pipe or fork fails, the ChildRun comes back unchanged.
 */
#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

namespace lvtest {

ChildRun runInChild(const std::function<QByteArray()>& work) {
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0)
        return run;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (child == 0) {
        ::close(fds[0]);
        const QByteArray out = work();
        for (qsizetype sent = 0; sent < out.size();) {
            const ssize_t n = ::write(fds[1], out.constData() + sent, size_t(out.size() - sent));
            // A failed or zero-byte write ends the sending, so the parent receives a shorter
            // answer.
            if (n <= 0)
                break;
            sent += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        run.answer.append(buf, n);
    ::close(fds[0]);
    ::waitpid(child, &run.status, 0);
    run.started = true;
    return run;
}

} // namespace lvtest
