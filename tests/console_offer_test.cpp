// The door offers its console for wirefox-console: named after the node of the log, in the
// folder --console-dir (-C) gives; a console that cannot be offered is reported once, and two
// doors claiming one node only in the log.
#include "wirefox/door/console_offer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/door_files.h"
#include "tests/support/sim_fixture.h"
#include "wirefox/door/door_log.h"
#include "wirefox/main/command_line.h"
#include "wirefox/main/program.h"

namespace wirefox {
namespace {

// The value may follow as the next argument or be attached (after '=' for the long form, directly
// after -C). Without the option consoleDir stays unset, and an empty or missing value is a parse
// error with the exact message shown.
TEST(ConsoleDirOption, TakesAFolderInItsLongAndShortForm) {
  EXPECT_EQ(ParseCommandLine({"--console-dir", "/srv/consoles", "x.cfg"}).options.consoleDir,
            "/srv/consoles");
  EXPECT_EQ(ParseCommandLine({"--console-dir=/srv/c", "x.cfg"}).options.consoleDir, "/srv/c");
  EXPECT_EQ(ParseCommandLine({"-C", "/srv/c", "x.cfg"}).options.consoleDir, "/srv/c");
  EXPECT_EQ(ParseCommandLine({"-C/srv/c", "x.cfg"}).options.consoleDir, "/srv/c");
  EXPECT_EQ(ParseCommandLine({"x.cfg"}).options.consoleDir, std::nullopt);
  EXPECT_EQ(ParseCommandLine({"-C", "", "x.cfg"}).error, "empty value for -C");
  EXPECT_EQ(ParseCommandLine({"--console-dir"}).error, "option '--console-dir' needs a value");
  EXPECT_NE(HelpText().find("-C, --console-dir DIR"), std::string::npos);
}

// Reads wirefox.log from the test folder; getline drops each newline, so every element is one
// logged line.
class ConsoleOffer : public test::SimTest {
 protected:
  std::vector<std::string> LogLines() {
    std::ifstream file(dir.Path() + "/wirefox.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
      lines.push_back(line);
    return lines;
  }
};

// A whole call: the console is offered for the drop file's node (DOOR.SYS line 4) in the folder
// given, and the log has nothing more than before.
TEST_F(ConsoleOffer, ACallOffersItsConsoleForItsNodeInTheFolderGiven) {
  test::WriteConfig(dir, "wirefox.cfg", "DOOR.SYS");
  test::WriteDoorSys(dir, "COM1:");
  // Schedules an Alt-X key press partway through the simulated call; the run must then end with
  // status 0.
  sim.After(40, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  std::string out;
  ASSERT_EQ(RunProgramWithArguments({"-C", "/srv/consoles", "--log", "wirefox.log", "--charset",
                                     "cp437", "wirefox.cfg"},
                                    out),
            0);
  ASSERT_TRUE(sim.ConsoleOffer().has_value());
  EXPECT_EQ(sim.ConsoleOffer()->folder, "/srv/consoles");
  EXPECT_EQ(sim.ConsoleOffer()->node, "1");
  // An empty error stream means the successful offer was not reported anywhere.
  EXPECT_EQ(sim.Errors(), "");
  EXPECT_EQ(LogLines().size(), 2u) << "the start and the way out";
}

// The sim records an empty folder, so OfferSysopConsole passes an empty argument on unchanged
// rather than picking a folder itself; the node is whatever DoorLog.node holds.
TEST_F(ConsoleOffer, ANodeFromTheCommandLineAndTheDefaultFolder) {
  DoorLog.node = "7";
  OfferSysopConsole("");
  ASSERT_TRUE(sim.ConsoleOffer().has_value());
  EXPECT_EQ(sim.ConsoleOffer()->folder, "");
  EXPECT_EQ(sim.ConsoleOffer()->node, "7");
}

// Both failures are injected into the sim. kNotOffered is written to the error stream as "wirefox:
// no console offered: " plus the reason. kTaken leaves the error stream alone, and both are logged
// with the "node 3: " prefix taken from DoorLog.node.
TEST_F(ConsoleOffer, AFolderThatCannotBeUsedIsReportedOnceANodeTakenOnlyLogged) {
  std::string error;
  ASSERT_TRUE(OpenDoorLog("wirefox.log", error)) << error;
  DoorLog.node = "3";
  sim.FailConsoleOffer(pc::ConsoleOfferResult::kNotOffered,
                       "/tmp/wirefox-0: open to other users (mode 0755; it must be 0700)");
  OfferSysopConsole("");
  EXPECT_EQ(sim.Errors(),
            "wirefox: no console offered: /tmp/wirefox-0: open to other users (mode 0755; it "
            "must be 0700)\n");
  sim.FailConsoleOffer(pc::ConsoleOfferResult::kTaken,
                       "/tmp/wirefox-0/node3.sock: another door offers its console there already");
  OfferSysopConsole("");
  EXPECT_EQ(sim.Errors().find("another door"), std::string::npos) << "only in the log";
  // Closes the log before LogLines reads the file back, so both entries are in it.
  CloseDoorLog();
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("node 3: wirefox: no console offered: /tmp/wirefox-0: open to other"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("node 3: wirefox: no console offered: /tmp/wirefox-0/node3.sock: "
                          "another door offers its console there already"),
            std::string::npos)
      << lines[1];
}

}  // namespace
}  // namespace wirefox
