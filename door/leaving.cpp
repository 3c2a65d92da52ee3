#include "wirefox/door/leaving.h"

#include <algorithm>
#include <string>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_hooks.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/door/sysop_console.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {

namespace {

// Which way out the door takes, as the log names it.
std::string LeaveReason() {
  return DoorLog.leaveReason.empty() ? "the door ended" : DoorLog.leaveReason;
}

// The log's lines for the way out: the signals that brought it about, then which way it was and
// how long the call lasted.
void LogLeaving(const std::string& reason) {
  if (const std::string signals = pc::Current().SignalsReceived(); !signals.empty()) {
    LogEvent("signal: " + signals);
  }
  const std::int32_t used = std::max<std::int32_t>(CallSecondsUsed(), 0);
  const std::string seconds = std::to_string(used % 60);
  LogEvent("leave: " + reason + ", time used " + std::to_string(used / 60) + ":" +
           (seconds.size() < 2 ? "0" : "") + seconds);
}

}  // namespace

void HangUp() {
  StatusMessage(DoorText[HangupText]);
  if (DoorSession.PortMode == 0 || DoorSession.PortMode == 1) {
    SetDtr(0);
    TickDelay(DoorState[HangupDropTicks]);
    SetDtr(1);
  }
}

void LeaveDoor() {
  if (DoorSession.Leaving == 0) {
    DoorSession.Leaving = 1;  // a second way out while leaving only ends the program
    const std::string reason = LeaveReason();
    LogLeaving(reason);
    RunLeavingHook(reason);  // the door's goodbye, while the line is still open
    // Emulation 0 or less is plain text: no escape sequence, however the number was written.
    if (DoorSession.Emulation >= 1) SendTextNoRefresh("\x1b[0m");
    if (DoorSession.LocalMode == 1) {
      ClearLocalScreen();
    } else {
      StatusMessage(DoorText[ReturnText]);
    }
    if (DoorSession.PortMode == 0 || DoorSession.PortMode == 1) CallerLine.Close();
    CloseSysopConsole();  // the sysop's terminal as it was before the door
  }
  throw pc::ProgramExit{pc::kExitNormal};
}

void FatalError(std::string_view text) {
  SetLeaveReason("error: " + std::string(text));
  ClearLocalScreen();
  ConsoleWrite(Crlf + DoorText[ErrorPrefix] + std::string(text) + Crlf + Crlf);
  ClearStatusRows();
  LeaveDoor();
}

}  // namespace wirefox
