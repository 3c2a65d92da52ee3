// Alt-J: the sysop's shell.
#include <string>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_hooks.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/sysop_keys.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

// The command interpreter: COMSPEC (the DOS name for it), else SHELL, else /bin/sh.
std::string CommandInterpreter() {
  pc::Platform& platform = pc::Current();
  for (const char* name : {"COMSPEC", "SHELL"}) {
    if (auto value = platform.Environment(name); value && !value->empty()) return *value;
  }
  return "/bin/sh";
}

// Whether the caller has hung up, as the carrier watch sees it (never while it is off).
bool CallerWentAway() {
  return DoorState[WatchCarrier] == 1 && CallerLine.CarrierLost() != 0;
}

}  // namespace

const char* const kCallerGoneNotice =
    "*** The caller hung up; the call ends when you leave the shell.";

void SysopShell() {
  DoorSession.InShell = 1;
  RunDoorHook(DoorHooks.beforeShell);
  pc::Platform& platform = pc::Current();
  SendLine(Crlf + DoorText[ShellNotice]);
  pc::ClearPage(platform.Video());  // the interpreter's own cursor stays where it was
  ConsoleWrite(Crlf + DoorText[ShellBanner]);
  platform.SetCursor(DoorState[ShellRow], 1);
  const std::string interpreter = CommandInterpreter();
  // The caller is not forgotten while the sysop is in the shell: a hang-up is told to the sysop
  // there at once, and ends the call as soon as the shell returns.
  bool callerGone = false;
  const auto watch = [&callerGone]() -> std::string {
    if (callerGone || !CallerWentAway()) return {};
    callerGone = true;
    return kCallerGoneNotice;
  };
  std::string error;
  platform.RunInteractive(interpreter, error, watch);
  if (!error.empty()) {
    // Nothing ran, or the shell stopped and was ended: the sysop reads why on the console, and
    // the door goes on as if the sysop had come back from the shell.
    ConsoleWrite(Crlf + Crlf + DoorText[ErrorPrefix] + error + Crlf);
  }
  DoorState[SysopIntervened] = 1;
  StatusUpdate(1);
  StatusUpdate(0);
  platform.SetCursor(1, 1);
  if (callerGone || CallerWentAway()) {
    DoorSession.InShell = 0;
    CarrierLost();
  }
  SendLine(Crlf + DoorText[ShellBackText] + Crlf);
  RunDoorHook(DoorHooks.afterShell);
  DoorSession.InShell = 0;
  RestartIdlePeriod();
}

}  // namespace wirefox
