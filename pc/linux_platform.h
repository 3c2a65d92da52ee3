// The real platform: the door running on Linux.
//
// Console: headless until OpenConsole shows it on a terminal (terminal_console.h), which is never
// waited on: what is drawn is written from Wait() as far as the terminal takes it (Wait() also
// wakes when it takes more), and a terminal that takes nothing for a minute, or fails, is given
// up (ReportConsoleEvents hears of it; an attached console program's terminal is detached) and
// the door goes on headless. It is drawn
// before every wait and, while output runs on without waiting, at most every 50 ms when the
// cursor is placed. Its keyboard is read in every wait and, while output runs on without waiting
// (a long screen file, a caller who floods keys), at most every 50 ms when the door looks for a
// key (PeekKey, TakeKey, AltHeld), so the sysop's keys act during a display as they do between
// them. The console keyboard holds at most 16 keys, as
// the BIOS buffer held 15; while it is full the terminal is not read, so further keys wait there.
//
// Clock: the BIOS tick counter is computed from the local wall-clock time of day, so it restarts
// at 0 at local midnight as the PC's does. Wait() sleeps in the kernel (ppoll) until the next tick
// boundary or until one of the registered input descriptors becomes readable; the owner of that
// descriptor then drains it into its own buffer, so pending input never makes Wait() return at
// once a second time. While the line has output queued, Wait() also wakes when the line can take
// more and writes it then.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wirefox/pc/linux_line.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/terminal_console.h"

namespace wirefox::pc {

class LinuxPlatform : public Platform {
 public:
  LinuxPlatform() = default;
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  std::uint32_t Ticks() override;
  CalendarDate Today() override;
  // The tick counter when first asked, then on by the system's boot-time clock, which never
  // steps (and, unlike a plain monotonic clock, goes on counting while the machine sleeps).
  std::uint64_t SteadyTicks() override;
  void Wait() override;
  void ReleaseTimeSlice() override;
  bool TerminationRequested() override;

  std::optional<KeyStroke> PeekKey() override;
  std::optional<KeyStroke> TakeKey() override;
  bool AltHeld() override;

  VideoMemory& Video() override { return video_; }
  void SetCursor(int row, int column) override;

  // The console's terminal type is DOOR_CONSOLE_TERM when that is set, else TERM.
  bool OpenConsole(const std::string& device, std::string& error) override;
  void CloseConsole() override;
  // Compares the terminal devices (TIOCGDEV, which sees through /dev/tty, else st_rdev).
  bool ConsoleOnLine() override;
  // The console offered on a Unix socket (console_socket.h; linux_console_offer.cpp). Connections
  // are taken and served from Wait(), without waiting on any of them: a console program's
  // message is awaited at most two seconds. Only the door's own user may attach (SO_PEERCRED);
  // while a console is shown the answer is "busy". The socket file goes when the door ends.
  ConsoleOfferResult OfferConsole(const std::string& folder, const std::string& node,
                                  std::function<void(std::string_view)> report, std::string& path,
                                  std::string& error) override;
  // Whether the console is shown on a terminal a console program attached.
  bool ConsoleAttached() const { return attached_ >= 0; }
  // Whether the console is shown on a terminal (else the door runs headless).
  bool ConsoleShown() const { return console_.IsOpen(); }
  // How many times the console has been drawn on its terminal since the door started.
  std::uint64_t ConsoleDrawings() const { return drawings_; }
  bool OpenLine(const LineRequest& request, std::string& error) override;
  void CloseLine() override;
  bool LineCharWaiting() override;
  std::uint8_t LineReadChar() override;
  void LineSend(std::string_view bytes, bool giveUpWithoutCarrier) override;
  std::size_t LineOutputQueued() override { return line_.Queued(); }
  bool LineCarrier() override;
  void LineSetDtr(bool raised) override;
  void LinePurgeInput() override;
  void LinePurgeOutput() override;
  std::string LineDescription() override { return line_.Description(); }
  HandleKind DescribeHandle(int fd) override { return KindOfHandle(fd); }

  std::string WorkingDirectory() override;
  std::optional<std::string> Environment(std::string_view name) override;
  using Platform::RunInteractive;
  // The program runs on the console's terminal (else on the door's standard input and output).
  // When that terminal is the door's controlling terminal and the door has its foreground (a run
  // from the sysop's own terminal), the program leads a process group of its own in the door's
  // session, with the terminal's foreground while it runs. Otherwise it leads a session of its
  // own, with the terminal as its controlling terminal when no other session has it, else with
  // no controlling terminal at all: no stop for job control can reach it. It gets the terminal on
  // descriptors 0, 1 and 2 and no other descriptor.
  int RunInteractive(const std::string& program, std::string& error,
                     const ProgramWatch& watch) override;
  void WriteError(std::string_view text) override;
  void WriteToTerminal(const std::string& device, std::string_view text) override;
  std::string SignalsReceived() override;

