// Telnet on the real line: a TCP connection over loopback with the test as the telnet client,
// sockets of other kinds, and a socket the BBS left open on a descriptor of its own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/telnet_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_io.h"
#include "wirefox/pc/linux_line.h"
#include "wirefox/pc/linux_platform.h"
#include "wirefox/pc/telnet.h"

namespace wirefox {
namespace {

using namespace pc::telnet;

using test::B;
using test::Cmd;
using test::kNaws;
using test::kTerminalType;

const std::string kOffer =
    Cmd(kWill, kEcho) + Cmd(kWill, kSuppressGoAhead) + Cmd(kWill, kBinary) + Cmd(kDo, kBinary);

// A TCP connection over loopback: the door's end as a BBS or inetd hands it over (not
// close-on-exec), the caller's end for the test. `callerBuffer`, when given, is the size of the
// caller's receive buffer, so that the door's sends wait for the caller to read.
class TcpConnection {
 public:
  explicit TcpConnection(int callerBuffer = 0) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("no listening socket");
    }
    caller_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (callerBuffer > 0) {
      ::setsockopt(caller_, SOL_SOCKET, SO_RCVBUF, &callerBuffer, sizeof callerBuffer);
    }
    if (caller_ < 0 || ::connect(caller_, reinterpret_cast<sockaddr*>(&address), size) != 0)
      throw std::runtime_error("cannot connect");
    door_ = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    if (door_ < 0) throw std::runtime_error("cannot accept");
  }
  ~TcpConnection() {
    ::close(door_);
    ::close(caller_);
  }
  int Door() const { return door_; }
  int Caller() const { return caller_; }

 private:
  int door_ = -1;
  int caller_ = -1;
};

class SocketPair {
 public:
  SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) throw std::runtime_error("socketpair");
  }
  ~SocketPair() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int Door() const { return fds_[0]; }
  int Caller() const { return fds_[1]; }

 private:
  int fds_[2];
};

// Reads what the line has received, waiting up to the patience for `count` bytes.
std::string Received(const std::function<bool()>& waiting,
                     const std::function<std::uint8_t()>& read, std::size_t count) {
  std::string got;
  WaitUntil([&] {
    while (waiting())
      got.push_back(static_cast<char>(read()));
    return got.size() >= count;
  });
  return got;
}

std::string Received(pc::LinuxLine& line, std::size_t count) {
  return Received([&] { return line.CharWaiting(); }, [&] { return line.ReadChar(); }, count);
}

std::string Received(pc::LinuxPlatform& platform, std::size_t count) {
  return Received([&] { return platform.LineCharWaiting(); },
                  [&] { return platform.LineReadChar(); }, count);
}

