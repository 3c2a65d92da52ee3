#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/terminal_io.h"
#include "wirefox/pc/clock.h"
#include "wirefox/pc/linux_platform.h"
#include "wirefox/pc/process_signals.h"

namespace wirefox {
namespace {

class Pipe {
 public:
  Pipe() {
    if (::pipe(fds_) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int Read() const { return fds_[0]; }
  void Put(char c) const { ASSERT_EQ(::write(fds_[1], &c, 1), 1); }

 private:
  int fds_[2];
};

TEST(LinuxPlatform, WaitHandsReadableInputToItsOwner) {
  pc::LinuxPlatform platform;
  Pipe pipe;
  std::string taken;
  platform.AddInputSource(pipe.Read(), [&] {
    char c;
    if (::read(pipe.Read(), &c, 1) == 1) taken.push_back(c);
  });
  pipe.Put('x');
  platform.Wait();
  EXPECT_EQ(taken, "x");
  platform.RemoveInputSource(pipe.Read());
  pipe.Put('y');
  platform.Wait();  // no longer watched: the byte stays in the pipe
  EXPECT_EQ(taken, "x");
}

TEST(LinuxPlatform, ASourceThatWantsNothingIsNotWatched) {
  pc::LinuxPlatform platform;
  Pipe pipe;
  int calls = 0;
  platform.AddInputSource(
      pipe.Read(), [&] { ++calls; }, [] { return false; });  // its buffer is full, say
  pipe.Put('x');
  const std::uint32_t before = platform.Ticks();
  platform.Wait();  // sleeps to the next tick instead of returning at once for the byte
  EXPECT_EQ(calls, 0);
  EXPECT_NE(platform.Ticks(), before);
}

TEST(LinuxPlatform, TheTickCounterFollowsTheLocalTimeOfDay) {
  pc::LinuxPlatform platform;
  std::int64_t nanos = 0;
  pc::CalendarDate date;
  const std::uint32_t first = platform.Ticks();
  pc::LocalTimeNow(nanos, date);
  const std::uint32_t second = platform.Ticks();
  const std::uint32_t computed = pc::TicksAtNanos(nanos);
  // Read between two readings of the counter (which may have passed midnight in between).
  EXPECT_LE(pc::TicksBetween(first, computed), pc::TicksBetween(first, second));
  EXPECT_GE(date.month, 1);
  EXPECT_LE(date.month, 12);
}

// The steady clock starts at the tick counter and moves on with real time.
TEST(LinuxPlatform, TheSteadyClockStartsAtTheTimeOfDayAndCountsRealTime) {
  pc::LinuxPlatform platform;
  const std::uint32_t before = platform.Ticks();
  const std::uint64_t first = platform.SteadyTicks();
  const std::uint32_t after = platform.Ticks();
  EXPECT_LE(pc::TicksBetween(before, static_cast<std::uint32_t>(first % pc::kTicksPerDay)),
            pc::TicksBetween(before, after));
  const auto started = std::chrono::steady_clock::now();
  while (platform.SteadyTicks() < first + 2) {
    ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    platform.Wait();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(54));
}

// A caller's key that a carrier check takes in between two waits (as the sysop's hot-key check
// does) is looked at at once: the next wait does not sleep to the next tick with the key in the
// line's buffer. Each round starts just after a tick boundary, so a wait that returns in the same
// tick returned at once.
TEST(LinuxPlatform, AKeyTakenInBetweenWaitsEndsTheNextWaitAtOnce) {
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  {
    pc::LinuxPlatform platform;
    pc::LineRequest request;
    request.port = 1;
    request.handle = sockets[0];
    std::string error;
    ASSERT_TRUE(platform.OpenLine(request, error)) << error;
    int atOnce = 0;
    for (int round = 0; round < 20; ++round) {
      platform.Wait();  // nothing new: sleeps to the tick boundary
      ASSERT_EQ(::write(sockets[1], "k", 1), 1);
      ASSERT_TRUE(platform.LineCarrier());  // takes the key into the line's buffer
      const std::uint32_t before = platform.Ticks();
      platform.Wait();
      if (platform.Ticks() == before) ++atOnce;
      ASSERT_TRUE(platform.LineCharWaiting());
      EXPECT_EQ(platform.LineReadChar(), 'k');
    }
    // A key left unread makes one wait return at once, not every wait: no spin.
    ASSERT_EQ(::write(sockets[1], "z", 1), 1);
    ASSERT_TRUE(platform.LineCarrier());
    platform.Wait();
    const std::uint32_t before = platform.Ticks();
    platform.Wait();
    EXPECT_NE(platform.Ticks(), before) << "the second wait slept to the tick";
    EXPECT_GE(atOnce, 18) << "of 20 waits with a key taken in before them";
  }
  ::close(sockets[0]);
  ::close(sockets[1]);
}

TEST(LinuxPlatform, RunsAProgramAndReportsOneThatCannotStart) {
  pc::LinuxPlatform platform;
  std::string error;
  EXPECT_EQ(platform.RunInteractive("true", error), 0);
  EXPECT_EQ(platform.RunInteractive("false", error), 1);
  EXPECT_EQ(error, "");
  EXPECT_EQ(platform.RunInteractive("/no/such/interpreter", error), -1);
  EXPECT_EQ(error, "cannot start /no/such/interpreter: No such file or directory");
}

TEST(LinuxPlatform, ReadsTheEnvironment) {
  pc::LinuxPlatform platform;
  ::setenv("WIREFOX_TEST_SETTING", "/dev/pts/7", 1);
  EXPECT_EQ(platform.Environment("WIREFOX_TEST_SETTING"), "/dev/pts/7");
  ::unsetenv("WIREFOX_TEST_SETTING");
  EXPECT_EQ(platform.Environment("WIREFOX_TEST_SETTING"), std::nullopt);
}

// SIGTERM and SIGINT always ask the door to leave; SIGHUP does when no line is open (the sysop's
// terminal has gone), and is a lost carrier otherwise.
TEST(LinuxPlatform, SignalsThatEndTheDoor) {
  struct Case {
    int signal;
    bool lineOpen;
    bool leaves;
  };
  for (const Case c : {Case{SIGHUP, true, false}, Case{SIGHUP, false, true},
                       Case{SIGTERM, true, true}, Case{SIGINT, false, true}}) {
    const pid_t child = ::fork();
    if (child == 0) {
      pc::LinuxPlatform platform;
      pc::InstallSignalHandlers();
      int sockets[2];
      ::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets);
      ::dup2(sockets[0], STDIN_FILENO);
      ::dup2(sockets[0], STDOUT_FILENO);
      pc::LineRequest request;
      request.port = 1;
      std::string error;
      if (c.lineOpen && !platform.OpenLine(request, error)) ::_exit(3);
      std::raise(c.signal);
      ::_exit(platform.TerminationRequested() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << c.signal;
    EXPECT_EQ(WEXITSTATUS(status), c.leaves ? 1 : 0)
        << "signal " << c.signal << " line " << c.lineOpen;
  }
}

// A program the sysop runs does not keep the door from leaving when the BBS asks it to end: the
// program is asked to end too, and killed when it will not.
TEST(LinuxPlatform, ARequestToEndEndsTheSysopsProgram) {
  test::TempDir dir;
  const std::string polite = dir.Write("polite.sh", "#!/bin/sh\nexec sleep 30\n");
  const std::string stubborn =
      dir.Write("stubborn.sh", "#!/bin/sh\ntrap '' HUP TERM\nexec sleep 30\n");
  for (const std::string& script : {polite, stubborn}) {
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      pc::LinuxPlatform platform;
      pc::InstallSignalHandlers();
      std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(::getpid(), SIGTERM);
      }).detach();
      std::string error;
      platform.RunInteractive(script, error);
      ::_exit(platform.TerminationRequested() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15))
        << script << " kept the door";
  }
}

// Whether process `pid` is still there (a zombie counts as gone: it runs no more).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

// Programs the sysop started in the shell and left running do not outlive it: when the shell
// returns, its whole process group is asked to end, and killed after a grace.
TEST(LinuxPlatform, ProgramsLeftRunningInTheShellEndWithIt) {
  test::TempDir dir;
  const std::string pidFile = dir.Path() + "/sleeper.pid";
  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      {"a sleeper", "#!/bin/sh\nsleep 1000 &\necho $! > " + pidFile + "\n"},
      {"one that ignores HUP and TERM",
       "#!/bin/sh\n(trap '' HUP TERM; exec sleep 1000) &\necho $! > " + pidFile + "\n"},
  };
  for (const Case& c : cases) {
    const std::string script = dir.Write("shell.sh", c.script);
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    pc::LinuxPlatform platform;
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(platform.RunInteractive(script, error), 0) << error;
    const auto took = std::chrono::steady_clock::now() - started;
    std::ifstream in(pidFile);
    pid_t sleeper = 0;
    ASSERT_TRUE(in >> sleeper) << c.name;
    const bool gone = WaitUntil([&] { return !Running(sleeper); });
    EXPECT_TRUE(gone) << c.name << " outlived the shell";
    if (!gone) ::kill(sleeper, SIGKILL);
    EXPECT_LT(took, std::chrono::seconds(4)) << c.name;
  }
}

// When the console's terminal is the door's controlling terminal, the shell's group has its
// foreground while it runs, and the door has it back afterwards.
TEST(LinuxPlatform, TheShellHasTheTerminalsForegroundAndTheDoorTakesItBack) {
  test::TempDir dir;
  const std::string out = dir.Path() + "/groups.txt";
  // The shell's own process group and the terminal's foreground group, from /proc.
  const std::string script = dir.Write(
      "shell.sh",
      "#!/bin/sh\nset -- $(sed 's/.*) //' /proc/$$/stat)\necho \"$$ $3 $6\" > " + out + "\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  PseudoTerminal pty;
  const pid_t door = ::fork();
  if (door == 0) {
    // A session of its own with the pseudo-terminal as its controlling terminal, as a door run
    // from the sysop's own terminal has.
    ::setsid();
    const int terminal = ::open(pty.Path().c_str(), O_RDWR);
    if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(2);
    ::dup2(terminal, STDIN_FILENO);
    ::dup2(terminal, STDOUT_FILENO);
    ::setenv("DOOR_CONSOLE_TERM", "xterm-256color", 1);
    std::thread([master = pty.Master()] {
      char buffer[4096];
      while (::read(master, buffer, sizeof buffer) > 0) {
      }
    }).detach();
    pc::LinuxPlatform platform;
    std::string error;
    if (!platform.OpenConsole("", error)) ::_exit(3);
    if (platform.RunInteractive(script, error) != 0) ::_exit(4);
    if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) ::_exit(5);
    platform.CloseConsole();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_TRUE(WaitUntil([&] { return ::waitpid(door, &status, WNOHANG) == door; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(out);
  long shell = 0, group = 0, foreground = 0;
  ASSERT_TRUE(in >> shell >> group >> foreground);
  EXPECT_EQ(group, shell) << "a process group of its own";
  EXPECT_EQ(foreground, shell) << "in the terminal's foreground";
}

// Reads both masters until `child` ends or the patience runs out (then it is killed); its wait
// status, or nothing when it had to be killed.
std::optional<int> AwaitChildReading(pid_t child, std::initializer_list<int> masters,
                                     std::string* firstOutput = nullptr) {
  int status = 0;
  const bool ended = WaitUntil([&] {
    bool first = true;
    for (int master : masters) {
      char buffer[8192];
      pollfd p{master, POLLIN, 0};
      while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        if (first && firstOutput != nullptr) firstOutput->append(buffer, n);
      }
      first = false;
    }
    return ::waitpid(child, &status, WNOHANG) == child;
  });
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return std::nullopt;
  }
  return status;
}

// The terminal number /proc/PID/stat gives for the terminal device at `path`.
long TerminalNumber(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return -1;
  const unsigned long major = major(status.st_rdev), minor = minor(status.st_rdev);
  return static_cast<long>((minor & 0xff) | (major << 8) | ((minor & ~0xffUL) << 12));
}

// Under a BBS the door's controlling terminal is the caller's pseudo-terminal and the console is
// another terminal. The shell then leads a session of its own: with the console's terminal as
// its controlling terminal and in its foreground when no other session has that terminal, else
// with no controlling terminal at all, so that it never finds itself in a background group and
// stops itself. The door runs in a child process whose session has the caller's terminal.
TEST(LinuxPlatform, UnderABbsTheShellLeadsASessionOfItsOwn) {
  test::TempDir dir;
  const std::string out = dir.Path() + "/session.txt";
  // The shell's pid, group, session, controlling terminal and that terminal's foreground group.
  const std::string script =
      dir.Write("shell.sh",
                "#!/bin/sh\nset -- $(sed 's/.*) //' /proc/$$/stat)\necho \"$$ $3 $4 "
                "$5 $6\" > " +
                    out + "\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  for (const bool consoleTaken : {false, true}) {
    SCOPED_TRACE(consoleTaken ? "the console's terminal is another session's"
                              : "the console's terminal is nobody's");
    std::remove(out.c_str());
    PseudoTerminal caller;
    PseudoTerminal console;
    // A tmux pane, say: another session has the console's terminal.
    pid_t holder = -1;
    if (consoleTaken) {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      holder = ::fork();
      if (holder == 0) {
        ::setsid();
        const int terminal = ::open(console.Path().c_str(), O_RDWR);
        if (terminal >= 0 && ::ioctl(terminal, TIOCSCTTY, 0) == 0) {
          [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
        }
        ::pause();
        ::_exit(0);
      }
      ::close(ready[1]);
      char c = 0;
      ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the holder took the terminal";
      ::close(ready[0]);
    }
    const pid_t door = ::fork();
    if (door == 0) {
      ::setsid();
      const int terminal = ::open(caller.Path().c_str(), O_RDWR);
      if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(2);
      ::dup2(terminal, STDIN_FILENO);
      ::dup2(terminal, STDOUT_FILENO);
      ::setenv("DOOR_CONSOLE_TERM", "xterm-256color", 1);
      pc::LinuxPlatform platform;
      std::string error;
      if (!platform.OpenConsole(console.Path(), error)) ::_exit(3);
      if (platform.RunInteractive(script, error) != 0) ::_exit(4);
      platform.CloseConsole();
      ::_exit(0);
    }
    const std::optional<int> status = AwaitChildReading(door, {console.Master(), caller.Master()});
    if (holder > 0) {
      ::kill(holder, SIGKILL);
      ::waitpid(holder, nullptr, 0);
    }
    ASSERT_TRUE(status.has_value()) << "the door hung";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    std::ifstream in(out);
    long shell = 0, group = 0, session = 0, terminal = 0, foreground = 0;
    ASSERT_TRUE(in >> shell >> group >> session >> terminal >> foreground);
    EXPECT_EQ(session, shell) << "a session of its own";
    EXPECT_EQ(group, shell);
    if (consoleTaken) {
      EXPECT_EQ(terminal, 0) << "no controlling terminal";
    } else {
      EXPECT_EQ(terminal, TerminalNumber(console.Path())) << "the console's terminal";
      EXPECT_EQ(foreground, shell) << "in the terminal's foreground";
    }
  }
}

// A shell that stops (SIGSTOP from outside, a stop for job control) does not hold the door: the
// door sees the stop, says so on the console's terminal, ends the shell and goes on.
TEST(LinuxPlatform, AShellThatStopsIsEndedAndTheDoorGoesOn) {
  test::TempDir dir;
  const std::string script = dir.Write("shell.sh", "#!/bin/sh\nkill -STOP $$\nexec sleep 30\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  PseudoTerminal console;
  const auto started = std::chrono::steady_clock::now();
  const pid_t door = ::fork();
  if (door == 0) {
    ::setenv("DOOR_CONSOLE_TERM", "xterm-256color", 1);
    pc::LinuxPlatform platform;
    std::string error;
    if (!platform.OpenConsole(console.Path(), error)) ::_exit(3);
    platform.RunInteractive(script, error);
    platform.CloseConsole();
    ::_exit(error == script + " stopped (SIGSTOP) and was ended" ? 0 : 4);
  }
  std::string shown;
  const std::optional<int> status = AwaitChildReading(door, {console.Master()}, &shown);
  ASSERT_TRUE(status.has_value()) << "the door waited for the stopped shell";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << " (4: the error)";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_NE(shown.find("*** The shell has stopped (SIGSTOP): the door ends it and goes back to "
                       "the call."),
            std::string::npos)
      << shown;
}

// Standard error that shares a non-blocking file with the caller's line: a full buffer delays the
// message instead of losing it.
TEST(LinuxPlatform, AMessageWaitsForAFullStandardErrorRatherThanBeingLost) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    ::fcntl(STDERR_FILENO, F_SETFL, ::fcntl(STDERR_FILENO, F_GETFL) | O_NONBLOCK);
    const std::string filler(4096, '.');
    while (::write(STDERR_FILENO, filler.data(), filler.size()) > 0) {
    }
    pc::LinuxPlatform platform;
    platform.WriteError("wirefox: the message\n");
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the buffer stays full a while
  std::string got;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    got.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::string message = "wirefox: the message\n";
  ASSERT_GE(got.size(), message.size());
  EXPECT_EQ(got.substr(got.size() - message.size()), message);
}

}  // namespace
}  // namespace wirefox
