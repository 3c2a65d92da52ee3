// Reading the BBS drop files: every kind's fields, the name tests that pick the kind, and files
// that are short, oddly ended or full of junk.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/sim_fixture.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/drop_files.h"
#include "wirefox/main/startup.h"
#include "wirefox/main/startup_failure.h"
#include "wirefox/pc/sim_platform.h"

namespace wirefox {
namespace {

using test::CrlfLines;

// The caller data a drop file yields.
struct CallerFields {
  // Fields hold the text the loader stored in CallerInfo, not numbers: the port as digits such as
  // "2", and graphics as "1" or "".
  std::string name;
  std::string speed;
  std::string port;
  std::string graphics;
  std::string minutes;

  // Defaulted equality compares all five fields, so one EXPECT_EQ checks a whole load.
  bool operator==(const CallerFields&) const = default;
  // Lets gtest print a failed comparison field by field; each field goes through Printable because
  // later tests load NUL and escape bytes into them.
  friend void PrintTo(const CallerFields& f, std::ostream* os) {
    *os << "{name \"" << Printable(f.name) << "\", speed \"" << Printable(f.speed) << "\", port \""
        << Printable(f.port) << "\", graphics \"" << Printable(f.graphics) << "\", minutes \""
        << Printable(f.minutes) << "\"}";
  }
};

// Reads the fields back from the global CallerInfo; tests reset CallerInfo before each load so a
// value left by an earlier case cannot pass for a loaded one.
CallerFields LoadedFields() {
  return {CallerInfo.CallerName, CallerInfo.CallerSpeed, CallerInfo.ComPortText,
          CallerInfo.GraphicsText, CallerInfo.MinutesText};
}

// A text drop file: its name, its lines (line 1 first) and what it should yield.
struct TextDrop {
  // Becomes part of the parameterized test's name, so it may hold only characters gtest allows in
  // a name.
  std::string label;
  std::string fileName;
  // The DropKind the loader must record for fileName.
  std::int16_t kind;
  std::vector<std::string> lines;
  CallerFields expected;

