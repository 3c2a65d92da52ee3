// The door's own code around the sysop's interventions: hooks before and after the chat and the
// shell, before every way out of the door, and the door's own sysop hot keys; in virtual time.
#include "wirefox/door/door_hooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/door/leaving.h"
#include "wirefox/input/keys.h"
#include "wirefox/input/sysop_keys.h"
#include "wirefox/output/output_primitives.h"
#include "tests/support/call_fixture.h"

namespace wirefox {
namespace {

using test::AltKey;
using test::Count;

constexpr std::uint8_t kScanS = 0x1F;  // Alt-S: no built-in key
constexpr std::int16_t kAltS = -kScanS;

// A call of its own for one case of a table: a fresh simulated platform, installed while it
// lives, and the hooks and the log's reason back to their start.
struct FreshCall {
  FreshCall() {
    DoorHooks = DoorHooksRecord{};
    DoorLog.leaveReason.clear();
  }
  test::TempDir dir;
  pc::SimPlatform sim{dir.Path()};
  pc::ScopedPlatform installed{sim};
};

class DoorHooksTest : public test::CallTest {
 protected:
  void SetUp() override {
    test::CallTest::SetUp();
    DoorHooks = DoorHooksRecord{};
    DoorLog.leaveReason.clear();
  }
  void TearDown() override { DoorHooks = DoorHooksRecord{}; }
  // Opens the door on the platform installed now, with the session back to its first values.
  void OpenAfresh() {
    CallerLine.Close();
    DoorSession = DoorSessionRecord{};
    OpenCall();
    static_cast<pc::SimPlatform&>(pc::Current()).TakeSent();
  }
  std::optional<int> WaitOneKeyAndLeave() {
    return RunDoor([this] {
      keyRead = WaitKey();
      LeaveDoor();
    });
  }
  // A hook that notes `name` in `events`.
  std::function<void()> Note(const char* name) {
    return [this, name] { events.push_back(name); };
  }

