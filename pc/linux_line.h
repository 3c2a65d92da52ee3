// The line to the caller on Linux: the drivers behind LinuxPlatform's Line* operations.
//
// Two kinds of line:
//
// - The inherited connection: what the BBS handed the door on standard input (read) and standard
//   output (written): a pseudo-terminal, a pipe pair or a socket; or a socket the BBS left open
//   on another descriptor (a DOOR32.SYS handle), used both ways. A terminal is put in raw mode
//   (8 bits, no echo, no CR/LF translation, no signal keys; its speed is kept) and given back
//   exactly as it was at Close. End of input, a hang-up, an I/O error or a write error count as a
//   lost carrier. "Lowering DTR" hangs the connection up: a socket is shut down both ways; a
//   terminal is given back its settings and, like a pipe, the door lets go of it (the descriptors
//   are pointed at /dev/null, so their numbers stay taken). The hang-up is final: raising DTR
//   again does not bring the connection back. A terminal with modem lines (a real serial port
//   handed over) is hung up by lowering its DTR line instead, and its carrier detect line counts.
//
// - A serial device driven through termios: a device the line opens by its path, or a terminal
//   the BBS left open on a descriptor. Open keeps the speed the BBS set and sets 8 data bits, no
//   parity, raw mode, the receiver on and the modem-status lines left to the door (CLOCAL: the
//   kernel never hangs the device up behind its back; the door watches the carrier detect line
//   itself), with the flow control asked for. Close gives back the settings and the DTR and RTS
//   lines as they were before Open. Modem-line calls that the device refuses (a pseudo-terminal
//   has no modem lines) count as a carrier present and change nothing.
//
// Telnet: an inherited connection whose descriptors are sockets speaks telnet underneath when
// the telnet setting says so (kAuto: TCP sockets; kOn: any sockets; kOff: never); a terminal, a
// pipe or a serial device never does. Under kAuto a TCP socket the BBS left open on a descriptor
// (a DOOR32.SYS handle) is a connection the BBS has negotiated already (its own loopback
// connection that passes the caller's keys on with telnet taken out, or the caller's own telnet
// connection): the line sends no offer and escapes nothing until the peer sends a telnet
// command, and speaks telnet from that command on (TelnetCodec::WaitForPeer). Otherwise the
// line sends the door's offer (telnet.h) as it opens. A telnet line runs every received byte
// through a TelnetCodec (the receive buffer holds the decoded bytes, the caller's keys), sends
// the codec's answers at once, in order with the door's output (never inside a send, whose
// doubled 255s must stay together: answers to what arrives during a send follow it), and, while
// it speaks telnet, doubles every 255 it sends. Purging input drops decoded bytes only: the
// codec keeps its place in the stream, so the rest of a command that was cut by the purge is
// still read as a command.
//
// Only a connected socket is a connection: a socket that listens for connections (the BBS's
// own listener, handed over by mistake) or one connected to nothing is refused at Open, naming
// the descriptor, so the door never reads, writes or shuts down (hangs up) a socket it was not
// given as the caller's connection.
//
// A descriptor the BBS left open stays open at Close (the BBS owns it); while the line is open it
// is marked close-on-exec (a descriptor above standard error), so a program the sysop runs never
// inherits the caller's connection, and its flag is put back at Close.
//
// Both kinds set their descriptors non-blocking while the line is open (and put the flags back
// at Close; standard error shares the flag when it is the same open terminal as standard
// output, so writes to it may be cut short meanwhile). Received bytes are read as they arrive into
// a bounded receive buffer: the read descriptor is registered with LinuxPlatform::AddInputSource,
// so Wait() wakes for input, and it is not watched while the buffer is full or after the input has
// ended, so a wait never spins. A send never waits: it writes as much as the line takes at once
// and keeps the rest in the line's output queue, in order behind what was queued before;
// LinuxPlatform::Wait() also wakes when the line can take more (POLLOUT) and writes from the
// queue then. The door decides how long to wait for the queue to empty (door/serial_line.h): a
// caller who stops reading never freezes the door inside the line. A write error, a hang-up or
// Close drops what is queued.
//
// The signals the line answers (SIGPIPE, SIGHUP, SIGTERM) are in process_signals.h; opening a
// line installs them.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "wirefox/pc/platform.h"
#include "wirefox/pc/telnet.h"

