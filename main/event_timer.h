// The main program's periodic event: due every few seconds of the PC clock from the moment set-up
// armed it. The game serves it at the steps of its own scripts (its handler is the game's Esc
// watcher); this file keeps the time.
#pragma once

#include <cstdint>

namespace wirefox {

struct EventTimerRecord {
  std::int16_t On = 0;             // 1 once armed and switched on
  std::int32_t PeriodSeconds = 0;  // seconds of the PC clock between two events
  std::uint32_t LastTick = 0;      // the tick counter when the time was last taken
  std::int64_t Elapsed = 0;        // ticks since the event last fell due, times 86400
  friend bool operator==(const EventTimerRecord&, const EventTimerRecord&) = default;
};
extern EventTimerRecord EventTimer;

// Arms the event: first due `seconds` from now, then every `seconds` after that.
void ArmEventTimer(int seconds);

// Takes the time: true when the event has fallen due since the last call that said so (several
// periods passed together count once). The tick counter restarting at midnight changes nothing.
// False while the event is off.
bool EventTimerDue();

}  // namespace wirefox
