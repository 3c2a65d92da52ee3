// A plain-text caller (emulation 0 or less) on the simulated platform: every call of the library
// that a door makes to show or ask something sends no escape byte, whatever keys the caller
// types; and the menus, in their numbered form, return the item the caller picks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/input/boxes.h"
#include "wirefox/input/keys.h"
#include "wirefox/input/line_input.h"
#include "wirefox/input/menus.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/output/screen_file.h"

namespace wirefox {
namespace {

using test::ExtendedKey;

// The caller's cursor keys in the forms terminals send them.
const std::vector<std::string> kCursorKeys = {"\x1b[A",  "\x1b[B",  "\x1b[C", "\x1b[D",
                                              "\x1b[H",  "\x1b[K",  "\x1bOA", "\x1bOF",
                                              "\x1b[1~", "\x1b[4~", "\x1b[3~"};

// `text` with every ESC shown as "\\e", for a failure message.
std::string Visible(const std::string& text) {
  std::string shown;
  for (const char c : text)
    shown += c == '\x1b' ? std::string("\\e") : std::string(1, c);
  return shown;
}

class AsciiCaller : public test::CallTest {
 protected:
  void Open(int emulation) {
    ReopenCall(emulation);
    pc::ClearPage(sim.Video());
    MoveCursor(3, 1);
    sim.TakeSent();
  }
  // The caller's keys, one step every 3 ticks from now; a step "\x01<scan>" is the console's
  // extended key of that scan code instead.
  void Type(const std::vector<std::string>& keys) {
    std::uint64_t when = 0;
    for (const std::string& key : keys) {
      when += 3;
      sim.After(when, [key](pc::SimPlatform& s) {
        if (key.size() == 2 && key[0] == '\x01') {
          s.PressKey(ExtendedKey(static_cast<std::uint8_t>(key[1])));
        } else {
          s.CallerSends(key);
        }
      });
    }
  }
};

// Everything a door calls to show or ask something, with the keys that exercise it: Return,
// Backspace, DEL, Escape alone, and each cursor-key sequence (the console's arrows too). Run for
// emulation 0 and -1; not one ESC reaches the caller.
TEST_F(AsciiCaller, NoLibraryCallSendsAnEscapeByte) {
  std::vector<std::string> cursorSteps = kCursorKeys;
  cursorSteps.push_back("\x01\x48");  // the console's Up and Right
  cursorSteps.push_back("\x01\x4D");
  const auto with = [&](std::vector<std::string> before, const std::vector<std::string>& after) {
    before.insert(before.end(), cursorSteps.begin(), cursorSteps.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::function<void(test::TempDir&)> call;
  };
  const std::string longFile = [] {
    std::string text;
    for (int i = 1; i <= 60; ++i)
      text += "line " + std::to_string(i) + "\r\n";
    return text;
  }();
  const Case cases[] = {
      {"LineInput", with({"ab", "\b", "\x7f", "cd", "\x1b", "ef"}, {"g", "\b", "\r"}),
       [](test::TempDir&) {
         std::string answer;
         LineInput("Name: ", answer, 14, 1, 20);
       }},
      {"LineInput, upper-cased", with({"ab"}, {"\x1b", "c\r"}),
       [](test::TempDir&) {
         std::string answer;
         LineInput("Password: ", answer, 4, 1, -8);
       }},
      {"MaskedInput",
       with({"55", "\b", "\x7f", "5551", "\x1b"},
            {"\x1b[H", "5551234567", "\x1b[D", "\x7f", "7", "\x1b[C", "\x1b[K", "\r"}),
       [](test::TempDir&) {
         std::string answer;
         MaskedInput("(999) 999-9999", answer);
       }},
      {"MaskedInput, x slots", with({"ab"}, {"\x1b[H", "\x1b[C", "\x1b[D", "abcd\r"}),
       [](test::TempDir&) {
         std::string answer;
         MaskedInput("xx-xx", answer);
       }},
      {"TextBlockInput",
       with({"abc", "\b", "\x7f", "d\r", "four words wrap here"}, {"\r", "x", "\x1b"}),
       [](test::TempDir&) {
         std::vector<std::string> lines;
         TextBlockInput(lines, 4, 5, 10, 0);
       }},
      {"TextBlockInput, Escape ignored", with({"abc", "\x1b"}, {"\r", "\r"}),
       [](test::TempDir&) {
         std::vector<std::string> lines;
         TextBlockInput(lines, 2, 1, 10, 1);
       }},
      {"SelectMenu", with({" ", "6", "\x1b", "9", "\b"}, {"\r"}),
       [](test::TempDir&) {
         int choice = 0;
         SelectMenu("QUIT;Dial Next Number", 2, choice);
       }},
      {"SelectMenu, ten items", with({"1", "\x7f", "0", "1"}, {"0"}),
       [](test::TempDir&) {
         int choice = 0;
         SelectMenu("a;b;c;d;e;f;g;h;i;j", 1, choice);
       }},
      {"BoxMenu", with({"8", "2", "\x1b", "B", "9"}, {"b"}),
       [](test::TempDir&) {
         int choice = 0;
         BoxMenu("Pick", {"Apples", "bananas", "Cherries"}, 3, choice, 7, 14, 1, 5, 4, 1);
       }},
      {"DrawBox, SetColor, ResetColor, MoveCursor, CenterText",
       {},
       [](test::TempDir&) {
         SetColor(11, 3);
         DrawBox(10, 10, 70, 14, 2, 1);
         SetColor(15, 4);
         MoveCursor(12, 30);
         MoveCursor(5, 5);
         SendText(CenterText("centred"));
         SendText(CenterText(std::string(79, 'w')));
         ResetColor();
       }},
      {"CursorLeft, CursorRight, EraseLeft",
       {},
       [](test::TempDir&) {
         SendText("abcdefgh");
         CursorLeft(5);
         CursorRight(3);
         EraseLeft(2);
         CursorLeft(200);
         CursorRight(200);
       }},
      {"ClearScreen", {}, [](test::TempDir&) { ClearScreen(); }},
      {"ShowPrompt and DisplayText", with({"x"}, {"\x1b", "y"}),
       [](test::TempDir&) {
         std::string keys = "yn";
         std::string answer;
         ShowPrompt("Go on (Y/N)? ", keys, answer, 0);
         int mode = 3;
         keys.clear();
         DisplayText("Some text shown in pieces.\r\n", mode, keys);
       }},
      {"ShowScreenFile",
       {"\x1b[B", "\x1b", "q"},
       [](test::TempDir& dir) {
         dir.Write("welcome.ans", "\x1b[2J\x1b[1;33mcolour\r\n");
         dir.Write("welcome.asc", "plain\r\n");
         std::string answer;
         ShowScreenFile("welcome", "Q", answer, 0);
         ShowScreenFile("missing", "Q", answer, 0);
       }},
      {"ShowFile",
       {"\x1b[A", "P", "\x1b", "S"},
       [&longFile](test::TempDir& dir) {
         dir.Write("news.txt", longFile);
         ShowFile("news.txt", 0);
         ShowFile("news.txt", 1);
       }},
      {"ShowFileMore",
       {"\x1b[A", "\r", "\x1b", "y", "\x1b[B", "n"},
       [&longFile](test::TempDir& dir) {
         dir.Write("long.txt", longFile + longFile);
         ShowFileMore("long.txt", 0);
       }},
  };
  for (const int emulation : {0, -1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", emulation " + std::to_string(emulation));
      Open(emulation);
      Type(c.keys);
      const auto exitCode = RunDoor([&] { c.call(dir); });
      EXPECT_FALSE(exitCode.has_value()) << "the call ended inside " << c.what;
      const std::string sent = sim.TakeSent();
      EXPECT_EQ(sent.find('\x1b'), std::string::npos) << Visible(sent);
      EXPECT_FALSE(sent.empty());
    }
  }
}

// The numbered form of the menus: one item a line, the preset in the prompt, and the item whose
// number (or, in BoxMenu, whose first character) the caller types.
TEST_F(AsciiCaller, MenusReturnTheItemTheCallerPicks) {
  struct Case {
    const char* what;
    bool box;
    std::vector<std::string> keys;
    int chosen;
  };
  const Case cases[] = {
      {"Return takes the preset", false, {"\r"}, 2},
      {"a digit chooses at once", false, {"1"}, 1},
      {"a number of no item is rubbed out", false, {"3", "0", "1"}, 1},
      {"cursor keys and Escape do nothing", false, {"\x1b[C", "\x1b[B", "\x1b", " ", "\r"}, 2},
      {"box: Return takes the first item", true, {"\r"}, 1},
      {"box: a hot key, letter case counts", true, {"B", "b"}, 2},
      {"box: digits are numbers, not hot keys", true, {"3"}, 3},
      {"box: the first item of a hot key wins", true, {"A"}, 1},
      {"box: cursor keys do nothing", true, {"\x1b[B", "\x1b[B", "\r"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(0);
    Type(c.keys);
    int choice = 0;
    if (c.box) {
      BoxMenu("Fruit", {"Apples", "bananas", "3 cherries", "Apricots"}, 4, choice, 7, 14, 1, 5, 1,
              0);
    } else {
      SelectMenu("QUIT;Dial Next Number", 2, choice);
    }
    EXPECT_EQ(choice, c.chosen);
    const std::string sent = sim.TakeSent();
    if (c.box) {
      EXPECT_EQ(sent.substr(0, sent.find("Choice")),
                "Fruit\r\n  1) Apples\r\n  2) bananas\r\n  3) 3 cherries\r\n  4) Apricots\r\n");
      EXPECT_NE(sent.find("Choice [1]: "), std::string::npos);
    } else {
      EXPECT_EQ(sent.substr(0, sent.find("Choice")), "  1) QUIT\r\n  2) Dial Next Number\r\n");
      EXPECT_NE(sent.find("Choice [2]: "), std::string::npos);
    }
    EXPECT_EQ(sent.substr(sent.size() - 2), "\r\n") << "the menu ends on a fresh line";
    EXPECT_EQ(sim.PendingCallerBytes(), 0u);
  }

  // Ten items: "1" may still become "10"; Return takes it as 1, "0" makes it 10.
  for (const auto& [keys, chosen] : std::vector<std::pair<std::vector<std::string>, int>>{
           {{"1", "0"}, 10}, {{"1", "\r"}, 1}, {{"1", "\b", "4"}, 4}, {{"1", "\x7f", "\r"}, 5}}) {
    Open(0);
    Type(keys);
    int choice = 0;
    SelectMenu("a;b;c;d;e;f;g;h;i;j", 5, choice);
    EXPECT_EQ(choice, chosen);
    EXPECT_NE(sim.TakeSent().find("   9) i\r\n  10) j\r\nChoice [5]: "), std::string::npos);
  }
}

// An ASCII caller's MaskedInput steps back with backspaces and forward by writing again what the
// field shows, so that the caller's screen and the console's copy of it hold the same field.
TEST_F(AsciiCaller, MaskedInputMovesWithoutEscapes) {
  Open(0);
  Type({"12", "\x1b[H", "\x1b[C", "\x1b[C", "3456", "\x1b[K", "\x1b[D", "7\r"});
  std::string answer;
  MaskedInput("99/99/99", answer);
  EXPECT_EQ(answer, "12/34/57");
  // The field and back to its start; "12" and the literal; Home (3 back); Right twice (writes
  // "1", "2"), the literal; the rest; End (already past the last slot: nothing); Left; "7".
  EXPECT_EQ(sim.TakeSent(), "  /  /  " + std::string(8, '\b') + "12/" + std::string(3, '\b') +
                                "12/34/56" + "\b" + "7");
  EXPECT_EQ(sim.RowText(3).substr(0, 10), "12/34/57  ") << "the console shows the same field";
  EXPECT_EQ(ConsoleState.CursorColumn, 9);
}

}  // namespace
}  // namespace wirefox
