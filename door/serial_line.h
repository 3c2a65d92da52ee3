// The serial port service: the door's line to the caller, over the platform's line.
//
// The door opens the line once when it opens and closes it once when it leaves. Port 0 opens
// nothing: after it every send does nothing, no character is ever waiting and the carrier is
// never lost, so a local run needs no special cases elsewhere.
//
// The line is driven one of two ways:
// - the connection the BBS handed over (the door's standard input and output), when the caller
//   asks for the FOSSIL driver;
// - a serial device (the UART): COM n is /dev/ttyS<n-1> unless the environment variable
//   DOOR_COM<n> names another device for that port (DOOR_COM1=/dev/ttyUSB0). An empty value
//   counts as unset.
//
// Unlike the serial library of old, a line that cannot be opened is reported: Open says why,
// naming the device, so that the door can tell the sysop and leave before the game starts
// instead of playing to nobody.
//
// For a caller whose terminal shows UTF-8 (DoorSession.CallerCharset 1, never for an AVATAR
// caller) the line translates: what the door sends, CP437, goes out as UTF-8, and what the caller
// types comes in as CP437 keys (door/caller_charset.h). The console never sees this: it is fed
// the door's CP437 bytes by SendText. The translation's state (an escape sequence split between
// two sends, a character split between two reads) lives in the line object.
//
// A caller who stops reading. The platform's line never waits: what it cannot send at once waits
// in its output queue. SendString returns once the line has taken every byte; until then it waits
// in the platform's Wait() (which draws the console) and serves what must go on meanwhile: the
// sysop's keys and the carrier watch, the call clock and the inactivity time-out
// (AwaitLineOutput, door/housekeeping.h). So the call ends the usual ways even while the caller
// takes nothing. A send made by that housekeeping (a warning, chat, the time-limit text) is
// queued behind the waiting bytes and returns at once, up to kNestedQueueLimit bytes queued;
// more is dropped. When the line has taken nothing for kStallSeconds the caller counts as gone:
// the queue is dropped, CarrierLost() says so from then on, every later send gives up at once
// and the call ends as for a lost carrier. While the door is leaving, a send never waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wirefox/door/caller_charset.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

struct LineOpenResult {
  bool ok = true;
  std::string message;  // why the line could not be opened, naming the port and the device
};

class SerialLine {
 public:
  // Opens COM `port` (1 and up; 0 or less opens nothing). `irq` is the port's interrupt line,
  // which has no meaning on Linux: it is accepted and left as it is. The door always asks for 8
  // data bits, no parity and speed 0 (keep the speed the BBS set); the line offers nothing else
  // and refuses other values. `handshake`: 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 or more both.
  // `fossil` 1 drives the connection the BBS handed over, 0 the serial device.
  //
  // A line that is open already is closed first. After a failure nothing is open.
  LineOpenResult Open(int port, std::int16_t& irq, int dataBits, char parity, long speed,
                      int handshake, int fossil);
  // 1: while the carrier is missing, a send gives up at once instead of waiting for the line.
  void SetCarrierWatch(int on) { carrierWatch_ = on != 0; }
  // Gives the line back as it was before Open.
  void Close();
  // Discards what the caller has sent and the door has not read yet.
  void PurgeInput();
  // Drops output that is queued and not yet sent, where the line can.
  void PurgeOutput();
  // 1 when a received character is waiting, else 0. For a UTF-8 caller, a character whose bytes
  // have not all arrived is not waiting yet.
  int CharWaiting();
  // The next received character, 0 to 255; only after CharWaiting() said 1.
  int ReadChar();
  // Puts `bytes`, as received from the caller, back in front of everything not read yet (the
  // caller's keys the charset probe took in on its way to the terminal's answers). Costs the
  // bytes handed back and no more; reading them back costs the same per byte however many wait.
  void ReturnInput(std::string_view bytes);
  // Non-zero when the carrier is gone; 0 with no port open.
  int CarrierLost();
  // 1 raises DTR, 0 lowers it (a hang-up).
  void SetDtr(int on);
  // Sends every byte in order, as UTF-8 to a UTF-8 caller; nothing with no port open. Returns
  // once the line has taken them (see above: it may end the call instead and not return).
  void SendString(std::string_view text);
  // The caller has taken nothing for kStallSeconds while output waited: from now on the carrier
  // counts as lost, what waits is dropped and every send gives up at once. Until Close.
  void DeclareStalled();
  bool Stalled() const { return stalled_; }
  // Whether a key from the caller has been read since the last call (and forgets it).
  bool TakeKeyRead();
  // True while the line translates for a UTF-8 caller: open, CallerCharset 1, not AVATAR.
  bool TranslatesCharset() const;

  bool IsOpen() const { return port_ > 0; }

  // Seconds with nothing taken by the line, while output waits, after which the caller is gone.
  static constexpr int kStallSeconds = 60;
  // Bytes that sends made while another waits may queue behind it; beyond that they are dropped.
  static constexpr std::size_t kNestedQueueLimit = 16 * 1024;
  int Port() const { return port_; }

  // The device that COM `port` names: DOOR_COM<port> when it is set, else /dev/ttyS<port-1>.
  static std::string DeviceFor(int port);

  // Every field compared: a line record equals a freshly made one only when nothing of a call is
  // left in it.
  friend bool operator==(const SerialLine&, const SerialLine&) = default;

 private:
  // Moves received bytes into keys_ until one key is there or nothing more has arrived.
  void FillKeys();
  // Forgets every byte received and not read, and the translation's state.
  void ForgetInput();

  int port_ = 0;
  bool carrierWatch_ = false;
  bool awaiting_ = false;  // a send is waiting for the line to take its bytes
  bool stalled_ = false;   // see DeclareStalled
  bool keyRead_ = true;    // see TakeKeyRead
  Utf8EncoderState encoder_;
  Utf8DecoderState decoder_;
  // Bytes read from the front of a buffer move a read offset, not the bytes behind them; a buffer
  // read to its end is emptied. So reading n bytes costs O(n) however many are waiting.
  struct ReadBuffer {
    std::string bytes;
    std::size_t next = 0;  // the first byte not read yet
    bool Empty() const { return next == bytes.size(); }
    std::uint8_t Take();
    void PutInFront(std::string_view more);
    void Clear();
    friend bool operator==(const ReadBuffer&, const ReadBuffer&) = default;
  };
  ReadBuffer keys_;      // keys ready to be read, in order
  ReadBuffer returned_;  // bytes handed back by ReturnInput, read before the line's
};

// The library's line to the caller, for the whole program.
extern SerialLine CallerLine;

// The record as a fresh process has it: no port, nothing received, no translation under way. The
// platform is not asked for anything (no hang-up, no close): the line belongs to the platform
// that opened it, which gives it back when it is destroyed.
void ResetCallerLine();

// Sends `text` to the caller only (no console echo).
void SendToCaller(std::string_view text);
// Raises (1) or lowers (0) DTR on the caller's line.
void SetDtr(int on);

}  // namespace wirefox
