// The sysop's hot keys, chat and shell during a call, in virtual time; and that nothing the
// caller sends can act as one of the sysop's keys.
#include "wirefox/input/sysop_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/door/leaving.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/output_primitives.h"

namespace wirefox {
namespace {

using namespace std::string_literals;
using test::AltKey;
using test::Count;
using test::Trimmed;

constexpr std::uint64_t kSecond = 18;  // ticks of one clock second
const std::string kRubOut = "\b \b";

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i)
    all += text;
  return all;
}

// A call of its own for one case of a table: a fresh simulated platform, installed while it
// lives.
struct FreshCall {
  test::TempDir dir;
  pc::SimPlatform sim{dir.Path()};
  pc::ScopedPlatform installed{sim};
};

class SysopKeys : public test::CallTest {
 protected:
  // Opens the door on the platform installed now, with the session back to its first values.
  void OpenAfresh() {
    CallerLine.Close();
    DoorSession = DoorSessionRecord{};
    OpenCall();
    static_cast<pc::SimPlatform&>(pc::Current()).TakeSent();
  }
  // Runs the door as it waits for one key with WaitKey and then leaves; the exit code.
  std::optional<int> WaitOneKeyAndLeave() {
    return RunDoor([this] {
      keyRead = WaitKey();
      LeaveDoor();
    });
  }
  void PressAt(std::uint64_t tick, pc::KeyStroke key) {
    sim.At(tick, [key](pc::SimPlatform& s) { s.PressKey(key); });
  }
  void TypeAt(std::uint64_t tick, std::string keys) {
    sim.At(tick, [keys](pc::SimPlatform& s) { s.PressKeys(keys); });
  }
  void CallerAt(std::uint64_t tick, std::string bytes) {
    sim.At(tick, [bytes](pc::SimPlatform& s) { s.CallerSends(bytes); });
  }
  // What the caller sees when the chat starts (with the defaults' line ends).
  // An ANSI caller's screen is cleared with ANSI's clear screen and cursor home, not ^L.
  std::string ChatOpening() const {
    std::string enter = texts.chatEnter;
    if (DoorSession.Emulation == 1) enter.replace(enter.find('\f'), 1, "\x1b[2J\x1b[H");
    return enter + "\r\n" + texts.chatGreet + "\r\n";
  }
  std::string ChatEnd() const { return texts.chatExit + "\r\n"; }
  std::string ShellTexts() const {
    return "\r\n" + texts.shellNotice + "\r\n" + "\r\n" + texts.shellBack + "\r\n\r\n";
  }

  std::string keyRead;
};

// --- Chat
// -----------------------------------------------------------------------------------------

// Both sides type into one shared line, each run in its typist's colour; Backspace and Return act
// for either side; the caller's Escape is neither echoed nor the end; the sysop's Escape ends the
// chat and the wait goes on.
TEST_F(SysopKeys, ChatWithBothSidesTyping) {
  OpenCall();
  PressAt(10, AltKey(test::kScanC));
  sim.At(11, [](pc::SimPlatform& s) {
    s.PressKeys("hi");  // the same moment: the console's keys come first
    s.CallerSends("yo");
  });
  TypeAt(12, "!");
  CallerAt(13, "\b");
  CallerAt(14, "\r");
  TypeAt(15, "s");
  CallerAt(16, "\x1b");
  CallerAt(17, "k");
  TypeAt(18, "\x1b");
  CallerAt(30, "q");
  std::string hint;
  sim.At(12, [&hint](pc::SimPlatform& s) { hint = s.ScreenText(); });

  EXPECT_EQ(WaitOneKeyAndLeave(), 0);
  EXPECT_EQ(keyRead, "q");
  const std::string sysop = texts.chatSysop, caller = texts.chatCaller;
  EXPECT_EQ(sim.Sent(), ChatOpening() + sysop + "hi" + caller + "yo" + sysop + "!" + caller +
                            kRubOut + "\r\n" + sysop + "s" + caller + "k" + sysop + ChatEnd() +
                            "\x1b[0m");
  EXPECT_NE(hint.find("\xfe ESC to End Chat Mode"), std::string::npos) << "the sysop's hint";
  EXPECT_EQ(DoorState[InChat], 0);
  EXPECT_EQ(DoorState[SysopIntervened], 1);
}

