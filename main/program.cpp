/*
 * Binds the game to the door library. GameDoorInfo builds the game's DoorInfo once. Each entry
 * point here passes that record to the library's generic start-up, command-line parsing and text
 * functions, and the two running paths also pass RunGame as the door's body.
 * RunProgram(string_view) only wraps the tail in ProgramOptions and goes through
 * RunProgram(options).
 */
#include "wirefox/main/program.h"

#include "game/game_state.h"
#include "wirefox/main/run_door.h"

#ifndef WIREFOX_VERSION
#define WIREFOX_VERSION "unknown"
#endif

namespace wirefox {

const DoorInfo& GameDoorInfo() {
  // Built on first use by an immediately invoked lambda; a function-local static is initialized
  // once, thread-safely as C++ guarantees, so every caller gets a reference to the same record.
  static const DoorInfo info = [] {
    DoorInfo door;
    door.programName = "wirefox";
    door.version = WIREFOX_VERSION;
    door.title = "Wirefox";
    door.config = DoorConfigKind::kTenItems;
    door.hooks = DoorHooksRecord{};  // after a chat or shell the game goes on where it stands
    door.description =
        "A BBS door: the BBS starts it for one caller with the name of its configuration file,\n"
        "or with the drop file on the command line (CONFIG may then be left out: its ten items\n"
        "keep their built-in values).\n";
    door.helpEpilogue =
        "A short option takes its value as the next argument or joined to it (-d PATH, -dPATH).\n"
        "Exit codes: 0 the call ended (every way out of a call), 1 the door could not start\n"
        "(configuration, drop file, line or command line settings), 2 usage error or internal\n"
        "fault. See the wirefox sysop's guide for the configuration file and every setting.\n";
    return door;
  }();
  return info;
}

int RunProgram(const ProgramOptions& options) {
  // RunGame is wrapped in a lambda to fit DoorBody; the library calls LeaveDoor itself when the
  // body returns.
  return RunDoorWithOptions(options, GameDoorInfo(), [] { RunGame(); });
}

int RunProgram(std::string_view commandTail) {
  ProgramOptions options;
  options.commandTail = commandTail;
  return RunProgram(options);
}

int RunProgramWithArguments(const std::vector<std::string>& arguments,
                            std::string& standardOutput) {
  return RunDoorWithArguments(arguments, GameDoorInfo(), [] { RunGame(); }, standardOutput);
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  // Each of these overloads only supplies GameDoorInfo() to the library function of the same name.
  return ParseCommandLine(arguments, GameDoorInfo());
}

std::string UsageText() {
  return UsageText(GameDoorInfo());
}

std::string HelpText() {
  return HelpText(GameDoorInfo());
}

std::string VersionText() {
  return VersionText(GameDoorInfo());
}

}  // namespace wirefox
