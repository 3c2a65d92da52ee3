// Start-up: the first thing the door does.
//
// The command tail, upper-cased, names the configuration file; its eighth item names the BBS
// drop file (or is "LOCAL"), from which the caller's name, connection speed, serial port,
// graphics ability and minutes left are read into CallerInfo.
#pragma once

#include <string>
#include <string_view>

namespace wirefox {

// Start-up's work: fills CallerInfo. Throws StartupFailure for a configuration or drop file that
// cannot be used (missing, unreadable, too short, a number out of range). A drop file that is
// missing or of no known kind is not an exception: CallerInfo.DropKind is then -1.
void LoadCallerData(std::string_view commandTail);

// The program's start-up step. Returns when the door can go on to set up the line. Otherwise it
// reports to the sysop on standard error and ends the program (pc::ProgramExit): with exit code
// 0 after "ERROR: <drop path> not found or BBS type not recognized", and with exit code 1
// (pc::kExitBadSetup) after a message naming the file at fault.
void StartUp(std::string_view commandTail);

}  // namespace wirefox
