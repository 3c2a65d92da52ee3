// Start-up: the first thing the door does.
//
// The command tail, upper-cased, names the configuration file; its eighth item (or the
// --drop-file option) names the BBS drop file (or is "LOCAL"), from which the caller's name,
// connection speed, serial port, graphics ability and minutes left are read into CallerInfo.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wirefox {

struct ProgramOptions;

// Start-up's work: fills CallerInfo. `dropFile`, when given, replaces configuration item 8 (a
// configuration named LOCAL included). An empty `commandTail` with a drop file or a local run
// reads no configuration file: the ten items take their built-in values. `local` (--local) makes
// the run local (CallerInfo.LocalRun) whatever the drop file says; with no drop file it is LOCAL.
// Throws StartupFailure for a configuration or drop file that cannot be used (missing, unreadable,
// too short, a number out of range). A drop file that is missing or of no known kind is not an
// exception: CallerInfo.DropKind is then -1.
void LoadCallerData(std::string_view commandTail,
                    const std::optional<std::string>& dropFile = std::nullopt, bool local = false);

// The program's start-up step. Returns when the door can go on to set up the line. Otherwise it
// reports to the sysop (standard error, the log, the DOOR_CONSOLE terminal: ReportToSysop) and
// ends the program (pc::ProgramExit) with exit code 1 (pc::kExitBadSetup): after "ERROR: <drop
// path> not found or BBS type not recognized", or after a message naming the file at fault.
void StartUp(std::string_view commandTail);
void StartUp(const ProgramOptions& options);

// After start-up, once the call's options are applied (so that the log line carries the node):
// when the drop file leaves the caller no minutes (none, 0, a negative number or no number at
// all), tells the sysop through ReportToSysop, "wirefox: DOOR.SYS: line 19: no minutes left
// ("0"); the call ends at once". The program goes on: the call clock ends the call as soon as the
// door opens, with the time limit's message to the caller and exit code 0.
void ReportNoMinutesLeft();

}  // namespace wirefox
