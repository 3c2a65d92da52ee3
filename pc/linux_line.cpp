#include "wirefox/pc/linux_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "wirefox/pc/linux_platform.h"
#include "wirefox/pc/process_signals.h"

namespace wirefox::pc {

namespace {

std::string Reason(int code) {
  return std::strerror(code);
}

std::string DescriptorName(int fd) {
  if (fd == STDIN_FILENO) return "standard input";
  if (fd == STDOUT_FILENO) return "standard output";
  return "descriptor " + std::to_string(fd);
}

// Raw mode as the door needs it: 8 data bits, no parity, no echo, no translation of CR or LF,
// no signal keys, reads that return as soon as one byte is there. The speed is kept.
void MakeRaw(termios& settings, int handshake) {
  ::cfmakeraw(&settings);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  if (handshake == 1 || handshake >= 3) settings.c_iflag |= IXON | IXOFF;
  if (handshake >= 2) settings.c_cflag |= CRTSCTS;
}

bool SameTerminal(const struct stat& a, const struct stat& b) {
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

// Modem-line calls that the device does not support at all.
bool Refused(int code) {
  return code == ENOTTY || code == EINVAL;
}

int SocketOption(int fd, int option) {
  int value = -1;
  socklen_t size = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, option, &value, &size) != 0) return -1;
  return value;
}

bool IsTcp(int fd) {
  const int domain = SocketOption(fd, SO_DOMAIN);
  return (domain == AF_INET || domain == AF_INET6) && SocketOption(fd, SO_TYPE) == SOCK_STREAM;
}

// Whether the TCP socket `fd` has ever received a segment: a connection the caller reset before
// the door started has no peer any more, but unlike a socket that was never connected it has
// heard from one. The kernel's tcp_info is read as bytes, so that its newer fields can be reached
// whatever the C library's copy of the struct holds: tcpi_segs_in is the 32-bit count at byte 140
// (Linux 4.2 and later; an older kernel's shorter answer counts as nothing received).
bool TcpHeardFromAPeer(int fd) {
  if (!IsTcp(fd)) return false;
  std::uint8_t info[256] = {};
  socklen_t size = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, info, &size) != 0) return false;
  constexpr std::size_t kSegmentsIn = 140;
  if (size < kSegmentsIn + sizeof(std::uint32_t)) return false;
  std::uint32_t segments = 0;
  std::memcpy(&segments, info + kSegmentsIn, sizeof segments);
  return segments > 0;
}

}  // namespace

bool IsOpenSocket(int fd) {
  struct stat status {};
  return fd >= 0 && ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool IsOpenTerminal(int fd) {
  return fd >= 0 && ::isatty(fd) == 1;
}

HandleKind KindOfHandle(int fd) {
  if (fd < 0 || ::fcntl(fd, F_GETFD) == -1) return HandleKind::kClosed;
  if (IsOpenTerminal(fd)) return HandleKind::kTerminal;
  if (!IsOpenSocket(fd)) return HandleKind::kOther;
  if (SocketOption(fd, SO_ACCEPTCONN) == 1) return HandleKind::kListeningSocket;
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 && errno == ENOTCONN) {
    // A caller who hung up with a reset while the BBS started the door: the line opens and finds
    // the carrier gone, as for any caller who hangs up.
    if (TcpHeardFromAPeer(fd)) return HandleKind::kConnectedSocket;
    return HandleKind::kUnconnectedSocket;
  }
  return HandleKind::kConnectedSocket;
}

LinuxLine::LinuxLine(LinuxPlatform& platform, std::size_t receiveCapacity)
    : platform_(platform), capacity_(std::max<std::size_t>(receiveCapacity, 1)) {}

LinuxLine::~LinuxLine() {
  Close();
}

bool LinuxLine::OpenInherited(int readFd, int writeFd, int handshake, TelnetMode telnet,
                              std::string& error) {
  return OpenConnection(readFd, writeFd, handshake, telnet, false, error);
}

