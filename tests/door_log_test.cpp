// The sysop's log and where start-up errors go: one line per event, stamped with the door's clock
// and the node; the way out with the time the call used; errors also on the DOOR_CONSOLE terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/door_files.h"
#include "tests/support/sim_fixture.h"
#include "wirefox/door/door_log.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/program.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {
namespace {

class DoorLogTest : public test::SimTest {
 protected:
  DoorLogTest() {
    // A fixed date and time of day make the stamp at the start of each log line exact: 2026-12-12
    // 21:05:00.
    sim.SetDate({2026, 12, 12});
    sim.SetTimeOfDay(21, 5, 0);
  }
  int Run(std::vector<std::string> arguments) {
    std::string out;
    return RunProgramWithArguments(arguments, out);
  }
  // Reads the log in the test directory line by line; a log that was never created gives an empty
  // vector.
  std::vector<std::string> LogLines(const std::string& name = "wirefox.log") {
    std::ifstream file(dir.Path() + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
      lines.push_back(line);
    return lines;
  }
};

TEST_F(DoorLogTest, ACallLogsItsStartAndItsWayOutWithTheTimeUsed) {
  test::WriteConfig(dir, "wirefox.cfg", "DOOR.SYS");
  test::WriteDoorSys(dir, "COM1:");
  // The sysop sends the caller back after a little more than 95 seconds.
  sim.After(95 * 182 / 10, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  // Alt-X at 95*182/10 = 1729 ticks, about 95 seconds at 18.2 ticks a second, puts the leave line
  // at 21:06:35 or a few seconds later and the time used at 1:35 or so, which is why only prefixes
  // are compared.
  ASSERT_EQ(Run({"--log", "wirefox.log", "--charset", "cp437", "wirefox.cfg"}), 0);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  // DOOR.SYS line 4 is the node.
  EXPECT_EQ(lines[0],
            "2026-12-12 21:05:00 node 1: start: caller John O'Neil-Smith, DOOR.SYS, ANSI, CP437, "
            "simulated line");
  EXPECT_EQ(lines[1].substr(0, 18), "2026-12-12 21:06:3");
  EXPECT_NE(lines[1].find("node 1: leave: sysop: back to the BBS, time used 1:3"),
            std::string::npos)
      << lines[1];
}

TEST_F(DoorLogTest, EveryWayOutIsNamed) {
  const struct {
    const char* label;
    const char* minutes;
    std::function<void(pc::SimPlatform&)> action;
    const char* leave;
  } cases[] = {
      {"sysop hang-up", "60", [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanH)); },
       "leave: sysop: hang-up"},
      {"carrier", "60", [](pc::SimPlatform& s) { s.SetCarrier(false); }, "leave: lost carrier"},
      {"signal", "60", [](pc::SimPlatform& s) { s.RequestTermination(); },
       "leave: asked to end by a signal"},
      {"time", "1", nullptr, "leave: time limit, time used 1:0"},
      {"idle", "60", nullptr, "leave: inactivity time-out, time used 5:"},
  };
  for (const auto& c : cases) {
    // A fresh platform per case, a reset session and leave reason and an emptied log keep each
    // case's last line its own.
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    DoorSession = DoorSessionRecord{};
    DoorLog.leaveReason.clear();
    dir.Write("wirefox.log", "");
    test::WriteConfig(dir, "wirefox.cfg", "DOOR.SYS");
    // The "time" case gives the caller one minute, so the limit ends the call at 1:0x; the "idle"
    // case presses nothing and expects the inactivity time-out at five minutes and some seconds.
    test::WriteDoorSys(dir, "COM1:", "GR", c.minutes);
    if (c.action) fresh.After(40, c.action);
    EXPECT_EQ(Run({"--log=wirefox.log", "--node", "7", "--charset=cp437", "wirefox.cfg"}), 0)
        << c.label;
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u) << c.label;
    EXPECT_NE(lines.back().find(std::string("node 7: ") + c.leave), std::string::npos)
        << c.label << ": " << lines.back();
    // A signal writes its own line naming SIGTERM just before the leave line.
    if (std::string(c.label) == "signal") {
      EXPECT_NE(lines[lines.size() - 2].find("node 7: signal: SIGTERM"), std::string::npos);
    }
  }
}

