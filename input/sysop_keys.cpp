#include "wirefox/input/sysop_keys.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_hooks.h"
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

// The door's hot keys whose actions are running now: such a key is dropped until its action ends.
std::vector<int> runningDoorKeys;

void ServeDoorKey(int code) {
  const std::function<void()>* action = DoorHotKeyAction(code);
  if (action == nullptr) return;
  if (std::find(runningDoorKeys.begin(), runningDoorKeys.end(), code) != runningDoorKeys.end())
    return;
  runningDoorKeys.push_back(code);
  struct Done {
    int code;
    ~Done() {
      runningDoorKeys.erase(std::find(runningDoorKeys.begin(), runningDoorKeys.end(), code));
    }
  } done{code};
  // A copy: the action may change the door's keys.
  const std::function<void()> run = *action;
  run();
}

}  // namespace

bool ServeSysopKey() {
  if (AltKeyUp() != 0 || DoorSession.InShell != 0) return false;
  const int code = ConsoleKeyCode();
  switch (code) {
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
      ServeDoorKey(code);  // one of the door's own keys; any other key pressed with Alt is dropped
      break;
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
