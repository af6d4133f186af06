#pragma once
// A test binary started once more as a program of its own, for what needs a
// whole process (a program's start and end): "--second-program NAME ARGS"
// runs the program a test file registered under NAME in place of the tests.
#include <QStringList>

namespace lvtest {

// A second program's entry: argv[0] is its name, then its arguments.
using SecondProgram = int (*)(int argc, char** argv);

// Registers `main` under `name`, for a static initializer of the test file
// that starts it; returns true.
bool addSecondProgram(const char* name, SecondProgram main);

// The child's side, called by the test entry with what follows
// "--second-program"; -1 when no program has that name.
int runSecondProgram(int argc, char** argv);

// The path and the arguments that start the program `name` from this binary.
QString secondProgramPath();
QStringList secondProgramArguments(const char* name, const QStringList& args = {});

} // namespace lvtest