bool LinuxLine::OpenConnection(int readFd, int writeFd, int handshake, TelnetMode telnet,
                               bool handle, std::string& error) {
  Close();
  InstallSignalHandlers();
  struct stat readStat {
  }, writeStat{};
  if (::fstat(readFd, &readStat) != 0) {
    error = "cannot use " + DescriptorName(readFd) + ": " + Reason(errno);
    return false;
  }
  if (::fstat(writeFd, &writeStat) != 0) {
    error = "cannot use " + DescriptorName(writeFd) + ": " + Reason(errno);
    return false;
  }
  readSocket_ = S_ISSOCK(readStat.st_mode);
  writeSocket_ = S_ISSOCK(writeStat.st_mode);
  // A socket that is no connection is not the caller's: the door must not read it, write it or
  // shut it down.
  for (const int fd : {readFd, writeFd}) {
    const HandleKind kind = KindOfHandle(fd);
    if (kind == HandleKind::kListeningSocket || kind == HandleKind::kUnconnectedSocket) {
      error = DescriptorName(fd) + (kind == HandleKind::kListeningSocket
                                        ? " is a listening socket, not a connection"
                                        : " is a socket that is not connected");
      return false;
    }
  }
  readTerminal_ = ::isatty(readFd) == 1;
  writeTerminal_ = ::isatty(writeFd) == 1;
  readMode_ = readStat.st_mode;
  tcp_ = readSocket_ && writeSocket_ && IsTcp(readFd) && IsTcp(writeFd);
  telnet_ = readSocket_ && writeSocket_ &&
            (telnet == TelnetMode::kOn || (telnet == TelnetMode::kAuto && tcp_));
  // A socket the BBS left open for the door is a connection the BBS has negotiated already.
  telnetWaits_ = telnet_ && handle && telnet == TelnetMode::kAuto;

  // Put each terminal (one, when both descriptors lead to the same) in raw mode.
  savedTerminals_ = 0;
  const int fds[2] = {readFd, writeFd};
  const bool terminal[2] = {readTerminal_, writeTerminal_ && !SameTerminal(readStat, writeStat)};
  for (int i = 0; i < 2; ++i) {
    if (!terminal[i]) continue;
    SavedTerminal& saved = terminals_[savedTerminals_];
    termios raw{};
    if (::tcgetattr(fds[i], &saved.settings) != 0) {
      error = "cannot use " + DescriptorName(fds[i]) + ": " + Reason(errno);
      RestoreTerminals();
      return false;
    }
    raw = saved.settings;
    MakeRaw(raw, handshake);
    if (::tcsetattr(fds[i], TCSANOW, &raw) != 0) {
      error = "cannot set up the terminal on " + DescriptorName(fds[i]) + ": " + Reason(errno);
      RestoreTerminals();
      return false;
    }
    saved.fd = fds[i];
    ++savedTerminals_;
    RememberTerminal(saved.fd, saved.settings);  // given back even if a fault ends the door
  }
  // A real serial line handed over as a terminal has modem lines; a pseudo-terminal has none.
  if (readTerminal_ && ::ioctl(readFd, TIOCMGET, &savedModemLines_) == 0) modemFd_ = readFd;
  inherited_ = true;
  Started(readFd, writeFd);
  return true;
}

bool LinuxLine::OpenSocketHandle(int fd, TelnetMode telnet, std::string& error) {
  if (!IsOpenSocket(fd)) {
    Close();
    error = DescriptorName(fd) + " is not an open socket";
    return false;
  }
  if (!OpenConnection(fd, fd, 0, telnet, true, error)) return false;
  Adopt(fd);
  return true;
}

bool LinuxLine::OpenConnectedPort(int port, TelnetMode telnet, std::string& error) {
  Close();
  const std::string where = "127.0.0.1:" + std::to_string(port);
  if (port < 1 || port > 65535) {
    error = "cannot connect to " + where + ": no such port";
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = "cannot connect to " + where + ": " + Reason(errno);
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int failure = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    failure = errno;
    if (failure == EINPROGRESS) {
      // On the loopback address a listener answers at once; a few seconds is patience enough,
      // and the door has nothing else to serve before its line is open.
      pollfd writable{fd, POLLOUT, 0};
      int ready = 0;
      do {
        ready = ::poll(&writable, 1, 5000);
      } while (ready < 0 && errno == EINTR);
      socklen_t size = sizeof failure;
      if (ready == 0) {
        failure = ETIMEDOUT;
      } else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) {
        failure = errno;
      }
    }
  }
  if (failure != 0) {
    ::close(fd);
    error = "cannot connect to " + where + ": " + Reason(failure);
    return false;
  }
  if (!OpenConnection(fd, fd, 0, telnet, true, error)) {
    ::close(fd);
    return false;
  }
  ownsFd_ = true;
  connectedPort_ = port;
  return true;
}

