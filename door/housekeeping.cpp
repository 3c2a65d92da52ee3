#include "wirefox/door/housekeeping.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/leaving.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/input/sysop_keys.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/clock.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

// One step of the inactivity watch of a wait: the caller has been idle since
// DoorSession.IdleStart. Warns once, then hangs up (and does not return).
void WatchInactivity(std::int32_t now, bool& warned) {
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
}

// The ticks of a stall are counted pass by pass, each pass counting at most this many, so that a
// step of the wall clock, or a long chat or shell inside the wait, is not taken for a stall.
constexpr std::uint32_t kLongestPassTicks = 19;

// kStallSeconds in ticks (18.2065 a second), rounded up.
constexpr std::uint32_t kStallTicks =
    static_cast<std::uint32_t>((SerialLine::kStallSeconds * 1193180LL + 65535) / 65536);

}  // namespace

int IdleTick() {
  DoorSession.IdleStart = SteadyClockSecond();
  CallerLine.TakeKeyRead();  // the period starts now, after any key read before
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
    WatchInactivity(now, warned);
    pc::Current().Wait();
  }
}

void AwaitLineOutput() {
  pc::Platform& platform = pc::Current();
  std::uint32_t stalledTicks = 0;
  std::uint32_t lastTick = platform.Ticks();
  std::size_t queued = platform.LineOutputQueued();
  std::int32_t periodStart = DoorSession.IdleStart;
  bool warned = false;
  while (queued != 0 && CallerLine.IsOpen()) {
    platform.Wait();  // draws the console; on Linux also writes what the line takes now
    const std::size_t left = platform.LineOutputQueued();
    if (left == 0) return;
    const std::uint32_t tick = platform.Ticks();
    if (left < queued) {
      stalledTicks = 0;
    } else {
      stalledTicks += std::min(pc::TicksBetween(lastTick, tick), kLongestPassTicks);
    }
    lastTick = tick;
    if (stalledTicks >= kStallTicks) {
      CallerLine.DeclareStalled();
      LogEvent("the caller took no output for " + std::to_string(SerialLine::kStallSeconds) +
               " seconds");
      CarrierLost();
    }
    // What the housekeeping below sends is queued behind; the bytes it adds are not progress.
    CheckSysopKeys();
    if (CallerLine.TakeKeyRead()) DoorSession.IdleStart = SteadyClockSecond();
    if (DoorSession.IdleStart != periodStart) {  // a key, a chat or a shell: a fresh period
      periodStart = DoorSession.IdleStart;
      warned = false;
    }
    const std::int32_t now = SteadyClockSecond();
    StatusUpdate(0);
    WatchInactivity(now, warned);
    queued = platform.LineOutputQueued();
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
