#include "wirefox/pc/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <curses.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <vector>

#include "wirefox/pc/console_keys.h"
#include "wirefox/pc/cp437.h"
#include "wirefox/pc/process_signals.h"

namespace wirefox::pc {

namespace {

// The PC's colour numbers (blue 1, green 2, cyan 3, red 4, ...) as the terminal's.
constexpr short kTerminalColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How long the terminal library waits for the rest of an escape sequence before it calls an ESC
// the Escape key.
constexpr int kEscapeDelayMillis = 50;

// What a terminal without UTF-8 shows for a byte: the line-drawing and block characters that the
// terminal has, ASCII as it is, "?" for the rest.
chtype NarrowGlyph(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return byte;
  switch (byte) {
    case 0x00:
    case 0xFF:
      return ' ';
    case 0xB3:
    case 0xBA:
      return ACS_VLINE;
    case 0xC4:
    case 0xCD:
      return ACS_HLINE;
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return ACS_ULCORNER;
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7:
      return ACS_URCORNER;
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3:
      return ACS_LLCORNER;
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD:
      return ACS_LRCORNER;
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7:
      return ACS_LTEE;
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6:
      return ACS_RTEE;
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
      return ACS_TTEE;
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
      return ACS_BTEE;
    case 0xC5:
    case 0xCE:
    case 0xD7:
    case 0xD8:
      return ACS_PLUS;
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return ACS_CKBOARD;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return ACS_BLOCK;
    case 0x07:
    case 0xF9:
    case 0xFA:
      return ACS_BULLET;
    case 0xFE:
      return ACS_DIAMOND;
    case 0xF8:
      return ACS_DEGREE;
    case 0xF1:
      return ACS_PLMINUS;
    case 0x18:
      return ACS_UARROW;
    case 0x19:
      return ACS_DARROW;
    case 0x1A:
    case 0x10:
      return ACS_RARROW;
    case 0x1B:
    case 0x11:
      return ACS_LARROW;
    case 0x9C:
      return ACS_STERLING;
    case 0xE3:
      return ACS_PI;
    case 0xF3:
      return ACS_LEQUAL;
    case 0xF2:
      return ACS_GEQUAL;
    default:
      return '?';
  }
}

std::string Reason(int code) {
  return std::strerror(code);
}

// Whether descriptors `a` and `b` are the same terminal.
bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  if (!::isatty(a) || !::isatty(b)) return false;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return sa.st_rdev == sb.st_rdev;
}

// The size the terminal library is told: the terminal's own, but never more than the door's page
// of 25 rows and 80 columns, which is all the console ever draws. A terminal that claims an
// enormous size (65535 x 65535) would otherwise make the library allocate gigabytes for windows
// nobody draws in, or overflow its sizes. `rows` and `columns` are what the terminal says, 0 for
// what it does not know.
void TellSize(int rows, int columns) {
  if (rows <= 0) rows = LINES;
  if (columns <= 0) columns = COLS;
  rows = std::clamp(rows, 1, kScreenRows);
  columns = std::clamp(columns, 1, kScreenColumns);
  if (rows != LINES || columns != COLS) resizeterm(rows, columns);
}

void TellSizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) size = winsize{};
  TellSize(size.ws_row, size.ws_col);
}

// What leaves the terminal's full-screen mode: the normal screen back, the cursor shown, plain
// colours. Written if a fault ends the door before it could give the terminal back.
std::string Farewell() {
  std::string bytes;
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    bytes += value;
  }
  return bytes;
}

// The pipe size that holds a whole drawing of the page.
constexpr std::size_t kWholePagePipe = 256 * 1024;

// A descriptor for writing on the terminal open on `fd` without waiting, on an open file of its
// own where that can be had (the terminal opened again through /proc), so that O_NONBLOCK stays
// the console's. Else a copy of `fd`, and `toggle` says O_NONBLOCK is to be set around each
// write. -1 when no descriptor is to be had.
int OpenWriter(int fd, bool& toggle) {
  toggle = false;
  struct stat original {};
  int number = 0;
  // A pseudo-terminal's master side: opened again it would be another one.
  if (::ioctl(fd, TIOCGPTN, &number) != 0 && ::fstat(fd, &original) == 0 &&
      S_ISCHR(original.st_mode)) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (own >= 0 && ::fstat(own, &opened) == 0 && S_ISCHR(opened.st_mode) &&
        opened.st_rdev == original.st_rdev && ::isatty(own))
      return own;
    if (own >= 0) ::close(own);
  }
  toggle = true;
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

TerminalConsole::~TerminalConsole() {
  Close();
}

