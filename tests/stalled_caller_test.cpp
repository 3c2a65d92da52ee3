// A caller who stops reading, in virtual time: the line takes nothing (or a little) of a long
// text, and the door must still end the call every usual way, end it as a lost carrier once the
// line has taken nothing for a minute, and carry on unharmed when the caller reads again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/call_fixture.h"
#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/output_primitives.h"

namespace wirefox {
namespace {

using test::AltKey;

constexpr std::uint64_t kSecond = 18;  // ticks of one clock second (18.2 in fact)
// The bound on a stall, in ticks.
constexpr std::uint64_t kStallTicks = (SerialLine::kStallSeconds * 1193180ull + 65535) / 65536;

// A long text, every byte told apart by its place.
std::string LongText() {
  std::string text;
  for (int line = 0; line < 400; ++line)
    text += "line " + std::to_string(line) + ": the quick brown fox\r\n";
  return text;
}

struct StallCase {
  const char* name;
  std::function<void(pc::SimPlatform&)> setUp;
  std::string reason;  // the way out, as the log names it
  std::uint64_t endFrom;
  std::uint64_t endTo;  // when the door left, in ticks since the stall began
};

void PrintTo(const StallCase& c, std::ostream* out) {
  *out << c.name;
}

using StalledCall = test::CallTest;

class StalledCaller : public test::CallTest, public ::testing::WithParamInterface<StallCase> {};

// The caller stops reading as a long text is sent; the door never gets past sending it.
TEST_P(StalledCaller, TheCallEndsTheUsualWayWhileOutputIsBlocked) {
  const StallCase& c = GetParam();
  OpenCall();
  sim.SetLineAccepting(false);
  c.setUp(sim);
  const std::uint64_t start = sim.Elapsed();
  std::string leaveReason;
  const std::optional<int> code = RunDoor([] {
    SendText(LongText());
    ADD_FAILURE() << "the send returned though the caller never took it";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(DoorLog.leaveReason, c.reason);
  EXPECT_GE(sim.Elapsed() - start, c.endFrom);
  EXPECT_LE(sim.Elapsed() - start, c.endTo);
  EXPECT_FALSE(sim.LineOpen()) << "the line is closed";
  EXPECT_EQ(sim.LineOutputQueued(), 0u);
  EXPECT_LT(sim.Sent().size(), LongText().size());
}

const StallCase kStallCases[] = {
    {"SysopAltX",
     [](pc::SimPlatform& sim) {
       sim.After(10 * kSecond, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanX)); });
     },
     "sysop: back to the BBS", 10 * kSecond, 10 * kSecond + 1},
    {"SysopAltH",
     [](pc::SimPlatform& sim) {
       sim.After(10 * kSecond, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanH)); });
     },
     // The hang-up keeps DTR down for HangupDropTicks (55) before leaving.
     "sysop: hang-up", 10 * kSecond + 55, 10 * kSecond + 57},
    {"Termination",
     [](pc::SimPlatform& sim) {
       sim.After(10 * kSecond, [](pc::SimPlatform& s) { s.RequestTermination(); });
     },
     "asked to end by a signal", 10 * kSecond, 10 * kSecond + 1},
    {"CarrierDrops",
     [](pc::SimPlatform& sim) {
       sim.After(10 * kSecond, [](pc::SimPlatform& s) { s.SetCarrier(false); });
     },
     "lost carrier", 10 * kSecond, 10 * kSecond + 20},
    {"TimeLimit",
     [](pc::SimPlatform&) {
       DoorSession.TimeLimitSeconds += 30 - SecondsLeft();  // 30 seconds left
     },
     "time limit", 29 * kSecond, 32 * kSecond + 56},
    {"Inactivity",  // a caller who reads a byte now and then is no stall, but is idle
     [](pc::SimPlatform& sim) {
       DoorSession.InactivitySeconds = 100;
       sim.EveryWait([](pc::SimPlatform& s) {
         if (s.Elapsed() % (10 * kSecond) == 0) s.LetLineTake(1);
       });
     },
     "inactivity time-out", 100 * kSecond, 103 * kSecond + 54 + 56},
    {"NothingTakenForAMinute", [](pc::SimPlatform&) {}, "lost carrier", kStallTicks,
     kStallTicks + 20},
};

INSTANTIATE_TEST_SUITE_P(Ways, StalledCaller, ::testing::ValuesIn(kStallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The caller takes nothing for 50 seconds, then reads again: every byte arrives, in order, and the
// game goes on to read the caller's key.
TEST_F(StalledCall, ACallerWhoReadsAgainBeforeTheBoundGetsEverythingInOrder) {
  OpenCall();
  sim.SetLineAccepting(false);
  const std::uint64_t start = sim.Elapsed();
  sim.After(50 * kSecond, [](pc::SimPlatform& s) { s.SetLineAccepting(true); });
  sim.WhenSent("the end", [](pc::SimPlatform& s) { s.CallerSends("y"); });
  std::uint64_t sentAt = 0;
  const std::optional<int> code = RunDoor([&] {
    SendText(LongText());
    sentAt = sim.Elapsed();
    SendText("the end");
    EXPECT_EQ(WaitKey(), "y");
  });
  EXPECT_EQ(code, std::nullopt) << "the call went on";
  EXPECT_EQ(sentAt - start, 50 * kSecond) << "the send returned once the line had taken it";
  EXPECT_EQ(sim.Sent(), LongText() + "the end");
  EXPECT_TRUE(sim.LineOpen());
}

// A trickle is progress: a caller who takes a byte every 30 seconds is never taken for a stall,
// however long the text (the inactivity time-out is what ends such a call).
TEST_F(StalledCall, ALineThatTakesSomethingWithinTheBoundIsNoStall) {
  OpenCall();
  DoorSession.InactivitySeconds = 32000;
  sim.SetLineAccepting(false);
  sim.EveryWait([](pc::SimPlatform& s) {
    if (s.Elapsed() % (30 * kSecond) == 0) s.LetLineTake(1);
  });
  sim.After(5 * 60 * kSecond, [](pc::SimPlatform& s) { s.SetLineAccepting(true); });
  const std::optional<int> code = RunDoor([] { SendText(LongText()); });
  EXPECT_EQ(code, std::nullopt);
  EXPECT_EQ(sim.Sent(), LongText());
}

}  // namespace
}  // namespace wirefox
