#include "wirefox/main/startup.h"

#include "wirefox/door/door_log.h"
#include "wirefox/main/command_line.h"
#include "wirefox/main/config_file.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/drop_files.h"
#include "wirefox/main/startup_failure.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/dos_files.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {

namespace {

// The ten items when the command line names no configuration file: the drop file comes from the
// command line (or the run is local), the line is the connection the BBS hands over, and the
// sysop is just "the Sysop".
void SetBuiltInConfiguration() {
  CallerInfo.ConfigPath.clear();
  const char* const items[kConfigItems + 1] = {"", "The", "Sysop", "",  "", "0",
                                               "", "NO",  "LOCAL", "0", "0"};
  for (int k = 1; k <= kConfigItems; ++k)
    CallerInfo.ConfigItem[k] = items[k];
  CallerInfo.SysopFirstName = CallerInfo.ConfigItem[1];
  CallerInfo.SysopLastName = CallerInfo.ConfigItem[2];
  CallerInfo.IrqNumber = 0;
  CallerInfo.PortRequest = 0;
  CallerInfo.HandshakeMode = 0;
}

}  // namespace

void LoadCallerData(std::string_view commandTail, const std::optional<std::string>& dropFile,
                    bool local) {
  if (commandTail.empty() && (dropFile || local)) {
    SetBuiltInConfiguration();
  } else {
    // The name is looked up without regard to letter case; messages show it as the sysop wrote it.
    CallerInfo.ConfigPath = pc::AsciiUpperCased(commandTail);
    LoadConfiguration(std::string(commandTail));
  }
  // A configuration file named LOCAL runs the door locally, whatever its eighth item says; a drop
  // file named on the command line is the sysop's choice for this very call and wins over both.
  if (CallerInfo.ConfigPath == "LOCAL") CallerInfo.ConfigItem[8] = "LOCAL";
  if (dropFile) {
    CallerInfo.ConfigItem[8] = *dropFile;
  } else if (local) {
    CallerInfo.ConfigItem[8] = "LOCAL";
  }
  CallerInfo.DropName = CallerInfo.ConfigItem[8];
  CallerInfo.DropPath = pc::AsciiUpperCased(CallerInfo.DropName);
  CallerInfo.DropKind = kDropUnknown;
  CallerInfo.LocalRun = local || CallerInfo.DropPath == "LOCAL";

  if (CallerInfo.DropPath == "LOCAL") {
    SetLocalCallerData();
    return;
  }
  std::string trouble;
  const std::string& name = CallerInfo.DropName;  // the kind is told by the upper-cased path
  if (pc::FindFiles(name, trouble).size() != 1) {
    // Not there, or not seen: a folder that could not be read (no descriptor left, say) or a
    // FIFO of that name is told as what it is, never as "not found".
    if (!trouble.empty()) throw StartupFailure(name, trouble);
    return;
  }
  const std::int16_t kind = DropKindForPath(CallerInfo.DropPath);
  if (kind == kDropUnknown) return;

  pc::InputFile file;
  if (!file.Open(name)) throw StartupFailure(name, "cannot be read: " + file.Error());
  ReadDropFile(file, kind, name);
  if (file.Failed()) throw StartupFailure(name, "cannot be read: " + file.Error());
  CallerInfo.DropKind = kind;
}

void StartUp(std::string_view commandTail) {
  ProgramOptions options;
  options.commandTail = commandTail;
  StartUp(options);
}

void StartUp(const ProgramOptions& options) {
  try {
    LoadCallerData(options.commandTail, options.dropFile, options.local);
  } catch (const StartupFailure& failure) {
    ReportToSysop(DoorSession.ProgramName + ": " + failure.what() + "\n");
    throw pc::ProgramExit{pc::kExitBadSetup};
  }
  if (CallerInfo.DropKind == kDropUnknown) {
    // The line is not open yet: the message reaches the sysop only. The door did not run, and
    // the exit code tells the BBS so.
    ReportToSysop("\nERROR: " + PrintablePath(CallerInfo.DropName) +
                  " not found or BBS type not recognized\n");
    throw pc::ProgramExit{pc::kExitBadSetup};
  }
}

void ReportNoMinutesLeft() {
  if (CallerInfo.DropKind == kDropLocal || CallerInfo.DropKind == kDropUnknown) return;
  if (ParseNumber(CallerInfo.MinutesText) > 0) return;
  // The call clock ends such a call as soon as the door has opened: the caller gets the time
  // limit's message and the BBS exit code 0, as for any call whose time is used up. The sysop is
  // told why the call was so short.
  ReportToSysop(DoorSession.ProgramName + ": " + PrintablePath(CallerInfo.DropName) + ": " +
                CallerInfo.MinutesPlace + ": no minutes left (\"" +
                Printable(CallerInfo.MinutesGiven) + "\"); the call ends at once\n");
}

}  // namespace wirefox
