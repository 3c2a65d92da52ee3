// The sysop's terminal, on a pseudo-terminal: the test reads what the door draws on the master
// side and types the sysop's keys there.
#include "wirefox/pc/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <curses.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/terminal_io.h"
#include "wirefox/pc/linux_platform.h"

namespace wirefox::pc {
namespace {

constexpr const char* kType = "xterm-256color";

// Everything the console has written so far, read until the master side stays quiet.
std::string Drawn(int master) {
  std::string got;
  while (!Quiet(master)) {
    char buffer[8192];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

void SetSize(int fd, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ASSERT_EQ(::ioctl(fd, TIOCSWINSZ, &size), 0);
}

void Fill(VideoMemory& video, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i)
    StoreCell(video, (row - 1) * kBytesPerRow + (column - 1 + i) * 2,
              static_cast<std::uint8_t>(text[i]), attribute);
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    SetSize(pty.Master(), 25, 80);
    for (std::size_t i = 0; i < kPageBytes; i += 2) {
      video.bytes[i] = ' ';
      video.bytes[i + 1] = 0x07;
    }
  }
  void Open() {
    std::string error;
    ASSERT_TRUE(console.Open(pty.Path(), kType, error)) << error;
  }

  PseudoTerminal pty;
  VideoMemory video;
  TerminalConsole console;
};

// The end of the graphic-rendition sequence (ESC [ digits and semicolons m) that starts at `at`,
// or npos when none starts there.
std::size_t RenditionEnd(const std::string& out, std::size_t at) {
  if (out.compare(at, 2, "\x1b[") != 0) return std::string::npos;
  const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
  return end != std::string::npos && out[end] == 'm' ? end + 1 : std::string::npos;
}

// Whether some graphic-rendition sequence in `out` carries the parameter `parameter`.
bool HasRendition(const std::string& out, const std::string& parameter) {
  for (std::size_t at = out.find("\x1b["); at != std::string::npos;
       at = out.find("\x1b[", at + 1)) {
    const std::size_t end = RenditionEnd(out, at);
    if (end == std::string::npos) continue;
    const std::string list = ";" + out.substr(at + 2, end - at - 3) + ";";
    if (list.find(";" + parameter + ";") != std::string::npos) return true;
  }
  return false;
}

// Whether `text` follows a switch to the line-drawing set (ESC ( 0), with only colour changes
// between them.
bool LineDrawingFollows(const std::string& out, const std::string& text) {
  for (std::size_t at = out.find("\x1b(0"); at != std::string::npos;
       at = out.find("\x1b(0", at + 1)) {
    std::size_t next = at + 3;
    for (std::size_t end; (end = RenditionEnd(out, next)) != std::string::npos;)
      next = end;
    if (out.compare(next, text.size(), text) == 0) return true;
  }
  return false;
}

TEST_F(Console, ShowsGlyphsAndColoursAndNeverTheBytesAsControls) {
  Open();
  // What a caller might type, mirrored into video memory: it must show as glyphs only.
  Fill(video, 1, 1, "\x1b]0;owned\x07\x1b[2J\x01\x7f", 0x1E);  // yellow on blue
  Fill(video, 2, 1, "blink", 0x87);
  console.Draw(video);
  const std::string out = Drawn(pty.Master());
  EXPECT_EQ(out.find("]0;owned\x07"), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos) << "not even a bell";
  EXPECT_NE(out.find("\u2190]0;owned\u2022\u2190[2J\u263A\u2302"), std::string::npos);
  EXPECT_NE(out.find("\x1b[93m"), std::string::npos) << "bright yellow foreground";
  EXPECT_NE(out.find("\x1b[44m"), std::string::npos) << "blue background";
  EXPECT_TRUE(HasRendition(out, "5")) << "blink";
}

TEST_F(Console, DrawsOnlyWhatChanged) {
  Open();
  console.Draw(video);
  EXPECT_EQ(console.CellsDrawn(), 2000u) << "the first drawing shows the whole page";
  Drawn(pty.Master());
  console.Draw(video);
  EXPECT_EQ(console.CellsDrawn(), 2000u);
  EXPECT_TRUE(Quiet(pty.Master())) << "nothing changed, nothing written";
  Fill(video, 12, 30, "twelve bytes", 0x07);
  video.cursorRow = 12;
  video.cursorColumn = 42;
  console.Draw(video);
  EXPECT_EQ(console.CellsDrawn(), 2000u + 11u) << "the blank of \"twelve bytes\" was a blank";
  const std::string out = Drawn(pty.Master());
  EXPECT_LT(out.size(), 100u) << out;
}

TEST_F(Console, ASmallTerminalShowsWhatFitsAndFollowsAResize) {
  SetSize(pty.Master(), 10, 40);
  Open();
  Fill(video, 25, 80, "Z", 0x07);
  console.Draw(video);
  EXPECT_EQ(console.CellsDrawn(), 400u);
  EXPECT_EQ(Drawn(pty.Master()).find('Z'), std::string::npos);
  SetSize(pty.Master(), 30, 100);
  std::raise(SIGWINCH);
  console.Draw(video);
  EXPECT_EQ(console.CellsDrawn(), 2400u) << "the whole page again, at the new size";
  EXPECT_NE(Drawn(pty.Master()).find('Z'), std::string::npos);
}

// A terminal smaller than the page: the sysop is told on its bottom row which rows and columns
// are not shown, once for each size, and the page's row comes back when the notice's time is
// over. A terminal of the page's size gets no notice.
TEST_F(Console, ASmallTerminalIsToldOnceForEachSize) {
  SetSize(pty.Master(), 24, 80);
  Open();
  Fill(video, 24, 1, "the page's row 24", 0x07);
  console.Draw(video);
  const std::string first = Drawn(pty.Master());
  EXPECT_NE(first.find("Terminal 80x24 < 80x25: row 25 (status) not shown"), std::string::npos)
      << first;
  Fill(video, 2, 1, "more", 0x07);
  console.Draw(video);
  EXPECT_EQ(Drawn(pty.Master()).find("Terminal"), std::string::npos) << "told once";

  SetSize(pty.Master(), 20, 70);
  std::raise(SIGWINCH);
  console.Draw(video);
  EXPECT_NE(Drawn(pty.Master()).find("Terminal 70x20 < 80x25: rows 21-25 (status) and columns"),
            std::string::npos);

  SetSize(pty.Master(), 24, 80);
  std::raise(SIGWINCH);
  console.Draw(video);
  const std::string again = Drawn(pty.Master());
  EXPECT_NE(again.find("Terminal 80x24"), std::string::npos) << "a new size is told again";
  EXPECT_EQ(again.find("the page's row 24"), std::string::npos) << "under the notice";
  std::this_thread::sleep_for(kSizeNoticeTime + std::chrono::milliseconds(100));
  console.Draw(video);
  EXPECT_NE(Drawn(pty.Master()).find("the page's row 24"), std::string::npos)
      << "the row is back once the notice's time is over";

  SetSize(pty.Master(), 25, 80);
  std::raise(SIGWINCH);
  console.Draw(video);
  EXPECT_EQ(Drawn(pty.Master()).find("Terminal"), std::string::npos);
}

TEST(ConsoleSize, TheNoticeNamesWhatIsNotShown) {
  EXPECT_EQ(SizeNotice(24, 80), "Terminal 80x24 < 80x25: row 25 (status) not shown");
  EXPECT_EQ(SizeNotice(25, 79), "Terminal 79x25 < 80x25: column 80 not shown");
  EXPECT_EQ(SizeNotice(10, 40),
            "Terminal 40x10 < 80x25: rows 11-25 (status) and columns 41-80 not shown");
}

// Keys typed on the console's terminal while no door had it (a stray Alt-H between two calls)
// are thrown away when the console opens; keys typed afterwards arrive.
TEST_F(Console, KeysTypedBeforeTheConsoleOpensAreThrownAway) {
  termios raw = pty.Settings();
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(pty.Slave(), TCSANOW, &raw), 0);
  Put(pty.Master(), "\x1bh");
  pollfd waiting{pty.Slave(), POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 5000), 1) << "the keys wait on the terminal";
  Open();
  console.Draw(video);
  Drawn(pty.Master());
  std::deque<KeyStroke> keys;
  console.ReadKeys(keys);
  EXPECT_TRUE(keys.empty());
  Put(pty.Master(), "q");
  ASSERT_TRUE(WaitUntil([&] {
    console.ReadKeys(keys);
    return !keys.empty();
  }));
  EXPECT_EQ(keys.front(), (KeyStroke{'q', 0x10, false}));
}

