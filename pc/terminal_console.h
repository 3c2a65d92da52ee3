// The sysop's terminal: where the console's video memory is drawn and the console's keys are read.
//
// Drawing goes through the terminal library (ncurses, on a terminal of its own with newterm), so
// it works on whatever terminal the sysop uses and never writes anything to standard output
// unless standard output is that terminal:
// - every cell of the 80 x 25 page shows its byte as the code-page-437 glyph (cp437.h) and its
//   PC attribute as one of 16 foreground and 8 background colours, with blink. Only glyphs are
//   ever drawn, so no byte in video memory (the caller's typing included) can reach the terminal
//   as a control sequence. A terminal with 8 colours shows the bright ones in bold; a terminal
//   that does not use UTF-8 shows the line and block characters it has and "?" for the rest;
// - the hardware cursor is put where the door last put it;
// - only the cells that changed since the last drawing are drawn again;
// - a terminal smaller than 80 x 25 shows the top left part that fits; when the terminal changes
//   size (SIGWINCH) the next drawing follows the new size. The sysop is told so on the terminal's
//   bottom row, in reverse video, for kSizeNoticeTime after the first drawing at each size
//   smaller than the page ("Terminal 70x20 < 80x25: rows 21-25 (status) and columns 71-80 not
//   shown"); that row of the page is drawn again afterwards.
//
// Keys: what the terminal sends becomes PC keys (console_keys.h).
//
// Keys: what the terminal sent before the console took it over (keys typed while no door ran)
// is thrown away when it is opened; only keys typed since reach the door.
//
// Close, and the destructor, give the terminal back as it was: its modes, its screen (the
// terminal's alternate screen is left), the cursor shown.
//
// Never waiting on the terminal: a sysop's terminal may stop taking what is drawn (a stalled ssh
// connection, a terminal program stopped with Ctrl-Z, a pseudo-terminal whose other side nobody
// reads), and the door must go on serving the caller all the same.
// - The terminal library draws into a pipe of the console's own, never on the terminal. After
//   each of its calls the pipe is emptied into a bounded writer (console_output.h), and Flush
//   writes what waits there to the terminal as far as the terminal takes it at once. What it
//   cannot take is dropped, and the whole page drawn anew once it has caught up. The pipe holds
//   a whole drawing (a full page is at most about 45 KB); where the system gives a smaller pipe,
//   every row is drawn on its own.
// - The terminal's modes (raw, no echo, no CR-LF on output) are set here, on the terminal, with
//   TCSANOW, which does not wait for output to drain; the library, whose output is the pipe,
//   sets none.
// - Writes go through a descriptor that does not block, without touching the open file the
//   terminal was given on: standard input and output are shared with the shell that started the
//   door (or the console program), and O_NONBLOCK set there would be theirs too. So the terminal
//   is opened again (through /proc/self/fd) for writing, non-blocking. Where that cannot be done
//   (a pseudo-terminal's master side, which a second open would make anew; no /proc), O_NONBLOCK
//   is set on the shared open file just for each write and cleared at once after it.
// - Close gives what waits a bounded moment (kClosePatience) to go out, then restores the modes
//   (TCSANOW) whether it went or not; GiveUp does not wait at all.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

#include <termios.h>

#include "wirefox/pc/console_output.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/video.h"

struct screen;  // the terminal library's SCREEN

namespace wirefox::pc {

// How long the notice of a terminal smaller than the page stays on its bottom row.
inline constexpr std::chrono::seconds kSizeNoticeTime{5};

// How long Close lets the terminal take what is still waiting for it.
inline constexpr std::chrono::milliseconds kClosePatience{1000};

// What the sysop is told of a terminal of `rows` x `columns` smaller than the page: which rows
// and columns of the page it does not show.
std::string SizeNotice(int rows, int columns);

class TerminalConsole {
 public:
  TerminalConsole() = default;
  ~TerminalConsole();
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Takes over the terminal `device` (a path such as /dev/pts/3), or, when `device` is empty,
  // the terminal on standard input and output, which must then be one and the same terminal.
  // `terminalType` names its type for the terminal library (TERM). On failure nothing is taken
  // over and `error` says why.
  bool Open(const std::string& device, const std::string& terminalType, std::string& error);
  // The same on the terminal open on descriptor `fd` (one the sysop's console program passed the
  // door), which stays the caller's to close; `name` names it in `error`.
  bool OpenDescriptor(int fd, const std::string& name, const std::string& terminalType,
                      std::string& error);
  // Gives the terminal back. Nothing when it is not open.
  void Close() { Close(true); }
  // Gives the terminal back without waiting for it to take anything: for a terminal that has
  // stalled or failed. What still waits is lost; its modes are restored all the same.
  void GiveUp() { Close(false); }
  bool IsOpen() const { return screen_ != nullptr; }

