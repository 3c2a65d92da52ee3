// DOOR32.SYS: the drop file of socket doors. Its fields, the handle of the connection the BBS
// left open, the path test that recognises it without changing any other kind, and what start-up
// makes of it and of the options that go with it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/door_files.h"
#include "tests/support/sim_fixture.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/main/command_line.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/drop_files.h"
#include "wirefox/main/program.h"
#include "wirefox/main/startup.h"
#include "wirefox/main/startup_failure.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {
namespace {

// A DOOR32.SYS as BBS software on Linux writes it: LF line ends.
std::string Door32(const std::vector<std::string>& lines) {
  // Joins the lines with a line feed after each one, including the last, so the text always ends
  // in a line end and an empty vector gives an empty file.
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

// Comm type, handle, speed, BBS, record, real name, alias, security, minutes, emulation, node.
std::vector<std::string> Door32Lines(std::string commType = "2", std::string handle = "7",
                                     std::string realName = "Ada Lovelace",
                                     std::string emulation = "1") {
  return {commType,   handle, "115200", "Kettlecrest BBS", "42", realName,
          "countess", "100",  "45",     emulation,         "3"};
}

class Door32Test : public test::SimTest {
 protected:
  // The configuration written beside the drop file names it, so LoadCallerData reaches the
  // DOOR32.SYS through the configuration, as it would in a real start.
  void Load(const std::string& text, const std::string& name = "door32.sys") {
    dir.Write(name, text);
    test::WriteConfig(dir, "wirefox.cfg", name);
    LoadCallerData("wirefox.cfg");
  }
  // Only a StartupFailure is caught and turned into its text; any other exception still reaches
  // the test, and a load that succeeds reports "no failure".
  std::string FailureOf(const std::string& text) {
    try {
      Load(text);
    } catch (const StartupFailure& failure) {
      return failure.what();
    }
    return "no failure";
  }
};

TEST_F(Door32Test, ReadsTheCallerAndTheHandleOfATelnetConnection) {
  Load(Door32(Door32Lines()));
  EXPECT_EQ(CallerInfo.DropKind, kDropDoor32);
  EXPECT_EQ(CallerInfo.CallerName, "Ada Lovelace");
  // The bare speed field "115200" is stored with " Baud" appended.
  EXPECT_EQ(CallerInfo.CallerSpeed, "115200 Baud");
  EXPECT_EQ(CallerInfo.MinutesText, "45");
  EXPECT_EQ(CallerInfo.GraphicsText, "1");
  EXPECT_EQ(CallerInfo.ComPortText, "1") << "a port other than 0: the caller is on a line";
  // The handle and comm type are kept as numbers: handle 7 and type 2 from the default lines.
  EXPECT_EQ(CallerInfo.LineHandle, 7);
  EXPECT_EQ(CallerInfo.LineHandleType, 2);
  EXPECT_EQ(CallerInfo.Node, "3");
}

TEST_F(Door32Test, CrLfLinesReadTheSame) {
  Load(
      test::CrlfLines({"2", "7", "115200", "B", "42", "Ada Lovelace", "a", "100", "45", "1", "3"}));
  EXPECT_EQ(CallerInfo.CallerName, "Ada Lovelace");
  EXPECT_EQ(CallerInfo.Node, "3");
}

TEST_F(Door32Test, TheAliasStandsInForAnEmptyRealName) {
  Load(Door32(Door32Lines("2", "7", "")));
  EXPECT_EQ(CallerInfo.CallerName, "countess");
}

TEST_F(Door32Test, LocalCommTypeIsPortZeroWithNoHandle) {
  // With comm type 0 the handle becomes -1 even though the file says 0, so a local call never
  // names a descriptor.
  Load(Door32(Door32Lines("0", "0")));
  EXPECT_EQ(CallerInfo.ComPortText, "0");
  EXPECT_EQ(CallerInfo.LineHandle, -1);
  EXPECT_EQ(CallerInfo.LineHandleType, 0);
}

TEST_F(Door32Test, EmulationNumbersBecomeTheGraphicsValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", ""}, {"1", "1"}, {"2", "2"}, {"3", "1"}, {"4", "1"}, {"9", ""}, {" 2 ", "2"}};
  for (const auto& [emulation, graphics] : cases) {
    Load(Door32(Door32Lines("2", "7", "Ada", emulation)));
    EXPECT_EQ(CallerInfo.GraphicsText, graphics) << "emulation \"" << emulation << '"';
  }
}

TEST_F(Door32Test, UnusableFieldsAreNamedWithTheirLine) {
  // Every message names the file, the line and the field with its value; "9999999999" is a whole
  // number in arithmetic but lies beyond the range the handle is kept in, and it is reported with
  // the same words as text.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {Door32Lines("telnet"), "door32.sys: line 1: the comm type \"telnet\" is not a whole number"},
      {Door32Lines("3"),
       "door32.sys: line 1: the comm type \"3\" is not 0 (local), 1 (serial) or "
       "2 (telnet)"},
      {Door32Lines("2", ""), "door32.sys: line 2: the comm handle \"\" is not a whole number"},
      {Door32Lines("2", "9999999999"),
       "door32.sys: line 2: the comm handle \"9999999999\" is not a whole number"},
      {Door32Lines("2", "7", "Ada", "ANSI"),
       "door32.sys: line 10: the emulation \"ANSI\" is not a whole number"},
  };
  for (const auto& [lines, message] : cases) {
    EXPECT_EQ(FailureOf(Door32(lines)), message);
  }
  // Removing the node leaves 10 lines, and the message gives both the 11 needed and where the file
  // stopped.
  std::vector<std::string> shortFile = Door32Lines();
  shortFile.pop_back();
  EXPECT_EQ(FailureOf(Door32(shortFile)),
            "door32.sys: Input past end of file: a DOOR32.SYS drop file needs 11 lines, this one "
            "ends after line 10");
}

// DOOR32.SYS is recognised only where none of the seven older names is, so that no path that was
// read as one of them before is read differently now.
TEST(Door32Path, IsRecognisedOnlyWhereNoOlderKindIs) {
  // The match is on the upper-case path containing a name, not on the final file name: a directory
  // named PCBOARD or DOOR.SYS makes the whole path that older kind, "DOOR32.SYSTEM" still counts
  // as DOOR32.SYS, and "DOOR3.SYS" or "DOOR32_SYS" match no kind.
  const std::pair<const char*, std::int16_t> cases[] = {
      {"DOOR32.SYS", kDropDoor32},
      {"/SRV/BBS/NODE1/DOOR32.SYS", kDropDoor32},
      {"C:\\MYSTIC\\TEMP1\\DOOR32.SYS", kDropDoor32},
      {"/SRV/PCBOARD/DOOR32.SYS", kDropPcboard},
      {"/BBS/DORINFO/DOOR32.SYS", kDropDorinfo},
      {"/BBS/CALLINFO/DOOR32.SYS", kDropCallinfo},
      {"/SF/NODE.DAT/DOOR32.SYS", kDropSfDat},
      {"/CHAIN.TXT/DOOR32.SYS", kDropChainTxt},
      {"/DOOR.SYS/DOOR32.SYS", kDropDoorSys},
      {"/BBS/DOOR.SYS", kDropDoorSys},
      {"/BBS/DOOR32.SYSTEM", kDropDoor32},
      {"/BBS/DOOR3.SYS", kDropUnknown},
      {"/BBS/DOOR32_SYS", kDropUnknown},
  };
  for (const auto& [path, kind] : cases) {
    EXPECT_EQ(DropKindForPath(path), kind) << path;
  }
}

// The whole program with a DOOR32.SYS: what it asks of the line.
class Door32Program : public test::SimTest {
 protected:
  int Run(std::vector<std::string> arguments) {
    // Alt-X at tick 20 sends the caller back to the BBS, so every run ends by itself with exit
    // code 0.
    sim.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
    std::string out;
    return RunProgramWithArguments(arguments, out);
  }
  void Write(const std::vector<std::string>& lines, const std::string& item9 = "0") {
    dir.Write("node3/door32.sys", Door32(lines));
    // The configuration's own drop-file item points at nothing; only --drop-file leads to
    // node3/door32.sys, so a run that loads it proves the option was used.
    test::WriteConfig(dir, "wirefox.cfg", "no-drop-file-here", "NO", item9);
  }
};

TEST_F(Door32Program, ATelnetHandleIsHandedToTheLine) {
  Write(Door32Lines("2", "9"), "1");  // item 9 asks for a serial device: the BBS knows better
  EXPECT_EQ(Run({"--charset", "cp437", "--drop-file", "node3/door32.sys", "wirefox.cfg"}), 0);
  ASSERT_EQ(sim.LineOpenCount(), 1);
  // A telnet comm type opens the line on the descriptor the BBS left open rather than on a device,
  // with telnet handling left to detect itself when neither option nor environment sets it.
  EXPECT_EQ(sim.LastLineRequest().driver, pc::LineDriver::kInherited);
  EXPECT_EQ(sim.LastLineRequest().handle, 9);
  EXPECT_EQ(sim.LastLineRequest().telnet, pc::TelnetMode::kAuto);
}

TEST_F(Door32Program, ASerialHandleIsHandedToTheLineAsTheSerialDevice) {
  Write(Door32Lines("1", "5"));
  EXPECT_EQ(Run({"--charset", "cp437", "--drop-file", "node3/door32.sys", "wirefox.cfg"}), 0);
  ASSERT_EQ(sim.LineOpenCount(), 1);
  // Comm type 1 with a real handle makes the handle the serial device.
  EXPECT_EQ(sim.LastLineRequest().driver, pc::LineDriver::kSerialDevice);
  EXPECT_EQ(sim.LastLineRequest().handle, 5);
}

TEST_F(Door32Program, ASerialTypeWithoutAHandleGoesTheConfigurationsWay) {
  // With handle -1 there is nothing to hand over, so the line is opened the same way as for a
  // telnet type without a handle.
  Write(Door32Lines("1", "-1"));
  EXPECT_EQ(Run({"--charset", "cp437", "--drop-file", "node3/door32.sys", "wirefox.cfg"}), 0);
  ASSERT_EQ(sim.LineOpenCount(), 1);
  EXPECT_EQ(sim.LastLineRequest().driver, pc::LineDriver::kInherited);
  EXPECT_EQ(sim.LastLineRequest().handle, -1);
}

// Comm type 0 ("local") is what a BBS writes for a door it runs on a pseudo-terminal: the caller
// is on standard input and output, and no console is shown there. Only --local makes it local.
TEST_F(Door32Program, LocalCommTypeIsTheCallerOnStandardInputAndOutput) {
  Write(Door32Lines("0", "-1"));
  // The starting text tells "never sampled" apart from std::nullopt; the sample is taken at tick
  // 10, while the door is running and before the Alt-X at tick 20.
  std::optional<std::string> console = "not looked at";
  sim.After(10, [&](pc::SimPlatform&) { console = sim.ConsoleDevice(); });
  EXPECT_EQ(Run({"--charset", "cp437", "--drop-file", "node3/door32.sys", "wirefox.cfg"}), 0);
  ASSERT_EQ(sim.LineOpenCount(), 1);
  EXPECT_EQ(sim.LastLineRequest().driver, pc::LineDriver::kInherited);
  EXPECT_EQ(sim.LastLineRequest().handle, -1);
  // No console device means the sysop's screen is not shown on this terminal.
  EXPECT_EQ(console, std::nullopt);
  EXPECT_EQ(DoorSession.LocalMode, 0);
}

TEST_F(Door32Program, LocalCommTypeWithLocalOpensNoLine) {
  Write(Door32Lines("0", "-1"));
  // --local turns comm type 0 into a local session: no line is opened at all.
  EXPECT_EQ(Run({"--local", "--drop-file", "node3/door32.sys", "wirefox.cfg"}), 0);
  EXPECT_EQ(sim.LineOpenCount(), 0);
  EXPECT_EQ(DoorSession.LocalMode, 1);
}

TEST_F(Door32Program, TheTelnetSettingComesFromTheOptionOrTheEnvironment) {
  const struct {
    std::vector<std::string> options;
    const char* environment;
    pc::TelnetMode mode;
  } cases[] = {
      {{}, nullptr, pc::TelnetMode::kAuto},
      {{"--telnet", "off"}, nullptr, pc::TelnetMode::kOff},
      {{}, "on", pc::TelnetMode::kOn},
      {{}, "off", pc::TelnetMode::kOff},
      {{"--telnet=auto"}, "off", pc::TelnetMode::kAuto},  // the option wins
  };
  for (const auto& c : cases) {
    // Each case gets its own platform, installed only for this iteration, so an environment
    // variable or a line request from one case cannot reach the next; the session record is reset
    // for the same reason.
    pc::SimPlatform fresh(dir.Path());
    pc::ScopedPlatform use(fresh);
    DoorSession = DoorSessionRecord{};
    Write(Door32Lines());
    if (c.environment) fresh.SetEnvironment("DOOR_TELNET", c.environment);
    fresh.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
    std::vector<std::string> arguments = c.options;
    // The case's options come first and the fixed arguments after, so "--telnet=auto" is seen
    // together with the environment value "off" and must win over it.
    for (const char* a : {"--charset", "cp437", "--drop-file", "node3/door32.sys", "wirefox.cfg"})
      arguments.push_back(a);
    std::string out;
    EXPECT_EQ(RunProgramWithArguments(arguments, out), 0);
    EXPECT_EQ(fresh.LastLineRequest().telnet, c.mode)
        << (c.environment ? c.environment : "no DOOR_TELNET");
  }
}

TEST_F(Door32Program, AnUnknownDoorTelnetValueStopsTheDoorBeforeTheLine) {
  Write(Door32Lines());
  sim.SetEnvironment("DOOR_TELNET", "maybe");
  // The environment value is checked before any line is opened, so start-up stops with the
  // bad-setup code and the line open count stays 0.
  EXPECT_EQ(Run({"--drop-file", "node3/door32.sys", "wirefox.cfg"}), pc::kExitBadSetup);
  EXPECT_EQ(sim.Errors(), "wirefox: DOOR_TELNET=maybe: not auto, on or off\n");
  EXPECT_EQ(sim.LineOpenCount(), 0);
}

}  // namespace
}  // namespace wirefox