TEST_F(Console, GivesTheTerminalBackAsItWasAndHandsItOverForAShell) {
  pty.MakeCooked();
  const termios before = pty.Settings();
  Open();
  console.Draw(video);
  EXPECT_EQ(pty.Settings().c_lflag & (ICANON | ECHO), 0u) << "raw while the door has it";
  console.Suspend();
  EXPECT_NE(pty.Settings().c_lflag & ICANON, 0u) << "the shell gets the normal mode";
  console.Resume();
  console.Draw(video);
  EXPECT_EQ(pty.Settings().c_lflag & (ICANON | ECHO), 0u);
  console.Close();
  const termios after = pty.Settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(Console, ReadsTheSysopsKeys) {
  Open();
  console.Draw(video);
  Drawn(pty.Master());
  // The terminal's application-mode cursor key, an Alt combination, a letter.
  Put(pty.Master(), "\x1bOA\x1bxq");
  std::deque<KeyStroke> keys;
  ASSERT_TRUE(WaitUntil([&] {
    console.ReadKeys(keys);
    return keys.size() >= 3;
  }));
  EXPECT_EQ(keys[0], (KeyStroke{0, 0x48, false}));
  EXPECT_EQ(keys[1], (KeyStroke{0, 0x2D, true}));
  EXPECT_EQ(keys[2], (KeyStroke{'q', 0x10, false}));
}

TEST_F(Console, WithoutUtf8TheLineCharactersOfTheTerminalAreUsed) {
  ::setenv("LC_ALL", "C", 1);
  std::setlocale(LC_CTYPE, "C");
  Open();
  Fill(video, 1, 1, "\xc9\xcd\xbb\x01", 0x07);
  console.Draw(video);
  const std::string out = Drawn(pty.Master());
  EXPECT_TRUE(LineDrawingFollows(out, "lqk"))
      << "the corners and the line from the terminal's line drawing set";
  for (char c : out)
    ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "nothing but ASCII goes out";
}

// A terminal that claims an enormous size, when the console opens or on a resize: the terminal
// library is told no more than the page (it would otherwise allocate gigabytes, or crash on
// 65535), and the whole page is still drawn. Each case runs in a process of its own, whose peak
// memory is measured.
TEST(ConsoleSize, AHugeTerminalCostsNoMoreThanThePage) {
  struct Case {
    int rows;
    int columns;
    bool atResize;
  };
  for (const Case c : {Case{10000, 10000, false}, Case{65535, 65535, false},
                       Case{10000, 10000, true}, Case{65535, 65535, true}}) {
    PseudoTerminal pty;
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::setenv("LINES", "30000", 1);  // nor is the size taken from the environment
      ::setenv("COLUMNS", "30000", 1);
      auto setSize = [&pty](int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(pty.Master(), TIOCSWINSZ, &size);
      };
      std::thread([master = pty.Master()] {  // takes what is drawn, so drawing never blocks
        char buffer[8192];
        while (::read(master, buffer, sizeof buffer) > 0) {
        }
      })
          .detach();
      setSize(c.atResize ? 25 : c.rows, c.atResize ? 80 : c.columns);
      rusage before{};
      ::getrusage(RUSAGE_SELF, &before);
      TerminalConsole console;
      std::string error;
      if (!console.Open(pty.Path(), kType, error)) ::_exit(2);
      VideoMemory video;
      console.Draw(video);
      if (c.atResize) {
        setSize(c.rows, c.columns);
        std::raise(SIGWINCH);
        console.Draw(video);
      }
      if (LINES != kScreenRows || COLS != kScreenColumns) ::_exit(3);
      if (console.CellsDrawn() != (c.atResize ? 4000u : 2000u)) ::_exit(4);
      rusage after{};
      ::getrusage(RUSAGE_SELF, &after);
      if (after.ru_maxrss - before.ru_maxrss > 32 * 1024) ::_exit(5);  // kilobytes
      console.Close();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << c.rows << " x " << c.columns << (c.atResize ? " on a resize" : " at the start") << ": "
        << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status)))
        << " (2 no console, 3 the library's size, 4 the page not drawn, 5 memory)";
  }
}

