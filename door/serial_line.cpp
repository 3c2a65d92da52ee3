/*
 * Connects the door to the caller through the platform's line. Open turns the session's drop-file
 * settings into a line request. Reads take bytes handed back by ReturnInput before the platform's
 * bytes. For a UTF-8 caller those bytes pass through a decoder into a key buffer. Sends are
 * encoded and then wait in AwaitLineOutput until the platform's queue is empty. Close and
 * ForgetInput reset the per-call state, so a reopened line starts fresh.
 */
#include "wirefox/door/serial_line.h"

#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"

namespace wirefox {

SerialLine CallerLine;

std::string SerialLine::DeviceFor(int port) {
  const std::string number = std::to_string(port);
  if (auto named = pc::Current().Environment("DOOR_COM" + number); named && !named->empty()) {
    return *named;
  }
  // COM ports count from 1 and devices from 0, so port 3 gives /dev/ttyS2; a non-empty DOOR_COM3
  // is checked first and wins.
  return "/dev/ttyS" + std::to_string(port - 1);
}

LineOpenResult SerialLine::Open(int port, std::int16_t& irq, int dataBits, char parity, long speed,
                                int handshake, int fossil) {
  static_cast<void>(irq);  // no interrupt lines to choose on Linux
  // Closing comes before every check, so port 0 or a refused request still leaves nothing open,
  // and the carrier watch stays off until SetCarrierWatch.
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
  // The session's descriptor is offered only when its recorded type matches the driver chosen: 2
  // for the handed-over connection, 1 for a serial device.
  if (DoorSession.LineHandleType == handleType) request.handle = DoorSession.LineHandle;
  // A BBS that listens for its door on a port of its own: the door connects to it.
  if (fossil != 0) request.connectPort = DoorSession.ConnectPort;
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
  // port_ is set only after the platform accepts, so IsOpen stays false on every failure path.
  port_ = port;
  return {};
}

void SerialLine::Close() {
  ForgetInput();
  encoder_ = {};
  stalled_ = false;
  keyRead_ = true;
  if (!IsOpen()) return;
  pc::Current().CloseLine();
  port_ = 0;
}

std::uint8_t SerialLine::ReadBuffer::Take() {
  const auto byte = static_cast<std::uint8_t>(bytes[next++]);
  // Emptying the buffer at its end keeps the string from holding bytes already read.
  if (next == bytes.size()) Clear();
  return byte;
}

void SerialLine::ReadBuffer::PutInFront(std::string_view more) {
  if (more.empty()) return;
  // With bytes "abcd" and next 3, handing back "xy" moves next to 1 and gives "axyd", so "xy" is
  // read next, then "d".
  if (more.size() <= next) {
    // Into the room that the bytes read already left.
    next -= more.size();
    bytes.replace(next, more.size(), more);
    return;
  }
  // With next 1 and "xyz" handed back there is no room, so the unread "bcd" is copied behind it,
  // giving "xyzbcd".
  std::string joined;
  joined.reserve(more.size() + bytes.size() - next);
  joined.append(more);
  joined.append(bytes, next, std::string::npos);
  bytes = std::move(joined);
  next = 0;
}

void SerialLine::ReadBuffer::Clear() {
  bytes.clear();
  next = 0;
}

void SerialLine::ForgetInput() {
  decoder_ = {};
  keys_.Clear();
  returned_.Clear();
}

void SerialLine::PurgeInput() {
  ForgetInput();
  if (IsOpen()) pc::Current().LinePurgeInput();
}

void SerialLine::PurgeOutput() {
  if (IsOpen()) pc::Current().LinePurgeOutput();
}

bool SerialLine::TranslatesCharset() const {
  return IsOpen() && DoorSession.CallerCharset == kCharsetUtf8 && DoorSession.Emulation < 2;
}

void SerialLine::FillKeys() {
  // One byte may yield no key (a multi-byte character still incomplete), so the loop goes on while
  // bytes are available; handed-back bytes go first.
  while (keys_.Empty()) {
    std::uint8_t byte = 0;
    if (!returned_.Empty()) {
      byte = returned_.Take();
    } else if (pc::Current().LineCharWaiting()) {
      byte = pc::Current().LineReadChar();
    } else {
      return;
    }
    DecodeFromCaller(decoder_, byte, keys_.bytes);
  }
}

int SerialLine::CharWaiting() {
  if (!IsOpen()) return 0;
  if (TranslatesCharset()) {
    FillKeys();
    return keys_.Empty() ? 0 : 1;
  }
  return !keys_.Empty() || !returned_.Empty() || pc::Current().LineCharWaiting() ? 1 : 0;
}

int SerialLine::ReadChar() {
  if (!IsOpen()) return 0;
  if (TranslatesCharset()) FillKeys();
  // A read counts for TakeKeyRead even when it finds nothing buffered.
  keyRead_ = true;
  if (!keys_.Empty()) return keys_.Take();
  if (!returned_.Empty()) return returned_.Take();
  return pc::Current().LineReadChar();
}

void SerialLine::ReturnInput(std::string_view bytes) {
  if (IsOpen()) returned_.PutInFront(bytes);
}

int SerialLine::CarrierLost() {
  return IsOpen() && (stalled_ || !pc::Current().LineCarrier()) ? 1 : 0;
}

void SerialLine::DeclareStalled() {
  if (!IsOpen()) return;
  stalled_ = true;
  pc::Current().LinePurgeOutput();
}

bool SerialLine::TakeKeyRead() {
  const bool read = keyRead_;
  keyRead_ = false;
  return read;
}

void SerialLine::SetDtr(int on) {
  if (IsOpen()) pc::Current().LineSetDtr(on != 0);
}

void SerialLine::SendString(std::string_view text) {
  if (!IsOpen() || text.empty() || stalled_) return;
  pc::Platform& platform = pc::Current();
  // A send made while another waits goes behind it, as far as the bound allows.
  if (awaiting_ && platform.LineOutputQueued() >= kNestedQueueLimit) return;
  if (TranslatesCharset()) {
    std::string utf8;
    EncodeForCaller(encoder_, text, utf8);
    platform.LineSend(utf8, carrierWatch_);
  } else {
    platform.LineSend(text, carrierWatch_);
  }
  // Only the outermost send waits, and only while bytes remain queued and the door is not leaving.
  if (awaiting_ || DoorSession.Leaving != 0 || platform.LineOutputQueued() == 0) return;
  // The guard clears awaiting_ on every way out of AwaitLineOutput, so a later send can wait
  // again.
  struct Awaiting {
    bool& flag;
    explicit Awaiting(bool& f) : flag(f) { flag = true; }
    ~Awaiting() { flag = false; }  // also when the call ends inside the wait
  } awaiting(awaiting_);
  AwaitLineOutput();
}

void SendToCaller(std::string_view text) {
  CallerLine.SendString(text);
}

void SetDtr(int on) {
  CallerLine.SetDtr(on);
}

void ResetCallerLine() {
  // A fresh record drops all call state without asking the platform to close or hang up.
  CallerLine = SerialLine{};
}

}  // namespace wirefox
