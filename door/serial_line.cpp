#include "door/serial_line.h"

#include "door/door_tables.h"

namespace wirefox {

SerialLine CallerLine;

std::string SerialLine::DeviceFor(int port) {
  const std::string number = std::to_string(port);
  if (auto named = pc::Current().Environment("DOOR_COM" + number); named && !named->empty()) {
    return *named;
  }
  return "/dev/ttyS" + std::to_string(port - 1);
}

LineOpenResult SerialLine::Open(int port, std::int16_t& irq, int dataBits, char parity, long speed,
                                int handshake, int fossil) {
  static_cast<void>(irq);  // no interrupt lines to choose on Linux
  Close();
  carrierWatch_ = false;
  if (port <= 0) return {};
  const std::string name = "COM" + std::to_string(port);
  if (dataBits != 8 || (parity != 'N' && parity != 'n') || speed != 0) {
    return {false, name + ": only 8 data bits, no parity and the speed the BBS set are supported"};
  }
  pc::LineRequest request;
  request.port = port;
  request.handshake = handshake;
  if (fossil != 0) {
    request.driver = pc::LineDriver::kInherited;
  } else {
    request.driver = pc::LineDriver::kSerialDevice;
    request.device = DeviceFor(port);
  }
  // A descriptor the BBS left open: a socket for the connection handed over, a terminal for a
  // serial line. The platform checks that it is one and otherwise goes the usual way.
  const int handleType = fossil != 0 ? 2 : 1;
  if (DoorSession.LineHandleType == handleType) request.handle = DoorSession.LineHandle;
  switch (DoorSession.TelnetMode) {
    case 1:
      request.telnet = pc::TelnetMode::kOn;
      break;
    case 2:
      request.telnet = pc::TelnetMode::kOff;
      break;
    default:
      request.telnet = pc::TelnetMode::kAuto;
      break;
  }
  std::string error;
  if (!pc::Current().OpenLine(request, error)) {
    return {false, error.empty() ? name + ": cannot be opened" : error};
  }
  port_ = port;
  return {};
}

void SerialLine::Close() {
  if (!IsOpen()) return;
  pc::Current().CloseLine();
  port_ = 0;
}

void SerialLine::PurgeInput() {
  if (IsOpen()) pc::Current().LinePurgeInput();
}

void SerialLine::PurgeOutput() {
  if (IsOpen()) pc::Current().LinePurgeOutput();
}

int SerialLine::CharWaiting() {
  return IsOpen() && pc::Current().LineCharWaiting() ? 1 : 0;
}

int SerialLine::ReadChar() {
  return IsOpen() ? pc::Current().LineReadChar() : 0;
}

int SerialLine::CarrierLost() {
  return IsOpen() && !pc::Current().LineCarrier() ? 1 : 0;
}

void SerialLine::SetDtr(int on) {
  if (IsOpen()) pc::Current().LineSetDtr(on != 0);
}

void SerialLine::SendString(std::string_view text) {
  if (IsOpen() && !text.empty()) pc::Current().LineSend(text, carrierWatch_);
}

void SendToCaller(std::string_view text) {
  CallerLine.SendString(text);
}

void SetDtr(int on) {
  CallerLine.SetDtr(on);
}

}  // namespace wirefox
