// The platform layer: the one seam through which the door reaches what DOS and the PC BIOS gave
// it: the clock, the console keyboard, the console's video memory, the line to the caller, files,
// the environment and the command interpreter.
//
// Two implementations stand behind it: LinuxPlatform (linux_platform.h), the real one, and
// SimPlatform (sim_platform.h), in which time is virtual and every input is scripted, for tests.
// The program installs one with ScopedPlatform; everything else reaches it through Current().
//
// Waiting. The door never spins. Every loop that waits for time or input calls Wait() once per
// pass; Wait() blocks until the tick counter may have moved or new input has arrived. Input is
// taken from the operating system when it arrives and kept in buffers (the keyboard buffer, the
// line's receive buffer), so a loop that leaves pending input unread still blocks in Wait().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "wirefox/pc/video.h"

namespace wirefox::pc {

struct CalendarDate {
  int year = 1980;
  int month = 1;  // 1 .. 12
  int day = 1;    // 1 .. 31
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// One key from the console keyboard as the BIOS keyboard service gives it: the character code
// (0 for extended keys) and the scan code. `alt` tells that the Alt shift key was held with it.
struct KeyStroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  bool alt = false;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// How the line to the caller is driven.
enum class LineDriver {
  kInherited,     // the connection the BBS handed over on standard input and output
  kSerialDevice,  // a serial device driven through termios
};

// Whether the line speaks telnet underneath. kAuto: when it is a TCP socket; on standard input
// and output (a caller's connection straight from the network) from the start, with the door's
// offer; on a socket the BBS left open (the request's handle, a connection the BBS has
// negotiated already) only once the peer sends a telnet command, and without an offer. kOn: on
// any socket, from the start, with the offer. kOff: never (a BBS in front that strips telnet
// itself). A pseudo-terminal, a pipe or a serial device never speaks telnet.
enum class TelnetMode { kAuto, kOn, kOff };

// What the line to open is told by.
struct LineRequest {
  LineDriver driver = LineDriver::kInherited;
  int port = 0;        // COM port number, 1 and up
  std::string device;  // the device path for kSerialDevice
  int handshake = 0;   // flow control: 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 or more both
  // A descriptor the BBS left open for the door (a DOOR32.SYS handle), -1 for none.
  // kInherited: when it is an open socket it is the caller's line both ways; otherwise the line
  // is standard input and output. kSerialDevice: when it is an open terminal it is the serial
  // line, used in place of opening `device`.
  int handle = -1;
  // kInherited: a TCP port on this machine's loopback address (127.0.0.1) on which the BBS
  // listens for its door; the door connects to it and that connection is the caller's line, as
  // a socket left open would be. 0 for none. Only the loopback address is ever connected to.
  int connectPort = 0;
  TelnetMode telnet = TelnetMode::kAuto;
};

// What a descriptor the BBS left open for the door (a DOOR32.SYS handle) is.
enum class HandleKind {
  kUnknown,            // the platform cannot tell (the simulated one): taken at the BBS's word
  kClosed,             // no open descriptor (or -1)
  kTerminal,           // a terminal: a serial line, a pseudo-terminal
  kConnectedSocket,    // a socket connected to a peer: a caller's connection
  kListeningSocket,    // a socket that waits for connections: the BBS's own listener
  kUnconnectedSocket,  // a socket connected to nothing
  kOther,              // a file, a pipe, a device that is no terminal
};

// OpenConsole's error when standard input and output are not one terminal (a door run in the
// background, say): the usual reason for a headless console, not a fault.
inline constexpr std::string_view kNoTerminalOnStandardIo =
    "standard input and output are not one terminal";

// What OfferConsole did.
enum class ConsoleOfferResult {
  kOffered,
  kTaken,      // another door (of the same node) offers its console there already
  kNotOffered  // no socket could be made: the folder or the system refused
};

// The door's own file operations a test can make fail (Platform::FileCallFault): opening a data
// file or the log, reading a data file, appending to the log or to a locked data file.
enum class FileCall { kOpen, kRead, kAppend };

// A failure put on one file operation: `error` is the errno value it fails with (0: none). An
// append that fails `partial` writes part of its bytes first, as a disk that fills up midway.
struct FileFault {
  int error = 0;
  bool partial = false;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Clock ---------------------------------------------------------------------------------
  // The BIOS tick counter: ticks since local midnight, 0 .. kTicksPerDay - 1.
  virtual std::uint32_t Ticks() = 0;
  // Today's local date.
  virtual CalendarDate Today() = 0;
  // A tick count (at the BIOS rate) that moves only at the pace of real time: it starts equal to
  // the tick counter and then counts on past midnight, but a wall clock set back or forward, or a
  // change to or from summer time, does not move it. What durations are measured with.
  virtual std::uint64_t SteadyTicks() = 0;
  // Blocks until the tick counter may have moved or new input has arrived. Never spins.
  virtual void Wait() = 0;
  // Gives the rest of the processor's time slice to other programs, and nothing else.
  virtual void ReleaseTimeSlice() = 0;
  // Whether the door has been asked to end (on Linux: SIGTERM or SIGINT arrived, or SIGHUP while
  // no line is open). The door then leaves through its normal way out.
  virtual bool TerminationRequested() = 0;

