// The screen files bundled with the example configuration (welcome, Menu and goodbye, each as
// .ANS and .ASC): every byte of them reaches the caller, so they must hold nothing a caller's
// terminal would show as junk, and they must fit the rows the game leaves them.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/sim_fixture.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/output/console_state.h"

namespace wirefox {
namespace {

struct BundledScreen {
  const char* file;
  bool ansi;
  int lastRow;        // the door writes its own prompt below this row (or waits for a key)
  const char* shows;  // a text the screen must show, so that the files are not mixed up
};

// After "welcome" the door's prompt goes to row 17; after "goodbye" to row 23; after "Menu" it
// waits for a key with the whole window (rows 1 to 23) left to the picture, less a row for the
// cursor.
const BundledScreen kScreens[] = {
    {"welcome.ans", true, 16, "Kettlecrest"},
    {"welcome.asc", false, 16, "Kettlecrest"},
    {"menu.ans", true, 22, "Main Menu"},
    {"menu.asc", false, 22, "Main Menu"},
    {"goodbye.ans", true, 22, "Thanks for calling Kettlecrest BBS"},
    {"goodbye.asc", false, 22, "Thanks for calling Kettlecrest BBS"},
};

void PrintTo(const BundledScreen& screen, std::ostream* os) {
  *os << screen.file;
}

std::string ReadBundled(const char* file) {
  std::ifstream in(std::string(WIREFOX_EXAMPLES) + "/" + file, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool AllowedRendition(int value) {
  return value == 0 || value == 1 || value == 5 || value == 7 || (value >= 30 && value <= 37) ||
         (value >= 40 && value <= 47);
}

// Every escape sequence is one the console interpreter (and any ANSI terminal) reads the same
// way: ESC [ row ; column H, ESC [ n C, ESC [ 2 J and ESC [ ... m with the renditions above.
::testing::AssertionResult OnlyKnownSequences(const std::string& bytes) {
  for (std::size_t at = bytes.find('\x1b'); at != std::string::npos;
       at = bytes.find('\x1b', at + 1)) {
    auto fail = [&](const char* why) {
      return ::testing::AssertionFailure()
             << why << " at byte " << at << ": " << ::testing::PrintToString(bytes.substr(at, 12));
    };
    std::size_t i = at + 1;
    if (i >= bytes.size() || bytes[i] != '[') return fail("ESC without [");
    std::vector<int> numbers;
    std::string number;
    for (++i; i < bytes.size() &&
              (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';');
         ++i) {
      if (bytes[i] == ';') {
        numbers.push_back(number.empty() ? -1 : std::stoi(number));
        number.clear();
      } else if (number.size() < 3) {
        number += bytes[i];
      } else {
        return fail("number too long");
      }
    }
    numbers.push_back(number.empty() ? -1 : std::stoi(number));
    if (i >= bytes.size()) return fail("unfinished sequence");
    switch (bytes[i]) {
      case 'H':
        if (numbers.size() != 2 || numbers[0] < 1 || numbers[0] > 23 || numbers[1] < 1 ||
            numbers[1] > 79)
          return fail("cursor position outside rows 1-23, columns 1-79");
        break;
      case 'C':
        if (numbers.size() != 1 || numbers[0] < 1 || numbers[0] > 78)
          return fail("cursor move without a count of 1 to 78");
        break;
      case 'J':
        if (numbers.size() != 1 || numbers[0] != 2) return fail("clear other than ESC [ 2 J");
        break;
      case 'm':
        for (const int value : numbers)
          if (!AllowedRendition(value)) return fail("rendition the console does not know");
        break;
      default:
        return fail("sequence the console does not know");
    }
  }
  return ::testing::AssertionSuccess();
}

class BundledScreens : public test::SimTest, public ::testing::WithParamInterface<BundledScreen> {};

TEST_P(BundledScreens, HoldOnlyBytesMeantForTheCaller) {
  const BundledScreen& screen = GetParam();
  const std::string bytes = ReadBundled(screen.file);
  ASSERT_FALSE(bytes.empty()) << screen.file << " is missing or empty";
  EXPECT_LT(bytes.size(), 8192u);
  EXPECT_EQ(bytes.find('\x1a'), std::string::npos) << "a ^Z would be shown as a glyph";
  EXPECT_EQ(bytes.find("SAUCE"), std::string::npos) << "a SAUCE record would be shown as text";
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "lone CR at byte " << i;
    } else if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "lone LF at byte " << i;
    }
  }
  if (screen.ansi) {
    EXPECT_EQ(bytes.substr(0, 8), "\x1b[0m\x1b[2J");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\x1b[0m") << "the caller's colours are left set";
    EXPECT_TRUE(OnlyKnownSequences(bytes));
  } else {
    EXPECT_EQ(bytes.front(), '\f') << "a plain screen clears the caller's screen first";
    EXPECT_EQ(bytes.find('\x1b'), std::string::npos) << "escape bytes in a plain screen";
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      EXPECT_TRUE(c >= 32 || c == '\r' || c == '\n') << "control byte " << int{c} << " at " << i;
    }
  }
}

// The screen drawn on the console: it clears what was there, stays within its rows without
// scrolling and never reaches column 80, where a caller's terminal would wrap the line.
TEST_P(BundledScreens, FitTheRowsLeftToThemAndSeventyNineColumns) {
  const BundledScreen& screen = GetParam();
  const std::string bytes = ReadBundled(screen.file);
  ASSERT_FALSE(bytes.empty()) << screen.file << " is missing or empty";
  pc::VideoMemory& video = sim.Video();
  for (std::size_t i = 0; i < pc::kPageBytes; i += 2)
    pc::StoreCell(video, i, '.', 0x01);  // left over from before, unless the screen clears it
  ResetConsole();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_FALSE(bytes[i] == '\n' && ConsoleState.CursorRow == ConsoleState.WindowBottom)
        << "the window scrolls at byte " << i;
    ConsolePutChar(static_cast<std::uint8_t>(bytes[i]));
  }
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(video.CharAt(row, 80), ' ') << "column 80 written on row " << row;
  for (int row = screen.lastRow + 1; row <= 23; ++row)
    EXPECT_EQ(sim.RowText(row), std::string(80, ' ')) << "row " << row;
  EXPECT_LE(ConsoleState.CursorRow, screen.lastRow + 1);
  if (screen.ansi) {
    EXPECT_EQ(ConsoleState.Attribute, 7) << "the caller's colours are left set";
  }

  std::string shown;
  int glyphs = 0;
  for (int row = 1; row <= screen.lastRow; ++row) {
    shown += sim.RowText(row) + "\n";
    for (int column = 1; column <= 80; ++column)
      glyphs += video.CharAt(row, column) != ' ' ? 1 : 0;
  }
  EXPECT_NE(shown.find(screen.shows), std::string::npos) << shown;
  EXPECT_GT(glyphs, 400) << "hardly a picture:\n" << shown;
}

INSTANTIATE_TEST_SUITE_P(Examples, BundledScreens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<BundledScreen>& info) {
                           std::string name = info.param.file;
                           name[name.find('.')] = '_';
                           return name;
                         });

}  // namespace
}  // namespace wirefox