bool TerminalConsole::Open(const std::string& device, const std::string& terminalType,
                           std::string& error) {
  return OpenTerminal(device, -1, terminalType, error);
}

bool TerminalConsole::OpenDescriptor(int fd, const std::string& name,
                                     const std::string& terminalType, std::string& error) {
  return OpenTerminal(name.empty() ? std::string("the terminal given") : name, fd, terminalType,
                      error);
}

bool TerminalConsole::OpenTerminal(const std::string& device, int givenFd,
                                   const std::string& terminalType, std::string& error) {
  Close();
  // The door's own handlers go in first, so the terminal library installs none of its own.
  InstallSignalHandlers();
  // Glyphs are drawn in the character set of the sysop's locale (UTF-8 on today's systems).
  if (const char* current = std::setlocale(LC_CTYPE, nullptr);
      current == nullptr || std::strcmp(current, "C") == 0) {
    std::setlocale(LC_CTYPE, "");
  }
  // A door in the background (standard input and output not a terminal) has no console to show
  // whatever TERM says, and is told so first: a background environment often has no TERM at all.
  if (device.empty() && !SameTerminal(STDIN_FILENO, STDOUT_FILENO)) {
    error = kNoTerminalOnStandardIo;
    return false;
  }
  if (terminalType.empty()) {
    error = "the terminal's type is not known (TERM is not set)";
    return false;
  }

  int inFd = -1;
  int outFd = -1;
  if (device.empty()) {
    inFd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    outFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  } else {
    inFd = givenFd >= 0 ? ::fcntl(givenFd, F_DUPFD_CLOEXEC, 0)
                        : ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (inFd < 0) {
      error = device + ": " + Reason(errno);
      return false;
    }
    if (!::isatty(inFd)) {
      ::close(inFd);
      error = device + ": not a terminal";
      return false;
    }
    outFd = ::fcntl(inFd, F_DUPFD_CLOEXEC, 0);
  }
  if (inFd < 0 || outFd < 0) {
    error = "cannot take over the terminal: " + Reason(errno);
    if (inFd >= 0) ::close(inFd);
    if (outFd >= 0) ::close(outFd);
    return false;
  }
  // The library's output goes to a pipe of the console's own; the terminal is written only by
  // Flush, without waiting.
  int pipeFds[2] = {-1, -1};
  int probe = -1;
  const auto giveBack = [&](const std::string& why) {
    error = why;
    for (int fd : {inFd, outFd, pipeFds[0], pipeFds[1], writeFd_, probe}) {
      if (fd >= 0) ::close(fd);
    }
    writeFd_ = -1;
    return false;
  };
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    return giveBack("cannot take over the terminal: " + Reason(errno));
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  // A whole page in one drawing where the system allows it (a page at most about 45 KB).
  if (::fcntl(pipeFds[1], F_GETPIPE_SZ) < static_cast<int>(kWholePagePipe))
    ::fcntl(pipeFds[1], F_SETPIPE_SZ, static_cast<int>(kWholePagePipe));
  rowByRow_ = ::fcntl(pipeFds[1], F_GETPIPE_SZ) < static_cast<int>(kWholePagePipe);
  writeFd_ = OpenWriter(outFd, toggleNonBlocking_);
  if (writeFd_ < 0) return giveBack("cannot take over the terminal: " + Reason(errno));
  // The library opens its terminal description when it starts: with no descriptor to spare it
  // would only say that the type is unknown.
  probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe < 0) return giveBack("cannot take over the terminal: " + Reason(errno));
  ::close(probe);
  probe = -1;
  in_ = ::fdopen(inFd, "r");
  out_ = in_ != nullptr ? ::fdopen(pipeFds[1], "w") : nullptr;
  if (in_ == nullptr || out_ == nullptr) {
    const int code = errno;
    if (in_ != nullptr) {
      std::fclose(in_);
      inFd = -1;
    }
    in_ = out_ = nullptr;
    return giveBack("cannot take over the terminal: " + Reason(code));
  }
  termios settings{};
  const bool settingsKnown = ::tcgetattr(inFd, &settings) == 0;
  // The library is not to take the size from the terminal or from LINES and COLUMNS when it
  // starts (it would allocate for whatever size they claim): it starts at the size its terminal
  // description gives, and is told the terminal's size, within the page, at once.
  use_env(FALSE);
  errno = 0;
  screen_ = newterm(terminalType.c_str(), out_, in_);
  if (screen_ == nullptr) {
    const int code = errno;
    std::fclose(in_);
    std::fclose(out_);
    in_ = out_ = nullptr;
    inFd = pipeFds[1] = -1;
    if (code == EMFILE || code == ENFILE || code == ENOMEM)
      return giveBack("cannot take over the terminal: " + Reason(code));
    return giveBack("the terminal type \"" + terminalType +
                    "\" is not in this system's terminal database");
  }
  pipeFd_ = pipeFds[0];
  output_.Start(0);
  settingsKnown_ = settingsKnown;
  if (settingsKnown) {
    saved_ = settings;
    // What the library's raw(), noecho(), nonl() and meta() would set, set here on the terminal.
    raw_ = settings;
    raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | ISTRIP);
    raw_.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    raw_.c_cflag = (raw_.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    ::tcsetattr(inFd, TCSANOW, &raw_);
  }
  inputFd_ = inFd;
  outputFd_ = outFd;
  set_term(screen_);
  TellSizeOf(outFd);
  if (settingsKnown) RememberTerminal(inFd, settings, Farewell());
  // Keys typed on the terminal while no door had it (a stray Alt-H between two calls) are not
  // for this call.
  ::tcflush(inFd, TCIFLUSH);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  set_escdelay(kEscapeDelayMillis);
  Pump();
  const char* codeset = ::nl_langinfo(CODESET);
  utf8_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  SetUpColours();
  suspended_ = false;
  inputGone_ = false;
  repaint_ = true;
  cursorVisible_ = -1;
  noticedRows_ = noticedColumns_ = 0;
  noticeRow_ = -1;
  return true;
}

