// The wall door's calls, whole, in virtual time: one node, bad input, and a second node holding
// the wall.
#include "wall_door.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "door_test.h"
#include "wirefox/door/door_log.h"
#include "wirefox/pc/file_lock.h"

namespace {

using namespace wirefox;

TEST(WallEntries, ControlBytesNeverReachTheFileAndHandWrittenLinesStillRead) {
  EXPECT_EQ(wall::EntryLine({"Jane\tDoe", "one\rtwo\nthree\x1b[2J\x7f"}),
            "JaneDoe\tonetwothree[2J\n");
  struct Case {
    const char* line;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"Jane Doe\thello", "Jane Doe", "hello"},
      {"a line without a name", "", "a line without a name"},
      {"Bob\tsays\tthis", "Bob", "saysthis"},  // the first tab parts name and line
      {"Eve\x07\tbell\x07", "Eve", "bell"},
      {"\t", "", ""},
  };
  for (const Case& c : cases) {
    const wall::Entry entry = wall::ParseEntry(c.line);
    EXPECT_EQ(entry.name, c.name) << c.line;
    EXPECT_EQ(entry.text, c.text) << c.line;
  }
}

class WallDoor : public example::DoorTest {
 protected:
  WallDoor() {
    example::WriteConfig(dir, "WALL.CFG", "DOOR.SYS");
    example::WriteDoorSys(dir);
  }
  // The caller types `keys` once the question has been sent.
  void AnswerWith(std::string keys) {
    sim.WhenSent(std::string(wall::kQuestion), [keys](pc::SimPlatform& s) {
      s.After(5, [keys](pc::SimPlatform& t) { t.CallerSends(keys); });
    });
  }
  std::size_t Where(std::string_view text, std::size_t from = 0) const {
    return sim.Sent().find(text, from);
  }
  static std::string Entries(int first, int last) {
    std::string lines;
    for (int n = first; n <= last; ++n)
      lines += "Caller " + std::to_string(n) + "\tline " + std::to_string(n) + "\n";
    return lines;
  }
};

TEST_F(WallDoor, ShowsTheNewestLinesTakesTheCallersAndShowsTheWallAgain) {
  dir.Write("wall.txt", Entries(1, 12));  // any letter case finds it
  AnswerWith("Hello, wall!\r");
  EXPECT_EQ(wall::RunWallDoor({"WALL.CFG"}), 0);

  EXPECT_EQ(dir.Read("wall.txt"), Entries(1, 12) + "Jane Doe\tHello, wall!\n");
  const std::size_t question = Where(wall::kQuestion);
  ASSERT_NE(question, std::string::npos);
  // Before the question: lines 3 to 12, the newest ten, oldest first.
  EXPECT_EQ(Where("Caller 2: "), std::string::npos);
  EXPECT_LT(Where("Caller 3: "), Where("Caller 12: "));
  EXPECT_LT(Where("Caller 12: "), question);
  // After it: lines 4 to 12 and the caller's own, last.
  EXPECT_EQ(Where("Caller 3: ", question), std::string::npos);
  const std::size_t again = Where("Caller 4: ", question);
  ASSERT_NE(again, std::string::npos);
  EXPECT_LT(again, Where("Jane Doe: ", again));
  EXPECT_NE(Where("Hello, wall!\r\n", again), std::string::npos);

  EXPECT_EQ(DoorLog.leaveReason, "wall: line written");
  EXPECT_FALSE(sim.LineOpen());
  EXPECT_EQ(sim.LineCloseCount(), 1);
}

TEST_F(WallDoor, AMissingWallIsCreatedAndTheLineIsCutAtTheFieldWithoutControlBytes) {
  // Bell and tab are ordinary keys to the editor and take room in the field; the rest of a line
  // longer than the field is ignored as it is typed.
  AnswerWith(
      "A\x07"
      "B\tC" +
      std::string(70, 'x') + "\r");
  EXPECT_EQ(wall::RunWallDoor({"WALL.CFG"}), 0);
  EXPECT_TRUE(SentContains("(nothing yet: be the first)"));
  const std::string kept = "ABC" + std::string(wall::kLineWidth - 5, 'x');
  EXPECT_EQ(dir.Read("WALL.TXT"), "Jane Doe\t" + kept + "\n");
  EXPECT_NE(Where(kept + "\r\n", Where("Jane Doe: ")), std::string::npos) << "shown on the wall";
}

TEST_F(WallDoor, AnEmptyLineWritesNothing) {
  dir.Write("WALL.TXT", Entries(1, 1));
  AnswerWith("\x01\x02\r");  // control bytes only: nothing is left of them
  EXPECT_EQ(wall::RunWallDoor({"WALL.CFG"}), 0);
  EXPECT_EQ(dir.Read("WALL.TXT"), Entries(1, 1));
  EXPECT_EQ(DoorLog.leaveReason, "wall: nothing written");
}

