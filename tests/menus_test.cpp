// Selection menus in virtual time: the bar and the box as the console shows them, the keys that
// move and choose from either side, the wrap-arounds, hot keys, and the faults a door can make.
#include "wirefox/input/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/console_state.h"
#include "wirefox/pc/video.h"

namespace wirefox {
namespace {

using test::ExtendedKey;

constexpr std::uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D,
                       kScanHome = 0x47, kScanEnd = 0x4F;

// One key of a script: from the console (a character or an extended key) or from the caller.
struct Key {
  enum Side { kConsole, kConsoleExtended, kCaller } side;
  std::string bytes;  // the character or the caller's bytes; the scan code for an extended key
};
Key Console(std::string character) {
  return {Key::kConsole, std::move(character)};
}
Key Extended(std::uint8_t scan) {
  return {Key::kConsoleExtended, std::string(1, static_cast<char>(scan))};
}
Key Caller(std::string bytes) {
  return {Key::kCaller, std::move(bytes)};
}

class Menus : public test::CallTest {
 protected:
  // Opens the door afresh (also for each case of a table): the session back to its first values
  // and nothing left over from a case before on either side.
  void Open(int emulation = 1) {
    ReopenCall(emulation);
    pc::ClearPage(sim.Video());
  }
  // Gives the keys one by one, two ticks apart, starting 5 ticks from now.
  void Script(const std::vector<Key>& keys) {
    std::uint64_t tick = sim.Elapsed() + 5;
    for (const Key& key : keys) {
      sim.At(tick, [key](pc::SimPlatform& s) {
        if (key.side == Key::kConsole) s.PressKeys(key.bytes);
        if (key.side == Key::kConsoleExtended)
          s.PressKey(ExtendedKey(static_cast<std::uint8_t>(key.bytes[0])));
        if (key.side == Key::kCaller) s.CallerSends(key.bytes);
      });
      tick += 2;
    }
  }
  std::string Cells(int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column)
      text.push_back(static_cast<char>(sim.Video().CharAt(row, column)));
    return text;
  }
  int Attr(int row, int column) { return sim.Video().AttrAt(row, column); }
  // Starts the bar at column 1 of row 5.
  void AtBarStart() {
    MoveCursor(5, 1);
    sim.TakeSent();
  }
};

constexpr int kGreyOnBlue = 0x17, kYellowOnBlue = 0x1E, kWhiteOnBlue = 0x1F, kGreyOnBlack = 0x07;

// --- SplitItems -------------------------------------------------------------------------------

TEST(SplitItems, CutsAtEverySeparator) {
  struct Case {
    std::string text, separator;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"QUIT;Dial Next Number", ";", {"QUIT", "Dial Next Number"}},
      {"A;", ";", {"A", ""}},
      {";A", ";", {"", "A"}},
      {"", ";", {}},
      {"one", ";", {"one"}},
      {"a;;b", ";", {"a", "", "b"}},
      // Only one character of a longer separator is stepped over.
      {"a, b, c", ", ", {"a", " b", " c"}},
      {"a;b", "", {"a;b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> list = {"left over"};
    int count = -1;
    SplitItems(c.text, list, count, c.separator);
    EXPECT_EQ(list, c.items) << '"' << c.text << '"';
    EXPECT_EQ(count, static_cast<int>(c.items.size())) << '"' << c.text << '"';
  }
}

// --- SelectMenu -------------------------------------------------------------------------------

// The game's menu: QUIT and Dial Next Number, the second chosen at first, drawn in grey on blue
// with a black gap, the chosen one in yellow brackets with its text in white.
TEST_F(Menus, TheBarAsTheConsoleShowsIt) {
  Open();
  AtBarStart();
  Script({Console("\r")});
  int result = 0;
  SelectMenu("QUIT;Dial Next Number", 2, result);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(Cells(5, 1, 30), "  QUIT    [Dial Next Number]  ");
  for (int column = 1; column <= 8; ++column)
    EXPECT_EQ(Attr(5, column), kGreyOnBlue) << column;
  EXPECT_EQ(Attr(5, 9), kGreyOnBlack);
  EXPECT_EQ(Attr(5, 10), kGreyOnBlue);
  EXPECT_EQ(Attr(5, 11), kYellowOnBlue);
  for (int column = 12; column <= 27; ++column)
    EXPECT_EQ(Attr(5, column), kWhiteOnBlue) << column;
  EXPECT_EQ(Attr(5, 28), kYellowOnBlue);
  EXPECT_EQ(Attr(5, 29), kGreyOnBlue);
  EXPECT_EQ(Attr(5, 30), kGreyOnBlack);
  EXPECT_EQ(ConsoleState.Attribute, kYellowOnBlue) << "the colour is left at yellow on blue";
}

// Every key that moves the bar, from the console and from the caller, with the wrap-arounds.
TEST_F(Menus, KeysMoveTheBarAndWrapRound) {
  struct Case {
    const char* what;
    int initial;
    std::vector<Key> keys;
    int result;
  };
  const Case cases[] = {
      {"Right wraps to the first", 3, {Extended(kScanRight)}, 1},
      {"Down wraps to the first", 3, {Extended(kScanDown)}, 1},
      {"space wraps to the first", 3, {Console(" ")}, 1},
      {"6 wraps to the first", 3, {Console("6")}, 1},
      {"the caller's ESC [ C", 3, {Caller("\x1b[C")}, 1},
      {"the caller's ESC [ B", 1, {Caller("\x1b[B")}, 2},
      {"Left wraps to the last", 1, {Extended(kScanLeft)}, 3},
      {"Up wraps to the last", 1, {Extended(kScanUp)}, 3},
      {"4 wraps to the last", 1, {Console("4")}, 3},
      {"the caller's ESC [ A", 2, {Caller("\x1b[A")}, 1},
      {"the caller's ESC [ D", 1, {Caller("\x1b[D")}, 3},
      {"Home", 3, {Extended(kScanHome)}, 1},
      {"7", 2, {Console("7")}, 1},
      {"End", 1, {Extended(kScanEnd)}, 3},
      {"1", 2, {Console("1")}, 3},
      {"the caller's ESC [ H and ESC [ K", 2, {Caller("\x1b[K"), Caller("\x1b[H")}, 1},
      {"other keys are ignored", 2, {Console("x"), Console("2"), Caller("q"), Extended(0x3B)}, 2},
      {"an initial choice past the end is the last", 9, {}, 3},
      {"an initial choice below 1 is the first", 0, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    AtBarStart();
    std::vector<Key> keys = c.keys;
    keys.push_back(Caller("\r"));
    Script(keys);
    int result = 0;
    SelectMenu("One;Two;Three", c.initial, result);
    EXPECT_EQ(result, c.result);
  }
}

// The brackets frame the chosen item exactly whatever the lengths before it, and the item left
// behind gets its blanks back.
TEST_F(Menus, TheBracketsFrameTheChosenItemExactly) {
  const std::vector<std::string> items = {"A", "Longer item", "xy", "", "Q"};
  Open();
  AtBarStart();
  // Start on the first; each Right moves on, and the bar is read before the next key.
  std::vector<std::string> rows;
  for (std::size_t k = 0; k < items.size(); ++k) {
    sim.At(10 + 4 * k, [&rows](pc::SimPlatform& s) { rows.push_back(s.RowText(5)); });
    sim.At(11 + 4 * k, [](pc::SimPlatform& s) { s.PressKey(ExtendedKey(kScanRight)); });
  }
  sim.At(10 + 4 * items.size(), [](pc::SimPlatform& s) { s.PressKeys("\r"); });
  int result = 0;
  SelectMenu("A;Longer item;xy;;Q", 1, result);
  EXPECT_EQ(result, 1) << "five steps right come back to the first";
  ASSERT_EQ(rows.size(), items.size());
  int column = 1;  // where item k's two leading blanks start
  for (std::size_t k = 0; k < items.size(); ++k) {
    SCOPED_TRACE("item " + std::to_string(k + 1));
    std::string expected;
    for (std::size_t j = 0; j < items.size(); ++j)
      expected += (j == k ? " [" + items[j] + "] " : "  " + items[j] + "  ") + " ";
    EXPECT_EQ(rows[k].substr(0, expected.size()), expected);
    EXPECT_EQ(rows[k][static_cast<std::size_t>(column)], '[');
    EXPECT_EQ(rows[k][static_cast<std::size_t>(column) + items[k].size() + 1], ']');
    column += static_cast<int>(items[k].size()) + 5;
  }
}

// A bar of no items or of more than ten is refused before anything is drawn: the door says why
// on the sysop's console and leaves.
TEST_F(Menus, SelectMenuRefusesTooManyItemsOrNone) {
  struct Case {
    std::string items;
    std::string says;
  };
  const Case cases[] = {
      {"1;2;3;4;5;6;7;8;9;10;11", "SelectMenu was given 11 items; it shows 1 to 10"},
      {"", "SelectMenu was given 0 items; it shows 1 to 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Open();
    AtBarStart();
    int result = -7;
    const std::optional<int> exit = RunDoor([&] { SelectMenu(c.items, 1, result); });
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(result, -7);
    EXPECT_NE(sim.ScreenText().find(c.says), std::string::npos) << sim.ScreenText();
    EXPECT_EQ(sim.TakeSent().find("  1  "), std::string::npos) << "no bar was drawn";
  }
}

TEST_F(Menus, TenItemsAreShown) {
  Open();
  AtBarStart();
  Script({Extended(kScanEnd), Console("\r")});
  int result = 0;
  SelectMenu("0;1;2;3;4;5;6;7;8;9", 1, result);
  EXPECT_EQ(result, 10);
}

// The call goes on around a waiting menu: an idle caller is warned and hung up on.
TEST_F(Menus, AnIdleCallerIsHungUpOnWhileAMenuWaits) {
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box ? "BoxMenu" : "SelectMenu");
    Open();
    AtBarStart();
    int result = 0;
    const std::optional<int> exit = RunDoor([&] {
      if (box)
        BoxMenu("Menu", {"Apple", "banana"}, 2, result, 7, 14, 1, 5, 4, 0);
      else
        SelectMenu("QUIT;Dial Next Number", 2, result);
    });
    EXPECT_EQ(exit, 0);
    const std::string sent = sim.TakeSent();
    EXPECT_NE(sent.find(texts.idleWarn), std::string::npos);
    EXPECT_NE(sent.find(texts.idleHangup), std::string::npos);
  }
}

// --- BoxMenu ----------------------------------------------------------------------------------

// Two items in a double frame from row 5: the layout of every row, the hot letters, the pointer,
// and the colour before the menu current again afterwards.
TEST_F(Menus, TheBoxMenuLayout) {
  Open();
  SetColor(2, 0);
  Script({Console("\r")});
  int result = 0;
  // The longest item is 6 wide: left = 37, right = 43, the box from column 34 to 47.
  BoxMenu("Menu", {"Apple", "banana"}, 2, result, 7, 14, 1, 5, 4, 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Cells(5, 34, 47),
            "\xC9\xCD"
            "Menu"
            "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(Cells(6, 34, 47), "\xBA            \xBA");
  EXPECT_EQ(Cells(7, 34, 47), "\xBA > Apple  < \xBA");
  EXPECT_EQ(Cells(8, 34, 47), "\xBA   banana   \xBA");
  EXPECT_EQ(Cells(9, 34, 47), "\xBA            \xBA");
  EXPECT_EQ(Cells(10, 34, 47), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(Attr(7, 38), 0x1E) << "the hot letter A";
  EXPECT_EQ(Attr(8, 38), 0x1E) << "the hot letter b";
  EXPECT_EQ(Attr(7, 39), 0x17);
  EXPECT_EQ(Attr(7, 36), 0x17) << "the pointer";
  EXPECT_EQ(ConsoleState.Attribute, 0x02) << "green on black again";
  EXPECT_EQ(sim.Video().cursorRow, 7);
  EXPECT_EQ(sim.Video().cursorColumn, 45) << "the cursor rests on the \"<\"";
}

// Hot keys count letter case; navigation wraps; "2" both moves and, as an item's first
// character, chooses.
TEST_F(Menus, BoxMenuKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> items;
    std::vector<Key> keys;
    int result;
    int pointerRow;  // the row of ">" when the menu returns (top is 5)
  };
  const Case cases[] = {
      {"b chooses the second at once", {"Apple", "banana"}, {Console("b")}, 2, 7},
      {"B is no hot key", {"Apple", "banana"}, {Console("B"), Console("\r")}, 1, 7},
      {"A chooses the first", {"Apple", "banana"}, {Extended(kScanDown), Console("A")}, 1, 8},
      {"8 on the first wraps to the last",
       {"Apple", "banana"},
       {Console("8"), Console("\r")},
       2,
       8},
      {"Down from the last wraps",
       {"Apple", "banana"},
       {Console("2"), Console("2"), Console("\r")},
       1,
       7},
      {"the caller's ESC [ B",
       {"Apple", "banana", "cherry"},
       {Caller("\x1b[B"), Caller("\r")},
       2,
       8},
      {"the caller's ESC [ A wraps",
       {"Apple", "banana", "cherry"},
       {Caller("\x1b[A"), Caller("\r")},
       3,
       9},
      {"End and Home",
       {"Apple", "banana", "cherry"},
       {Extended(kScanEnd), Extended(kScanHome), Console("\r")},
       1,
       7},
      {"1 goes to the last", {"Apple", "banana", "cherry"}, {Console("1"), Console("\r")}, 3, 9},
      // "2" moves the pointer down to the second item, then chooses the first by its hot key.
      {"2 moves, then chooses", {"2 first", "second", "third"}, {Console("2")}, 1, 8},
      {"the first of two equal hot keys", {"Apple", "apple", "Avocado"}, {Console("A")}, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    Script(c.keys);
    int result = 0;
    const int count = static_cast<int>(c.items.size());
    BoxMenu("Fruit", c.items, count, result, 7, 14, 1, 5, 1, 1);
    EXPECT_EQ(result, c.result);
    std::size_t width = 0;
    for (const std::string& item : c.items)
      width = std::max(width, item.size());
    const int pointerColumn = (80 - static_cast<int>(width)) / 2 - 1;
    int pointers = 0;
    for (int row = 7; row < 7 + count; ++row) {
      if (sim.Video().CharAt(row, pointerColumn) == '>') {
        ++pointers;
        EXPECT_EQ(row, c.pointerRow);
      }
    }
    EXPECT_EQ(pointers, 1) << "one pointer, the old one erased";
  }
}

// A count below 1 or beyond the list is refused before anything is drawn.
TEST_F(Menus, BoxMenuRefusesACountItCannotShow) {
  for (const int count : {0, -1, 3}) {
    SCOPED_TRACE(count);
    Open();
    sim.TakeSent();
    int result = -7;
    const std::optional<int> exit = RunDoor([&] {
      BoxMenu("Menu", {"Apple", "banana"}, count, result, 7, 14, 1, 5, 1, 0);
    });
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(result, -7);
    const std::string says =
        "BoxMenu was asked to show " + NumText(count) + " items of a list of 2";
    EXPECT_NE(sim.ScreenText().find(says), std::string::npos) << sim.ScreenText();
    EXPECT_EQ(sim.TakeSent().find("Apple"), std::string::npos);
  }
}

}  // namespace
}  // namespace wirefox
