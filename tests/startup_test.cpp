#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/door_files.h"
#include "tests/support/sim_fixture.h"
#include "wirefox/door/door_log.h"
#include "wirefox/main/command_line.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/program.h"
#include "wirefox/main/startup.h"
#include "wirefox/main/startup_failure.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/program_exit.h"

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

// With the drop file (or a local run) on the command line no configuration file is read: its
// items keep built-in values, the line being the connection the BBS hands over.
TEST_F(StartUpTest, WithoutAConfigurationTheItemsAreBuiltIn) {
  test::WriteDoorSys(dir, "COM1:");
  ProgramOptions options;
  options.dropFile = "door.sys";
  StartUp(options);
  EXPECT_EQ(CallerInfo.DropKind, kDropDoorSys);
  EXPECT_EQ(CallerInfo.ConfigPath, "");
  EXPECT_EQ(CallerInfo.SysopFirstName + " " + CallerInfo.SysopLastName, "The Sysop");
  EXPECT_EQ(CallerInfo.PortRequest, 0);
  EXPECT_EQ(CallerInfo.HandshakeMode, 0);
  EXPECT_EQ(CallerInfo.ConfigItem[7], "NO");
  EXPECT_FALSE(CallerInfo.LocalRun);
  EXPECT_EQ(sim.Errors(), "");
}