TEST_F(WallDoor, AWallThatCannotBeOpenedIsReportedWithItsPathAndTheDoorLeavesCleanly) {
  std::filesystem::create_directory(dir.Path() + "/WALL.TXT");
  EXPECT_EQ(wall::RunWallDoor({"WALL.CFG"}), 0);
  EXPECT_NE(sim.Errors().find("wall_door: " + dir.Path() + "/WALL.TXT: Is a directory"),
            std::string::npos)
      << sim.Errors();
  EXPECT_TRUE(SentContains("The wall is out of order today"));
  EXPECT_FALSE(SentContains(wall::kQuestion));
  EXPECT_EQ(DoorLog.leaveReason, "wall: file unusable");
  EXPECT_FALSE(sim.LineOpen());
  EXPECT_EQ(sim.LineCloseCount(), 1);
}

TEST_F(WallDoor, TheSysopsLeaveKeyWorksAtTheQuestion) {
  sim.SetEnvironment("DOOR_CONSOLE", "/dev/pts/7");  // the sysop watches on a terminal of their own
  dir.Write("WALL.TXT", Entries(1, 2));
  sim.WhenSent(std::string(wall::kQuestion), [](pc::SimPlatform& s) {
    s.After(20, [](pc::SimPlatform& t) { t.PressKey(pc::KeyStroke{0, 0x2D, true}); });  // Alt-X
  });
  EXPECT_EQ(wall::RunWallDoor({"WALL.CFG"}), 0);
  EXPECT_EQ(DoorLog.leaveReason, "sysop: back to the BBS");
  EXPECT_EQ(dir.Read("WALL.TXT"), Entries(1, 2));
  EXPECT_FALSE(sim.LineOpen());
}

// Another node holds the wall when this one wants to write: it takes the lock as the question is
// asked (and adds a line of its own), and what happens to it next decides how the door goes on.
struct OtherNode {
  const char* name;
  std::uint64_t releaseAfter;  // ticks after the question; 0: never
  bool carrierDrops;           // the caller hangs up while the door waits for the wall
  const char* leaveReason;
  std::string wall;  // the file afterwards
};

void PrintTo(const OtherNode& c, std::ostream* out) {
  *out << c.name;
}

const OtherNode kOtherNodes[] = {
    {"ReleasesTheWall", 100, false, "wall: line written", "Node Two\tfirst\nJane Doe\tsecond\n"},
    {"KeepsItBeyondThePatience", 0, false, "wall: busy", "Node Two\tfirst\n"},
    {"KeepsItWhileTheCallerHangsUp", 0, true, "lost carrier", "Node Two\tfirst\n"},
};

class WallDoorTwoNodes : public WallDoor, public ::testing::WithParamInterface<OtherNode> {};

TEST_P(WallDoorTwoNodes, TheDoorWaitsForTheOtherNodeAndNeverMixesLines) {
  const OtherNode& c = GetParam();
  auto other = std::make_shared<pc::LockedFile>();
  std::uint64_t asked = 0;
  sim.WhenSent(std::string(wall::kQuestion), [&, other](pc::SimPlatform& s) {
    asked = s.Elapsed();
    ASSERT_EQ(other->TryOpen("WALL.TXT", false), pc::LockResult::kLocked);
    ASSERT_TRUE(other->Append("Node Two\tfirst\n"));
    s.After(5, [](pc::SimPlatform& t) { t.CallerSends("second\r"); });
    if (c.carrierDrops) s.After(60, [](pc::SimPlatform& t) { t.SetCarrier(false); });
    if (c.releaseAfter != 0) s.After(c.releaseAfter, [other](pc::SimPlatform&) { other->Close(); });
  });
  EXPECT_EQ(wall::RunWallDoor({"WALL.CFG"}), 0);
  EXPECT_EQ(DoorLog.leaveReason, c.leaveReason);
  EXPECT_EQ(dir.Read("WALL.TXT"), c.wall);
  if (c.releaseAfter != 0) {
    EXPECT_GE(sim.Elapsed(), asked + c.releaseAfter) << "written only once the wall was free";
    EXPECT_LT(sim.Elapsed(), asked + c.releaseAfter + 50);
    EXPECT_NE(Where("Node Two: "), std::string::npos);
  } else if (!c.carrierDrops) {
    EXPECT_TRUE(SentContains("The wall is busy on another node."));
    EXPECT_GE(sim.Elapsed(), asked + wall::kLockPatienceTicks);
  } else {
    EXPECT_LT(sim.Elapsed(), asked + 60 + 40) << "the carrier watch ran while the door waited";
  }
  EXPECT_FALSE(sim.LineOpen());
}

INSTANTIATE_TEST_SUITE_P(WhileTheCallerWrites, WallDoorTwoNodes, ::testing::ValuesIn(kOtherNodes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
