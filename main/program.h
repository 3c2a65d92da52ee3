// The Wirefox game as a program: the door library's start-up (main/run_door.h) with the game's
// name, its ten-item configuration file and the game as the door's body.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wirefox/main/command_line.h"
#include "wirefox/main/door_info.h"

namespace wirefox {

// Wirefox as the start-up speaks of it: "wirefox", the ten-item configuration, its help text.
const DoorInfo& GameDoorInfo();

// Runs the door and returns the program's exit code. Every way out of the door arrives here as
// pc::ProgramExit; an unexpected error is reported on standard error and gives exit code 2.
int RunProgram(const ProgramOptions& options);

// The same with no options: the whole command tail names the configuration file.
int RunProgram(std::string_view commandTail);

// The program as `main` runs it, from the arguments after the program's name: --help and
// --version write to `standardOutput` and give 0; a command line that cannot be read is reported
// on standard error with the usage and gives exit code 2 (pc::kExitUsage).
int RunProgramWithArguments(const std::vector<std::string>& arguments, std::string& standardOutput);

// The game's command line and its texts: the library's for GameDoorInfo().
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
std::string UsageText();
std::string HelpText();
std::string VersionText();

}  // namespace wirefox