namespace wirefox::pc {

class LinuxPlatform;

// Whether `fd` is an open socket; an open terminal. False for -1 or a closed descriptor.
bool IsOpenSocket(int fd);
bool IsOpenTerminal(int fd);
// What `fd` is (HandleKind in platform.h): a socket that listens (SO_ACCEPTCONN) or has no peer
// (getpeername: ENOTCONN) is told apart from a connected one. A TCP socket whose caller reset the
// connection before the door started has no peer either, but it has received segments: it counts
// as connected, and the line finds its carrier gone.
HandleKind KindOfHandle(int fd);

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
  // open when the line is closed: they belong to the process, not to the line. `telnet` says
  // whether sockets speak telnet (kAuto when not given).
  bool OpenInherited(int readFd, int writeFd, int handshake, TelnetMode telnet, std::string& error);
  bool OpenInherited(int readFd, int writeFd, int handshake, std::string& error) {
    return OpenInherited(readFd, writeFd, handshake, TelnetMode::kAuto, error);
  }
  // A socket the BBS left open on `fd`: the connection both ways, as an inherited one.
  bool OpenSocketHandle(int fd, TelnetMode telnet, std::string& error);
  // A TCP connection the door makes to `port` on 127.0.0.1, where the BBS listens for it: the
  // connection both ways, as a socket the BBS left open (the BBS has negotiated with the
  // caller). The line owns it and closes it at Close.
  bool OpenConnectedPort(int port, TelnetMode telnet, std::string& error);
  // A serial device, by its path.
  bool OpenDevice(const std::string& device, int handshake, std::string& error);
  // A terminal the BBS left open on `fd`, set up and given back as a device is but not closed.
  bool OpenTerminalHandle(int fd, int handshake, std::string& error);
  // Gives the line back as it was before it was opened; nothing when no line is open.
  void Close();
  bool IsOpen() const { return open_; }
  // Whether the line speaks telnet now: from the start, or on a socket the BBS left open (under
  // kAuto) since the peer's first telnet command.
  bool Telnet() const { return telnet_ && codec_.Speaking(); }
  // The descriptors the line reads and writes; -1 when it is not open.
  int ReadDescriptor() const { return readFd_; }
  int WriteDescriptor() const { return writeFd_; }

  bool CharWaiting();
  std::uint8_t ReadChar();
  // Queues `bytes` behind what waits already and writes what the line takes now. With
  // `giveUpWithoutCarrier` and the carrier gone, what the line does not take at once is dropped.
  void Send(std::string_view bytes, bool giveUpWithoutCarrier);
  // Bytes handed to Send that the line has not taken yet.
  std::size_t Queued() const { return queued_.size(); }
  // Writes from the output queue what the line takes now; Wait() calls it when the line is
  // writable.
  void Flush();
  // Whether output waits for the line to take it: Wait() then watches WriteFd() for room.
  bool WantsToWrite() const;
  int WriteFd() const { return writeFd_; }
  bool Carrier();
  void SetDtr(bool raised);
  void PurgeInput();
  void PurgeOutput();

  // What the line is, for the sysop's log: "pseudo-terminal", "pipe", "socket", "TCP socket,
  // telnet", "TCP socket on descriptor 5, telnet", "TCP connection to port 4321", "serial device
  // /dev/ttyS0", "serial line on descriptor 5"; empty when it is not open. ", telnet" follows while
  // the line speaks telnet (Telnet()): a socket the BBS left open says "TCP socket on descriptor 5"
  // until its peer sends a telnet command.
  std::string Description() const;

  // Bytes received (decoded, on a telnet line) and not yet read.
  std::size_t Buffered() const { return received_.size(); }
  // How many times bytes have been read from the line since it was created: it moves whenever
  // input arrives, whoever drained it (a wait, or a carrier check between waits).
  std::uint64_t Arrivals() const { return arrivals_; }

 private:
  // A terminal whose settings the line changed, to be given back at Close.
  struct SavedTerminal {
    int fd = -1;
    termios settings{};
  };

  // The inherited connection; `handle`: a socket the BBS left open on a descriptor.
  bool OpenConnection(int readFd, int writeFd, int handshake, TelnetMode telnet, bool handle,
                      std::string& error);
  bool SetUpTerminal(int fd, const std::string& name, int handshake, std::string& error);
  void Adopt(int fd);
  void Started(int readFd, int writeFd);
  bool Watching() const;
  void Drain();
  void ReadAvailable();
  void Take(const std::uint8_t* bytes, std::size_t count);
  ssize_t WriteSome(std::string_view bytes);
  void CheckHangUp();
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
  mode_t readMode_ = 0;      // the kind of file on the read descriptor
  bool tcp_ = false;         // the sockets are TCP sockets
  std::string device_;       // the device's path, for a device the line opened
  int connectedPort_ = 0;    // the loopback port the line connected to (OpenConnectedPort); 0 none
  int adoptedFd_ = -1;       // a descriptor the BBS left open, used as the line
  int adoptedFdFlags_ = -1;  // its descriptor flags before Open
  int readFlags_ = -1;       // the descriptors' file status flags before Open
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
  std::uint64_t arrivals_ = 0;
  bool telnet_ = false;       // received bytes go through the codec
  bool telnetWaits_ = false;  // ... which waits for the peer to speak telnet first
  TelnetCodec codec_;
  std::string answers_;  // telnet answers from the bytes being decoded, for the output queue
  std::string queued_;   // output handed to Send and not yet taken by the line, in order
};

}  // namespace wirefox::pc
