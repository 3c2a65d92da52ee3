// The signals that end a process: the real platform in a child process, with the sysop's console
// on one pseudo-terminal and the caller's line on another, each set up as the terminal was before
// the door took it over. Whatever signal ends the door, both terminals have their settings back.
#include "wirefox/pc/process_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/support/terminal_io.h"
#include "wirefox/pc/linux_platform.h"

namespace wirefox::pc {
namespace {

// Whether two settings of a terminal are the same in everything the door changes.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && ::cfgetispeed(&a) == ::cfgetispeed(&b) &&
         ::cfgetospeed(&a) == ::cfgetospeed(&b) && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Reads and drops what the door has drawn on the console so far, so that its drawing never
// blocks. (No thread does it: the door is forked, and a fork copies only the thread that forks.)
void Drain(int fd) {
  pollfd p{fd, POLLIN, 0};
  char buffer[4096];
  while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0 &&
         ::read(fd, buffer, sizeof buffer) > 0) {
  }
}

struct Ending {
  pid_t door = -1;
  int status = 0;
  bool ended = false;
  std::string signals;  // what the door would write to its log
};

// Starts a door with its console on `console` and its line on `line`, sends it `signal` once it
// waits for the caller, and waits (with bounded patience) for it to end. `quiet`: the door's
// standard error goes nowhere.
Ending EndTheDoorWith(int signal, bool quiet, PseudoTerminal& console, PseudoTerminal& line) {
  int ready[2];
  int report[2];
  Ending ending;
  if (::pipe(ready) != 0 || ::pipe(report) != 0) return ending;
  ending.door = ::fork();
  if (ending.door == 0) {
    ::close(ready[0]);
    ::close(report[0]);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // a fault's core dump is not wanted here
    if (quiet) {
      // A sanitizer reports the fault signals it handles itself: an expected report, not news.
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDERR_FILENO);
    }
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("DOOR_CONSOLE_TERM", "xterm-256color", 1);
    LinuxPlatform platform;
    std::string error;
    if (!platform.OpenConsole(console.Path(), error)) ::_exit(3);
    LineRequest request;
    request.port = 1;
    request.driver = LineDriver::kSerialDevice;
    request.handle = -1;
    request.device = line.Path();
    if (!platform.OpenLine(request, error)) ::_exit(4);
    if (::write(ready[1], "r", 1) != 1) ::_exit(5);
    while (!platform.TerminationRequested())
      platform.Wait();
    // The orderly way out: the line and the console given back, the signals named for the log.
    const std::string signals = platform.SignalsReceived();
    platform.CloseLine();
    platform.CloseConsole();
    if (::write(report[1], signals.data(), signals.size()) < 0) ::_exit(6);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(report[1]);
  const int drawn = console.Master();
  const auto readyBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < readyBy) {
    Drain(drawn);
    pollfd p{ready[0], POLLIN, 0};
    char byte = 0;
    if (::poll(&p, 1, 10) == 1) {
      if (::read(ready[0], &byte, 1) == 1) ::kill(ending.door, signal);
      break;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    Drain(drawn);
    if (::waitpid(ending.door, &ending.status, WNOHANG) == ending.door) {
      ending.ended = true;
      break;
    }
    ::poll(nullptr, 0, 10);
  }
  if (!ending.ended) {
    ::kill(ending.door, SIGKILL);
    ::waitpid(ending.door, &ending.status, 0);
  }
  char buffer[256];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0)
    ending.signals.append(buffer, static_cast<std::size_t>(n));
  ::close(ready[0]);
  ::close(report[0]);
  return ending;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerTakesFaults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerTakesFaults = true;
#else
constexpr bool kSanitizerTakesFaults = false;
#endif
#else
constexpr bool kSanitizerTakesFaults = false;
#endif

// Every signal that would end the door on the spot and can be caught ends it the orderly way
// (exit code 0, the signal named in the log); a fault's signal still ends it, but only after both
// terminals have their settings back.
TEST(ProcessSignals, EverySignalThatEndsTheDoorLeavesBothTerminalsAsTheyWere) {
  struct Case {
    int signal;
    bool orderly;
  };
  const Case cases[] = {
      {SIGTERM, true},  {SIGINT, true},    {SIGQUIT, true},  {SIGUSR1, true}, {SIGUSR2, true},
      {SIGALRM, true},  {SIGVTALRM, true}, {SIGPROF, true},  {SIGIO, true},   {SIGPWR, true},
      {SIGRTMIN, true}, {SIGRTMAX, true},  {SIGSEGV, false}, {SIGBUS, false}, {SIGFPE, false},
      {SIGILL, false},  {SIGABRT, false},  {SIGTRAP, false}, {SIGSYS, false}, {SIGXCPU, false},
      {SIGXFSZ, false},
  };
  for (const Case& c : cases) {
    const std::string name = SignalName(c.signal);
    PseudoTerminal console;
    PseudoTerminal line;
    console.MakeCooked();
    line.MakeCooked();
    const termios consoleBefore = console.Settings();
    const termios lineBefore = line.Settings();
    const Ending ending = EndTheDoorWith(c.signal, !c.orderly, console, line);
    ASSERT_TRUE(ending.ended) << name << ": the door did not end";
    EXPECT_TRUE(SameSettings(console.Settings(), consoleBefore)) << name << ": the console";
    EXPECT_TRUE(SameSettings(line.Settings(), lineBefore)) << name << ": the caller's line";
    if (c.orderly) {
      EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0)
          << name << ": status " << ending.status;
      EXPECT_EQ(ending.signals, name);
    } else {
      const bool sanitizerReport =
          kSanitizerTakesFaults && WIFEXITED(ending.status) && WEXITSTATUS(ending.status) != 0 &&
          (c.signal == SIGSEGV || c.signal == SIGBUS || c.signal == SIGFPE);
      EXPECT_TRUE((WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == c.signal) ||
                  sanitizerReport)
          << name << ": status " << ending.status;
    }
  }
}

