#include "wirefox/pc/linux_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "wirefox/pc/clock.h"
#include "wirefox/pc/process_signals.h"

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

std::uint64_t LinuxPlatform::SteadyTicks() {
  timespec now{};
  if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::int64_t nanos = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  if (steadyOriginNanos_ < 0) {
    steadyOriginNanos_ = nanos;
    steadyOriginTick_ = Ticks();
  }
  return steadyOriginTick_ + TicksInDuration(nanos - steadyOriginNanos_);
}

namespace {

constexpr std::chrono::milliseconds kDrawInterval{50};

// Writes as much of `text` on `fd` as it takes, retrying after a signal; what a descriptor that
// fails or takes nothing refuses is lost.
void WriteWhatIsTaken(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}
constexpr std::chrono::milliseconds kKeyReadInterval{50};

}  // namespace

LinuxPlatform::~LinuxPlatform() {
  CloseConsole();
  WithdrawConsoleOffer();
}

void LinuxPlatform::Wait() {
  ServeConsoleOffer();
  // A wait for the line to take queued output is part of output that runs on (a slow caller, a
  // modem): the console is drawn at most every 50 ms then, not once a piece.
  if (line_.WantsToWrite()) {
    DrawSoon();
  } else {
    Draw();
  }
  // Input the line took in since the last wait (a carrier check drains the line between waits)
  // came after the door last looked for it: the door looks again at once rather than sleeping to
  // the next tick with a caller's key in the buffer. Input that nobody reads does not bring this
  // about twice, so a wait never spins.
  if (line_.Arrivals() != arrivalsSeen_) {
    arrivalsSeen_ = line_.Arrivals();
    return;
  }
  struct SeenOnReturn {
    LinuxPlatform& platform;
    ~SeenOnReturn() { platform.arrivalsSeen_ = platform.line_.Arrivals(); }
  } seen{*this};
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
  // So does what waits for the console's terminal.
  const bool drawing = console_.IsOpen() && console_.OutputWaiting();
  if (drawing) fds.push_back(pollfd{console_.WriteDescriptor(), POLLOUT, 0});
  const bool writing = line_.WantsToWrite();
  if (writing) fds.push_back(pollfd{line_.WriteFd(), POLLOUT, 0});
  const int ready = ::ppoll(fds.empty() ? nullptr : fds.data(), fds.size(), &timeout, nullptr);
  if (ready <= 0) {
    FlushConsole();  // the minute a stalled terminal has is counted here too
    return;          // the tick moved, or a signal arrived: the caller looks again
  }
  if (writing && fds.back().revents != 0) line_.Flush();  // room, or an error the write reports
  if (drawing && fds[which.size()].revents != 0) FlushConsole();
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
  if (keys_.empty()) ReadKeysSoon();
  if (keys_.empty()) return std::nullopt;
  const KeyStroke key = keys_.front();
  keys_.pop_front();
  return key;
}

// A terminal cannot tell whether Alt is held; an Alt combination at the head of the buffer is
// the sign of it. The hot-key check asks this first, so it reads the terminal as PeekKey does:
// a door kept busy by a caller never waits, and a key read only later by PeekKey would reach the
// door as an ordinary key.
bool LinuxPlatform::AltHeld() {
  if (keys_.empty()) ReadKeysSoon();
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
  FlushConsole();
}

void LinuxPlatform::FlushConsole() {
  if (!console_.IsOpen()) return;
  std::string why;
  const ConsoleOutput::State state = console_.Flush(SteadyTicks(), why);
  if (state != ConsoleOutput::State::kFine) GiveUpConsole(why);
}

void LinuxPlatform::GiveUpConsole(const std::string& why) {
  RemoveInputSource(console_.InputDescriptor());
  console_.GiveUp();
  keys_.clear();
  if (attached_ >= 0) {
    DetachConsole(why);
    return;
  }
  ReportConsoleEvent("console: given up, " + why + "; the door goes on without it");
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
  WatchConsoleKeys();
  Draw();
  return true;
}

void LinuxPlatform::WatchConsoleKeys() {
  keys_.clear();  // nothing read from a terminal before is for this console
  AddInputSource(
      console_.InputDescriptor(), [this] { console_.ReadKeys(keys_); },
      [this] { return !console_.InputGone() && keys_.size() < kKeyBufferCapacity; });
}

void LinuxPlatform::CloseConsole() {
  if (!console_.IsOpen()) return;
  Draw();
  RemoveInputSource(console_.InputDescriptor());
  console_.Close();
}

