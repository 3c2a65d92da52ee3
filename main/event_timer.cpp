#include "wirefox/main/event_timer.h"

#include "wirefox/pc/clock.h"

namespace wirefox {

EventTimerRecord EventTimer;

void ArmEventTimer(int seconds) {
  EventTimer.On = 1;
  EventTimer.PeriodSeconds = seconds;
  EventTimer.LastTick = BiosTicks();
  EventTimer.Elapsed = 0;
}

bool EventTimerDue() {
  if (EventTimer.On == 0) return false;
  const std::uint32_t now = BiosTicks();
  EventTimer.Elapsed +=
      static_cast<std::int64_t>(pc::TicksBetween(EventTimer.LastTick, now)) * 86400;
  EventTimer.LastTick = now;
  // Compared exactly: a day is 1573040 ticks and 86400 seconds, so n ticks are p seconds when
  // n * 86400 = p * 1573040. The schedule is kept: what runs past one period counts toward the
  // next.
  const std::int64_t period =
      static_cast<std::int64_t>(EventTimer.PeriodSeconds) * pc::kTicksPerDay;
  if (period <= 0 || EventTimer.Elapsed < period) return false;
  EventTimer.Elapsed %= period;
  return true;
}

}  // namespace wirefox
