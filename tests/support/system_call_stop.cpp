/*
 * Builds a classic BPF seccomp filter from the listed call numbers and installs it on the calling
 * process.
 */
#include "support/system_call_stop.h"

#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

namespace lvtest {

bool stopSystemCalls(const std::vector<long>& calls, int error, int onlyFd) {
    const unsigned action = error == 0 ? SECCOMP_RET_KILL_PROCESS : (SECCOMP_RET_ERRNO | unsigned(error));
    std::vector<sock_filter> prog;
    prog.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    // On x86-64 the next instruction, which allows every call, is skipped; on any other
    // architecture it is reached.
    prog.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
    prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    prog.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    const size_t k = calls.size();
    for (size_t i = 0; i < k; ++i)
        prog.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(calls[i]), static_cast<unsigned char>(k - i), 0));
    prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    if (onlyFd >= 0) {
        prog.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
        // A matching descriptor falls through to the action; any other skips it and reaches the
        // final allow.
        prog.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, unsigned(onlyFd), 0, 1));
    }
    prog.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    prog.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog fprog{static_cast<unsigned short>(prog.size()), prog.data()};
    // No-new-privileges must be set first, because without it an unprivileged process may not
    // install a filter.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
}

} // namespace lvtest
