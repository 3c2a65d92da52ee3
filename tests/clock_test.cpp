#include <gtest/gtest.h>

#include "tests/support/sim_fixture.h"
#include "wirefox/pc/clock.h"

namespace wirefox {
namespace {

using pc::kNanosPerDay;
using pc::kTicksPerDay;

constexpr std::int64_t kSecond = 1'000'000'000;

TEST(TickArithmetic, CountsFromMidnightAtTheTimerRate) {
  struct Case {
    std::int64_t nanos;
    std::uint32_t ticks;
  };
  const Case cases[] = {
      {0, 0},
      {-5, 0},                                 // before midnight: held at the start of the day
      {54'925'000, 0},                         // just before the first tick (54.925 ms)
      {54'926'000, 1},                         // just after it
      {kSecond, 18},                           // 18.2 ticks a second
      {3600 * kSecond, 65543},                 // one hour
      {12 * 3600 * kSecond, 786520},           // noon: half of the day
      {kNanosPerDay - 60 * kSecond, 1571947},  // 23:59:00
      {kNanosPerDay - 1, kTicksPerDay - 1},    // the last nanosecond of the day
      {kNanosPerDay + 3 * kSecond, kTicksPerDay - 1},  // a leap second is held at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::TicksAtNanos(c.nanos), c.ticks) << c.nanos;
  }
}

TEST(TickArithmetic, TickBoundariesAgreeWithTheCounter) {
  // Every boundary is the first nanosecond of its tick, at the start, the middle and the midnight
  // edge of the day.
  for (std::uint32_t tick : {1u, 2u, 17u, 18u, 786520u, kTicksPerDay - 2, kTicksPerDay - 1}) {
    const std::int64_t at = pc::NanosAtTick(tick);
    EXPECT_EQ(pc::TicksAtNanos(at), tick) << tick;
    EXPECT_EQ(pc::TicksAtNanos(at - 1), tick - 1) << tick;
  }
  EXPECT_EQ(pc::NanosAtTick(0), 0);
  EXPECT_EQ(pc::NanosAtTick(kTicksPerDay), kNanosPerDay);  // the next midnight
  // The day is not a whole number of ticks: its last tick runs about 2 ms longer than the others.
  EXPECT_GT(kNanosPerDay - pc::NanosAtTick(kTicksPerDay - 1), pc::NanosAtTick(1));
  EXPECT_LT(kNanosPerDay - pc::NanosAtTick(kTicksPerDay - 1), pc::NanosAtTick(1) + 2'200'000);
}

TEST(TickArithmetic, TicksBetweenCountsAcrossMidnight) {
  EXPECT_EQ(pc::TicksBetween(100, 118), 18u);
  EXPECT_EQ(pc::TicksBetween(kTicksPerDay - 10, 8), 18u);
  EXPECT_EQ(pc::TicksBetween(kTicksPerDay - 1, 0), 1u);
  EXPECT_EQ(pc::TicksBetween(5, 5), 0u);
}

TEST(TickArithmetic, TimeOfDayInHundredthsStepsOncePerTick) {
  EXPECT_EQ(pc::HundredthsAtTicks(0), 0);
  EXPECT_EQ(pc::HundredthsAtTicks(1), 5);                       // 5.49 hundredths, truncated
  EXPECT_EQ(pc::HundredthsAtTicks(2), 10);                      // 10.98
  EXPECT_EQ(pc::HundredthsAtTicks(18), 98);                     // 98.87
  EXPECT_EQ(pc::HundredthsAtTicks(kTicksPerDay - 1), 8639994);  // 23:59:59.94
  // Each tick moves the time of day by 5 or 6 hundredths, never 0: a wait for the time to pass
  // a mark always ends.
  for (std::uint32_t t = 0; t + 1 < 2000; ++t) {
    const int step = pc::HundredthsAtTicks(t + 1) - pc::HundredthsAtTicks(t);
    ASSERT_TRUE(step == 5 || step == 6) << t;
  }
}

using SimulatedClock = test::SimTest;

TEST_F(SimulatedClock, CrossesMidnightAndMovesTheDateOn) {
  sim.SetDate(pc::CalendarDate{2026, 12, 31});
  sim.SetTimeOfDay(23, 59, 59);
  const std::uint32_t start = BiosTicks();
  EXPECT_EQ(start, kTicksPerDay - 18);  // 23:59:59 is the first tick at or after that second
  int waits = 0;
  while (BiosTicks() >= start) {
    sim.Wait();
    ++waits;
  }
  EXPECT_EQ(waits, 18);  // 18 ticks later the counter restarts...
  EXPECT_EQ(BiosTicks(), 0u);
  EXPECT_EQ(sim.Today(), (pc::CalendarDate{2027, 1, 1}));  // ...and the year turns
  EXPECT_EQ(sim.Elapsed(), 18u);
}

TEST(SimulatedCalendar, NextDayFollowsTheGregorianCalendar) {
  struct Case {
    pc::CalendarDate day, next;
  };
  const Case cases[] = {
      {{2026, 12, 12}, {2026, 12, 13}}, {{2026, 1, 31}, {2026, 2, 1}},
      {{2026, 2, 28}, {2026, 3, 1}},    {{2028, 2, 28}, {2028, 2, 29}},
      {{2028, 2, 29}, {2028, 3, 1}},    {{2100, 2, 28}, {2100, 3, 1}},
      {{2000, 2, 28}, {2000, 2, 29}},   {{2026, 4, 30}, {2026, 5, 1}},
      {{2026, 12, 31}, {2027, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::NextDay(c.day), c.next) << c.day.year << "-" << c.day.month << "-" << c.day.day;
    EXPECT_EQ(pc::PreviousDay(c.next), c.day);
  }
}

TEST(TickArithmetic, TicksInADurationAtTheTimerRate) {
  const std::pair<std::int64_t, std::uint64_t> cases[] = {
      {-5, 0},
      {0, 0},
      {54'925'000, 0},  // a tick is 54.925 ms and a little more
      {54'926'000, 1},
      {86'400'000'000'000, pc::kTicksPerDay},
      {3'650 * 86'400'000'000'000LL, 5'741'596'142u},  // ten years: no overflow on the way
  };
  for (const auto& [nanos, ticks] : cases)
    EXPECT_EQ(pc::TicksInDuration(nanos), ticks) << nanos;
}

// Stepping the simulated wall clock moves the counter and the date, and nothing else.
TEST_F(SimulatedClock, AStepOfTheWallClockLeavesTheSteadyClockAlone) {
  sim.SetDate(pc::CalendarDate{2027, 1, 1});
  sim.SetTimeOfDay(0, 30, 0);
  const std::uint64_t steady = sim.SteadyTicks();
  EXPECT_EQ(steady % pc::kTicksPerDay, sim.Ticks());
  sim.StepWallClock(-65543);  // an hour back, into the last year
  EXPECT_EQ(sim.Today(), (pc::CalendarDate{2026, 12, 31}));
  EXPECT_EQ(sim.Ticks(), 32772u + pc::kTicksPerDay - 65543);
  EXPECT_EQ(sim.SteadyTicks(), steady);
  sim.Wait();
  EXPECT_EQ(sim.SteadyTicks(), steady + 1);
  sim.StepWallClock(65543 + 2 * pc::kTicksPerDay);
  EXPECT_EQ(sim.Today(), (pc::CalendarDate{2027, 1, 3}));
  EXPECT_EQ(sim.Ticks(), 32773u);
  EXPECT_EQ(sim.SteadyTicks(), steady + 1);
}

}  // namespace
}  // namespace wirefox
