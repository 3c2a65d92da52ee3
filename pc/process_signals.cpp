#include "wirefox/pc/process_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace wirefox::pc {

namespace {

volatile std::sig_atomic_t hangupSignal = 0;
volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t terminationReceived[NSIG] = {};
volatile std::sig_atomic_t resizeSignal = 0;

// The signals that end a process at once by default and can be caught; each asks the door to
// leave the orderly way. The real-time signals are added where they are installed.
constexpr int kEndingSignals[] = {
    SIGTERM,   SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The signals of a fault or a hard limit: the terminals are restored, then the signal acts.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL, SIGABRT,
                                 SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};

// A terminal taken over, as the fault handler reads it: `fd` is set last, once the rest is in
// place, and cleared first.
struct TerminalSlot {
  volatile std::sig_atomic_t fd = -1;
  termios settings{};
  char farewell[64] = {};
  std::size_t farewellSize = 0;
};
TerminalSlot terminals[4];

// What a fault signal did before the door's handler was installed, to be put back when it comes.
struct sigaction faultPrevious[NSIG];
bool faultInstalled[NSIG] = {};

extern "C" void OnHangup(int) {
  hangupSignal = 1;
}
extern "C" void OnTermination(int signal) {
  if (signal > 0 && signal < NSIG) terminationReceived[signal] = 1;
  terminationSignal = signal;
}
extern "C" void OnResize(int) {
  resizeSignal = 1;
}
extern "C" void OnBrokenPipe(int) {}

// Only async-signal-safe calls: sigprocmask, tcsetattr, poll, write, sigaction, raise.
extern "C" void OnFault(int signal) {
  const int savedErrno = errno;
  // A door that is not in the terminal's foreground (the sysop's shell has it) would be stopped
  // by SIGTTOU on tcsetattr: hold SIGTTOU back.
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, nullptr);
  for (TerminalSlot& slot : terminals) {
    const int fd = slot.fd;
    if (fd < 0) continue;
    ::tcsetattr(fd, TCSANOW, &slot.settings);
    // The farewell only to a terminal that takes output now: one that nobody reads would hold
    // the door here, dying, for good.
    pollfd room{fd, POLLOUT, 0};
    if (slot.farewellSize > 0 && ::poll(&room, 1, 0) == 1 && (room.revents & POLLOUT) != 0) {
      [[maybe_unused]] const ssize_t n = ::write(fd, slot.farewell, slot.farewellSize);
    }
  }
  // What the signal did before takes over: the default action, or a sanitizer's report. The
  // signal is held back while this handler runs, so raised again it acts on the return; a fault
  // of the processor itself happens again on the return and acts then.
  ::sigaction(signal, &faultPrevious[signal], nullptr);
  ::raise(signal);
  errno = savedErrno;
}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // poll and ppoll still return early, so waits look again
  ::sigaction(signal, &action, nullptr);
}

void CatchFault(int signal) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0) return;
  if (current.sa_handler == OnFault) return;  // installed already
  if (!faultInstalled[signal]) {
    // Inherited ignored: the door leaves it so (SIGXFSZ ignored makes a write too large fail
    // instead of ending the process).
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) return;
  }
  faultPrevious[signal] = current;
  faultInstalled[signal] = true;
  struct sigaction action {};
  action.sa_handler = OnFault;
  sigemptyset(&action.sa_mask);
  // On the alternate stack where there is one (a sanitizer's), so that even a stack overflow
  // gives the terminals back.
  action.sa_flags = SA_ONSTACK;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Catch(SIGPIPE, OnBrokenPipe);
  Catch(SIGHUP, OnHangup);
  for (int signal : kEndingSignals)
    Catch(signal, OnTermination);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    Catch(signal, OnTermination);
  Catch(SIGWINCH, OnResize);
  for (int signal : kFaultSignals)
    CatchFault(signal);
}

bool TerminationRequested() {
  return terminationSignal != 0;
}

int TerminationSignal() {
  return terminationSignal;
}

std::string TerminationSignalNames() {
  std::string names;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (terminationReceived[signal] == 0) continue;
    if (!names.empty()) names += ' ';
    names += SignalName(signal);
  }
  return names;
}

std::string SignalName(int signal) {
  struct Named {
    int number;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},     {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
      {SIGTRAP, "SIGTRAP"},     {SIGABRT, "SIGABRT"},   {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
      {SIGKILL, "SIGKILL"},     {SIGUSR1, "SIGUSR1"},   {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
      {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"},   {SIGTERM, "SIGTERM"}, {SIGCHLD, "SIGCHLD"},
      {SIGCONT, "SIGCONT"},     {SIGSTOP, "SIGSTOP"},   {SIGTSTP, "SIGTSTP"}, {SIGTTIN, "SIGTTIN"},
      {SIGTTOU, "SIGTTOU"},     {SIGURG, "SIGURG"},     {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
      {SIGPROF, "SIGPROF"},     {SIGWINCH, "SIGWINCH"}, {SIGIO, "SIGIO"},     {SIGSYS, "SIGSYS"},
      {SIGVTALRM, "SIGVTALRM"},
#ifdef SIGPWR
      {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
      {SIGSTKFLT, "SIGSTKFLT"},
#endif
  };
  for (const Named& named : kNames) {
    if (named.number == signal) return named.name;
  }
  if (signal >= SIGRTMIN && signal <= SIGRTMAX)
    return signal == SIGRTMIN ? "SIGRTMIN" : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  return "signal " + std::to_string(signal);
}

bool HangupSignalled() {
  return hangupSignal != 0;
}

void ClearHangupSignal() {
  hangupSignal = 0;
}

bool TakeResizeSignal() {
  if (resizeSignal == 0) return false;
  resizeSignal = 0;
  return true;
}

void ForgetSignals() {
  terminationSignal = 0;
  for (volatile std::sig_atomic_t& received : terminationReceived)
    received = 0;
  hangupSignal = 0;
  resizeSignal = 0;
}

void RememberTerminal(int fd, const termios& settings, std::string_view farewell) {
  if (fd < 0) return;
  ForgetTerminal(fd);
  for (TerminalSlot& slot : terminals) {
    if (slot.fd >= 0) continue;
    slot.settings = settings;
    slot.farewellSize = std::min(farewell.size(), sizeof slot.farewell - 1);
    if (slot.farewellSize > 0) std::memcpy(slot.farewell, farewell.data(), slot.farewellSize);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.fd = fd;
    return;
  }
}

void ForgetTerminal(int fd) {
  for (TerminalSlot& slot : terminals) {
    if (slot.fd == fd) slot.fd = -1;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: `fd` itself, as the ones below it are open by now.
    const int nothing = ::open("/dev/null", O_RDWR);
    if (nothing < 0) return;  // no /dev/null (a bare chroot): nothing better to put there
    if (nothing != fd) {
      ::dup2(nothing, fd);
      ::close(nothing);
    }
  }
}

}  // namespace wirefox::pc
