#include "pc/linux_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/clock.h"
#include "pc/process_signals.h"

namespace wirefox::pc {

void LocalTimeNow(std::int64_t& nanosSinceMidnight, CalendarDate& date) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  const std::time_t seconds = now.tv_sec;
  ::localtime_r(&seconds, &local);
  // The wall-clock time of day, as DOS keeps it: a day that changes to or from summer time is
  // simply an hour shorter or longer at its end.
  const std::int64_t secondOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  nanosSinceMidnight = secondOfDay * 1'000'000'000 + now.tv_nsec;
  date = CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::uint32_t LinuxPlatform::Ticks() {
  std::int64_t nanos = 0;
  CalendarDate date;
  LocalTimeNow(nanos, date);
  return TicksAtNanos(nanos);
}

CalendarDate LinuxPlatform::Today() {
  std::int64_t nanos = 0;
  CalendarDate date;
  LocalTimeNow(nanos, date);
  return date;
}

namespace {

constexpr std::size_t kKeyBufferCapacity = 16;
constexpr std::chrono::milliseconds kDrawInterval{50};
constexpr std::chrono::milliseconds kKeyReadInterval{50};

}  // namespace

LinuxPlatform::~LinuxPlatform() {
  CloseConsole();
}

void LinuxPlatform::Wait() {
  // A wait for the line to take queued output is part of output that runs on (a slow caller, a
  // modem): the console is drawn at most every 50 ms then, not once a piece.
  if (line_.WantsToWrite()) {
    DrawSoon();
  } else {
    Draw();
  }
  std::int64_t nanos = 0;
  CalendarDate date;
  LocalTimeNow(nanos, date);
  const std::uint32_t tick = TicksAtNanos(nanos);
  std::int64_t sleep = NanosAtTick(tick + 1) - nanos;
  if (sleep < 1'000'000) sleep = 1'000'000;  // never a zero timeout: that would be a spin
  timespec timeout{};
  timeout.tv_sec = static_cast<std::time_t>(sleep / 1'000'000'000);
  timeout.tv_nsec = static_cast<long>(sleep % 1'000'000'000);

  std::vector<pollfd> fds;
  std::vector<std::size_t> which;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (sources_[i].wanted && !sources_[i].wanted()) continue;
    fds.push_back(pollfd{sources_[i].fd, POLLIN, 0});
    which.push_back(i);
  }
  // Output the line could not send at once goes out when the line takes more.
  const bool writing = line_.WantsToWrite();
  if (writing) fds.push_back(pollfd{line_.WriteFd(), POLLOUT, 0});
  const int ready = ::ppoll(fds.empty() ? nullptr : fds.data(), fds.size(), &timeout, nullptr);
  if (ready <= 0) return;  // the tick moved, or a signal arrived: the caller looks again
  if (writing && fds.back().revents != 0) line_.Flush();  // room, or an error the write reports
  // Callbacks may add or remove sources, so take the list of ready descriptors first.
  std::vector<int> readyFds;
  for (std::size_t k = 0; k < which.size(); ++k) {
    if (fds[k].revents != 0) readyFds.push_back(fds[k].fd);
  }
  for (int fd : readyFds) {
    auto it = std::find_if(sources_.begin(), sources_.end(),
                           [fd](const InputSource& s) { return s.fd == fd; });
    if (it != sources_.end()) {
      std::function<void()> callback = it->onReadable;
      callback();
    }
  }
}

void LinuxPlatform::ReleaseTimeSlice() {
  ::sched_yield();
}

bool LinuxPlatform::TerminationRequested() {
  // SIGHUP is a lost carrier while a line is open; without one it means the sysop's terminal has
  // gone, and the door leaves as it does for SIGTERM.
  return pc::TerminationRequested() || (!line_.IsOpen() && HangupSignalled());
}

void LinuxPlatform::AddInputSource(int fd, std::function<void()> onReadable,
                                   std::function<bool()> wanted) {
  RemoveInputSource(fd);
  sources_.push_back(InputSource{fd, std::move(onReadable), std::move(wanted)});
}

void LinuxPlatform::RemoveInputSource(int fd) {
  std::erase_if(sources_, [fd](const InputSource& s) { return s.fd == fd; });
}

std::optional<KeyStroke> LinuxPlatform::PeekKey() {
  if (keys_.empty()) ReadKeysSoon();
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<KeyStroke> LinuxPlatform::TakeKey() {
  if (keys_.empty()) return std::nullopt;
  const KeyStroke key = keys_.front();
  keys_.pop_front();
  return key;
}

// A terminal cannot tell whether Alt is held; an Alt combination at the head of the buffer is
// the sign of it.
bool LinuxPlatform::AltHeld() {
  return !keys_.empty() && keys_.front().alt;
}

void LinuxPlatform::SetCursor(int row, int column) {
  video_.cursorRow = row;
  video_.cursorColumn = column;
  DrawSoon();
}

void LinuxPlatform::DrawSoon() {
  if (!console_.IsOpen()) return;
  if (std::chrono::steady_clock::now() - lastDrawn_ >= kDrawInterval) Draw();
}

void LinuxPlatform::Draw() {
  if (!console_.IsOpen()) return;
  console_.Draw(video_);
  ++drawings_;
  lastDrawn_ = std::chrono::steady_clock::now();
}

// Waits read the keyboard through their input sources; this is for the door that polls for keys
// between pieces of output and does not wait at all.
void LinuxPlatform::ReadKeysSoon() {
  if (!console_.IsOpen() || console_.InputGone() || keys_.size() >= kKeyBufferCapacity) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastKeysRead_ < kKeyReadInterval) return;
  lastKeysRead_ = now;
  pollfd fd{console_.InputDescriptor(), POLLIN, 0};
  if (::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0) console_.ReadKeys(keys_);
}

bool LinuxPlatform::OpenConsole(const std::string& device, std::string& error) {
  CloseConsole();
  std::string type = Environment("DOOR_CONSOLE_TERM").value_or("");
  if (type.empty()) type = Environment("TERM").value_or("");
  if (!console_.Open(device, type, error)) return false;
  AddInputSource(
      console_.InputDescriptor(), [this] { console_.ReadKeys(keys_); },
      [this] { return !console_.InputGone() && keys_.size() < kKeyBufferCapacity; });
  Draw();
  return true;
}

void LinuxPlatform::CloseConsole() {
  if (!console_.IsOpen()) return;
  Draw();
  RemoveInputSource(console_.InputDescriptor());
  console_.Close();
}

// The line to the caller: the drivers in linux_line.cpp. The inherited connection is a socket
// the BBS left open on the request's handle, or else the one on standard input and output; a
// serial device is a terminal the BBS left open on the handle, or else the device named in the
// request. A handle of the wrong kind, or one that is not open, is passed over.
bool LinuxPlatform::OpenLine(const LineRequest& request, std::string& error) {
  std::string reason;
  bool opened = false;
  if (request.driver == LineDriver::kSerialDevice) {
    opened = IsOpenTerminal(request.handle)
                 ? line_.OpenTerminalHandle(request.handle, request.handshake, reason)
                 : line_.OpenDevice(request.device, request.handshake, reason);
  } else {
    opened = IsOpenSocket(request.handle)
                 ? line_.OpenSocketHandle(request.handle, request.telnet, reason)
                 : line_.OpenInherited(STDIN_FILENO, STDOUT_FILENO, request.handshake,
                                       request.telnet, reason);
  }
  if (!opened) error = "COM" + std::to_string(request.port) + ": " + reason;
  return opened;
}
void LinuxPlatform::CloseLine() {
  line_.Close();
}
bool LinuxPlatform::LineCharWaiting() {
  return line_.CharWaiting();
}
std::uint8_t LinuxPlatform::LineReadChar() {
  return line_.ReadChar();
}
void LinuxPlatform::LineSend(std::string_view bytes, bool giveUpWithoutCarrier) {
  line_.Send(bytes, giveUpWithoutCarrier);
}
bool LinuxPlatform::LineCarrier() {
  return line_.Carrier();
}
void LinuxPlatform::LineSetDtr(bool raised) {
  line_.SetDtr(raised);
}
void LinuxPlatform::LinePurgeInput() {
  line_.PurgeInput();
}
void LinuxPlatform::LinePurgeOutput() {
  line_.PurgeOutput();
}

std::string LinuxPlatform::WorkingDirectory() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

std::optional<std::string> LinuxPlatform::Environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Waits for the program the sysop runs. When the door is asked to end meanwhile (SIGTERM: the BBS
// wants it gone), the program is asked to end too, SIGHUP as a terminal hang-up would (an
// interactive shell ignores SIGTERM) and SIGTERM, and is killed if it has not ended two seconds
// later, so that the door can still leave the normal way and give back the line and terminal.
int LinuxPlatform::AwaitProgram(int child) {
  constexpr auto kPoll = std::chrono::milliseconds(50);
  constexpr auto kGrace = std::chrono::seconds(2);
  std::optional<std::chrono::steady_clock::time_point> askedToEnd;
  for (;;) {
    int waitStatus = 0;
    const pid_t done = ::waitpid(child, &waitStatus, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) return waitStatus;
    if (!askedToEnd && TerminationRequested()) {
      ::kill(child, SIGHUP);
      ::kill(child, SIGTERM);
      askedToEnd = std::chrono::steady_clock::now();
    } else if (askedToEnd && std::chrono::steady_clock::now() - *askedToEnd > kGrace) {
      ::kill(child, SIGKILL);
    }
    const timespec pause{0, std::chrono::nanoseconds(kPoll).count()};
    ::nanosleep(&pause, nullptr);
  }
}

int LinuxPlatform::RunInteractive(const std::string& program, std::string& error) {
  // Like system(): the door ignores the terminal's interrupt and quit keys while the program runs,
  // and the program gets them with their usual effect.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  // The program gets the sysop's terminal in its normal mode, and the door takes it back after.
  Draw();
  console_.Suspend();
  struct ResumeConsole {
    LinuxPlatform& platform;
    ~ResumeConsole() {
      platform.console_.Resume();
      platform.Draw();
    }
  } resume{*this};
  int startPipe[2];
  if (::pipe2(startPipe, O_CLOEXEC) != 0) {
    error = std::string("cannot start ") + program + ": " + std::strerror(errno);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    return -1;
  }
  // The program runs on the sysop's terminal, which need not be the door's standard input and
  // output: those may be the caller's line.
  const int terminalIn = console_.InputDescriptor();
  const int terminalOut = console_.OutputDescriptor();
  const pid_t child = ::fork();
  if (child == 0) {
    if (terminalIn >= 0 && terminalOut >= 0) {
      ::dup2(terminalIn, STDIN_FILENO);
      ::dup2(terminalOut, STDOUT_FILENO);
      ::dup2(terminalOut, STDERR_FILENO);
    }
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    ::close(startPipe[0]);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execvp(program.c_str(), argv);
    const int code = errno;  // the exec failed: tell the parent why
    [[maybe_unused]] ssize_t n = ::write(startPipe[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(startPipe[1]);
  int status = -1;
  if (child < 0) {
    error = std::string("cannot start ") + program + ": " + std::strerror(errno);
  } else {
    int execError = 0;
    ssize_t got;
    do {
      got = ::read(startPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    const int waitStatus = AwaitProgram(child);
    if (got == static_cast<ssize_t>(sizeof execError)) {
      error = std::string("cannot start ") + program + ": " + std::strerror(execError);
    } else {
      status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    }
  }
  ::close(startPipe[0]);
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  return status;
}

void LinuxPlatform::WriteError(std::string_view text) {
  // Standard error may share its open file with the caller's line on standard output, which is
  // non-blocking while the line is open: a full buffer then waits a little instead of losing the
  // message, but never for ever.
  int patience = 20;  // times 100 ms
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && patience-- > 0) {
        pollfd writable{STDERR_FILENO, POLLOUT, 0};
        ::poll(&writable, 1, 100);
        continue;
      }
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A terminal device is written without becoming the door's controlling terminal and without
// waiting on it: a sysop's terminal that does not take the message at once loses it.
void LinuxPlatform::WriteToTerminal(const std::string& device, std::string_view text) {
  if (device.empty()) return;
  const int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  if (::isatty(fd) == 1) {
    // A terminal in raw mode does not turn LF into CR LF: write the line ends in full.
    std::string lines;
    for (char c : text) {
      if (c == '\n') lines.push_back('\r');
      lines.push_back(c);
    }
    std::string_view rest = lines;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
}

std::string LinuxPlatform::SignalsReceived() {
  std::string names;
  switch (pc::TerminationSignal()) {
    case SIGTERM:
      names = "SIGTERM";
      break;
    case SIGINT:
      names = "SIGINT";
      break;
    default:
      break;
  }
  if (HangupSignalled()) names += names.empty() ? "SIGHUP" : " SIGHUP";
  return names;
}

}  // namespace wirefox::pc
