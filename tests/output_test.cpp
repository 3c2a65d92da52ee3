#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/door_fixture.h"
#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {
namespace {

using namespace std::string_literals;  // "...\x00..."s keeps its zero bytes

std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// A door opened on the simulated platform, with helpers to start each case of a table afresh.
class Output : public test::DoorTest {
 protected:
  // Opens the door for one case of a table: the session back to its first values, the whole
  // screen (status rows too) covered with '.' in attribute 7 so that every cell written shows,
  // and nothing sent yet.
  void OpenAfresh(int emulation, bool local = false) {
    CallerLine.Close();
    DoorSession = DoorSessionRecord{};
    OpenDoorForTest(emulation, local);
    Fill('.', 7);
    sim.TakeSent();
  }
  void Fill(char character, std::uint8_t attribute) {
    pc::VideoMemory& video = sim.Video();
    for (std::size_t i = 0; i < pc::kPageBytes; i += 2) {
      video.bytes[i] = static_cast<std::uint8_t>(character);
      video.bytes[i + 1] = attribute;
    }
  }
  // The attribute bytes of one row, as a string of 80 bytes.
  std::string RowAttributes(int row) {
    std::string attributes;
    for (int column = 1; column <= 80; ++column)
      attributes.push_back(static_cast<char>(sim.Video().AttrAt(row, column)));
    return attributes;
  }
  // The minutes field as the clock step writes it for the 10 minutes the fixture grants.
  std::string MinutesCells() const { return sim.RowText(25).substr(71, 8); }
};

// The caller's status row as the redraw leaves it with the fixture's texts and 10 minutes left.
std::string CallerStatusRow() {
  std::string row = Blanks(80);
  row.replace(1, 12, "Ada Lovelace");
  row.replace(41, 10, "38400 Baud");
  row.replace(71, 9, " 10 min. ");
  return row;
}

// --- Sending ---------------------------------------------------------------------------------

TEST_F(Output, TheCallerGetsEveryByteAsGiven) {
  OpenAfresh(1);
  std::string every;
  for (int code = 0; code < 256; ++code)
    every.push_back(static_cast<char>(code));
  SendText(every);
  SendLine("a\0b"s);
  SendTextNoRefresh("\0"s);
  EXPECT_EQ(sim.TakeSent(), every + "a\0b\r\n\0"s);
}

// The console copy and the clock step do not depend on the line: in local mode (no port) and
// with the carrier gone (the line drops the send) the sysop still sees the text and the clock
// still runs.
TEST_F(Output, SendTextReachesTheConsoleWhateverTheLineDoes) {
  struct Case {
    const char* what;
    bool local;
    bool carrier;
    std::string sent;
  };
  const Case cases[] = {
      {"line open", false, true, "Hello"},
      {"local mode", true, true, ""},
      {"carrier gone", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenAfresh(2, c.local);
    sim.SetCarrier(c.carrier);
    SendText("Hello");
    EXPECT_EQ(sim.TakeSent(), c.sent);
    EXPECT_EQ(sim.RowText(1).substr(0, 6), "Hello.");
    EXPECT_EQ(sim.Video().cursorRow, 1);  // the hardware cursor follows the text
    EXPECT_EQ(sim.Video().cursorColumn, 6);
    EXPECT_EQ(MinutesCells(), " 10 min.");  // the clock step ran
  }
}

// Which operations make a clock step (and so are points where the call can end). The clock's
// own messages and everything meant for the sysop alone must not: the expiry path sends with
// them, and a step inside it would enter the clock again.
TEST_F(Output, OnlyWhatReachesTheCallerThroughSendTextStepsTheClock) {
  struct Case {
    const char* what;
    int emulation;
    std::function<void()> run;
    bool steps;
  };
  const Case cases[] = {
      {"SendText", 1, [] { SendText("x"); }, true},
      {"SendTextNoRefresh", 1, [] { SendTextNoRefresh("x"); }, false},
      {"SendLine with an empty text", 1, [] { SendLine(""); }, true},
      {"SendBlankLines(2)", 1, [] { SendBlankLines(2); }, true},
      {"SendBlankLines(0)", 1, [] { SendBlankLines(0); }, false},
      {"SendBlankLines(-3)", 1, [] { SendBlankLines(-3); }, false},
      {"ClearScreen", 2, [] { ClearScreen(); }, true},
      {"ConsoleWrite", 1, [] { ConsoleWrite("x"); }, false},
      {"PutConsoleText", 1, [] { PutConsoleText("x", 1, 1, 7); }, false},
      {"Beep", 1, [] { Beep(); }, false},
      {"SetColor with nothing to change", 1, [] { SetColor(7, 0); }, false},
      {"SetColor with a new colour", 1, [] { SetColor(2, 0); }, true},
      {"ResetColor for an ASCII caller", 0, [] { ResetColor(); }, false},
      {"MoveCursor for an ASCII caller, to where it stands", 0, [] { MoveCursor(1, 1); }, false},
      {"CenterText", 1, [] { CenterText("x"); }, false},
      {"EraseLeft(0)", 1, [] { EraseLeft(0); }, false},
      {"CursorLeft(1)", 1, [] { CursorLeft(1); }, true},
      {"CursorLeft(1) for an ASCII caller in column 1", 0, [] { CursorLeft(1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenAfresh(c.emulation);
    PutConsoleText("XXXXXXXXX", 25, 72, 7);
    c.run();
    EXPECT_EQ(MinutesCells() == " 10 min.", c.steps) << MinutesCells();
  }
}

// Every SendText is a point where the door can be left: with the time used up, the first send
// of an operation goes out whole, then the clock step ends the call and nothing more is sent.
struct LeavingSend {
  const char* name;
  int emulation;
  std::function<void()> run;
  std::string sentFirst;
};

void PrintTo(const LeavingSend& c, std::ostream* out) {
  *out << c.name;
}

class EverySend : public Output, public ::testing::WithParamInterface<LeavingSend> {};

TEST_P(EverySend, CanEndTheCallOnceTheTimeIsUsedUp) {
  const LeavingSend& c = GetParam();
  OpenAfresh(c.emulation);
  DoorSession.TimeLimitSeconds = 0;
  try {
    c.run();
    ADD_FAILURE() << "the call did not end";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  const std::string reset = c.emulation != 0 ? "\x1b[0m" : "";
  EXPECT_EQ(sim.Sent(), c.sentFirst + "\x07" + DoorText[ExpiredText] + reset);
}

INSTANTIATE_TEST_SUITE_P(
    TimeUsedUp, EverySend,
    ::testing::Values(
        LeavingSend{"SendText", 1, [] { SendText("Bye"); }, "Bye"},
        LeavingSend{"SendLineInOneSend", 0, [] { SendLine("Bye"); }, "Bye\r\n"},
        LeavingSend{"SendBlankLinesOneSendALine", 1, [] { SendBlankLines(3); }, "\r\n"},
        LeavingSend{"ClearScreen", 2, [] { ClearScreen(); }, "\x0c"},
        LeavingSend{"SetColorOneSendAText", 1, [] { SetColor(14, 1); }, "\x1b[1m"},
        LeavingSend{"MoveCursorForAnAsciiCaller", 0, [] { MoveCursor(5, 10); }, "\r\n"},
        LeavingSend{"EraseLeftOneSendARubOut", 1, [] { EraseLeft(3); }, "\x08 \x08"},
        // A plain-text caller: the cells the console shows there (dots), written again.
        LeavingSend{"CursorRight", 0, [] { CursorRight(4); }, "...."}),
    [](const ::testing::TestParamInfo<LeavingSend>& info) { return std::string(info.param.name); });

TEST_F(Output, LinesBlankLinesAndClearScreen) {
  OpenDoorForTest(2);
  sim.TakeSent();
  SendLine("");
  EXPECT_EQ(sim.TakeSent(), "\r\n");
  SendBlankLines(0);
  SendBlankLines(-3);
  EXPECT_EQ(sim.TakeSent(), "");
  SendBlankLines(3);
  EXPECT_EQ(sim.TakeSent(), "\r\n\r\n\r\n");
  ClearScreen();
  EXPECT_EQ(sim.TakeSent(), "\x0c");
  EXPECT_EQ(ConsoleState.Attribute, 3);
}

// ANSI callers get a reset and a clear; everyone else (ASCII, and AVATAR from 2 up) the form
// feed, which leaves the console in cyan. The window is cleared in that attribute, the status
// rows below it are drawn afresh, and the colour the console then holds is what SetColor
// compares with: white on black needs nothing more for an ANSI caller.
TEST_F(Output, ClearScreenClearsTheWindowAndRedrawsTheStatusRows) {
  struct Case {
    int emulation;
    std::string sent;
    int attribute;
    std::string setColorWhiteAfter;  // what SetColor(7, 0) then sends
  };
  const Case cases[] = {
      {-1, "\x0c", 3, ""},
      {0, "\x0c", 3, ""},
      {1, "\x1b[0m\x1b[2J\x1b[H", 7, ""},
      {2, "\x0c", 3, "\x16\x01\x07"},
      {9, "\x0c", 3, "\x16\x01\x07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emulation);
    OpenAfresh(c.emulation);
    ConsoleWrite("\x1b[1;44mjunk\r\n\r\nmore");
    ClearScreen();
    EXPECT_EQ(sim.TakeSent(), c.sent);
    EXPECT_EQ(ConsoleState.Attribute, c.attribute);
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(sim.RowText(row), Blanks(80)) << row;
      EXPECT_EQ(RowAttributes(row), std::string(80, static_cast<char>(c.attribute))) << row;
    }
    EXPECT_EQ(ConsoleState.CursorRow, 1);
    EXPECT_EQ(ConsoleState.CursorColumn, 1);
    EXPECT_EQ(sim.Video().cursorRow, 1);
    EXPECT_EQ(sim.Video().cursorColumn, 1);
    EXPECT_EQ(sim.RowText(24), DoorText[StatusBanner]);
    EXPECT_EQ(sim.RowText(25), CallerStatusRow());
    EXPECT_EQ(RowAttributes(24), std::string(80, 27));
    EXPECT_EQ(RowAttributes(25), std::string(80, 27));
    SetColor(7, 0);
    EXPECT_EQ(sim.TakeSent(), c.setColorWhiteAfter);
  }
}

// --- The sysop's console ---------------------------------------------------------------------

TEST_F(Output, ConsoleWriteIsForTheSysopAlone) {
  OpenAfresh(0);  // the console reads ANSI whatever the caller's emulation
  ConsoleWrite("\x1b[5;10Hab\r\ncd");
  EXPECT_EQ(sim.Sent(), "");
  EXPECT_EQ(sim.RowText(5).substr(8, 4), ".ab.");
  EXPECT_EQ(sim.RowText(6).substr(0, 3), "cd.");
  EXPECT_EQ(ConsoleState.CursorRow, 6);
  EXPECT_EQ(ConsoleState.CursorColumn, 3);
  EXPECT_EQ(sim.Video().cursorRow, 6);  // the hardware cursor sits on the interpreter's
  EXPECT_EQ(sim.Video().cursorColumn, 3);
}

TEST_F(Output, PutConsoleTextRunsOnIntoTheNextRowAndNeverOutsideMemory) {
  OpenDoorForTest(1);
  PutConsoleText("abcde", 24, 78, 0x1B);
  EXPECT_EQ(sim.RowText(24).substr(77), "abc");
  EXPECT_EQ(sim.RowText(25).substr(0, 2), "de");
  EXPECT_EQ(sim.Video().AttrAt(25, 2), 0x1B);
  PutConsoleText(std::string(500, '#'), 25, 1, 7);  // far past the page: dropped, no crash
  PutConsoleText("x", -3, -7, 7);
  EXPECT_EQ(sim.RowText(25), std::string(80, '#'));
}

// Cells are stored as given: control bytes are not obeyed, every cell gets the one attribute
// (blink bit included), and neither the interpreter's cursor and colour nor the hardware cursor
// move.
TEST_F(Output, PutConsoleTextStoresBytesUninterpreted) {
  OpenAfresh(1);
  ConsoleWrite("\x1b[3;4H\x1b[32m");
  const std::string raw = "\x1b[2J\r\n\x07\x00\x0c\x16\x01"s;
  PutConsoleText(raw, 24, 1, 0x8F);
  EXPECT_EQ(sim.RowText(24).substr(0, raw.size() + 1), raw + ".");
  EXPECT_EQ(RowAttributes(24).substr(0, raw.size() + 1),
            std::string(raw.size(), static_cast<char>(0x8F)) + "\x07");
  EXPECT_EQ(sim.RowText(1), std::string(80, '.'));  // nothing cleared
  EXPECT_EQ(ConsoleState.CursorRow, 3);
  EXPECT_EQ(ConsoleState.CursorColumn, 4);
  EXPECT_EQ(ConsoleState.Attribute, 2);
  EXPECT_EQ(sim.Video().cursorRow, 3);
  EXPECT_EQ(sim.Video().cursorColumn, 4);
  EXPECT_EQ(sim.Sent(), "");
}

// On Linux there is one console screen, a colour one: set-up takes the colour segment, and the
// status rows land on that screen whichever segment the writer was given, or before any.
TEST_F(Output, TheConsoleIsOneColourScreenWhicheverSegmentIsSet) {
  OpenAfresh(1);
  EXPECT_GT(VideoAdapterType(), 2);
  EXPECT_EQ(VideoAdapterType(), 7);  // VGA, colour; found once and kept
  PutConsoleText("n", 24, 1, 27);
  SetVideoWriterSegment(0xB000);
  PutConsoleText("m", 24, 2, 27);
  SetVideoWriterSegment(0xB800);
  PutConsoleText("c", 24, 3, 27);
  EXPECT_EQ(sim.RowText(24).substr(0, 4), "nmc.");
}

// --- Colours ---------------------------------------------------------------------------------

TEST_F(Output, SetColorSendsOnlyWhatChanges) {
  struct Case {
    int emulation;
    int startAttribute;
    int foreground, background;
    std::string sent;
    int attributeAfter;
  };
  const Case cases[] = {
      {1, 0x07, 14, 1, "\x1b[1m\x1b[33m\x1b[44m", 0x1E},
      {1, 0x1E, 2, 0, "\x1b[0m\x1b[32m", 0x02},
      {1, 0x1E, 2, 1, "\x1b[0m\x1b[32m\x1b[44m", 0x12},
      {1, 0x07, 7, 0, "", 0x07},
      {1, 0x87, 7, 0, "\x1b[40m", 0x87},    // blinking: the background is always sent
      {1, 0x07, 7, 100, "\x1b[41m", 0x47},  // a background above 7: its low bits, 4 (red)
      {1, 0x47, 7, 100, "\x1b[41m", 0x47},  // ... and again on every call
      {1, 0x0E, 14, 1, "\x1b[44m", 0x1E},   // the background alone
      {1, 0x0E, 12, 0, "\x1b[31m", 0x0C},   // bright to bright: no bold, no reset
      {1, 0x07, 15, 0, "\x1b[1m\x1b[37m", 0x0F},
      {1, 0x0F, 7, 0, "\x1b[0m\x1b[37m", 0x07},  // the reset is followed by the colour all the same
      // ANSI numbers its colours in another order: PC blue is ANSI 4, red 1, cyan 6, brown 3.
      {1, 0x07, 1, 4, "\x1b[34m\x1b[41m", 0x41},
      {1, 0x07, 4, 1, "\x1b[31m\x1b[44m", 0x14},
      {1, 0x07, 3, 6, "\x1b[36m\x1b[43m", 0x63},
      {1, 0x07, 6, 3, "\x1b[33m\x1b[46m", 0x36},
      {1, 0x07, 5, 2, "\x1b[35m\x1b[42m", 0x25},
      {2, 0x07, 15, 4, "\x16\x01\x4f", 0x4F},
      {2, 0x4F, 15, 4, "", 0x4F},
      {2, 0x07, 0, 0, "\x16\x01\x00"s, 0x00},   // black on black: the attribute byte 0 goes out
      {2, 0x07, 7, 100, "\x16\x01\x47", 0x47},  // (100 * 16 + 7) AND 255
      {2, 0x47, 7, 100, "\x16\x01\x47", 0x47},  // never equal to an attribute: sent every time
      {3, 0x07, 1, 2, "\x16\x01\x21", 0x21},    // any emulation above 1 is AVATAR
      {0, 0x07, 14, 1, "", 0x07},
      {-1, 0x07, 14, 1, "", 0x07},
      {0, 0x07, 7, 100, "", 0x07},
  };
  for (const Case& c : cases) {
    OpenDoorForTest(c.emulation);
    ConsoleState.Attribute = static_cast<std::int16_t>(c.startAttribute);
    sim.TakeSent();
    SetColor(c.foreground, c.background);
    EXPECT_EQ(sim.TakeSent(), c.sent) << c.emulation << " " << c.foreground << "," << c.background;
    EXPECT_EQ(ConsoleState.Attribute, c.attributeAfter) << c.foreground << "," << c.background;
  }
}

TEST_F(Output, ResetColorForEveryCallerWithColours) {
  const std::pair<int, std::string> cases[] = {
      {-1, ""}, {0, ""}, {1, "\x1b[0m"}, {2, "\x1b[0m"}, {5, "\x1b[0m"}};
  for (const auto& [emulation, sent] : cases) {
    SCOPED_TRACE(emulation);
    OpenAfresh(emulation);
    ConsoleWrite("\x1b[1;44m");
    ResetColor();
    EXPECT_EQ(sim.TakeSent(), sent);
    EXPECT_EQ(ConsoleState.Attribute, sent.empty() ? 0x1F : 0x07);
  }
}

TEST_F(Output, SetEmulationChangesTheLanguageOfWhatFollows) {
  OpenAfresh(1);
  EXPECT_EQ(GetEmulation(), 1);
  SetEmulation(2);
  EXPECT_EQ(GetEmulation(), 2);
  EXPECT_EQ(DoorSession.Emulation, 2);
  MoveCursor(5, 10);
  SetEmulation(0);
  EXPECT_EQ(GetEmulation(), 0);
  SetColor(14, 1);
  SetEmulation(1);
  ClearScreen();
  EXPECT_EQ(sim.TakeSent(), "\x16\x08\x05\x0a\x1b[0m\x1b[2J\x1b[H");
}

// --- Cursor ----------------------------------------------------------------------------------

// ANSI and AVATAR always send the position. An ASCII caller gets line ends for rows downwards,
// then blanks for the columns still to go, counted from where the line ends left the cursor;
// upwards and leftwards there is no movement.
TEST_F(Output, MoveCursorInEachEmulation) {
  struct Case {
    int emulation;
    int fromRow, fromColumn;
    int row, column;
    std::string sent;
    int endRow, endColumn;
  };
  const Case cases[] = {
      {1, 12, 30, 5, 10, "\x1b[5;10H", 5, 10},
      {1, 1, 1, 1, 1, "\x1b[1;1H", 1, 1},
      {1, 1, 1, 23, 80, "\x1b[23;80H", 23, 80},
      {2, 12, 30, 5, 10, "\x16\x08\x05\x0a", 5, 10},
      {2, 12, 30, 12, 30, "\x16\x08\x0c\x1e", 12, 30},
      {0, 12, 30, 17, 1, "\r\n\r\n\r\n\r\n\r\n", 17, 1},
      {0, 12, 30, 14, 35, "\r\n\r\n" + Blanks(34), 14, 35},
      {0, 12, 30, 12, 40, Blanks(10), 12, 40},
      {0, 12, 30, 10, 50, Blanks(20), 12, 50},
      {0, 12, 30, 3, 4, "", 12, 30},
      {0, 17, 1, 3, 4, Blanks(3), 17, 4},
      {0, 12, 30, 12, 30, "", 12, 30},
      {-1, 12, 30, 13, 31, "\r\n" + Blanks(30), 13, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.emulation << ": (" << c.fromRow << "," << c.fromColumn
                                      << ") to (" << c.row << "," << c.column << ")");
    OpenAfresh(c.emulation);
    ConsoleWrite("\x1b[" + NumText(c.fromRow) + ";" + NumText(c.fromColumn) + "H");
    MoveCursor(c.row, c.column);
    EXPECT_EQ(sim.TakeSent(), c.sent);
    EXPECT_EQ(ConsoleState.CursorRow, c.endRow);
    EXPECT_EQ(ConsoleState.CursorColumn, c.endColumn);
  }
}

// The prefix that centres a text, and where the text then lands on a screen whose cursor stands
// at row 7, column 1. AVATAR names the row the cursor is on; ANSI moves right from the cursor,
// where a count of 0 still moves one column, as on the caller's terminal; ASCII goes back to the
// start of the line. Texts of 79 characters or more are not moved at all.
TEST_F(Output, CenterTextInEachEmulation) {
  struct Case {
    int emulation;
    int length;
    std::string prefix;
    int column;  // where the text starts on the console once sent
  };
  const Case cases[] = {
      {1, 20, "\x1b[29C", 30},
      {1, 21, "\x1b[28C", 29},
      {1, 0, "\x1b[39C", 40},
      {1, 78, "\x1b[0C", 2},
      {1, 79, "", 1},
      {1, 80, "", 1},
      {2, 20, "\x16\x08\x07\x1e", 30},
      {2, 0, "\x16\x08\x07\x28", 40},
      {2, 78, "\x16\x08\x07\x01", 1},
      {2, 79, "\x16\x08\x07\x01", 1},
      {0, 20, "\r" + Blanks(30), 31},
      {0, 78, "\r" + Blanks(1), 2},
      {0, 79, "\r", 1},
      {-1, 80, "\r", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.emulation << ", " << c.length << " characters");
    OpenAfresh(c.emulation);
    ConsoleWrite("\x1b[7;1H");
    const std::string text(static_cast<std::size_t>(c.length), 'x');
    const std::string centred = CenterText(text);
    EXPECT_EQ(centred, c.prefix + text);
    EXPECT_EQ(sim.Sent(), "");  // CenterText only builds the text
    SendText(centred);
    EXPECT_EQ(sim.RowText(7).substr(static_cast<std::size_t>(c.column - 1), text.size()), text);
  }
}

// The line editor's moves: ANSI for ANSI and AVATAR callers; a plain-text caller gets
// backspaces to the left and, to the right, the characters the console shows there written again
// (the console's copy is not blanked by the backspaces). The console follows every move, and none
// goes past the window's edge for a plain-text caller.
TEST_F(Output, CursorLeftAndRightMoveInTheCallersLanguage) {
  struct Case {
    int emulation;
    std::string left5, right12, left0, left99;
  };
  const Case cases[] = {
      {0, "\b\b\b\b\b", "opqrstuvwxyz", "", std::string(26, '\b')},
      {-1, "\b\b\b\b\b", "opqrstuvwxyz", "", std::string(26, '\b')},
      {1, "\x1b[5D", "\x1b[12C", "\x1b[0D", "\x1b[99D"},
      {2, "\x1b[5D", "\x1b[12C", "\x1b[0D", "\x1b[99D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emulation);
    OpenAfresh(c.emulation);
    ConsoleWrite("\x1b[4;1Habcdefghijklmnopqrstuvwxyz\x1b[4;20H");
    CursorLeft(5);
    EXPECT_EQ(sim.TakeSent(), c.left5);
    EXPECT_EQ(ConsoleState.CursorColumn, 15);
    CursorRight(12);
    EXPECT_EQ(sim.TakeSent(), c.right12);
    EXPECT_EQ(ConsoleState.CursorColumn, 27);
    CursorLeft(0);
    EXPECT_EQ(sim.TakeSent(), c.left0);
    CursorLeft(99);
    EXPECT_EQ(sim.TakeSent(), c.left99);
    EXPECT_EQ(ConsoleState.CursorColumn, 1);
    EXPECT_EQ(sim.RowText(4).substr(0, 26), "abcdefghijklmnopqrstuvwxyz") << "nothing blanked";
  }
}

TEST_F(Output, EraseLeftRubsOutCharacters) {
  struct Case {
    int count;
    std::string sent;
    std::string row;  // the first eight cells of the row afterwards
    int column;
  };
  const Case cases[] = {
      {2, "\x08 \x08\x08 \x08", "abc  ...", 4},
      {1, "\x08 \x08", "abcd ...", 5},
      {0, "", "abcde...", 6},
      {-2, "", "abcde...", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    OpenAfresh(1);
    SendText("abcde");
    sim.TakeSent();
    EraseLeft(c.count);
    EXPECT_EQ(sim.TakeSent(), c.sent);
    EXPECT_EQ(sim.RowText(1).substr(0, 8), c.row);
    EXPECT_EQ(ConsoleState.CursorColumn, c.column);
  }
}

TEST_F(Output, NumTextIsTheDecimalTextWithoutBlanks) {
  const std::pair<int, std::string> cases[] = {{-12, "-12"},  {0, "0"},         {7, "7"},
                                               {-1, "-1"},    {32767, "32767"}, {-32768, "-32768"},
                                               {1000, "1000"}};
  for (const auto& [value, text] : cases)
    EXPECT_EQ(NumText(value), text) << value;
}

}  // namespace
}  // namespace wirefox