void TerminalConsole::SetUpColours() {
  colours_ = has_colors();
  sixteenColours_ = false;
  if (!colours_) return;
  start_color();
  sixteenColours_ = COLORS >= 16 && COLOR_PAIRS > 128;
  const int foregrounds = sixteenColours_ ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      const int pair = 1 + bg * foregrounds + fg;
      if (pair >= COLOR_PAIRS) continue;
      const short terminalFg = static_cast<short>(kTerminalColour[fg & 7] + (fg & 8));
      init_pair(static_cast<short>(pair), terminalFg, kTerminalColour[bg]);
    }
  }
}

void TerminalConsole::Close(bool patient) {
  if (screen_ == nullptr) return;
  set_term(screen_);
  endwin();
  Pump();
  // What waits (the farewell: the normal screen, the cursor) gets a bounded moment to go out.
  const auto deadline = std::chrono::steady_clock::now() + kClosePatience;
  while (patient && output_.Waiting() > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd room{writeFd_, POLLOUT, 0};
    if (::poll(&room, 1, static_cast<int>(std::min<long long>(left.count(), 50))) < 0 &&
        errno != EINTR)
      break;
    if (output_.Flush([this](std::string_view b) { return WriteSome(b); },
                      ConsoleOutput::kNoClock) == ConsoleOutput::State::kFailed)
      break;
  }
  if (settingsKnown_) ::tcsetattr(inputFd_, TCSANOW, &saved_);
  settingsKnown_ = false;
  suspended_ = false;
  delscreen(screen_);
  screen_ = nullptr;
  ForgetTerminal(inputFd_);
  std::fclose(in_);
  std::fclose(out_);
  in_ = out_ = nullptr;
  for (int fd : {pipeFd_, outputFd_, writeFd_}) {
    if (fd >= 0) ::close(fd);
  }
  pipeFd_ = inputFd_ = outputFd_ = writeFd_ = -1;
  output_.Start(0);
}

