#include "wirefox/pc/console_attach.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "wirefox/pc/console_socket.h"

namespace wirefox::pc {

namespace {

constexpr char kDetachKey = 0x1D;  // Ctrl-]
// How long the door has to answer an attach, and to give its console up after a detach.
constexpr auto kAnswerPatience = std::chrono::seconds(5);
constexpr auto kLetGoPatience = std::chrono::seconds(1);
// How long a list waits for a door's "busy".
constexpr int kBusyPatienceMillis = 250;

volatile sig_atomic_t resized = 0;
volatile sig_atomic_t endingSignal = 0;

void OnResize(int) {
  resized = 1;
}
void OnEnd(int signal) {
  endingSignal = signal;
}

void Say(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Writes all of `bytes` to `fd`, waiting for it as long as it takes; false when it fails.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, 100);
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int Remaining(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// One line from the door (without its "\n"), read a byte at a time so that nothing after it is
// taken; nothing when the connection closed or no line came in time.
std::optional<std::string> ReadLine(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string line;
  for (;;) {
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, Remaining(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char c = 0;
    const ssize_t n = ::recv(fd, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    if (line.size() < 512) line.push_back(c);
  }
}

// The folder of the console sockets, checked: it must be the user's own and closed to others
// (else anyone could put a socket there that reads the sysop's keys).

std::optional<std::string> CheckedFolder(const std::string& given) {
  const std::string folder = ConsoleFolder(given, ::geteuid());
  if (::access(folder.c_str(), F_OK) != 0 && errno == ENOENT) {
    Say("wirefox-console: no door offers a console: " + folder + " is not there\n");
    return std::nullopt;
  }
  std::string error;
  if (!CheckConsoleFolder(folder, ::geteuid(), error)) {
    Say("wirefox-console: " + error + "; not used\n");
    return std::nullopt;
  }
  return folder;
}

// The sysop's terminal in raw mode, and back as it was.
class RawTerminal {
 public:
  bool Enter() {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return false;
    termios raw = saved_;
    ::cfmakeraw(&raw);
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
    entered_ = true;
    return true;
  }
  void Leave() {
    if (!entered_) return;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    entered_ = false;
  }
  ~RawTerminal() { Leave(); }

 private:
  termios saved_{};
  bool entered_ = false;
};

// What gives the sysop's screen back when the door could not do it itself (it did not answer
// the detach in time): plain colours, the cursor shown, the normal screen, the normal keypad.
std::string ScreenBack() {
  int status = 0;
  if (::setupterm(nullptr, STDOUT_FILENO, &status) != OK) return "\x1b[0m\x1b[?25h";
  std::string bytes;
  for (const char* name : {"sgr0", "cnorm", "rmcup", "rmkx"}) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    bytes += value;
  }
  return bytes;
}

void CopyWindowSize(int master) {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    ::ioctl(master, TIOCSWINSZ, &size);
}

// Relays what the door writes on `master` to the sysop's terminal until the door has closed its
// side (which is how it gives the console up) or the patience ends; whether it did.
bool RelayUntilLetGo(int master) {
  const auto deadline = std::chrono::steady_clock::now() + kLetGoPatience;
  for (;;) {
    pollfd readable{master, POLLIN, 0};
    const int ready = ::poll(&readable, 1, Remaining(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return true;  // EIO: nobody has the terminal side open any more
    WriteAll(STDOUT_FILENO, std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

}  // namespace

int AttachToConsole(const std::string& given, const std::string& target) {
  const std::optional<std::string> name = SocketNameForTarget(target);
  if (!name) {
    Say("wirefox-console: '" + target + "' is not a node number (nor pidNNN)\n");
    return kAttachUsage;
  }
  const std::string node = name->substr(0, 4) == "node"
                               ? "node " + name->substr(4, name->size() - 9)
                               : name->substr(0, name->size() - 5);
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
    Say("wirefox-console: standard input and output are not a terminal\n");
    return kAttachNoTerminal;
  }
  const char* typeSetting = std::getenv("TERM");
  const std::string type = typeSetting != nullptr ? typeSetting : "";
  if (type.empty()) {
    Say("wirefox-console: the terminal's type is not known (TERM is not set)\n");
    return kAttachNoTerminal;
  }
  const std::optional<std::string> folder = CheckedFolder(given);
  if (!folder) return kAttachNoConsole;
  const std::string path = *folder + "/" + *name;

  const int connection = ConnectToConsoleSocket(path);
  if (connection < 0) {
    const int code = errno;
    if (code == ENOENT) {
      Say("wirefox-console: " + node + " offers no console (" + path + " is not there)\n");
      return kAttachNoConsole;
    }
    if (code == ECONNREFUSED) {
      Say("wirefox-console: " + node + "'s door is not running (" + path + " is left over)\n");
      return kAttachNoConsole;
    }
    Say("wirefox-console: " + path + ": " + std::strerror(code) + "\n");
    return code == EACCES || code == EPERM ? kAttachRefused : kAttachNoConsole;
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closeConnection{connection};
  // Only a door of this user gets the sysop's keys.
  const std::optional<uid_t> peer = PeerUser(connection);
  if (!peer || *peer != ::geteuid()) {
    Say("wirefox-console: " + path + " is not offered by a door of this user; not attached\n");
    return kAttachRefused;
  }

  // The pair the console is shown on: the door gets the terminal side, this program keeps the
  // master side.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char slaveName[128] = {};
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, slaveName, sizeof slaveName) != 0) {
    Say(std::string("wirefox-console: no pseudo-terminal: ") + std::strerror(errno) + "\n");
    if (master >= 0) ::close(master);
    return kAttachNoConsole;
  }
  Closer closeMaster{master};
  const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    Say(std::string("wirefox-console: ") + slaveName + ": " + std::strerror(errno) + "\n");
    return kAttachNoConsole;
  }
  CopyWindowSize(master);
  const bool sent = SendTerminal(connection, slave, type);
  const int sendError = errno;
  ::close(slave);  // the door's copy is the only one: its closing is seen as the end
  // A door that turned the connection away at once (busy, another user) has closed it before
  // the terminal went: its answer is there all the same.
  if (!sent && sendError != EPIPE && sendError != ECONNRESET) {
    Say("wirefox-console: " + node + ": " + std::strerror(sendError) + "\n");
    return kAttachNoConsole;
  }
  const std::optional<std::string> answer =
      ReadLine(connection, std::chrono::steady_clock::now() + kAnswerPatience);
  if (!answer) {
    Say("wirefox-console: " + node + " did not answer\n");
    return kAttachNoConsole;
  }
  if (*answer == "busy") {
    Say("wirefox-console: " + node + " is busy: a console is shown already\n");
    return kAttachBusy;
  }
  if (answer->rfind("refused: ", 0) == 0) {
    Say("wirefox-console: " + node + " refused: " + answer->substr(9) + "\n");
    return kAttachRefused;
  }
  if (*answer != "attached") {
    Say("wirefox-console: " + node + ": " + *answer + "\n");
    return kAttachNoConsole;
  }

  // Signals: handled only while ppoll waits, so none is missed between a check and the wait.
  sigset_t handled, during;
  sigemptyset(&handled);
  for (int s : {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    sigaddset(&handled, s);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &handled, &before);
  during = before;
  for (int s : {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    sigdelset(&during, s);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnResize;
  ::sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnEnd;
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
    ::sigaction(s, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  RawTerminal raw;
  WriteAll(STDOUT_FILENO, "attached to " + node + "; Ctrl-] detaches\r\n");
  raw.Enter();
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  enum class End { kDetached, kDoorEnded, kDoorLetGo, kTerminalGone, kSignal } end;
  bool doorSaidEnded = false;
  for (;;) {
    if (endingSignal != 0) {
      end = End::kSignal;
      break;
    }
    if (resized != 0) {
      resized = 0;
      CopyWindowSize(master);
      SendLine(connection, "resize\n");
    }
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {master, POLLIN, 0}, {connection, POLLIN, 0}};
    const int ready = ::ppoll(fds, 3, nullptr, &during);
    if (ready < 0) {
      if (errno == EINTR) continue;
      end = End::kTerminalGone;
      break;
    }
    char buffer[4096];
    if (fds[1].revents != 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        WriteAll(STDOUT_FILENO, std::string_view(buffer, static_cast<std::size_t>(n)));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // The door closed its side: it has let the console go. Its connection says why.
        fds[1].fd = -1;
        if (!doorSaidEnded) {
          const std::optional<std::string> line =
              ReadLine(connection, std::chrono::steady_clock::now() + kLetGoPatience);
          doorSaidEnded = line == std::optional<std::string>("ended");
        }
        end = doorSaidEnded ? End::kDoorEnded : End::kDoorLetGo;
        break;
      }
    }
    if (fds[2].revents != 0) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        if (std::string_view(buffer, static_cast<std::size_t>(n)).find("ended") !=
            std::string_view::npos)
          doorSaidEnded = true;
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        RelayUntilLetGo(master);
        end = doorSaidEnded ? End::kDoorEnded : End::kDoorLetGo;
        break;
      }
    }
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        end = End::kTerminalGone;
        break;
      }
      std::string_view keys(buffer, static_cast<std::size_t>(n));
      const std::size_t detach = keys.find(kDetachKey);
      // Keys the door's terminal has no room for are dropped, as a full keyboard buffer drops
      // them: this program never stops relaying the door's drawing because of them.
      const std::string_view toDoor = keys.substr(0, detach);
      if (!toDoor.empty()) {
        [[maybe_unused]] const ssize_t written = ::write(master, toDoor.data(), toDoor.size());
      }
      if (detach != std::string_view::npos) {
        end = End::kDetached;
        break;
      }
    }
  }

  bool screenGivenBack = end == End::kDoorEnded || end == End::kDoorLetGo;
  if (end == End::kDetached || end == End::kSignal || end == End::kTerminalGone) {
    // The door sees the connection close and gives its console up; its last drawing gives the
    // screen back.
    ::shutdown(connection, SHUT_RDWR);
    if (end != End::kTerminalGone) screenGivenBack = RelayUntilLetGo(master);
  }
  if (!screenGivenBack && end != End::kTerminalGone) WriteAll(STDOUT_FILENO, ScreenBack());
  raw.Leave();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  switch (end) {
    case End::kDetached:
      Say("wirefox-console: detached from " + node + "; the call goes on\n");
      return kAttachDone;
    case End::kDoorEnded:
      Say("wirefox-console: " + node + "'s door has ended\n");
      return kAttachDone;
    case End::kDoorLetGo:
      Say("wirefox-console: " + node + "'s door let the console go\n");
      return kAttachDone;
    case End::kTerminalGone:
      return kAttachDone;
    case End::kSignal:
      Say("wirefox-console: detached from " + node + "\n");
      return kAttachSignalled + endingSignal;
  }
  return kAttachDone;
}

int ListConsoles(const std::string& given) {
  const std::optional<std::string> folder = CheckedFolder(given);
  if (!folder) return kAttachNoConsole;
  std::string list;
  for (const std::string& entry : ConsoleSocketsIn(*folder)) {
    const std::string path =
        *folder + "/" + (entry.rfind("pid", 0) == 0 ? entry : "node" + entry) + ".sock";
    const int fd = ConnectToConsoleSocket(path);
    if (fd < 0) continue;  // left over by a door that was killed
    const std::optional<uid_t> peer = PeerUser(fd);
    std::string line = entry.rfind("pid", 0) == 0 ? entry : "node " + entry;
    if (peer && *peer == ::geteuid()) {
      // A door that shows a console says so at once; one that does not waits for an attach
      // that never comes, and sees this connection close.
      const std::optional<std::string> answer = ReadLine(
          fd, std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyPatienceMillis));
      if (answer == std::optional<std::string>("busy")) line += " (busy)";
      list += line + "\n";
    }
    ::close(fd);
  }
  if (list.empty()) {
    Say("wirefox-console: no door offers a console in " + *folder + "\n");
    return kAttachNoConsole;
  }
  WriteAll(STDOUT_FILENO, list);
  return kAttachDone;
}

}  // namespace wirefox::pc