TEST_F(DoorLogTest, TheCharsetTheTerminalGaveFollowsTheStartLine) {
  test::WriteConfig(dir, "wirefox.cfg", "DOOR.SYS");
  test::WriteDoorSys(dir, "COM1:");
  // The terminal answers a position request sent after only a carriage return with column 1, and
  // one sent after the two probe bytes with column 2: one column moved, which the door reads as
  // UTF-8, as the second log line expects.
  sim.WhenSent("\r\x1b[6n", [](pc::SimPlatform& s) { s.CallerSends("\x1b[3;1R"); });
  sim.WhenSent("\xC3\xA9\x1b[6n", [](pc::SimPlatform& s) { s.CallerSends("\x1b[3;2R"); });
  sim.After(40, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  ASSERT_EQ(Run({"--log", "wirefox.log", "wirefox.cfg"}), 0);
  const std::vector<std::string> lines = LogLines();
  // Three lines: the start, the charset found, then the leave.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("node 1: start: caller John O'Neil-Smith, DOOR.SYS, ANSI, charset to be "
                          "asked, simulated line"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("node 1: charset: UTF-8, the terminal's answer"), std::string::npos)
      << lines[1];
}

TEST_F(DoorLogTest, ACallThatEndsWhileTheDoorOpensHasItsStartLine) {
  const struct {
    const char* label;
    std::function<void(pc::SimPlatform&)> action;
    const char* leave;
  } cases[] = {
      {"sysop", [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); },
       "leave: sysop: back to the BBS, time used 0:0"},
      {"hang-up", [](pc::SimPlatform& s) { s.SetCarrier(false); },
       "leave: lost carrier, time used 0:0"},
      {"signal", [](pc::SimPlatform& s) { s.RequestTermination(); },
       "leave: asked to end by a signal, time used 0:0"},
  };
  for (const auto& c : cases) {
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    DoorSession = DoorSessionRecord{};
    DoorLog.leaveReason.clear();
    dir.Write("wirefox.log", "");
    test::WriteConfig(dir, "wirefox.cfg", "DOOR.SYS");
    test::WriteDoorSys(dir, "COM1:");
    // While the terminal, which never answers, is asked for its charset.
    fresh.WhenSent("\r\x1b[6n", [&c](pc::SimPlatform& s) { s.After(3, c.action); });
    EXPECT_EQ(Run({"--log=wirefox.log", "--charset=auto", "wirefox.cfg"}), 0) << c.label;
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u) << c.label;
    EXPECT_NE(lines.front().find("node 1: start: caller John O'Neil-Smith"), std::string::npos)
        << c.label << ": " << lines.front();
    EXPECT_NE(lines.back().find(c.leave), std::string::npos) << c.label << ": " << lines.back();
  }
}

TEST_F(DoorLogTest, StartUpErrorsReachTheLogAndTheConsoleTerminalWithExitCode1) {
  test::WriteConfig(dir, "wirefox.cfg", "/no/such/node9/door.sys");
  sim.SetEnvironment("DOOR_CONSOLE", "/dev/pts/7");
  // The configuration names a drop file that does not exist, so start-up fails with the bad-setup
  // code.
  EXPECT_EQ(Run({"--log", "wirefox.log", "--node", "9", "wirefox.cfg"}), pc::kExitBadSetup);
  const std::string message =
      "\nERROR: /no/such/node9/door.sys not found or BBS type not recognized\n";
  EXPECT_EQ(sim.Errors(), message);
  // The console terminal from DOOR_CONSOLE gets the same message, shown here with its device path
  // in front.
  EXPECT_EQ(sim.TerminalWrites(), "/dev/pts/7: " + message);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  // In the log the message keeps the node given by --node but loses its surrounding newlines.
  EXPECT_EQ(lines[0],
            "2026-12-12 21:05:00 node 9: error: ERROR: /no/such/node9/door.sys not found or BBS "
            "type not recognized");
  // Nothing went to the caller, since start-up stopped before the line.
  EXPECT_EQ(sim.Sent(), "");
}