void TerminalConsole::Pump() {
  if (pipeFd_ < 0) return;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(pipeFd_, buffer, sizeof buffer);
    if (n > 0) {
      output_.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  output_.EndDrawing();
}

long TerminalConsole::WriteSome(std::string_view bytes) {
  int flags = 0;
  if (toggleNonBlocking_) {
    flags = ::fcntl(writeFd_, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(writeFd_, F_SETFL, flags | O_NONBLOCK);
  }
  const ssize_t n = ::write(writeFd_, bytes.data(), bytes.size());
  const int code = errno;
  if (toggleNonBlocking_ && flags >= 0 && (flags & O_NONBLOCK) == 0)
    ::fcntl(writeFd_, F_SETFL, flags);
  if (n >= 0) return static_cast<long>(n);
  if (code == EAGAIN || code == EWOULDBLOCK || code == EINTR) return 0;
  writeError_ = code;
  return -1;
}

ConsoleOutput::State TerminalConsole::Flush(std::uint64_t now, std::string& error) {
  if (screen_ == nullptr) return ConsoleOutput::State::kFine;
  const ConsoleOutput::State state =
      output_.Flush([this](std::string_view b) { return WriteSome(b); }, now);
  if (state == ConsoleOutput::State::kFailed) {
    error = "its terminal failed: " + Reason(writeError_);
  } else if (state == ConsoleOutput::State::kStalled) {
    error = "its terminal took nothing for " +
            std::to_string(ConsoleOutput::kGiveUpTicks * 10 / 182) + " seconds";
  }
  return state;
}

void TerminalConsole::DrawCell(int row, int column, std::uint8_t character,
                               std::uint8_t attribute) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (colours_) {
    const int foregrounds = sixteenColours_ ? 16 : 8;
    const int wanted = 1 + bg * foregrounds + (sixteenColours_ ? fg : fg & 7);
    if (wanted < COLOR_PAIRS) pair = static_cast<short>(wanted);
    if (!sixteenColours_ && (fg & 8) != 0) attrs |= A_BOLD;
  } else {
    if (bg != 0) attrs |= A_REVERSE;
    if ((fg & 8) != 0) attrs |= A_BOLD;
  }
  if ((attribute & 0x80) != 0) attrs |= A_BLINK;
  if (utf8_) {
    const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437Glyph(character)), L'\0'};
    cchar_t cell;
    setcchar(&cell, glyph, attrs, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
  } else {
    mvwaddch(stdscr, row, column, NarrowGlyph(character) | attrs | COLOR_PAIR(pair));
  }
  ++cellsDrawn_;
}

std::string SizeNotice(int rows, int columns) {
  std::string notice = "Terminal " + std::to_string(columns) + "x" + std::to_string(rows) + " < " +
                       std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows) + ":";
  if (rows < kScreenRows) {
    notice += rows + 1 == kScreenRows
                  ? " row " + std::to_string(kScreenRows)
                  : " rows " + std::to_string(rows + 1) + "-" + std::to_string(kScreenRows);
    notice += " (status)";
    if (columns < kScreenColumns) notice += " and";
  }
  if (columns < kScreenColumns) {
    notice += columns + 1 == kScreenColumns ? " column " + std::to_string(kScreenColumns)
                                            : " columns " + std::to_string(columns + 1) + "-" +
                                                  std::to_string(kScreenColumns);
  }
  return notice + " not shown";
}

// The notice on the terminal's bottom row, as much of it as fits (the last column is left alone:
// a terminal may scroll when its last cell is written).
void TerminalConsole::DrawSizeNotice() {
  const std::string notice = SizeNotice(LINES, COLS);
  const int width = std::max(0, COLS - 1);
  std::string shown = notice.substr(0, static_cast<std::size_t>(width));
  shown.resize(static_cast<std::size_t>(width), ' ');
  wattrset(stdscr, A_REVERSE);
  mvwaddnstr(stdscr, noticeRow_, 0, shown.c_str(), width);
  wattrset(stdscr, A_NORMAL);
}

