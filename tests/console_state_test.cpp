/*
 * Tests the console interpreter that mirrors the caller's screen into the simulated PC video
 * memory. ConsolePutChar and ConsolePutText feed it bytes, which it reads as glyphs, control
 * bytes, ANSI sequences, ANSI music and AVATAR ^V and ^Y commands. It draws cells and keeps its
 * cursor, window, attribute, parser state and work count in the shared ConsoleState record.
 * ResetConsole, then optionally SetConsoleWindow, prepares that record, and DoorSession's
 * Emulation, LocalAvatar and MonoDisplay decide which commands are honoured. The tests check exact
 * screens, the same result however the input is split, writes that stay inside the window, and a
 * work bound on nested repeats.
 */
#include "wirefox/output/console_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/sim_fixture.h"
#include "wirefox/door/door_tables.h"

namespace wirefox {
namespace {

using namespace std::string_literals;  // "...\x00..."s keeps its zero bytes

constexpr std::uint8_t kFillChar = '.';
constexpr std::uint8_t kFillAttr = 0x01;

std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}
std::string Dots(int n) {
  return std::string(static_cast<std::size_t>(n), '.');
}

// 1-based screen coordinates, inclusive on every side, in the order SetConsoleWindow takes them.
struct Window {
  int left, top, right, bottom;
};

// The interpreter on the simulated platform, as it mirrors an AVATAR caller's screen (tests of
// other callers set DoorSession.Emulation). Every cell of the screen starts as '.' in attribute
// 01h, so that whatever the interpreter writes, blanks included, shows.
class ConsoleTest : public test::SimTest {
 protected:
  void SetUp() override {
    DoorSession.Emulation = 2;
    Start();
  }