TEST(ConsoleOpen, SaysWhyItCannotTakeATerminalOver) {
  test::TempDir dir;
  const std::string file = dir.Write("plain.txt", "not a terminal");
  struct Case {
    std::string device;
    std::string type;
    std::string says;
  };
  PseudoTerminal pty;
  const Case cases[] = {
      {dir.Path() + "/missing", kType, dir.Path() + "/missing: No such file or directory"},
      {file, kType, file + ": not a terminal"},
      {pty.Path(), "", "the terminal's type is not known (TERM is not set)"},
      {pty.Path(), "no-such-terminal", "\"no-such-terminal\" is not in this system's terminal"},
  };
  for (const Case& c : cases) {
    TerminalConsole console;
    std::string error;
    EXPECT_FALSE(console.Open(c.device, c.type, error)) << c.device;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_FALSE(console.IsOpen());
  }
  // A door in the background without TERM (standard output is CTest's pipe) is told it has no
  // terminal, the message the door keeps quiet about, not that TERM is missing.
  if (!::isatty(STDOUT_FILENO)) {
    TerminalConsole console;
    std::string error;
    EXPECT_FALSE(console.Open("", "", error));
    EXPECT_EQ(error, kNoTerminalOnStandardIo);
  }
}

// Out of descriptors, the console says so, whichever of its steps runs out: never that the
// terminal's type is unknown (the library cannot open its terminal description then). Each count
// of free descriptors runs in a child whose table is full but for them; its exit code is 0 when
// the console opened or named the shortage, 2 when it blamed the terminal database, 3 otherwise.
TEST(ConsoleOpen, OutOfDescriptorsItSaysSo) {
  PseudoTerminal pty;
  const std::string tooMany = std::strerror(EMFILE);
  for (int free = 0; free <= 8; ++free) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::vector<int> filler;
      for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        filler.push_back(fd);
      for (int i = 0; i < free && !filler.empty(); ++i) {
        ::close(filler.back());
        filler.pop_back();
      }
      TerminalConsole console;
      std::string error;
      if (console.Open(pty.Path(), kType, error)) {
        console.Close();
        ::_exit(0);
      }
      if (error.find("terminal database") != std::string::npos) ::_exit(2);
      ::_exit(error.find(tooMany) != std::string::npos ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << free << " descriptors free: "
        << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status)))
        << " (2: blamed the terminal database, 3: another message)";
  }
}