  // The descriptor to watch for keys; -1 when not open.
  int InputDescriptor() const { return inputFd_; }
  // The terminal's descriptor for output (for a program run on it, which gets it blocking as it
  // was); -1 when not open.
  int OutputDescriptor() const { return outputFd_; }
  // The descriptor to watch for room on the terminal while output waits (OutputWaiting); -1 when
  // not open.
  int WriteDescriptor() const { return writeFd_; }

  // Draws the cells of `video` that changed since the last drawing and puts the cursor, into
  // the console's output: Flush sends it.
  void Draw(const VideoMemory& video);
  // Writes what waits to the terminal as far as it takes it now, `now` in steady ticks. kStalled
  // or kFailed: the terminal is to be given up (GiveUp); `error` then says why.
  ConsoleOutput::State Flush(std::uint64_t now, std::string& error);
  bool OutputWaiting() const { return output_.Waiting() > 0; }
  const ConsoleOutput& Output() const { return output_; }

  // Reads what the terminal has sent and appends the keys it makes.
  void ReadKeys(std::deque<KeyStroke>& keys);
  // Whether the terminal has hung up (its window was closed): there is nothing more to read, and
  // its descriptor must no longer be watched.
  bool InputGone() const { return inputGone_; }

  // Hands the terminal back in its normal mode for a program the sysop runs on it (the shell),
  // and takes it again afterwards; the next drawing repaints the whole page.
  void Suspend();
  void Resume();

  // How many cells the drawings so far have drawn; a whole page is 2000.
  std::uint64_t CellsDrawn() const { return cellsDrawn_; }

 private:
  // Open and OpenDescriptor: the terminal `device`, or when `givenFd` is not -1 a copy of that
  // descriptor (`device` then only names it in messages).
  bool OpenTerminal(const std::string& device, int givenFd, const std::string& terminalType,
                    std::string& error);
  void Close(bool patient);
  // Moves what the library wrote into the pipe to the console's output.
  void Pump();
  // Writes bytes to the terminal without waiting: how many it took, 0 for none now, -1 when the
  // write failed (errno_ says why).
  long WriteSome(std::string_view bytes);
  void SetUpColours();
  void DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  void DrawSizeNotice();

  screen* screen_ = nullptr;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;  // the pipe's end the library writes on
  int pipeFd_ = -1;           // the pipe's end read into output_
  bool rowByRow_ = false;     // the pipe cannot hold a whole page
  int inputFd_ = -1;
  int outputFd_ = -1;
  int writeFd_ = -1;
  bool toggleNonBlocking_ = false;  // writeFd_ shares the terminal's open file
  int writeError_ = 0;
  termios saved_{};
  termios raw_{};
  bool settingsKnown_ = false;
  ConsoleOutput output_;
  bool utf8_ = false;
  bool sixteenColours_ = false;
  bool colours_ = false;
  bool suspended_ = false;
  bool inputGone_ = false;
  bool repaint_ = true;
  int cursorVisible_ = -1;
  std::array<std::uint8_t, kPageBytes> shown_{};
  int shownCursorRow_ = 0;
  int shownCursorColumn_ = 0;
  std::uint64_t cellsDrawn_ = 0;
  // The size the sysop was last told of (0 x 0: none, or the terminal is not smaller than the
  // page), and the row (from 0) the notice holds until `noticeUntil_`, -1 for none.
  int noticedRows_ = 0;
  int noticedColumns_ = 0;
  int noticeRow_ = -1;
  std::chrono::steady_clock::time_point noticeUntil_{};
};

}  // namespace wirefox::pc