bool LinuxLine::OpenDevice(const std::string& device, int handshake, std::string& error) {
  Close();
  InstallSignalHandlers();
  if (device.empty()) {
    error = "no serial device named";
    return false;
  }
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + device + ": " + Reason(errno);
    return false;
  }
  if (::isatty(fd) != 1) {
    ::close(fd);
    error = device + " is not a serial device";
    return false;
  }
  if (!SetUpTerminal(fd, device, handshake, error)) {
    ::close(fd);
    return false;
  }
  device_ = device;
  ownsFd_ = true;
  Started(fd, fd);
  return true;
}

bool LinuxLine::OpenTerminalHandle(int fd, int handshake, std::string& error) {
  Close();
  InstallSignalHandlers();
  if (!IsOpenTerminal(fd)) {
    error = DescriptorName(fd) + " is not an open terminal";
    return false;
  }
  if (!SetUpTerminal(fd, DescriptorName(fd), handshake, error)) return false;
  Adopt(fd);
  Started(fd, fd);
  return true;
}

// Raw mode, the flow control asked for and CLOCAL on a serial terminal; its settings and modem
// lines are kept to be given back at Close.
bool LinuxLine::SetUpTerminal(int fd, const std::string& name, int handshake, std::string& error) {
  SavedTerminal& saved = terminals_[0];
  if (::tcgetattr(fd, &saved.settings) != 0) {
    error = "cannot read the settings of " + name + ": " + Reason(errno);
    return false;
  }
  termios raw = saved.settings;
  MakeRaw(raw, handshake);
  // The door watches the carrier itself: the kernel must neither hang the device up when the
  // carrier drops nor hold back reads and writes while it is missing.
  raw.c_cflag |= CREAD | CLOCAL;
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
    error = "cannot set up " + name + ": " + Reason(errno);
    return false;
  }
  saved.fd = fd;
  savedTerminals_ = 1;
  RememberTerminal(saved.fd, saved.settings);  // given back even if a fault ends the door
  if (::ioctl(fd, TIOCMGET, &savedModemLines_) == 0) modemFd_ = fd;
  readTerminal_ = writeTerminal_ = true;
  readSocket_ = writeSocket_ = tcp_ = telnet_ = telnetWaits_ = false;
  readMode_ = S_IFCHR;
  inherited_ = false;
  return true;
}

// A descriptor the BBS left open becomes the line: a program the sysop runs must not inherit it.
// The standard descriptors are the process's own and are handed on (or replaced) in any case.
void LinuxLine::Adopt(int fd) {
  adoptedFd_ = fd;
  if (fd <= STDERR_FILENO) return;
  adoptedFdFlags_ = ::fcntl(fd, F_GETFD);
  if (adoptedFdFlags_ != -1) ::fcntl(fd, F_SETFD, adoptedFdFlags_ | FD_CLOEXEC);
}

void LinuxLine::Started(int readFd, int writeFd) {
  readFd_ = readFd;
  writeFd_ = writeFd;
  // Both flags are read before either is changed: the two descriptors may share their flags.
  readFlags_ = ::fcntl(readFd, F_GETFL);
  writeFlags_ = ::fcntl(writeFd, F_GETFL);
  if (readFlags_ != -1) ::fcntl(readFd, F_SETFL, readFlags_ | O_NONBLOCK);
  if (writeFlags_ != -1) ::fcntl(writeFd, F_SETFL, writeFlags_ | O_NONBLOCK);
  open_ = true;
  inputEnded_ = outputBroken_ = hungUp_ = letGo_ = false;
  received_.clear();
  codec_ = TelnetCodec{};
  answers_.clear();
  queued_.clear();
  ClearHangupSignal();
  platform_.AddInputSource(
      readFd_, [this] { Drain(); }, [this] { return Watching(); });
  if (telnetWaits_) {
    codec_.WaitForPeer();
  } else if (telnet_) {
    queued_ = codec_.Offer();
    Flush();
  }
}

