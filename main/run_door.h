// The start of every door built on the library: from the command line to the exit code.
//
//   int main(int argc, char** argv) {
//     wirefox::DoorInfo info;
//     info.programName = "hello_door";
//     info.version = "1.0";
//     return wirefox::RunDoor(argc, argv, info, [] {
//       wirefox::SendLine("Hello " + wirefox::DoorText[wirefox::CallerName] + "!");
//       wirefox::WaitKey();
//     });  // back to the BBS when the body returns
//   }
//
// RunDoor installs the Linux platform, reads the standard command line (main/command_line.h) and
// the door's own options, the configuration file (keywords or the ten items, DoorInfo::config)
// and the BBS drop file, applies every option (the line the BBS hands over in DOOR32.SYS
// included), opens the log and the door (SetUpDoor: the line, the sysop's console and status rows,
// the call clock), writes the log's start line and runs the door's body. However the call ends,
// it returns the exit code: 0 for every way out of a call (the body returned, LeaveDoor, the time
// limit, a lost carrier, an idle caller, the sysop's keys, SIGTERM or SIGHUP), 1 when the door
// could not start (configuration, drop file, line), 2 for a bad command line (with the usage)
// or an internal error (a C++ exception escaped the body: reported to the sysop and the log).
// --help and --version print and return 0 at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wirefox/main/command_line.h"
#include "wirefox/main/door_info.h"

namespace wirefox {

// The door's work, run once the door is open. It may return (the library then leaves the door:
// LeaveDoor, the leave reason "the door ended" unless the body set one) or leave by itself.
using DoorBody = std::function<void()>;

// The whole door on Linux: what `main` returns. `argv[0]` is not used: messages name the door by
// DoorInfo::programName.
int RunDoor(int argc, char** argv, const DoorInfo& door, const DoorBody& body);

// The same on the platform already installed (a test's pc::SimPlatform), from the arguments after
// the program's name; what --help and --version print goes into `standardOutput`, everything for
// the sysop to the platform's standard error.
int RunDoorWithArguments(const std::vector<std::string>& arguments, const DoorInfo& door,
                         const DoorBody& body, std::string& standardOutput);

// The same from a command line already read.
int RunDoorWithOptions(ProgramOptions options, const DoorInfo& door, const DoorBody& body);

}  // namespace wirefox