  std::vector<std::string> events;
  std::string keyRead;
};

// --- Leaving -----------------------------------------------------------------------------------

// Every way out runs beforeLeaving once, with the reason the log gets, while the line is still
// open: a goodbye it sends reaches the caller (unless the carrier is gone) before the colours are
// reset, and the way out itself is taken once (one time-limit text, one hang-up).
TEST_F(DoorHooksTest, EveryWayOutRunsTheLeavingHookOnceWithItsReason) {
  struct Case {
    const char* reason;
    std::function<void(pc::SimPlatform&)> setUp;  // before the door waits for a key
    std::function<void()> door;                   // what the door does; nothing: waits a key
    bool carrier = true;                          // a goodbye can reach the caller
    int dtrChanges = 0;
  };
  const auto at10 = [](std::function<void(pc::SimPlatform&)> action) {
    return [action](pc::SimPlatform& s) { s.At(10, action); };
  };
  const auto press = [&at10](std::uint8_t scan) {
    return at10([scan](pc::SimPlatform& s) { s.PressKey(AltKey(scan)); });
  };
  const Case cases[] = {
      {"sysop: back to the BBS", press(test::kScanX), nullptr},
      {"sysop: back to the BBS", press(test::kScanR), nullptr},
      {"sysop: hang-up", press(test::kScanH), nullptr, true, 2},
      {"time limit", [](pc::SimPlatform&) { DoorSession.TimeLimitSeconds = 5; }, nullptr, true, 2},
      {"lost carrier", at10([](pc::SimPlatform& s) { s.SetCarrier(false); }), nullptr, false},
      {"inactivity time-out", [](pc::SimPlatform&) { DoorSession.InactivitySeconds = 40; }, nullptr,
       true, 2},
      {"asked to end by a signal", at10([](pc::SimPlatform& s) { s.RequestTermination(); }),
       nullptr},
      {"the door ended", nullptr, [] { LeaveDoor(); }},
      {"error: the data file is gone", nullptr, [] { FatalError("the data file is gone"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    OpenAfresh();
    DoorText[ExpiredText] = texts.expired;
    std::vector<std::string> reasons;
    bool lineOpenInHook = false;
    DoorHooks.beforeLeaving = [&](std::string_view reason) {
      reasons.emplace_back(reason);
      lineOpenInHook = fresh.LineOpen();
      SendText("Goodbye!");
    };
    if (c.setUp) c.setUp(fresh);
    const std::optional<int> exit =
        RunDoor(c.door ? c.door : std::function<void()>([this] { keyRead = WaitKey(); }));
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(reasons, std::vector<std::string>{c.reason});
    EXPECT_TRUE(lineOpenInHook);
    EXPECT_EQ(fresh.LineCloseCount(), 1);
    EXPECT_EQ(fresh.DtrChanges().size(), static_cast<std::size_t>(c.dtrChanges));
    const std::string sent = fresh.Sent();
    if (c.carrier) {
      const std::string end = "Goodbye!\x1b[0m";
      ASSERT_GE(sent.size(), end.size()) << sent;
      EXPECT_EQ(sent.substr(sent.size() - end.size()), end);
      EXPECT_EQ(Count(sent, "Goodbye!"), 1);
    }
    EXPECT_LE(Count(sent, "Time Limit Exceeded"), 1);
  }
}

// A leaving hook that ends the call itself, or throws, ends only the hook: the line and the
// sysop's terminal are still given back, once, and the caller's colours reset.
TEST_F(DoorHooksTest, ALeavingHookThatEndsTheCallOrThrowsDoesNotBreakLeaving) {
  struct Case {
    const char* what;
    std::function<void(std::string_view)> hook;
  };
  const Case cases[] = {
      {"calls LeaveDoor", [](std::string_view) { LeaveDoor(); }},
      {"hangs up and leaves",
       [](std::string_view) {
         HangUp();
         LeaveDoor();
       }},
      {"meets a lost carrier while it waits for a key",
       [](std::string_view) {
         static_cast<pc::SimPlatform&>(pc::Current()).SetCarrier(false);
         SendText("Press a key...");
         WaitKey();
       }},
      {"throws", [](std::string_view) { throw std::runtime_error("out of goodbyes"); }},
      {"calls FatalError", [](std::string_view) { FatalError("in the hook"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    OpenAfresh();
    int runs = 0;
    DoorHooks.beforeLeaving = [&runs, &c](std::string_view reason) {
      ++runs;
      c.hook(reason);
    };
    EXPECT_EQ(RunDoor([] { LeaveDoor(); }), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(fresh.LineCloseCount(), 1);
    EXPECT_FALSE(fresh.LineOpen());
    EXPECT_EQ(DoorSession.Leaving, 1);
    const std::string sent = fresh.Sent();
    if (fresh.LineCarrier()) {
      ASSERT_GE(sent.size(), 4u);
      EXPECT_EQ(sent.substr(sent.size() - 4), "\x1b[0m");
    }
  }
}

// --- Chat and shell ----------------------------------------------------------------------------

// The hooks run around the chat and the shell: before anything of it is sent, and after its own
// last words; a shell opened in the chat runs its hooks inside the chat's.
TEST_F(DoorHooksTest, ChatAndShellHooksRunBeforeAndAfterInOrder) {
  OpenCall();
  std::vector<std::string> seen;  // what each hook found sent already
  const auto note = [this, &seen](const char* name) {
    return [this, &seen, name] {
      events.push_back(name);
      const std::string sent = sim.Sent();
      seen.push_back(std::string(name) +
                     (sent.find("Chat Mode Entered") != std::string::npos ? " chat-opened" : "") +
                     (sent.find("Chat Mode Ended") != std::string::npos ? " chat-ended" : "") +
                     (sent.find("shelled to DOS") != std::string::npos ? " shell-told" : "") +
                     (sent.find("Returned from DOS") != std::string::npos ? " shell-back" : "") +
                     " chat=" + std::to_string(DoorState[InChat]) +
                     " shell=" + std::to_string(DoorSession.InShell));
    };
  };
  DoorHooks.beforeChat = note("beforeChat");
  DoorHooks.afterChat = note("afterChat");
  DoorHooks.beforeShell = note("beforeShell");
  DoorHooks.afterShell = note("afterShell");
  sim.OnRunInteractive([this](const std::string&, std::string&) {
    events.push_back("shell");
    return 0;
  });
  sim.At(10, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanC)); });
  sim.At(12, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanJ)); });
  sim.At(14, [](pc::SimPlatform& s) { s.PressKeys("\x1b"); });
  sim.At(20, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanJ)); });
  sim.At(30, [](pc::SimPlatform& s) { s.PressKeys("q"); });

  EXPECT_EQ(WaitOneKeyAndLeave(), 0);
  EXPECT_EQ(keyRead, "q");
  EXPECT_EQ(events, (std::vector<std::string>{"beforeChat", "beforeShell", "shell", "afterShell",
                                              "afterChat", "beforeShell", "shell", "afterShell"}));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "beforeChat chat=1 shell=0",
                      "beforeShell chat-opened chat=1 shell=1",
                      "afterShell chat-opened shell-told shell-back chat=1 shell=1",
                      "afterChat chat-opened chat-ended shell-told shell-back chat=1 shell=0",
                      "beforeShell chat-opened chat-ended shell-told shell-back chat=0 shell=1",
                      "afterShell chat-opened chat-ended shell-told shell-back chat=0 shell=1",
                  }));
}