void TerminalConsole::Draw(const VideoMemory& video) {
  if (screen_ == nullptr || suspended_) return;
  // While the terminal catches up with what was kept of a dropped output, nothing is drawn; then
  // the whole page is drawn anew.
  if (output_.Dropping()) return;
  set_term(screen_);
  if (output_.TakeRepaint()) {
    repaint_ = true;
    cursorVisible_ = -1;
    clearok(curscr, TRUE);
  }
  if (TakeResizeSignal()) {
    TellSizeOf(outputFd_);
    repaint_ = true;
  }
  // A terminal smaller than the page: the sysop is told once for each size, on its bottom row,
  // which the page's row gets back when the notice's time is over.
  const auto now = std::chrono::steady_clock::now();
  const bool small = LINES < kScreenRows || COLS < kScreenColumns;
  bool newNotice = false;
  if (!small) {
    noticedRows_ = noticedColumns_ = 0;
    if (noticeRow_ >= 0) repaint_ = true;
    noticeRow_ = -1;
  } else if (LINES != noticedRows_ || COLS != noticedColumns_) {
    noticedRows_ = LINES;
    noticedColumns_ = COLS;
    noticeRow_ = LINES - 1;
    noticeUntil_ = now + kSizeNoticeTime;
    newNotice = true;
  } else if (noticeRow_ >= 0 && now >= noticeUntil_) {
    noticeRow_ = -1;
    repaint_ = true;
  }
  const bool cursorMoved =
      video.cursorRow != shownCursorRow_ || video.cursorColumn != shownCursorColumn_;
  if (!repaint_ && !cursorMoved && !newNotice &&
      std::memcmp(shown_.data(), video.bytes.data(), kPageBytes) == 0)
    return;

  if (repaint_) werase(stdscr);
  const int rows = std::min(kScreenRows, LINES);
  const int columns = std::min(kScreenColumns, COLS);
  for (int row = 0; row < rows; ++row) {
    if (row == noticeRow_ && !newNotice && !repaint_) continue;  // the notice holds it
    const std::size_t rowStart = static_cast<std::size_t>(row) * kBytesPerRow;
    if (!repaint_ &&
        std::memcmp(shown_.data() + rowStart, video.bytes.data() + rowStart, kBytesPerRow) == 0)
      continue;
    for (int column = 0; column < columns; ++column) {
      const std::size_t offset = rowStart + static_cast<std::size_t>(column) * 2;
      if (!repaint_ && shown_[offset] == video.bytes[offset] &&
          shown_[offset + 1] == video.bytes[offset + 1])
        continue;
      DrawCell(row, column, video.bytes[offset], video.bytes[offset + 1]);
    }
    if (rowByRow_) {
      wrefresh(stdscr);
      Pump();
    }
  }
  std::copy_n(video.bytes.begin(), kPageBytes, shown_.begin());
  if (noticeRow_ >= 0 && (newNotice || repaint_)) DrawSizeNotice();

  const bool cursorOnScreen = video.cursorRow >= 1 && video.cursorRow <= rows &&
                              video.cursorColumn >= 1 && video.cursorColumn <= columns;
  if (cursorVisible_ != static_cast<int>(cursorOnScreen)) {
    curs_set(cursorOnScreen ? 1 : 0);
    cursorVisible_ = cursorOnScreen ? 1 : 0;
  }
  if (cursorOnScreen) wmove(stdscr, video.cursorRow - 1, video.cursorColumn - 1);
  shownCursorRow_ = video.cursorRow;
  shownCursorColumn_ = video.cursorColumn;
  wrefresh(stdscr);
  Pump();
  repaint_ = false;
  // What the terminal takes at once goes now; the platform's Flush tells whether it stalled.
  output_.Flush([this](std::string_view b) { return WriteSome(b); }, ConsoleOutput::kNoClock);
}

void TerminalConsole::ReadKeys(std::deque<KeyStroke>& keys) {
  if (screen_ == nullptr || suspended_) return;
  set_term(screen_);
  std::vector<TerminalInput> burst;
  wint_t character = 0;
  for (;;) {
    const int got = wget_wch(stdscr, &character);
    if (got == ERR) break;
    if (got == KEY_CODE_YES) {
      if (character != KEY_RESIZE)
        burst.push_back(TerminalInput{true, static_cast<int>(character)});
    } else {
      burst.push_back(TerminalInput{false, static_cast<int>(character)});
    }
  }
  if (burst.empty()) {
    // Woken for input and nothing came: the terminal may have gone (a closed tmux pane).
    pollfd fd{inputFd_, POLLIN, 0};
    if (::poll(&fd, 1, 0) == 1 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
      inputGone_ = true;
  }
  DecodeConsoleKeys(burst, keys);
}

namespace {

// Sends the terminal's capability `name` (such as "rmkx"), when it has one. The keypad modes
// need no padding.
void SendCapability(std::FILE* out, const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
  std::fputs(value, out);
  std::fflush(out);
}

}  // namespace

void TerminalConsole::Suspend() {
  if (screen_ == nullptr || suspended_) return;
  set_term(screen_);
  // The program runs on the door's screen, as the sysop's shell did on the PC: the terminal gets
  // its normal modes back but stays on the page the door drew, with the cursor where the door
  // put it.
  SendCapability(out_, "rmkx");  // cursor keys as the shell expects them
  curs_set(1);
  std::fflush(out_);
  Pump();
  // What the door drew goes out before the program writes, as far as the terminal takes it in a
  // bounded moment.
  const auto deadline = std::chrono::steady_clock::now() + kClosePatience;
  while (output_.Waiting() > 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd room{writeFd_, POLLOUT, 0};
    ::poll(&room, 1, 50);
    if (output_.Flush([this](std::string_view b) { return WriteSome(b); },
                      ConsoleOutput::kNoClock) == ConsoleOutput::State::kFailed)
      break;
  }
  if (settingsKnown_) ::tcsetattr(inputFd_, TCSANOW, &saved_);
  suspended_ = true;
}

void TerminalConsole::Resume() {
  if (screen_ == nullptr || !suspended_) return;
  set_term(screen_);
  if (settingsKnown_) ::tcsetattr(inputFd_, TCSANOW, &raw_);
  SendCapability(out_, "smkx");
  Pump();
  suspended_ = false;
  repaint_ = true;
  cursorVisible_ = -1;
  clearok(curscr, TRUE);
}

}  // namespace wirefox::pc