// The shared line is 80 columns: the word being typed moves to a new line, or, with no blank in
// the line, the terminal's own wrap takes over and the line starts afresh.
TEST_F(SysopKeys, ChatWrapsAt80Columns) {
  struct Case {
    const char* what;
    bool bySysop;
    std::string typed;
    std::string echo;
  };
  const std::string a59(59, 'a'), b19(19, 'b'), b20(20, 'b'), x80(80, 'x'), y78(78, 'y'),
      y79(79, 'y'), a79(79, 'a');
  const Case cases[] = {
      {"a blank at column 60", false, a59 + " " + b20 + "c",
       a59 + " " + b19 + Repeat(kRubOut, 19) + "\r\n" + b20 + "c"},
      {"the sysop's line wraps the same", true, a59 + " " + b20 + "c",
       a59 + " " + b19 + Repeat(kRubOut, 19) + "\r\n" + b20 + "c"},
      {"no blank: the line restarts", false, x80 + " " + y79,
       x80 + " " + y78 + Repeat(kRubOut, 78) + "\r\n" + y79},
      {"a blank as the 80th character", false, a79 + " b", a79 + "\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    OpenAfresh();
    fresh.At(10, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanC)); });
    fresh.At(11, [&c](pc::SimPlatform& s) {
      if (c.bySysop) {
        s.PressKeys(c.typed);
      } else {
        s.CallerSends(c.typed);
      }
    });
    fresh.At(12, [](pc::SimPlatform& s) { s.PressKeys("\x1b"); });
    fresh.At(20, [](pc::SimPlatform& s) { s.PressKeys("q"); });
    EXPECT_EQ(WaitOneKeyAndLeave(), 0);
    const std::string colour = c.bySysop ? texts.chatSysop : texts.chatCaller;
    const std::string end = c.bySysop ? "" : texts.chatSysop;
    EXPECT_EQ(fresh.Sent(), ChatOpening() + colour + c.echo + end + ChatEnd() + "\x1b[0m");
  }
}

// DEL (127), which Linux terminals, tmux and PuTTY send for Backspace, is Backspace in the chat
// from either side: the same script typed with 8 and with 127 sends the caller the same bytes and
// leaves the same console. An erase on an empty line does nothing.
TEST_F(SysopKeys, ChatTakesDelAsBackspaceFromBothSides) {
  struct Step {
    std::uint64_t tick;
    bool bySysop;
    std::string keys;  // "\b" alone is the erase key under test
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string echo;  // with Backspace, between the opening and the sysop's Escape
  };
  const std::string sysop = texts.chatSysop, caller = texts.chatCaller;
  const Case cases[] = {
      {"the caller erases down to an empty line and once more",
       {{11, false, "yo"},
        {12, false, "\b"},
        {13, false, "\b"},
        {14, false, "\b"},
        {15, false, "k"}},
       caller + "yo" + kRubOut + kRubOut + "k" + sysop},
      {"the sysop erases the caller's character",
       {{11, false, "ab"}, {12, true, "\b"}, {13, true, "c"}},
       caller + "ab" + sysop + kRubOut + "c"},
      {"the sysop erases on an empty line",
       {{11, true, "\b"}, {12, false, "x"}},
       sysop + caller + "x" + sysop},
  };
  struct Outcome {
    std::string sent;
    std::string console;
  };
  const auto run = [this](const Case& c, char erase) {
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    OpenAfresh();
    fresh.At(10, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanC)); });
    for (const Step& step : c.steps) {
      fresh.At(step.tick, [step, erase](pc::SimPlatform& s) {
        const std::string keys = step.keys == "\b" ? std::string(1, erase) : step.keys;
        if (!step.bySysop) {
          s.CallerSends(keys);
        } else if (keys.size() == 1 && (keys[0] == 8 || keys[0] == 127)) {
          s.PressKey(pc::KeyStroke{static_cast<std::uint8_t>(keys[0]), 0x0E, false});
        } else {
          s.PressKeys(keys);
        }
      });
    }
    fresh.At(20, [](pc::SimPlatform& s) { s.PressKeys("\x1b"); });
    fresh.At(30, [](pc::SimPlatform& s) { s.PressKeys("q"); });
    EXPECT_EQ(WaitOneKeyAndLeave(), 0);
    EXPECT_EQ(keyRead, "q");
    const auto& bytes = fresh.Video().bytes;
    return Outcome{fresh.Sent(), std::string(bytes.begin(), bytes.begin() + pc::kPageBytes)};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome backspace = run(c, '\b');
    const Outcome del = run(c, '\x7f');
    EXPECT_EQ(backspace.sent, ChatOpening() + c.echo + ChatEnd() + "\x1b[0m");
    EXPECT_EQ(del.sent, backspace.sent);
    EXPECT_EQ(del.console, backspace.console);
  }
}

