// The door's serial port service on the simulated platform.
#include "wirefox/door/serial_line.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/sim_fixture.h"
#include "wirefox/door/door_tables.h"

namespace wirefox {
namespace {

// Checks SerialLine against the simulated platform, which records what the line driver was asked
// to open, sent, purged and closed. The fixture opens with 8 data bits, no parity and speed 0,
// varying only the port, the fossil flag and the handshake. Cases cover port 0 as a line that does
// nothing, and the driver and device chosen from the fossil flag and DOOR_COMn variables. Others
// cover refused opens, byte reading, the carrier watch, reopening and the door's CallerLine
// wrappers. The last cases check that bytes handed back with ReturnInput are read ahead of the
// line's own.
class SerialLineTest : public test::SimTest {
 protected:
  LineOpenResult Open(int port, int fossil, int handshake = 0) {
    return line.Open(port, irq, 8, 'N', 0, handshake, fossil);
  }
  std::int16_t irq = 5;
  SerialLine line;
};

// Port 0 opens successfully but no driver call is ever made. Sends, reads, DTR, purges and close
// all do nothing, and CarrierLost stays 0 even after the simulated carrier drops.
TEST_F(SerialLineTest, PortZeroOpensNothingAndNeverLosesTheCarrier) {
  EXPECT_TRUE(Open(0, 1).ok);
  line.SetCarrierWatch(1);
  EXPECT_EQ(sim.LineOpenCount(), 0);
  sim.CallerSends("x");
  sim.SetCarrier(false);
  line.SendString("hello");
  EXPECT_EQ(line.CharWaiting(), 0);
  EXPECT_EQ(line.ReadChar(), 0);
  EXPECT_EQ(line.CarrierLost(), 0);
  line.SetDtr(0);
  line.PurgeInput();
  line.Close();
  EXPECT_EQ(sim.Sent(), "");
  EXPECT_TRUE(sim.DtrChanges().empty());
  EXPECT_EQ(sim.InputPurges(), 0);
  EXPECT_EQ(sim.LineCloseCount(), 0);
}

// One row of the driver table: the port and fossil flag passed to Open, one optional environment
// variable, and the driver and device the open must request.
struct OpenCase {
  const char* name;
  int port;
  int fossil;
  const char* environment;  // "NAME=value", or empty
  pc::LineDriver driver;
  const char* device;
};

// Parameterised tests print each case by its name through this overload rather than by its raw
// bytes.
void PrintTo(const OpenCase& c, std::ostream* out) {
  *out << c.name;
}

class SerialLineOpen : public SerialLineTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(SerialLineOpen, ChoosesTheDriverAndTheDevice) {
  const OpenCase& c = GetParam();
  // The variable is split at the first '='. "DOOR_COM1=" therefore sets an empty value, which the
  // UartEmptyNameIsUnset case expects to be treated like no variable.
  if (const std::string env = c.environment; !env.empty()) {
    const auto eq = env.find('=');
    sim.SetEnvironment(env.substr(0, eq), env.substr(eq + 1));
  }
  ASSERT_TRUE(Open(c.port, c.fossil, 2).ok);
  ASSERT_TRUE(sim.LineOpen());
  EXPECT_EQ(sim.LastLineRequest().driver, c.driver);
  EXPECT_EQ(sim.LastLineRequest().device, c.device);
  EXPECT_EQ(sim.LastLineRequest().port, c.port);
  EXPECT_EQ(sim.LastLineRequest().handshake, 2);
  EXPECT_EQ(irq, 5) << "the interrupt line is accepted and left alone";
}

// With fossil 1 the inherited driver is used and no device is named, even when DOOR_COMn is set.
// With fossil 0 the device is /dev/ttyS followed by port minus one (port 12 gives /dev/ttyS11),
// unless DOOR_COMn for that same port holds a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialLineOpen,
    ::testing::Values(
        OpenCase{"Fossil", 2, 1, "", pc::LineDriver::kInherited, ""},
        OpenCase{"FossilIgnoresDevices", 2, 1, "DOOR_COM2=/dev/ttyUSB0", pc::LineDriver::kInherited,
                 ""},
        OpenCase{"UartDefault", 2, 0, "", pc::LineDriver::kSerialDevice, "/dev/ttyS1"},
        OpenCase{"UartNamed", 2, 0, "DOOR_COM2=/dev/ttyUSB0", pc::LineDriver::kSerialDevice,
                 "/dev/ttyUSB0"},
        OpenCase{"UartOtherPortNamed", 2, 0, "DOOR_COM1=/dev/ttyUSB0",
                 pc::LineDriver::kSerialDevice, "/dev/ttyS1"},
        OpenCase{"UartEmptyNameIsUnset", 1, 0, "DOOR_COM1=", pc::LineDriver::kSerialDevice,
                 "/dev/ttyS0"},
        OpenCase{"UartAboveFour", 12, 0, "", pc::LineDriver::kSerialDevice, "/dev/ttyS11"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialLineTest, ALineThatCannotBeOpenedIsReportedAndLeavesNothingOpen) {
  // The simulator's failure text is expected back unchanged as result.message, and the line must
  // count as closed so later sends and Close touch no driver.
  sim.FailLineOpen("COM2: cannot open /dev/ttyS1: No such file or directory");
  const LineOpenResult result = Open(2, 0);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "COM2: cannot open /dev/ttyS1: No such file or directory");
  EXPECT_FALSE(line.IsOpen());
  line.SendString("anyone?");
  EXPECT_EQ(line.CarrierLost(), 0);
  line.Close();
  EXPECT_EQ(sim.LineCloseCount(), 0);
}

TEST_F(SerialLineTest, OnlyEightDataBitsNoParityAndTheBbsSpeedAreOffered) {
  // Seven bits with even parity, odd parity, and a speed of 2400 are each refused with a message
  // naming COM1, before any line is opened.
  for (auto [bits, parity, speed] :
       {std::tuple{7, 'E', 0L}, std::tuple{8, 'O', 0L}, std::tuple{8, 'N', 2400L}}) {
    const LineOpenResult result = line.Open(1, irq, bits, parity, speed, 0, 1);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("COM1"), std::string::npos) << result.message;
  }
  EXPECT_EQ(sim.LineOpenCount(), 0);
}

TEST_F(SerialLineTest, ReadsEveryByteValueInOrder) {
  ASSERT_TRUE(Open(1, 1).ok);
  sim.CallerSends("a\xE9\xFF");
  std::vector<int> got;
  while (line.CharWaiting() == 1)
    got.push_back(line.ReadChar());
  // Bytes above 0x7F come back as 0xE9 and 0xFF rather than negative values, and CharWaiting drops
  // to 0 after the last byte.
  EXPECT_EQ(got, (std::vector<int>{'a', 0xE9, 0xFF}));
  sim.CallerSends("zz");
  line.PurgeInput();
  EXPECT_EQ(line.CharWaiting(), 0);
}

// Without the watch, a send on a line with no carrier is kept and goes out: "waits" appears in
// Sent. With the watch set, "dropped" is discarded. Once the carrier returns, sends go out again.
TEST_F(SerialLineTest, TheCarrierWatchDropsSendsWhileTheCarrierIsMissing) {
  ASSERT_TRUE(Open(1, 1).ok);
  sim.SetCarrier(false);
  EXPECT_NE(line.CarrierLost(), 0);
  line.SendString("waits");  // without the watch a send waits for the line
  line.SetCarrierWatch(1);
  line.SendString("dropped");
  sim.SetCarrier(true);
  EXPECT_EQ(line.CarrierLost(), 0);
  line.SendString("!");
  EXPECT_EQ(sim.Sent(), "waits!");
}

// CallerLine is the door's global line, and SendToCaller and SetDtr act on it. DTR is recorded low
// at tick 0 and high at tick 2, after the two waits. A second Close reaches no driver, and a send
// after closing goes nowhere.
TEST_F(SerialLineTest, TheDoorsWrappersUseItsLine) {
  std::int16_t irqNumber = 0;
  ASSERT_TRUE(CallerLine.Open(2, irqNumber, 8, 'N', 0, 0, 0).ok);
  SendToCaller("hello");
  SetDtr(0);
  sim.Wait();
  sim.Wait();
  SetDtr(1);
  EXPECT_EQ(sim.Sent(), "hello");
  const std::vector<std::pair<std::uint64_t, bool>> expected{{0, false}, {2, true}};
  EXPECT_EQ(sim.DtrChanges(), expected);
  CallerLine.Close();
  CallerLine.Close();
  EXPECT_EQ(sim.LineCloseCount(), 1);
  SendToCaller("after");
  EXPECT_EQ(sim.Sent(), "hello");
}

// A second Open on an open line closes the first one, giving two opens and one close, and Port
// then reports the new port.
TEST_F(SerialLineTest, OpeningAgainClosesTheLineFirst) {
  ASSERT_TRUE(Open(1, 1).ok);
  ASSERT_TRUE(Open(2, 0).ok);
  EXPECT_EQ(sim.LineCloseCount(), 1);
  EXPECT_EQ(sim.LineOpenCount(), 2);
  EXPECT_EQ(line.Port(), 2);
}

// ReturnInput puts bytes ahead of everything waiting. After "abc" and one read, "bc" remains. "xy"
// goes in front of "bc", so 'x' comes next. Then "q" goes in front of "y", giving "qybc" followed
// by the line's "LINE".
TEST_F(SerialLineTest, BytesHandedBackAreReadFirstInOrderExactlyOnce) {
  ASSERT_TRUE(Open(1, 1).ok);
  sim.CallerSends("LINE");
  auto read = [this](std::size_t count) {
    std::string bytes;
    while (bytes.size() < count && line.CharWaiting() != 0)
      bytes += static_cast<char>(line.ReadChar());
    return bytes;
  };
  line.ReturnInput("abc");
  EXPECT_EQ(read(1), "a");
  line.ReturnInput("xy");  // more than the room the byte read left
  EXPECT_EQ(read(1), "x");
  line.ReturnInput("q");  // fits in that room
  line.ReturnInput("");
  EXPECT_EQ(read(100), "qybcLINE");

  // Many bytes, handed back while others wait, each read once.
  std::string many(100000, ' ');
  // The pattern repeats every 251 bytes rather than every 256, so a byte read out of place or
  // twice changes the compared text.
  for (std::size_t i = 0; i < many.size(); ++i)
    many[i] = static_cast<char>(i * 7 % 251);
  line.ReturnInput(many);
  EXPECT_EQ(read(60000), many.substr(0, 60000));
  // "head" is handed back while 40000 of the earlier bytes still wait, and it must come out before
  // them.
  line.ReturnInput("head");
  EXPECT_EQ(read(many.size()), "head" + many.substr(60000));
  EXPECT_EQ(line.CharWaiting(), 0);

  line.ReturnInput("gone");
  line.PurgeInput();
  EXPECT_EQ(line.CharWaiting(), 0);
}

// With emulation 1 and a UTF-8 caller, the lead byte handed back and the continuation byte from
// the line must join into the single key 0x82 between 'e' and '!'.
TEST_F(SerialLineTest, AUtf8CharacterSplitBetweenTheBytesHandedBackAndTheLineIsOneKey) {
  ASSERT_TRUE(Open(1, 1).ok);
  DoorSession.Emulation = 1;
  DoorSession.CallerCharset = kCharsetUtf8;
  line.ReturnInput("e\xC3");
  sim.CallerSends("\xA9!");
  std::string keys;
  while (line.CharWaiting() != 0)
    keys += static_cast<char>(line.ReadChar());
  EXPECT_EQ(keys, "e\x82!");
}

}  // namespace
}  // namespace wirefox
