// The command line of postrix-cli: options, the command's name and arguments, help, and dispatch.
#pragma once

#include <iosfwd>

namespace postrix {

// Runs one command line and gives the exit code (see ExitCode). `argc` and `argv` are main's own.
int RunCli(int& argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace postrix
