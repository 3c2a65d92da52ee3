/*
 * Tests the configuration reader. SplitConfigLine breaks a line into items at commas and line
 * ends, and quotes protect commas. LoadConfiguration reads ten items from the file into
 * CallerInfo, turning some of them into numbers. A failure arrives as a StartupFailure whose
 * what() text names the file, the line where known and the item, and the tests compare that text
 * exactly.
 */
#include <gtest/gtest.h>

#include "tests/support/sim_fixture.h"
#include "wirefox/main/config_file.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/startup_failure.h"

namespace wirefox {
namespace {

// Splits the line as line number 1 with a limit of `wanted` items, then keeps only each item's
// text so cases can compare plain string vectors; the default of 10 is more than any case here
// produces.
std::vector<std::string> Items(std::string_view line, std::size_t wanted = 10) {
  std::vector<ConfigItemText> items;
  SplitConfigLine(line, 1, items, wanted);
  std::vector<std::string> texts;
  for (const ConfigItemText& item : items)
    texts.push_back(item.text);
  return texts;
}

using V = std::vector<std::string>;

TEST(ConfigItems, SplitAtCommasAndLineEnds) {
  struct Case {
    std::string line;
    V items;
  };
  // Per these cases, a quote left open runs to the end of the line, an empty line or a trailing
  // comma still yields an empty item, and backslashes are ordinary characters, so DOS paths pass
  // through unchanged.
  const Case cases[] = {
      {"John", {"John"}},
      {"", {""}},               // an empty line is an empty item
      {"   Doe", {"Doe"}},      // leading blanks are skipped
      {"\t Doe  ", {"Doe  "}},  // trailing blanks stay
      {"a,b,c", {"a", "b", "c"}},
      {"a, b ,c", {"a", "b ", "c"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"\"Smith, Jr.\"", {"Smith, Jr."}},   // quotes protect commas
      {"  \"x,y\" junk, z", {"x,y", "z"}},  // text after the closing quote is dropped
      {"\"open, to the end", {"open, to the end"}},
      {"\"\"", {""}},
      {"C:\\BBS\\DOOR.SYS", {"C:\\BBS\\DOOR.SYS"}},
  };
  // Streaming the line into the failure names the case that broke among the thirteen.
  for (const Case& c : cases)
    EXPECT_EQ(Items(c.line), c.items) << c.line;
}

// With a limit of 2 the split stops after "a" and "b", and "c,d" is not returned at all.
TEST(ConfigItems, StopAtTheWantedCount) {
  EXPECT_EQ(Items("a,b,c,d", 2), (V{"a", "b"}));
}

using Configuration = test::SimTest;

// Items are counted across lines and commas, so "Lovelace,unused" supplies items 2 and 3 and the
// next line's "unused" is item 4; the two lines after the tenth item are not read.
TEST_F(Configuration, ReadsTenItemsAndTheirNumbers) {
  dir.Write("WIREFOX.CFG",
            test::CrlfLines({"Ada", "Lovelace,unused", "unused", "2.5", "\"spare, item\"",
                             "  YES  ", "/bbs/door.sys", "3.5", "&H3", "ignored", "ignored too"}));
  LoadConfiguration("WIREFOX.CFG");
  EXPECT_EQ(CallerInfo.SysopFirstName, "Ada");
  EXPECT_EQ(CallerInfo.SysopLastName, "Lovelace");
  // ConfigItem is indexed by item number from 1, so [6] is the quoted sixth item with its comma
  // kept, and [7] shows leading blanks dropped and trailing ones kept.
  EXPECT_EQ(CallerInfo.ConfigItem[3], "unused");
  EXPECT_EQ(CallerInfo.ConfigItem[4], "unused");
  EXPECT_EQ(CallerInfo.ConfigItem[6], "spare, item");
  EXPECT_EQ(CallerInfo.ConfigItem[7], "YES  ");
  EXPECT_EQ(CallerInfo.ConfigItem[8], "/bbs/door.sys");
  // Item 5 "2.5" gives 2 and item 9 "3.5" gives 4, so a half rounds to the even neighbour; item 10
  // "&H3" is read as hexadecimal 3.
  EXPECT_EQ(CallerInfo.IrqNumber, 2);
  EXPECT_EQ(CallerInfo.PortRequest, 4);
  EXPECT_EQ(CallerInfo.HandshakeMode, 3);
}

// Each case expects LoadConfiguration to throw a StartupFailure with exactly the given text;
// reaching ADD_FAILURE means it returned normally. The file is written in lower case but asked for
// in upper case, and every case but the first still finds it.
TEST_F(Configuration, StopsWithAClearMessage) {
  struct Case {
    std::string content;  // nothing written when empty
    std::string message;
  };
  const Case cases[] = {
      {"", "WIREFOX.CFG: File not found"},
      {"a\nb\nc\n",
       "WIREFOX.CFG: Input past end of file: the configuration has 3 items; item 4 "
       "of 10 is missing"},
      {"a\nb\nc\nd\n99999\nf\ng\nLOCAL\n0\n0\n",
       "WIREFOX.CFG: line 5: Overflow: item 5 (\"99999\") does not fit in a 16-bit number"},
      // What is quoted from the file cannot act on the sysop's terminal.
      {"a,b,c,d,e,f,g,LOCAL,0,99999\x1b[2J\n",
       "WIREFOX.CFG: line 1: Overflow: item 10 (\"99999\\x1B[2J\") does not fit in a 16-bit "
       "number"},
  };
  for (const Case& c : cases) {
    // Removing the file first makes each case start without one, so the empty case sees no file
    // rather than the previous case's.
    const std::string file = dir.Path() + "/wirefox.cfg";
    std::remove(file.c_str());
    if (!c.content.empty()) dir.Write("wirefox.cfg", c.content);
    try {
      LoadConfiguration("WIREFOX.CFG");
      ADD_FAILURE() << "no failure for: " << c.content;
    } catch (const StartupFailure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace wirefox
