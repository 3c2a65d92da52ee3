// The line to the caller on Linux: the drivers behind LinuxPlatform's Line* operations.
//
// Two kinds of line:
//
// - The inherited connection: what the BBS handed the door on standard input (read) and standard
//   output (written): a pseudo-terminal, a pipe pair or a socket. A terminal is put in raw mode
//   (8 bits, no echo, no CR/LF translation, no signal keys; its speed is kept) and given back
//   exactly as it was at Close. End of input, a hang-up, an I/O error or a write error count as a
//   lost carrier. "Lowering DTR" hangs the connection up: a socket is shut down both ways; a
//   terminal is given back its settings and, like a pipe, the door lets go of it (the descriptors
//   are pointed at /dev/null, so their numbers stay taken). The hang-up is final: raising DTR
//   again does not bring the connection back. A terminal with modem lines (a real serial port
//   handed over) is hung up by lowering its DTR line instead, and its carrier detect line counts.
//
// - A serial device driven through termios. Open keeps the speed the BBS set and sets 8 data
//   bits, no parity, raw mode, the receiver on and the modem-status lines left to the door
//   (CLOCAL: the kernel never hangs the device up behind its back; the door watches the carrier
//   detect line itself), with the flow control asked for. Close gives back the settings and the
//   DTR and RTS lines as they were before Open. Modem-line calls that the device refuses (a
//   pseudo-terminal has no modem lines) count as a carrier present and change nothing.
//
// Both kinds set their descriptors non-blocking while the line is open (and put the flags back
// at Close; standard error shares the flag when it is the same open terminal as standard
// output, so writes to it may be cut short meanwhile). Received bytes are read as they arrive into
// a bounded receive buffer: the read descriptor is registered with LinuxPlatform::AddInputSource,
// so Wait() wakes for input, and it is not watched while the buffer is full or after the input has
// ended, so a wait never spins. A send writes as much as the line takes at once and waits (poll)
// for room for the rest.
//
// The signals the line answers (SIGPIPE, SIGHUP, SIGTERM) are in process_signals.h; opening a
// line installs them.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace wirefox::pc {

class LinuxPlatform;

class LinuxLine {
 public:
  static constexpr std::size_t kReceiveCapacity = 64 * 1024;

  // `platform` is the one whose Wait() is woken by input on the line.
  explicit LinuxLine(LinuxPlatform& platform, std::size_t receiveCapacity = kReceiveCapacity);
  ~LinuxLine();
  LinuxLine(const LinuxLine&) = delete;
  LinuxLine& operator=(const LinuxLine&) = delete;

  // `handshake`: 0 no flow control, 1 XON/XOFF, 2 RTS/CTS, 3 or more both (a socket or a pipe
  // has its own and ignores it). A failure says why in `error`, naming the descriptor or device.
  //
  // The inherited connection on the two descriptors (0 and 1 for the door itself). They stay
  // open when the line is closed: they belong to the process, not to the line.
  bool OpenInherited(int readFd, int writeFd, int handshake, std::string& error);
  // A serial device, by its path.
  bool OpenDevice(const std::string& device, int handshake, std::string& error);
  // Gives the line back as it was before it was opened; nothing when no line is open.
  void Close();
  bool IsOpen() const { return open_; }

  bool CharWaiting();
  std::uint8_t ReadChar();
  void Send(std::string_view bytes, bool giveUpWithoutCarrier);
  bool Carrier();
  void SetDtr(bool raised);
  void PurgeInput();
  void PurgeOutput();

  // What the line is, for the sysop's log: "pseudo-terminal", "pipe", "socket", "TCP socket",
  // "serial device /dev/ttyS0"; empty when it is not open.
  std::string Description() const;

  // Bytes received and not yet read.
  std::size_t Buffered() const { return received_.size(); }

 private:
  // A terminal whose settings the line changed, to be given back at Close.
  struct SavedTerminal {
    int fd = -1;
    termios settings{};
  };

  void Started(int readFd, int writeFd);
  bool Watching() const;
  void Drain();
  void CheckHangUp();
  bool WaitWritable(bool giveUpWithoutCarrier);
  void HangUp();
  void RestoreTerminals();

  LinuxPlatform& platform_;
  std::size_t capacity_;
  bool open_ = false;
  bool inherited_ = false;  // the connection on standard input and output, not a device
  int readFd_ = -1;
  int writeFd_ = -1;
  bool ownsFd_ = false;  // the device's descriptor, opened by the line
  bool readTerminal_ = false;
  bool writeTerminal_ = false;
  bool readSocket_ = false;
  bool writeSocket_ = false;
  int readFlags_ = -1;  // the descriptors' file status flags before Open
  int writeFlags_ = -1;
  SavedTerminal terminals_[2];
  int savedTerminals_ = 0;
  int modemFd_ = -1;  // the terminal whose modem lines the line uses, if it has any
  int savedModemLines_ = 0;
  bool inputEnded_ = false;    // end of input, a hang-up or a read error
  bool outputBroken_ = false;  // a write error
  bool hungUp_ = false;        // the door hung up an inherited connection (DTR lowered)
  bool letGo_ = false;         // ... and its descriptors now lead to /dev/null
  std::deque<std::uint8_t> received_;
};

}  // namespace wirefox::pc
