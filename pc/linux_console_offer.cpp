// The console offered on a Unix socket: the door's side of wirefox-console (console_socket.h).
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "wirefox/pc/console_socket.h"
#include "wirefox/pc/linux_platform.h"

namespace wirefox::pc {

namespace {

// How long a console program has, once connected, to send its terminal.
constexpr auto kAttachPatience = std::chrono::seconds(2);
// Connections whose message is awaited at once; a further one is answered "busy".
constexpr std::size_t kMostAwaited = 4;

}  // namespace

ConsoleOfferResult LinuxPlatform::OfferConsole(const std::string& folder, const std::string& node,
                                               std::function<void(std::string_view)> report,
                                               std::string& path, std::string& error) {
  WithdrawConsoleOffer();
  const uid_t user = ::geteuid();
  const std::string where = ConsoleFolder(folder, user);
  if (!PrepareConsoleFolder(where, user, error)) return ConsoleOfferResult::kNotOffered;
  const std::string socketPath = where + "/" + ConsoleSocketName(node, ::getpid());
  bool taken = false;
  const int fd = ListenOnConsoleSocket(socketPath, taken, error);
  if (fd < 0) return taken ? ConsoleOfferResult::kTaken : ConsoleOfferResult::kNotOffered;
  offerFd_ = fd;
  offerPath_ = socketPath;
  offerOwner_ = ::getpid();
  offerReport_ = std::move(report);
  AddInputSource(
      fd, [this] { AcceptConsoleClients(); },
      [this] { return std::chrono::steady_clock::now() >= acceptResumes_; });
  path = socketPath;
  return ConsoleOfferResult::kOffered;
}

void LinuxPlatform::ServeConsoleOffer() {
  // Every wait comes here: with nobody connected there is nothing to look at.
  if (offerFd_ < 0 || (consoleClients_.empty() && attached_ < 0)) return;
  const auto now = std::chrono::steady_clock::now();
  std::vector<int> late;
  for (const ConsoleClient& client : consoleClients_) {
    if (now >= client.deadline) late.push_back(client.fd);
  }
  for (int fd : late) {
    SendLine(fd, "error: no terminal was sent in time\n");
    DropConsoleClient(fd);
  }
  if (attached_ >= 0 && !console_.IsOpen()) {
    DetachConsole("the door gave the console up");
  } else if (attached_ >= 0 && console_.InputGone()) {
    DetachConsole("its terminal hung up");
  }
}

void LinuxPlatform::AcceptConsoleClients() {
  for (;;) {
    const int fd = ::accept4(offerFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // No descriptor to spare: the connection stays readable, so the socket is not watched for
      // a second rather than waking every wait at once.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        acceptResumes_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      return;
    }
    // Only the door's own user: the folder's mode keeps others out, and this check holds even
    // where the folder has been opened up.
    const std::optional<uid_t> peer = PeerUser(fd);
    if (!peer || *peer != ::geteuid()) {
      SendLine(fd, "refused: only the door's own user may attach\n");
      ::close(fd);
      if (offerReport_)
        offerReport_("console: refused a console program of user " +
                     (peer ? std::to_string(*peer) : std::string("unknown")));
      continue;
    }
    if (console_.IsOpen() || consoleClients_.size() >= kMostAwaited) {
      SendLine(fd, "busy\n");
      ::close(fd);
      if (offerReport_) offerReport_("console: busy, a further console program turned away");
      continue;
    }
    consoleClients_.push_back(
        ConsoleClient{fd, std::chrono::steady_clock::now() + kAttachPatience});
    AddInputSource(fd, [this, fd] { HandshakeConsoleClient(fd); });
  }
}

void LinuxPlatform::DropConsoleClient(int fd) {
  RemoveInputSource(fd);
  std::erase_if(consoleClients_, [fd](const ConsoleClient& c) { return c.fd == fd; });
  ::close(fd);
}

void LinuxPlatform::HandshakeConsoleClient(int fd) {
  int terminal = -1;
  std::string type;
  switch (ReceiveTerminal(fd, terminal, type)) {
    case Received::kNothingYet:
      return;
    case Received::kClosed:  // a look without attaching: the console program's list of nodes
      DropConsoleClient(fd);
      return;
    case Received::kBad:
      SendLine(fd, "error: not an attach message with a terminal\n");
      DropConsoleClient(fd);
      return;
    case Received::kTerminal:
      break;
  }
  RemoveInputSource(fd);
  std::erase_if(consoleClients_, [fd](const ConsoleClient& c) { return c.fd == fd; });
  auto turnAway = [&](const std::string& answer, const std::string& event) {
    ::close(terminal);
    SendLine(fd, answer + "\n");
    ::close(fd);
    if (offerReport_) offerReport_("console: " + event);
  };
  if (console_.IsOpen()) {
    turnAway("busy", "busy, a further console program turned away");
    return;
  }
  // Never the caller's own terminal, however it came: looked at before anything is written on it.
  if (TerminalIsLine(terminal)) {
    turnAway("refused: it is the caller's own terminal", "refused the caller's own terminal");
    return;
  }
  std::string reason;
  if (!console_.OpenDescriptor(terminal, "the console program's terminal", type, reason)) {
    turnAway("error: " + reason, "not attached: " + reason);
    return;
  }
  ::close(terminal);  // the console holds a copy of its own
  attached_ = fd;
  WatchConsoleKeys();
  AddInputSource(fd, [this] { ReadAttachedConnection(); });
  // The answer first: the console program reads the drawing only once it has it.
  SendLine(fd, "attached\n");
  Draw();
  if (offerReport_) offerReport_("console: attached");
}

void LinuxPlatform::ReadAttachedConnection() {
  char buffer[256];
  const ssize_t got = ::recv(attached_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got <= 0) {
    DetachConsole("the console program let go");
    return;
  }
  // The console's terminal is not the door's controlling terminal, so no SIGWINCH comes from the
  // kernel when it changes size: the console program says so, and the door raises the signal
  // the console follows.
  if (std::string_view(buffer, static_cast<std::size_t>(got)).find("resize\n") !=
      std::string_view::npos)
    ::raise(SIGWINCH);
}

void LinuxPlatform::DetachConsole(std::string_view why) {
  if (attached_ < 0) return;
  RemoveInputSource(attached_);
  ::close(attached_);
  attached_ = -1;
  CloseConsole();
  if (offerReport_) offerReport_("console: detached (" + std::string(why) + ")");
}

void LinuxPlatform::WithdrawConsoleOffer() {
  while (!consoleClients_.empty())
    DropConsoleClient(consoleClients_.back().fd);
  if (attached_ >= 0) {
    SendLine(attached_, "ended\n");
    RemoveInputSource(attached_);
    ::close(attached_);
    attached_ = -1;
  }
  if (offerFd_ < 0) return;
  RemoveInputSource(offerFd_);
  ::close(offerFd_);
  offerFd_ = -1;
  // A process forked from the door (that did not exec) leaves the door's socket alone.
  if (::getpid() == offerOwner_) ::unlink(offerPath_.c_str());
  offerPath_.clear();
  offerReport_ = nullptr;
}

}  // namespace wirefox::pc
