// The text editors: a line of free text, masked fields and text blocks, typed from both sides,
// in virtual time on the simulated platform.
#include "wirefox/input/line_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"

namespace wirefox {
namespace {

using namespace std::string_literals;  // "\0H"s keeps its zero byte

// The console's named keys as key strings (what SetKeyStrings gives them).
const std::string kUp = "\0H"s;
const std::string kRight = "\0M"s;
const std::string kLeft = "\0K"s;
const std::string kHome = "\0G"s;
const std::string kEnd = "\0O"s;
const std::string kF1 = "\0;"s;

const std::string kRubOut = "\b \b";

std::string Times(int n, const std::string& text) {
  std::string all;
  for (int i = 0; i < n; ++i)
    all += text;
  return all;
}

std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

class LineEditor : public test::CallTest {
 protected:
  // Opens the door afresh (also for one case of a table): the session back to its first values,
  // nothing left over from the case before on either side, nothing sent yet.
  void Afresh(int emulation = 1) {
    ReopenCall(emulation);
    // Dots over the whole screen, so that every cell written shows.
    pc::VideoMemory& video = sim.Video();
    for (std::size_t i = 0; i < pc::kPageBytes; i += 2) {
      video.bytes[i] = '.';
      video.bytes[i + 1] = 7;
    }
  }

  // Delivers `keys` one step every 3 ticks from now, so that each step is dealt with before the
  // next arrives. A 2-byte step is a console extended key; with `arrowsFromCaller` the cursor
  // keys come from the caller's terminal instead, as ESC [ and a letter. Every other step is
  // bytes from the caller.
  void Type(const std::vector<std::string>& keys, bool arrowsFromCaller = false) {
    std::uint64_t when = 0;
    for (const std::string& key : keys) {
      when += 3;
      sim.After(when, [key, arrowsFromCaller](pc::SimPlatform& s) {
        if (key.size() == 2 && key[0] == '\0') {
          const std::string letter = CallerLetter(key[1]);
          if (arrowsFromCaller && !letter.empty()) {
            s.CallerSends("\x1b[" + letter);
          } else {
            s.PressKey(test::ExtendedKey(static_cast<std::uint8_t>(key[1])));
          }
        } else {
          s.CallerSends(key);
        }
      });
    }
  }

  static std::string CallerLetter(char scan) {
    switch (scan) {
      case 0x48:
        return "A";
      case 0x4D:
        return "C";
      case 0x4B:
        return "D";
      case 0x47:
        return "H";
      case 0x4F:
        return "K";
      default:
        return "";
    }
  }

