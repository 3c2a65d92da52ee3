// The caller's screen given back after the sysop's chat and shell (StandardDoorHooks): what the
// caller was sent is fed into a terminal emulator (libvterm), whose screen after the chat or
// shell must be the one before it, text, colours and cursor; an AVATAR screen is checked through
// the console's own interpreter, which reads AVATAR as the caller's terminal does.
#include "wirefox/output/screen_repaint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "wirefox/door/door_hooks.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/leaving.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "tests/support/call_fixture.h"
#include "tests/support/vterm_terminal.h"

namespace wirefox {
namespace {

using test::AltKey;

using test::Describe;
using test::Screen;
using test::Terminal;

void ExpectSameScreen(const Screen& before, const Screen& after) {
  ASSERT_EQ(before.cells.size(), after.cells.size());
  int differing = 0;
  for (std::size_t i = 0; i < before.cells.size(); ++i) {
    if (!(before.cells[i] == after.cells[i]) && ++differing <= 5) {
      ADD_FAILURE() << "cell " << i / 80 + 1 << "," << i % 80 + 1 << ": "
                    << before.cells[i].character << " " << before.cells[i].foreground << "/"
                    << before.cells[i].background << " became " << after.cells[i].character << " "
                    << after.cells[i].foreground << "/" << after.cells[i].background;
    }
  }
  EXPECT_EQ(differing, 0) << "before:\n" << Describe(before) << "\nafter:\n" << Describe(after);
  EXPECT_EQ(after.cursorRow, before.cursorRow);
  EXPECT_EQ(after.cursorColumn, before.cursorColumn);
  EXPECT_EQ(after.penForeground, before.penForeground);
  EXPECT_EQ(after.penBackground, before.penBackground);
  EXPECT_EQ(after.penBold, before.penBold);
  EXPECT_EQ(after.penBlink, before.penBlink);
}

// The console's window rows (character and attribute of each cell), its cursor and its colour.
struct ConsoleWindow {
  explicit ConsoleWindow(pc::SimPlatform& sim)
      : cells(sim.Video().bytes.begin(), sim.Video().bytes.begin() + 23 * pc::kBytesPerRow),
        row(ConsoleState.CursorRow),
        column(ConsoleState.CursorColumn),
        attribute(ConsoleState.Attribute) {}
  std::string cells;
  int row, column, attribute;
};

// The first few differences between two console windows, or "" when they are the same.
std::string Differences(const ConsoleWindow& expected, const ConsoleWindow& actual) {
  std::ostringstream text;
  int shown = 0;
  for (std::size_t i = 0; i < expected.cells.size() && shown < 5; i += 2) {
    if (expected.cells.compare(i, 2, actual.cells, i, 2) != 0) {
      ++shown;
      text << "cell " << i / 160 + 1 << "," << i % 160 / 2 + 1 << ": "
           << int{static_cast<std::uint8_t>(expected.cells[i])} << "/"
           << int{static_cast<std::uint8_t>(expected.cells[i + 1])} << " became "
           << int{static_cast<std::uint8_t>(actual.cells[i])} << "/"
           << int{static_cast<std::uint8_t>(actual.cells[i + 1])} << "; ";
    }
  }
  if (expected.row != actual.row || expected.column != actual.column)
    text << "cursor " << expected.row << "," << expected.column << " became " << actual.row << ","
         << actual.column << "; ";
  if (expected.attribute != actual.attribute)
    text << "colour " << expected.attribute << " became " << actual.attribute;
  return text.str();
}

class Repaint : public test::CallTest {
 protected:
  void SetUp() override { DoorHooks = DoorHooksRecord{}; }
  void TearDown() override { DoorHooks = DoorHooksRecord{}; }

  // Opens a call for `emulation` on a fresh session.
  void Open(int emulation, int charset = kCharsetCp437) {
    CallerLine.Close();
    DoorSession = DoorSessionRecord{};
    DoorSession.CallerCharset = static_cast<std::int16_t>(charset);
    OpenCall(emulation);
  }

  // Draws a screen in several colours through the door's own output: a title bar, blinking and
  // bright text, a full coloured row, CP437 blocks and a face, and leaves the cursor mid-screen
  // in light cyan on red. With `face`, a byte most terminals act on (^A) is among the text: a
  // repaint blanks it unless the caller's line translates it into its glyph.
  void DrawScreen(bool face = true) {
    ClearScreen();
    SetColor(14, 1);
    SendText(" Wirefox  \xdb\xb2\xb1\xb0 the dial-up pranks of old ");
    MoveCursor(3, 5);
    SetColor(2, 0);
    SendText("green on black, then ");
    SetColor(12, 0);
    SendText("bright red, ");
    SendText(DoorSession.Emulation == 1 ? "\x1b[5m" : "\x16\x02");
    SendText("blinking");
    SetColor(7, 0);
    SendText(face ? " and grey. A face: \x01" : " and grey.");
    MoveCursor(5, 1);
    SetColor(0, 6);
    SendText(std::string(80, '-'));
    MoveCursor(22, 60);
    SetColor(15, 5);
    SendText("near the bottom");
    MoveCursor(12, 33);
    SetColor(11, 4);
    SendText("here>");
  }

  // Runs a call that waits for a key, from tick 10 on as scheduled; the caller presses "q" at
  // tick 60. What was sent up to tick 50 is the answer; the console then is in `console`.
  static pc::SimPlatform& Sim() { return static_cast<pc::SimPlatform&>(pc::Current()); }

  std::string RunCall() {
    std::string sent;
    Sim().At(50, [this, &sent](pc::SimPlatform& s) {
      sent = s.Sent();
      console.emplace(s);
    });
    Sim().At(60, [](pc::SimPlatform& s) { s.PressKeys("q"); });
    EXPECT_EQ(RunDoor([] {
                WaitKey();
                LeaveDoor();
              }),
              0);
    return sent;
  }
  std::optional<ConsoleWindow> console;

