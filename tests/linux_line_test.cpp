// The Linux line drivers on pseudo-terminals, socket pairs and pipes: the serial-device driver
// on the slave side of a pseudo-terminal, the inherited connection on descriptors the test hands
// it in place of standard input and output.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/terminal_io.h"
#include "wirefox/pc/linux_line.h"
#include "wirefox/pc/linux_platform.h"
#include "wirefox/pc/process_signals.h"

namespace wirefox {
namespace {

// Reads what the line has received, waiting up to the patience for `count` bytes.
std::string Received(pc::LinuxLine& line, std::size_t count) {
  std::string got;
  WaitUntil([&] {
    while (line.CharWaiting())
      got.push_back(static_cast<char>(line.ReadChar()));
    return got.size() >= count;
  });
  return got;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
         ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

void ExpectRaw(const termios& t) {
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B1200)) << "the BBS's speed is kept";
}

pc::LineRequest DeviceRequest(const std::string& device, int handshake = 0) {
  pc::LineRequest request;
  request.driver = pc::LineDriver::kSerialDevice;
  request.port = 3;
  request.device = device;
  request.handshake = handshake;
  return request;
}

// --- A serial device ----------------------------------------------------------------------

class SerialDevice : public ::testing::Test {
 protected:
  void Open(int handshake = 0) {
    std::string error;
    ASSERT_TRUE(platform.OpenLine(DeviceRequest(pty.Path(), handshake), error)) << error;
  }
  PseudoTerminal pty;
  pc::LinuxPlatform platform;
};

TEST_F(SerialDevice, CarriesEveryByteValueBothWaysUnchanged) {
  Open();
  EXPECT_FALSE(platform.LineCharWaiting());
  Put(pty.Master(), EveryByte());
  std::string got;
  ASSERT_TRUE(WaitUntil([&] {
    while (platform.LineCharWaiting())
      got.push_back(static_cast<char>(platform.LineReadChar()));
    return got.size() >= 256;
  }));
  EXPECT_EQ(got, EveryByte());
  platform.LineSend(EveryByte(), true);
  EXPECT_EQ(Take(pty.Master(), 256), EveryByte());
}

TEST_F(SerialDevice, ModemLineCallsThatThePseudoTerminalRefusesLeaveTheCarrierPresent) {
  Open();
  platform.LineSetDtr(false);
  platform.LineSetDtr(true);
  EXPECT_TRUE(platform.LineCarrier());
  platform.LineSend("still here", true);
  EXPECT_EQ(Take(pty.Master(), 10), "still here");
}

struct HandshakeCase {
  int handshake;
  tcflag_t input;    // expected IXON | IXOFF bits
  tcflag_t control;  // expected CRTSCTS bit
};

void PrintTo(const HandshakeCase& c, std::ostream* out) {
  *out << "handshake " << c.handshake;
}

class SerialDeviceHandshake : public SerialDevice,
                              public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(SerialDeviceHandshake, OpenSetsRawModeAndFlowControlAndCloseGivesTheSettingsBack) {
  pty.MakeCooked();
  const termios before = pty.Settings();
  Open(GetParam().handshake);
  const termios open = pty.Settings();
  ExpectRaw(open);
  EXPECT_NE(open.c_cflag & CLOCAL, 0u) << "the door watches the carrier, not the kernel";
  EXPECT_EQ(open.c_iflag & (IXON | IXOFF), GetParam().input);
  EXPECT_EQ(open.c_cflag & CRTSCTS, GetParam().control);
  platform.CloseLine();
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SerialDeviceHandshake,
    ::testing::Values(HandshakeCase{0, 0, 0}, HandshakeCase{1, IXON | IXOFF, 0},
                      HandshakeCase{2, 0, CRTSCTS}, HandshakeCase{3, IXON | IXOFF, CRTSCTS},
                      HandshakeCase{7, IXON | IXOFF, CRTSCTS}, HandshakeCase{-1, 0, 0}));

TEST_F(SerialDevice, PurgeInputDropsWhatWasReadAndWhatTheDeviceHolds) {
  pc::LinuxLine line(platform);
  std::string error;
  ASSERT_TRUE(line.OpenDevice(pty.Path(), 0, error)) << error;
  // "abc" reaches the receive buffer; "xyz" then waits in the device's own input queue.
  Put(pty.Master(), "abc");
  ASSERT_TRUE(WaitUntil([&] {
    line.Carrier();  // takes what has arrived
    return line.Buffered() == 3;
  }));
  Put(pty.Master(), "xyz");
  ASSERT_TRUE(WaitUntil([&] {
    int queued = 0;
    ::ioctl(pty.Slave(), FIONREAD, &queued);
    return queued == 3;
  }));
  line.PurgeInput();
  EXPECT_FALSE(line.CharWaiting());
  Put(pty.Master(), "d");
  EXPECT_EQ(Received(line, 1), "d");
}

TEST_F(SerialDevice, AFlowControlledSendGivesUpOnceTheCarrierIsGone) {
  Open(1);
  // XOFF from the modem holds our output; the byte after it shows that it has been seen.
  Put(pty.Master(), "\x13z");
  ASSERT_TRUE(WaitUntil([&] { return platform.LineCharWaiting(); }));
  EXPECT_EQ(platform.LineReadChar(), 'z');
  std::raise(SIGHUP);  // the hang-up that a lost carrier brings
  EXPECT_FALSE(platform.LineCarrier());
  platform.LineSend("dropped", true);  // returns instead of waiting for XON
  EXPECT_TRUE(Quiet(pty.Master()));
  Put(pty.Master(), "\x11y");  // XON
  ASSERT_TRUE(WaitUntil([&] { return platform.LineCharWaiting(); }));
  EXPECT_EQ(platform.LineReadChar(), 'y');
  platform.LineSend("ok", false);
  EXPECT_EQ(Take(pty.Master(), 2), "ok");
  EXPECT_TRUE(Quiet(pty.Master())) << "nothing of the dropped send was kept";
}

TEST_F(SerialDevice, HangupAndTerminationSignalsAreCaughtAsFlags) {
  Open();
  std::raise(SIGTERM);
  EXPECT_TRUE(pc::TerminationRequested());
  EXPECT_TRUE(platform.LineCarrier()) << "a request to end is not a lost carrier";
  std::raise(SIGHUP);
  EXPECT_FALSE(platform.LineCarrier());
  platform.CloseLine();
  Open();
  EXPECT_TRUE(platform.LineCarrier()) << "a new line starts with its carrier";
}

struct OpenFailure {
  const char* name;
  std::string device;  // "FILE" stands for a plain file in a scratch directory
  std::string expected;
};

void PrintTo(const OpenFailure& c, std::ostream* out) {
  *out << c.name;
}

class SerialDeviceOpenFailure : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(SerialDeviceOpenFailure, NamesThePortTheDeviceAndTheReason) {
  test::TempDir dir;
  std::string device = GetParam().device;
  if (device == "FILE") {
    device = dir.Path() + "/ttyS2";
    std::ofstream(device) << "not a device";
  }
  pc::LinuxPlatform platform;
  std::string error;
  EXPECT_FALSE(platform.OpenLine(DeviceRequest(device), error));
  std::string expected = GetParam().expected;
  if (const auto at = expected.find("FILE"); at != std::string::npos)
    expected.replace(at, 4, device);
  EXPECT_EQ(error, expected);
  EXPECT_FALSE(platform.LineCharWaiting());
  EXPECT_TRUE(platform.LineCarrier()) << "nothing open, nothing lost";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SerialDeviceOpenFailure,
    ::testing::Values(
        OpenFailure{"Missing", "/dev/wirefox-no-such-tty",
                    "COM3: cannot open /dev/wirefox-no-such-tty: No such file or directory"},
        OpenFailure{"PlainFile", "FILE", "COM3: FILE is not a serial device"},
        OpenFailure{"NoneNamed", "", "COM3: no serial device named"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A terminal the BBS left open ---------------------------------------------------------

// A terminal on a descriptor of its own is the serial line in place of the device the request
// names (which does not exist here), set up and given back as a device is, and left open.
TEST(TerminalHandle, IsTheSerialLineInPlaceOfTheDeviceAndStaysOpen) {
  PseudoTerminal pty;
  pty.MakeCooked();
  const termios before = pty.Settings();
  pc::LinuxPlatform platform;
  pc::LineRequest request = DeviceRequest("/dev/wirefox-no-such-tty");
  request.handle = pty.Slave();
  request.telnet = pc::TelnetMode::kOn;  // a terminal never speaks telnet
  std::string error;
  ASSERT_TRUE(platform.OpenLine(request, error)) << error;
  EXPECT_EQ(platform.LineDescription(),
            "pseudo-terminal on descriptor " + std::to_string(pty.Slave()));
  const termios open = pty.Settings();
  ExpectRaw(open);
  EXPECT_NE(open.c_cflag & CLOCAL, 0u);
  EXPECT_NE(::fcntl(pty.Slave(), F_GETFD) & FD_CLOEXEC, 0) << "no program of the sysop's gets it";
  Put(pty.Master(), "a\xff\r");
  std::string got;
  ASSERT_TRUE(WaitUntil([&] {
    while (platform.LineCharWaiting())
      got.push_back(static_cast<char>(platform.LineReadChar()));
    return got.size() >= 3;
  }));
  EXPECT_EQ(got, "a\xff\r");
  platform.LineSend("x\xff\n", true);
  EXPECT_EQ(Take(pty.Master(), 3), "x\xff\n");
  EXPECT_TRUE(Quiet(pty.Master()));
  platform.CloseLine();
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_EQ(::fcntl(pty.Slave(), F_GETFD) & FD_CLOEXEC, 0) << "its flag is given back";
  EXPECT_EQ(::fcntl(pty.Slave(), F_GETFL) & O_NONBLOCK, 0);
  Put(pty.Slave(), "still open");
  EXPECT_EQ(Take(pty.Master(), 10), "still open");
}

// A handle that is not an open terminal is passed over: the device is opened as usual.
TEST(TerminalHandle, ThatIsNoTerminalLeavesTheDevicePath) {
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  for (const int handle : {-1, 250, sockets[0]}) {
    pc::LinuxPlatform platform;
    pc::LineRequest request = DeviceRequest("/dev/wirefox-no-such-tty");
    request.handle = handle;
    std::string error;
    EXPECT_FALSE(platform.OpenLine(request, error)) << handle;
    EXPECT_EQ(error, "COM3: cannot open /dev/wirefox-no-such-tty: No such file or directory");
  }
  PseudoTerminal pty;
  pc::LinuxPlatform platform;
  pc::LineRequest request = DeviceRequest(pty.Path());
  request.handle = sockets[0];
  std::string error;
  ASSERT_TRUE(platform.OpenLine(request, error)) << error;
  EXPECT_EQ(platform.LineDescription(), "serial device " + pty.Path());
  ::close(sockets[0]);
  ::close(sockets[1]);
}

// --- The inherited connection ------------------------------------------------------------

class Inherited : public ::testing::Test {
 protected:
  void Open(int readFd, int writeFd) {
    std::string error;
    ASSERT_TRUE(line.OpenInherited(readFd, writeFd, 0, error)) << error;
  }
  pc::LinuxPlatform platform;
  pc::LinuxLine line{platform};
};

class SocketPair {
 public:
  SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) throw std::runtime_error("socketpair");
  }
  ~SocketPair() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  int Door() const { return fds_[0]; }
  int Caller() const { return fds_[1]; }
  void CallerHangsUp() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

TEST_F(Inherited, SocketCarriesDataBothWaysAndGivesItsFlagsBack) {
  SocketPair socket;
  Open(socket.Door(), socket.Door());
  Put(socket.Caller(), EveryByte());
  EXPECT_EQ(Received(line, 256), EveryByte());
  // A send far larger than the socket takes at once arrives whole and in order.
  std::string big(3 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i * 7 % 251);
  std::string got;
  std::thread reader([&] { got = Take(socket.Caller(), big.size()); });
  line.Send(big, true);  // takes what the socket holds now, queues the rest
  EXPECT_GT(line.Queued(), 0u);
  while (line.Queued() != 0) {  // as the platform's Wait() does: write when there is room
    pollfd room{socket.Door(), POLLOUT, 0};
    ::poll(&room, 1, 1000);
    line.Flush();
  }
  reader.join();
  EXPECT_TRUE(got == big) << "received " << got.size() << " of " << big.size() << " bytes";
  EXPECT_TRUE(line.Carrier());
  line.Close();
  EXPECT_EQ(::fcntl(socket.Door(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(Inherited, EndOfInputIsALostCarrierAfterWhatCameBeforeIt) {
  SocketPair socket;
  Open(socket.Door(), socket.Door());
  Put(socket.Caller(), "bye");
  ::shutdown(socket.Caller(), SHUT_WR);
  EXPECT_EQ(Received(line, 3), "bye");
  EXPECT_FALSE(line.Carrier());
}

TEST_F(Inherited, ASendBlockedByAFullConnectionGivesUpWhenTheCarrierIsGone) {
  SocketPair socket;
  Open(socket.Door(), socket.Door());
  ::shutdown(socket.Caller(), SHUT_WR);        // the caller has gone and reads nothing more
  line.Send(std::string(8 << 20, 'x'), true);  // far more than the socket holds: must not hang
  EXPECT_FALSE(line.Carrier());
}

TEST_F(Inherited, ThePeerHangingUpIsALostCarrierAndSendingToItIsHarmless) {
  std::signal(SIGPIPE, SIG_DFL);  // as a BBS may start the door
  SocketPair socket;
  Open(socket.Door(), socket.Door());
  socket.CallerHangsUp();
  line.Send("anyone there?", true);
  line.Send("anyone there?", false);
  EXPECT_FALSE(line.Carrier());
}

TEST_F(Inherited, LoweringDtrShutsASocketDown) {
  SocketPair socket;
  Open(socket.Door(), socket.Door());
  line.SetDtr(false);
  char c;
  EXPECT_EQ(::read(socket.Caller(), &c, 1), 0) << "the caller sees the end of the connection";
  EXPECT_FALSE(line.Carrier());
  line.SetDtr(true);
  EXPECT_FALSE(line.Carrier()) << "a hang-up is final";
}

class PipePair : public ::testing::Test {
 protected:
  PipePair() {
    if (::pipe(toDoor_) != 0 || ::pipe(fromDoor_) != 0) throw std::runtime_error("pipe");
  }
  ~PipePair() override {
    for (int fd : {toDoor_[0], toDoor_[1], fromDoor_[0], fromDoor_[1]})
      if (fd >= 0) ::close(fd);
  }
  void Open() {
    std::string error;
    ASSERT_TRUE(line.OpenInherited(toDoor_[0], fromDoor_[1], 0, error)) << error;
  }
  int toDoor_[2];
  int fromDoor_[2];
  pc::LinuxPlatform platform;
  pc::LinuxLine line{platform};
};

TEST_F(PipePair, AWriteToAClosedPipeIsALostCarrierNotTheEndOfTheDoor) {
  std::signal(SIGPIPE, SIG_DFL);
  Open();
  Put(toDoor_[1], "hi");
  EXPECT_EQ(Received(line, 2), "hi");
  ::close(fromDoor_[0]);
  fromDoor_[0] = -1;
  line.Send("hello?", false);  // EPIPE, and a SIGPIPE that must not kill the process
  EXPECT_FALSE(line.Carrier());
}

TEST_F(PipePair, LoweringDtrLetsGoOfBothPipes) {
  Open();
  EXPECT_EQ(line.Description(), "pipe");
  line.SetDtr(false);
  char c;
  EXPECT_EQ(::read(fromDoor_[0], &c, 1), 0) << "no writer is left";
  EXPECT_FALSE(line.Carrier());
  line.Close();
}

TEST_F(Inherited, ATerminalIsPutInRawModeAndGivenBackAsItWas) {
  PseudoTerminal pty;
  pty.MakeCooked();
  const termios before = pty.Settings();
  Open(pty.Slave(), pty.Slave());
  EXPECT_EQ(line.Description(), "pseudo-terminal");
  ExpectRaw(pty.Settings());
  Put(pty.Master(), "a\r");
  EXPECT_EQ(Received(line, 2), "a\r") << "no CR to LF translation";
  EXPECT_TRUE(Quiet(pty.Master())) << "no echo";
  line.Send("x\n", true);
  EXPECT_EQ(Take(pty.Master(), 2), "x\n") << "no LF to CR LF translation";
  line.Close();
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_EQ(::fcntl(pty.Slave(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(Inherited, ATerminalHangingUpIsALostCarrier) {
  PseudoTerminal pty;
  Open(pty.Slave(), pty.Slave());
  EXPECT_TRUE(line.Carrier());
  pty.HangUp();
  EXPECT_FALSE(line.Carrier());
  line.Send("gone", true);
  line.Close();
}

TEST_F(Inherited, LoweringDtrGivesATerminalBackAndLetsGoOfIt) {
  PseudoTerminal pty;
  pty.MakeCooked();
  const termios before = pty.Settings();
  const int other = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY);  // to look at the terminal
  ASSERT_GE(other, 0);
  Open(pty.Slave(), pty.Slave());
  line.SetDtr(false);
  termios now{};
  ::tcgetattr(other, &now);
  EXPECT_TRUE(SameSettings(now, before)) << "given back at once";
  ::close(other);  // now no one holds the terminal: the BBS's side sees the hang-up
  pollfd p{pty.Master(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  EXPECT_NE(p.revents & POLLHUP, 0);
  EXPECT_FALSE(line.Carrier());
  line.Close();
}

// --- Waiting for input ---------------------------------------------------------------------

TEST(LinuxLineWaiting, AFullReceiveBufferStopsTheWatchAndLosesNothing) {
  pc::LinuxPlatform platform;
  pc::LinuxLine line(platform, 4);
  SocketPair socket;
  std::string error;
  ASSERT_TRUE(line.OpenInherited(socket.Door(), socket.Door(), 0, error)) << error;
  Put(socket.Caller(), "0123456789");
  platform.Wait();  // the input wakes the wait and is taken, as much as fits
  EXPECT_EQ(line.Buffered(), 4u);
  const std::uint32_t before = platform.Ticks();
  platform.Wait();  // the rest waits in the socket and must not wake this wait at once
  EXPECT_NE(platform.Ticks(), before);
  EXPECT_EQ(Received(line, 10), "0123456789");
}

TEST(LinuxLineWaiting, InputThatHasEndedIsNoLongerWatched) {
  pc::LinuxPlatform platform;
  pc::LinuxLine line(platform);
  SocketPair socket;
  std::string error;
  ASSERT_TRUE(line.OpenInherited(socket.Door(), socket.Door(), 0, error)) << error;
  socket.CallerHangsUp();
  platform.Wait();  // sees the end of input
  const std::uint32_t before = platform.Ticks();
  platform.Wait();  // a hung-up descriptor must not make every wait return at once
  EXPECT_NE(platform.Ticks(), before);
  EXPECT_FALSE(line.Carrier());
}

}  // namespace
}  // namespace wirefox
