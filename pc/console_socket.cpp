/*
 * Sets up the Unix-domain socket through which a door offers its console and the attaching program
 * hands over a terminal. The folder helpers pick a per-user folder and refuse one that is a link,
 * is owned by someone else or is open to others. Socket names come from a canonical node number or
 * else a pid. The door listens, replacing a socket left by a dead door. The attacher connects,
 * checks the peer's user and sends one "attach TYPE\n" line carrying the terminal's descriptor,
 * which ReceiveTerminal reads and checks strictly. ConsoleSocketsIn lists the sockets in a folder,
 * nodes before pids.
 */
#include "wirefox/pc/console_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wirefox::pc {

namespace {

// Empty text is not digits, so a bare "pid" or "node" matches nothing.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Reason(int code) {
  return std::strerror(code);
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // The copy includes the terminating NUL, so a path must be shorter than sun_path, not merely fit
  // it.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a door answers on the socket at `path`: a connection is taken (or the door's queue of
// connections is full) rather than refused. Never waits.
bool Answers(const sockaddr_un& address) {
  // Non-blocking, so connecting never waits; if no socket can be made the path counts as
  // answering, so a live door's socket is never unlinked on a guess.
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return true;  // cannot tell: leave it alone
  const int result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int code = errno;
  ::close(probe);
  // A full queue shows as EAGAIN, so the door is alive; a refusal such as ECONNREFUSED means
  // nobody listens, and the file is stale.
  return result == 0 || code == EAGAIN || code == EINPROGRESS;
}

// A terminal type as the terminal database names them: nothing that could be taken for a path.
bool PlainTerminalType(std::string_view type) {
  // Only letters, digits and "-_.+", at most 64 of them: "xterm-256color" passes, while anything
  // with a slash or a space fails.
  if (type.empty() || type.size() > 64) return false;
  return std::all_of(type.begin(), type.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '+';
  });
}

}  // namespace

// For uid 1000 with no folder given, this is runRoot/1000/wirefox if runRoot/1000 is a real
// directory (lstat, so a link does not count) owned by 1000; otherwise it is tmpRoot/wirefox-1000.
std::string ConsoleFolder(const std::string& given, uid_t uid, const std::string& runRoot,
                          const std::string& tmpRoot) {
  if (!given.empty()) return given;
  const std::string runtime = runRoot + "/" + std::to_string(uid);
  struct stat status {};
  if (::lstat(runtime.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid)
    return runtime + "/wirefox";
  return tmpRoot + "/wirefox-" + std::to_string(uid);
}

std::optional<std::string> PlainNodeNumber(std::string_view node) {
  // At most 9 digits, so the number fits a long. Leading zeros go, but one digit stays: "007"
  // becomes "7" and "000" becomes "0".
  if (!AllDigits(node) || node.size() > 9) return std::nullopt;
  while (node.size() > 1 && node.front() == '0')
    node.remove_prefix(1);
  return std::string(node);
}

std::string ConsoleSocketName(std::string_view node, pid_t pid) {
  if (const std::optional<std::string> number = PlainNodeNumber(node))
    return "node" + *number + ".sock";
  return "pid" + std::to_string(pid) + ".sock";
}

bool PrepareConsoleFolder(const std::string& folder, uid_t uid, std::string& error) {
  // An existing folder is accepted here only to be checked in full below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = folder + ": cannot be made: " + Reason(errno);
    return false;
  }
  return CheckConsoleFolder(folder, uid, error);
}

bool CheckConsoleFolder(const std::string& folder, uid_t uid, std::string& error) {
  struct stat status {};
  // lstat does not follow a link, so a link in the folder's place fails as "not a folder".
  if (::lstat(folder.c_str(), &status) != 0) {
    error = folder + ": " + Reason(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    error = folder + ": not a folder" + (S_ISLNK(status.st_mode) ? " (a symbolic link)" : "");
    return false;
  }
  if (status.st_uid != uid) {
    error = folder + ": owned by user " + std::to_string(status.st_uid) + ", not by " +
            std::to_string(uid);
    return false;
  }
  // Any group or other permission bit fails, and the error shows the mode, for example 0755.
  if ((status.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    error = folder + ": open to other users (mode " + mode + "; it must be 0700)";
    return false;
  }
  return true;
}

int ListenOnConsoleSocket(const std::string& path, bool& taken, std::string& error) {
  taken = false;
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    error = path + ": too long for a socket's name";
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "cannot make a socket: " + Reason(errno);
    return -1;
  }
  // A second attempt is made only after a stale socket has been unlinked; EADDRINUSE again on that
  // attempt is an error.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // No moment in which the socket file is open to others: made with mode 0600 from the start.
    const mode_t before = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // errno is saved before umask, because the umask call comes between bind and the check.
    const int code = errno;
    ::umask(before);
    if (bound == 0) {
      if (::listen(fd, 8) != 0) {
        error = path + ": cannot listen: " + Reason(errno);
        ::unlink(path.c_str());
        break;
      }
      return fd;
    }
    if (code != EADDRINUSE || attempt > 0) {
      error = path + ": " + Reason(code);
      break;
    }
    struct stat status {};
    // Something at the path that is not a socket is never removed.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
      error = path + ": there already, and not a socket; left alone";
      break;
    }
    if (Answers(address)) {
      error = path + ": another door offers its console there already";
      taken = true;
      break;
    }
    ::unlink(path.c_str());  // left by a door that did not end (killed): replaced
  }
  ::close(fd);
  return -1;
}