  // --- Console keyboard (the BIOS keyboard buffer) -------------------------------------------
  // The key at the head of the buffer, left there; nothing when the buffer is empty.
  virtual std::optional<KeyStroke> PeekKey() = 0;
  // Takes the key at the head of the buffer; nothing when the buffer is empty.
  virtual std::optional<KeyStroke> TakeKey() = 0;
  // Whether the Alt shift key is held now.
  virtual bool AltHeld() = 0;

  // --- Console screen ------------------------------------------------------------------------
  virtual VideoMemory& Video() = 0;
  // Places the hardware cursor (1-based). Output code calls it once per text written.
  virtual void SetCursor(int row, int column) = 0;

  // --- The sysop's terminal ------------------------------------------------------------------
  // Shows the console (video memory and the cursor) on the terminal `device` and reads the
  // console keyboard from it; an empty `device` means the terminal on standard input and output.
  // Until a console is shown the door runs headless: video memory is kept, nothing is drawn and
  // no console key arrives. On failure nothing changes and `error` says why.
  virtual bool OpenConsole(const std::string& device, std::string& error) = 0;
  // Gives the terminal back as it was. Nothing when no console is shown.
  virtual void CloseConsole() = 0;
  // Whether the console is shown on the very terminal the open line uses (the same terminal
  // device, however each was named: a path, /dev/tty, standard input, a descriptor left open);
  // with no line open, on the terminal of standard input or output, where a BBS may have handed
  // the caller over all the same. False while no console is shown.
  virtual bool ConsoleOnLine() = 0;
  // Offers the console to the sysop's console program (wirefox-console) on a socket of the door's
  // own, until the door ends: a terminal attached through it shows the console while no other
  // terminal does, and gives it up again when it goes. `folder` is where the socket goes, "" for
  // the default; `node` names it (the node number, else the door's process). `report` hears, one
  // line each, of attaching, detaching and refusals, from within Wait(). The socket's path in
  // `path`; when nothing is offered, the reason in `error`.
  virtual ConsoleOfferResult OfferConsole(const std::string& folder, const std::string& node,
                                          std::function<void(std::string_view)> report,
                                          std::string& path, std::string& error) = 0;
  // Where the console's own events are told while the door runs (a console given up because its
  // terminal took nothing for a minute or failed; the door goes on without it), one line each,
  // from within Wait(). A console attached through OfferConsole tells its `report` instead.
  void ReportConsoleEvents(std::function<void(std::string_view)> report) {
    consoleReport_ = std::move(report);
  }