TEST(ProcessSignals, NamesTheSignalsThatAskedTheDoorToEnd) {
  InstallSignalHandlers();
  EXPECT_EQ(TerminationSignalNames(), "");
  std::raise(SIGUSR2);
  std::raise(SIGQUIT);
  std::raise(SIGRTMIN + 2);
  EXPECT_TRUE(TerminationRequested());
  EXPECT_EQ(TerminationSignalNames(), "SIGQUIT SIGUSR2 SIGRTMIN+2");
  EXPECT_EQ(SignalName(SIGXFSZ), "SIGXFSZ");
  EXPECT_EQ(SignalName(SIGRTMIN), "SIGRTMIN");
}

// Standard descriptors that were closed at start get /dev/null, so that the next file opened
// does not take their number; an open one (here a pipe, as a caller's connection would be) stays.
TEST(StandardDescriptors, OnlyClosedOnesAreOpenedOnDevNull) {
  int saved[3];
  for (int fd = 0; fd < 3; ++fd)
    saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  ::dup2(pipeFds[0], STDIN_FILENO);
  ::close(STDOUT_FILENO);
  ::close(STDERR_FILENO);
  OpenClosedStandardDescriptors();
  std::string targets[3];
  for (int fd = 0; fd < 3; ++fd) {
    char target[256] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (::readlink(link.c_str(), target, sizeof target - 1) > 0) targets[fd] = target;
  }
  const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Back as they were before anything is reported.
  for (int fd = 0; fd < 3; ++fd) {
    ::dup2(saved[fd], fd);
    ::close(saved[fd]);
  }
  EXPECT_EQ(targets[0].rfind("pipe:", 0), 0u) << targets[0];
  EXPECT_EQ(targets[1], "/dev/null");
  EXPECT_EQ(targets[2], "/dev/null");
  EXPECT_GT(next, STDERR_FILENO);
  ::close(next);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

}  // namespace
}  // namespace wirefox::pc
