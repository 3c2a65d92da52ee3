#include "wirefox/input/sysop_keys.h"

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/door/leaving.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

// Console key codes: minus the scan code of the Alt combination.
constexpr int kAltR = -0x13;
constexpr int kAltX = -0x2D;
constexpr int kAltH = -0x23;
constexpr int kAltJ = -0x24;
constexpr int kAltC = -0x2E;
constexpr int kAltMinus = -0x82;
constexpr int kAltEquals = -0x83;

}  // namespace

bool ServeSysopKey() {
  if (AltKeyUp() != 0 || DoorSession.InShell != 0) return false;
  switch (ConsoleKeyCode()) {
    case kAltR:
    case kAltX:
      if (DoorState[AllowSysopExit] == 1) {
        SetLeaveReason("sysop: back to the BBS");
        LeaveDoor();
      }
      break;
    case kAltH:
      SetLeaveReason("sysop: hang-up");
      HangUp();
      LeaveDoor();
    case kAltJ:
      SysopShell();
      break;
    case kAltC:
      if (DoorState[InChat] == 0) SysopChat();
      break;
    case kAltMinus:  // both work only with AllowTimeAdjust 1 and the clock running
      AdjustCallMinutes(-1);
      break;
    case kAltEquals:
      AdjustCallMinutes(+1);
      break;
    default:
      break;  // any other key pressed with Alt is dropped
  }
  return true;
}

void CheckSysopKeys() {
  const bool carrierGone = DoorState[WatchCarrier] == 1 && CallerLine.CarrierLost() != 0;
  ServeSysopKey();
  if (pc::Current().TerminationRequested()) {
    SetLeaveReason("asked to end by a signal");
    LeaveDoor();
  }
  if (carrierGone) CarrierLost();
}

}  // namespace wirefox