// The real platform with its console shown on a pseudo-terminal of 25 rows and 80 columns.
class LinuxPlatformConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("DOOR_CONSOLE_TERM", kType, 1);
    SetSize(pty.Master(), 25, 80);
    std::string error;
    ASSERT_TRUE(platform.OpenConsole(pty.Path(), error)) << error;
  }

  PseudoTerminal pty;
  LinuxPlatform platform;
};

// The platform shows the console and fills its keyboard buffer from the terminal.
TEST_F(LinuxPlatformConsole, KeysArriveThroughWaitAndAltIsHeldWhileAnAltKeyLeads) {
  EXPECT_TRUE(platform.ConsoleShown());
  Drawn(pty.Master());
  Put(pty.Master(), "\x1bj");
  ASSERT_TRUE(WaitUntil([&] {
    platform.Wait();
    return platform.PeekKey().has_value();
  }));
  EXPECT_TRUE(platform.AltHeld());
  EXPECT_EQ(platform.TakeKey(), (KeyStroke{0, 0x24, true}));
  EXPECT_FALSE(platform.AltHeld());
  platform.CloseConsole();
  EXPECT_FALSE(platform.ConsoleShown());
}

// A door that sends a long screen file polls for keys between pieces without ever waiting; the
// sysop's keys still reach it.
TEST_F(LinuxPlatformConsole, KeysArriveWhileTheDoorPollsWithoutWaiting) {
  Drawn(pty.Master());
  Put(pty.Master(), "c");
  ASSERT_TRUE(WaitUntil([&] { return platform.PeekKey().has_value(); }));
  EXPECT_EQ(platform.TakeKey(), (KeyStroke{'c', 0x2E, false}));
}