namespace {

// The terminal device open on `fd`, or nothing when it is no terminal. TIOCGDEV gives the
// terminal itself where the file is only a way to it (/dev/tty, /dev/console); its number is in
// the kernel's encoding, taken apart here into the C library's.
std::optional<dev_t> TerminalDevice(int fd) {
  if (fd < 0 || ::isatty(fd) != 1) return std::nullopt;
  unsigned int number = 0;
  if (::ioctl(fd, TIOCGDEV, &number) == 0) {
    return makedev((number & 0xfff00) >> 8, (number & 0xff) | ((number >> 12) & 0xfff00));
  }
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode)) return status.st_rdev;
  return std::nullopt;
}

}  // namespace

bool LinuxPlatform::ConsoleOnLine() {
  return console_.IsOpen() && (TerminalIsLine(console_.InputDescriptor()) ||
                               TerminalIsLine(console_.OutputDescriptor()));
}

bool LinuxPlatform::TerminalIsLine(int fd) {
  const std::optional<dev_t> terminal = TerminalDevice(fd);
  if (!terminal) return false;
  const bool line = line_.IsOpen();
  for (int lineFd : {line ? line_.ReadDescriptor() : STDIN_FILENO,
                     line ? line_.WriteDescriptor() : STDOUT_FILENO}) {
    if (TerminalDevice(lineFd) == terminal) return true;
  }
  return false;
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
  } else if (request.connectPort > 0) {
    opened = line_.OpenConnectedPort(request.connectPort, request.telnet, reason);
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

namespace {

constexpr auto kProgramPoll = std::chrono::milliseconds(20);
// How long the programs of the sysop's shell have to end after they were asked to (SIGHUP, as a
// terminal hang-up would, and SIGTERM) before they are killed.
constexpr auto kProgramGrace = std::chrono::seconds(2);

void Pause(std::chrono::milliseconds length) {
  const timespec pause{0, std::chrono::nanoseconds(length).count()};
  ::nanosleep(&pause, nullptr);
}

// Runs `action` with SIGTTOU held back: a process that is not in its terminal's foreground is
// otherwise stopped when it sets the terminal's foreground or modes, or writes with TOSTOP set.
template <typename Action>
void WithoutTtou(Action action) {
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
  action();
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// What a program run by RunInteractive leads: a process group in the door's session, or a
// session of its own. Either way what it starts may be elsewhere: an interactive shell puts every
// job in a process group of its own, and a program may leave the session (setsid) or be left
// behind by its parent (it then becomes the door's child: the door is a subreaper meanwhile). So
// the program's processes are everything the door is the ancestor of through the program, or
// through an orphan that came to the door since the program started, as well as every process
// of the program's session.
struct ProgramGroup {
  pid_t leader;
  std::uint64_t started;  // the leader's start time (clock ticks since boot); 0 unknown
  bool session;
};

// A process as /proc tells it.
struct Process {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t session = 0;
  std::uint64_t started = 0;
  bool zombie = false;
};

std::optional<Process> ReadProcess(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;  // gone meanwhile
  // pid (name) state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt utime
  // stime cutime cstime priority nice num_threads itrealvalue starttime ...; the name may hold
  // blanks and parentheses.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  Process process;
  char state = 0;
  long parent = 0, group = 0, session = 0;
  if (!(fields >> state >> parent >> group >> session)) return std::nullopt;
  std::string skipped;
  for (int field = 7; field < 22; ++field)
    fields >> skipped;
  if (!(fields >> process.started)) return std::nullopt;
  process.pid = static_cast<pid_t>(std::strtol(pid.c_str(), nullptr, 10));
  process.parent = static_cast<pid_t>(parent);
  process.session = static_cast<pid_t>(session);
  process.zombie = state == 'Z';
  return process;
}

// When process `pid` started; 0 when /proc does not tell.
std::uint64_t StartTime(pid_t pid) {
  const std::optional<Process> process = ReadProcess(std::to_string(pid));
  return process ? process->started : 0;
}

// The processes of `group` now.
std::vector<Process> Members(const ProgramGroup& group) {
  std::vector<Process> all;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return all;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (std::optional<Process> process = ReadProcess(entry->d_name)) all.push_back(*process);
  }
  ::closedir(proc);
  std::unordered_map<pid_t, const Process*> byPid;
  for (const Process& process : all)
    byPid[process.pid] = &process;
  const pid_t door = ::getpid();
  // Whether the ancestors of `process` lead to the door through one of the door's children that
  // is the program or started after it (what the program started, orphaned): the door's other
  // children, if it has any, and their descendants are not the program's.
  const auto descends = [&](const Process& process) {
    const Process* at = &process;
    for (std::size_t steps = 0; steps < all.size(); ++steps) {
      if (at->pid == door) return false;
      if (at->parent == door) {
        return at->pid == group.leader || (group.started != 0 && at->started >= group.started);
      }
      const auto parent = byPid.find(at->parent);
      if (parent == byPid.end()) return false;
      at = parent->second;
    }
    return false;
  };
  std::vector<Process> members;
  for (const Process& process : all) {
    if ((group.session && process.session == group.leader) || descends(process))
      members.push_back(process);
  }
  return members;
}

void Signal(const ProgramGroup& group, int signal) {
  if (!group.session) ::kill(-group.leader, signal);  // even where /proc is not there
  for (const Process& member : Members(group)) {
    if (!member.zombie) ::kill(member.pid, signal);
  }
}

// Whether anything of `group` still runs. The door is the reaper of what the program left
// (RunInteractive makes it one), so what has ended is waited for here and leaves no zombie.
bool Running(const ProgramGroup& group) {
  bool running = false;
  if (!group.session) {
    int status = 0;
    while (::waitpid(-group.leader, &status, WNOHANG) > 0) {
    }
    running = !(::kill(-group.leader, 0) != 0 && errno == ESRCH);
  }
  for (const Process& member : Members(group)) {
    if (!member.zombie) {
      running = true;
    } else {
      int status = 0;
      ::waitpid(member.pid, &status, WNOHANG);  // nothing when it is not the door's child
    }
  }
  return running;
}

// Asks every process of `group` to end: SIGHUP as a terminal hang-up would (an interactive
// shell ignores SIGTERM), SIGTERM, and SIGCONT for one that is stopped, so it sees them.
void AskGroupToEnd(const ProgramGroup& group) {
  Signal(group, SIGHUP);
  Signal(group, SIGTERM);
  Signal(group, SIGCONT);
}

// Ends what is left of `group` once its leader has returned: the programs it left running (in
// the background, in jobs of their own, in sessions of their own) are asked to end, and killed
// when they have not ended after the grace. Returns once nothing of it runs, or a moment after
// the kill.
void EndGroup(const ProgramGroup& group,
              std::optional<std::chrono::steady_clock::time_point> askedToEnd) {
  std::optional<std::chrono::steady_clock::time_point> killed;
  for (;;) {
    if (!Running(group)) return;
    const auto now = std::chrono::steady_clock::now();
    if (!askedToEnd) {
      AskGroupToEnd(group);
      askedToEnd = now;
    } else if (now - *askedToEnd > kProgramGrace) {
      // Again on every pass: a process its parent started just before the last look is in the
      // next one.
      Signal(group, SIGKILL);
      if (!killed) killed = now;
      if (now - *killed > std::chrono::seconds(1)) {
        return;  // one the kernel cannot end yet (in an uninterruptible wait): not for ever
      }
    }
    Pause(kProgramPoll);
  }
}

// Writes `text` as a line of its own on the terminal `fd`, for the sysop in the program there.
void Tell(int fd, const std::string& text) {
  const std::string line = "\r\n" + text + "\r\n";
  WithoutTtou([fd, &line] { WriteWhatIsTaken(fd, line); });
}

// In the child, before the program is executed: closes every descriptor from 3 up but `keep`,
// those the door was left by the BBS (another node's connection, say) as well as its own. Only
// system calls here: the child of a process with threads may call nothing else.
void CloseDescriptorsFrom3But(int keep) {
  const auto closeRange = [](unsigned first, unsigned last) {
    if (first > last || ::close_range(first, last, 0) == 0) return;
    // A kernel without close_range: one at a time, up to the limit on open descriptors.
    rlimit limit{};
    rlim_t top = 1 << 20;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      top = std::min<rlim_t>(top, limit.rlim_cur);
    for (rlim_t fd = first; fd <= last && fd < top; ++fd)
      ::close(static_cast<int>(fd));
  };
  closeRange(3, static_cast<unsigned>(keep) - 1);
  closeRange(static_cast<unsigned>(keep) + 1, ~0U);
}

}  // namespace

// Waits for the program the sysop runs (the leader of process group or session `child`). When
// the door is asked to end meanwhile (SIGTERM: the BBS wants it gone), the whole group is asked
// to end too, and killed if it has not ended two seconds later, so that the door can still leave
// the normal way and give back the line and terminal. A program that stops is ended the same
// way: nothing but the door could continue it, and a door waiting for it would wait for ever.
int LinuxPlatform::AwaitProgram(int child, std::uint64_t childStarted, bool ownSession,
                                int terminal, const ProgramWatch& watch,
                                std::optional<std::chrono::steady_clock::time_point>& askedToEnd,
                                std::string& stopSignal) {
  const ProgramGroup group{child, childStarted, ownSession};
  for (;;) {
    int waitStatus = 0;
    const pid_t done = ::waitpid(child, &waitStatus, WNOHANG | WUNTRACED);
    if (done == child && WIFSTOPPED(waitStatus)) {
      if (stopSignal.empty()) {
        stopSignal = SignalName(WSTOPSIG(waitStatus));
        Tell(terminal, "*** The shell has stopped (" + stopSignal +
                           "): the door ends it and goes back to the call.");
      }
      if (!askedToEnd) {
        AskGroupToEnd(group);
        askedToEnd = std::chrono::steady_clock::now();
      }
    } else if (done == child || (done < 0 && errno != EINTR)) {
      return waitStatus;
    }
    if (watch) {
      if (const std::string said = watch(); !said.empty()) Tell(terminal, said);
    }
    if (!askedToEnd && TerminationRequested()) {
      AskGroupToEnd(group);
      askedToEnd = std::chrono::steady_clock::now();
    } else if (askedToEnd && std::chrono::steady_clock::now() - *askedToEnd > kProgramGrace) {
      Signal(group, SIGKILL);
    }
    Pause(kProgramPoll);
  }
}

int LinuxPlatform::RunInteractive(const std::string& program, std::string& error,
                                  const ProgramWatch& watch) {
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
      WithoutTtou([this] { platform.console_.Resume(); });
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
  const bool onConsole = terminalIn >= 0 && terminalOut >= 0;
  const int programTerminal = onConsole ? terminalIn : STDIN_FILENO;
  const int programOutput = onConsole ? terminalOut : STDOUT_FILENO;
  // When the program's terminal is the door's controlling terminal and the door has its
  // foreground (a run from the sysop's own terminal), the program's group gets the foreground
  // (the keys' signals, reading it) while it runs, and the door takes it back after. Otherwise
  // the program leads a session of its own: under a BBS the door's controlling terminal is the
  // caller's, where a shell in a group of the door's session would find itself in the
  // background and stop itself.
  const pid_t doorGroup = ::getpgrp();
  const bool foreground = ::tcgetpgrp(programTerminal) == doorGroup;
  // Whatever the shell leaves running in the background becomes the door's child, so the door
  // can wait for it when it ends the group.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t child = ::fork();
  if (child == 0) {
    if (foreground) {
      // A process group of its own, so that leaving can end everything started in it.
      ::setpgid(0, 0);
      WithoutTtou([programTerminal] { ::tcsetpgrp(programTerminal, ::getpid()); });
    } else {
      ::setsid();
    }
    // The report of a failed start, on a descriptor the terminal's cannot take.
    const int report = ::fcntl(startPipe[1], F_DUPFD_CLOEXEC, 3);
    if (onConsole) {
      ::dup2(terminalIn, STDIN_FILENO);
      ::dup2(terminalOut, STDOUT_FILENO);
      ::dup2(terminalOut, STDERR_FILENO);
      // Refused when the terminal is another session's controlling terminal (a tmux pane, the
      // door's own terminal in the background); the program then has none.
      if (!foreground) ::ioctl(STDIN_FILENO, TIOCSCTTY, 0);
    }
    CloseDescriptorsFrom3But(report);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execvp(program.c_str(), argv);
    const int code = errno;  // the exec failed: tell the parent why
    [[maybe_unused]] ssize_t n = ::write(report, &code, sizeof code);
    ::_exit(127);
  }
  ::close(startPipe[1]);
  int status = -1;
  if (child < 0) {
    error = std::string("cannot start ") + program + ": " + std::strerror(errno);
  } else {
    // Set in both, so that neither the door nor the program goes on before it is done. (A
    // session of its own is the child's alone to make: a group made for it first would refuse
    // it.)
    if (foreground) {
      ::setpgid(child, child);
      WithoutTtou([programTerminal, child] { ::tcsetpgrp(programTerminal, child); });
    }
    int execError = 0;
    ssize_t got;
    do {
      got = ::read(startPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    // Read before the program is waited for: /proc forgets it once it has been.
    const std::uint64_t started = StartTime(child);
    std::optional<std::chrono::steady_clock::time_point> askedToEnd;
    std::string stopSignal;
    const int waitStatus =
        AwaitProgram(child, started, !foreground, programOutput, watch, askedToEnd, stopSignal);
    if (foreground)
      WithoutTtou([programTerminal, doorGroup] { ::tcsetpgrp(programTerminal, doorGroup); });
    EndGroup(ProgramGroup{child, started, !foreground}, askedToEnd);
    if (got == static_cast<ssize_t>(sizeof execError)) {
      error = std::string("cannot start ") + program + ": " + std::strerror(execError);
    } else {
      status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
      if (!stopSignal.empty()) error = program + " stopped (" + stopSignal + ") and was ended";
    }
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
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
    WriteWhatIsTaken(fd, lines);
  }
  ::close(fd);
}

std::string LinuxPlatform::SignalsReceived() {
  std::string names = TerminationSignalNames();
  if (HangupSignalled()) names += names.empty() ? "SIGHUP" : " SIGHUP";
  return names;
}

}  // namespace wirefox::pc
