// Whole calls in virtual time: the door opened, waiting for keys with WaitKey, and every way out
// of the call (inactivity, lost carrier, time used up, the sysop's keys, a termination request),
// each ending with the exit code and the state of the line checked. Then the single pieces of
// housekeeping and leaving whose effects a whole call does not show.
#include "wirefox/door/housekeeping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/leaving.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/input/sysop_keys.h"
#include "wirefox/output/output_primitives.h"

namespace wirefox {
namespace {

using test::AltKey;
using test::CallTexts;
using test::Trimmed;

constexpr std::uint64_t kSecond = 18;  // ticks of one clock second

// A text the caller is first sent within ticks [from, to] of the call's start.
struct Moment {
  std::string text;
  std::uint64_t from;
  std::uint64_t to;
};

struct CallScenario {
  const char* name;
  int emulation = 1;
  bool local = false;
  int startHour = 12;
  int startMinute = 0;
  // Settings and script, once the door is open.
  std::function<void(pc::SimPlatform&)> setUp = {};
  // The door reads this many keys with WaitKey, then leaves as at the end of the game.
  int keysToRead = 1;
  std::string keysRead = {};
  // Everything the caller was sent, exactly.
  std::string sent = {};
  std::vector<Moment> moments = {};
  // When the door ended, in ticks since the start.
  std::uint64_t endFrom = 0;
  std::uint64_t endTo = 0;
  // When DTR was dropped (for HangupDropTicks, 55 ticks); nothing: never touched.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> dtrDropped = {};
  // What row 25 shows at a moment of the call (when rowThen is not empty).
  std::uint64_t rowAt = 0;
  std::string rowThen = {};
  // How far the sysop's minute keys moved the call clock's start, in clock seconds.
  int startMoved = 0;
  bool timeSlicesReleased = true;
};

// gtest names the case by its name rather than printing its bytes.
void PrintTo(const CallScenario& c, std::ostream* out) {
  *out << c.name;
}

const CallTexts kAnsi(true);
const CallTexts kPlain(false);

// Leaves the call `seconds` of time from now.
void LeaveSeconds(std::int32_t seconds) {
  DoorSession.TimeLimitSeconds += seconds - SecondsLeft();
}

// The console as ScreenText() gives it when every cell is blank.
std::string BlankScreen() {
  std::string blank;
  for (int row = 0; row < 25; ++row)
    blank += std::string(80, ' ') + "\n";
  return blank;
}

void SetInactivity(std::int16_t seconds) {
  DoorState[InactivitySeconds] = seconds;
  DoorSession.InactivitySeconds = seconds;
}

// The idle warning when the idle time first exceeds 270 clock seconds, the hang-up when it first
// exceeds 300 (a clock second is 18 ticks; a wait across midnight may see the day's last, short
// second, 2 ticks long), 54 ticks of pause, then DTR low for 55 ticks.
constexpr std::uint64_t kWarnFrom = 270 * kSecond + 1, kWarnTo = 271 * kSecond + 2;
constexpr std::uint64_t kHangupFrom = 300 * kSecond + 1, kHangupTo = 301 * kSecond + 2;

CallScenario IdleCall(const char* name, const CallTexts& texts, std::string reset) {
  return CallScenario{
      .name = name,
      .keysRead = "",
      .sent = "\a" + texts.idleWarn + "\r\n" + texts.idleHangup + "\r\n" + reset,
      .moments = {{texts.idleWarn, kWarnFrom, kWarnTo}, {texts.idleHangup, kHangupFrom, kHangupTo}},
      .endFrom = kHangupFrom + 54 + 55,
      .endTo = kHangupTo + 54 + 55,
      .dtrDropped = std::pair{kHangupFrom + 54, kHangupTo + 54},
  };
}

std::vector<CallScenario> Scenarios() {
  std::vector<CallScenario> all;

  all.push_back(IdleCall("IdleWarningAt270AndHangUpAt300", kAnsi, "\x1b[0m"));
  {
    CallScenario c = IdleCall("IdleTimeOutAcrossMidnight", kAnsi, "\x1b[0m");
    c.startHour = 23;
    c.startMinute = 58;  // midnight comes 2 minutes into the wait
    all.push_back(c);
  }
  {
    // Configuration item 7 YES: no time slice is given away, yet every pass sleeps (the spin
    // guard would stop a 5-minute wait that did not).
    CallScenario c = IdleCall("Item7YesNeverReleasesTimeSlicesYetSleeps", kAnsi, "\x1b[0m");
    c.setUp = [](pc::SimPlatform&) { DoorState[ReleaseTimeSlices] = 0; };
    c.timeSlicesReleased = false;
    all.push_back(c);
  }
  {
    CallScenario c = IdleCall("APlainTextCallerGetsNoEscapeSequence", kPlain, "");
    c.emulation = 0;
    all.push_back(c);
  }
  {
    // Local: the sysop is the caller; nothing is sent, no DTR, and the carrier is never lost.
    CallScenario c = IdleCall("LocalIdleTimeOutNeverLosesTheCarrier", kAnsi, "");
    c.emulation = 2;
    c.local = true;
    c.setUp = [](pc::SimPlatform& sim) {
      sim.After(10, [](pc::SimPlatform& s) { s.SetCarrier(false); });
    };
    c.sent = "";
    c.moments = {};
    c.endFrom = kHangupFrom + 54;
    c.endTo = kHangupTo + 54;
    c.dtrDropped.reset();
    all.push_back(c);
  }

  // InactivitySeconds below 30: the warning comes on the first pass of every wait.
  all.push_back(CallScenario{
      .name = "InactivityBelow30WarnsAtOnceInEveryWait",
      .setUp =
          [](pc::SimPlatform& sim) {
            SetInactivity(20);
            sim.At(100, [](pc::SimPlatform& s) { s.CallerSends("a"); });
          },
      .keysToRead = 2,
      .keysRead = "a",
      .sent = "\a" + kAnsi.idleWarn + "\r\n\a" + kAnsi.idleWarn + "\r\n" + kAnsi.idleHangup +
              "\r\n\x1b[0m",
      .moments = {{kAnsi.idleWarn, 0, 0},
                  {kAnsi.idleHangup, 100 + 20 * kSecond + 1, 100 + 21 * kSecond}},
      .endFrom = 100 + 20 * kSecond + 1 + 54 + 55,
      .endTo = 100 + 21 * kSecond + 54 + 55,
      .dtrDropped = std::pair{100 + 20 * kSecond + 1 + 54, 100 + 21 * kSecond + 54},
  });

  // The carrier drops: the sysop sees the message for NoCarrierDelayTicks (18), nothing more
  // reaches the caller, DTR stays as it is and the line is closed.
  all.push_back(CallScenario{
      .name = "CarrierLostWhileWaiting",
      .setUp =
          [](pc::SimPlatform& sim) {
            sim.At(100, [](pc::SimPlatform& s) { s.SetCarrier(false); });
          },
      .sent = "",
      .endFrom = 118,
      .endTo = 119,
      .rowAt = 110,
      .rowThen = "No Carrier, Communication Lost.",
  });

  // 200 seconds left and keys now and then: the low-time warning once, when fewer than 120
  // seconds are left, however many waits follow; then the expiry, the hang-up and out.
  all.push_back(CallScenario{
      .name = "TimeUsedUpWhileWaitingWithTheLowTimeWarningOnce",
      .setUp =
          [](pc::SimPlatform& sim) {
            LeaveSeconds(200);
            sim.At(85 * kSecond, [](pc::SimPlatform& s) { s.CallerSends("a"); });
            sim.At(95 * kSecond, [](pc::SimPlatform& s) { s.PressKeys("b"); });
          },
      .keysToRead = 3,
      .keysRead = "ab",
      .sent = "\a\r\n" + kAnsi.lowTime + "\r\n\a" + kAnsi.expired + "\x1b[0m",
      .moments = {{kAnsi.lowTime, 80 * kSecond + 1, 81 * kSecond},
                  {kAnsi.expired, 199 * kSecond + 1, 200 * kSecond}},
      .endFrom = 199 * kSecond + 1 + 55,
      .endTo = 200 * kSecond + 55,
      .dtrDropped = std::pair{199 * kSecond + 1, 200 * kSecond},
  });

  // The sysop's keys.
  const auto press = [](std::uint64_t at, pc::KeyStroke key) {
    return [at, key](pc::SimPlatform& sim) {
      sim.At(at, [key](pc::SimPlatform& s) { s.PressKey(key); });
    };
  };
  all.push_back(CallScenario{
      .name = "AltXLeavesWithAllowSysopExit1",
      .setUp = press(20, AltKey(test::kScanX)),
      .sent = "\x1b[0m",
      .endFrom = 20,
      .endTo = 20,
  });
  all.push_back(CallScenario{
      .name = "AltRLeavesWithAllowSysopExit1",
      .setUp = press(20, AltKey(test::kScanR)),
      .sent = "\x1b[0m",
      .endFrom = 20,
      .endTo = 20,
  });
  for (const std::uint8_t scan : {test::kScanX, test::kScanR}) {
    all.push_back(CallScenario{
        .name = scan == test::kScanX ? "AltXIsConsumedWithAllowSysopExit0"
                                     : "AltRIsConsumedWithAllowSysopExit0",
        .setUp =
            [scan](pc::SimPlatform& sim) {
              DoorState[AllowSysopExit] = 0;
              sim.At(20, [scan](pc::SimPlatform& s) { s.PressKey(AltKey(scan)); });
              sim.At(40, [](pc::SimPlatform& s) { s.PressKeys("q"); });
            },
        .keysRead = "q",
        .sent = "\x1b[0m",
        .endFrom = 40,
        .endTo = 40,
    });
  }
  all.push_back(CallScenario{
      .name = "AltHHangsUpThenLeaves",
      .setUp = press(20, AltKey(test::kScanH)),
      .sent = "\x1b[0m",
      .endFrom = 20 + 55,
      .endTo = 20 + 55,
      .dtrDropped = std::pair{20, 20},
      .rowAt = 40,
      .rowThen = "Hanging Up...",
  });
  all.push_back(CallScenario{
      .name = "MinuteKeysAreOffByDefault",
      .setUp =
          [](pc::SimPlatform& sim) {
            sim.At(20, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanMinus)); });
            sim.At(21, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanEquals)); });
            sim.At(40, [](pc::SimPlatform& s) { s.PressKeys("q"); });
          },
      .keysRead = "q",
      .sent = "\x1b[0m",
      .endFrom = 40,
      .endTo = 40,
      .startMoved = 0,
  });
  all.push_back(CallScenario{
      .name = "MinuteKeysWorkWhenAllowed",
      .setUp =
          [](pc::SimPlatform& sim) {
            DoorState[AllowTimeAdjust] = 1;
            sim.At(20, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanMinus)); });
            sim.At(21, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanMinus)); });
            sim.At(22, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanEquals)); });
            sim.At(40, [](pc::SimPlatform& s) { s.PressKeys("q"); });
          },
      .keysRead = "q",
      .sent = "\x1b[0m",
      .endFrom = 40,
      .endTo = 40,
      .startMoved = -60,
  });

  // SIGTERM: out through LeaveDoor like the leave key, even where that key is off.
  all.push_back(CallScenario{
      .name = "TerminationRequestLeaves",
      .setUp =
          [](pc::SimPlatform& sim) {
            DoorState[AllowSysopExit] = 0;
            sim.At(50, [](pc::SimPlatform& s) { s.RequestTermination(); });
          },
      .sent = "\x1b[0m",
      .endFrom = 50,
      .endTo = 50,
  });

  // What the last reset depends on: a plain-text caller, however the number was written, gets
  // none; ANSI and AVATAR callers do.
  for (const int emulation : {-1, 0, 2}) {
    all.push_back(CallScenario{
        .name = emulation < 0    ? "LeavingANegativeEmulationSendsNoEscape"
                : emulation == 0 ? "LeavingPlainTextSendsNoEscape"
                                 : "LeavingAvatarResetsTheColours",
        .emulation = emulation,
        .setUp = press(20, AltKey(test::kScanX)),
        .sent = emulation >= 1 ? "\x1b[0m" : "",
        .endFrom = 20,
        .endTo = 20,
    });
  }
  return all;
}

