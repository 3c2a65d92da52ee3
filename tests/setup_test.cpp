// The main program's set-up and the opening of the door, from the configuration file to the
// first key.
#include "wirefox/main/setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/door_files.h"
#include "tests/support/sim_fixture.h"
#include "wirefox/door/caller_charset.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/open_door.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/event_timer.h"
#include "wirefox/main/program.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {
namespace {

TEST(ProperName, CapitalisesEachPartOfAName) {
  const std::pair<const char*, const char*> cases[] = {
      {"JOHN O'NEIL-SMITH", "John O'Neil-Smith"},
      {"", ""},
      {"ada lovelace", "Ada Lovelace"},
      {"MARY-ANN ST.JOHN", "Mary-Ann St.John"},
      {"  jo", "  Jo"},
      {"r2d2 SYSOP", "R2d2 Sysop"},
      {"\x8e"
       "EVA",
       "\x8e"
       "eva"},  // only ASCII letters change
  };
  for (const auto& [name, proper] : cases)
    EXPECT_EQ(ProperName(name), proper) << name;
}

TEST(StatusBanner, IsEightyColumnsWithTheTagIn74To79AndABlankIn80) {
  for (int code = 0; code <= 5; ++code) {
    const std::string banner = MakeStatusBanner(MultitaskerTag(code));
    ASSERT_EQ(banner.size(), 80u);
    EXPECT_EQ(banner.substr(73, 6), MultitaskerTag(code));
    EXPECT_EQ(banner[79], ' ');
  }
  EXPECT_EQ(DetectMultitasker(), 0) << "no DOS multitasker can be underneath on Linux";
  EXPECT_EQ(std::string(MultitaskerTag(1)), " (WIN)");
  EXPECT_EQ(MakeStatusBanner(MultitaskerTag(1)).substr(73), " (WIN) ");
}

TEST(DoorTables, ACallerWithoutGraphicsGetsNoEscapeSequenceAnywhere) {
  for (const char* graphics : {"", "0", "1", "2", "10"}) {
    SetFixedStrings();
    CallerInfo.GraphicsText = graphics;
    CallerInfo.CallerName = "John O'Neil-Smith";
    SetAnsiAttributeStrings(graphics);
    DoorTextTable texts;
    DoorStateTable states;
    BuildDoorTables(texts, states);
    const bool plain = std::string(graphics).empty() || std::string(graphics) == "0";
    bool anyEscape = false;
    for (int k = 1; k <= kDoorTextEntries; ++k)
      anyEscape = anyEscape || texts[k].find('\x1b') != std::string::npos;
    EXPECT_EQ(anyEscape, !plain) << '"' << graphics << '"';
    EXPECT_EQ(texts[ChatGreetText].find("Hello John O'Neil-Smith, this is the Sysop."),
              plain ? 2u : 7u);
    EXPECT_EQ(states[StatusAttr], 27);
    EXPECT_EQ(texts[StatusBanner].size(), 80u);
  }
}

// A whole call through the real program: configuration and drop file in the working directory,
// the door opened, the game begun, and the sysop's leave key.
class DoorOpening : public test::SimTest {
 protected:
  void Configure(std::string_view drop, std::string_view item7, std::string_view item9) {
    test::WriteConfig(dir, "wirefox.cfg", drop, item7, item9);
  }
  void WriteDoorSys(std::string_view port) { test::WriteDoorSys(dir, port); }
  // Runs the door; the sysop sends the caller back to the BBS (Alt-X) after `keyAfter` ticks.
  int Run(std::uint64_t keyAfter = 20) {
    sim.After(keyAfter, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
    return RunProgram("wirefox.cfg");
  }
};

struct LineCase {
  const char* name;
  const char* drop;
  const char* port;  // DOOR.SYS line 1
  const char* item9;
  int lineOpens;
  pc::LineDriver driver;
  const char* device;
  std::optional<std::string> console;  // the sysop's terminal ("" standard I/O), or headless
  const char* speedShown;              // on row 25 from column 42
  int localMode;
  int portMode;
};

// Shown by its name in test lists (its bytes hold pointers, different in every run).
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

const LineCase kLineCases[] = {
    {"Local", "LOCAL", "", "0", 0, pc::LineDriver::kInherited, "", "", "Local Mode", 1, -1},
    {"TheBbsConnection", "DOOR.SYS", "COM1:", "0", 1, pc::LineDriver::kInherited, "", std::nullopt,
     "38400 Baud (Fossil)", 0, 0},
    {"ASerialDevice", "DOOR.SYS", "COM1:", "1", 1, pc::LineDriver::kSerialDevice, "/dev/ttyS0", "",
     "38400 Baud ", 0, 1},
    // The BBS may hand the caller over on standard input and output all the same: no console there.
    {"NoLineAskedFor", "DOOR.SYS", "COM1:", "2", 0, pc::LineDriver::kInherited, "", std::nullopt,
     "38400 Baud ", 0, -1},
    // A drop file's "local" is what a BBS writes for a door it runs on a pseudo-terminal: the
    // caller is on standard input and output, whatever item 9 says, and no console is shown there.
    {"PortZeroIsTheCallerOnStandardIo", "DOOR.SYS", "COM0:", "1", 1, pc::LineDriver::kInherited, "",
     std::nullopt, "38400 Baud (Fossil)", 0, 0},
    {"PortZeroWithNoLineAskedFor", "DOOR.SYS", "COM0:", "2", 1, pc::LineDriver::kInherited, "",
     std::nullopt, "38400 Baud (Fossil)", 0, 0},
};

class DoorOpeningModes : public DoorOpening, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DoorOpeningModes, DrivesTheLineAndTheConsoleAsTheConfigurationAsks) {
  const LineCase& c = GetParam();
  Configure(c.drop, "NO", c.item9);
  WriteDoorSys(c.port);
  std::optional<std::string> console;
  std::string row24;
  std::string row25;
  // An ANSI caller on a line is first asked for the terminal's character set; the simulated
  // terminal never answers, which costs the probe's whole wait.
  sim.After(10 + kCharsetProbeTicks, [&](pc::SimPlatform&) {
    console = sim.ConsoleDevice();
    row24 = sim.RowText(24);
    row25 = sim.RowText(25);
  });
  EXPECT_EQ(Run(20 + kCharsetProbeTicks), 0);
  EXPECT_EQ(sim.LineOpenCount(), c.lineOpens);
  if (c.lineOpens > 0) {
    EXPECT_EQ(sim.LastLineRequest().driver, c.driver);
    EXPECT_EQ(sim.LastLineRequest().device, c.device);
    EXPECT_EQ(sim.LineCloseCount(), 1) << "given back when the door leaves";
  }
  EXPECT_EQ(console, c.console);
  EXPECT_EQ(sim.ConsoleDevice(), std::nullopt) << "the sysop's terminal is given back";
  EXPECT_EQ(row24, MakeStatusBanner(" (DOS)"));
  EXPECT_EQ(row25.substr(41, std::string(c.speedShown).size()), c.speedShown) << row25;
  EXPECT_EQ(DoorSession.LocalMode, c.localMode);
  EXPECT_EQ(DoorSession.PortMode, c.portMode);
}

INSTANTIATE_TEST_SUITE_P(Modes, DoorOpeningModes, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --local with a BBS's drop file: the drop file's caller, no line, the console on the terminal the
// door runs in, "Local Mode" on the status row.
TEST_F(DoorOpening, ALocalRunWithADropFileOpensNoLine) {
  WriteDoorSys("COM1:");
  std::optional<std::string> console;
  std::string row25;
  sim.After(10, [&](pc::SimPlatform&) {
    console = sim.ConsoleDevice();
    row25 = sim.RowText(25);
  });
  sim.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  std::string out;
  EXPECT_EQ(RunProgramWithArguments({"--local", "-d", "door.sys"}, out), 0);
  EXPECT_EQ(sim.LineOpenCount(), 0);
  EXPECT_EQ(console, "");
  EXPECT_EQ(row25.substr(41, 10), "Local Mode") << row25;
  EXPECT_EQ(DoorSession.LocalMode, 1);
  EXPECT_EQ(DoorText[CallerName], "John O'Neil-Smith");
}

// A BBS that listens for its door on a port of its own (--connect): the caller's line is the
// connection to it, whatever item 9 asks, and no console is shown on the door's terminal.
TEST_F(DoorOpening, AListeningBbsHandsTheCallerOverOnItsPort) {
  Configure("DOOR.SYS", "NO", "1");
  WriteDoorSys("COM0:");
  std::optional<std::string> console = "not looked at";
  sim.After(10 + kCharsetProbeTicks, [&](pc::SimPlatform&) { console = sim.ConsoleDevice(); });
  sim.After(20 + kCharsetProbeTicks,
            [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
  std::string out;
  EXPECT_EQ(RunProgramWithArguments({"-p", "4321", "wirefox.cfg"}, out), 0);
  ASSERT_EQ(sim.LineOpenCount(), 1);
  EXPECT_EQ(sim.LastLineRequest().driver, pc::LineDriver::kInherited);
  EXPECT_EQ(sim.LastLineRequest().connectPort, 4321);
  EXPECT_EQ(console, std::nullopt);
  EXPECT_EQ(DoorSession.LocalMode, 0);
}

TEST_F(DoorOpening, LocalModeIsAvatarWithTheAnsiTextsAndTheProperName) {
  Configure("LOCAL", "NO", "0");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(DoorSession.Emulation, 2);
  EXPECT_EQ(AnsiRed, "\x1b[31m");
  EXPECT_EQ(DoorText[CallerName], "Sysop");
  EXPECT_EQ(sim.ScreenText().substr(0, 80), std::string(80, ' ')) << "cleared on leaving";
}

TEST_F(DoorOpening, ALineThatCannotBeOpenedEndsTheDoorBeforeTheGame) {
  Configure("DOOR.SYS", "NO", "1");
  WriteDoorSys("COM3:");
  sim.FailLineOpen("cannot open /dev/ttyS2: No such file or directory");
  EXPECT_EQ(RunProgram("wirefox.cfg"), 1);
  EXPECT_EQ(sim.Errors(),
            "wirefox: the line to the caller cannot be opened: cannot open /dev/ttyS2: No such "
            "file or directory\n");
  EXPECT_EQ(sim.ConsoleDevice(), std::nullopt) << "the terminal was given back first";
  EXPECT_EQ(sim.Sent(), "");
}

TEST_F(DoorOpening, ANegativePortIsALineThatCannotBeOpened) {
  for (const int portMode : {0, 1}) {
    CallerInfo.ComPortText = "-1";
    CallerInfo.GraphicsText = "1";
    DoorTextTable texts;
    DoorStateTable states;
    BuildDoorTables(texts, states);
    std::int16_t irq = 0;
    int code = -1;
    try {
      OpenDoor(texts, states, portMode, 0, irq);
    } catch (const pc::ProgramExit& exit) {
      code = exit.code;
    }
    EXPECT_EQ(code, 1) << portMode;
    EXPECT_EQ(sim.LineOpenCount(), 0);
    EXPECT_EQ(sim.ConsoleDevice(), std::nullopt) << "never shown on the caller's connection";
  }
  const std::string message =
      "wirefox: the line to the caller cannot be opened: COM-1: no such port\n";
  EXPECT_EQ(sim.Errors(), message + message);
}

// However the console was chosen, one that is the caller's own terminal is given up once the line
// is open, with a word to the sysop on standard error: the caller never gets the sysop's keys,
// screen or shell. A local run has no caller, so its console stays.
TEST_F(DoorOpening, AConsoleOnTheCallersOwnTerminalIsGivenUp) {
  struct Case {
    const char* name;
    const char* port;
    int portMode;
    const char* doorConsole;  // nullptr: not set
    bool localRun;            // the sysop asked for a local run
    bool sameTerminal;
    bool givenUp;
    int lineOpens;
  };
  const Case cases[] = {
      {"DOOR_CONSOLE, the BBS's connection", "1", 0, "/dev/pts/3", false, true, true, 2},
      {"DOOR_CONSOLE, a drop file's port 0", "0", 2, "/dev/pts/3", false, true, true, 2},
      {"DOOR_CONSOLE, a serial device", "2", 1, "/dev/tty", false, true, true, 2},
      {"standard I/O, a serial device that is the same terminal", "1", 1, nullptr, false, true,
       true, 2},
      {"DOOR_CONSOLE, no line asked for", "1", 2, "/dev/pts/3", false, true, true, 0},
      {"DOOR_CONSOLE, another terminal", "1", 0, "/dev/pts/4", false, false, false, 1},
      {"standard I/O, a serial device elsewhere", "1", 1, nullptr, false, false, false, 1},
      {"a local run", "0", 0, nullptr, true, true, false, 0},
      {"a local run with DOOR_CONSOLE", "0", 0, "/dev/tty", true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir scratch;
    pc::SimPlatform fresh(scratch.Path());
    pc::ScopedPlatform installed(fresh);
    CallerLine.Close();
    DoorSession = DoorSessionRecord{};
    DoorSession.LocalRequested = c.localRun ? 1 : 0;
    if (c.doorConsole != nullptr) fresh.SetEnvironment("DOOR_CONSOLE", c.doorConsole);
    fresh.SetConsoleOnLine(c.sameTerminal);
    // A key on the console before the line opened: the caller's, when it is the caller's terminal.
    fresh.PressKeys("q");
    CallerInfo.ComPortText = c.port;
    CallerInfo.GraphicsText = "1";
    CallerInfo.MinutesText = "30";
    DoorTextTable texts;
    DoorStateTable states;
    BuildDoorTables(texts, states);
    std::int16_t irq = 0;
    try {
      OpenDoor(texts, states, c.portMode, 0, irq);
    } catch (const pc::ProgramExit& exit) {
      ADD_FAILURE() << "the door left with " << exit.code << ": " << fresh.Errors();
    }
    EXPECT_EQ(fresh.ConsoleOpenCount(), 1);
    EXPECT_EQ(fresh.ConsoleDevice().has_value(), !c.givenUp);
    EXPECT_EQ(fresh.LineOpenCount(), c.lineOpens);
    EXPECT_EQ(fresh.LineOpen(), c.lineOpens > 0);
    const std::string named = c.doorConsole != nullptr && c.givenUp
                                  ? "DOOR_CONSOLE=" + std::string(c.doorConsole) + ": "
                                  : "";
    EXPECT_EQ(fresh.Errors(), c.givenUp ? "wirefox: the console is not shown: " + named +
                                              "it is the caller's own terminal; the door runs "
                                              "without a console\n"
                                        : "");
    EXPECT_EQ(fresh.TerminalWrites(), "") << "nothing written to the caller's terminal";
    EXPECT_EQ(fresh.PendingKeys(), c.givenUp ? 0u : 1u)
        << "the keys read from the caller's terminal are dropped";
    CallerLine.Close();
  }
}

TEST_F(DoorOpening, Item7YesKeepsTheTimeSlicesAndStillSleeps) {
  Configure("LOCAL", " YES ", "0");
  EXPECT_EQ(Run(200), 0);  // the spin guard would throw if the wait did not sleep
  EXPECT_EQ(DoorState[ReleaseTimeSlices], 0);
  EXPECT_EQ(sim.TimeSlicesReleased(), 0);
}

TEST_F(DoorOpening, ByDefaultTimeSlicesAreGivenAwayWhileWaiting) {
  Configure("LOCAL", "yes", "0");  // only YES in capitals counts
  EXPECT_EQ(Run(200), 0);
  EXPECT_EQ(DoorState[ReleaseTimeSlices], 1);
  EXPECT_GT(sim.TimeSlicesReleased(), 100);
}

// The periodic event: due 6 seconds of the PC clock after it was armed and every 6 seconds
// after, counted exactly (a tick is 86400 / 1573040 s), midnight or not.
TEST(EventTimer, FallsDueEverySixSecondsAcrossMidnight) {
  for (const int startSecond : {12 * 3600, 86400 - 14}) {
    test::TempDir dir;
    pc::SimPlatform sim(dir.Path());
    pc::ScopedPlatform installed(sim);
    sim.SetTimeOfDay(startSecond / 3600, startSecond / 60 % 60, startSecond % 60);
    EventTimer = EventTimerRecord{};
    EXPECT_FALSE(EventTimerDue()) << "off until armed";
    ArmEventTimer(6);
    std::vector<std::uint64_t> due;
    const std::uint64_t armed = sim.Elapsed();
    while (sim.Elapsed() - armed < 1200) {
      sim.Wait();
      if (EventTimerDue()) due.push_back(sim.Elapsed() - armed);
    }
    ASSERT_EQ(due.size(), 10u) << "start " << startSecond;
    for (std::size_t k = 0; k < due.size(); ++k) {
      // The k+1-th event is due at the first tick at or past (k+1) * 6 seconds.
      const double exact = (k + 1) * 6.0 * 1573040.0 / 86400.0;
      EXPECT_EQ(due[k], static_cast<std::uint64_t>(std::ceil(exact))) << k;
    }
  }
}

}  // namespace
}  // namespace wirefox
