// Keys from both sides: which side wins, what reaches the door as a key, and the caller's cursor
// sequences turned into the console's keys, in virtual time.
#include "wirefox/input/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/door/serial_line.h"

namespace wirefox {
namespace {

using namespace std::string_literals;  // "\0"s keeps its zero byte
using test::AltKey;
using test::ExtendedKey;

class Keys : public test::CallTest {
 protected:
  // Opens the door afresh for one case of a table: the session back to its first values and
  // nothing left over from the case before on either side.
  void Afresh(bool local = false) { ReopenCall(1, local); }
  void Press(const std::vector<pc::KeyStroke>& keys) {
    for (const pc::KeyStroke& key : keys)
      sim.PressKey(key);
  }
};

// The console's key, as a stroke with its character (scan code 0).
pc::KeyStroke Plain(char character) {
  return pc::KeyStroke{static_cast<std::uint8_t>(character), 0, false};
}

// --- ReadKey ----------------------------------------------------------------------------------

// Console and caller at the same moment: the console's key first, the caller's on the next call.
// Locally the line is never read.
TEST_F(Keys, TheConsoleWinsAndTheCallersKeyComesNext) {
  struct Case {
    const char* what;
    bool local;
    std::vector<pc::KeyStroke> console;
    std::string caller;
    std::vector<std::string> reads;  // what ReadKey returns, call by call
  };
  const Case cases[] = {
      {"a key on each side", false, {Plain('c')}, "x", {"c", "x", ""}},
      {"a function key and a character",
       false,
       {ExtendedKey(test::kScanF1)},
       "x",
       {"\0;"s, "x", ""}},
      {"the caller's NUL is a 1-byte key", false, {}, "\0\0"s, {"\0"s, "\0"s, ""}},
      {"a high byte from the caller", false, {}, "\xfe", {"\xfe", ""}},
      {"local: only the console", true, {Plain('c')}, "x", {"c", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh(c.local);
    Press(c.console);
    sim.CallerSends(c.caller);
    for (const std::string& expected : c.reads)
      EXPECT_EQ(ReadKey(), expected);
    EXPECT_EQ(sim.PendingCallerBytes(), c.local ? c.caller.size() : 0u);
  }
}

// KeyWaiting reports a key on either side and takes none.
TEST_F(Keys, KeyWaitingReportsWithoutTaking) {
  struct Case {
    const char* what;
    std::vector<pc::KeyStroke> console;
    std::string caller;
    int waiting;
  };
  const Case cases[] = {
      {"nothing", {}, "", 0},
      {"a console key", {Plain('c')}, "", 1},
      {"a caller's byte", {}, "x", 1},
      {"both", {Plain('c')}, "x", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    Press(c.console);
    sim.CallerSends(c.caller);
    EXPECT_EQ(KeyWaiting(), c.waiting);
    EXPECT_EQ(KeyWaiting(), c.waiting);
    EXPECT_EQ(sim.PendingKeys(), c.console.size());
    EXPECT_EQ(sim.PendingCallerBytes(), c.caller.size());
  }
}

// --- The console keyboard itself ---------------------------------------------------------------

TEST_F(Keys, ConsoleKeyCodeIsTheCharacterOrMinusTheScanCode) {
  struct Case {
    const char* what;
    std::optional<pc::KeyStroke> key;
    int code;
  };
  const Case cases[] = {
      {"no key", std::nullopt, 0},
      {"a letter", Plain('a'), 'a'},
      {"a high character stays positive", pc::KeyStroke{0xFE, 0x00, false}, 254},
      {"a character with its scan code", pc::KeyStroke{'a', 0x1E, false}, 'a'},
      {"F1", ExtendedKey(test::kScanF1), -59},
      {"Alt-X", AltKey(test::kScanX), -45},
      {"Alt and =", AltKey(test::kScanEquals), -131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    if (c.key) sim.PressKey(*c.key);
    EXPECT_EQ(ConsoleKeyReady(), c.key ? -1 : 0);
    EXPECT_EQ(AltKeyUp(), c.key && c.key->alt ? 0 : -1);
    EXPECT_EQ(ConsoleKeyCode(), c.code);
    EXPECT_EQ(ConsoleKeyReady(), 0) << "the key was taken";
  }
}

// --- WaitKey ------------------------------------------------------------------------------------

// WaitKey hands a caller's cursor key over as it came, byte by byte.
TEST_F(Keys, WaitKeyReturnsACallersSequenceAsThreeKeys) {
  OpenCall();
  sim.After(30, [](pc::SimPlatform& s) { s.CallerSends("\x1b[A"); });
  EXPECT_EQ(WaitKey(), "\x1b");
  EXPECT_EQ(WaitKey(), "[");
  EXPECT_EQ(WaitKey(), "A");
  EXPECT_EQ(sim.Elapsed(), 30u);
}

// A function key reaches WaitKey as its 2-byte code.
TEST_F(Keys, WaitKeyReturnsAConsoleExtendedKey) {
  OpenCall();
  sim.After(5, [](pc::SimPlatform& s) { s.PressKey(ExtendedKey(test::kScanF1)); });
  EXPECT_EQ(WaitKey(), "\0;"s);
}

// Keys pressed with Alt belong to the sysop: taken and dropped (or served) while the door polls,
// never handed to the door as keys, however many wait in the buffer at once.
TEST_F(Keys, AltCombinationsNeverReachTheDoorsInput) {
  OpenCall();
  sim.After(5, [](pc::SimPlatform& s) {
    s.PressKey(AltKey(test::kScanQ));
    s.PressKey(AltKey(test::kScanW));
    s.PressKey(AltKey(test::kScanF1));
    s.PressKeys("a");
  });
  EXPECT_EQ(WaitKey(), "a");
  EXPECT_EQ(sim.PendingKeys(), 0u);

  sim.PressKey(AltKey(test::kScanQ));
  sim.PressKey(AltKey(test::kScanW));
  EXPECT_EQ(KeyWaiting(), 0) << "only the sysop's keys were waiting";
  EXPECT_EQ(sim.PendingKeys(), 0u);
}

// --- ReadNavKey ---------------------------------------------------------------------------------

struct NavCase {
  const char* what;
  std::vector<pc::KeyStroke> console;
  std::string caller;
  std::string expected;
  std::size_t callerLeft;  // bytes of the caller's left unread
  std::uint64_t ticks;     // virtual time the call took
};

// Every caller sequence of the list, the console's own keys, and what is left over. An ESC waits
// one tick for the rest of its sequence.
TEST_F(Keys, ReadNavKeyDecodesTheCallersCursorKeys) {
  SetKeyStrings();  // the table below holds the named keys
  const NavCase cases[] = {
      {"ESC [ A", {}, "\x1b[A", KeyUp, 0, 1},
      {"ESC [ B", {}, "\x1b[B", KeyDown, 0, 1},
      {"ESC [ C", {}, "\x1b[C", KeyRight, 0, 1},
      {"ESC [ D", {}, "\x1b[D", KeyLeft, 0, 1},
      {"ESC [ H", {}, "\x1b[H", KeyHome, 0, 1},
      {"ESC [ K", {}, "\x1b[K", KeyEnd, 0, 1},
      {"the next byte stays", {}, "\x1b[Ax", KeyUp, 1, 1},
      {"a lone ESC is swallowed", {}, "\x1b", "", 0, 1},
      {"ESC and not [: both gone", {}, "\x1bx", "", 0, 1},
      {"ESC ESC: both gone, the rest stays", {}, "\x1b\x1b[A", "", 2, 1},
      {"ESC [ Z: all three gone", {}, "\x1b[Z", "", 0, 1},
      {"ESC [ a: letters are exact", {}, "\x1b[a", "", 0, 1},
      {"a character", {}, "a", "a", 0, 0},
      {"the caller's NUL", {}, "\0"s, "\0"s, 0, 0},
      {"nothing", {}, "", "", 0, 0},
      {"console cursor up", {ExtendedKey(0x48)}, "", KeyUp, 0, 0},
      {"console cursor down", {ExtendedKey(0x50)}, "", KeyDown, 0, 0},
      {"console cursor right", {ExtendedKey(0x4D)}, "", KeyRight, 0, 0},
      {"console cursor left", {ExtendedKey(0x4B)}, "", KeyLeft, 0, 0},
      {"console Home", {ExtendedKey(0x47)}, "", KeyHome, 0, 0},
      {"console End", {ExtendedKey(0x4F)}, "", KeyEnd, 0, 0},
      {"console Delete", {ExtendedKey(0x53)}, "", KeyDelete, 0, 0},
      {"console F1", {ExtendedKey(test::kScanF1)}, "", "", 0, 0},
      {"console Page Up", {ExtendedKey(0x49)}, "", "", 0, 0},
      {"console character", {Plain('z')}, "", "z", 0, 0},
      {"console ESC, the caller's [ A", {Plain('\x1b')}, "[A", KeyUp, 0, 1},
  };
  for (const NavCase& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    Press(c.console);
    sim.CallerSends(c.caller);
    const std::uint64_t start = sim.Elapsed();
    EXPECT_EQ(ReadNavKey(), c.expected);
    EXPECT_EQ(sim.PendingCallerBytes(), c.callerLeft);
    EXPECT_EQ(sim.Elapsed() - start, c.ticks);
  }
}

// ESC [ and then nothing: the rest is awaited with the full housekeeping, so the sysop's keys and
// the inactivity time-out still work, and a late letter still completes the key.
TEST_F(Keys, ReadNavKeyWaitsWithHousekeepingForTheEndOfASequence) {
  SetKeyStrings();  // the table below holds the named keys
  struct Case {
    const char* what;
    std::function<void(pc::SimPlatform&)> then;  // 300 ticks after ESC [
    std::optional<int> exit;
    std::string key;
  };
  const Case cases[] = {
      {"the letter comes late", [](pc::SimPlatform& s) { s.CallerSends("B"); }, std::nullopt,
       KeyDown},
      {"the sysop leaves", [](pc::SimPlatform& s) { s.PressKey(AltKey(test::kScanX)); }, 0, ""},
      {"nothing comes", [](pc::SimPlatform&) {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    sim.CallerSends("\x1b[");
    const std::uint64_t start = sim.Elapsed();
    sim.After(300, c.then);
    std::string key;
    EXPECT_EQ(RunDoor([&] { key = ReadNavKey(); }), c.exit);
    EXPECT_EQ(key, c.key);
    EXPECT_GE(sim.Elapsed() - start, 300u);
  }
  // The last case ended by inactivity, five minutes after the wait began.
  EXPECT_NE(sim.Sent().find(texts.idleHangup), std::string::npos);
}

}  // namespace
}  // namespace wirefox
