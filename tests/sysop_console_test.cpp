// Which terminal shows the sysop's console, and that the caller's line never carries it.
#include "wirefox/door/sysop_console.h"

#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/sim_fixture.h"
#include "tests/support/terminal_io.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/linux_platform.h"

namespace wirefox {
namespace {

// Table cases for SysopConsoleDevice. A local run, or line mode 1, gives "" whatever item 9 says.
// Line modes 0 and 2 give no device unless DOOR_CONSOLE is set. A non-empty DOOR_CONSOLE wins in
// every case, and an empty one counts as unset.
TEST(SysopConsoleDevice, FollowsTheLineModeAndDoorConsole) {
  struct Case {
    const char* name;
    bool localRun;
    int lineMode;
    std::optional<std::string> doorConsole;
    std::optional<std::string> device;
  };
  const Case cases[] = {
      {"local", true, -1, std::nullopt, ""},
      {"local, whatever item 9 says", true, 7, std::nullopt, ""},
      {"serial device", false, 1, std::nullopt, ""},
      {"the BBS's connection: headless", false, 0, std::nullopt, std::nullopt},
      {"no line asked for: the caller may still be on standard I/O", false, 2, std::nullopt,
       std::nullopt},
      {"the BBS's connection with DOOR_CONSOLE", false, 0, "/dev/pts/7", "/dev/pts/7"},
      {"local with DOOR_CONSOLE", true, -1, "/dev/pts/7", "/dev/pts/7"},
      {"an empty DOOR_CONSOLE counts as unset", false, 0, "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SysopConsoleDevice(c.localRun, c.lineMode, c.doorConsole), c.device) << c.name;
}

class SysopConsole : public test::SimTest {};

TEST_F(SysopConsole, OpensWhereTheSettingsSayAndReportsANamedTerminalThatFails) {
  // OpenSysopConsole takes the same two settings; sim.ConsoleDevice reports what was opened, and
  // nullopt means nothing was.
  OpenSysopConsole(false, 0);
  EXPECT_EQ(sim.ConsoleDevice(), std::nullopt);
  OpenSysopConsole(true, -1);
  EXPECT_EQ(sim.ConsoleDevice(), "");
  CloseSysopConsole();
  EXPECT_EQ(sim.ConsoleDevice(), std::nullopt);

  // Failing with the kNoTerminalOnStandardIo reason stands for a door with no terminal on standard
  // I/O. That failure must leave the error stream empty.
  sim.FailConsoleOpen(std::string(pc::kNoTerminalOnStandardIo));
  OpenSysopConsole(true, -1);
  EXPECT_EQ(sim.Errors(), "") << "a door run in the background is nothing to report";

  // A named terminal that cannot be opened is reported together with the variable and the reason.
  // It is reported even under line mode 0, and the console stays closed.
  sim.SetEnvironment("DOOR_CONSOLE", "/dev/pts/9");
  sim.FailConsoleOpen("/dev/pts/9: Permission denied");
  OpenSysopConsole(false, 0);
  EXPECT_EQ(sim.ConsoleDevice(), std::nullopt);
  EXPECT_EQ(sim.Errors(),
            "wirefox: the console is not shown: DOOR_CONSOLE=/dev/pts/9: /dev/pts/9: Permission "
            "denied\n");
}

// The door in a process of its own, with the caller's connection on standard input and output
// (a socket pair, as inetd hands it over), sends a text: the caller receives exactly that text,
// whether the console is headless or drawn on another terminal.
std::string CallerReceives(const std::optional<std::string>& doorConsole) {
  int caller = -1;
  // The child sets its environment before it builds the real LinuxPlatform. The door's set-up then
  // runs in order: the tables, the console reset, the console opened, and the line opened last.
  const pid_t child = ForkDoorOnSocket(caller, [&doorConsole] {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    if (doorConsole)
      ::setenv("DOOR_CONSOLE", doorConsole->c_str(), 1);
    else
      ::unsetenv("DOOR_CONSOLE");
    int code = 0;
    pc::LinuxPlatform platform;
    pc::ScopedPlatform installed(platform);
    SetFixedStrings();
    DoorSession.Emulation = 1;
    ResetConsole();
    std::int16_t irq = 0;
    OpenSysopConsole(false, 0);
    // Exit code 3 marks a line that would not open; the parent expects exit code 0.
    if (!CallerLine.Open(1, irq, 8, 'N', 0, 0, 1).ok) code = 3;
    SendTextNoRefresh("\x1b[1;33mHello, caller\r\n");
    for (int i = 0; i < 3; ++i)
      platform.Wait();
    CallerLine.Close();
    CloseSysopConsole();
    return code;
  });
  EXPECT_GT(child, 0);
  std::string received;
  char buffer[4096];
  ssize_t n;
  // read returns 0 only once the child has exited or closed its end. This is so because
  // ForkDoorOnSocket closed the parent's copy of the child's socket. The loop therefore also waits
  // for the child to finish.
  while ((n = ::read(caller, buffer, sizeof buffer)) > 0)
    received.append(buffer, static_cast<std::size_t>(n));
  ::close(caller);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return received;
}

TEST(CallersLine, NeverCarriesTheConsole) {
  EXPECT_EQ(CallerReceives(std::nullopt), "\x1b[1;33mHello, caller\r\n") << "headless";

  // The pseudo-terminal's slave path becomes DOOR_CONSOLE in the child, and the test reads what is
  // drawn there from the master side.
  PseudoTerminal sysop;
  const std::string received = CallerReceives(sysop.Path());
  EXPECT_EQ(received, "\x1b[1;33mHello, caller\r\n") << "drawn on the sysop's terminal";
  std::string drawn;
  // Reads until the master has been quiet for 50 ms. The caller must get only the text, while the
  // sysop's terminal must show it as well.
  while (!Quiet(sysop.Master())) {
    char buffer[8192];
    const ssize_t n = ::read(sysop.Master(), buffer, sizeof buffer);
    if (n <= 0) break;
    drawn.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_NE(drawn.find("Hello, caller"), std::string::npos) << "the sysop sees the text";
}

}  // namespace
}  // namespace wirefox
