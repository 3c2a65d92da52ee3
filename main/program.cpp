#include "wirefox/main/program.h"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/game_state.h"
#include "wirefox/door/console_offer.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/main/command_line.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/setup.h"
#include "wirefox/main/startup.h"
#include "wirefox/main/startup_failure.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {

namespace {

// The settings of the call that come from the command line and the environment rather than the
// configuration file, applied once the drop file has been read.
void ApplyOptions(const ProgramOptions& options) {
  if (options.emulation) {
    static const char* const kGraphics[] = {"", "1", "2"};
    CallerInfo.GraphicsText = kGraphics[static_cast<int>(*options.emulation)];
  }
  DoorSession.LineHandle = CallerInfo.LineHandle;
  DoorSession.LineHandleType = CallerInfo.LineHandleType;
  DoorSession.CallerCharset = options.charset.value_or(2);
  std::optional<std::int16_t> telnet = options.telnet;
  if (!telnet) {
    const std::string setting = pc::Current().Environment("DOOR_TELNET").value_or("");
    if (!setting.empty()) {
      telnet = TelnetValue(setting);
      if (!telnet) {
        ReportToSysop("wirefox: DOOR_TELNET=" + Printable(setting) + ": not auto, on or off\n");
        throw pc::ProgramExit{pc::kExitBadSetup};
      }
    }
  }
  DoorSession.TelnetMode = telnet.value_or(0);
  DoorSession.ConnectPort = options.connectPort.value_or(0);
  if (options.screenFolder) {
    // A folder that is not there would only show up as "Data file not found." deep in the game:
    // the sysop hears of it now. A relative name starts at the door's working directory.
    std::filesystem::path folder(*options.screenFolder);
    if (folder.is_relative())
      folder = std::filesystem::path(pc::Current().WorkingDirectory()) / folder;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
      ReportToSysop("wirefox: --screens " + PrintablePath(*options.screenFolder) +
                    ": not a folder\n");
      throw pc::ProgramExit{pc::kExitBadSetup};
    }
    CallerInfo.ScreenFolder = *options.screenFolder;
  }
  if (!options.node && !CallerInfo.Node.empty()) DoorLog.node = CallerInfo.Node;
}

}  // namespace

int RunProgram(const ProgramOptions& options) {
  struct LogCloser {
    ~LogCloser() { CloseDoorLog(); }
  } closeLog;
  try {
    DoorLog.node = options.node.value_or("-");
    if (options.logFile) {
      if (std::string error; !OpenDoorLog(*options.logFile, error)) {
        pc::Current().WriteError(
            pc::PrintableLines("wirefox: " + error + "; going on without it\n"));
      }
    }
    StartUp(options);
    ApplyOptions(options);
    ReportNoMinutesLeft();
    SetUpDoor();  // writes the log's start line
    OfferSysopConsole(options.consoleDir.value_or(""));
    RunGame();  // never returns: the game ends by leaving the door
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  } catch (const std::exception& error) {
    pc::Current().CloseConsole();  // the sysop's terminal back first, then the message on it
    const std::string message =
        std::string("wirefox: internal error: ") + pc::PrintableAscii(error.what()) + "\n";
    pc::Current().WriteError(message);
    LogEvent(std::string("wirefox: internal error: ") + error.what());  // the log escapes it
    return pc::kExitInternalError;
  }
}

int RunProgram(std::string_view commandTail) {
  ProgramOptions options;
  options.commandTail = commandTail;
  return RunProgram(options);
}

int RunProgramWithArguments(const std::vector<std::string>& arguments,
                            std::string& standardOutput) {
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (!parsed.error.empty()) {
    pc::Current().WriteError(pc::PrintableLines("wirefox: " + parsed.error + "\n") + UsageText() +
                             "Try 'wirefox --help' for the options.\n");
    return pc::kExitUsage;
  }
  if (parsed.options.help) {
    standardOutput = HelpText();
    return pc::kExitNormal;
  }
  if (parsed.options.version) {
    standardOutput = VersionText();
    return pc::kExitNormal;
  }
  return RunProgram(parsed.options);
}

}  // namespace wirefox