void LinuxLine::Close() {
  if (!open_) return;
  Flush();  // what the line takes at once still goes; the rest is dropped
  queued_.clear();
  platform_.RemoveInputSource(readFd_);
  RestoreTerminals();
  if (modemFd_ >= 0) {
    for (int line : {TIOCM_DTR, TIOCM_RTS}) {
      ::ioctl(modemFd_, (savedModemLines_ & line) != 0 ? TIOCMBIS : TIOCMBIC, &line);
    }
  }
  if (!letGo_) {
    if (readFlags_ != -1) ::fcntl(readFd_, F_SETFL, readFlags_);
    if (writeFlags_ != -1) ::fcntl(writeFd_, F_SETFL, writeFlags_);
  }
  if (ownsFd_) ::close(readFd_);
  if (adoptedFd_ > STDERR_FILENO && adoptedFdFlags_ != -1) {
    ::fcntl(adoptedFd_, F_SETFD, adoptedFdFlags_);
  }
  open_ = inherited_ = ownsFd_ = letGo_ = telnet_ = telnetWaits_ = tcp_ = false;
  connectedPort_ = 0;
  readFd_ = writeFd_ = modemFd_ = adoptedFd_ = adoptedFdFlags_ = -1;
  device_.clear();
  received_.clear();
  answers_.clear();
  queued_.clear();
}

void LinuxLine::RestoreTerminals() {
  while (savedTerminals_ > 0) {
    const SavedTerminal& saved = terminals_[--savedTerminals_];
    ::tcsetattr(saved.fd, TCSANOW, &saved.settings);
    ForgetTerminal(saved.fd);
  }
}

bool LinuxLine::Watching() const {
  return open_ && !inputEnded_ && !hungUp_ && received_.size() < capacity_;
}

// Takes what has arrived, as much as the receive buffer holds, and answers what telnet asked.
void LinuxLine::Drain() {
  if (!Watching()) return;
  ReadAvailable();
  // Telnet answers join the output queue behind whole sends, never inside one (whose doubled
  // 255s must stay together).
  queued_ += answers_;
  answers_.clear();
  Flush();
}

