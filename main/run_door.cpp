#include "wirefox/main/run_door.h"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "wirefox/door/console_offer.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/leaving.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/keyword_config.h"
#include "wirefox/main/setup.h"
#include "wirefox/main/startup.h"
#include "wirefox/main/startup_failure.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/linux_platform.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/process_signals.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {

namespace {

// "hello_door: " for the sysop's messages.
std::string Prefix(const DoorInfo& door) {
  return door.programName + ": ";
}

// Tells the sysop that the command line was not right, with the usage; exit code 2.
int UsageError(const DoorInfo& door, const std::string& error) {
  pc::Current().WriteError(pc::PrintableLines(Prefix(door) + error + "\n") + UsageText(door) +
                           "Try '" + door.programName + " --help' for the options.\n");
  return pc::kExitUsage;
}

// The screen folder the sysop named (or the door's default), checked now: a folder that is not
// there would only show up as "Data file not found." deep in the call. A relative name starts at
// the door's working directory.
void ApplyScreenFolder(const std::string& given, bool fromSysop, const DoorInfo& door) {
  std::filesystem::path folder(given);
  if (folder.is_relative())
    folder = std::filesystem::path(pc::Current().WorkingDirectory()) / folder;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    ReportToSysop(Prefix(door) + (fromSysop ? "--screens " : "the screen folder ") +
                  PrintablePath(given) + ": not a folder\n");
    throw pc::ProgramExit{pc::kExitBadSetup};
  }
  CallerInfo.ScreenFolder = given;
  DoorSession.ScreenFolder = given;
}

// The settings of the call that come from the command line, the keyword file and the
// environment rather than the drop file, applied once the drop file has been read.
void ApplyOptions(const ProgramOptions& options, const DoorInfo& door) {
  if (options.emulation) {
    static const char* const kGraphics[] = {"", "1", "2"};
    CallerInfo.GraphicsText = kGraphics[static_cast<int>(*options.emulation)];
  }
  // The connection the BBS handed over in DOOR32.SYS is the caller's line.
  DoorSession.LineHandle = CallerInfo.LineHandle;
  DoorSession.LineHandleType = CallerInfo.LineHandleType;
  DoorSession.CallerCharset = options.charset.value_or(door.callerCharset);
  std::optional<std::int16_t> telnet = options.telnet;
  if (!telnet) {
    const std::string setting = pc::Current().Environment("DOOR_TELNET").value_or("");
    if (!setting.empty()) {
      telnet = TelnetValue(setting);
      if (!telnet) {
        ReportToSysop(Prefix(door) + "DOOR_TELNET=" + Printable(setting) +
                      ": not auto, on or off\n");
        throw pc::ProgramExit{pc::kExitBadSetup};
      }
    }
  }
  DoorSession.TelnetMode = telnet.value_or(0);
  DoorSession.ConnectPort = options.connectPort.value_or(0);
  if (options.screenFolder) {
    ApplyScreenFolder(*options.screenFolder, true, door);
  } else if (!door.screenFolder.empty()) {
    ApplyScreenFolder(door.screenFolder, false, door);
  }
  if (!options.node && !CallerInfo.Node.empty()) DoorLog.node = CallerInfo.Node;
}

// The sysop's and the BBS's names from the keyword file. "Sam Sysop": first name "Sam", last
// name "Sysop"; a name of one word has no last name.
void ApplyNames(const KeywordSettings& settings) {
  if (settings.sysopName) {
    const std::string& name = *settings.sysopName;
    const std::size_t blank = name.find(' ');
    CallerInfo.SysopFirstName = name.substr(0, blank);
    CallerInfo.SysopLastName = blank == std::string::npos
                                   ? std::string()
                                   : name.substr(name.find_first_not_of(' ', blank));
    CallerInfo.ConfigItem[1] = CallerInfo.SysopFirstName;
    CallerInfo.ConfigItem[2] = CallerInfo.SysopLastName;
  }
  if (settings.bbsName) CallerInfo.BbsName = *settings.bbsName;
}

}  // namespace

