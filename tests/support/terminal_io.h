// Test helpers for real descriptors: pseudo-terminal pairs, bounded reads and writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace wirefox {

// Every wait in these tests is bounded: the other side of a pseudo-terminal sees bytes a moment
// after they were written.
constexpr auto kPatience = std::chrono::seconds(5);

inline bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::poll(nullptr, 0, 2);
  }
  return true;
}

inline void Put(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads `count` bytes from `fd`, waiting for them within the bounded patience.
inline std::string Take(int fd, std::size_t count) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) != 1) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Whether `fd` has anything to read within a short moment.
inline bool Quiet(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 50) == 0;
}

inline std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    bytes.push_back(static_cast<char>(b));
  return bytes;
}

// A pseudo-terminal pair: the test plays the modem (or the BBS) on the master side.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    path_ = ::ptsname(master_);
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open " + path_);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  int Master() const { return master_; }
  int Slave() const { return slave_; }
  const std::string& Path() const { return path_; }
  void HangUp() {
    ::close(master_);
    master_ = -1;
  }
  termios Settings() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }
  // A cooked terminal at 1200 Baud with 7 data bits and even parity: nothing like raw mode.
  void MakeCooked() const {
    termios t = Settings();
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | CLOCAL)) | CS7 | PARENB;
    ::cfsetispeed(&t, B1200);
    ::cfsetospeed(&t, B1200);
    ::tcsetattr(slave_, TCSANOW, &t);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// Runs `door` in a child process whose standard input and output are one end of a socket pair,
// as inetd or a BBS hands a door its caller; `door` gives the child's exit code. Returns the
// child's pid (or -1) and the caller's end of the pair in `caller`.
inline pid_t ForkDoorOnSocket(int& caller, const std::function<int()>& door) {
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(sockets[1], STDIN_FILENO);
    ::dup2(sockets[1], STDOUT_FILENO);
    ::close(sockets[0]);
    ::close(sockets[1]);
    ::_exit(door());
  }
  ::close(sockets[1]);
  caller = sockets[0];
  return child;
}

}  // namespace wirefox