// Alt-C in a chat does nothing; Alt-J opens the shell and comes back into the chat.
TEST_F(SysopKeys, AltCInChatIsIgnoredAndAltJReturnsIntoTheChat) {
  OpenCall();
  PressAt(10, AltKey(test::kScanC));
  PressAt(11, AltKey(test::kScanC));
  CallerAt(12, "a");
  PressAt(13, AltKey(test::kScanJ));
  TypeAt(14, "b");
  TypeAt(15, "\x1b");
  TypeAt(30, "q");
  int inChatDuringShell = -1;
  sim.OnRunInteractive([&inChatDuringShell](const std::string&, std::string&) {
    inChatDuringShell = DoorState[InChat];
    return 0;
  });

  EXPECT_EQ(WaitOneKeyAndLeave(), 0);
  EXPECT_EQ(keyRead, "q");
  EXPECT_EQ(sim.ProgramsRun().size(), 1u);
  EXPECT_EQ(inChatDuringShell, 1);
  EXPECT_EQ(sim.Sent(), ChatOpening() + texts.chatCaller + "a" + ShellTexts() + texts.chatSysop +
                            "b" + ChatEnd() + "\x1b[0m");
}

// A chat ends with the call too: the chat's closing text is never sent.
TEST_F(SysopKeys, TheCallCanEndDuringAChat) {
  struct Case {
    const char* what;
    std::function<void(pc::SimPlatform&)> action;  // 20 ticks into the chat
    bool hungUp;
  };
  const Case cases[] = {
      {"carrier lost", [](pc::SimPlatform& s) { s.SetCarrier(false); }, false},
      {"termination request", [](pc::SimPlatform& s) { s.RequestTermination(); }, false},
      {"Alt-X", [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanX)); }, false},
      {"Alt-H", [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanH)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    OpenAfresh();
    fresh.At(10, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanC)); });
    fresh.At(30, c.action);
    EXPECT_EQ(WaitOneKeyAndLeave(), 0);
    EXPECT_EQ(fresh.Sent().find(texts.chatExit), std::string::npos);
    EXPECT_FALSE(fresh.LineOpen());
    EXPECT_EQ(fresh.LineCloseCount(), 1);
    EXPECT_EQ(fresh.DtrChanges().size(), c.hungUp ? 2u : 0u);
  }
}

// --- Shell
// ----------------------------------------------------------------------------------------

