#include "main/startup.h"

#include "main/config_file.h"
#include "main/door_state.h"
#include "main/drop_files.h"
#include "main/startup_failure.h"
#include "pc/ascii.h"
#include "pc/dos_files.h"
#include "pc/platform.h"
#include "pc/program_exit.h"

namespace wirefox {

void LoadCallerData(std::string_view commandTail) {
  CallerInfo.ConfigPath = pc::AsciiUpperCased(commandTail);
  LoadConfiguration(CallerInfo.ConfigPath);
  // A configuration file named LOCAL runs the door locally, whatever its eighth item says.
  if (CallerInfo.ConfigPath == "LOCAL") CallerInfo.ConfigItem[8] = "LOCAL";
  CallerInfo.DropPath = pc::AsciiUpperCased(CallerInfo.ConfigItem[8]);
  CallerInfo.DropKind = kDropUnknown;

  if (CallerInfo.DropPath == "LOCAL") {
    SetLocalCallerData();
    return;
  }
  if (FEXIST(CallerInfo.DropPath) != 1) return;
  const std::int16_t kind = DropKindForPath(CallerInfo.DropPath);
  if (kind == kDropUnknown) return;

  pc::InputFile file;
  if (!file.Open(CallerInfo.DropPath)) {
    throw StartupFailure(CallerInfo.DropPath, "cannot be read: " + file.Error());
  }
  ReadDropFile(file, kind, CallerInfo.DropPath);
  CallerInfo.DropKind = kind;
}

void StartUp(std::string_view commandTail) {
  try {
    LoadCallerData(commandTail);
  } catch (const StartupFailure& failure) {
    pc::Current().WriteError(std::string("wirefox: ") + failure.what() + "\n");
    throw pc::ProgramExit{pc::kExitBadSetup};
  }
  if (CallerInfo.DropKind == kDropUnknown) {
    // The line is not open yet: the message reaches the sysop only, and the BBS sees exit code 0.
    pc::Current().WriteError("\nERROR: " + CallerInfo.DropPath +
                             " not found or BBS type not recognized\n");
    throw pc::ProgramExit{pc::kExitNormal};
  }
}

}  // namespace wirefox