class WholeCall : public test::CallTest, public ::testing::WithParamInterface<CallScenario> {};

TEST_P(WholeCall, EndsWithExitCode0AndTheLineGivenBack) {
  const CallScenario& c = GetParam();
  sim.SetTimeOfDay(c.startHour, c.startMinute, 0);
  OpenCall(c.emulation, c.local);
  const std::int32_t clockStart = DoorSession.StartSecond;
  if (c.setUp) c.setUp(sim);

  std::map<std::string, std::uint64_t> firstSent;
  for (const Moment& m : c.moments) {
    sim.WhenSent(m.text, [&firstSent, text = m.text](pc::SimPlatform& s) {
      firstSent.emplace(text, s.Elapsed());
    });
  }
  std::string rowThen;
  if (!c.rowThen.empty()) {
    sim.At(c.rowAt, [&rowThen](pc::SimPlatform& s) { rowThen = s.RowText(25); });
  }

  std::string keys;
  const std::optional<int> exit = RunDoor([&] {
    for (int i = 0; i < c.keysToRead; ++i)
      keys += WaitKey();
    LeaveDoor();
  });

  EXPECT_EQ(exit, 0);
  EXPECT_EQ(keys, c.keysRead);
  EXPECT_EQ(sim.Sent(), c.sent);
  for (const Moment& m : c.moments) {
    SCOPED_TRACE(m.text);
    ASSERT_EQ(firstSent.count(m.text), 1u);
    EXPECT_GE(firstSent[m.text], m.from);
    EXPECT_LE(firstSent[m.text], m.to);
  }
  EXPECT_GE(sim.Elapsed(), c.endFrom);
  EXPECT_LE(sim.Elapsed(), c.endTo);

  if (c.dtrDropped) {
    ASSERT_EQ(sim.DtrChanges().size(), 2u);
    const auto [droppedAt, low] = sim.DtrChanges()[0];
    EXPECT_FALSE(low);
    EXPECT_GE(droppedAt, c.dtrDropped->first);
    EXPECT_LE(droppedAt, c.dtrDropped->second);
    EXPECT_EQ(sim.DtrChanges()[1], (std::pair<std::uint64_t, bool>{droppedAt + 55, true}))
        << "DTR low for HangupDropTicks (55 ticks, about 3 seconds), then raised again";
  } else {
    EXPECT_TRUE(sim.DtrChanges().empty());
  }

  EXPECT_FALSE(sim.LineOpen());
  if (c.local) {
    EXPECT_EQ(sim.LineOpenCount(), 0);
    EXPECT_EQ(sim.ScreenText(), BlankScreen()) << "a local run ends on a cleared screen";
    EXPECT_EQ(sim.Video().cursorRow, 1);
    EXPECT_EQ(sim.Video().cursorColumn, 1);
  } else {
    EXPECT_EQ(sim.LineCloseCount(), 1);
    EXPECT_EQ(Trimmed(sim.RowText(25)), "Returning to BBS...");
  }
  if (!c.rowThen.empty()) {
    EXPECT_EQ(Trimmed(rowThen), c.rowThen);
  }
  EXPECT_EQ(DoorSession.StartSecond - clockStart, c.startMoved);
  EXPECT_EQ(sim.TimeSlicesReleased() > 0, c.timeSlicesReleased);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WholeCall, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Pieces a whole call does not show on its own --------------------------------------------

class Housekeeping : public test::CallTest {};

// The time runs out while the door sends and never waits for a key: the send's clock step gives
// the low-time warning once and then ends the call, after the text that was being sent.
TEST_F(Housekeeping, TimeUsedUpWhileSending) {
  OpenCall();
  LeaveSeconds(200);
  const std::optional<int> exit = RunDoor([] {
    for (;;) {
      SendText(".");
      TickDelay(18);
    }
  });
  EXPECT_EQ(exit, 0);
  const std::string& sent = sim.Sent();
  EXPECT_EQ(test::Count(sent, kAnsi.lowTime), 1);
  EXPECT_NE(sent.find(".\a\r\n" + kAnsi.lowTime + "\r\n."), std::string::npos);
  const std::string end = ".\a" + kAnsi.expired + "\x1b[0m";
  ASSERT_GE(sent.size(), end.size());
  EXPECT_EQ(sent.substr(sent.size() - end.size()), end);
  // One dot a second for 200 seconds, the first at once; the two messages hold a full stop each.
  EXPECT_EQ(test::Count(sent, "."), 201 + 2);
  ASSERT_EQ(sim.DtrChanges().size(), 2u);
  EXPECT_EQ(sim.DtrChanges()[1].first - sim.DtrChanges()[0].first, 55u);
  EXPECT_FALSE(sim.LineOpen());
}

// FlushInput drops what the caller sent and every console key; locally there is no line to purge.
TEST_F(Housekeeping, FlushInputEmptiesBothSidesOrOnlyTheConsoleLocally) {
  for (const bool local : {false, true}) {
    SCOPED_TRACE(local ? "local" : "line open");
    test::TempDir scratch;
    pc::SimPlatform fresh(scratch.Path());
    pc::ScopedPlatform installed(fresh);
    CallerLine.Close();
    DoorSession = DoorSessionRecord{};
    OpenCall(1, local);
    fresh.PressKeys("abc");
    fresh.PressKey(AltKey(test::kScanQ));  // no hot key: dropped (a hot key is served)
    fresh.CallerSends("xyz");
    FlushInput();
    EXPECT_EQ(fresh.PendingKeys(), 0u);
    EXPECT_EQ(fresh.InputPurges(), local ? 0 : 1);
    EXPECT_EQ(fresh.PendingCallerBytes(), local ? 3u : 0u);
  }
}

// HangUp holds DTR low for HangupDropTicks ticks (55: about three seconds) with the message on
// the status row, and returns; locally only the message is shown.
TEST_F(Housekeeping, HangUpDropsDtrForHangupDropTicks) {
  struct Case {
    const char* what;
    bool local;
    std::int16_t dropTicks;
  };
  const Case cases[] = {{"55 ticks", false, 55}, {"18 ticks", false, 18}, {"local", true, 55}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir scratch;
    pc::SimPlatform fresh(scratch.Path());
    pc::ScopedPlatform installed(fresh);
    CallerLine.Close();
    DoorSession = DoorSessionRecord{};
    OpenCall(1, c.local);
    DoorState[HangupDropTicks] = c.dropTicks;
    HangUp();
    EXPECT_EQ(Trimmed(fresh.RowText(25)), "Hanging Up...");
    if (c.local) {
      EXPECT_TRUE(fresh.DtrChanges().empty());
      EXPECT_EQ(fresh.Elapsed(), 0u) << "nothing to wait for";
    } else {
      using Change = std::pair<std::uint64_t, bool>;
      EXPECT_EQ(fresh.DtrChanges(),
                (std::vector<Change>{{0, false}, {static_cast<std::uint64_t>(c.dropTicks), true}}));
      EXPECT_TRUE(fresh.LineOpen()) << "HangUp does not close the line";
    }
    EXPECT_EQ(fresh.Sent(), "");
  }
}

// FatalError: the message on the sysop's console only, then out like any other way.
TEST_F(Housekeeping, FatalErrorTellsOnlyTheSysop) {
  OpenCall();
  const std::optional<int> exit = RunDoor([] { FatalError("the data file is damaged"); });
  EXPECT_EQ(exit, 0);
  EXPECT_EQ(sim.Sent(), "\x1b[0m");
  EXPECT_EQ(Trimmed(sim.RowText(2)), "ERROR: the data file is damaged");
  EXPECT_EQ(Trimmed(sim.RowText(25)), "Returning to BBS...");
  EXPECT_FALSE(sim.LineOpen());
}

}  // namespace
}  // namespace wirefox
