#include "wirefox/pc/clock.h"

#include "wirefox/pc/platform.h"

namespace wirefox {

namespace pc {

std::uint32_t TicksAtNanos(std::int64_t nanosSinceMidnight) {
  if (nanosSinceMidnight <= 0) return 0;
  if (nanosSinceMidnight >= kNanosPerDay) return kTicksPerDay - 1;
  // ticks = floor(ns * 1193180 / (65536 * 1e9)). The whole seconds and the rest are scaled to
  // timer periods separately so that no product overflows; flooring the periods first does not
  // change the floored tick count.
  const std::int64_t seconds = nanosSinceMidnight / 1'000'000'000;
  const std::int64_t rest = nanosSinceMidnight % 1'000'000'000;
  const std::int64_t periods = seconds * kTimerHz + rest * kTimerHz / 1'000'000'000;
  const std::int64_t ticks = periods / kTimerDivisor;
  return ticks >= kTicksPerDay ? kTicksPerDay - 1 : static_cast<std::uint32_t>(ticks);
}

std::uint64_t TicksInDuration(std::int64_t nanos) {
  if (nanos <= 0) return 0;
  const std::int64_t periods =
      nanos / 1'000'000'000 * kTimerHz + nanos % 1'000'000'000 * kTimerHz / 1'000'000'000;
  return static_cast<std::uint64_t>(periods / kTimerDivisor);
}

std::int64_t NanosAtTick(std::uint32_t tick) {
  if (tick == 0) return 0;
  if (tick >= kTicksPerDay) return kNanosPerDay;
  // The counter shows `tick` from the first nanosecond whose timer-period count reaches
  // tick * 65536: ceil(periods * 1e9 / Hz), split into whole seconds and a rest to stay in range.
  const std::int64_t periods = static_cast<std::int64_t>(tick) * kTimerDivisor;
  const std::int64_t wholeSeconds = periods / kTimerHz;
  const std::int64_t restPeriods = periods % kTimerHz;
  return wholeSeconds * 1'000'000'000 + (restPeriods * 1'000'000'000 + kTimerHz - 1) / kTimerHz;
}

std::int32_t HundredthsAtTicks(std::uint32_t ticks) {
  if (ticks >= kTicksPerDay) ticks = kTicksPerDay - 1;
  return static_cast<std::int32_t>(static_cast<std::uint64_t>(ticks) * kTimerDivisor * 100 /
                                   kTimerHz);
}

std::uint32_t TicksBetween(std::uint32_t earlier, std::uint32_t later) {
  earlier %= kTicksPerDay;
  later %= kTicksPerDay;
  return later >= earlier ? later - earlier : later + kTicksPerDay - earlier;
}

}  // namespace pc

std::uint32_t BiosTicks() {
  return pc::Current().Ticks();
}

}  // namespace wirefox