TEST_F(DoorLogTest, AnUnusableConfigurationIsLoggedWithItsMessage) {
  // A configuration of only two lines runs out before the items it needs; no node is known yet, so
  // the log shows "node -".
  dir.Write("wirefox.cfg", "Ada\r\nLovelace\r\n");
  EXPECT_EQ(Run({"--log", "wirefox.log", "wirefox.cfg"}), pc::kExitBadSetup);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("node -: error: wirefox: wirefox.cfg: Input past end of file"),
            std::string::npos)
      << lines[0];
}

TEST_F(DoorLogTest, ALogThatCannotBeOpenedIsReportedAndTheDoorGoesOn) {
  test::WriteConfig(dir, "wirefox.cfg", "LOCAL");
  sim.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  // The log cannot be opened, yet the run still ends with exit code 0 after the warning.
  EXPECT_EQ(Run({"--log", "no/such/dir/wirefox.log", "wirefox.cfg"}), 0);
  EXPECT_EQ(sim.Errors(),
            "wirefox: cannot open the log no/such/dir/wirefox.log: No such file or directory; "
            "going on without it\n");
}

TEST_F(DoorLogTest, TextFromTheDropFileCannotWriteControlBytesIntoTheLog) {
  test::WriteConfig(dir, "wirefox.cfg", "DOOR.SYS");
  dir.Write("DOOR.SYS",
            test::CrlfLines({"COM1:", "38400", "8",    "1\x1b[2J", "38400",
                             "Y",     "Y",     "Y",    "Y",        "EVIL\x1b]0;owned\x07",
                             "x",     "x",     "x",    "",         "30",
                             "12",    "x",     "3600", "60",       "GR"}));
  sim.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  ASSERT_EQ(Run({"--log", "wirefox.log", "--charset", "cp437", "wirefox.cfg"}), 0);
  for (const std::string& line : LogLines()) {
    for (char c : line) {
      // Every byte of every line must be printable ASCII, 0x20 up to 0x7E.
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "a control byte in: " << line;
    }
  }
  EXPECT_NE(LogLines()[0].find("node 1\\x1B[2J: start: caller Evil\\x1B]0;owned\\x07"),
            std::string::npos)
      << LogLines()[0];
}

TEST_F(DoorLogTest, TheEmulationOptionReplacesTheDropFilesGraphicsValue) {
  // An RBBS-style DORINFO1.DEF writes 2 for ANSI colour.
  dir.Write("DORINFO1.DEF", test::CrlfLines({"BBS", "JANE", "DOE", "COM1", "9600 BAUD,N,8,1", "0",
                                             "ADA", "BYRON", "LONDON", "2", "30", "45"}));
  test::WriteConfig(dir, "wirefox.cfg", "DORINFO1.DEF");
  sim.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  ASSERT_EQ(
      Run({"--emulation", "ansi", "--charset", "cp437", "--log", "wirefox.log", "wirefox.cfg"}), 0);
  // The drop file's graphics field says 2, but --emulation ansi sets emulation 1 and graphics "1",
  // and the log line says ANSI.
  EXPECT_EQ(DoorSession.Emulation, 1);
  EXPECT_EQ(CallerInfo.GraphicsText, "1");
  EXPECT_NE(LogLines()[0].find(", DORINFO, ANSI, "), std::string::npos) << LogLines()[0];
}

TEST_F(DoorLogTest, TheDropFileOptionReplacesItemEightEvenForALocalConfiguration) {
  dir.Write("local",
            test::CrlfLines({"Ada", "Lovelace", "", "", "0", "", "NO", "LOCAL", "0", "0"}));
  test::WriteDoorSys(dir, "COM1:");
  dir.Write("node1/DOOR.SYS", "");  // not read: the option names the one in the working directory
  sim.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  // The configuration's item 8 says LOCAL, yet --drop-file loads the DOOR.SYS in the working
  // directory, which names COM1 and so opens a line once; the empty node1/DOOR.SYS would fail to
  // load if it were read.
  ASSERT_EQ(Run({"--drop-file", "door.sys", "--charset", "cp437", "LOCAL"}), 0);
  EXPECT_EQ(CallerInfo.DropKind, kDropDoorSys);
  EXPECT_EQ(CallerInfo.DropPath, "DOOR.SYS");
  EXPECT_EQ(sim.LineOpenCount(), 1);
}

}  // namespace
}  // namespace wirefox
