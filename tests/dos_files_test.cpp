#include <gtest/gtest.h>

#include "tests/support/sim_fixture.h"
#include "wirefox/pc/dos_files.h"

namespace wirefox {
namespace {

using DosNames = test::SimTest;

TEST_F(DosNames, ResolveComponentByComponentWithoutRegardToCase) {
  const std::string doorSys = dir.Write("srv/bbs/node1/door.sys", "x");
  const std::string mixed = dir.Write("Screens/Welcome.Ans", "x");
  struct Case {
    std::string name;
    std::string found;  // "" for not found
  };
  const Case cases[] = {
      {dir.Path() + "/SRV/BBS/NODE1/DOOR.SYS", doorSys},  // the upper-cased absolute path
      {dir.Path() + "/srv/bbs/node1/door.sys", doorSys},  // exactly as on disk
      {"SRV\\BBS\\NODE1\\DOOR.SYS", doorSys},             // backslashes, relative
      {"srv/BBS\\node1/Door.Sys", doorSys},               // mixed separators and case
      {"srv//bbs/./node1/door.sys", doorSys},             // empty and "." components
      {"SCREENS/WELCOME.ANS", mixed},
      {"screens/welcome.ans", mixed},
      {"C:\\SRV\\BBS\\NODE1\\DOOR.SYS", ""},  // a drive prefix means nothing here
      {"c:srv/bbs/node1/door.sys", ""},
      {"srv/bbs/node1/door.sys/", ""},  // a trailing separator names a directory
      {"srv/bbs/node1", ""},            // a directory is not a file
      {"srv/bbs/node2/door.sys", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::ResolveFile(c.name), c.found) << c.name;
    EXPECT_EQ(FEXIST(c.name), c.found.empty() ? 0 : 1) << c.name;
  }
}

TEST_F(DosNames, AnExactNameWinsOverOtherCaseVariants) {
  const std::string upper = dir.Write("GOODBYE.ANS", "upper");
  const std::string lower = dir.Write("goodbye.ans", "lower");
  EXPECT_EQ(pc::ResolveFile("GOODBYE.ANS"), upper);
  EXPECT_EQ(pc::ResolveFile("goodbye.ans"), lower);
  EXPECT_EQ(FEXIST("GOODBYE.ANS"), 1);
  // Written in neither case, the name matches both files: no single file is named.
  EXPECT_EQ(FEXIST("Goodbye.Ans"), 0);
  EXPECT_EQ(pc::ResolveFile("Goodbye.Ans"), upper);  // opening takes the first in byte order
}

TEST_F(DosNames, FexistCountsWildcardMatches) {
  dir.Write("bbs/DORINFO1.DEF", "x");
  dir.Write("bbs/sfdoors.dat", "x");
  dir.Write("bbs/sfmain.dat", "x");
  dir.Write("bbs/README", "x");
  dir.MakeDir("bbs/NODE.DIR");
  struct Case {
    const char* name;
    int exists;
  };
  const Case cases[] = {
      {"BBS/DORINFO?.DEF", 1},
      {"BBS/DORINFO*.*", 1},
      {"BBS/SFDOORS.*", 1},
      {"BBS/SF*.DAT", 0},  // two matches count as none
      {"BBS/*.DIR", 0},    // directories are not files
      {"BBS/READ*.*", 1},  // "*.*" also takes names without a dot
      {"BBS/*", 0},
      {"BBS/X*", 0},
      {"B?S/README", 0},  // wildcards only in the last component
  };
  for (const Case& c : cases)
    EXPECT_EQ(FEXIST(c.name), c.exists) << c.name;
  EXPECT_EQ(pc::ResolveFile("BBS/DORINFO?.DEF"), dir.Path() + "/bbs/DORINFO1.DEF");
  EXPECT_EQ(pc::ResolveFile("BBS/SF*.DAT"), "");  // several matches open nothing
}

TEST(DosWildcards, MatchLikeDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "DOOR.SYS", true},
      {"*.*", "README", true},
      {"*.ANS", "welcome.ans", true},
      {"*.ANS", "welcome.asc", false},
      {"W?LCOME.*", "Welcome", true},
      {"??", "abc", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*", "", true},
      {"", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST_F(DosNames, ReadsLinesWithEitherLineEnd) {
  // CR LF, lone LF, a CR inside a line, a NUL byte, and a last line without a line end.
  static constexpr char kText[] = "one\r\ntwo\nthr\ree\r\n\r\nn\0l\r\nlast";
  dir.Write("mixed.txt", std::string(kText, sizeof kText - 1));
  pc::InputFile file;
  ASSERT_TRUE(file.Open("MIXED.TXT"));
  std::string line;
  std::vector<std::string> lines;
  while (file.ReadLine(line))
    lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "thr\ree", "", std::string("n\0l", 3),
                                             "last"}));
  EXPECT_TRUE(file.AtEnd());
}

TEST_F(DosNames, KeepsAtMostTheLineLimitOfAVeryLongLine) {
  dir.Write("long.txt", std::string(100000, 'x') + "\nnext\n");
  pc::InputFile file;
  ASSERT_TRUE(file.Open("long.txt"));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line.size(), pc::InputFile::kDefaultLineKeep);
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "next");  // the rest of the long line was read and dropped
  EXPECT_FALSE(file.ReadLine(line));
}

TEST_F(DosNames, ReadsRawBytes) {
  dir.Write("raw.bin", std::string("\r\n\0\x1a\xff", 5));
  pc::InputFile file;
  ASSERT_TRUE(file.Open("RAW.BIN"));
  char buffer[12];
  ASSERT_EQ(file.Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), std::string("\r\n\0\x1a\xff", 5));
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

TEST_F(DosNames, OpeningAMissingFileSaysSo) {
  pc::InputFile file;
  EXPECT_FALSE(file.Open("NOWHERE.TXT"));
  EXPECT_EQ(file.Error(), "File not found");
  EXPECT_FALSE(file.IsOpen());
}

}  // namespace
}  // namespace wirefox
