#include "door/housekeeping.h"

#include "door/call_clock.h"
#include "door/door_log.h"
#include "door/door_tables.h"
#include "door/leaving.h"
#include "door/serial_line.h"
#include "input/keys.h"
#include "input/sysop_keys.h"
#include "output/output_primitives.h"
#include "pc/platform.h"

namespace wirefox {

int IdleTick() {
  DoorSession.IdleStart = SteadyClockSecond();
  std::int32_t periodStart = DoorSession.IdleStart;
  bool warned = false;
  for (;;) {
    if (const int waiting = KeyWaiting(); waiting != 0) return waiting;
    if (DoorState[ReleaseTimeSlices] == 1) ReleaseTimeSlice();
    CheckSysopKeys();
    if (DoorSession.IdleStart != periodStart) {  // a chat or shell ended: a fresh period
      periodStart = DoorSession.IdleStart;
      warned = false;
    }
    const std::int32_t now = SteadyClockSecond();
    StatusUpdate(0);
    std::int32_t idle = now - DoorSession.IdleStart;
    if (idle < 0) idle += kClockSecondsPerDay;  // midnight passed
    if (idle > DoorSession.InactivitySeconds - 30 && !warned) {
      Beep();
      SendLine(DoorText[IdleWarnText]);
      warned = true;
    }
    if (idle > DoorSession.InactivitySeconds) {
      SetLeaveReason("inactivity time-out");
      SendLine(DoorText[IdleHangupText]);
      TickDelay(54);
      HangUp();
      LeaveDoor();
    }
    pc::Current().Wait();
  }
}

void RestartIdlePeriod() {
  DoorSession.IdleStart = SteadyClockSecond();
}

void FlushInput() {
  // The sysop's hot keys are served, wherever they are among the keys thrown away.
  while (pc::Current().PeekKey()) {
    if (!ServeSysopKey()) pc::Current().TakeKey();
  }
  if (DoorSession.PortMode == 0 || DoorSession.PortMode == 1) CallerLine.PurgeInput();
}

void CarrierLost() {
  SetLeaveReason("lost carrier");
  StatusMessage(DoorText[NoCarrierText]);
  TickDelay(DoorState[NoCarrierDelayTicks]);
  LeaveDoor();
}

void ReleaseTimeSlice() {
  pc::Current().ReleaseTimeSlice();
}

}  // namespace wirefox
