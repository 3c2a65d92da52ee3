// The whole program, from the command line to the exit code, on the installed platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wirefox {

struct ProgramOptions;

// Runs the door and returns the program's exit code. Every way out of the door arrives here as
// pc::ProgramExit; an unexpected error is reported on standard error and gives exit code 2.
int RunProgram(const ProgramOptions& options);

// The same with no options: the whole command tail names the configuration file.
int RunProgram(std::string_view commandTail);

// The program as `main` runs it, from the arguments after the program's name: --help and
// --version write to `standardOutput` and give 0; a command line that cannot be read is reported
// on standard error with the usage and gives exit code 2 (pc::kExitUsage).
int RunProgramWithArguments(const std::vector<std::string>& arguments, std::string& standardOutput);

}  // namespace wirefox