  static void PressAt(std::uint64_t tick, pc::KeyStroke key) {
    Sim().At(tick, [key](pc::SimPlatform& s) { s.PressKey(key); });
  }
  static void TypeAt(std::uint64_t tick, std::string keys) {
    Sim().At(tick, [keys](pc::SimPlatform& s) { s.PressKeys(keys); });
  }
  static void CallerAt(std::uint64_t tick, std::string bytes) {
    Sim().At(tick, [bytes](pc::SimPlatform& s) { s.CallerSends(bytes); });
  }
};

// After a chat, a shell, and a shell opened in a chat, the caller's terminal shows the screen it
// showed before, cursor and colour included, and so does the console; in bytes and in UTF-8.
TEST_F(Repaint, TheCallersScreenComesBackAfterTheChatAndTheShell) {
  struct Case {
    const char* what;
    std::function<void()> script;
    std::size_t shells;
  };
  const Case cases[] = {
      {"chat",
       [] {
         PressAt(10, AltKey(test::kScanC));
         CallerAt(12, "hello, sysop");
         TypeAt(14, "hi\rhow are you?");
         TypeAt(16, "\x1b");
       },
       0},
      {"shell", [] { PressAt(10, AltKey(test::kScanJ)); }, 1},
      {"shell in a chat",
       [] {
         PressAt(10, AltKey(test::kScanC));
         CallerAt(12, "before the shell");
         PressAt(14, AltKey(test::kScanJ));
         CallerAt(16, "after it");
         TypeAt(18, "\x1b");
       },
       1},
  };
  for (const bool utf8 : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (utf8 ? ", UTF-8" : ", CP437"));
      test::TempDir dir;
      pc::SimPlatform fresh(dir.Path());
      pc::ScopedPlatform installed(fresh);
      Open(1, utf8 ? kCharsetUtf8 : kCharsetCp437);
      DoorHooks = StandardDoorHooks();
      fresh.TakeSent();
      DrawScreen();
      const std::string drawn = fresh.TakeSent();
      const ConsoleWindow consoleBefore(fresh);
      Terminal terminal(utf8);
      terminal.Feed(drawn);
      const Screen before = terminal.Look();
      ASSERT_EQ(before.cursorRow, 12) << Describe(before);

      c.script();
      const std::string sent = RunCall();
      ASSERT_NE(sent, "");
      terminal.Feed(sent);
      ExpectSameScreen(before, terminal.Look());
      ASSERT_TRUE(console.has_value());
      EXPECT_EQ(Differences(consoleBefore, *console), "") << "the console shows it too";
      EXPECT_EQ(fresh.ProgramsRun().size(), c.shells);
    }
  }
}

// The repaint itself, read by the console's interpreter as the caller's terminal (ANSI or AVATAR)
// reads it, draws the screen the caller had before the chat, cell for cell, with its cursor and
// colour; and the console is given that screen back after the chat.
TEST_F(Repaint, TheRepaintDrawsTheScreenCellForCellInAnsiAndAvatar) {
  for (const int emulation : {1, 2}) {
    SCOPED_TRACE(emulation);
    test::TempDir dir;
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform installed(fresh);
    Open(emulation);
    const DoorHooksRecord standard = StandardDoorHooks();
    DoorHooks = standard;
    std::string repaint;
    DoorHooks.afterChat = [&] {
      const std::size_t from = fresh.Sent().size();
      standard.afterChat();
      repaint = fresh.Sent().substr(from);
    };
    DrawScreen(false);
    const ConsoleWindow consoleBefore(fresh);
    PressAt(10, AltKey(test::kScanC));
    CallerAt(12, "hello");
    TypeAt(14, "\x1b");
    RunCall();
    ASSERT_NE(repaint, "");
    ASSERT_TRUE(console.has_value());
    EXPECT_EQ(Differences(consoleBefore, *console), "") << "the console is given the screen back";
    EXPECT_EQ(repaint.find('\x0c') == 0, emulation == 2) << "AVATAR clears with ^L";
    EXPECT_EQ(repaint.rfind("\x1b[0m\x1b[2J\x1b[H", 0) == 0, emulation == 1);

    // A terminal showing something else entirely, given the repaint alone.
    ResetConsole();
    for (int row = 1; row <= 23; ++row)
      PutConsoleText(std::string(80, '#'), row, 1, 0x4E);
    ConsolePutText(repaint);
    EXPECT_EQ(Differences(consoleBefore, ConsoleWindow(fresh)), "");
  }
}

// A plain-text caller's screen cannot be repainted: with the standard hooks the caller is sent
// exactly what the chat sends without them, no escape byte among it, and the console goes on
// showing what the caller sees.
TEST_F(Repaint, APlainTextCallerGetsNothingMore) {
  std::string sent[2];
  std::string screen[2];
  for (const bool hooks : {false, true}) {
    test::TempDir dir;
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform installed(fresh);
    Open(0);
    DoorHooks = hooks ? StandardDoorHooks() : DoorHooksRecord{};
    DrawScreen();
    PressAt(10, AltKey(test::kScanC));
    CallerAt(12, "hello");
    TypeAt(14, "\x1b");
    sent[hooks] = RunCall();
    screen[hooks] = fresh.ScreenText();
  }
  EXPECT_EQ(sent[1], sent[0]);
  EXPECT_EQ(sent[1].find('\x1b'), std::string::npos);
  EXPECT_EQ(screen[1], screen[0]);
  EXPECT_NE(screen[1].find("Sysop Chat Mode Ended."), std::string::npos) << screen[1];
}

}  // namespace
}  // namespace wirefox