  // --- Line to the caller --------------------------------------------------------------------
  // Opens the line. On failure returns false and says why in `error` (naming the device).
  virtual bool OpenLine(const LineRequest& request, std::string& error) = 0;
  // Gives the line back as it was before OpenLine. Does nothing when no line is open.
  virtual void CloseLine() = 0;
  virtual bool LineCharWaiting() = 0;
  // The next received byte; only after LineCharWaiting() said true.
  virtual std::uint8_t LineReadChar() = 0;
  // Hands every byte to the line, in order, and never waits: what the line does not take at once
  // waits in the line's output queue, behind anything queued before, and goes out from Wait(),
  // which also wakes when the line takes more. While the carrier is missing and
  // `giveUpWithoutCarrier` is set, bytes the line does not take at once are dropped instead.
  virtual void LineSend(std::string_view bytes, bool giveUpWithoutCarrier) = 0;
  // Bytes handed to LineSend that the line has not taken yet (0 once the line is closed, has
  // failed or has been hung up: what was queued is then dropped).
  virtual std::size_t LineOutputQueued() = 0;
  // Whether the carrier is present (a line that cannot tell counts as present).
  virtual bool LineCarrier() = 0;
  virtual void LineSetDtr(bool raised) = 0;
  virtual void LinePurgeInput() = 0;
  // Drops output that is queued and not yet taken by the line.
  virtual void LinePurgeOutput() = 0;
  // What the open line is, in a few words for the sysop's log ("pseudo-terminal", "TCP socket,
  // telnet", "serial device /dev/ttyS0"); empty when no line is open.
  virtual std::string LineDescription() = 0;
  // What descriptor `fd`, which the BBS says it left open for the door, is: start-up refuses a
  // handle that cannot be the caller's line before anything is done with it. kUnknown unless a
  // platform can tell.
  virtual HandleKind DescribeHandle(int fd) {
    static_cast<void>(fd);
    return HandleKind::kUnknown;
  }

  // --- Files, environment, processes ---------------------------------------------------------
  // The directory against which relative file names are resolved.
  virtual std::string WorkingDirectory() = 0;
  virtual std::optional<std::string> Environment(std::string_view name) = 0;
  // Runs `program` interactively on the sysop's terminal and waits for it. Returns its exit
  // status, or -1 with the reason in `error` when it could not be started. A program that stops
  // (SIGSTOP, say) is ended rather than waited for, and `error` then says so. While it runs,
  // `watch` (when given) is called every few tens of milliseconds; what it returns, when not
  // empty, is written at once as a line of its own on the program's terminal, for the sysop.
  using ProgramWatch = std::function<std::string()>;
  virtual int RunInteractive(const std::string& program, std::string& error,
                             const ProgramWatch& watch) = 0;
  int RunInteractive(const std::string& program, std::string& error) {
    return RunInteractive(program, error, nullptr);
  }
  // Asked before each FileCall the door makes on the file `path`: what to fail it with. The real
  // platform fails nothing; the simulated one fails what a test asks for.
  virtual FileFault FileCallFault(FileCall call, const std::string& path) {
    (void)call;
    (void)path;
    return {};
  }
  // A message for the sysop before the console is set up (start-up errors): standard error on
  // Linux, never standard output, which may be the caller's line.
  virtual void WriteError(std::string_view text) = 0;
  // Writes `text` straight to the terminal device `device` (the sysop's DOOR_CONSOLE terminal),
  // without taking it over: a start-up message where the sysop looks. Nothing on failure.
  virtual void WriteToTerminal(const std::string& device, std::string_view text) = 0;
  // The name of the signal that asked the door to end ("SIGTERM", "SIGINT") and, after it, of a
  // hang-up signal ("SIGHUP") received while a line was open, blank-separated; empty for none.
  virtual std::string SignalsReceived() = 0;

 protected:
  void ReportConsoleEvent(std::string_view event) const {
    if (consoleReport_) consoleReport_(event);
  }

 private:
  std::function<void(std::string_view)> consoleReport_;
};

// The installed platform. Using it with none installed is a programming error and aborts.
Platform& Current();

// Installs a platform for the lifetime of this object and puts the previous one back afterwards.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

}  // namespace wirefox::pc