int RunDoorWithOptions(ProgramOptions options, const DoorInfo& door, const DoorBody& body) {
  // Every call starts from the library's first state, whatever a call before it in this process
  // left behind.
  ResetStartupRecords();
  DoorSession.ProgramName = door.programName;
  DoorHooks = door.hooks;
  struct LogCloser {
    ~LogCloser() { CloseDoorLog(); }
  } closeLog;
  try {
    KeywordSettings keywords;
    if (door.config == DoorConfigKind::kKeywords) {
      if (!options.commandTail.empty()) {
        try {
          keywords = LoadKeywordConfig(options.commandTail, door);
        } catch (const StartupFailure& failure) {
          ReportToSysop(Prefix(door) + failure.what() + "\n");
          throw pc::ProgramExit{pc::kExitBadSetup};
        }
      }
      MergeKeywordSettings(keywords, options);
      if (!options.dropFile && !options.local) {
        ReportToSysop(Prefix(door) + PrintablePath(options.commandTail) +
                      ": no drop_file named (nor --drop-file or --local on the command line)\n");
        throw pc::ProgramExit{pc::kExitBadSetup};
      }
      options.commandTail.clear();  // the ten items keep their built-in values
    }
    // The door's own options, after its configuration file: the command line wins.
    for (const auto& [index, value] : options.doorOptions) {
      const DoorOption& option = door.options[index];
      if (!option.apply) continue;
      if (const std::string error = option.apply(value); !error.empty()) {
        return UsageError(door, PrintablePath(option.longName) + ": " + error);
      }
    }
    DoorLog.node = options.node.value_or("-");
    if (options.logFile) {
      if (std::string error; !OpenDoorLog(*options.logFile, error)) {
        pc::Current().WriteError(
            pc::PrintableLines(Prefix(door) + error + "; going on without it\n"));
      }
    }
    StartUp(options);
    ApplyNames(keywords);
    ApplyOptions(options, door);
    ReportNoMinutesLeft();
    SetUpDoor(door.title.empty() ? door.programName : door.title);  // writes the log's start line
    OfferSysopConsole(options.consoleDir.value_or(""));
    body();
    LeaveDoor();  // the body returned: back to the BBS
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  } catch (const std::exception& error) {
    pc::Current().CloseConsole();  // the sysop's terminal back first, then the message on it
    const std::string message =
        Prefix(door) + "internal error: " + pc::PrintableAscii(error.what()) + "\n";
    pc::Current().WriteError(message);
    LogEvent(Prefix(door) + "internal error: " + error.what());  // the log escapes it
    return pc::kExitInternalError;
  }
}

int RunDoorWithArguments(const std::vector<std::string>& arguments, const DoorInfo& door,
                         const DoorBody& body, std::string& standardOutput) {
  const ParsedCommandLine parsed = ParseCommandLine(arguments, door);
  if (!parsed.error.empty()) return UsageError(door, parsed.error);
  if (parsed.options.help) {
    standardOutput = HelpText(door);
    return pc::kExitNormal;
  }
  if (parsed.options.version) {
    standardOutput = VersionText(door);
    return pc::kExitNormal;
  }
  return RunDoorWithOptions(parsed.options, door, body);
}

int RunDoor(int argc, char** argv, const DoorInfo& door, const DoorBody& body) {
  // Before anything is opened: a standard descriptor the BBS left closed must not become the
  // number of the log or the line.
  pc::OpenClosedStandardDescriptors();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  pc::LinuxPlatform platform;
  pc::ScopedPlatform installed(platform);
  std::string output;
  const int code = RunDoorWithArguments(arguments, door, body, output);
  if (!output.empty()) {
    std::fputs(output.c_str(), stdout);
    std::fflush(stdout);
  }
  return code;
}

}  // namespace wirefox
