// The message-of-the-day door's calls, whole, in virtual time.
#include "motd_door.h"

#include <gtest/gtest.h>

#include <string>

#include "door_test.h"
#include "wirefox/door/door_log.h"
#include "wirefox/pc/program_exit.h"

namespace {

using namespace wirefox;

// Each case starts from DoorTest's fresh scratch directory and simulated platform, and these files
// are written there before the door runs.
class MotdDoor : public example::DoorTest {
 protected:
  void SetUp() override {
    example::WriteDoorSys(dir);
    dir.Write("MOTD.TXT", "Welcome, all.\r\nThe file areas are open.\r\n");
    // NEWS.TXT differs from the default MOTD.TXT, so each case can tell which file was shown.
    dir.Write("NEWS.TXT", "[the news]\r\n");
  }
  // The caller presses a key once the door asks for one.
  void PressesAKey() {
    // The key comes 3 ticks after the prompt is sent, so it reaches a door that is already
    // waiting.
    sim.WhenSent("Press any key to return to the BBS.", [](pc::SimPlatform& s) {
      s.After(3, [](pc::SimPlatform& t) { t.CallerSends(" "); });
    });
  }
};

TEST_F(MotdDoor, RunsWithNoConfigurationFileOnTheDropFileAlone) {
  PressesAKey();
  // No keyword file is given: the drop file alone starts the door, and MOTD.TXT is shown by
  // default.
  EXPECT_EQ(motd::RunMotdDoor({"--drop-file", "DOOR.SYS"}), 0);
  EXPECT_TRUE(SentContains("Welcome, all.\r\nThe file areas are open."));
  EXPECT_EQ(DoorLog.leaveReason, "motd: shown");
  EXPECT_EQ(sim.LineCloseCount(), 1);
}

TEST_F(MotdDoor, ItsOwnOptionAndKeyNameTheFileAndTheCommandLineWins) {
  // The cases use the long option, the short option joined to a lowercase name, the keyword file,
  // and a command line that overrides the file's key.
  struct Case {
    std::vector<std::string> arguments;
    std::string config;  // the keyword file MOTD.CFG, "" for none
    const char* shown;
  } cases[] = {
      {{"-d", "DOOR.SYS", "--motd", "NEWS.TXT"}, "", "[the news]"},
      {{"-d", "DOOR.SYS", "-mnews.txt"}, "", "[the news]"},
      {{"MOTD.CFG"}, "drop_file = DOOR.SYS\nmotd = news.txt\n", "[the news]"},
      {{"--motd", "MOTD.TXT", "MOTD.CFG"}, "drop_file = DOOR.SYS\nmotd = NEWS.TXT\n", "Welcome"},
  };
  for (const Case& c : cases) {
    // Each case gets a simulated platform of its own, installed only for this iteration, over the
    // shared directory.
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    // A MOTD.CFG written here stays for later cases, but only cases that name it read it.
    if (!c.config.empty()) dir.Write("MOTD.CFG", c.config);
    fresh.WhenSent("Press any key", [](pc::SimPlatform& s) { s.CallerSends(" "); });
    // The last argument labels a failing case.
    EXPECT_EQ(motd::RunMotdDoor(c.arguments), 0) << c.arguments.back();
    EXPECT_NE(fresh.Sent().find(c.shown), std::string::npos) << c.arguments.back();
  }
}

TEST_F(MotdDoor, NoWaitGoesBackAtTheEndOfTheText) {
  EXPECT_EQ(motd::RunMotdDoor({"-d", "DOOR.SYS", "--no-wait"}), 0);
  EXPECT_FALSE(SentContains("Press any key"));
  EXPECT_EQ(DoorLog.leaveReason, "motd: shown");
}

TEST_F(MotdDoor, AMissingTextIsToldToTheSysopByNameAndTheCallerGoesBack) {
  EXPECT_EQ(motd::RunMotdDoor({"-d", "DOOR.SYS", "-m", "gone.txt"}), 0);
  // The sysop sees the file name as the caller gave it, after the program's name.
  EXPECT_EQ(sim.Errors(), "motd_door: gone.txt: File not found\n");
  EXPECT_TRUE(SentContains("There is no message today."));
  EXPECT_EQ(DoorLog.leaveReason, "motd: no message");
}

TEST_F(MotdDoor, HelpListsItsOwnOptionsAndABadOneGivesTheUsage) {
  std::string out;
  EXPECT_EQ(motd::RunMotdDoor({"--help"}, &out), 0);
  EXPECT_NE(out.find("  -m, --motd FILE      the text file shown (default MOTD.TXT)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  --no-wait"), std::string::npos) << out;
  EXPECT_NE(out.find("  -d, --drop-file PATH"), std::string::npos) << out;
  EXPECT_EQ(motd::RunMotdDoor({"-d", "DOOR.SYS", "--no-wait=yes"}), pc::kExitUsage);
  // rfind at 0 checks that the errors begin with the complaint, followed by the usage line.
  EXPECT_EQ(sim.Errors().rfind("motd_door: option '--no-wait' takes no value\nusage: motd_door", 0),
            0u)
      << sim.Errors();
}

}  // namespace
