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
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "wirefox/pc/platform.h"
#include "wirefox/pc/video.h"

struct screen;  // the terminal library's SCREEN

namespace wirefox::pc {

// How long the notice of a terminal smaller than the page stays on its bottom row.
inline constexpr std::chrono::seconds kSizeNoticeTime{5};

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
  void Close();
  bool IsOpen() const { return screen_ != nullptr; }

  // The descriptor to watch for keys; -1 when not open.
  int InputDescriptor() const { return inputFd_; }
  // The descriptor drawn on; -1 when not open.
  int OutputDescriptor() const { return outputFd_; }

  // Draws the cells of `video` that changed since the last drawing and puts the cursor.
  void Draw(const VideoMemory& video);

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
  void SetUpColours();
  void DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  void DrawSizeNotice();

  screen* screen_ = nullptr;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  int inputFd_ = -1;
  int outputFd_ = -1;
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