// Alt-J: the caller is told, the console is cleared for the interpreter with the cursor on
// ShellRow; afterwards the status rows are back, the caller is welcomed back and the wait goes on.
// An interpreter that cannot be started is reported to the sysop and the door goes on the same.
TEST_F(SysopKeys, ShellRunsOrIsReportedAndTheCallGoesOn) {
  struct Case {
    const char* what;
    int result;
    std::string error;
  };
  const Case cases[] = {
      {"the interpreter runs", 0, ""},
      {"it cannot be started", -1, "cannot run /bin/bash: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    OpenAfresh();
    fresh.SetEnvironment("COMSPEC", "/bin/bash");
    fresh.At(10, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanJ)); });
    fresh.At(30, [](pc::SimPlatform& s) { s.PressKeys("q"); });
    std::string screenDuring;
    int rowDuring = 0, columnDuring = 0, inShellDuring = 0;
    fresh.OnRunInteractive([&](const std::string&, std::string& error) {
      screenDuring = fresh.ScreenText();
      rowDuring = fresh.Video().cursorRow;
      columnDuring = fresh.Video().cursorColumn;
      inShellDuring = DoorSession.InShell;
      error = c.error;
      return c.result;
    });
    std::string screenAfter;
    fresh.At(11, [&screenAfter](pc::SimPlatform& s) { screenAfter = s.ScreenText(); });

    EXPECT_EQ(WaitOneKeyAndLeave(), 0);
    EXPECT_EQ(keyRead, "q");
    EXPECT_EQ(fresh.ProgramsRun(), std::vector<std::string>{"/bin/bash"});
    EXPECT_EQ(fresh.Sent(), ShellTexts() + "\x1b[0m");
    EXPECT_NE(screenDuring.find("Sysop DOS Shell Function:"), std::string::npos) << screenDuring;
    EXPECT_NE(screenDuring.find("Type EXIT to return to door"), std::string::npos);
    EXPECT_EQ(screenDuring.substr(24 * 81), std::string(80, ' ') + "\n") << "all 25 rows cleared";
    EXPECT_EQ(rowDuring, 5);
    EXPECT_EQ(columnDuring, 1);
    EXPECT_EQ(inShellDuring, 1);
    EXPECT_EQ(screenAfter.substr(24 * 81 + 1, 12), "Ada Lovelace") << "the status rows redrawn";
    EXPECT_EQ(screenAfter.find("ERROR: " + c.error) != std::string::npos, !c.error.empty());
    EXPECT_EQ(DoorSession.InShell, 0);
    EXPECT_EQ(DoorState[SysopIntervened], 1);
  }
}

// The chat clears the caller's screen in the caller's terminal language: ANSI's clear screen and
// cursor home for an ANSI caller (a form feed does not clear an xterm-like terminal), the form
// feed for ASCII and AVATAR callers. The console, which interprets what is sent, is cleared too.
TEST_F(SysopKeys, TheChatClearsTheScreenInTheCallersLanguage) {
  struct Case {
    int emulation;
    std::string clear;
  };
  for (const Case& c : {Case{0, "\f"}, Case{1, "\x1b[2J\x1b[H"}, Case{2, "\f"}}) {
    SCOPED_TRACE(c.emulation);
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    CallerLine.Close();
    DoorSession = DoorSessionRecord{};
    OpenCall(c.emulation);
    SendText("\r\n\r\n\r\n\r\n\r\nthe caller's screen before the chat");
    fresh.TakeSent();
    std::string screenDuring;
    fresh.At(10, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanC)); });
    fresh.At(12, [&screenDuring](pc::SimPlatform& s) {
      screenDuring = s.ScreenText();
      s.PressKeys("\x1b");
    });
    fresh.At(20, [](pc::SimPlatform& s) { s.PressKeys("q"); });
    EXPECT_EQ(WaitOneKeyAndLeave(), 0);
    const std::string sent = fresh.Sent();
    const std::string opening = "Sysop Chat Mode Entered...";
    ASSERT_NE(sent.find(opening), std::string::npos) << sent;
    const std::string beforeOpening = sent.substr(0, sent.find(opening));
    EXPECT_NE(beforeOpening.find(c.clear + "\r\n\r\n"), std::string::npos) << beforeOpening;
    EXPECT_EQ(Count(sent, "\f"), c.emulation == 1 ? 0 : 1);
    EXPECT_NE(screenDuring.find("Sysop Chat Mode Entered..."), std::string::npos);
    EXPECT_EQ(screenDuring.find("before the chat"), std::string::npos)
        << "the console is cleared as the caller's screen is:\n"
        << screenDuring;
  }
}

