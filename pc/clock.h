// The PC's clock: the BIOS tick counter and the time of day derived from it.
//
// The timer chip runs at 1193180 Hz and the BIOS counts one tick every 65536 of its periods, about
// 18.2 ticks a second. The counter starts at 0 at local midnight and reaches 1573039 just before
// the next one. Everything here is plain arithmetic on those numbers; the platform supplies the
// current value (see platform.h).
#pragma once

#include <cstdint>

namespace wirefox {

namespace pc {

inline constexpr std::uint32_t kTimerHz = 1193180;
inline constexpr std::uint32_t kTimerDivisor = 65536;
// Ticks in a day: 86400 s * 1193180 / 65536, truncated.
inline constexpr std::uint32_t kTicksPerDay = 1573040;
inline constexpr std::int64_t kNanosPerDay = 86'400'000'000'000;

// The tick count at a time of day given in nanoseconds since local midnight. Values outside the
// day (a leap second, a clock that jumped) are held to the last tick of the day or to tick 0.
std::uint32_t TicksAtNanos(std::int64_t nanosSinceMidnight);

// The ticks in a duration of `nanos` nanoseconds (0 for a negative one), truncated.
std::uint64_t TicksInDuration(std::int64_t nanos);

// The first nanosecond since midnight at which the counter shows `tick` (0 .. kTicksPerDay). Tick
// kTicksPerDay stands for the next midnight, where the counter restarts at 0.
std::int64_t NanosAtTick(std::uint32_t tick);

// The time of day in hundredths of a second, as DOS reports it: derived from the ticks, so it
// steps once per tick (by 5 or 6 hundredths). 0 .. 8639999.
std::int32_t HundredthsAtTicks(std::uint32_t ticks);

// Ticks from `earlier` to `later` on the counter, counting a pass through midnight: 0 ..
// kTicksPerDay - 1.
std::uint32_t TicksBetween(std::uint32_t earlier, std::uint32_t later);

}  // namespace pc

// The BIOS tick counter now: 0 .. 1573039, back to 0 at midnight.
std::uint32_t BiosTicks();

}  // namespace wirefox