void LinuxLine::ReadAvailable() {
  std::uint8_t chunk[4096];
  while (received_.size() < capacity_) {
    const std::size_t want = std::min(sizeof chunk, capacity_ - received_.size());
    const ssize_t n = ::read(readFd_, chunk, want);
    if (n > 0) {
      ++arrivals_;
      Take(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) {
      inputEnded_ = true;  // end of input: the other side has gone
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      CheckHangUp();
      return;
    }
    inputEnded_ = true;  // an I/O error
    return;
  }
}

// Received bytes into the receive buffer: on a telnet line what the codec makes of them, which is
// never more than was read, so the buffer's bound holds.
void LinuxLine::Take(const std::uint8_t* bytes, std::size_t count) {
  if (!telnet_) {
    received_.insert(received_.end(), bytes, bytes + count);
    return;
  }
  std::string data;
  codec_.Decode(std::string_view(reinterpret_cast<const char*>(bytes), count), data, answers_);
  received_.insert(received_.end(), data.begin(), data.end());
}

// A descriptor that reports a hang-up or an error while it has nothing to read would wake every
// wait at once; it counts as the end of input.
void LinuxLine::CheckHangUp() {
  pollfd fd{readFd_, 0, 0};
  if (::poll(&fd, 1, 0) == 1 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    inputEnded_ = true;
  }
}

bool LinuxLine::CharWaiting() {
  if (received_.empty()) Drain();
  return !received_.empty();
}

std::uint8_t LinuxLine::ReadChar() {
  if (received_.empty()) return 0;
  const std::uint8_t byte = received_.front();
  received_.pop_front();
  return byte;
}

bool LinuxLine::Carrier() {
  if (!open_) return true;
  if (HangupSignalled()) return false;
  if (received_.size() < capacity_) {
    Drain();
  } else if (!inputEnded_) {
    CheckHangUp();
  }
  if (inputEnded_ || outputBroken_ || hungUp_) return false;
  if (writeFd_ != readFd_) {
    pollfd fd{writeFd_, 0, 0};
    if (::poll(&fd, 1, 0) == 1 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      outputBroken_ = true;
      return false;
    }
  }
  if (modemFd_ >= 0) {
    int lines = 0;
    if (::ioctl(modemFd_, TIOCMGET, &lines) == 0) return (lines & TIOCM_CD) != 0;
    return Refused(errno);
  }
  return true;
}

void LinuxLine::Send(std::string_view bytes, bool giveUpWithoutCarrier) {
  if (!open_ || outputBroken_ || hungUp_) return;
  if (Telnet()) {
    TelnetCodec::Escape(bytes, queued_);
  } else {
    queued_.append(bytes);
  }
  Flush();
  if (!queued_.empty() && giveUpWithoutCarrier && !Carrier()) queued_.clear();
}

ssize_t LinuxLine::WriteSome(std::string_view bytes) {
  return writeSocket_ ? ::send(writeFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                      : ::write(writeFd_, bytes.data(), bytes.size());
}

// Writes from the output queue as much as the line takes now, without waiting.
void LinuxLine::Flush() {
  std::size_t done = 0;
  while (done < queued_.size() && open_ && !outputBroken_ && !hungUp_) {
    const ssize_t n = WriteSome(std::string_view(queued_).substr(done));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
    outputBroken_ = true;  // EPIPE, EIO, a reset connection: the caller is gone
  }
  if (outputBroken_ || hungUp_) {
    queued_.clear();
  } else {
    queued_.erase(0, done);
  }
}

bool LinuxLine::WantsToWrite() const {
  return open_ && !queued_.empty() && !outputBroken_ && !hungUp_;
}

void LinuxLine::SetDtr(bool raised) {
  if (!open_) return;
  if (modemFd_ >= 0) {
    int line = TIOCM_DTR;
    ::ioctl(modemFd_, raised ? TIOCMBIS : TIOCMBIC, &line);
    return;
  }
  // Without modem lines only an inherited connection can be hung up, and only once.
  if (raised || !inherited_ || hungUp_) return;
  HangUp();
}

// Hangs up an inherited connection: a socket is shut down both ways; a terminal gets its settings
// back and, like a pipe, is let go of.
void LinuxLine::HangUp() {
  hungUp_ = true;
  platform_.RemoveInputSource(readFd_);
  received_.clear();
  answers_.clear();
  queued_.clear();
  if (readSocket_) ::shutdown(readFd_, SHUT_RDWR);
  if (writeSocket_) ::shutdown(writeFd_, SHUT_RDWR);
  if (readSocket_ && writeSocket_) return;
  RestoreTerminals();
  if (readFlags_ != -1) ::fcntl(readFd_, F_SETFL, readFlags_);
  if (writeFlags_ != -1) ::fcntl(writeFd_, F_SETFL, writeFlags_);
  letGo_ = true;
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return;
  if (!readSocket_) ::dup2(nothing, readFd_);
  if (!writeSocket_ && writeFd_ != readFd_) ::dup2(nothing, writeFd_);
  ::close(nothing);
}

void LinuxLine::PurgeInput() {
  if (!open_) return;
  received_.clear();
  if (readTerminal_) {
    ::tcflush(readFd_, TCIFLUSH);
  } else {
    Drain();  // what the kernel holds for a socket or pipe has been received too
    received_.clear();
  }
}

std::string LinuxLine::Description() const {
  if (!open_) return {};
  const std::string on = adoptedFd_ >= 0 ? " on descriptor " + std::to_string(adoptedFd_) : "";
  if (!inherited_) {
    if (adoptedFd_ < 0) return "serial device " + device_;
    return (modemFd_ >= 0 ? "serial line" : "pseudo-terminal") + on;
  }
  const std::string telnet = Telnet() ? ", telnet" : "";
  if (connectedPort_ > 0)
    return "TCP connection to port " + std::to_string(connectedPort_) + telnet;
  if (readSocket_) return (tcp_ ? "TCP socket" : "socket") + on + telnet;
  if (readTerminal_) return modemFd_ >= 0 ? "serial line" : "pseudo-terminal";
  if (S_ISFIFO(readMode_)) return "pipe";
  return S_ISREG(readMode_) ? "file" : "device";
}

void LinuxLine::PurgeOutput() {
  if (!open_) return;
  // The line's own queue is dropped; so is a terminal's output queue in the kernel, while a
  // socket's or a pipe's cannot be.
  queued_.clear();
  if (writeTerminal_) ::tcflush(writeFd_, TCOFLUSH);
}

}  // namespace wirefox::pc