// While the shell runs the carrier is watched: the sysop is told at once, in the shell, that the
// caller hung up, and the call ends as a lost carrier when the shell returns, without the
// welcome back. With the carrier watch off nothing is said and the call goes on.
TEST_F(SysopKeys, ACallerWhoHangsUpDuringTheShellIsToldToTheSysopAndEndsTheCall) {
  for (const int watch : {1, 0}) {
    SCOPED_TRACE(watch);
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    OpenAfresh();
    DoorState[WatchCarrier] = static_cast<std::int16_t>(watch);
    fresh.At(10, [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanJ)); });
    fresh.At(30, [](pc::SimPlatform& s) { s.PressKeys("q"); });
    std::string firstLook, secondLook;
    fresh.OnRunInteractive([&](const std::string&, std::string&) {
      EXPECT_EQ(fresh.WatchRunningProgram(), "") << "the caller is still there";
      fresh.SetCarrier(false);
      firstLook = fresh.WatchRunningProgram();
      secondLook = fresh.WatchRunningProgram();
      return 0;
    });
    bool noCarrierShown = false;
    fresh.EveryWait([&noCarrierShown](pc::SimPlatform& s) {
      if (s.RowText(25).find("No Carrier, Communication Lost.") != std::string::npos)
        noCarrierShown = true;
    });
    const std::optional<int> code = WaitOneKeyAndLeave();
    EXPECT_EQ(code, 0);
    if (watch == 1) {
      EXPECT_EQ(firstLook, kCallerGoneNotice);
      EXPECT_EQ(secondLook, "") << "said once";
      EXPECT_EQ(fresh.ProgramNotices(), std::string(kCallerGoneNotice) + "\n");
      EXPECT_EQ(keyRead, "") << "the call ended when the shell returned";
      EXPECT_TRUE(noCarrierShown) << "ended as a lost carrier";
      EXPECT_EQ(fresh.Sent().find(texts.shellBack), std::string::npos) << "no welcome back";
      EXPECT_LT(fresh.Elapsed(), 30u);
    } else {
      EXPECT_EQ(fresh.ProgramNotices(), "");
      EXPECT_EQ(keyRead, "q");
    }
  }
}

// A shell that stopped and was ended is reported on the console like one that could not start,
// and the call goes on.
TEST_F(SysopKeys, AShellThatStoppedIsReportedAndTheCallGoesOn) {
  OpenCall();
  PressAt(10, AltKey(test::kScanJ));
  TypeAt(30, "q");
  sim.OnRunInteractive([](const std::string&, std::string& error) {
    error = "/bin/sh stopped (SIGTTIN) and was ended";
    return 128 + 9;
  });
  std::string screenAfter;
  sim.At(11, [&screenAfter](pc::SimPlatform& s) { screenAfter = s.ScreenText(); });
  EXPECT_EQ(WaitOneKeyAndLeave(), 0);
  EXPECT_EQ(keyRead, "q");
  EXPECT_NE(screenAfter.find("ERROR: /bin/sh stopped (SIGTTIN) and was ended"), std::string::npos)
      << screenAfter;
  EXPECT_EQ(sim.Sent(), ShellTexts() + "\x1b[0m");
}

// Two hot keys pressed at once are both served; neither reaches the door as a key.
TEST_F(SysopKeys, TwoHotKeysPressedTogetherAreBothServed) {
  OpenCall();
  sim.At(10, [](pc::SimPlatform& s) {
    s.PressKey(AltKey(test::kScanJ));
    s.PressKey(AltKey(test::kScanH));
  });
  EXPECT_EQ(WaitOneKeyAndLeave(), 0);
  EXPECT_EQ(keyRead, "");
  EXPECT_EQ(sim.ProgramsRun().size(), 1u);
  ASSERT_EQ(sim.DtrChanges().size(), 2u);
  EXPECT_EQ(sim.DtrChanges()[0], (std::pair<std::uint64_t, bool>{10, false}));
}