// A door kept busy by a caller who floods keys never waits. The hot-key check asks whether Alt is
// held before anything takes a key: it must see the sysop's Alt key typed meanwhile, and so must
// a door that takes keys without looking first.
TEST_F(LinuxPlatformConsole, AnAltKeyIsSeenWhileTheDoorNeverWaits) {
  Drawn(pty.Master());
  Put(pty.Master(), "\x1bx");
  EXPECT_TRUE(WaitUntil([&] { return platform.AltHeld(); }));
  EXPECT_EQ(platform.TakeKey(), (KeyStroke{0, 0x2D, true}));
  Put(pty.Master(), "\x1bh");
  std::optional<KeyStroke> taken;
  EXPECT_TRUE(WaitUntil([&] { return (taken = platform.TakeKey()).has_value(); }));
  EXPECT_EQ(taken, (KeyStroke{0, 0x23, true}));
}

// Whether the console is on the caller's own terminal, as the real platform tells it: by the
// terminal device, however either was named. The cases run in a child process whose controlling
// terminal, standard input and standard output are the caller's pseudo-terminal, as a BBS hands a
// caller over; the child's exit code is 1 + the number of the first case that answered wrongly.
TEST(ConsoleOnLine, ComparesTheTerminalDevices) {
  PseudoTerminal caller;
  PseudoTerminal sysop;
  SetSize(caller.Master(), 25, 80);
  SetSize(sysop.Master(), 25, 80);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();
    const int terminal = ::open(caller.Path().c_str(), O_RDWR);  // the controlling terminal
    if (terminal < 0 || ::dup2(terminal, STDIN_FILENO) < 0 || ::dup2(terminal, STDOUT_FILENO) < 0)
      ::_exit(255);
    const int handle = ::dup2(terminal, 7);  // a serial handle left open (DOOR32.SYS)
    int sockets[2];
    if (handle != 7 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) ::_exit(254);
    ::setenv("DOOR_CONSOLE_TERM", kType, 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    struct Case {
      std::string console;  // "" standard input and output
      std::optional<LineRequest> line;
      bool same;
    };
    LineRequest inherited;
    LineRequest socket;
    socket.handle = sockets[0];
    LineRequest device;
    device.driver = LineDriver::kSerialDevice;
    device.device = caller.Path();
    LineRequest handleLine = device;
    handleLine.device = sysop.Path();  // passed over: the handle is an open terminal
    handleLine.handle = 7;
    LineRequest elsewhere = device;
    elsewhere.device = sysop.Path();
    const std::vector<Case> cases = {
        {caller.Path(), inherited, true},  // DOOR_CONSOLE naming the caller's terminal
        {"/dev/tty", inherited, true},     // ... or the way to it
        {"/proc/self/fd/0", inherited, true},
        {"", device, true},        // the serial device is the terminal on standard I/O
        {"", handleLine, true},    // so is the serial handle
        {"", std::nullopt, true},  // no line asked for, the caller on standard I/O
        {sysop.Path(), inherited, false},
        {sysop.Path(), std::nullopt, false},
        {"/dev/tty", elsewhere, false},
        {caller.Path(), socket, false},  // a socket is never a terminal
    };
    int wrong = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      LinuxPlatform platform;
      std::string error;
      bool same = false;
      if (platform.OpenConsole(cases[i].console, error) &&
          (!cases[i].line || platform.OpenLine(*cases[i].line, error))) {
        same = platform.ConsoleOnLine();
      } else {
        same = !cases[i].same;  // could not be set up: counts as wrong
      }
      platform.CloseLine();
      platform.CloseConsole();
      if (same != cases[i].same && wrong == 0) wrong = static_cast<int>(i) + 1;
    }
    ::_exit(wrong);
  }
  // The child draws on both terminals: read them while it runs.
  int status = 0;
  const bool ended = WaitUntil([&] {
    Drawn(caller.Master());
    Drawn(sysop.Master());
    return ::waitpid(child, &status, WNOHANG) == child;
  });
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "case " << WEXITSTATUS(status) - 1 << " answered wrongly";
}