  // Registers a descriptor that Wait() watches; `onReadable` is called from Wait() when it can be
  // read (or has hung up) and must take what is there. While `wanted()` is false (its buffer is
  // full, say) the descriptor is not watched, so Wait() still sleeps to the next tick.
  void AddInputSource(int fd, std::function<void()> onReadable,
                      std::function<bool()> wanted = nullptr);
  void RemoveInputSource(int fd);

 private:
  static constexpr std::size_t kKeyBufferCapacity = 16;  // the console keyboard's
  struct InputSource {
    int fd;
    std::function<void()> onReadable;
    std::function<bool()> wanted;
  };
  // Draws the console now when it has not been drawn for a while: output that runs on without a
  // wait still shows, and a burst of small writes costs one drawing, not one each.
  void DrawSoon();
  void Draw();
  // Writes what waits for the console's terminal as far as it takes it now; gives the console up
  // when its terminal has taken nothing for a minute or has failed.
  void FlushConsole();
  void GiveUpConsole(const std::string& why);
  // Reads the console's keyboard now when it has not been read for a while and has keys waiting.
  void ReadKeysSoon();
  // Waits for a program run by RunInteractive, the leader of a process group (`ownSession`
  // false) or of a session, started at `childStarted` (clock ticks since boot, as /proc tells
  // it; 0 when unknown); its wait status. Calls `watch` every pass and writes what it says on
  // `terminal`. `askedToEnd` is set when the door, asked to end meanwhile, asked the program and
  // everything it started to end too, or when the program stopped; `stopSignal` then names the
  // signal that stopped it.
  int AwaitProgram(int child, std::uint64_t childStarted, bool ownSession, int terminal,
                   const ProgramWatch& watch,
                   std::optional<std::chrono::steady_clock::time_point>& askedToEnd,
                   std::string& stopSignal);
  // The console's socket (linux_console_offer.cpp): what Wait() does for it each time (ends
  // handshakes that took too long, gives up a console whose terminal has gone), taking the
  // connections that wait, one connection's attach message, the attached one's messages, and
  // the end of it all.
  void ServeConsoleOffer();
  // Whether the terminal open on `fd` is the line's (the same terminal device, however named).
  bool TerminalIsLine(int fd);
  // Reads the keys of the console just opened from Wait(), none typed before it was opened.
  void WatchConsoleKeys();
  void AcceptConsoleClients();
  void HandshakeConsoleClient(int fd);
  void ReadAttachedConnection();
  void DropConsoleClient(int fd);
  void DetachConsole(std::string_view why);
  void WithdrawConsoleOffer();

  VideoMemory video_;
  std::vector<InputSource> sources_;
  TerminalConsole console_;
  std::deque<KeyStroke> keys_;  // the console keyboard buffer
  std::chrono::steady_clock::time_point lastDrawn_{};
  std::chrono::steady_clock::time_point lastKeysRead_{};
  std::uint64_t drawings_ = 0;
  std::uint64_t arrivalsSeen_ = 0;  // the line's Arrivals() when the door last came out of a wait
  std::int64_t steadyOriginNanos_ = -1;  // the boot-time clock when SteadyTicks was first asked
  std::uint32_t steadyOriginTick_ = 0;   // the tick counter then
  struct ConsoleClient {
    int fd;
    std::chrono::steady_clock::time_point deadline;  // for its attach message
  };
  int offerFd_ = -1;  // the console socket listened on
  std::string offerPath_;
  pid_t offerOwner_ = -1;  // the process that made the socket file, the one to remove it
  std::function<void(std::string_view)> offerReport_;
  std::vector<ConsoleClient> consoleClients_;  // connected, their message awaited
  int attached_ = -1;                          // the attached console program's connection
  // While the door has no descriptor to spare, connections wait in the socket's queue till then.
  std::chrono::steady_clock::time_point acceptResumes_{};
  LinuxLine line_{*this};  // declared after sources_: closed before they go
};

// The local time of day in nanoseconds since midnight, and the local date, read together.
void LocalTimeNow(std::int64_t& nanosSinceMidnight, CalendarDate& date);

}  // namespace wirefox::pc
