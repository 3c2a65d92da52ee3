#include "door/leaving.h"

#include <string>

#include "door/call_clock.h"
#include "door/door_tables.h"
#include "door/serial_line.h"
#include "output/output_primitives.h"
#include "pc/platform.h"
#include "pc/program_exit.h"

namespace wirefox {

namespace {

bool leaving = false;  // LeaveDoor runs once; a second way out during it only ends the program

void ClearLocalScreen() {
  pc::VideoMemory& video = pc::Current().Video();
  for (std::size_t i = 0; i < pc::kPageBytes; i += 2) {
    video.bytes[i] = ' ';
    video.bytes[i + 1] = 7;
  }
  pc::Current().SetCursor(1, 1);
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
  if (!leaving) {
    leaving = true;
    if (DoorSession.Emulation != 0) SendTextNoRefresh("\x1b[0m");
    if (DoorSession.LocalMode == 1) {
      ClearLocalScreen();
    } else {
      StatusMessage(DoorText[ReturnText]);
    }
    if (DoorSession.PortMode == 0 || DoorSession.PortMode == 1) CallerLine.Close();
  }
  throw pc::ProgramExit{pc::kExitNormal};
}

void FatalError(std::string_view text) {
  ClearLocalScreen();
  ConsoleWrite(Crlf + DoorText[ErrorPrefix] + std::string(text) + Crlf + Crlf);
  ClearStatusRows();
  LeaveDoor();
}

}  // namespace wirefox