  std::uint8_t AttrAt(int row, int column) { return sim.Video().AttrAt(row, column); }
};

// --- LineInput --------------------------------------------------------------------------------

// What an ANSI caller is sent for the field "Name: " in red on blue from white on black, and for
// the Return that ends it.
std::string AnsiField(int width) {
  return "Name: \x1b[31m\x1b[44m" + Blanks(width) + "\x1b[" + std::to_string(width) + "D";
}
const std::string kAnsiBackToWhite = "\x1b[37m\x1b[40m\r\n";

// Keys into a field of `maximum`: what is stored and what the caller sees between the field's
// set-up and the Return.
TEST_F(LineEditor, LineInputEditsTheField) {
  struct Case {
    const char* what;
    int maximum;
    std::vector<std::string> keys;  // the last one holds the Return
    std::string result;
    std::string echo;
  };
  const Case cases[] = {
      {"a full field ignores the ninth character", 8, {"abcdefghi\r"}, "abcdefgh", "abcdefgh"},
      {"a full field takes again after Backspace", 3, {"abcd\bxy\r"}, "abx", "abc" + kRubOut + "x"},
      {"Backspace drops and erases", 8, {"abc\b\bd\r"}, "ad", "abc" + kRubOut + kRubOut + "d"},
      {"Backspace on an empty entry sends nothing", 8, {"\b\bx\r"}, "x", "x"},
      {"Escape erases the whole entry",
       8,
       {"abc", "\x1b", "de\r"},
       "de",
       "abc" + Times(3, kRubOut) + "de"},
      {"Escape on an empty entry sends nothing", 8, {"\x1b", "\r"}, "", ""},
      {"upper-cased, ASCII letters only", -20, {"a1b\xe4{z\r"}, "A1B\xe4{Z", "A1B\xe4{Z"},
      {"a caller's NUL is ignored", 8, {"\0a\r"s}, "a", "a"},
      {"a console cursor key is ignored", 8, {"a", kUp, kF1, "b\r"}, "ab", "ab"},
      {"the caller's cursor-up is one key, ignored", 8, {"ab\x1b[Ac\r"}, "abc", "abc"},
      {"Return on an empty field", 8, {"\r"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    Type(c.keys);
    std::string result = "left over";
    LineInput("Name: ", result, 4, 1, c.maximum);
    EXPECT_EQ(result, c.result);
    const int width = c.maximum < 0 ? -c.maximum : c.maximum;
    EXPECT_EQ(sim.TakeSent(), AnsiField(width) + c.echo + kAnsiBackToWhite);
    EXPECT_EQ(ConsoleState.Attribute, 7);
  }
}

// The field's set-up and the Return in each emulation, from bright green on black: the field is
// painted in the field colours with the cursor back at its start (for ANSI and AVATAR; a
// plain-text terminal, which shows no colour, gets no field and no cursor move), and Return goes
// back to the remembered colour on a new line.
TEST_F(LineEditor, LineInputSetsUpTheFieldAndReturnsInTheRememberedColour) {
  struct Case {
    const char* what;
    int emulation;
    std::string sent;
    std::uint8_t fieldAttribute;
    std::uint8_t remembered;
  };
  const std::string field = Blanks(8) + "\x1b[8D";
  const Case cases[] = {
      {"ASCII", 0, "? \r\n", 0x07, 0x07},
      {"ANSI", 1, "? \x1b[0m\x1b[31m\x1b[44m" + field + "\x1b[1m\x1b[32m\x1b[40m\r\n", 0x14, 0x0A},
      {"AVATAR", 2, "? \x16\x01\x14" + field + "\x16\x01\x0a\r\n", 0x14, 0x0A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh(c.emulation);
    MoveCursor(5, 1);
    SetColor(10, 0);
    sim.TakeSent();
    int columnWaiting = 0;
    std::uint8_t fieldCell = 0, afterField = 0;
    sim.After(1, [&](pc::SimPlatform& s) {
      columnWaiting = ConsoleState.CursorColumn;
      fieldCell = s.Video().AttrAt(5, 10);
      afterField = s.Video().AttrAt(5, 11);
      s.CallerSends("\r");
    });
    std::string result = "left over";
    LineInput("? ", result, 4, 1, 8);
    EXPECT_EQ(result, "");
    EXPECT_EQ(sim.TakeSent(), c.sent);
    EXPECT_EQ(columnWaiting, 3) << "the cursor waits at the field's start";
    EXPECT_EQ(fieldCell, c.fieldAttribute) << "the field's last cell";
    EXPECT_EQ(afterField, 0x07) << "nothing beyond the field";
    EXPECT_EQ(ConsoleState.Attribute, c.remembered);
    EXPECT_EQ(ConsoleState.CursorRow, 6);
    EXPECT_EQ(ConsoleState.CursorColumn, 1);
  }
}

// What is typed shows in the field on the console, in the field colours.
TEST_F(LineEditor, LineInputShowsTheEntryInTheField) {
  Afresh();
  MoveCursor(4, 1);
  Type({"ab\bcd", "\r"});
  sim.After(4, [this](pc::SimPlatform& s) {
    EXPECT_EQ(s.RowText(4).substr(0, 15), "Name: acd     .");
    EXPECT_EQ(AttrAt(4, 7), 0x14);
    EXPECT_EQ(AttrAt(4, 14), 0x14);
  });
  std::string result;
  LineInput("Name: ", result, 4, 1, 8);
  EXPECT_EQ(result, "acd");
}

// A field of width 0 takes nothing and sends no cursor movement (ESC [ 0 D would move the
// cursor one column back on the caller's terminal and on the console).
TEST_F(LineEditor, LineInputWithWidthZeroTakesNothing) {
  Afresh();
  Type({"ab\r"});
  std::string result = "left over";
  LineInput("Name: ", result, 4, 1, 0);
  EXPECT_EQ(result, "");
  EXPECT_EQ(sim.TakeSent(), "Name: \x1b[31m\x1b[44m" + kAnsiBackToWhite);
}

// --- IsMaskSlot -------------------------------------------------------------------------------

TEST_F(LineEditor, IsMaskSlotKnowsSlotsLiteralsAndTheEnds) {
  struct Case {
    std::string mask;
    int position;
    int slot;
  };
  const Case cases[] = {
      {"(999)", 1, 0}, {"(999)", 2, 1},  {"(999)", 5, 0},  {"(999)", 6, 1},  {"(999)", 99, 1},
      {"(999)", 0, 0}, {"(999)", -3, 0}, {"", 1, 1},       {"x", 1, 1},      {"X", 1, 0},
      {"8", 1, 0},     {"a\0 9"s, 2, 0}, {"a\0 9"s, 4, 1}, {"99", 32767, 1}, {"99", -32768, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask + " at " + std::to_string(c.position));
    EXPECT_EQ(IsMaskSlot(c.mask, c.position), c.slot);
  }
}

// --- MaskedInput ------------------------------------------------------------------------------

const std::string kPhone = "(999) 999-9999";
// The telephone field as sent: blanks in the slots, the cursor back to the start, the opening
// parenthesis written again so that the cursor waits on the first slot.
const std::string kPhoneSetUp = "(   )    -    \x1b[14D(";

struct MaskCase {
  const char* what;
  std::string mask;
  std::vector<std::string> keys;  // the last one holds the Return that completes the entry
  std::string sent;               // after the field's set-up
  std::string result;
};

// The telephone mask: digits fill the slots and the cursor steps over the literals by writing
// them again; Return is refused until every slot is filled; what is not a digit is ignored.
TEST_F(LineEditor, MaskedInputFillsTheTelephoneMask) {
  const MaskCase cases[] = {
      {"ten digits", kPhone, {"5551234567\r"}, "555) 123-4567", "(555) 123-4567"},
      {"Return before the last digit is refused",
       kPhone,
       {"\r555\r123456\r", "7\r"},
       "555) 123-4567",
       "(555) 123-4567"},
      {"letters, a space and control bytes are ignored in digit slots",
       kPhone,
       {"a 5Z55\x01-1234567\r"},
       "555) 123-4567",
       "(555) 123-4567"},
      {"a digit past the last slot is ignored",
       kPhone,
       {"55512345678\r"},
       "555) 123-4567",
       "(555) 123-4567"},
      {"Backspace after the last slot blanks it and Return waits for it again",
       kPhone,
       {"5551234567\b\r8\r"},
       "555) 123-4567" + kRubOut + "8",
       "(555) 123-4568"},
      {"Backspace right after a literal steps back over it and blanks the digit before",
       kPhone,
       {"555\b", "9", "1234567\r"},
       "555) \x1b[1D\x1b[1D" + kRubOut + "9) 123-4567",
       "(559) 123-4567"},
      {"Backspace at the first slot steps back over the parenthesis and writes it again",
       kPhone,
       {"\b5551234567\r"},
       "\x1b[1D(555) 123-4567",
       "(555) 123-4567"},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    MoveCursor(7, 1);
    sim.TakeSent();
    int columnWaiting = 0;
    sim.After(1, [&](pc::SimPlatform&) { columnWaiting = ConsoleState.CursorColumn; });
    Type(c.keys);
    std::string result = "left over";
    EXPECT_EQ(MaskedInput(c.mask, result), 1);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(sim.TakeSent(), kPhoneSetUp + c.sent);
    EXPECT_EQ(columnWaiting, 2) << "the cursor starts after the parenthesis";
    EXPECT_EQ(sim.RowText(7).substr(0, 16), c.result + "..");
    EXPECT_EQ(sim.PendingCallerBytes(), 0u);
  }
}

// The cursor keys, from the console and as the caller's ESC [ sequences alike, in a date field.
TEST_F(LineEditor, MaskedInputMovesWithTheCursorKeysFromBothSides) {
  const std::string date = "99/99/99";
  const MaskCase cases[] = {
      {"Home at the first position sends nothing",
       date,
       {kHome, "123456\r"},
       "12/34/56",
       "12/34/56"},
      {"End, then Right at the last position does nothing, then Home",
       date,
       {kEnd, kRight, "9", kHome, "123456\r"},
       "\x1b[7C9\x1b[8D12/34/56",
       "12/34/56"},
      {"Left steps back over a literal to the slot before",
       date,
       {"123", kLeft, kLeft, "9", "4567\r"},
       "12/3\x1b[1D\x1b[1D\x1b[1D9/45/67",
       "19/45/67"},
      {"Left at the first position stays", date, {kLeft, "123456\r"}, "12/34/56", "12/34/56"},
      {"Right onto a literal steps over it by writing it",
       date,
       {"1", kRight, kRight, "3", kHome, "12", "4567\r"},
       "1\x1b[1C/\x1b[1C3/\x1b[6D12/45/67",
       "12/45/67"},
      {"End onto a closing literal: the cursor ends past the field",
       "99-",
       {kEnd, "\b", kHome, "12\r"},
       "\x1b[2C-\x1b[1D" + kRubOut + "\x1b[1D12-",
       "12-"},
  };
  for (const bool fromCaller : {false, true}) {
    for (const MaskCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (fromCaller ? ", the caller's keys" : ", console keys"));
      Afresh();
      Type(c.keys, fromCaller);
      std::string result;
      EXPECT_EQ(MaskedInput(c.mask, result), 1);
      EXPECT_EQ(result, c.result);
      const std::string shown = c.mask == date ? "  /  /  \x1b[8D" : "  -\x1b[3D";
      EXPECT_EQ(sim.TakeSent(), shown + c.sent);
    }
  }
}

// "x" slots take any printable byte, the code page's glyphs too, as typed; never a space or a
// control byte. "9" slots still take digits only.
TEST_F(LineEditor, MaskedInputXSlotsTakePrintableBytes) {
  Afresh();
  Type({" \x01\x1f", "aZ", "\r", "7\xe4", "b!\xfe", "123\r"});
  std::string result;
  EXPECT_EQ(MaskedInput("xxxx-999", result), 1);
  EXPECT_EQ(result, "aZ7\xe4-123");
  EXPECT_EQ(sim.TakeSent(), "    -   \x1b[8DaZ7\xe4-123");
}

// Masks without a slot: nothing to type, Return completes at once; an empty mask sends nothing at
// all (ESC [ 0 D would move the cursor).
TEST_F(LineEditor, MaskedInputWithoutSlots) {
  struct Case {
    std::string mask;
    std::string sent;
  };
  const Case cases[] = {{"", ""}, {"--", "--\x1b[2D--" + Times(2, "\x1b[1D\x1b[1D--")}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mask \"" + c.mask + "\"");
    Afresh();
    Type({"12\b", kLeft, kEnd, "\r"});
    std::string result = "left over";
    EXPECT_EQ(MaskedInput(c.mask, result), 1);
    EXPECT_EQ(result, c.mask);
    EXPECT_EQ(sim.TakeSent(), c.sent);
  }
}

// --- TextBlockInput ---------------------------------------------------------------------------

struct BlockCase {
  const char* what;
  int maximumLines;
  int width;
  int escapeIgnored;
  std::vector<std::string> keys;
  std::vector<std::string> lines;
  std::string sent;            // after the move to row 3, column 5
  std::size_t callerLeft = 0;  // bytes of the caller's the entry left unread
};

// Lines of width 10 at column 5 from row 3: word wrap, hard wrap, Backspace, Escape, and the last
// line filling up.
TEST_F(LineEditor, TextBlockInputWrapsAndEnds) {
  const std::string next = "\x1b[4;5H";
  const BlockCase cases[] = {
      {"word wrap: the word moves to the next row",
       3,
       10,
       0,
       {"abcd efghij", "\x1b"},
       {"abcd ", "efghij"},
       "abcd efghi" + Times(5, kRubOut) + next + "efghij"},
      {"hard wrap: eleven letters without a space",
       3,
       10,
       0,
       {"abcdefghijk", "\x1b"},
       {"abcdefghij", "k"},
       "abcdefghij" + next + "k"},
      {"word wrap at the last space before position 9",
       3,
       10,
       0,
       {"ab cd efghi", "\x1b"},
       {"ab cd ", "efghi"},
       "ab cd efgh" + Times(4, kRubOut) + next + "efghi"},
      {"a space at position 10 keeps the full line",
       3,
       10,
       0,
       {"abcdefghi j", "\x1b"},
       {"abcdefghi ", "j"},
       "abcdefghi " + next + "j"},
      {"Return ends a line, no line end is sent",
       3,
       10,
       0,
       {"ab\r", "cd\x1b"},
       {"ab", "cd"},
       "ab" + next + "cd"},
      {"Backspace sends one backspace byte; nothing at the start of a line",
       3,
       10,
       0,
       {"\babc\b\bd\r", "\x1b"},
       {"ad", ""},
       "abc\b\bd" + next},
      {"Escape ends the entry with the line typed so far",
       3,
       10,
       0,
       {"ab", "\x1b", "cd\r"},
       {"ab"},
       "ab",
       3},
      {"Escape ignored", 1, 10, 1, {"ab", "\x1b", "cd\r"}, {"abcd"}, "abcd" + next},
      {"the last line full ends the entry",
       2,
       10,
       0,
       {"hello\r", "0123456789x"},
       {"hello", "0123456789"},
       "hello" + next + "0123456789",
       1},
      {"a hard wrap onto the last line, which then fills up",
       2,
       10,
       0,
       {"abcdefghijklmnopqrstu"},
       {"abcdefghij", "klmnopqrst"},
       "abcdefghij" + next + "klmnopqrst",
       1},
      {"a console key is skipped", 1, 10, 0, {"a", kUp, "b\r"}, {"ab"}, "ab" + next},
      {"width 1: every character on its own line",
       3,
       1,
       0,
       {"abcd"},
       {"a", "b", "c"},
       "a" + next + "b\x1b[5;5Hc",
       1},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    MoveCursor(3, 1);
    sim.TakeSent();
    Type(c.keys);
    std::vector<std::string> lines = {"left over"};
    TextBlockInput(lines, c.maximumLines, 5, c.width, c.escapeIgnored);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(sim.TakeSent(), "\x1b[3;5H" + c.sent);
    TickDelay(30);  // every step of the script delivered
    EXPECT_EQ(sim.PendingCallerBytes(), c.callerLeft);
  }
}

// The console shows the word wrap as the caller sees it: the word gone from the row above.
TEST_F(LineEditor, TextBlockInputWordWrapOnTheConsole) {
  Afresh();
  MoveCursor(3, 1);
  Type({"abcd efghij", "\x1b"});
  std::vector<std::string> lines;
  TextBlockInput(lines, 3, 5, 10, 0);
  EXPECT_EQ(sim.RowText(3).substr(0, 16), "....abcd      ..");
  EXPECT_EQ(sim.RowText(4).substr(0, 16), "....efghij......");
}

// No room for text (no line or no width): the list is emptied and no key is taken.
TEST_F(LineEditor, TextBlockInputWithoutRoomReturnsAtOnce) {
  struct Case {
    int maximumLines;
    int width;
  };
  const Case cases[] = {{0, 10}, {-2, 10}, {3, 0}, {3, -10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maximumLines) + " lines of " + std::to_string(c.width));
    Afresh();
    MoveCursor(3, 1);
    sim.TakeSent();
    sim.CallerSends("abc\r");
    std::vector<std::string> lines = {"left over"};
    TextBlockInput(lines, c.maximumLines, 5, c.width, 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(sim.TakeSent(), "\x1b[3;5H");
    EXPECT_EQ(sim.PendingCallerBytes(), 4u);
  }
}

// --- DEL is Backspace -------------------------------------------------------------------------

// What one edit left behind: the bytes sent to the caller, the console's cells above the status
// rows (characters and colours), and the result.
struct EditOutcome {
  std::string sent;
  std::string cells;
  std::string result;
};

// Every editor as one call that returns its result as text (a text block's lines joined by "|").
std::string EditLine(int maximum) {
  std::string result;
  LineInput("Name: ", result, 4, 1, maximum);
  return result;
}
std::string EditPhone() {
  std::string result;
  MaskedInput(kPhone, result);
  return result;
}
std::string EditBlock() {
  std::vector<std::string> lines;
  TextBlockInput(lines, 3, 5, 10, 0);
  std::string joined;
  for (const std::string& line : lines)
    joined += (joined.empty() ? "" : "|") + line;
  return joined;
}

// Linux terminals, tmux and PuTTY send DEL (127) for Backspace. The same script is typed twice,
// every "\b" step once as byte 8 and once as 127, from the caller's line or the console's
// keyboard (the other steps from the caller): both runs send the same bytes, leave the same
// console cells and give the same result.
TEST_F(LineEditor, DelActsAsBackspaceInEveryEditorFromBothSides) {
  struct Case {
    const char* what;
    std::function<std::string()> edit;
    std::vector<std::string> keys;
    std::string result;  // what Backspace gives
  };
  const auto line = [] { return EditLine(8); };
  const Case cases[] = {
      {"LineInput: drops and erases", line, {"abc", "\b", "\b", "d\r"}, "ad"},
      {"LineInput: an empty entry sends nothing", line, {"\b", "\b", "x\r"}, "x"},
      {"LineInput: a full field takes again",
       [] { return EditLine(3); },
       {"abcd", "\b", "xy\r"},
       "abx"},
      {"LineInput: upper-cased field", [] { return EditLine(-8); }, {"ab", "\b", "c\r"}, "AC"},
      {"MaskedInput: at the start of the empty field",
       EditPhone,
       {"\b", "5551234567\r"},
       "(555) 123-4567"},
      {"MaskedInput: back over a literal",
       EditPhone,
       {"555", "\b", "9", "1234567\r"},
       "(559) 123-4567"},
      {"MaskedInput: in the middle of the field",
       EditPhone,
       {"55512", "\b", "\b", "9876543\r"},
       "(555) 987-6543"},
      {"MaskedInput: after the last slot, then Return waits for it",
       EditPhone,
       {"5551234567", "\b", "\r", "8\r"},
       "(555) 123-4568"},
      {"TextBlockInput: at the start of a line, then within it",
       EditBlock,
       {"\b", "abc", "\b", "\b", "d\r", "\b", "\x1b"},
       "ad|"},
      {"TextBlockInput: after a word wrap",
       EditBlock,
       {"abcd efghij", "\b", "k\x1b"},
       "abcd |efghik"},
  };
  const auto run = [this](const Case& c, char erase, bool fromConsole) {
    Afresh();
    MoveCursor(3, 1);
    sim.TakeSent();
    std::uint64_t when = 0;
    for (const std::string& key : c.keys) {
      when += 3;
      sim.After(when, [key, erase, fromConsole](pc::SimPlatform& s) {
        if (key != "\b") {
          s.CallerSends(key);
        } else if (fromConsole) {
          s.PressKey(pc::KeyStroke{static_cast<std::uint8_t>(erase), 0x0E, false});
        } else {
          s.CallerSends(std::string(1, erase));
        }
      });
    }
    EditOutcome outcome;
    outcome.result = c.edit();
    outcome.sent = sim.TakeSent();
    const auto& bytes = sim.Video().bytes;
    outcome.cells.assign(bytes.begin(), bytes.begin() + 23 * pc::kBytesPerRow);
    EXPECT_EQ(sim.PendingCallerBytes() + sim.PendingKeys(), 0u) << "every key was taken";
    return outcome;
  };
  for (const Case& c : cases) {
    for (const bool fromConsole : {false, true}) {
      SCOPED_TRACE(std::string(c.what) +
                   (fromConsole ? ", erased on the console" : ", erased by the caller"));
      const EditOutcome backspace = run(c, '\b', fromConsole);
      const EditOutcome del = run(c, '\x7f', fromConsole);
      EXPECT_EQ(backspace.result, c.result);
      EXPECT_EQ(del.result, backspace.result);
      EXPECT_EQ(del.sent, backspace.sent);
      EXPECT_EQ(del.cells, backspace.cells);
    }
  }
}

// --- Cursor keys in the editors -----------------------------------------------------------------

// A caller's cursor key (each form a terminal sends) typed in the middle of an entry is one key:
// LineInput and TextBlockInput ignore it, so the answer reads as if it had not been typed and the
// caller sees nothing for it: what is sent is what typing the same answer without it sends.
// MaskedInput ignores Up and Down (and sequences it has no use for); Home followed by End brings
// its cursor back. Escape alone keeps its meaning: it empties LineInput's entry, ends a text
// block, and is ignored by MaskedInput.
TEST_F(LineEditor, CursorKeysInTheMiddleOfTypingLeaveTheAnswer) {
  const std::vector<std::string> sequences = {
      "\x1b[A",  "\x1b[B",  "\x1b[C",  "\x1b[D",  "\x1b[H",   "\x1b[K",   "\x1b[F",
      "\x1b[1~", "\x1b[4~", "\x1b[7~", "\x1b[8~", "\x1bOA",   "\x1bOD",   "\x1bOH",
      "\x1bOF",  "\x1b[2~", "\x1b[3~", "\x1b[5~", "\x1b[11~", "\x1b[1;5C"};
  struct Editor {
    const char* what;
    int emulation;
    std::function<std::string()> edit;
    std::string end;  // the key that ends it
  };
  const Editor editors[] = {
      {"LineInput, ANSI", 1, [] { return EditLine(8); }, "\r"},
      {"LineInput, ASCII", 0, [] { return EditLine(8); }, "\r"},
      {"LineInput, upper-cased", 1, [] { return EditLine(-8); }, "\r"},
      {"TextBlockInput", 1, EditBlock, "\x1b"},
      {"TextBlockInput, ASCII", 0, EditBlock, "\x1b"},
  };
  const auto run = [this](const Editor& e, const std::vector<std::string>& keys) {
    Afresh(e.emulation);
    MoveCursor(3, 1);
    sim.TakeSent();
    Type(keys);
    const std::string result = e.edit();
    EXPECT_EQ(sim.PendingCallerBytes(), 0u) << "every byte was taken";
    return std::make_pair(result, sim.TakeSent());
  };
  for (const Editor& e : editors) {
    const auto plain = run(e, {"ab", "c", e.end});
    for (const std::string& sequence : sequences) {
      SCOPED_TRACE(std::string(e.what) + ", " + sequence.substr(1));
      const auto typed = run(e, {"ab", sequence, "c", e.end});
      EXPECT_EQ(typed.first, plain.first);
      EXPECT_EQ(typed.second, plain.second);
    }
  }

  const std::string mask = "xxxx";
  const std::vector<std::vector<std::string>> maskKeys = {{"\x1b[A"},
                                                          {"\x1b[B"},
                                                          {"\x1bOA"},
                                                          {"\x1b[2~"},
                                                          {"\x1b[1;5C"},
                                                          {"\x1b[11~"},
                                                          {"\x1b[H", "\x1b[K"},
                                                          {"\x1b[1~", "\x1b[4~"},
                                                          {"\x1bOH", "\x1bOF"},
                                                          {"\x1b[7~", "\x1b[F"},
                                                          {"\x1b"}};
  for (const auto& middle : maskKeys) {
    SCOPED_TRACE("MaskedInput, " + middle[0].substr(1));
    Afresh();
    std::vector<std::string> keys = {"abc"};
    keys.insert(keys.end(), middle.begin(), middle.end());
    keys.insert(keys.end(), {"d", "\r"});
    Type(keys);
    std::string result;
    MaskedInput(mask, result);
    EXPECT_EQ(result, "abcd");
    EXPECT_EQ(sim.PendingCallerBytes(), 0u) << "every byte was taken";
  }
}

// Escape alone still does what it did in each editor, and an Escape typed just after the entry's
// last key is still Escape (it waits a tick for the rest of a sequence that does not come).
TEST_F(LineEditor, EscapeAloneKeepsItsMeaningInEveryEditor) {
  Afresh();
  Type({"ab", "\x1b", "c\r"});
  EXPECT_EQ(EditLine(8), "c");

  Afresh();
  Type({"ab", "\x1b"});
  EXPECT_EQ(EditBlock(), "ab");

  Afresh();
  Type({"ab", "\x1b", "c", "\x1b"});
  std::vector<std::string> lines;
  sim.After(30, [](pc::SimPlatform& s) { s.CallerSends("\r"); });
  TextBlockInput(lines, 1, 1, 10, 1);  // Escape ignored: Return ends the only line
  EXPECT_EQ(lines, std::vector<std::string>{"abc"});

  Afresh();
  Type({"ab", "\x1b", "cd", "\r"});
  std::string result;
  MaskedInput("xxxx", result);
  EXPECT_EQ(result, "abcd");
}

// --- The call ending while an editor waits ----------------------------------------------------

// A caller who types nothing is warned and hung up after the inactivity time, and the editor is
// left through the door's way out, in virtual time.
TEST_F(LineEditor, AnIdleCallerIsHungUpWhileAnEditorWaits) {
  struct Case {
    const char* what;
    std::function<void()> edit;
  };
  const Case cases[] = {
      {"LineInput",
       [] {
         std::string result;
         LineInput("Name: ", result, 4, 1, 8);
       }},
      {"MaskedInput",
       [] {
         std::string result;
         MaskedInput("99/99/99", result);
       }},
      {"TextBlockInput",
       [] {
         std::vector<std::string> lines;
         TextBlockInput(lines, 3, 1, 10, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Afresh();
    Type({"12"});
    const std::uint64_t start = sim.Elapsed();
    EXPECT_EQ(RunDoor(c.edit), 0);
    const std::string sent = sim.TakeSent();
    EXPECT_EQ(test::Count(sent, texts.idleWarn), 1);
    EXPECT_EQ(test::Count(sent, texts.idleHangup), 1);
    // Over 300 clock seconds of 18 ticks after the last key, then the hang-up's pauses.
    EXPECT_GE(sim.Elapsed() - start, 300u * 18u);
    EXPECT_LE(sim.Elapsed() - start, 310u * 18u);
  }
}

}  // namespace
}  // namespace wirefox
