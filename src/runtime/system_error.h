#pragma once
// Failures of system calls, their cause in words.
#include <QString>

namespace rt {

// The failure of a system call on `path` that set errno `e`, its cause in
// words and the file named ("磁碟空間不足：<path>", "沒有使用權限：<path>"):
// for the program's own file calls and for a library that hands on the
// system's errno.
[[noreturn]] void raiseErrno(int e, const QString& path);

} // namespace rt