// The time the caller spent chatting with the sysop, or waiting for the sysop's shell, is not
// idle time: when a chat or shell of six minutes ends, the inactivity period starts afresh, with
// its warning 270 seconds and its hang-up 300 seconds later.
TEST_F(SysopKeys, AChatOrShellStartsTheInactivityPeriodAfresh) {
  constexpr std::uint64_t kSixMinutes = 6 * 60 * 182 / 10;
  struct Case {
    const char* what;
    bool chat;
  };
  const Case cases[] = {{"chat", true}, {"shell", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshCall call;
    pc::SimPlatform& fresh = call.sim;
    OpenAfresh();
    DoorSession.TimeLimitSeconds = 60 * 60;
    fresh.At(
        10, [&c](pc::SimPlatform& s) { s.PressKey(AltKey(c.chat ? test::kScanC : test::kScanJ)); });
    if (c.chat) fresh.At(10 + kSixMinutes, [](pc::SimPlatform& s) { s.PressKeys("\x1b"); });
    fresh.OnRunInteractive([&fresh](const std::string&, std::string&) {
      while (fresh.Elapsed() < 10 + kSixMinutes)
        fresh.Wait();
      return 0;
    });
    std::uint64_t back = 0, warned = 0, hungUp = 0;
    fresh.WhenSent(c.chat ? texts.chatExit : texts.shellBack,
                   [&back](pc::SimPlatform& s) { back = s.Elapsed(); });
    fresh.WhenSent(texts.idleWarn, [&warned](pc::SimPlatform& s) { warned = s.Elapsed(); });
    fresh.WhenSent(texts.idleHangup, [&hungUp](pc::SimPlatform& s) { hungUp = s.Elapsed(); });

    EXPECT_EQ(WaitOneKeyAndLeave(), 0);
    ASSERT_GE(back, 10 + kSixMinutes);
    EXPECT_GT(warned, back + 270 * kSecond);
    EXPECT_LE(warned, back + 271 * kSecond);
    EXPECT_GT(hungUp, back + 300 * kSecond);
    EXPECT_LE(hungUp, back + 301 * kSecond);
    EXPECT_EQ(Count(fresh.Sent(), texts.idleWarn), 1);
  }
}

// --- Nothing from the caller is a hot key
// -----------------------------------------------------------

// Every byte, the ESC sequences a terminal sends for Alt keys, and NUL followed by a hot key's
// scan code (how the console's extended keys are written).
std::string EveryHotKeyACallerCouldTry() {
  std::string bytes;
  for (int code = 0; code < 256; ++code)
    bytes.push_back(static_cast<char>(code));
  for (const char key : {'J', 'H', 'X', 'R', 'C', 'j', 'h', 'x', 'r', 'c', '-', '='})
    bytes += "\x1b"s + key;
  for (const std::uint8_t scan : {test::kScanR, test::kScanX, test::kScanH, test::kScanJ,
                                  test::kScanC, test::kScanMinus, test::kScanEquals}) {
    bytes += "\0"s + static_cast<char>(scan);
    bytes += "\x1b\0"s + static_cast<char>(scan);
  }
  return bytes;
}

// No hot key acted: nobody left or hung up, no shell, no chat, no minute moved.
void ExpectNoHotKeyActed(const pc::SimPlatform& sim, std::int32_t clockStart) {
  EXPECT_TRUE(sim.ProgramsRun().empty());
  EXPECT_TRUE(sim.DtrChanges().empty());
  EXPECT_EQ(DoorState[SysopIntervened], 0);
  EXPECT_EQ(DoorSession.StartSecond, clockStart);
  EXPECT_EQ(sim.PendingKeys(), 0u) << "nothing went into the console's keyboard";
}

// With every hot key allowed, the caller's bytes arrive as the door's 1-byte keys, one for each
// byte, and none of them acts as a sysop's key.
TEST_F(SysopKeys, NothingTheCallerSendsActsAsAHotKey) {
  OpenCall();
  DoorState[AllowSysopExit] = 1;
  DoorState[AllowTimeAdjust] = 1;
  const std::int32_t clockStart = DoorSession.StartSecond;
  const std::string bytes = EveryHotKeyACallerCouldTry();
  CallerAt(10, bytes);
  std::vector<std::string> keys;
  const std::optional<int> exit = RunDoor([&] {
    while (keys.size() < bytes.size())
      keys.push_back(WaitKey());
  });
  EXPECT_EQ(exit, std::nullopt) << "the door did not leave";
  ASSERT_EQ(keys.size(), bytes.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(keys[i], std::string(1, bytes[i])) << "byte " << i;
  EXPECT_EQ(sim.Sent(), "") << "no chat, no shell notice";
  EXPECT_EQ(DoorState[InChat], 0);
  ExpectNoHotKeyActed(sim, clockStart);
  EXPECT_TRUE(sim.LineOpen());
}

// The same bytes through ReadNavKey, which reads on after an ESC: still no hot key.
TEST_F(SysopKeys, NothingTheCallerSendsActsAsAHotKeyThroughReadNavKey) {
  OpenCall();
  DoorState[AllowSysopExit] = 1;
  DoorState[AllowTimeAdjust] = 1;
  const std::int32_t clockStart = DoorSession.StartSecond;
  CallerAt(10, EveryHotKeyACallerCouldTry());
  const std::optional<int> exit = RunDoor([&] {
    IdleTick();
    while (sim.PendingCallerBytes() > 0) {
      const std::string key = ReadNavKey();
      EXPECT_LE(key.size(), 1u) << "a caller's key never becomes an extended key but the arrows";
    }
  });
  EXPECT_EQ(exit, std::nullopt);
  EXPECT_EQ(sim.Sent(), "");
  ExpectNoHotKeyActed(sim, clockStart);
}

// And during a chat, where the caller's bytes are read by the chat itself: they are echoed (the
// caller's Escape excepted) and the chat ends only with the sysop's Escape.
TEST_F(SysopKeys, NothingTheCallerSendsInAChatActsAsAHotKey) {
  OpenCall();
  DoorState[AllowSysopExit] = 1;
  DoorState[AllowTimeAdjust] = 1;
  const std::int32_t clockStart = DoorSession.StartSecond;
  PressAt(10, AltKey(test::kScanC));
  CallerAt(11, EveryHotKeyACallerCouldTry());
  TypeAt(12, "\x1b");
  TypeAt(30, "q");
  EXPECT_EQ(WaitOneKeyAndLeave(), 0);
  EXPECT_EQ(keyRead, "q") << "the chat ended with the sysop's Escape, and the call went on";
  EXPECT_EQ(Count(sim.Sent(), "Sysop Chat Mode Entered..."), 1);
  EXPECT_EQ(Count(sim.Sent(), texts.chatExit), 1);
  EXPECT_TRUE(sim.ProgramsRun().empty());
  EXPECT_TRUE(sim.DtrChanges().empty());
  EXPECT_EQ(DoorSession.StartSecond, clockStart);
  EXPECT_EQ(sim.LineCloseCount(), 1);
}

// --- A caller who floods keys ----------------------------------------------------------------

// The ways the door meets the sysop's key while the caller floods the line: it reads keys without
// waiting (ReadKey), it throws away the input it has not read (FlushInput), with the sysop's key
// at the head of the console's buffer or behind keys the sysop typed, or it waits for keys.
enum class Flood { kReadKeys, kFlush, kFlushBehindTyping, kReadKeysBehindTyping, kWaitKeys };

struct FloodCase {
  const char* name;
  Flood flood;
};

struct HotKeyCase {
  const char* name;
  std::uint8_t scan;
};

// A sysop's key acts whenever it arrives, however much the caller sends: it is never handed to
// the game as an ordinary key and never thrown away with the caller's input.
TEST_F(SysopKeys, EveryHotKeyActsWhileTheCallerFloods) {
  const HotKeyCase hotKeys[] = {
      {"Alt-X", test::kScanX},      {"Alt-R", test::kScanR}, {"Alt-H", test::kScanH},
      {"Alt-C", test::kScanC},      {"Alt-J", test::kScanJ}, {"Alt-minus", test::kScanMinus},
      {"Alt-=", test::kScanEquals},
  };
  const FloodCase floods[] = {
      {"the door reads keys", Flood::kReadKeys},
      {"the door flushes the input", Flood::kFlush},
      {"a flush with the sysop's typing before it", Flood::kFlushBehindTyping},
      {"reads with the sysop's typing before it", Flood::kReadKeysBehindTyping},
      {"the door waits for keys", Flood::kWaitKeys},
  };
  const std::string flood(64, 'z');
  for (const HotKeyCase& hot : hotKeys) {
    for (const FloodCase& f : floods) {
      SCOPED_TRACE(std::string(hot.name) + ", " + f.name);
      FreshCall call;
      pc::SimPlatform& fresh = call.sim;
      OpenAfresh();
      DoorState[AllowSysopExit] = 1;
      DoorState[AllowTimeAdjust] = 1;
      const std::int32_t clockStart = DoorSession.StartSecond;
      fresh.CallerSends(flood);
      fresh.EveryWait([&flood](pc::SimPlatform& s) { s.CallerSends(flood); });
      fresh.OnRunInteractive([](const std::string&, std::string&) { return 0; });
      // A chat ends when the sysop presses Escape.
      fresh.WhenSent(texts.chatGreet, [](pc::SimPlatform& s) {
        s.After(5, [](pc::SimPlatform& later) { later.PressKeys("\x1b"); });
      });
      std::vector<std::string> keys;
      bool loopEnded = false;
      const std::optional<int> exit = RunDoor([&] {
        if (f.flood == Flood::kFlushBehindTyping || f.flood == Flood::kReadKeysBehindTyping)
          fresh.PressKeys("q");
        if (f.flood == Flood::kWaitKeys) {
          fresh.After(3, [&hot](pc::SimPlatform& s) { s.PressKey(AltKey(hot.scan)); });
        } else {
          fresh.PressKey(AltKey(hot.scan));
        }
        if (f.flood == Flood::kFlush || f.flood == Flood::kFlushBehindTyping) FlushInput();
        for (int i = 0; i < 500; ++i)
          keys.push_back(f.flood == Flood::kWaitKeys ? WaitKey() : ReadKey());
        loopEnded = true;
      });
      int consoleKeys = 0;
      for (const std::string& key : keys)
        consoleKeys += !key.empty() && key[0] == '\0' ? 1 : 0;
      EXPECT_EQ(consoleKeys, 0) << "a console key handed to the game";
      EXPECT_EQ(fresh.PendingKeys(), 0u);
      const bool leaves =
          hot.scan == test::kScanX || hot.scan == test::kScanR || hot.scan == test::kScanH;
      EXPECT_EQ(loopEnded, !leaves);
      EXPECT_EQ(exit, leaves ? std::optional<int>(0) : std::nullopt);
      EXPECT_EQ(!fresh.DtrChanges().empty(), hot.scan == test::kScanH);
      EXPECT_EQ(fresh.ProgramsRun().size(), hot.scan == test::kScanJ ? 1u : 0u);
      EXPECT_EQ(fresh.Sent().find(texts.chatGreet) != std::string::npos, hot.scan == test::kScanC);
      const std::int32_t moved = hot.scan == test::kScanMinus    ? -60
                                 : hot.scan == test::kScanEquals ? 60
                                                                 : 0;
      EXPECT_EQ(DoorSession.StartSecond - clockStart, moved);
      if (f.flood == Flood::kReadKeysBehindTyping && !keys.empty()) {
        EXPECT_EQ(keys[0], "q");
      }
    }
  }
}

}  // namespace
}  // namespace wirefox
