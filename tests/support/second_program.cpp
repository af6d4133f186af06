/*
 * Keeps a registry from names to entry functions, filled by static initializers, and runs the
 * entry named by argv[0] when the binary is started with the arguments that secondProgramArguments
 * builds.
 */
#include "support/second_program.h"

#include <QFile>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace lvtest {

namespace {
std::map<std::string, SecondProgram>& programs() {
    // A function-local static, so registrations from other files' static initializers find it
    // constructed whatever their order.
    static std::map<std::string, SecondProgram> all;
    return all;
}
} // namespace

bool addSecondProgram(const char* name, SecondProgram main) {
    programs()[name] = main;
    return true;
}

int runSecondProgram(int argc, char** argv) {
    const auto it = argc > 0 ? programs().find(argv[0]) : programs().end();
    if (it == programs().end()) {
        std::fprintf(stderr, "no second program named %s\n", argc > 0 ? argv[0] : "(none)");
        return -1;
    }
    return it->second(argc, argv);
}

// The running binary's own path, read through the /proc link.
QString secondProgramPath() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

QStringList secondProgramArguments(const char* name, const QStringList& args) {
    return QStringList{QStringLiteral("--second-program"), QString::fromLatin1(name)} + args;
}

} // namespace lvtest