bool CloseOnExec(int fd) {
  return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

// --- A telnet caller over TCP --------------------------------------------------------------

class TelnetOverTcp : public ::testing::Test {
 protected:
  void Open(pc::TelnetMode mode = pc::TelnetMode::kAuto) {
    std::string error;
    ASSERT_TRUE(line.OpenInherited(tcp.Door(), tcp.Door(), 0, mode, error)) << error;
  }
  // Opens the line and takes the offer off the caller's side.
  void OpenAndTakeTheOffer() {
    Open();
    ASSERT_EQ(Take(tcp.Caller(), kOffer.size()), kOffer);
  }
  TcpConnection tcp;
  pc::LinuxPlatform platform;
  pc::LinuxLine line{platform};
};

TEST_F(TelnetOverTcp, TheOfferArrivesBeforeAnythingTheDoorSends) {
  Open();
  EXPECT_TRUE(line.Telnet());
  EXPECT_EQ(line.Description(), "TCP socket, telnet");
  line.Send("Welcome", true);
  EXPECT_EQ(Take(tcp.Caller(), kOffer.size() + 7), kOffer + "Welcome");
}

struct KeysCase {
  const char* name;
  std::string sent;  // by the caller
  std::string keys;  // what the door reads
  std::string answers;
};

void PrintTo(const KeysCase& c, std::ostream* out) {
  *out << c.name;
}

class TelnetKeys : public TelnetOverTcp, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(TelnetKeys, ReachTheDoorAsTheCallerTypedThem) {
  OpenAndTakeTheOffer();
  // The caller's side ends every case with "." so the keys are known to be complete.
  Put(tcp.Caller(), GetParam().sent + ".");
  EXPECT_EQ(Received(line, GetParam().keys.size() + 1), GetParam().keys + ".");
  EXPECT_EQ(Take(tcp.Caller(), GetParam().answers.size()), GetParam().answers);
  EXPECT_TRUE(Quiet(tcp.Caller())) << "nothing more is answered";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetKeys,
    ::testing::Values(KeysCase{"TheClientsAnswersToTheOfferAreNotKeys",
                               Cmd(kDo, kEcho) + Cmd(kDo, kSuppressGoAhead) + Cmd(kDo, kBinary) +
                                   Cmd(kWill, kBinary) + "k",
                               "k", ""},
                      KeysCase{"RequestsAndSubnegotiationAreNotKeys",
                               Cmd(kWill, kNaws) + B({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe}) +
                                   "a" + Cmd(kWill, kTerminalType) +
                                   B({kIac, kSb, kTerminalType, 0, 'A', 'N', 'S', 'I', kIac, kSe}) +
                                   "b" + B({kIac, kNop, kIac, kAreYouThere}),
                               "ab", Cmd(kDont, kNaws) + Cmd(kDont, kTerminalType)},
                      KeysCase{"IacIacIsOne255", B({'x', kIac, kIac, 'y'}), "x\xffy", ""},
                      KeysCase{"CrNulAndCrLfAreOneCr", B({'a', 13, 0, 'b', 13, 10, 13}), "a\rb\r\r",
                               ""},
                      KeysCase{"EveryOtherByteValuePasses", B({0, 1, 27, 127, 128, 200, 254, 10}),
                               B({0, 1, 27, 127, 128, 200, 254, 10}), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TelnetOverTcp, EveryByteTheDoorSendsArrivesWith255Doubled) {
  OpenAndTakeTheOffer();
  line.Send(EveryByte(), true);
  EXPECT_EQ(Take(tcp.Caller(), 257), EveryByte() + "\xff");
  line.Send("\xff\xff", false);
  EXPECT_EQ(Take(tcp.Caller(), 4), "\xff\xff\xff\xff");
}

// An answer to what arrives while a long send waits for the caller to read goes after the send,
// not between the two bytes of a doubled 255.
TEST(TelnetAnswers, ToWhatArrivesDuringASendFollowIt) {
  TcpConnection tcp(16 * 1024);  // so the send waits for the caller long before its end
  pc::LinuxPlatform platform;
  pc::LinuxLine line(platform);
  std::string error;
  ASSERT_TRUE(line.OpenInherited(tcp.Door(), tcp.Door(), 0, error)) << error;
  ASSERT_EQ(Take(tcp.Caller(), kOffer.size()), kOffer);
  const int small = 16 * 1024;
  ASSERT_EQ(::setsockopt(tcp.Door(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  std::string big(1 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i % 2 == 0 ? 255 : i % 200);  // many 255s, never a 254
  std::string escaped;
  pc::TelnetCodec::Escape(big, escaped);
  std::string got;
  std::atomic<bool> done{false};
  std::thread caller([&] {
    // The request reaches the door while its send waits for the caller to read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Put(tcp.Caller(), Cmd(kWill, kNaws));
    got = Take(tcp.Caller(), escaped.size() + 3);
    done = true;
  });
  line.Send(big, true);
  while (!done) {  // the door goes on reading its line, as it does while it waits
    line.CharWaiting();
    ::poll(nullptr, 0, 2);
  }
  caller.join();
  ASSERT_EQ(got.size(), escaped.size() + 3);
  EXPECT_TRUE(got.compare(0, escaped.size(), escaped) == 0) << "the send arrives whole";
  EXPECT_EQ(got.substr(escaped.size()), Cmd(kDont, kNaws)) << "and the answer after it";
}

TEST_F(TelnetOverTcp, TelnetOffLeavesTheBytesRaw) {
  Open(pc::TelnetMode::kOff);
  EXPECT_FALSE(line.Telnet());
  EXPECT_EQ(line.Description(), "TCP socket");
  EXPECT_TRUE(Quiet(tcp.Caller())) << "no offer";
  const std::string raw = Cmd(kDo, kEcho) + B({kIac, kIac, 13, 0});
  Put(tcp.Caller(), raw);
  EXPECT_EQ(Received(line, raw.size()), raw);
  line.Send("\xff", true);
  EXPECT_EQ(Take(tcp.Caller(), 1), "\xff");
  EXPECT_TRUE(Quiet(tcp.Caller()));
}

// A purge drops the keys received so far, not the codec's place in the stream: the rest of a
// subnegotiation, or the LF of a CR LF, arriving after the purge is still not a key.
TEST_F(TelnetOverTcp, PurgingInputKeepsTheCodecsPlace) {
  OpenAndTakeTheOffer();
  Put(tcp.Caller(), "ab" + B({kIac, kSb, kNaws, 0}));
  ASSERT_TRUE(WaitUntil([&] { return line.CharWaiting(); }));
  line.PurgeInput();
  EXPECT_FALSE(line.CharWaiting());
  Put(tcp.Caller(), B({80, 0, 24, kIac, kSe, 'c', 13}));
  EXPECT_EQ(Received(line, 2), "c\r");
  line.PurgeInput();
  Put(tcp.Caller(), B({10, 'd'}));
  EXPECT_EQ(Received(line, 1), "d");
}

TEST(TelnetReceiveBuffer, HoldsDecodedKeysAndLosesNone) {
  pc::LinuxPlatform platform;
  pc::LinuxLine line(platform, 4);
  TcpConnection tcp;
  std::string error;
  ASSERT_TRUE(line.OpenInherited(tcp.Door(), tcp.Door(), 0, error)) << error;
  ASSERT_EQ(Take(tcp.Caller(), kOffer.size()), kOffer);
  Put(tcp.Caller(),
      "01" + Cmd(kWill, kNaws) + "23" + B({kIac, kIac}) + "45" + Cmd(kDo, kTerminalType) + "6789");
  ASSERT_TRUE(WaitUntil([&] {
    platform.Wait();
    return line.Buffered() == 4;
  }));
  EXPECT_EQ(Received(line, 11),
            "0123\xff"
            "456789");
  EXPECT_EQ(Take(tcp.Caller(), 6), Cmd(kDont, kNaws) + Cmd(kWont, kTerminalType));
}

TEST_F(TelnetOverTcp, LoweringDtrShutsTheConnectionDown) {
  OpenAndTakeTheOffer();
  line.SetDtr(false);
  char c;
  EXPECT_EQ(::read(tcp.Caller(), &c, 1), 0);
  EXPECT_FALSE(line.Carrier());
}

// --- Which lines speak telnet ----------------------------------------------------------------

struct KindCase {
  const char* name;
  pc::TelnetMode mode;
  bool telnet;
  const char* description;
};

void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.name;
}

class LocalSocket : public ::testing::TestWithParam<KindCase> {};

TEST_P(LocalSocket, SpeaksTelnetOnlyWhenTold) {
  pc::LinuxPlatform platform;
  pc::LinuxLine line(platform);
  SocketPair socket;
  std::string error;
  ASSERT_TRUE(line.OpenInherited(socket.Door(), socket.Door(), 0, GetParam().mode, error));
  EXPECT_EQ(line.Telnet(), GetParam().telnet);
  EXPECT_EQ(line.Description(), GetParam().description);
  if (GetParam().telnet) {
    EXPECT_EQ(Take(socket.Caller(), kOffer.size()), kOffer);
  } else {
    EXPECT_TRUE(Quiet(socket.Caller())) << "no offer";
  }
  Put(socket.Caller(), B({kIac, kIac, 'k'}));
  EXPECT_EQ(Received(line, GetParam().telnet ? 2 : 3),
            GetParam().telnet ? B({kIac, 'k'}) : B({kIac, kIac, 'k'}));
}

INSTANTIATE_TEST_SUITE_P(Modes, LocalSocket,
                         ::testing::Values(KindCase{"Auto", pc::TelnetMode::kAuto, false, "socket"},
                                           KindCase{"On", pc::TelnetMode::kOn, true,
                                                    "socket, telnet"},
                                           KindCase{"Off", pc::TelnetMode::kOff, false, "socket"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetNever, OnAPseudoTerminalOrAPipeEvenWhenForced) {
  pc::LinuxPlatform platform;
  pc::LinuxLine line(platform);
  std::string error;
  {
    PseudoTerminal pty;
    ASSERT_TRUE(line.OpenInherited(pty.Slave(), pty.Slave(), 0, pc::TelnetMode::kOn, error));
    EXPECT_FALSE(line.Telnet());
    EXPECT_EQ(line.Description(), "pseudo-terminal");
    EXPECT_TRUE(Quiet(pty.Master())) << "no offer";
    Put(pty.Master(), B({kIac, kIac}));
    EXPECT_EQ(Received(line, 2), B({kIac, kIac}));
    line.Close();
  }
  int toDoor[2];
  int fromDoor[2];
  ASSERT_EQ(::pipe(toDoor), 0);
  ASSERT_EQ(::pipe(fromDoor), 0);
  ASSERT_TRUE(line.OpenInherited(toDoor[0], fromDoor[1], 0, pc::TelnetMode::kOn, error));
  EXPECT_FALSE(line.Telnet());
  EXPECT_EQ(line.Description(), "pipe");
  line.Send("\xff", true);
  EXPECT_EQ(Take(fromDoor[0], 2), "\xff") << "not doubled";
  line.Close();
  for (int fd : {toDoor[0], toDoor[1], fromDoor[0], fromDoor[1]})
    ::close(fd);
}

// --- A socket the BBS left open ------------------------------------------------------------

// Points standard input and output at `fd` while it lives, so a test can see whether the line
// uses them. Nothing may be printed meanwhile: test assertions come after it has gone.
class StandardIoOn {
 public:
  explicit StandardIoOn(int fd) : in_(::dup(STDIN_FILENO)), out_(::dup(STDOUT_FILENO)) {
    ::fflush(stdout);
    ::dup2(fd, STDIN_FILENO);
    ::dup2(fd, STDOUT_FILENO);
  }
  ~StandardIoOn() {
    ::dup2(in_, STDIN_FILENO);
    ::dup2(out_, STDOUT_FILENO);
    ::close(in_);
    ::close(out_);
  }
  StandardIoOn(const StandardIoOn&) = delete;
  StandardIoOn& operator=(const StandardIoOn&) = delete;

 private:
  int in_;
  int out_;
};

pc::LineRequest InheritedRequest(int handle, pc::TelnetMode mode = pc::TelnetMode::kAuto) {
  pc::LineRequest request;
  request.driver = pc::LineDriver::kInherited;
  request.port = 1;
  request.handle = handle;
  request.telnet = mode;
  return request;
}

TEST(SocketHandle, IsTheLineBothWaysWhileStandardIoIsSomethingElse) {
  TcpConnection tcp;
  SocketPair standardIo;
  pc::LinuxPlatform platform;
  bool opened = false;
  std::string error;
  std::string description;
  std::string keys;
  bool closeOnExecWhileOpen = false;
  {
    StandardIoOn redirected(standardIo.Door());
    opened = platform.OpenLine(InheritedRequest(tcp.Door(), pc::TelnetMode::kOn), error);
    description = platform.LineDescription();
    closeOnExecWhileOpen = CloseOnExec(tcp.Door());
    platform.LineSend("hello\xff", true);
    if (::write(tcp.Caller(), "k\xff\xff", 3) == 3) keys = Received(platform, 2);
    platform.CloseLine();
  }
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(description, "TCP socket on descriptor " + std::to_string(tcp.Door()) + ", telnet");
  EXPECT_EQ(Take(tcp.Caller(), kOffer.size() + 7), kOffer + "hello\xff\xff");
  EXPECT_EQ(keys, "k\xff");
  EXPECT_TRUE(Quiet(standardIo.Caller())) << "nothing went to standard output";
  EXPECT_TRUE(closeOnExecWhileOpen);
  EXPECT_FALSE(CloseOnExec(tcp.Door())) << "its flag is given back";
  EXPECT_NE(::fcntl(tcp.Door(), F_GETFD), -1) << "the BBS's socket stays open";
}

// Under auto, a socket the BBS left open is a connection the BBS has negotiated: no offer, the
// bytes as they are both ways, until the peer sends a telnet command; from then on telnet.
TEST(SocketHandle, SpeaksTelnetOnlyOnceThePeerDoes) {
  TcpConnection tcp;
  pc::LinuxPlatform platform;
  pc::LinuxLine line(platform);
  std::string error;
  ASSERT_TRUE(line.OpenSocketHandle(tcp.Door(), pc::TelnetMode::kAuto, error)) << error;
  const std::string plain = "TCP socket on descriptor " + std::to_string(tcp.Door());
  EXPECT_FALSE(line.Telnet());
  EXPECT_EQ(line.Description(), plain);
  EXPECT_TRUE(Quiet(tcp.Caller())) << "no offer";
  line.Send("hello\xff", true);
  EXPECT_EQ(Take(tcp.Caller(), 6), "hello\xff") << "255 is not doubled";
  Put(tcp.Caller(), B({'a', 13, 0, kIac, 'b', kIac, kIac, '.'}));
  EXPECT_EQ(Received(line, 7), B({'a', 13, 0, kIac, 'b', kIac, '.'}));
  EXPECT_TRUE(Quiet(tcp.Caller()));
  EXPECT_FALSE(line.Telnet());

  // The peer's first command: it is answered, and the line speaks telnet from then on.
  Put(tcp.Caller(), Cmd(kWill, kNaws) + B({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe}) + "c" +
                        B({13, 0, kIac, kIac, '.'}));
  EXPECT_EQ(Received(line, 4), B({'c', 13, kIac, '.'}));
  EXPECT_EQ(Take(tcp.Caller(), 3), Cmd(kDont, kNaws));
  EXPECT_TRUE(line.Telnet());
  EXPECT_EQ(line.Description(), plain + ", telnet");
  line.Send("\xff", true);
  EXPECT_EQ(Take(tcp.Caller(), 2), "\xff\xff");
  EXPECT_TRUE(Quiet(tcp.Caller())) << "and still no offer";
}

TEST(SocketHandle, WithTelnetOffCarriesTheBytesRaw) {
  TcpConnection tcp;
  pc::LinuxPlatform platform;
  std::string error;
  ASSERT_TRUE(platform.OpenLine(InheritedRequest(tcp.Door(), pc::TelnetMode::kOff), error));
  EXPECT_EQ(platform.LineDescription(), "TCP socket on descriptor " + std::to_string(tcp.Door()));
  platform.LineSend("\xff", true);
  EXPECT_EQ(Take(tcp.Caller(), 1), "\xff");
  EXPECT_TRUE(Quiet(tcp.Caller()));
}

TEST(SocketHandle, LoweringDtrShutsItDown) {
  TcpConnection tcp;
  pc::LinuxPlatform platform;
  std::string error;
  ASSERT_TRUE(platform.OpenLine(InheritedRequest(tcp.Door()), error)) << error;
  platform.LineSetDtr(false);
  char c;
  EXPECT_EQ(::read(tcp.Caller(), &c, 1), 0) << "the caller sees the end of the connection";
  EXPECT_FALSE(platform.LineCarrier());
}

// A program the sysop runs from the door does not get the caller's connection, whether the door
// has opened it as its line or it is only a descriptor the BBS left open.
TEST(SocketHandle, IsNotInheritedByTheSysopsProgram) {
  TcpConnection tcp;
  test::TempDir dir;
  const std::string script =
      dir.Write("look.sh", "#!/bin/sh\n[ -e /proc/self/fd/" + std::to_string(tcp.Door()) +
                               " ] && exit 1\nexit 0\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  pc::LinuxPlatform platform;
  std::string error;
  EXPECT_EQ(platform.RunInteractive(script, error), 0) << "left open by the BBS: still not given";
  ASSERT_TRUE(platform.OpenLine(InheritedRequest(tcp.Door()), error)) << error;
  EXPECT_EQ(platform.RunInteractive(script, error), 0) << error;
}

// A TCP socket on the loopback address that listens, or one that was never connected.
int LoopbackSocket(bool listening, sockaddr_in& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (!listening) return fd;
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size)) {
    throw std::runtime_error("no listening socket");
  }
  return fd;
}

// A socket that is no connection is never the caller's line: not as a handle the BBS names, not
// on standard input. The door neither reads it nor shuts it down, so a listener the BBS handed
// over by mistake goes on taking callers.
TEST(SocketHandle, ThatIsNoConnectionIsRefusedAndLeftWorking) {
  for (const bool listening : {true, false}) {
    sockaddr_in address{};
    const int fd = LoopbackSocket(listening, address);
    const std::string what = "descriptor " + std::to_string(fd) +
                             (listening ? " is a listening socket, not a connection"
                                        : " is a socket that is not connected");
    EXPECT_EQ(pc::KindOfHandle(fd),
              listening ? pc::HandleKind::kListeningSocket : pc::HandleKind::kUnconnectedSocket);
    pc::LinuxPlatform platform;
    std::string error;
    EXPECT_FALSE(platform.OpenLine(InheritedRequest(fd), error));
    EXPECT_EQ(error, "COM1: " + what);
    pc::LinuxLine line{platform};
    error.clear();
    EXPECT_FALSE(line.OpenInherited(fd, fd, 0, error)) << "on standard input and output too";
    EXPECT_EQ(error, what);
    platform.LineSetDtr(false);
    line.SetDtr(false);
    if (listening) {
      const int caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      EXPECT_EQ(::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
          << "the listener still takes callers";
      const int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      EXPECT_GE(accepted, 0);
      ::close(accepted);
      ::close(caller);
    }
    ::close(fd);
  }
}

TEST(SocketHandle, KindsOfDescriptorAreToldApart) {
  TcpConnection tcp;
  PseudoTerminal pty;
  int pipeFds[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipeFds), 0);
  const std::pair<int, pc::HandleKind> cases[] = {
      {-1, pc::HandleKind::kClosed},
      {250, pc::HandleKind::kClosed},
      {pipeFds[0], pc::HandleKind::kOther},
      {pty.Slave(), pc::HandleKind::kTerminal},
      {tcp.Door(), pc::HandleKind::kConnectedSocket},
  };
  for (const auto& [fd, kind] : cases) {
    EXPECT_EQ(pc::KindOfHandle(fd), kind) << fd;
  }
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

struct FallbackCase {
  const char* name;
  int handle;  // kPipe stands for an open pipe, kTerminal for an open terminal
};
constexpr int kPipe = -100;
constexpr int kTerminal = -101;

void PrintTo(const FallbackCase& c, std::ostream* out) {
  *out << c.name;
}

class HandleThatIsNoSocket : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(HandleThatIsNoSocket, LeavesTheLineOnStandardInputAndOutput) {
  int pipeFds[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipeFds), 0);
  PseudoTerminal pty;
  int handle = GetParam().handle;
  if (handle == kPipe) handle = pipeFds[0];
  if (handle == kTerminal) handle = pty.Slave();
  SocketPair standardIo;
  pc::LinuxPlatform platform;
  bool opened = false;
  std::string error;
  std::string description;
  std::string keys;
  {
    StandardIoOn redirected(standardIo.Door());
    opened = platform.OpenLine(InheritedRequest(handle, pc::TelnetMode::kOn), error);
    description = platform.LineDescription();
    platform.LineSend("on standard output", true);
    if (::write(standardIo.Caller(), "k", 1) == 1) keys = Received(platform, 1);
    platform.CloseLine();
  }
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(description, "socket, telnet");
  EXPECT_EQ(Take(standardIo.Caller(), kOffer.size() + 18), kOffer + "on standard output");
  EXPECT_EQ(keys, "k");
  EXPECT_TRUE(Quiet(pty.Master()));
}

INSTANTIATE_TEST_SUITE_P(Handles, HandleThatIsNoSocket,
                         ::testing::Values(FallbackCase{"None", -1}, FallbackCase{"NotOpen", 250},
                                           FallbackCase{"APipe", kPipe},
                                           FallbackCase{"ATerminal", kTerminal}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wirefox