  friend void PrintTo(const TextDrop& drop, std::ostream* os) { *os << drop.fileName; }
};

// `count` lines of filler ("line 7" on line 7) with some lines replaced. Every filler line differs
// from its neighbours, so a field taken from the wrong line shows.
std::vector<std::string> NumberedLines(int count,
                                       std::initializer_list<std::pair<int, std::string>> set) {
  // Every number in `set` must lie from 1 to count, since it indexes the vector directly.
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    lines.push_back("line " + std::to_string(n));
  }
  for (const auto& [number, text] : set) {
    lines[number - 1] = text;
  }
  return lines;
}

// Each fixture has exactly as many lines as its kind reads.
TextDrop Dorinfo() {
  return {"Dorinfo",
          "DORINFO1.DEF",
          kDropDorinfo,
          {"WIREFOX TEST BBS", "JANE", "DOE", "COM2", "2400 BAUD,N,8,1", "0", "JOHN",
           "O'NEIL-SMITH", "SPRINGFIELD", "1", "30", "45"},
          {"JOHN O'NEIL-SMITH", "2400 BAUD,N,8,1", "2", "1", "45"}};
}

TextDrop DoorSys() {
  return {"DoorSys",
          "DOOR.SYS",
          kDropDoorSys,
          {"COM2:", "14400", "8",           "1",           "19200",    "Y",        "Y",
           "Y",     "Y",     "ALICE SMITH", "SPRINGFIELD", "555-0100", "555-0101", "SECRET",
           "30",    "12",    "01/02/93",    "3600",        "60",       "GR"},
          {"ALICE SMITH", "14400 Baud", "2", "1", "60"}};
}

TextDrop InfoBbs() {
  // Line 6 holds "TRUE" so that a local flag taken from the wrong line makes the port "0".
  return {"InfoBbs",
          "INFO.BBS",
          kDropInfoBbs,
          {"BOB JONES", "9600", "3", "SPRINGFIELD", "FALSE", "TRUE", "90", "TRUE", "FALSE"},
          {"BOB JONES", "9600", "3", "1", "90"}};
}

TextDrop Callinfo() {
  // The name also passes the INFO.BBS test: read as INFO.BBS, every field would differ.
  return {"Callinfo",
          "CALLINFO.BBS",
          kDropCallinfo,
          NumberedLines(29, {{1, "CAROL WHITE"},
                             {2, "4"},
                             {3, "3"},
                             {4, "SPRINGFIELD"},
                             {5, "75"},
                             {6, "COLOR"},
                             {7, "MONO"},
                             {27, "LOCAL"},
                             {28, "REMOTE"},
                             {29, "COM3"}}),
          {"CAROL WHITE", "2400 Baud", "3", "1", "75"}};
}

TextDrop SfDat() {
  return {"SfDat",
          "SFDOORS.DAT",
          kDropSfDat,
          {"17", "DAVE BROWN", "SECRET", "DAVE", "19200", "2", "120", "FALSE", "C:\\SF", "TRUE",
           "FALSE"},
          {"DAVE BROWN", "19200 Baud", "2", "1", "120"}};
}

TextDrop ChainTxt() {
  return {"ChainTxt",
          "CHAIN.TXT",
          kDropChainTxt,
          NumberedLines(32, {{3, "FRANK GREEN"},
                             {14, "1"},
                             {15, "1800"},
                             {16, "2700"},
                             {17, "3600"},
                             {20, "2400"},
                             {21, "2"}}),
          {"FRANK GREEN", "2400", "2", "1", " 45"}};
}

// The six line-based kinds; PCBOARD.SYS is read by byte position and is tested on its own.
std::vector<TextDrop> TextDrops() {
  return {Dorinfo(), DoorSys(), InfoBbs(), Callinfo(), SfDat(), ChainTxt()};
}

// The line end follows every line, the last included, so the text always ends with one; Laid
// strips it when a layout needs no final line end.
std::string Joined(const std::vector<std::string>& lines, std::string_view lineEnd) {
  std::string out;
  for (const std::string& line : lines) {
    out += line + std::string(lineEnd);
  }
  return out;
}

// Writes `text` into `bytes` from `position` on, counting positions from 1.
void PutBytes(std::string& bytes, std::size_t position, std::string_view text) {
  // position - 1 turns the 1-based position into an offset; replacing as many bytes as are written
  // keeps the length while the text fits.
  bytes.replace(position - 1, text.size(), text);
}

// A PCBOARD.SYS of 128 bytes: graphics "Y" at 12, speed "9600" at 19 to 23, the name at 85 to
// 109, 300 minutes at 110 and 111 (low byte first), port "2" at 126. The bytes around each field
// are not blanks, so a field read one byte off shows.
std::string PcboardBytes() {
  // '.' fills every byte, so a blank-trimmed field read one byte off keeps a dot; "NYN" at 11 puts
  // 'Y' at 12 with 'N' on each side, and 0x2C + 0x01 * 256 = 44 + 256 = 300 minutes.
  std::string bytes(128, '.');
  PutBytes(bytes, 11, "NYN");
  PutBytes(bytes, 19, "9600 ");
  PutBytes(bytes, 85, "EVE BLACK                ");
  PutBytes(bytes, 110, "\x2C\x01");
  PutBytes(bytes, 126, "2");
  return bytes;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of text, so a prefix longer than text simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

class DropFileTest : public test::SimTest {
 protected:
  // Every test starts from an empty caller record.
  DropFileTest() { CallerInfo = CallerInfoRecord{}; }

  // Writes a configuration whose eighth item is `dropPath` and loads the caller's data through
  // it, as start-up does.
  void Load(const std::string& dropPath) {
    // Written in upper case but loaded as "wirefox.cfg", so the load relies on the case-blind file
    // lookup; only the eighth item varies here.
    dir.Write("WIREFOX.CFG",
              CrlfLines({"Jane", "Doe", "x", "x", "0", "x", "NO", dropPath, "0", "0"}));
    LoadCallerData("wirefox.cfg");
  }

  void WriteAndLoad(const std::string& fileName, std::string_view bytes) {
    dir.Write(fileName, bytes);
    Load(fileName);
  }

  // The message of the StartupFailure that loading `dropPath` throws.
  std::string FailureLoading(const std::string& dropPath) {
    // Only StartupFailure is caught, so any other exception fails the test; if nothing is thrown
    // the failure is recorded and "" returned, which every caller's StartsWith check then rejects.
    try {
      Load(dropPath);
    } catch (const StartupFailure& failure) {
      return failure.what();
    }
    ADD_FAILURE() << "loading " << dropPath << " threw no StartupFailure";
    return "";
  }

  // One line of `base` replaced, then one field checked.
  struct LineVariant {
    int line;
    std::string text;
    // A member pointer chooses which field to compare, so one table can mix port, graphics and
    // speed checks.
    std::string CallerFields::*field;
    std::string expected;
  };
  void ExpectLineVariants(const TextDrop& base, const std::vector<LineVariant>& variants) {
    for (const LineVariant& v : variants) {
      SCOPED_TRACE(base.fileName + " line " + std::to_string(v.line) + " \"" + Printable(v.text) +
                   "\"");
      // Each variant starts from a copy of base, so only one line differs per case and the record
      // is reset before loading.
      std::vector<std::string> lines = base.lines;
      lines[v.line - 1] = v.text;
      CallerInfo = CallerInfoRecord{};
      WriteAndLoad(base.fileName, Joined(lines, "\r\n"));
      EXPECT_EQ(LoadedFields().*v.field, v.expected);
    }
  }
};

// --- Every kind, every field -------------------------------------------------------------------

enum class Layout { kCrlf, kLfOnly, kNoFinalLineEnd, kLinesAfterTheLast };

std::string LayoutName(Layout layout) {
  switch (layout) {
    case Layout::kCrlf:
      return "Crlf";
    case Layout::kLfOnly:
      return "LfOnly";
    case Layout::kNoFinalLineEnd:
      return "NoFinalLineEnd";
    case Layout::kLinesAfterTheLast:
      return "LinesAfterTheLast";
  }
  // Reached only by a value outside the four enumerators.
  return "";
}

void PrintTo(Layout layout, std::ostream* os) {
  *os << LayoutName(layout);
}

std::string Laid(const std::vector<std::string>& lines, Layout layout) {
  switch (layout) {
    case Layout::kCrlf:
      return Joined(lines, "\r\n");
    case Layout::kLfOnly:
      return Joined(lines, "\n");
    case Layout::kNoFinalLineEnd: {
      std::string text = Joined(lines, "\r\n");
      // Drops the last two bytes, the final CR LF; lines must not be empty.
      text.resize(text.size() - 2);
      return text;
    }
    case Layout::kLinesAfterTheLast:
      // Three extra lines that look like real field values, so a loader that reads past its kind's
      // last line would pick them up and change a field.
      return Joined(lines, "\r\n") + CrlfLines({"TRUE", "GR", "9"});
  }
  return "";
}

// Combine pairs the six kinds with the four layouts: 6 × 4 = 24 tests.
class DropFileKinds : public DropFileTest,
                      public ::testing::WithParamInterface<std::tuple<TextDrop, Layout>> {};

TEST_P(DropFileKinds, YieldsEveryField) {
  const auto& [drop, layout] = GetParam();
  WriteAndLoad(drop.fileName, Laid(drop.lines, layout));
  EXPECT_EQ(LoadedFields(), drop.expected);
  EXPECT_EQ(CallerInfo.DropKind, drop.kind);
  // The fixture names are already upper case, so the recorded path equals them exactly.
  EXPECT_EQ(CallerInfo.DropPath, drop.fileName);
}

INSTANTIATE_TEST_SUITE_P(AllTextKinds, DropFileKinds,
                         ::testing::Combine(::testing::ValuesIn(TextDrops()),
                                            ::testing::Values(Layout::kCrlf, Layout::kLfOnly,
                                                              Layout::kNoFinalLineEnd,
                                                              Layout::kLinesAfterTheLast)),
                         [](const ::testing::TestParamInfo<std::tuple<TextDrop, Layout>>& info) {
                           // Builds names such as "DoorSys_LfOnly" from the label and layout.
                           return std::get<0>(info.param).label + "_" +
                                  LayoutName(std::get<1>(info.param));
                         });

TEST_F(DropFileTest, PcboardYieldsEveryFieldFromItsBytePositions) {
  WriteAndLoad("PCBOARD.SYS", PcboardBytes());
  // The speed is trimmed to "9600" and gets no " Baud", unlike DOOR.SYS; the 25-byte name loses
  // its trailing blanks.
  EXPECT_EQ(LoadedFields(), (CallerFields{"EVE BLACK", "9600", "2", "1", "300"}));
  EXPECT_EQ(CallerInfo.DropKind, kDropPcboard);
}

TEST_F(DropFileTest, PcboardFieldVariants) {
  struct Case {
    std::size_t position;
    std::string bytes;
    std::string CallerFields::*field;
    std::string expected;
  };
  // Worked examples: "\xFB\xFF" is 0xFFFB, which as a signed 16-bit number is -5; "\x00\x80" is
  // 0x8000, -32768.
  const Case cases[] = {
      // The minutes are a signed 16-bit number, low byte first.
      {110, std::string("\xFB\xFF", 2), &CallerFields::minutes, "-5"},
      {110, std::string("\x00\x01", 2), &CallerFields::minutes, "256"},
      {110, std::string("\x00\x80", 2), &CallerFields::minutes, "-32768"},
      {110, std::string("\xFF\x7F", 2), &CallerFields::minutes, "32767"},
      {110, std::string("\x00\x00", 2), &CallerFields::minutes, "0"},
      // Only an upper-case Y means graphics.
      {12, "N", &CallerFields::graphics, ""},
      {12, "y", &CallerFields::graphics, ""},
      // Trailing blanks go, inner ones stay; a full field is kept whole.
      {19, "14400", &CallerFields::speed, "14400"},
      {85, "EVE  VAN DER BLACK       ", &CallerFields::name, "EVE  VAN DER BLACK"},
      {85, "ABCDEFGHIJKLMNOPQRSTUVWXY", &CallerFields::name, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
      {126, "0", &CallerFields::port, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.position) + " \"" + Printable(c.bytes) + "\"");
    std::string bytes = PcboardBytes();
    PutBytes(bytes, c.position, c.bytes);
    CallerInfo = CallerInfoRecord{};
    WriteAndLoad("PCBOARD.SYS", bytes);
    EXPECT_EQ(LoadedFields().*c.field, c.expected);
  }
}

// --- Lines whose meaning depends on their text ---------------------------------------------------

TEST_F(DropFileTest, DoorSysPortAndGraphicsLines) {
  // Only "RIP" or exactly "GR" turns graphics on; a trailing blank or lower case does not, and
  // "COM0:" gives port "0".
  ExpectLineVariants(DoorSys(), {
                                    {1, "COM0:", &CallerFields::port, "0"},
                                    {20, "RIP", &CallerFields::graphics, "1"},
                                    {20, "NG", &CallerFields::graphics, ""},
                                    {20, "7E", &CallerFields::graphics, ""},
                                    {20, "gr", &CallerFields::graphics, ""},
                                    {20, "GR ", &CallerFields::graphics, ""},
                                    {20, "", &CallerFields::graphics, ""},
                                });
}

TEST_F(DropFileTest, InfoBbsLocalAndGraphicsFlagsMustBeExactlyTrue) {
  ExpectLineVariants(InfoBbs(), {
                                    {5, "TRUE", &CallerFields::port, "0"},
                                    {5, "True", &CallerFields::port, "3"},
                                    {8, "FALSE", &CallerFields::graphics, ""},
                                    {8, "true", &CallerFields::graphics, ""},
                                });
}

TEST_F(DropFileTest, CallinfoSpeedCodesRoundHalfToEvenAndMapToSpeeds) {
  // Codes 1 to 4 map to 300, 1200, 9600 and 2400 Baud, not in rising order; other values keep
  // their text. Half values round to even: 2.5 → 2 → "1200 Baud", 3.5 → 4 → "2400 Baud".
  ExpectLineVariants(Callinfo(), {
                                     {2, "1", &CallerFields::speed, "300 Baud"},
                                     {2, "2", &CallerFields::speed, "1200 Baud"},
                                     {2, "3", &CallerFields::speed, "9600 Baud"},
                                     {2, "4", &CallerFields::speed, "2400 Baud"},
                                     {2, "5", &CallerFields::speed, "5"},
                                     {2, "0", &CallerFields::speed, "0"},
                                     {2, "-1", &CallerFields::speed, "-1"},
                                     {2, "2.5", &CallerFields::speed, "1200 Baud"},
                                     {2, "3.5", &CallerFields::speed, "2400 Baud"},
                                     {2, " 3", &CallerFields::speed, "9600 Baud"},
                                     {2, "14400", &CallerFields::speed, "14400"},
                                 });
}

TEST_F(DropFileTest, CallinfoMonoAndLocalFlags) {
  ExpectLineVariants(Callinfo(), {
                                     {6, "MONO", &CallerFields::graphics, ""},
                                     {6, "mono", &CallerFields::graphics, "1"},
                                     {6, "", &CallerFields::graphics, "1"},
                                     {28, "LOCAL", &CallerFields::port, "0"},
                                     {28, "local", &CallerFields::port, "3"},
                                 });
}

TEST_F(DropFileTest, SfDatGraphicsFlagMustBeExactlyTrue) {
  ExpectLineVariants(SfDat(), {
                                  {10, "FALSE", &CallerFields::graphics, ""},
                                  {10, "True", &CallerFields::graphics, ""},
                              });
}

TEST_F(DropFileTest, ChainTxtSecondsBecomeWholeMinutesWithASignColumn) {
  // Seconds divide by 60 toward zero: 59 and -59 both give 0, -120 gives -2 and 180000 gives 3000;
  // a non-negative result carries a leading blank for its sign.
  ExpectLineVariants(ChainTxt(), {
                                     {16, "59", &CallerFields::minutes, " 0"},
                                     {16, "60", &CallerFields::minutes, " 1"},
                                     {16, "0", &CallerFields::minutes, " 0"},
                                     {16, "119.5", &CallerFields::minutes, " 2"},  // 120 seconds
                                     {16, "-59", &CallerFields::minutes, " 0"},
                                     {16, "-120", &CallerFields::minutes, "-2"},
                                     {16, "180000", &CallerFields::minutes, " 3000"},
                                 });
}

// --- The port ------------------------------------------------------------------------------------

// `base` with some lines replaced.
std::vector<std::string> WithLines(const TextDrop& base,
                                   std::initializer_list<std::pair<int, std::string>> set) {
  std::vector<std::string> lines = base.lines;
  for (const auto& [number, text] : set)
    lines[number - 1] = text;
  return lines;
}

// The door reads the port text with ParseNumber: what it makes of each good port.
TEST_F(DropFileTest, APortNumberIsReadFromEveryKind) {
  // Each case may replace several lines; the trace names only the first.
  struct Case {
    TextDrop base;
    std::vector<std::pair<int, std::string>> lines;
    std::int32_t port;
  };
  const Case cases[] = {
      {Dorinfo(), {{4, "COM0"}}, 0},
      {Dorinfo(), {{4, "COM9"}}, 9},
      {Dorinfo(), {{4, "7"}}, 7},
      {DoorSys(), {{1, "COM0:"}}, 0},
      {DoorSys(), {{1, "COM4"}}, 4},
      {InfoBbs(), {{3, "0"}}, 0},
      {InfoBbs(), {{3, " 3 "}}, 3},
      {InfoBbs(), {{3, "\t255\t"}}, 255},  // a tab is a blank too, not the end of the number
      {InfoBbs(), {{3, "007"}}, 7},
      // A local logon needs no port: whatever line 3 holds is not read.
      {InfoBbs(), {{3, "X"}, {5, "TRUE"}}, 0},
      {Callinfo(), {{29, "COM0"}}, 0},
      {Callinfo(), {{29, "2"}}, 2},
      {Callinfo(), {{28, "LOCAL"}, {29, ""}}, 0},
      {SfDat(), {{6, "0"}}, 0},
      {SfDat(), {{6, "12"}}, 12},
      {ChainTxt(), {{21, "0"}}, 0},
      {ChainTxt(), {{21, " 1"}}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.base.lines;
    for (const auto& [number, text] : c.lines)
      lines[number - 1] = text;
    SCOPED_TRACE(c.base.fileName + " line " + std::to_string(c.lines[0].first) + " \"" +
                 Printable(c.lines[0].second) + "\"");
    CallerInfo = CallerInfoRecord{};
    WriteAndLoad(c.base.fileName, Joined(lines, "\r\n"));
    // Compared through ParseNumber, so blanks or leading zeros the stored text keeps, as in " 3 "
    // or "007", still read as the same port.
    EXPECT_EQ(ParseNumber(CallerInfo.ComPortText), c.port);
  }
}

// A port that is no number would be read as 0 (the door's number reading takes "X" for 0, and
// 65536 has 0 in its low 16 bits) and run the door as a local call on the caller's connection.
TEST_F(DropFileTest, APortThatIsNotAPortNumberStopsWithTheLine) {
  struct Case {
    TextDrop base;
    int line;
    std::vector<std::string> texts;
  };
  // INFO.BBS accepts "\t255\t" but stops at "256", and refuses "&H1" and "3.0" though ParseNumber
  // alone would read them as 1 and 3.
  const Case cases[] = {
      {Dorinfo(), 4, {"COMX", "", "COM-", "COM "}},
      {DoorSys(), 1, {"COMX:", "COM", "", "COM-1:", "COM :", "COM\x1b:"}},
      {InfoBbs(), 3, {"X", "65536", "256", "", "  ", "-1", "1X", "&H1", "3.0", "1 2"}},
      {Callinfo(), 29, {"COMX", "", "COM-"}},
      {SfDat(), 6, {"X", "65536", "", "-2"}},
      {ChainTxt(), 21, {"X", "65536", "", "-1", "99999999999999999999"}},
  };
  for (const Case& c : cases) {
    for (const std::string& text : c.texts) {
      SCOPED_TRACE(c.base.fileName + " line " + std::to_string(c.line) + " \"" + Printable(text) +
                   "\"");
      std::vector<std::string> lines = c.base.lines;
      lines[c.line - 1] = text;
      dir.Write(c.base.fileName, Joined(lines, "\r\n"));
      const std::string message = FailureLoading(c.base.fileName);
      // Only the prefix is checked: file, line, the port text and the fixed words; whatever
      // follows the last colon may vary.
      EXPECT_TRUE(StartsWith(message, c.base.fileName + ": line " + std::to_string(c.line) +
                                          ": the port \"" + Printable(text) +
                                          "\" is not a port number: "))
          << Printable(message);
    }
  }
}

TEST_F(DropFileTest, PcboardPortByteMustBeADigit) {
  // A digit byte is kept as a one-character port text.
  for (const char good : {'0', '9'}) {
    std::string bytes = PcboardBytes();
    PutBytes(bytes, 126, std::string(1, good));
    CallerInfo = CallerInfoRecord{};
    WriteAndLoad("PCBOARD.SYS", bytes);
    EXPECT_EQ(CallerInfo.ComPortText, std::string(1, good));
  }
  for (const std::string& bad : {std::string("X"), std::string(" "), std::string(1, '\0'),
                                 std::string("-"), std::string("\xff")}) {
    SCOPED_TRACE(Printable(bad));
    std::string bytes = PcboardBytes();
    PutBytes(bytes, 126, bad);
    dir.Write("PCBOARD.SYS", bytes);
    const std::string message = FailureLoading("PCBOARD.SYS");
    // PCBOARD.SYS has no lines, so the message names byte 126 where the text kinds name a line.
    EXPECT_TRUE(StartsWith(message, "PCBOARD.SYS: byte 126: the port \"" + Printable(bad) +
                                        "\" is not a port number: "))
        << Printable(message);
  }
}

// --- No minutes left -----------------------------------------------------------------------------

// A drop file that leaves no minutes is read all the same (the call clock ends the call at once),
// but the sysop hears which line gave what.
TEST_F(DropFileTest, NoMinutesLeftIsToldToTheSysopWithTheLine) {
  struct Case {
    TextDrop base;
    int line;
    std::string text;
    std::string where;
  };
  const Case cases[] = {
      {Dorinfo(), 12, "0", "line 12"},
      {DoorSys(), 19, "abc", "line 19"},
      {DoorSys(), 19, "", "line 19"},
      {DoorSys(), 19, "-5", "line 19"},
      {DoorSys(), 19, "\x1b[2J", "line 19"},
      {InfoBbs(), 7, "0", "line 7"},
      {Callinfo(), 5, "none", "line 5"},
      {SfDat(), 7, "-1", "line 7"},
      {ChainTxt(), 16, "59", "line 16 (the seconds left)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base.fileName + " \"" + Printable(c.text) + "\"");
    // A fresh SimPlatform per case, held in use by ScopedPlatform for the loop body, keeps
    // Errors() to this case's report alone.
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    CallerInfo = CallerInfoRecord{};
    dir.Write(c.base.fileName, Joined(WithLines(c.base, {{c.line, c.text}}), "\r\n"));
    dir.Write("WIREFOX.CFG",
              CrlfLines({"Jane", "Doe", "x", "x", "0", "x", "NO", c.base.fileName, "0", "0"}));
    // Runs the whole start-up rather than Load, then asks for the report; a text that reads as no
    // number, like "abc", "" or an escape sequence, counts as no minutes.
    StartUp("wirefox.cfg");
    ReportNoMinutesLeft();  // returns: the call goes on, to end as soon as its clock starts
    EXPECT_EQ(fresh.Errors(), "wirefox: " + c.base.fileName + ": " + c.where +
                                  ": no minutes left (\"" + Printable(c.text) +
                                  "\"); the call ends at once\n");
  }
  // One minute is enough to say nothing; so is the local call's fixed 180.
  for (const TextDrop& drop : {DoorSys(), ChainTxt()}) {
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    // Sixty seconds in CHAIN.TXT is one whole minute, the same as "1" in DOOR.SYS.
    dir.Write(drop.fileName, Joined(WithLines(drop, {drop.kind == kDropChainTxt
                                                         ? std::pair<int, std::string>{16, "60"}
                                                         : std::pair<int, std::string>{19, "1"}}),
                                    "\r\n"));
    dir.Write("WIREFOX.CFG",
              CrlfLines({"Jane", "Doe", "x", "x", "0", "x", "NO", drop.fileName, "0", "0"}));
    StartUp("wirefox.cfg");
    ReportNoMinutesLeft();
    EXPECT_EQ(fresh.Errors(), "") << drop.fileName;
  }
}

TEST_F(DropFileTest, PcboardWithNoMinutesNamesItsBytes) {
  std::string bytes = PcboardBytes();
  // "\xFB\xFF" is -5 minutes, reported with the two bytes it came from; this test uses the
  // fixture's own platform.
  PutBytes(bytes, 110, std::string("\xFB\xFF", 2));
  dir.Write("PCBOARD.SYS", bytes);
  dir.Write("WIREFOX.CFG",
            CrlfLines({"Jane", "Doe", "x", "x", "0", "x", "NO", "PCBOARD.SYS", "0", "0"}));
  StartUp("wirefox.cfg");
  ReportNoMinutesLeft();
  EXPECT_EQ(sim.Errors(),
            "wirefox: PCBOARD.SYS: bytes 110 and 111: no minutes left (\"-5\"); the call ends at "
            "once\n");
}

// --- Which kind a path names ---------------------------------------------------------------------

TEST(DropFilePathKind, EveryTestThatHoldsOverridesTheOnesBefore) {
  // Later tests win: CALLINFO.BBS ends in INFO.BBS but is Callinfo, and PCBOARD anywhere in the
  // path beats DOOR.SYS or SFDOORS.DAT. A path with SF but no .DAT, or .DAT but no SF, stays
  // unknown, while SFBBS in a directory does not stop CHAIN.TXT.
  const std::pair<std::string_view, std::int16_t> cases[] = {
      {"C:\\BBS\\DORINFO1.DEF", kDropDorinfo},
      {"DORINFO.DEF", kDropDorinfo},
      {"C:\\BBS\\DOOR.SYS", kDropDoorSys},
      {"C:\\RA\\INFO.BBS", kDropInfoBbs},
      {"INFO.BBS.OLD", kDropUnknown},  // INFO.BBS must end the path
      {"NFO.BBS", kDropUnknown},
      {"C:\\WC\\CALLINFO.BBS", kDropCallinfo},  // ends in INFO.BBS too
      {"CALLINFO.TXT", kDropCallinfo},
      {"D:\\SFDOORS.DAT", kDropSfDat},
      {"C:\\BBS\\SFDOORS.DAT", kDropSfDat},
      {"C:\\SF\\NODE1.DAT", kDropSfDat},  // the directories count
      {"C:\\BBS\\SFDOORS.TXT", kDropUnknown},
      {"C:\\BBS\\USERS.DAT", kDropUnknown},
      {"C:\\BBS\\CHAIN.TXT", kDropChainTxt},
      {"C:\\SFBBS\\CHAIN.TXT", kDropChainTxt},
      {"C:\\PCBOARD.SYS", kDropPcboard},
      {"C:\\PCBOARD\\DOOR.SYS", kDropPcboard},
      {"C:\\PCBOARD\\SFDOORS.DAT", kDropPcboard},
      {"C:\\BBS\\README.TXT", kDropUnknown},
      {"LOCAL", kDropUnknown},
      {"", kDropUnknown},
  };
  for (const auto& [path, kind] : cases) {
    EXPECT_EQ(DropKindForPath(path), kind) << path;
  }
}

TEST_F(DropFileTest, LowerCasePathIsUpperCasedAndFoundWhateverTheCaseOnDisk) {
  dir.Write("Bbs/Node7/Door.Sys", Joined(DoorSys().lines, "\r\n"));
  // The name is given in lower case with backslashes while the file on disk is in mixed case; the
  // recorded path is upper-cased and keeps its backslashes.
  Load("bbs\\node7\\door.sys");
  EXPECT_EQ(CallerInfo.DropPath, "BBS\\NODE7\\DOOR.SYS");
  EXPECT_EQ(CallerInfo.DropKind, kDropDoorSys);
  EXPECT_EQ(LoadedFields(), DoorSys().expected);
}

// --- Files that end too soon ---------------------------------------------------------------------

TEST_F(DropFileTest, FileOneLineOrByteShortStopsWithInputPastEndOfFile) {
  std::vector<std::pair<std::string, std::string>> shortFiles;  // name, contents
  for (const TextDrop& drop : TextDrops()) {
    std::vector<std::string> lines = drop.lines;
    lines.pop_back();
    shortFiles.emplace_back(drop.fileName, Joined(lines, "\r\n"));
  }
  // 126 bytes still hold the port byte, yet the file must be refused as too short.
  shortFiles.emplace_back("PCBOARD.SYS", PcboardBytes().substr(0, 126));
  for (const auto& [name, contents] : shortFiles) {
    SCOPED_TRACE(name);
    dir.Write(name, contents);
    const std::string message = FailureLoading(name);
    EXPECT_TRUE(StartsWith(message, name + ": Input past end of file")) << message;
  }
}

TEST_F(DropFileTest, EmptyFileStopsWithInputPastEndOfFile) {
  dir.Write("dorinfo1.def", "");
  // The message keeps the name as it was given, in lower case.
  const std::string message = FailureLoading("dorinfo1.def");
  EXPECT_TRUE(StartsWith(message, "dorinfo1.def: Input past end of file")) << message;
}

TEST_F(DropFileTest, NumberTooLargeForItsTypeStops) {
  struct Case {
    TextDrop base;
    int line;
    std::string text;
  };
  // One past each type's largest value: 32767 + 1 and 2147483647 + 1. The loader stops with
  // "Overflow" here, where ParseNumber alone would saturate.
  const Case cases[] = {
      {Callinfo(), 2, "32768"},        // the speed code is 16-bit
      {ChainTxt(), 16, "2147483648"},  // the seconds are 32-bit
  };
  for (const auto& [base, line, text] : cases) {
    SCOPED_TRACE(base.fileName);
    std::vector<std::string> lines = base.lines;
    lines[line - 1] = text;
    dir.Write(base.fileName, Joined(lines, "\r\n"));
    const std::string message = FailureLoading(base.fileName);
    EXPECT_TRUE(
        StartsWith(message, base.fileName + ": line " + std::to_string(line) + ": Overflow"))
        << message;
  }
}

// --- Junk ----------------------------------------------------------------------------------------

TEST_F(DropFileTest, VeryLongLinesCountAsOneLineEach) {
  std::vector<std::string> lines = DoorSys().lines;
  lines[10] = std::string(200000, 'x');                         // line 11, not used
  lines[9] = "ALICE SMITH" + std::string(100000, ' ') + "END";  // line 10, the name
  WriteAndLoad("DOOR.SYS", Joined(lines, "\r\n"));
  CallerFields got = LoadedFields();
  EXPECT_TRUE(StartsWith(got.name, "ALICE SMITH ")) << got.name.substr(0, 20);
  // With the name set aside, every other field must match, which shows the long lines did not
  // shift the line count.
  got.name = DoorSys().expected.name;
  EXPECT_EQ(got, DoorSys().expected);
}

TEST_F(DropFileTest, NulBytesAreKeptAsPartOfTheLine) {
  std::vector<std::string> lines = DoorSys().lines;
  lines[9] = std::string("AL\0ICE", 6);
  lines[19] = std::string("GR\0", 3);
  lines[14] = std::string(50, '\0');  // a line of nothing else
  WriteAndLoad("DOOR.SYS", Joined(lines, "\r\n"));
  EXPECT_EQ(LoadedFields(), (CallerFields{std::string("AL\0ICE", 6), "14400 Baud", "2", "", "60"}));
}

TEST_F(DropFileTest, FileWithoutLineEndsIsOneShortLine) {
  // A megabyte of junk with no line feed: one line, so the file is too short. The message
  // names the file and does not repeat what is in it.
  std::string junk(1 << 20, '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) {
    // Bytes cycle through 0 to 255, with 10, the line feed, swapped for 13, so 1 << 20 = 1048576
    // bytes form a single line.
    junk[i] = static_cast<char>(i % 256 == '\n' ? '\r' : i % 256);  // every byte but LF
  }
  dir.Write("CHAIN.TXT", junk);
  const std::string message = FailureLoading("CHAIN.TXT");
  EXPECT_TRUE(StartsWith(message, "CHAIN.TXT: Input past end of file")) << Printable(message);
  // A short message shows the junk was not copied into it.
  EXPECT_LT(message.size(), 200u);
}

}  // namespace
}  // namespace wirefox
