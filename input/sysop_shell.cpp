// Alt-J: the sysop's shell.
#include <string>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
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

}  // namespace

void SysopShell() {
  DoorSession.InShell = 1;
  pc::Platform& platform = pc::Current();
  SendLine(Crlf + DoorText[ShellNotice]);
  pc::ClearPage(platform.Video());  // the interpreter's own cursor stays where it was
  ConsoleWrite(Crlf + DoorText[ShellBanner]);
  platform.SetCursor(DoorState[ShellRow], 1);
  const std::string interpreter = CommandInterpreter();
  std::string error;
  if (platform.RunInteractive(interpreter, error) < 0) {
    // Nothing ran: the sysop reads why on the console, and the door goes on as if the sysop had
    // come back from the shell.
    ConsoleWrite(Crlf + Crlf + DoorText[ErrorPrefix] + error + Crlf);
  }
  DoorState[SysopIntervened] = 1;
  StatusUpdate(1);
  StatusUpdate(0);
  platform.SetCursor(1, 1);
  SendLine(Crlf + DoorText[ShellBackText] + Crlf);
  DoorSession.InShell = 0;
  RestartIdlePeriod();
}

}  // namespace wirefox