// The socket is blocking and connect is retried on EINTR. errno survives the close, so the caller
// can report why the connection failed.
int ConnectToConsoleSocket(const std::string& path) {
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int result;
  do {
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int code = errno;
    ::close(fd);
    errno = code;
    return -1;
  }
  return fd;
}

std::optional<uid_t> PeerUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // The length check rejects a reply too short to hold a whole ucred.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof credentials)
    return std::nullopt;
  return credentials.uid;
}

void SendLine(int fd, std::string_view text) {
  while (!text.empty()) {
    // Never waits and never raises SIGPIPE: whatever the peer cannot take at once is dropped.
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool SendTerminal(int fd, int terminal, const std::string& type) {
  std::string text = "attach " + type + "\n";
  iovec part{text.data(), text.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &terminal, sizeof(int));
  ssize_t sent;
  do {
    // The line and the descriptor go in one sendmsg. Only a whole line counts as sent, and a short
    // send is reported as EMSGSIZE.
    sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return false;
  if (static_cast<std::size_t>(sent) != text.size()) {
    errno = EMSGSIZE;
    return false;
  }
  return true;
}

Received ReceiveTerminal(int fd, int& terminal, std::string& type) {
  char text[256];
  iovec part{text, sizeof text};
  // There is room for four descriptors, so extra ones are received and then closed on rejection.
  // More than four set MSG_CTRUNC, which rejects the message.
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    got = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  // Any error other than would-block ends the connection.
  if (got < 0)
    return errno == EAGAIN || errno == EWOULDBLOCK ? Received::kNothingYet : Received::kClosed;
  std::vector<int> descriptors;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t k = 0; k < count; ++k) {
      int received = -1;
      std::memcpy(&received, CMSG_DATA(header) + k * sizeof(int), sizeof(int));
      descriptors.push_back(received);
    }
  }
  // Zero bytes with no descriptor is end of file, but a descriptor that arrives with no text still
  // counts as a message, and a bad one.
  if (got == 0 && descriptors.empty()) return Received::kClosed;
  const std::string_view words(text, static_cast<std::size_t>(got));
  constexpr std::string_view kAttach = "attach ";
  // The message needs exactly one descriptor, untruncated control data, and "attach " plus a
  // non-empty plain type plus a newline: "attach xterm\n" yields "xterm". Anything else closes
  // every received descriptor.
  const bool good =
      descriptors.size() == 1 && (message.msg_flags & MSG_CTRUNC) == 0 &&
      words.size() > kAttach.size() + 1 && words.substr(0, kAttach.size()) == kAttach &&
      words.back() == '\n' &&
      PlainTerminalType(words.substr(kAttach.size(), words.size() - kAttach.size() - 1));
  if (!good) {
    for (int received : descriptors)
      ::close(received);
    return Received::kBad;
  }
  terminal = descriptors.front();
  type = std::string(words.substr(kAttach.size(), words.size() - kAttach.size() - 1));
  return Received::kTerminal;
}

std::vector<std::string> ConsoleSocketsIn(const std::string& folder) {
  std::vector<std::pair<long, std::string>> found;  // nodes by number, then pids
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {};
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    constexpr std::string_view kSuffix = ".sock";
    if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix)
      continue;
    name.remove_suffix(kSuffix.size());
    if (name.substr(0, 4) == "node" && PlainNodeNumber(name.substr(4)) == name.substr(4)) {
      // Only canonical names count here: "node07.sock" is skipped, and "node7.sock" is listed as
      // "7".
      found.emplace_back(std::stol(std::string(name.substr(4))), std::string(name.substr(4)));
    } else if (name.substr(0, 3) == "pid" && AllDigits(name.substr(3)) && name.size() <= 13) {
      // Adding 10^9 puts each pid after every node, since node numbers have at most 9 digits:
      // pid1234 sorts as 1000001234.
      found.emplace_back(1'000'000'000L + std::stol(std::string(name.substr(3))),
                         std::string(name));
    }
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& entry : found)
    names.push_back(std::move(entry.second));
  return names;
}

std::optional<std::string> SocketNameForTarget(std::string_view target) {
  // "3" and "03" both give "node3.sock", and "pid1234" gives "pid1234.sock"; any other target
  // gives nothing.
  if (const std::optional<std::string> number = PlainNodeNumber(target))
    return "node" + *number + ".sock";
  if (target.substr(0, 3) == "pid" && AllDigits(target.substr(3)) && target.size() <= 13)
    return std::string(target) + ".sock";
  return std::nullopt;
}

}  // namespace wirefox::pc