// A call that ends in the chat or the shell runs no after-hook: only the leaving hook.
TEST_F(DoorHooksTest, ACallEndedInTheChatOrShellRunsNoAfterHook) {
  for (const bool shell : {false, true}) {
    SCOPED_TRACE(shell ? "shell" : "chat");
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    OpenAfresh();
    events.clear();
    DoorHooks.beforeChat = Note("beforeChat");
    DoorHooks.afterChat = Note("afterChat");
    DoorHooks.beforeShell = Note("beforeShell");
    DoorHooks.afterShell = Note("afterShell");
    DoorHooks.beforeLeaving = [this](std::string_view reason) {
      events.push_back("leaving: " + std::string(reason));
    };
    fresh.OnRunInteractive([&fresh](const std::string&, std::string&) {
      fresh.SetCarrier(false);
      return 0;
    });
    fresh.At(10, [shell](pc::SimPlatform& s) {
      s.PressKey(AltKey(shell ? test::kScanJ : test::kScanC));
    });
    fresh.At(20, [](pc::SimPlatform& s) { s.SetCarrier(false); });
    EXPECT_EQ(WaitOneKeyAndLeave(), 0);
    const std::string before = shell ? "beforeShell" : "beforeChat";
    EXPECT_EQ(events, (std::vector<std::string>{before, "leaving: lost carrier"}));
  }
}

// --- The door's own hot keys -------------------------------------------------------------------

// A door's hot key is served in a wait and in the chat like the built-in ones, and the wait goes
// on; it is not served while the shell runs; a door key with the code of a built-in key is never
// run, whether the built-in key acts or not.
TEST_F(DoorHooksTest, TheDoorsOwnHotKeys) {
  struct Case {
    const char* what;
    std::int16_t code;
    std::function<void(pc::SimPlatform&)> script;  // from tick 10 on
    int expectedRuns;
    std::vector<std::string> programs;  // the shells run
  };
  const auto keys = [](std::vector<pc::KeyStroke> strokes) {
    return [strokes](pc::SimPlatform& s) {
      std::uint64_t tick = 10;
      for (const pc::KeyStroke& key : strokes) {
        s.At(tick, [key](pc::SimPlatform& p) { p.PressKey(key); });
        tick += 2;
      }
    };
  };
  const pc::KeyStroke escape{0x1b, 0x01, false};
  const Case cases[] = {
      {"in a wait, twice", kAltS, keys({AltKey(kScanS), AltKey(kScanS)}), 2, {}},
      {"in the chat", kAltS, keys({AltKey(test::kScanC), AltKey(kScanS), escape}), 1, {}},
      {"not while the shell runs", kAltS, keys({AltKey(test::kScanJ)}), 0, {"/bin/sh"}},
      {"Alt-X with AllowSysopExit 0", -test::kScanX, keys({AltKey(test::kScanX)}), 0, {}},
      {"Alt-J stays the shell", -test::kScanJ, keys({AltKey(test::kScanJ)}), 0, {"/bin/sh"}},
      {"Alt-minus with AllowTimeAdjust 0",
       -test::kScanMinus,
       keys({AltKey(test::kScanMinus)}),
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    OpenAfresh();
    DoorState[AllowSysopExit] = 0;
    int runs = 0;
    DoorHooks.hotKeys = {{c.code, [&runs] { ++runs; }}};
    fresh.OnRunInteractive([](const std::string&, std::string&) {
      // The sysop presses the door's key while the shell runs; the door polls meanwhile.
      static_cast<pc::SimPlatform&>(pc::Current()).PressKey(AltKey(kScanS));
      CheckSysopKeys();
      static_cast<pc::SimPlatform&>(pc::Current()).TakeKey();
      return 0;
    });
    c.script(fresh);
    fresh.At(40, [](pc::SimPlatform& s) { s.PressKeys("q"); });
    EXPECT_EQ(WaitOneKeyAndLeave(), 0);
    EXPECT_EQ(keyRead, "q");
    EXPECT_EQ(runs, c.expectedRuns);
    EXPECT_EQ(fresh.ProgramsRun(), c.programs);
  }
}

// A door key's action that waits for input is not entered again by its own key, which is dropped
// meanwhile; other keys, the door's and the built-in ones, are served in it.
TEST_F(DoorHooksTest, ADoorKeyIsNotEnteredAgainWhileItsActionRuns) {
  OpenCall();
  constexpr std::uint8_t kScanT = 0x14;
  int sRuns = 0, tRuns = 0;
  std::string keyInAction;
  DoorHooks.hotKeys = {{kAltS,
                        [&] {
                          ++sRuns;
                          keyInAction = WaitKey();
                        }},
                       {static_cast<std::int16_t>(-kScanT), [&tRuns] { ++tRuns; }}};
  sim.At(10, [](pc::SimPlatform& s) { s.PressKey(AltKey(kScanS)); });
  sim.At(12, [](pc::SimPlatform& s) { s.PressKey(AltKey(kScanS)); });
  sim.At(14, [](pc::SimPlatform& s) { s.PressKey(AltKey(kScanT)); });
  sim.At(16, [](pc::SimPlatform& s) { s.PressKeys("a"); });
  sim.At(20, [](pc::SimPlatform& s) { s.PressKeys("q"); });
  EXPECT_EQ(WaitOneKeyAndLeave(), 0);
  EXPECT_EQ(sRuns, 1);
  EXPECT_EQ(tRuns, 1);
  EXPECT_EQ(keyInAction, "a");
  EXPECT_EQ(keyRead, "q");
}

}  // namespace
}  // namespace wirefox
