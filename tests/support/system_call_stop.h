#pragma once
// A failing disk, a full one or a crash at a chosen system call, for a child
// process (lvtest::runInChild): the filter stays for the rest of the
// process's life.
#include <vector>

namespace lvtest {

// From now on, in this process only, each of `calls` (SYS_... numbers)
// fails with `error` (EIO, ENOSPC, ...), or with an error of 0 kills the
// process there. With `onlyFd` of 0 or more only the calls whose first
// argument is that descriptor are stopped. False when the filter cannot be
// installed; on machines other than x86-64 it stops nothing.
bool stopSystemCalls(const std::vector<long>& calls, int error, int onlyFd = -1);

} // namespace lvtest