// A console whose terminal goes away (its window closed) is no longer read, so waits still sleep.
TEST_F(Console, ATerminalThatHangsUpIsNoLongerRead) {
  Open();
  console.Draw(video);
  Drawn(pty.Master());
  std::deque<KeyStroke> keys;
  console.ReadKeys(keys);
  EXPECT_FALSE(console.InputGone()) << "nothing typed yet is not a hang-up";
  pty.HangUp();
  console.ReadKeys(keys);
  EXPECT_TRUE(console.InputGone());
  EXPECT_TRUE(keys.empty());
  console.Draw(video);  // drawing on a terminal that has gone does no harm
}

// The sysop's shell runs on the console's terminal, which need not be standard input and output.
TEST_F(LinuxPlatformConsole, RunsTheSysopsProgramOnTheConsolesTerminal) {
  test::TempDir dir;
  const std::string out = dir.Path() + "/tty.txt";
  const std::string script = dir.Write("shell.sh", "#!/bin/sh\ntty > " + out + "\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  std::string error;
  EXPECT_EQ(platform.RunInteractive(script, error), 0) << error;
  std::ifstream in(out);
  std::string tty;
  std::getline(in, tty);
  EXPECT_EQ(tty, pty.Path());
  platform.CloseConsole();
}

// The sysop's program gets its terminal on descriptors 0, 1 and 2 and nothing else: not the
// descriptors a BBS left open in the door without close-on-exec (another node's pseudo-terminal,
// a file), however high.
TEST_F(LinuxPlatformConsole, TheSysopsProgramGetsItsTerminalAndNoOtherDescriptor) {
  test::TempDir dir;
  const std::string marker = dir.Write("left-open-by-the-bbs", "");
  const int leaked = ::open(marker.c_str(), O_RDONLY);
  ASSERT_GE(leaked, 0);
  const int high = ::fcntl(leaked, F_DUPFD, 300);
  ASSERT_GE(high, 300);
  PseudoTerminal otherNode;  // its master is open without close-on-exec
  const std::string out = dir.Path() + "/fds.txt";
  const std::string script =
      dir.Write("shell.sh",
                "#!/bin/sh\nfor f in /proc/$$/fd/*; do echo \"${f##*/} $(readlink $f)\"; done > " +
                    out + "\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  std::string error;
  EXPECT_EQ(platform.RunInteractive(script, error), 0) << error;
  ::close(leaked);
  ::close(high);
  std::ifstream in(out);
  std::map<int, std::string> open;
  int fd = 0;
  std::string target;
  while (in >> fd >> target)
    open[fd] = target;
  ASSERT_FALSE(open.empty());
  for (int standard : {0, 2})  // (1 is the listing's file while it is written)
    EXPECT_EQ(open[standard], pty.Path()) << "descriptor " << standard;
  for (const auto& [number, what] : open) {
    EXPECT_EQ(what.find("left-open-by-the-bbs"), std::string::npos) << number;
    EXPECT_EQ(what.find("ptmx"), std::string::npos) << number;
  }
  platform.CloseConsole();
}

// While the sysop's program runs, what the door's watch says is written on its terminal at once,
// as a line of its own.
TEST_F(LinuxPlatformConsole, WhatTheWatchSaysIsWrittenOnTheProgramsTerminal) {
  test::TempDir dir;
  const std::string script = dir.Write("shell.sh", "#!/bin/sh\nsleep 0.5\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  Drawn(pty.Master());
  int looks = 0;
  std::string error;
  EXPECT_EQ(platform.RunInteractive(script, error,
                                    [&looks]() -> std::string {
                                      return ++looks == 3 ? "*** a word for the sysop" : "";
                                    }),
            0)
      << error;
  EXPECT_GE(looks, 10) << "looked at every few tens of milliseconds";
  const std::string shown = Drawn(pty.Master());
  const std::size_t at = shown.find("*** a word for the sysop\r");  // a line of its own
  ASSERT_NE(at, std::string::npos) << shown;
  EXPECT_EQ(shown[at - 1], '\n') << shown;
  EXPECT_EQ(shown.find("*** a word", at + 1), std::string::npos) << "once";
  platform.CloseConsole();
}

}  // namespace
}  // namespace wirefox::pc
