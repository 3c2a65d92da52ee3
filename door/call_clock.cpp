/*
 * Keeps the call's time limit in DoorSession and shows it on the status row. StartCallClock must
 * run first, because it sets the limit, the start second and the last reading. Each later reading
 * of the elapsed time counts the midnights passed. ClockStep shows the minutes left, ends the call
 * through TimeExpired when none are left, and warns the caller once when time runs low.
 */
#include "wirefox/door/call_clock.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/leaving.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/clock.h"

namespace wirefox {

namespace {

// This is the row below the window. A window bottom of 23 gives row 24, and a value of 26 leaves
// ClearStatusRows nothing to clear.
int FirstStatusRow() {
  return std::clamp(DoorSession.WindowBottomRow + 1, 1, 26);
}

// The elapsed clock seconds of the call, counting the midnights passed since the last step.
std::int32_t ElapsedSeconds() {
  const std::int32_t now = SteadyClockSecond();
  // A reading below the previous one means the day's count wrapped, so one day is added. Two
  // readings a day or more apart can therefore miss days.
  if (now < DoorSession.LastClockSecond) ++DoorSession.ClockDays;
  DoorSession.LastClockSecond = now;
  return now + kClockSecondsPerDay * DoorSession.ClockDays - DoorSession.StartSecond;
}

// The minutes the status row shows for `secondsLeft`: a started minute counts whole.
std::int32_t MinutesFor(std::int32_t secondsLeft) {
  // Integer division truncates, so 59 seconds left shows 1 minute, 60 shows 2, and -60 shows 0.
  return secondsLeft / 60 + 1;
}

std::string MinutesField(std::int32_t secondsLeft) {
  if (DoorState[ClockRunning] != 1) return DoorText[PausedMark];
  const std::int32_t minutes = MinutesFor(secondsLeft);
  const std::string number = std::to_string(minutes);
  // A minus sign and the leading space take the same place, so the field keeps its width for
  // negative counts.
  return (minutes >= 0 ? " " + number : number) + DoorText[MinutesSuffix];
}

void ClockStep() {
  const std::int32_t left = SecondsLeft();
  if (DoorState[StatusLineOn] != 0) {
    PutConsoleText(MinutesField(left), 25, 72, DoorState[StatusAttr]);
  }
  // Once the door is leaving (a goodbye sent by the door's leaving hook) the call is ending
  // already: the clock neither ends it a second time nor warns.
  if (DoorSession.Leaving != 0) return;
  // Zero or fewer seconds left ends the call, and the warning check below still runs after it.
  if (left <= 0) TimeExpired();
  const int warnAt = DoorState[LowTimeWarnSeconds];
  // The warning fires only once, and a LowTimeWarnSeconds setting of zero or less turns it off.
  // With a setting of 120 and 100 seconds left, the caller is warned.
  if (warnAt > left && DoorSession.LowTimeWarned == 0 && warnAt > 0) {
    Beep();
    SendTextNoRefresh(Crlf + DoorText[LowTimeText] + Crlf);
    DoorSession.LowTimeWarned = 1;
  }
}

}  // namespace

std::int32_t ClockSecond() {
  return static_cast<std::int32_t>(BiosTicks() / 18);
}

std::int32_t SteadyClockSecond() {
  // Taking the ticks modulo a day makes the seconds restart each day, and ElapsedSeconds relies on
  // that to count midnights.
  return static_cast<std::int32_t>(pc::Current().SteadyTicks() % pc::kTicksPerDay / 18);
}

void TickDelay(int n) {
  // The sign of n is ignored, and the wait lasts |n| changes of the tick count's low byte.
  int remaining = std::abs(n);
  if (remaining == 0) return;
  unsigned last = BiosTicks() & 0xFF;
  while (remaining > 0) {
    pc::Current().Wait();
    const unsigned now = BiosTicks() & 0xFF;
    if (now != last) {
      --remaining;
      last = now;
    }
  }
}

void StartCallClock() {
  // 32-bit arithmetic, held at the limits rather than wrapping for absurd minute counts.
  const std::int64_t limit = static_cast<std::int64_t>(ParseNumber(DoorText[MinutesText])) * 60;
  DoorSession.TimeLimitSeconds =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(limit, INT32_MIN, INT32_MAX));
  DoorSession.LastClockSecond = SteadyClockSecond();
  DoorSession.ClockDays = 0;
  // Starting one second back means a call is never at zero seconds used.
  DoorSession.StartSecond = DoorSession.LastClockSecond - 1;
}

std::int32_t CallSecondsUsed() {
  return ElapsedSeconds();
}

std::int32_t SecondsLeft() {
  const std::int64_t left =
      static_cast<std::int64_t>(DoorSession.TimeLimitSeconds) - ElapsedSeconds();
  // Holding the result at the 32-bit limits keeps a huge limit or elapsed time from wrapping.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN, INT32_MAX));
}

std::int32_t MinutesLeft() {
  return MinutesFor(SecondsLeft());
}

void StatusUpdate(int mode) {
  // Mode 1 redraws the whole status area before the clock step, mode 0 only steps the clock, and
  // any other mode does nothing.
  if (mode == 1) {
    if (DoorState[StatusLineOn] != 0) {
      const int attr = DoorState[StatusAttr];
      ClearStatusRows();
      PutConsoleText(DoorText[CallerName], 25, 2, attr);
      PutConsoleText(DoorSession.LocalMode == 1 ? DoorText[LocalModeMark] : DoorText[CallerSpeed],
                     25, DoorState[SpeedColumn], attr);
      if (DoorSession.WindowBottomRow < 24) {
        PutConsoleText(DoorText[StatusBanner], DoorSession.WindowBottomRow + 1, 1, attr);
      }
    }
    ClockStep();
  } else if (mode == 0) {
    ClockStep();
  }
}

void ClearStatusRows() {
  if (DoorState[StatusLineOn] == 0) return;
  for (int row = FirstStatusRow(); row <= 25; ++row) {
    PutConsoleText(std::string(80, ' '), row, 1, DoorState[StatusAttr]);
  }
}

void StatusMessage(std::string_view text) {
  const int attr = DoorState[StatusAttr];
  PutConsoleText(std::string(80, ' '), 25, 1, attr);
  const int length = static_cast<int>(text.size());
  // The text is centred: 20 characters start at column 30, and any text of 78 or more characters
  // starts at column 1. The substr then stops it at column 80.
  const int column = std::max(1, (80 - length) / 2);
  PutConsoleText(text.substr(0, static_cast<std::size_t>(81 - column)), 25, column, attr);
}

void TimeExpired() {
  SetLeaveReason("time limit");
  PutConsoleText(DoorText[ExpiredMark], FirstStatusRow(), 70, DoorState[StatusAttr]);
  Beep();
  SendTextNoRefresh(DoorText[ExpiredText]);
  HangUp();
  LeaveDoor();
}

void Beep() {
  SendToCaller(Bel);
}

void AdjustCallMinutes(int minutes) {
  if (DoorState[AllowTimeAdjust] != 1 || DoorState[ClockRunning] == 0) return;
  if (minutes < 0) {
    // Any negative argument takes one minute and any positive one gives one, whatever its size.
    // Giving time re-arms the warning only once StartSecond exceeds 60.
    DoorSession.StartSecond -= 60;
  } else if (minutes > 0) {
    DoorSession.StartSecond += 60;
    if (DoorSession.StartSecond > 60) DoorSession.LowTimeWarned = 0;
  }
}

}  // namespace wirefox