// Only the sysop makes a run local: LOCAL, or --local (with a drop file, its caller is used). A
// drop file's port 0 alone does not.
TEST_F(StartUpTest, ALocalRunIsTheSysopsChoice) {
  struct Case {
    const char* what;
    const char* config;  // item 8; nullptr: no configuration file
    std::optional<std::string> dropFile;
    bool local;
    const char* port;  // DOOR.SYS line 1
    bool localRun;
    const char* caller;
  };
  const Case cases[] = {
      {"LOCAL in the configuration", "LOCAL", std::nullopt, false, "COM1:", true, "SysOp"},
      {"--drop-file LOCAL", nullptr, "local", false, "COM1:", true, "SysOp"},
      {"--local alone", nullptr, std::nullopt, true, "COM1:", true, "SysOp"},
      {"--local with a drop file", nullptr, "DOOR.SYS", true, "COM1:", true, "JOHN O'NEIL-SMITH"},
      {"a drop file's COM0:", nullptr, "DOOR.SYS", false, "COM0:", false, "JOHN O'NEIL-SMITH"},
      {"a configuration naming a COM0: drop file", "DOOR.SYS", std::nullopt, false, "COM0:", false,
       "JOHN O'NEIL-SMITH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallerInfo = CallerInfoRecord{};
    test::WriteDoorSys(dir, c.port);
    ProgramOptions options;
    if (c.config != nullptr) {
      dir.Write("wirefox.cfg", Config(c.config));
      options.commandTail = "wirefox.cfg";
    }
    options.dropFile = c.dropFile;
    options.local = c.local;
    StartUp(options);
    EXPECT_EQ(CallerInfo.LocalRun, c.localRun);
    EXPECT_EQ(CallerInfo.CallerName, c.caller);
  }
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
      {dir.Path() + "/node1/door.sys", dir.Path() + "/node1/door.sys"},  // missing
      {"node1/notes.txt", "node1/notes.txt"},                            // no known kind
      {"c:\\bbs\\door.sys", "c:\\bbs\\door.sys"},                        // a DOS drive
  };
  for (const Case& c : cases) {
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    dir.Write("wirefox.cfg", Config(c.dropPath));
    // The door did not run: the BBS is told so.
    EXPECT_EQ(RunProgram("wirefox.cfg"), pc::kExitBadSetup);
    // The path as the sysop wrote it goes into the message, which reaches the sysop alone: it
    // can be copied and used (the lookup itself pays no heed to letter case).
    EXPECT_EQ(fresh.Errors(), "\nERROR: " + c.shown +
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
            "wirefox: door.sys: Input past end of file: a DOOR.SYS drop file needs 20 lines, "
            "this one ends after line 2\n");
}

// A port that is no number ("COMX:") would run the door as a local call on the caller's
// connection, with no console and deaf to the hang-up: start-up stops instead, before the line.
TEST_F(StartUpTest, APortThatIsNotANumberStopsBeforeTheLineWithExitCodeOne) {
  dir.Write("wirefox.cfg", Config("door.sys"));
  test::WriteDoorSys(dir, "COMX:");
  EXPECT_EQ(RunProgram("wirefox.cfg"), pc::kExitBadSetup);
  EXPECT_EQ(sim.Errors(),
            "wirefox: door.sys: line 1: the port \"COMX:\" is not a port number: its 4th "
            "character must be a digit (COM1: for port 1, COM0: for a local call)\n");
  EXPECT_EQ(sim.Sent(), "");
  EXPECT_EQ(sim.LineOpenCount(), 0);
}

// Whatever bytes a configuration names, the messages about it show them escaped; a path of
// printable characters (backslashes included) is shown as it is.
TEST_F(StartUpTest, ControlBytesInPathsAreEscapedInTheMessages) {
  struct Case {
    std::string dropPath;
    std::string shown;
  };
  const Case cases[] = {
      {"DOOR\x1b[2J.SYS", "DOOR\\x1B[2J.SYS"},
      {"C:\\BBS\\\x07"
       "DOOR.SYS",
       "C:\\x5CBBS\\x5C\\x07DOOR.SYS"},
      {"C:\\BBS\\DOOR.SYS", "C:\\BBS\\DOOR.SYS"},
      {"\xE9T\xE9.SYS", "\\xE9T\\xE9.SYS"},
  };
  for (const Case& c : cases) {
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    dir.Write("wirefox.cfg", Config(c.dropPath));
    EXPECT_EQ(RunProgram("wirefox.cfg"), pc::kExitBadSetup);
    EXPECT_EQ(fresh.Errors(), "\nERROR: " + c.shown + " not found or BBS type not recognized\n")
        << pc::PrintableAscii(c.dropPath);
  }
  // The configuration's own path comes from the command line.
  EXPECT_EQ(RunProgram("NO\x1b]0;X\x07.CFG"), pc::kExitBadSetup);
  EXPECT_EQ(sim.Errors(), "wirefox: NO\\x1B]0;X\\x07.CFG: File not found\n");
}

// A drop file that leaves the caller no minutes: the call ends at once as the time limit (exit
// code 0, the caller told the time is up), and the sysop hears why on standard error and in the
// log.
TEST_F(StartUpTest, NoMinutesLeftEndsTheCallAtOnceAndTellsTheSysop) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
    std::string message;
  };
  auto doorSys = [](std::string minutes) {
    return std::vector<std::string>{"COM1:", "38400", "8",        "1", "38400", "Y", "Y",
                                    "Y",     "Y",     "JOHN",     "x", "x",     "x", "",
                                    "30",    "12",    "12-12-26", "0", minutes, "GR"};
  };
  std::vector<std::string> chain(32, "x");
  chain[13] = "1";   // line 14: graphics
  chain[15] = "59";  // line 16: the seconds left
  chain[20] = "1";   // line 21: the port
  const Case cases[] = {
      {"DOOR.SYS", doorSys("abc"),
       "wirefox: DOOR.SYS: line 19: no minutes left (\"abc\"); the call ends at once\n"},
      {"DOOR.SYS", doorSys("0"),
       "wirefox: DOOR.SYS: line 19: no minutes left (\"0\"); the call ends at once\n"},
      {"DOOR.SYS", doorSys(""),
       "wirefox: DOOR.SYS: line 19: no minutes left (\"\"); the call ends at once\n"},
      {"DOOR.SYS", doorSys("-30"),
       "wirefox: DOOR.SYS: line 19: no minutes left (\"-30\"); the call ends at once\n"},
      {"CHAIN.TXT", chain,
       "wirefox: CHAIN.TXT: line 16 (the seconds left): no minutes left (\"59\"); the call ends "
       "at once\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    CallerInfo = CallerInfoRecord{};
    DoorSession = DoorSessionRecord{};
    DoorLog.leaveReason.clear();
    dir.Write("wirefox.log", "");
    dir.Write("wirefox.cfg", Config(c.file));
    std::string text;
    for (const std::string& line : c.lines)
      text += line + "\r\n";
    dir.Write(c.file, text);
    std::string out;
    const std::uint32_t start = fresh.Ticks();
    EXPECT_EQ(
        RunProgramWithArguments({"--log", "wirefox.log", "--charset", "cp437", "wirefox.cfg"}, out),
        0);
    EXPECT_EQ(fresh.Errors(), c.message);
    EXPECT_NE(fresh.Sent().find(DoorText[ExpiredText]), std::string::npos)
        << "the caller is told the time is up";
    // The time-limit message, the hang-up and the way out take a few seconds; a call with one
    // minute would take more than a thousand ticks.
    EXPECT_LT(fresh.Ticks() - start, 91u) << "at once: within five seconds";
    std::ifstream log(dir.Path() + "/wirefox.log");
    const std::string logged{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    // DOOR.SYS line 4 names the node; CHAIN.TXT names none.
    const std::string node = c.file == "DOOR.SYS" ? "node 1: " : "node -: ";
    EXPECT_NE(logged.find(node + "error: " + c.message.substr(0, c.message.size() - 1)),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("leave: time limit"), std::string::npos) << logged;
  }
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
