#include <gtest/gtest.h>

#include "main/door_state.h"
#include "main/program.h"
#include "main/startup.h"
#include "main/startup_failure.h"
#include "pc/ascii.h"
#include "pc/program_exit.h"
#include "tests/support/sim_fixture.h"

namespace wirefox {
namespace {

using StartUpTest = test::SimTest;

std::string Config(std::string_view dropPath) {
  return test::CrlfLines({"Ada", "Lovelace", "", "", "0", "", "NO", dropPath, "0", "0"});
}

TEST_F(StartUpTest, CommandTailIsTheUpperCasedConfigurationPath) {
  dir.Write("cfg/Node1.Cfg", Config("local"));
  StartUp("cfg/node1.cfg");
  EXPECT_EQ(CallerInfo.ConfigPath, "CFG/NODE1.CFG");
  EXPECT_EQ(CallerInfo.DropPath, "LOCAL");
}

TEST_F(StartUpTest, LocalModeHasFixedCallerData) {
  dir.Write("wirefox.cfg", Config("Local"));
  StartUp("wirefox.cfg");
  EXPECT_EQ(CallerInfo.DropKind, kDropLocal);
  EXPECT_EQ(CallerInfo.CallerName, "SysOp");
  EXPECT_EQ(CallerInfo.CallerLocation, "Nowhere");
  EXPECT_EQ(CallerInfo.CallerSpeed, "0 BAUD,N,8,1");
  EXPECT_EQ(CallerInfo.ComPortText, "0");
  EXPECT_EQ(CallerInfo.GraphicsText, "2");
  EXPECT_EQ(CallerInfo.MinutesText, "180");
}

TEST_F(StartUpTest, AConfigurationNamedLocalRunsLocallyWhateverItsDropPath) {
  dir.Write("local", Config("/no/such/DOOR.SYS"));
  StartUp("LOCAL");
  EXPECT_EQ(CallerInfo.DropKind, kDropLocal);
  EXPECT_EQ(CallerInfo.ConfigItem[8], "LOCAL");
}

TEST_F(StartUpTest, ACommandTailLocalNeedsAFileOfThatName) {
  EXPECT_EQ(RunProgram("LOCAL"), pc::kExitBadSetup);
  EXPECT_EQ(sim.Errors(), "wirefox: LOCAL: File not found\n");
}

TEST_F(StartUpTest, AMissingOrUnknownDropFileEndsWithTheErrorLineAndExitCodeOne) {
  dir.Write("node1/notes.txt", "a drop file of no known kind\r\n");
  struct Case {
    std::string dropPath;
    std::string shown;
  };
  const Case cases[] = {
      {dir.Path() + "/node1/door.sys", dir.Path() + "/NODE1/DOOR.SYS"},  // missing
      {"node1/notes.txt", "NODE1/NOTES.TXT"},                            // no known kind
      {"c:\\bbs\\door.sys", "C:\\BBS\\DOOR.SYS"},                        // a DOS drive
  };
  for (const Case& c : cases) {
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    dir.Write("wirefox.cfg", Config(c.dropPath));
    // The door did not run: the BBS is told so.
    EXPECT_EQ(RunProgram("wirefox.cfg"), pc::kExitBadSetup);
    // The upper-cased path goes into the message, which reaches the sysop alone.
    EXPECT_EQ(fresh.Errors(), "\nERROR: " + pc::AsciiUpperCased(c.shown) +
                                  " not found or BBS type not recognized\n");
    EXPECT_EQ(fresh.Sent(), "");
    EXPECT_EQ(fresh.LineOpenCount(), 0);
  }
}

TEST_F(StartUpTest, AnUnusableFileStopsWithItsNameAndExitCodeOne) {
  dir.Write("wirefox.cfg", Config("door.sys"));
  dir.Write("door.sys", test::CrlfLines({"COM1:", "2400"}));
  EXPECT_EQ(RunProgram("wirefox.cfg"), pc::kExitBadSetup);
  EXPECT_EQ(sim.Errors(),
            "wirefox: DOOR.SYS: Input past end of file: a DOOR.SYS drop file needs 20 lines, "
            "this one ends after line 2\n");
}

// A local call (nobody at the keyboard: the idle caller is hung up on) reports nothing and sends
// nothing down a line.
TEST_F(StartUpTest, ALocalCallEndsCleanlyWithoutALine) {
  dir.Write("wirefox.cfg", Config("LOCAL"));
  EXPECT_EQ(RunProgram("wirefox.cfg"), 0);
  EXPECT_EQ(sim.Errors(), "");
  EXPECT_EQ(sim.Sent(), "");
}

}  // namespace
}  // namespace wirefox