  // ResetConsole leaves the video as it is (ResetConsoleStartsAfresh still sees the fill after
  // it), so Fill must run here to wipe the previous case's screen. Setting a window afterwards
  // also moves the cursor and the saved position to its top-left corner.
  void Start(std::optional<Window> window = std::nullopt) {
    Fill();
    ResetConsole();
    if (window) SetConsoleWindow(window->left, window->top, window->right, window->bottom);
  }
  // Zeroes the whole buffer, the slack beyond the 25-by-80 page included, then writes the fill
  // into the page alone as character and attribute pairs; OutsideUntouched later requires the
  // slack to still be zero.
  void Fill() {
    pc::VideoMemory& video = sim.Video();
    video.bytes.fill(0);
    for (std::size_t i = 0; i < pc::kPageBytes; i += 2) {
      video.bytes[i] = kFillChar;
      video.bytes[i + 1] = kFillAttr;
    }
  }
  // Feeds one byte per call; several tests compare this with handing ConsolePutText the same bytes
  // in larger pieces.
  static void Feed(std::string_view bytes) {
    for (const char c : bytes)
      ConsolePutChar(static_cast<std::uint8_t>(c));
  }
  std::string Row(int row) const { return sim.RowText(row); }
};

// The cells outside `window` that still hold the fill, and the slack that is still zero.
::testing::AssertionResult OutsideUntouched(const pc::VideoMemory& video, Window w) {
  for (int row = 1; row <= pc::kScreenRows; ++row) {
    for (int column = 1; column <= pc::kScreenColumns; ++column) {
      const bool inside = row >= w.top && row <= w.bottom && column >= w.left && column <= w.right;
      if (inside) continue;
      if (video.CharAt(row, column) != kFillChar || video.AttrAt(row, column) != kFillAttr) {
        return ::testing::AssertionFailure()
               << "cell " << row << "," << column << " outside the window changed";
      }
    }
  }
  for (std::size_t i = pc::kPageBytes; i < video.bytes.size(); ++i) {
    if (video.bytes[i] != 0) return ::testing::AssertionFailure() << "slack byte " << i;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult CursorInWindow() {
  const ConsoleStateRecord& s = ConsoleState;
  if (s.CursorColumn < s.WindowLeft || s.CursorColumn > s.WindowRight ||
      s.CursorRow < s.WindowTop || s.CursorRow > s.WindowBottom) {
    return ::testing::AssertionFailure()
           << "cursor " << s.CursorRow << "," << s.CursorColumn << " outside the window";
  }
  // Two bytes per cell and 160 per row: row 2, column 3 must give (3-1)*2 + (2-1)*160 = 164.
  if (s.VideoOffset != (s.CursorColumn - 1) * 2 + (s.CursorRow - 1) * 160) {
    return ::testing::AssertionFailure() << "video offset " << s.VideoOffset << " for cursor "
                                         << s.CursorRow << "," << s.CursorColumn;
  }
  return ::testing::AssertionSuccess();
}

// A cell expected at a 1-based row and column, checked on both its character and its attribute.
struct Cell {
  int row, column;
  std::uint8_t character;
  int attribute;
};

// rows compares the start of each listed row with a string and cells checks single cells; mono,
// avatar and emulation go into DoorSession before the console is set up, and window narrows it.
struct Case {
  const char* name;
  std::string input;
  int row, column, attribute;                          // cursor and attribute afterwards
  std::vector<std::pair<int, std::string>> rows = {};  // row: what it starts with
  std::vector<Cell> cells = {};
  // The defaults are a colour display with LocalAvatar on.
  int mono = 0;
  int avatar = 1;
  std::optional<Window> window = std::nullopt;
  int emulation = 2;  // the caller's: 0 plain text, 1 ANSI, 2 AVATAR
};

// Every case starts from a fresh fill and reset, so the cases are independent. Besides its own
// expectations, each case must end back in plain text (EscapeState 0) with the cursor inside the
// window, having written nothing outside it.
TEST_F(ConsoleTest, InterpretsTheByteStream) {
  // A row that still holds the fill throughout, meaning the interpreter never touched it.
  const std::string full = Dots(80);
  // ANSI colours map to the PC's: red 31 is PC colour 4, so bold red from 07h gives 08h|04h = 0Ch.
  // Yellow 33 and cyan 46 swap to 6 and 3, giving 36h. Reverse on 1Eh moves foreground 6 to the
  // background and background 1 to the foreground, keeping the bright bit, giving 69h. A
  // monochrome display keeps only bright, giving 0Fh.
  const Case cases[] = {
      // --- Plain bytes ---
      {.name = "glyphs in attribute 7",
       .input = "ab",
       .row = 1,
       .column = 3,
       .attribute = 7,
       .rows = {{1, "ab."}},
       .cells = {{1, 1, 'a', 7}}},
      {.name = "control bytes without a meaning are glyphs",
       .input = std::string("\x00\x07\x0b\x7f\xff", 5),
       .row = 1,
       .column = 6,
       .attribute = 7,
       .rows = {{1, std::string("\x00\x07\x0b\x7f\xff.", 6)}}},
      {.name = "CR LF",
       .input = "abc\r\nd",
       .row = 2,
       .column = 2,
       .attribute = 7,
       .rows = {{1, "abc."}, {2, "d."}}},
      {.name = "LF keeps the column",
       .input = "ab\nc",
       .row = 2,
       .column = 4,
       .attribute = 7,
       .rows = {{2, "..c."}}},
      {.name = "LF on the bottom row scrolls the window",
       .input = "T\e[23;1HZ\n",
       .row = 23,
       .column = 2,
       .attribute = 7,
       .rows = {{1, full}, {22, "Z."}, {23, Blanks(80)}}},
      {.name = "a glyph at row 23 column 80 lands there, then wraps and scrolls",
       .input = "T\e[23;80HZ",
       .row = 23,
       .column = 1,
       .attribute = 7,
       .rows = {{1, full}, {23, Blanks(80)}},
       .cells = {{22, 80, 'Z', 7}, {23, 1, ' ', 7}}},
      {.name = "a glyph at column 80 wraps to the next row",
       .input = "\e[1;80Hab",
       .row = 2,
       .column = 2,
       .attribute = 7,
       .cells = {{1, 80, 'a', 7}, {2, 1, 'b', 7}}},
      {.name = "TAB from column 1",
       .input = "\t",
       .row = 1,
       .column = 8,
       .attribute = 7,
       .rows = {{1, full}}},
      {.name = "TAB from column 7", .input = "\e[1;7H\t", .row = 1, .column = 8, .attribute = 7},
      {.name = "TAB from column 8", .input = "\e[1;8H\t", .row = 1, .column = 16, .attribute = 7},
      {.name = "TAB from column 79", .input = "\e[1;79H\t", .row = 1, .column = 80, .attribute = 7},
      {.name = "TAB at column 80", .input = "\e[1;80H\t", .row = 1, .column = 80, .attribute = 7},
      {.name = "BS at window left does nothing",
       .input = "\x08",
       .row = 1,
       .column = 1,
       .attribute = 7,
       .rows = {{1, full}}},
      {.name = "BS blanks the cell left of the cursor",
       .input = "\e[44mab\x08",
       .row = 1,
       .column = 2,
       .attribute = 0x17,
       .rows = {{1, "a ."}},
       .cells = {{1, 2, ' ', 0x17}}},
      {.name = "^L clears the window in attribute 3",
       .input = "\e[5;5Hab\x0c",
       .row = 1,
       .column = 1,
       .attribute = 3,
       .rows = {{1, Blanks(80)}, {5, Blanks(80)}, {23, Blanks(80)}},
       .cells = {{23, 80, ' ', 3}}},
      // --- ANSI sequences ---
      {.name = "ESC [ 2 J clears rows 1 to 23 in the current attribute and homes",
       .input = "\e[44m\e[5;10Hx\e[2J",
       .row = 1,
       .column = 1,
       .attribute = 0x17,
       .rows = {{1, Blanks(80)}, {23, Blanks(80)}},
       .cells = {{1, 1, ' ', 0x17}, {23, 80, ' ', 0x17}}},
      {.name = "ESC [ J clears whatever the parameter",
       .input = "x\e[1J",
       .row = 1,
       .column = 1,
       .attribute = 7,
       .rows = {{1, Blanks(80)}}},
      {.name = "ESC [ ; 5 H: the empty first parameter is skipped",
       .input = "\e[;5H",
       .row = 5,
       .column = 1,
       .attribute = 7},
      {.name = "ESC [ H homes", .input = "\e[5;10H\e[H", .row = 1, .column = 1, .attribute = 7},
      {.name = "ESC [ f positions like H",
       .input = "\e[4;6f",
       .row = 4,
       .column = 6,
       .attribute = 7},
      {.name = "ESC [ 0 ; 0 H counts zeros as one",
       .input = "\e[9;9H\e[0;0H",
       .row = 1,
       .column = 1,
       .attribute = 7},
      {.name = "ESC [ 0 C moves one column",
       .input = "\e[0C",
       .row = 1,
       .column = 2,
       .attribute = 7},
      {.name = "ESC [ 99 B stops at row 23",
       .input = "\e[99B",
       .row = 23,
       .column = 1,
       .attribute = 7},
      {.name = "ESC [ A stops at the top",
       .input = "\e[3;3H\e[5A",
       .row = 1,
       .column = 3,
       .attribute = 7},
      {.name = "ESC [ C stops at column 80",
       .input = "\e[198C",
       .row = 1,
       .column = 80,
       .attribute = 7},
      {.name = "ESC [ D stops at column 1",
       .input = "\e[3;3H\e[9D",
       .row = 3,
       .column = 1,
       .attribute = 7},
      {.name = "ESC [ A B C D by their counts",
       .input = "\e[10;10H\e[2A\e[B\e[3C\e[4D",
       .row = 9,
       .column = 9,
       .attribute = 7},
      {.name = "position beyond the screen stops at row 23, column 80",
       .input = "\e[30;100H",
       .row = 23,
       .column = 80,
       .attribute = 7},
      {.name = "ESC [ 2000 H shows the fourth digit and the H",
       .input = "\e[2000H",
       .row = 1,
       .column = 3,
       .attribute = 7,
       .rows = {{1, "0H."}}},
      {.name = "ESC [ 1990 H: a digit after 199 is shown",
       .input = "\e[1990H",
       .row = 1,
       .column = 3,
       .attribute = 7,
       .rows = {{1, "0H."}}},
      {.name = "ESC [ 1989 H is still a number",
       .input = "\e[1989H",
       .row = 23,
       .column = 1,
       .attribute = 7,
       .rows = {{1, full}}},
      {.name = "ESC X shows the X and drops the ESC",
       .input = "\eX",
       .row = 1,
       .column = 2,
       .attribute = 7,
       .rows = {{1, "X."}}},
      {.name = "ESC [ ? 7 h shows ?7h",
       .input = "\e[?7h",
       .row = 1,
       .column = 4,
       .attribute = 7,
       .rows = {{1, "?7h."}}},
      {.name = "ESC [ s and u save and restore the cursor",
       .input = "\e[5;6H\e[3s\e[10;10H\e[u",
       .row = 5,
       .column = 6,
       .attribute = 7},
      {.name = "ESC [ u without a save goes to the window's corner",
       .input = "\e[5;6H\e[u",
       .row = 1,
       .column = 1,
       .attribute = 7},
      {.name = "ESC [ K blanks to window right in the current attribute",
       .input = "abcdef\e[1;3H\e[44m\e[K",
       .row = 1,
       .column = 3,
       .attribute = 0x17,
       .rows = {{1, "ab" + Blanks(78)}, {2, full}},
       .cells = {{1, 3, ' ', 0x17}, {1, 80, ' ', 0x17}, {1, 2, 'b', 7}}},
      {.name = "ESC [ 6 n produces nothing",
       .input = "\e[6n",
       .row = 1,
       .column = 1,
       .attribute = 7,
       .rows = {{1, full}}},
      {.name = "ESC [ 1 ; 31 m from 07h gives 0Ch",
       .input = "\e[1;31m",
       .row = 1,
       .column = 1,
       .attribute = 0x0C},
      {.name = "ESC [ 7 m on 1Eh gives 69h",
       .input = "\x16\x01\x1e\e[7m",
       .row = 1,
       .column = 1,
       .attribute = 0x69},
      {.name = "ESC [ m gives 07h",
       .input = "\e[1;5;44;31m\e[m",
       .row = 1,
       .column = 1,
       .attribute = 0x07},
      {.name = "ESC [ 5 m blinks, 0 resets in the middle",
       .input = "\e[1;0;5;32m",
       .row = 1,
       .column = 1,
       .attribute = 0x82},
      {.name = "every colour maps to the PC's",
       .input = "\e[33;46m",
       .row = 1,
       .column = 1,
       .attribute = 0x36},
      {.name = "unknown renditions change nothing",
       .input = "\e[4;38;48;90m",
       .row = 1,
       .column = 1,
       .attribute = 7},
      {.name = "parameters beyond the tenth are dropped",
       .input = "\e[1;1;1;1;1;1;1;1;1;1;31m",
       .row = 1,
       .column = 1,
       .attribute = 0x0F},
      {.name = "with a monochrome display colours are ignored, bright is not",
       .input = "\e[31m\e[44m\e[1m",
       .row = 1,
       .column = 1,
       .attribute = 0x0F,
       .mono = 1},
      {.name = "ANSI music with notes and ^N shows nothing",
       .input = "\e[MFT120 L8 cdefg\x0eX",
       .row = 1,
       .column = 2,
       .attribute = 7,
       .rows = {{1, "X."}}},
      {.name = "ESC [ M followed by X shows the X",
       .input = "\e[MX",
       .row = 1,
       .column = 2,
       .attribute = 7,
       .rows = {{1, "X."}}},
      {.name = "an ESC ends the music and starts a sequence",
       .input = "\e[MFabc\e[5CY",
       .row = 1,
       .column = 7,
       .attribute = 7,
       .rows = {{1, ".....Y."}}},
      // --- AVATAR ---
      {.name = "^V ^H with 30 and 100 goes to row 23, column 80",
       .input = "\x16\x08\x1e\x64",
       .row = 23,
       .column = 80,
       .attribute = 7},
      {.name = "^V ^H takes ESC as a raw row byte",
       .input = "\x16\x08\x1b\x05",
       .row = 23,
       .column = 5,
       .attribute = 7},
      {.name = "^V ^H with zeros goes to row 1, column 1",
       .input = std::string("\e[5;5H\x16\x08\x00\x00", 10),
       .row = 1,
       .column = 1,
       .attribute = 7},
      {.name = "^V followed by Z shows the Z",
       .input = "\x16Z",
       .row = 1,
       .column = 2,
       .attribute = 7,
       .rows = {{1, "Z."}}},
      {.name = "^V ^V starts the command anew",
       .input = "\x16\x16\x01\x1e",
       .row = 1,
       .column = 1,
       .attribute = 0x1e,
       .rows = {{1, full}}},
      {.name = "^V ^A sets the attribute",
       .input = "\x16\x01\x1e"
                "A",
       .row = 1,
       .column = 2,
       .attribute = 0x1e,
       .cells = {{1, 1, 'A', 0x1e}}},
      {.name = "^V ^B blinks", .input = "\x16\x02", .row = 1, .column = 1, .attribute = 0x87},
      {.name = "^V ^C and ^E stop at the window's top-left",
       .input = "\x16\x03\x16\x05",
       .row = 1,
       .column = 1,
       .attribute = 7},
      {.name = "^V ^D and ^F stop at the bottom-right",
       .input = "\e[23;80H\x16\x04\x16\x06",
       .row = 23,
       .column = 80,
       .attribute = 7},
      {.name = "^V ^C ^D ^E ^F move one cell",
       .input = "\e[5;5H\x16\x03\x16\x03\x16\x04\x16\x06\x16\x06\x16\x05",
       .row = 4,
       .column = 6,
       .attribute = 7},
      {.name = "^V ^G blanks to window right",
       .input = "abcdef\e[1;3H\x16\x07",
       .row = 1,
       .column = 3,
       .attribute = 7,
       .rows = {{1, "ab" + Blanks(78)}}},
      {.name = "^V ^N deletes a character",
       .input = "abcdef\e[1;3H\x16\x0e",
       .row = 1,
       .column = 3,
       .attribute = 7,
       .rows = {{1, "abdef" + Dots(74) + " "}},
       .cells = {{1, 80, ' ', 7}, {1, 79, '.', kFillAttr}}},
      {.name = "^V ^J scrolls an area up",
       .input = "\e[2;2HA\e[3;2HB\x16\x0a\x01\x02\x02\x03\x02",
       .row = 3,
       .column = 3,
       .attribute = 7,
       .rows = {{2, ".B."}, {3, ". ."}, {4, "..."}},
       .cells = {{3, 2, ' ', 7}}},
      {.name = "^V ^K scrolls an area down",
       .input = "\e[2;2HA\e[3;2HB\x16\x0b\x01\x02\x02\x03\x02",
       .row = 3,
       .column = 3,
       .attribute = 7,
       .rows = {{1, "..."}, {2, ". ."}, {3, ".A."}}},
      {.name = "^V ^J by 0 lines takes the window's bottom row: the area is blanked",
       .input = "\e[2;2HAB\e[3;2HCD\x16\x0a\x00\x02\x02\x03\x03"s,
       .row = 3,
       .column = 4,
       .attribute = 7,
       .rows = {{2, ".  ."}, {3, ".  ."}}},
      {.name = "^V ^J with a rectangle beyond the window stops at its edge",
       .input = std::string("x\x16\x0a\x00\x01\x01\xff\xff", 8),
       .row = 1,
       .column = 2,
       .attribute = 7,
       .rows = {{1, Blanks(80)}, {23, Blanks(80)}}},
      {.name = "^V ^J over a crossed rectangle changes nothing",
       .input = "\e[2;2HA\x16\x0a\x01\x03\x05\x02\x02",
       .row = 2,
       .column = 3,
       .attribute = 7,
       .rows = {{2, ".A."}, {3, full}}},
      {.name = "^V ^L clears an area from the cursor in its own attribute",
       .input = "\e[2;2H\x16\x0c\x4e\x01\x02",
       .row = 2,
       .column = 2,
       .attribute = 7,
       .rows = {{1, full}, {2, ".   ."}, {3, ".   ."}, {4, full}},
       .cells = {{2, 2, ' ', 0x4e}, {3, 4, ' ', 0x4e}}},
      {.name = "^V ^M fills an area, stopping at the window's corner",
       .input = "\e[22;79H\x16\x0d\x1f#\x05\x05",
       .row = 22,
       .column = 79,
       .attribute = 7,
       .rows = {{21, full}, {22, Dots(78) + "##"}, {23, Dots(78) + "##"}},
       .cells = {{23, 80, '#', 0x1f}}},
      {.name = "^Y repeats a character",
       .input = "\x19*\x05",
       .row = 1,
       .column = 6,
       .attribute = 7,
       .rows = {{1, "*****."}}},
      {.name = "^Y wraps at window right",
       .input = "\e[1;79H\x19*\x03",
       .row = 2,
       .column = 2,
       .attribute = 7,
       .rows = {{2, "*."}},
       .cells = {{1, 79, '*', 7}, {1, 80, '*', 7}}},
      {.name = "^Y shows a control byte as a glyph",
       .input = "\x19\x0d\x02",
       .row = 1,
       .column = 3,
       .attribute = 7,
       .rows = {{1, "\r\r."}}},
      {.name = "^Y with count 0 shows nothing",
       .input = std::string("\x19*\x00", 3),
       .row = 1,
       .column = 1,
       .attribute = 7,
       .rows = {{1, full}}},
      {.name = "^V ^Y repeats a pattern",
       .input = "\x16\x19\x02"
                "ab\x03",
       .row = 1,
       .column = 7,
       .attribute = 7,
       .rows = {{1, "ababab."}}},
      {.name = "a pattern may hold sequences",
       .input = "\x16\x19\x05x\e[1C\x03",
       .row = 1,
       .column = 7,
       .attribute = 7,
       .rows = {{1, "x.x.x."}}},
      {.name = "a nested repeat is expanded inside the pattern",
       .input = "\x16\x19\x07"
                "a\x16\x19\x01"
                "b\x02"
                "c\x02",
       .row = 1,
       .column = 9,
       .attribute = 7,
       .rows = {{1, "abbcabbc."}}},
      {.name = "a pattern repeated 0 times shows nothing",
       .input = std::string("\x16\x19\x01"
                            "a\x00"
                            "X",
                            6),
       .row = 1,
       .column = 2,
       .attribute = 7,
       .rows = {{1, "X."}}},
      {.name = "a pattern of length 0 takes its count and shows nothing",
       .input = std::string("\x16\x19\x00\x05X", 5),
       .row = 1,
       .column = 2,
       .attribute = 7,
       .rows = {{1, "X."}}},
      {.name = "insert mode pushes the rest of the line right",
       .input = "abcdef\e[1;3H\x16\x09XY",
       .row = 1,
       .column = 5,
       .attribute = 7,
       .rows = {{1, "abXYcdef."}}},
      {.name = "the next AVATAR command ends insert mode",
       .input = "abcdef\e[1;3H\x16\x09X\x16\x06Y",
       .row = 1,
       .column = 6,
       .attribute = 7,
       .rows = {{1, "abXcYef."}}},
      {.name = "^V ^Y keeps insert mode and inserts its pattern",
       .input = "abc\e[1;2H\x16\x09\x16\x19\x01Z\x02",
       .row = 1,
       .column = 4,
       .attribute = 7,
       .rows = {{1, "aZZbc."}}},
      {.name = "insert mode loses the window-right cell",
       .input = "\e[1;78Habc\e[1;78H\x16\x09X",
       .row = 1,
       .column = 79,
       .attribute = 7,
       .rows = {{1, Dots(77) + "Xab"}, {2, full}}},
      {.name = "a plain ^Y does not insert",
       .input = "abc\e[1;1H\x16\x09\x19Z\x02",
       .row = 1,
       .column = 3,
       .attribute = 7,
       .rows = {{1, "ZZc."}}},
      {.name = "without LocalAvatar ^V and ^Y are glyphs",
       .input = "\x16\x01x\x19*\x05",
       .row = 1,
       .column = 7,
       .attribute = 7,
       .rows = {{1, "\x16\x01x\x19*\x05."}},
       .avatar = 0},
      {.name = "an ANSI caller's ^V and ^Y are glyphs, as the caller's terminal draws them",
       .input = "\x16\x01x\x19*\x05",
       .row = 1,
       .column = 7,
       .attribute = 7,
       .rows = {{1, "\x16\x01x\x19*\x05."}},
       .emulation = 1},
      {.name = "a plain-text caller's ^V and ^Y are glyphs",
       .input = "\x16\x0e\x05\x19",
       .row = 1,
       .column = 5,
       .attribute = 7,
       .rows = {{1, "\x16\x0e\x05\x19."}},
       .emulation = 0},
      {.name = "an ANSI caller's nine bytes of nested repeats: glyphs and one clear",
       .input = "\x16\x19\x05\x16\x19\x01\x0c\xff\xff",
       .row = 1,
       .column = 3,
       .attribute = 3,
       .rows = {{1, "\xff\xff" + Blanks(78)}, {2, Blanks(80)}},
       .cells = {{1, 1, 0xff, 3}},
       .emulation = 1},
      {.name = "an ANSI caller's ^V and ^Y are drawn in the ANSI colour",
       .input = "\e[1;31m\x16\x19\e[0mA",
       .row = 1,
       .column = 4,
       .attribute = 7,
       .cells = {{1, 1, 0x16, 0x0C}, {1, 2, 0x19, 0x0C}, {1, 3, 'A', 7}},
       .emulation = 1},
      // --- A smaller window ---
      {.name = "in a window, positions count from its corner",
       .input = "\e[2;3Hx",
       .row = 6,
       .column = 13,
       .attribute = 7,
       .cells = {{6, 12, 'x', 7}},
       .window = Window{10, 5, 20, 8}},
      {.name = "in a window, text wraps at its right edge to its left edge",
       .input = "abcdefghijkl",
       .row = 6,
       .column = 11,
       .attribute = 7,
       .rows = {{5, Dots(9) + "abcdefghijk."}, {6, Dots(9) + "l."}},
       .window = Window{10, 5, 20, 8}},
      {.name = "in a window, the clear and the scroll stay inside it",
       .input = "\e[2JT\e[4;1H\nZ",
       .row = 8,
       .column = 11,
       .attribute = 7,
       .rows = {{5, Dots(9) + Blanks(11) + "."},
                {7, Dots(9) + Blanks(11) + "."},
                {8, Dots(9) + "Z" + Blanks(10) + "."}},
       .window = Window{10, 5, 20, 8}},
      {.name = "in a window, CR goes to its left edge and TAB stops at its right",
       .input = "ab\rX\e[1;9H\t",
       .row = 5,
       .column = 20,
       .attribute = 7,
       .cells = {{5, 10, 'X', 7}},
       .window = Window{10, 5, 20, 8}},
      {.name = "in a window of one cell, every glyph scrolls it blank",
       .input = "ab\x16\x09"
                "cd\x16\x0e",
       .row = 25,
       .column = 80,
       .attribute = 7,
       .cells = {{25, 80, ' ', 7}},
       .window = Window{80, 25, 80, 25}},
  };
  // A parameter takes another digit only while the number so far is below 199. So ESC [ 1989 H is
  // a position clamped to row 23, while in ESC [ 1990 H the 0 and the H are drawn. TAB goes to the
  // next column that is a multiple of 8, capped at the window's right edge (1 to 8, 8 to 16, 79 to
  // 80). ^V ^L's counts are one less than the area, so 1 and 2 clear 2 rows by 3 columns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before Start, so each case runs with its own display, AVATAR and emulation settings
    // instead of the previous case's.
    DoorSession.MonoDisplay = static_cast<std::int16_t>(c.mono);
    DoorSession.LocalAvatar = static_cast<std::int16_t>(c.avatar);
    DoorSession.Emulation = static_cast<std::int16_t>(c.emulation);
    Start(c.window);
    Feed(c.input);
    EXPECT_EQ(ConsoleState.CursorRow, c.row);
    EXPECT_EQ(ConsoleState.CursorColumn, c.column);
    EXPECT_EQ(ConsoleState.Attribute, c.attribute);
    // Every input ends with its sequences complete, so the parser must be back to plain text.
    EXPECT_EQ(ConsoleState.EscapeState, 0);
    EXPECT_TRUE(CursorInWindow());
    // Only the start of each listed row is compared, as far as the expected text goes.
    for (const auto& [row, text] : c.rows)
      EXPECT_EQ(Row(row).substr(0, text.size()), text) << "row " << row;
    for (const Cell& cell : c.cells) {
      EXPECT_EQ(sim.Video().CharAt(cell.row, cell.column), cell.character)
          << "cell " << cell.row << "," << cell.column;
      EXPECT_EQ(sim.Video().AttrAt(cell.row, cell.column), cell.attribute)
          << "cell " << cell.row << "," << cell.column;
    }
    // Without a window the console uses rows 1 to 23 of the 25, so rows 24 and 25 must keep the
    // fill.
    EXPECT_TRUE(OutsideUntouched(sim.Video(), c.window.value_or(Window{1, 1, 80, 23})));
  }
  // Checked once after the loop, so it covers the input of every case.
  EXPECT_EQ(sim.Sent(), "");  // the console never answers the caller
}

// A window with any edge off the 80-by-25 screen, or with crossed edges, becomes the whole screen,
// rows 1 to 25, not the 23-row window ResetConsole sets. Either way the cursor and the saved
// position move to the window's top-left.
TEST_F(ConsoleTest, SetConsoleWindowTakesOnlyAWindowInsideTheScreen) {
  struct WindowCase {
    Window asked;
    Window got;
  };
  const WindowCase cases[] = {
      {{10, 5, 20, 8}, {10, 5, 20, 8}},     {{1, 1, 80, 25}, {1, 1, 80, 25}},
      {{80, 25, 80, 25}, {80, 25, 80, 25}}, {{20, 5, 10, 8}, {1, 1, 80, 25}},
      {{10, 8, 20, 5}, {1, 1, 80, 25}},     {{1, 1, 81, 23}, {1, 1, 80, 25}},
      {{1, 1, 80, 26}, {1, 1, 80, 25}},     {{0, 1, 80, 23}, {1, 1, 80, 25}},
      {{1, 0, 80, 23}, {1, 1, 80, 25}},     {{-5, -5, 10, 10}, {1, 1, 80, 25}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "asked " << c.asked.left << "," << c.asked.top << ","
                                      << c.asked.right << "," << c.asked.bottom);
    // Moves the cursor to 3,3 and saves it there first, so the checks below prove that
    // SetConsoleWindow replaced both.
    Feed("\e[3;3H\e[s");
    SetConsoleWindow(c.asked.left, c.asked.top, c.asked.right, c.asked.bottom);
    const ConsoleStateRecord& s = ConsoleState;
    EXPECT_EQ(s.WindowLeft, c.got.left);
    EXPECT_EQ(s.WindowTop, c.got.top);
    EXPECT_EQ(s.WindowRight, c.got.right);
    EXPECT_EQ(s.WindowBottom, c.got.bottom);
    EXPECT_EQ(s.CursorColumn, c.got.left);
    EXPECT_EQ(s.CursorRow, c.got.top);
    EXPECT_EQ(s.SavedColumn, c.got.left);
    EXPECT_EQ(s.SavedRow, c.got.top);
    EXPECT_TRUE(CursorInWindow());
  }
}

// After the reset, the pending parameter must not swallow the next bytes and insert mode must not
// push "b" right: X simply overwrites a, giving "Xb." over the untouched fill.
TEST_F(ConsoleTest, ResetConsoleStartsAfresh) {
  Feed("\e[1;44m\x16\x09\e[5;5H\e[12;");  // bold on blue, insert mode, inside a sequence
  ResetConsole();
  const ConsoleStateRecord& s = ConsoleState;
  EXPECT_EQ(s.Attribute, 7);
  EXPECT_EQ(s.EscapeState, 0);
  EXPECT_EQ(s.InsertMode, 0);
  // The reset restores the 23-row window even though nothing here changed it.
  EXPECT_EQ(s.WindowBottom, 23);
  EXPECT_EQ(s.CursorRow, 1);
  EXPECT_EQ(s.CursorColumn, 1);
  Feed("ab\e[1;1HX");
  EXPECT_EQ(Row(1).substr(0, 3), "Xb.");
}

// A stream that exercises every state, fed whole, byte by byte and split in two at every point,
// must leave the same screen and the same state: sequences and commands survive between calls.
TEST_F(ConsoleTest, SplitStreamsGiveTheSameScreen) {
  // The stream touches each kind of input: ANSI colour and position, ^V ^H, ^Y, a ^V ^Y pattern,
  // music ended by ^N, TAB, ^V ^A, insert mode, 100 glyphs that wrap, ESC [ K, reverse video and
  // ^V ^L. This makes the splits below fall inside every kind of sequence.
  const std::string stream =
      "Hello\e[1;31mWorld\e[5;10Hxyz\x16\x08\x05\x05Q\x19*\x0a\x16\x19\x03"
      "ab\n\x02"
      "\e[MFcde\x0e"
      "after music\r\n\tTab\x16\x01\x1e"
      "colour\x16\x09ins\x16\x06" +
      std::string(100, 'w') +
      "\e[2;3H\e[K\e[0;7mrev\x16\x0c\x2f\x01\x03"
      "end";
  // Captures the whole video buffer and the parser's fields, so a byte lost or repeated at a split
  // would show in one of them.
  const auto capture = [this] {
    return std::make_tuple(sim.Video().bytes, ConsoleState.CursorRow, ConsoleState.CursorColumn,
                           ConsoleState.Attribute, ConsoleState.EscapeState,
                           ConsoleState.InsertMode);
  };
  Start();
  Feed(stream);
  const auto expected = capture();
  Start();
  ConsolePutText(stream);
  EXPECT_TRUE(capture() == expected) << "fed whole";
  // Every split point from 1 to size-1 is tried, and two calls must equal one.
  for (std::size_t split = 1; split < stream.size(); ++split) {
    Start();
    ConsolePutText(std::string_view(stream).substr(0, split));
    ConsolePutText(std::string_view(stream).substr(split));
    EXPECT_TRUE(capture() == expected) << "split at " << split;
  }
}

// Random byte streams, rich in the bytes the interpreter acts on, in windows of several shapes:
// after every byte the cursor lies inside the window; nothing outside the window or the visible
// page ever changes; and feeding a text at once gives what feeding it byte by byte gives.
TEST_F(ConsoleTest, RandomStreamsNeverLeaveTheWindow) {
  // Among them are a one-cell window, a one-column window and one on rows 24 and 25, below the
  // default window.
  const Window windows[] = {
      {1, 1, 80, 23}, {10, 5, 30, 12}, {80, 25, 80, 25}, {5, 3, 5, 20}, {1, 24, 80, 25},
  };
  // ESC, [ and ^V appear several times to weight the draws towards starting sequences; the rest
  // are the final bytes, digits and commands the interpreter acts on.
  const char kAlphabet[] =
      "\x1b\x1b\x1b[[[[;;0123456789HfABCDsuJKmMnF\x0e\x16\x16\x16\x19\x19\x01\x02\x03\x04"
      "\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x00\xff?xX ";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  // A fixed seed makes a failing round reproducible.
  std::mt19937 random(20240601);
  // Cycles WindowBottomRow through in-range and out-of-range values; none may let the cursor or a
  // write leave w.
  const std::int16_t bottomRows[] = {23, 0, -5, 300, 1};
  for (int round = 0; round < 300; ++round) {
    const Window w = windows[round % std::size(windows)];
    DoorSession.WindowBottomRow = bottomRows[round % std::size(bottomRows)];
    // Monochrome on every third round; LocalAvatar off on every seventh.
    DoorSession.MonoDisplay = static_cast<std::int16_t>(round % 3 == 0);
    DoorSession.LocalAvatar = static_cast<std::int16_t>(round % 7 != 0);
    std::string stream;
    const int length = 50 + static_cast<int>(random() % 1500);
    for (int i = 0; i < length; ++i) {
      // One byte in four is any byte at all; the rest come from the alphabet.
      stream.push_back(random() % 4 == 0 ? static_cast<char>(random() % 256)
                                         : alphabet[random() % alphabet.size()]);
    }
    SCOPED_TRACE(::testing::Message() << "round " << round);

    Start(w);
    for (std::size_t i = 0; i < stream.size(); ++i) {
      ConsolePutChar(static_cast<std::uint8_t>(stream[i]));
      // Stops the round at the first byte that moves the cursor out, naming its index.
      ASSERT_TRUE(CursorInWindow()) << "after byte " << i;
    }
    ASSERT_TRUE(OutsideUntouched(sim.Video(), w));
    // Work is the interpreter's effort count; whether the bytes arrive one at a time or all at
    // once, it must not exceed kConsoleWorkPerByte per byte fed.
    ASSERT_LE(ConsoleState.Work, kConsoleWorkPerByte * stream.size());
    const auto bytes = sim.Video().bytes;
    const ConsoleStateRecord s = ConsoleState;

    // The same stream in one call from the same start must give the same screen and state as the
    // byte-by-byte run.
    Start(w);
    ConsolePutText(stream);
    ASSERT_LE(ConsoleState.Work, kConsoleWorkPerByte * stream.size());
    ASSERT_TRUE(sim.Video().bytes == bytes);
    ASSERT_EQ(ConsoleState.CursorRow, s.CursorRow);
    ASSERT_EQ(ConsoleState.CursorColumn, s.CursorColumn);
    ASSERT_EQ(ConsoleState.Attribute, s.Attribute);
    ASSERT_EQ(ConsoleState.EscapeState, s.EscapeState);
  }
}

// A repeat as large as a sender can write without nesting (255 bytes, 255 times) is shown whole.
// Text that scrolls the window many times, fed in pieces of every size, leaves the screen and
// the interpreter's record exactly as the same bytes fed one by one do.
TEST_F(ConsoleTest, LongTextInAnyPiecesGivesTheSameScreenAsByteByByte) {
  // Includes a single-row window and a window two columns wide and 23 rows tall.
  const Window windows[] = {{1, 1, 80, 23}, {1, 1, 80, 25}, {10, 5, 30, 12},
                            {1, 7, 80, 7},  {3, 2, 4, 24},  {80, 25, 80, 25}};
  // "\x1b[199" leaves a sequence open at a number that takes no more digits, so whatever follows
  // it is read in that state. "\x1b[;;4;;C" has empty parameters around its count.
  const char* const sequences[] = {"\x1b[1;33m", "\x1b[0m",      "\x1b[5;10H", "\x1b[K",
                                   "\x1b[2J",    "\x1b[s",       "\x1b[u",     "\x1b[3A",
                                   "\x1b[199",   "9m",           "\x0c",       "\x08",
                                   "\x09",       "\x16\x01\x1e", "\x19*\x07",  "\x1b[;;4;;C"};
  std::mt19937 random(20261212);
  for (int round = 0; round < 240; ++round) {
    const Window w = windows[round % std::size(windows)];
    std::string stream;
    const int lines = 5 + static_cast<int>(random() % 120);
    for (int line = 0; line < lines; ++line) {
      const int length = static_cast<int>(random() % 200);
      for (int i = 0; i < length; ++i)
        stream.push_back(static_cast<char>(0x20 + random() % 0x5F));
      if (random() % 5 == 0) stream += sequences[random() % std::size(sequences)];
      const char* const ends[] = {"\r\n", "\n", "\r", "\n\n\n", ""};
      stream += ends[random() % std::size(ends)];
    }
    SCOPED_TRACE(::testing::Message() << "round " << round);

    Start(w);
    Feed(stream);
    const auto bytes = sim.Video().bytes;
    const ConsoleStateRecord expected = ConsoleState;

    Start(w);
    for (std::size_t at = 0; at < stream.size();) {
      // Even rounds use pieces of up to 5000 bytes, often the whole stream at once, and odd rounds
      // use 1 to 16 bytes, cutting sequences often. A piece running past the end just takes the
      // rest, and the overshoot of at ends the loop.
      const std::size_t piece = 1 + random() % (round % 2 == 0 ? 5000 : 16);
      ConsolePutText(std::string_view(stream).substr(at, piece));
      at += piece;
    }
    const ConsoleStateRecord& got = ConsoleState;
    ASSERT_TRUE(sim.Video().bytes == bytes);
    // Every parser field must match as well as the screen, so a later byte would be read the same
    // way in both runs.
    ASSERT_EQ(
        std::tie(got.CursorRow, got.CursorColumn, got.SavedRow, got.SavedColumn, got.Attribute,
                 got.VideoOffset, got.EscapeState, got.ParameterCount, got.Number, got.HaveNumber,
                 got.MusicState, got.AvatarState, got.InsertMode),
        std::tie(expected.CursorRow, expected.CursorColumn, expected.SavedRow, expected.SavedColumn,
                 expected.Attribute, expected.VideoOffset, expected.EscapeState,
                 expected.ParameterCount, expected.Number, expected.HaveNumber, expected.MusicState,
                 expected.AvatarState, expected.InsertMode));
    ASSERT_TRUE(got.Parameters == expected.Parameters);
  }
}

TEST_F(ConsoleTest, TheLargestPlainRepeatIsShownWhole) {
  std::string pattern(254, 'a');
  pattern += 'z';
  // The first FFh is the pattern's length and the last is its count.
  Feed("\x16\x19\xff" + pattern + "\xff");
  // 65025 glyphs from row 1, column 1: the last lands on row 23, column 65 (65025 = 812 * 80 + 65).
  EXPECT_EQ(ConsoleState.CursorRow, 23);
  // The window scrolls hundreds of times on the way, and CharAt(23, 64) being 'a' shows the
  // pattern's order was kept.
  EXPECT_EQ(ConsoleState.CursorColumn, 66);
  EXPECT_EQ(sim.Video().CharAt(23, 65), 'z');
  EXPECT_EQ(sim.Video().CharAt(23, 64), 'a');
}

// A nested repeat can ask for 16 million bytes; one repeat command spends at most its allowance
// (overrunning it by at most one byte's work) and then the interpreter reads plain text again.
TEST_F(ConsoleTest, ANestedRepeatStopsAtItsAllowance) {
  // The inner repeat is 250 'a's 255 times, 254 bytes in all, so it fits as the outer pattern of
  // length FEh. Repeated 255 times, the whole asks for 250 * 255 * 255 = 16,256,250 glyphs.
  const std::string inner = "\x16\x19\xfa" + std::string(250, 'a') + "\xff";
  ASSERT_EQ(inner.size(), 254u);
  const std::string command = "\x16\x19\xfe" + inner + "\xff";
  Feed(command);
  // The command is 258 bytes: the 3-byte header, the 254-byte pattern and the count.
  const std::uint64_t allowance = kRepeatWorkPerByte * command.size();
  EXPECT_GE(ConsoleState.Work, allowance);
  // The upper bound is one unit per byte fed, the allowance and one byte's worst overrun.
  EXPECT_LE(ConsoleState.Work, command.size() + allowance + kMaxByteWork);
  EXPECT_EQ(Row(1), std::string(80, 'a'));  // far more than a window of glyphs was shown
  // After the cut, the position sequence and the Q must be read as fresh input, with no repeat
  // left open.
  Feed("\e[1;1HQ");
  EXPECT_EQ(ConsoleState.EscapeState, 0);
  EXPECT_EQ(ConsoleState.RepeatDepth, 0);
  EXPECT_EQ(sim.Video().CharAt(1, 1), 'Q');
  EXPECT_EQ(ConsoleState.CursorColumn, 2);
}

// The nine bytes ^V ^Y 5 ^V ^Y 1 ^L 255 255 ask for 65,025 window clears. The repeat is cut at
// its allowance (9 x kRepeatWorkPerByte; each ^L costs the window's 1,840 cells and its byte),
// which leaves the screen the whole repeat would have left: the window blank in attribute 3, the
// cursor at its top-left. The bytes after it are read afresh.
TEST_F(ConsoleTest, NineBytesOfNestedRepeatsCostNoMoreThanTheirAllowance) {
  const std::string nine = "\x16\x19\x05\x16\x19\x01\x0c\xff\xff";
  Feed(nine);
  EXPECT_GE(ConsoleState.Work, 9 * kRepeatWorkPerByte);
  EXPECT_LE(ConsoleState.Work, 9 + 9 * kRepeatWorkPerByte + kMaxByteWork);
  for (int row = 1; row <= 23; ++row) {
    ASSERT_EQ(Row(row), Blanks(80)) << "row " << row;
    ASSERT_EQ(sim.Video().AttrAt(row, 1), 3) << "row " << row;
  }
  EXPECT_EQ(ConsoleState.CursorRow, 1);
  EXPECT_EQ(ConsoleState.CursorColumn, 1);
  EXPECT_EQ(ConsoleState.Attribute, 3);
  EXPECT_TRUE(OutsideUntouched(sim.Video(), Window{1, 1, 80, 23}));
  // Q lands at 1,1 because the last ^L homed the cursor and nothing of the repeat is still
  // pending.
  Feed("Q");
  EXPECT_EQ(sim.Video().CharAt(1, 1), 'Q');
}

// Repeats nested and chained in the ways a hostile caller can write them, each as an AVATAR
// caller's terminal would show it (exactly, where the repeat fits its allowance) and each within
// the work bound: never more than kConsoleWorkPerByte for each byte given.
TEST_F(ConsoleTest, NestedRepeatsStayWithinTheWorkBound) {
  // Builds a string from byte values so the cases can list 22 (^V), 25 (^Y), 12 (^L) and 255
  // directly.
  const auto bytes = [](std::initializer_list<int> list) {
    std::string text;
    for (const int b : list)
      text.push_back(static_cast<char>(b));
    return text;
  };
  struct RepeatCase {
    const char* name;
    std::string input;
    std::string row1;  // what row 1 then holds
    int row, column, attribute;
  };
  // A row of -1 skips the cursor check, where the cut point decides where the cursor ends; an
  // empty row1 skips the row check.
  const RepeatCase cases[] = {
      {"a nested repeat that fits is shown whole",
       "\x16\x19\x07"
       "a\x16\x19\x01"
       "b\x02"
       "c\x02",
       "abbcabbc.", 1, 9, 7},
      {"65,025 glyphs asked by nine bytes: cut, the window full of them",
       bytes({22, 25, 5, 22, 25, 1, 'a', 255, 255}), std::string(80, 'a'), -1, -1, 7},
      {"three levels of repeated clears",
       bytes({22, 25, 9, 22, 25, 5, 22, 25, 1, 12, 255, 255, 255}), Blanks(80), 1, 1, 3},
      {"a repeated ESC [ 2 J without nesting", bytes({22, 25, 4, 27, '[', '2', 'J', 255}),
       Blanks(80), 1, 1, 7},
      {"a repeated area fill", bytes({22, 25, 6, 22, 13, 0x1e, '#', 30, 90, 255}),
       std::string(80, '#'), 1, 1, 7},
      {"a repeated area scroll", bytes({22, 25, 7, 22, 10, 0, 1, 1, 23, 80, 255}), Blanks(80), 1, 1,
       7},
      {"^Y character repeats inside a pattern", bytes({22, 25, 6, 25, 'z', 255, 25, 'y', 255, 255}),
       "", -1, -1, 7},
      // A repeat command whose length and most of its pattern were fed by an earlier repeat: only
      // the two bytes given after it count towards its allowance.
      {"a command begun inside a repeat and ended outside it",
       bytes({22, 25, 8, 22, 25, 255, 22, 25, 1, 12, 254, 1, 12, 255}), Blanks(80), 1, 1, 3},
      {"a pattern that rebuilds itself as it is fed", bytes({22, 25, 4, 22, 25, 4, 7, 255}), "", -1,
       -1, 7},
  };
  // Each byte goes in its own ConsolePutText call, as echoed keys arrive, so no call sees more
  // than one byte of a command.
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    for (const char b : c.input)
      ConsolePutText(std::string_view(&b, 1));
    // The bound is per byte given: kConsoleWorkPerByte times the input's length.
    EXPECT_LE(ConsoleState.Work, kConsoleWorkPerByte * c.input.size());
    if (!c.row1.empty()) {
      EXPECT_EQ(Row(1).substr(0, c.row1.size()), c.row1);
    }
    if (c.row > 0) {
      EXPECT_EQ(ConsoleState.CursorRow, c.row);
      EXPECT_EQ(ConsoleState.CursorColumn, c.column);
    }
    EXPECT_EQ(ConsoleState.Attribute, c.attribute);
    EXPECT_TRUE(CursorInWindow());
    EXPECT_TRUE(OutsideUntouched(sim.Video(), Window{1, 1, 80, 23}));
    // Every case must leave the interpreter reading plain text, so the position sequence and Q
    // land at the corner.
    Feed("\e[1;1HQ");
    EXPECT_EQ(sim.Video().CharAt(1, 1), 'Q');
  }
}

// A caller who types the nine bytes over and over, each key echoed to the console on its own:
// the work grows by at most the bound per byte, not by 65,025 clears per nine bytes.
TEST_F(ConsoleTest, AStreamOfHostileKeysCostsAtMostTheBoundPerByte) {
  const std::string nine = "\x16\x19\x05\x16\x19\x01\x0c\xff\xff";
  std::uint64_t given = 0;
  for (int round = 0; round < 300; ++round) {
    for (const char b : nine) {
      ConsolePutText(std::string_view(&b, 1));
      ++given;
      // Checked after every byte, so the bound holds at each moment and not only over the whole
      // stream.
      ASSERT_LE(ConsoleState.Work, kConsoleWorkPerByte * given) << "after byte " << given;
    }
  }
  // Each nine bytes spend their allowance and at most one byte's overrun.
  EXPECT_LE(ConsoleState.Work, 300 * (9 + 9 * kRepeatWorkPerByte + kMaxByteWork));
  // The same keys from an ANSI caller are glyphs, a clear and two more glyphs: no repeat at all.
  DoorSession.Emulation = 1;
  Start();
  for (int round = 0; round < 300; ++round)
    ConsolePutText(nine);
  // 1840 is the 80-by-23 cells that one window clear costs.
  EXPECT_LE(ConsoleState.Work, 300 * (9 + 9 + 1840));
  // Row 1 ends as the two FFh glyphs drawn after the last clear, with the rest blank.
  EXPECT_EQ(Row(1), "\xff\xff" + Blanks(78));
}

// Hostile repeats: one whose pattern rebuilds itself as it is fed (without a bound it would
// recurse until the stack ran out), and patterns nested as deep as 255 bytes allow (255 to the
// power of 60 bytes). Both end, within the window, and leave the interpreter usable.
TEST_F(ConsoleTest, HostileRepeatsEndAndStayInTheWindow) {
  // Each step wraps the previous pattern in ^V ^Y, its length and a count of FFh, adding 4 bytes.
  // From "x", the loop stops after 63 wraps at 253 bytes, because one more would exceed 255.
  std::string nested = "x";
  while (nested.size() + 4 <= 255)
    nested = "\x16\x19" + std::string(1, static_cast<char>(nested.size())) + nested + "\xff";
  // The third stream's pattern holds a ^Y run and then ends inside a ^V ^Y header, whose own
  // pattern must come from the bytes the outer repeat feeds next.
  const std::string streams[] = {
      std::string("\x16\x19\x04\x16\x19\x04\x07\xff", 8),
      "\x16\x19" + std::string(1, static_cast<char>(nested.size())) + nested + "\xff",
      "\x16\x19\x06\x19#\xff\x16\x19\x03\xff",
  };
  for (const std::string& stream : streams) {
    Start();
    Feed(stream);
    EXPECT_TRUE(CursorInWindow());
    EXPECT_EQ(ConsoleState.RepeatDepth, 0);
    EXPECT_TRUE(OutsideUntouched(sim.Video(), Window{1, 1, 80, 23}));
    // Whatever was left open ends: a gather is filled, a sequence or music string is ended.
    Feed(std::string(300, '\x18') + "\e\e[1;1HQ");
    EXPECT_EQ(sim.Video().CharAt(1, 1), 'Q');
  }
}

// --- The platform's rectangle scroll (BIOS video services 06h and 07h) ---------------------------

TEST(ScrollRectangle, MovesBlanksAndStaysInsideThePage) {
  // Every cell holds its row's letter and its column as attribute.
  const auto fresh = [] {
    // Writes each cell at byte offset (row-1)*160 + (column-1)*2, the layout that CharAt and
    // AttrAt read back.
    pc::VideoMemory video;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        pc::StoreCell(video, (row - 1) * 160 + (column - 1) * 2,
                      static_cast<std::uint8_t>('A' + row - 1), static_cast<std::uint8_t>(column));
      }
    }
    return video;
  };
  // Reads one column top to bottom as a 25-letter string, so a vertical move shows as shifted
  // letters.
  const auto column = [](const pc::VideoMemory& video, int c) {
    std::string text;
    for (int row = 1; row <= 25; ++row)
      text.push_back(static_cast<char>(video.CharAt(row, c)));
    return text;
  };
  using pc::ScrollDirection;
  struct Case {
    const char* name;
    ScrollDirection direction;
    int top, left, bottom, right, lines;
    std::string column5;  // column 5, rows 1 to 25, afterwards
    std::string column9;  // column 9, which lies outside the rectangle unless said otherwise
  };
  const std::string untouched = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  // Going up by one over rows 2 to 6 moves rows 3 to 6's letters C to F up a row and blanks row 6.
  // A line count of 0, of the height or more, or below zero blanks the whole rectangle.
  // Coordinates are clamped to rows 1 to 25 and columns 1 to 80, so -3,-9 to 99,99 scrolls the
  // full page.
  const Case cases[] = {
      {"up by one", ScrollDirection::kUp, 2, 3, 6, 7, 1, "ACDEF GHIJKLMNOPQRSTUVWXY", untouched},
      {"up by two", ScrollDirection::kUp, 2, 3, 6, 7, 2, "ADEF  GHIJKLMNOPQRSTUVWXY", untouched},
      {"down by one", ScrollDirection::kDown, 2, 3, 6, 7, 1, "A BCDEGHIJKLMNOPQRSTUVWXY",
       untouched},
      {"down by four of five", ScrollDirection::kDown, 2, 3, 6, 7, 4, "A    BGHIJKLMNOPQRSTUVWXY",
       untouched},
      {"0 lines blanks", ScrollDirection::kUp, 2, 3, 6, 7, 0, "A     GHIJKLMNOPQRSTUVWXY",
       untouched},
      {"the height blanks", ScrollDirection::kDown, 2, 3, 6, 7, 5, "A     GHIJKLMNOPQRSTUVWXY",
       untouched},
      {"more than the height blanks", ScrollDirection::kUp, 2, 3, 6, 7, 255,
       "A     GHIJKLMNOPQRSTUVWXY", untouched},
      {"negative lines blank", ScrollDirection::kUp, 2, 3, 6, 7, -1, "A     GHIJKLMNOPQRSTUVWXY",
       untouched},
      {"one row", ScrollDirection::kUp, 4, 5, 4, 5, 1, "ABC EFGHIJKLMNOPQRSTUVWXY", untouched},
      {"crossed columns do nothing", ScrollDirection::kUp, 2, 7, 6, 3, 0, untouched, untouched},
      {"crossed rows do nothing", ScrollDirection::kUp, 6, 3, 2, 7, 0, untouched, untouched},
      {"coordinates beyond the page are brought into it", ScrollDirection::kUp, -3, -9, 99, 99, 1,
       "BCDEFGHIJKLMNOPQRSTUVWXY ", "BCDEFGHIJKLMNOPQRSTUVWXY "},
      {"a rectangle wholly below the page is its last row", ScrollDirection::kDown, 30, 1, 40, 80,
       1, "ABCDEFGHIJKLMNOPQRSTUVWX ", "ABCDEFGHIJKLMNOPQRSTUVWX "},
      {"full-width rows up by two", ScrollDirection::kUp, 3, 1, 8, 80, 2,
       "ABEFGH  IJKLMNOPQRSTUVWXY", "ABEFGH  IJKLMNOPQRSTUVWXY"},
      {"full-width rows down by three", ScrollDirection::kDown, 3, 1, 8, 80, 3,
       "AB   CDEIJKLMNOPQRSTUVWXY", "AB   CDEIJKLMNOPQRSTUVWXY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::VideoMemory video = fresh();
    // 4Eh is the attribute given to blanked cells; moved cells keep their own attribute, which
    // here is their column number.
    pc::ScrollRectangle(video, c.direction, c.top, c.left, c.bottom, c.right, c.lines, 0x4e);
    EXPECT_EQ(column(video, 5), c.column5);
    EXPECT_EQ(column(video, 9), c.column9);
    for (int row = 1; row <= 25; ++row) {
      // In column 5 a moved cell keeps attribute 5 and a blank gets 4Eh; in the crossed cases
      // nothing is blanked, so every row keeps 5.
      const int attribute = video.CharAt(row, 5) == ' ' ? 0x4e : 5;  // blanks, or moved cells
      EXPECT_EQ(video.AttrAt(row, 5), attribute) << "row " << row;
    }
    // The slack past the page stays zero even when the coordinates run off it.
    for (std::size_t i = pc::kPageBytes; i < video.bytes.size(); ++i)
      ASSERT_EQ(video.bytes[i], 0) << "slack byte " << i;
  }
}

// StoreCell writes a two-byte cell only where both bytes fit in the buffer, and the slack past the
// page counts as writable. An offset one byte short of the end and static_cast<size_t>(-2), which
// wraps to 0 when 2 is added, must both be dropped.
TEST(StoreCell, DropsACellBeyondTheVideoMemory) {
  pc::VideoMemory video;
  const std::size_t last = video.bytes.size() - 2;
  pc::StoreCell(video, pc::kPageBytes, 'x', 7);  // the slack may be written on purpose
  pc::StoreCell(video, last, 'y', 7);
  pc::StoreCell(video, last + 1, 'z', 7);  // would run one byte past the end
  pc::StoreCell(video, static_cast<std::size_t>(-2), 'z', 7);
  EXPECT_EQ(video.bytes[pc::kPageBytes], 'x');
  EXPECT_EQ(video.bytes[last], 'y');
  // Still 7 from the 'y' cell, so the cell that would have run past the end changed nothing.
  EXPECT_EQ(video.bytes[last + 1], 7);
}

}  // namespace
}  // namespace wirefox
