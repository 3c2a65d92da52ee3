// The whole program, from the command tail to the exit code, on the installed platform.
#pragma once

#include <string_view>

namespace wirefox {

// Runs the door and returns the program's exit code. Every way out of the door arrives here as
// pc::ProgramExit; an unexpected error is reported on standard error and gives exit code 2.
int RunProgram(std::string_view commandTail);

}  // namespace wirefox
