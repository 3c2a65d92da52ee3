// A caller who stops reading, on the real platform: the door in a process of its own on
// pc::LinuxPlatform, the caller on a socket pair whose end is never read, the sysop's console on
// a pseudo-terminal (DOOR_CONSOLE), a 100 KiB picture being sent. The door must stay the sysop's:
// SIGTERM and the sysop's Alt-X end it at once, and the console goes on being drawn.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/terminal_io.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/open_door.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/setup.h"
#include "wirefox/output/screen_file.h"
#include "wirefox/pc/linux_platform.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {
namespace {

using Clock = std::chrono::steady_clock;

std::string Picture() {
  std::string picture;
  for (int n = 0; picture.size() < 100 * 1024; ++n)
    picture += "\x1b[1;3" + std::to_string(n % 8) + "m" + std::string(70, '#') + "\r\n";
  return picture;
}

// The door's side: opens the door and shows the picture; the exit code of the way out.
int ShowPictureToAStalledCaller(const std::string& dir, const std::string& console) {
  if (::chdir(dir.c_str()) != 0) return 4;
  // A small send buffer: the socket fills after a few KiB, as a stalled TCP peer's window does.
  const int small = 4096;
  ::setsockopt(STDOUT_FILENO, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::setenv("DOOR_CONSOLE", console.c_str(), 1);
  pc::LinuxPlatform platform;
  pc::ScopedPlatform installed(platform);
  CallerInfo.CallerName = "Ada Lovelace";
  CallerInfo.CallerSpeed = "38400 Baud";
  CallerInfo.ComPortText = "1";
  CallerInfo.GraphicsText = "1";
  CallerInfo.MinutesText = "60";
  SetFixedStrings();
  SetAnsiAttributeStrings(CallerInfo.GraphicsText);
  DoorTextTable texts;
  DoorStateTable states;
  BuildDoorTables(texts, states);
  states[AllowTimeAdjust] = 1;  // the sysop's minute keys change the status row
  try {
    std::int16_t irq = 0;
    OpenDoor(texts, states, 0, 0, irq);
    if (!platform.ConsoleShown()) return 5;
    std::string answer;
    ShowScreenFile("welcome", "", answer, 1);
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  }
  return 6;  // the picture was sent whole: the caller never read it
}

struct StallRun {
  int status = -1;
  Clock::duration afterAsking{};  // from the request to end to the door's end
  std::string console;            // what the console's terminal was sent after the request
};

// Starts the door, waits until the caller's socket is full and the door blocked, does `ask` (to
// the door's pid and the console's master side) and waits, within bounded patience, for the end.
StallRun RunStalled(const std::function<void(pid_t, int)>& ask) {
  test::TempDir dir;
  dir.Write("WELCOME.ANS", Picture());
  PseudoTerminal sysop;
  const winsize size{25, 80, 0, 0};  // room for the status row
  ::ioctl(sysop.Master(), TIOCSWINSZ, &size);
  std::atomic<bool> asked{false}, done{false};
  std::mutex mutex;
  std::string console;
  int caller = -1;
  const std::string path = sysop.Path();
  const std::string where = dir.Path();
  const pid_t child =
      ForkDoorOnSocket(caller, [&] { return ShowPictureToAStalledCaller(where, path); });
  // The sysop's terminal is read all the time, from after the fork on: a process forked while
  // another thread runs may inherit a lock that thread held and wait for it for ever.
  std::thread sysopReader([&] {
    char buffer[65536];
    while (!done) {
      pollfd p{sysop.Master(), POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      const ssize_t n = ::read(sysop.Master(), buffer, sizeof buffer);
      if (n <= 0) break;
      if (asked) {
        std::lock_guard<std::mutex> lock(mutex);
        console.append(buffer, static_cast<std::size_t>(n));
      }
    }
  });
  StallRun run;
  if (child > 0) {
    // The door has opened (the caller never answers its question about the character set) and
    // filled the socket: what waits for the caller stays the same for half a second.
    int waiting = -1, last = -1, same = 0;
    for (auto begin = Clock::now(); same < 25 && Clock::now() - begin < kPatience; ++same) {
      ::poll(nullptr, 0, 20);
      if (::ioctl(caller, FIONREAD, &waiting) != 0 || waiting != last || waiting <= 0) same = 0;
      last = waiting;
    }
    asked = true;
    const auto start = Clock::now();
    ask(child, sysop.Master());
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0 && Clock::now() - start < kPatience)
      ::poll(nullptr, 0, 10);
    run.afterAsking = Clock::now() - start;
    if (::waitpid(child, &status, WNOHANG) == 0) {  // still blocked: the fault
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::poll(nullptr, 0, 100);
  done = true;
  sysopReader.join();
  if (caller >= 0) ::close(caller);
  std::lock_guard<std::mutex> lock(mutex);
  run.console = console;
  return run;
}

TEST(StalledLine, SigtermEndsTheDoorAtOnce) {
  const StallRun run = RunStalled([](pid_t door, int) { ::kill(door, SIGTERM); });
  EXPECT_EQ(run.status, 0);
  EXPECT_LT(run.afterAsking, std::chrono::seconds(1));
}

// The sysop's keys are read and served while the caller's line takes nothing, and the console is
// drawn: Alt-- takes a minute from the caller (60 minutes left become 59), which the status row
// shows before Alt-X (ESC x from the sysop's terminal) ends the door.
TEST(StalledLine, TheSysopsKeysActAndTheConsoleIsDrawn) {
  const StallRun run = RunStalled([](pid_t, int console) {
    Put(console, "\x1b-");
    ::poll(nullptr, 0, 500);
    Put(console, "\x1bx");
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_LT(run.afterAsking, std::chrono::milliseconds(1500));
  // The terminal is given back (the alternate screen left) only at the end.
  const auto givenBack = run.console.find("\x1b[?1049l");
  ASSERT_NE(givenBack, std::string::npos);
  EXPECT_NE(run.console.substr(0, givenBack).find("59"), std::string::npos)
      << "the status row was not drawn with the minute taken: " << run.console;
}

}  // namespace
}  // namespace wirefox
