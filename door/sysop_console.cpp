#include "wirefox/door/sysop_console.h"

#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

std::optional<std::string> SysopConsoleDevice(bool localRun, int lineMode,
                                              const std::optional<std::string>& doorConsole) {
  if (doorConsole && !doorConsole->empty()) return *doorConsole;
  if (localRun || lineMode == 1) return std::string();
  return std::nullopt;
}

void OpenSysopConsole(bool localRun, int lineMode) {
  pc::Platform& platform = pc::Current();
  const std::optional<std::string> device =
      SysopConsoleDevice(localRun, lineMode, platform.Environment("DOOR_CONSOLE"));
  if (!device) return;
  platform.ReportConsoleEvents([](std::string_view event) { LogEvent(event); });
  std::string error;
  if (platform.OpenConsole(*device, error)) return;
  // Standard input and output that are not a terminal are the usual case of a door run in the
  // background, not a fault; anything else the sysop should hear of.
  if (device->empty() && error == pc::kNoTerminalOnStandardIo) return;
  platform.WriteError(DoorSession.ProgramName + ": the console is not shown: " +
                      (device->empty() ? std::string() : "DOOR_CONSOLE=" + *device + ": ") + error +
                      "\n");
}

void CloseSysopConsole() {
  pc::Current().CloseConsole();
}

bool GiveUpConsoleOnTheLine() {
  pc::Platform& platform = pc::Current();
  if (!platform.ConsoleOnLine()) return false;
  // The line took the terminal over from the console: each gives it back in turn.
  CallerLine.Close();
  while (platform.TakeKey()) {
  }
  platform.CloseConsole();
  const std::optional<std::string> named = platform.Environment("DOOR_CONSOLE");
  const std::string text =
      DoorSession.ProgramName + ": the console is not shown: " +
      (named && !named->empty() ? "DOOR_CONSOLE=" + pc::PrintableAscii(*named) + ": "
                                : std::string()) +
      "it is the caller's own terminal; the door runs without a console\n";
  // Not ReportToSysop: that also writes to DOOR_CONSOLE, here the caller's terminal.
  platform.WriteError(text);
  LogEvent("error: " + text.substr(0, text.size() - 1));
  return true;
}

}  // namespace wirefox
