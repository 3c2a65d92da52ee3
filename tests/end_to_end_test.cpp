// The built door end to end on TCP connections over loopback: Debian's telnet client, in a
// pseudo-terminal of its own, calls a door that has the accepted connection as its standard input
// and output; and a door finds its caller's connection on a descriptor that a DOOR32.SYS names.
//
// Both need real processes and a real telnet client, so they wait with bounded patience. Where the
// client is missing they skip with a message, unless WIREFOX_REQUIRE_E2E=1 (CI sets it), where they
// fail: CI can never pass by skipping them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_io.h"

namespace wirefox {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A step of the game reaches its next prompt within this, under the sanitizers too. (A dial whose
// pauses all run takes 24 seconds; the outcome is awaited longer.)
constexpr auto kStep = std::chrono::seconds(20);

constexpr const char* kTelnetClient = "/usr/bin/telnet";

// What a missing tool means here: a skip on a developer's machine, a failure where the tests are
// required (WIREFOX_REQUIRE_E2E=1, as in CI).
#define REQUIRE_PROGRAM(path)                                                                    \
  do {                                                                                           \
    if (::access(path, X_OK) != 0) {                                                             \
      const char* required = std::getenv("WIREFOX_REQUIRE_E2E");                                 \
      if (required != nullptr && std::string_view(required) == "1")                              \
        FAIL() << path << " is missing (Debian package inetutils-telnet), and "                  \
               << "WIREFOX_REQUIRE_E2E=1 says this test must run";                               \
      GTEST_SKIP() << path << " is missing: install Debian's inetutils-telnet to run this test"; \
    }                                                                                            \
  } while (false)

// Every descriptor from 3 up, except `keep`, closes when the child executes its program: a door
// that kept the telnet client's terminal open (or the client the door's socket) would never see
// the other side hang up.
void CloseOnExecAbove2(int keep = -1) {
  for (int fd = 3; fd < 1024; ++fd)
    ::fcntl(fd, F_SETFD, fd == keep ? 0 : FD_CLOEXEC);
}

// A listening TCP socket on 127.0.0.1 with a port of the kernel's choosing.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int Port() const { return port_; }
  // The next connection (close-on-exec), waited for within the bounded patience; -1 when none came.
  int Accept() const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(milliseconds(kPatience).count())) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  // A client's connection to this listener.
  int Connect() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The exit code of `child` (128 + the signal when a signal ended it), waited for within
// `patience` while what `drain` is sent is read and thrown away; -1, and the child killed, when
// it did not end.
int ExitCode(pid_t child, Clock::duration patience = kPatience, int drain = -1) {
  int status = 0;
  const auto deadline = Clock::now() + patience;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0) return -1;
    if (Clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    pollfd p{drain, POLLIN, 0};
    if (::poll(&p, drain >= 0 ? 1 : 0, 10) == 1) {
      char buffer[4096];
      (void)::read(drain, buffer, sizeof buffer);
    }
  }
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the caller has been shown, read as it arrives from one descriptor: the telnet client's
// pseudo-terminal, or a raw socket whose telnet commands are taken out (`telnet`). Waits look
// for text after what the last wait found, so the same prompt shown twice is two waits.
//
// It plays the caller's terminal too: a request for the cursor position (ESC [ 6 n) is answered
// as a terminal that draws every byte as one character (code page 437) would, counting the bytes
// drawn since the first request. And it reads and throws away what the sysop's console (`drain`)
// is sent, so that the door never waits for a full terminal.
class CallerScreen {
 public:
  CallerScreen(int fd, bool telnet, int drain = -1) : fd_(fd), telnet_(telnet), drain_(drain) {}

  // Reads what arrives within `wait`; false once the other side has gone.
  bool Read(milliseconds wait) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {drain_, POLLIN, 0}};
    if (::poll(p, drain_ >= 0 ? 2 : 1, static_cast<int>(wait.count())) <= 0) return !ended_;
    char buffer[4096];
    if (drain_ >= 0 && (p[1].revents & POLLIN) != 0) (void)::read(drain_, buffer, sizeof buffer);
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return !ended_;
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    raw_.append(buffer, static_cast<std::size_t>(n));
    Decode(std::string_view(buffer, static_cast<std::size_t>(n)));
    AnswerCursorRequests();
    return true;
  }

  // Waits for `text`; true when it came, and the next wait looks after it.
  bool Await(std::string_view text, Clock::duration patience = kStep) {
    return AwaitAny({std::string(text)}, patience) == 0;
  }

  // Waits for the first of `texts` to appear; its index, or -1 when none came.
  int AwaitAny(const std::vector<std::string>& texts, Clock::duration patience = kStep) {
    const auto deadline = Clock::now() + patience;
    for (;;) {
      std::size_t first = std::string::npos;
      int which = -1;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t at = shown_.find(texts[i], from_);
        if (at < first) {
          first = at;
          which = static_cast<int>(i);
        }
      }
      if (which >= 0) {
        from_ = first + texts[static_cast<std::size_t>(which)].size();
        return which;
      }
      if (Clock::now() > deadline || !Read(milliseconds(20))) return -1;
    }
  }

  // Whether `text` is shown within `patience`, after what the last wait found; the next wait
  // still looks from there.
  bool Arrives(std::string_view text, Clock::duration patience) {
    const auto deadline = Clock::now() + patience;
    while (shown_.find(text, from_) == std::string::npos)
      if (Clock::now() > deadline || !Read(milliseconds(20))) return false;
    return true;
  }

  // Everything shown after what the last wait found, once nothing more has come for `quiet`; the
  // next wait looks after it.
  std::string Settled(milliseconds quiet = milliseconds(300)) {
    const auto deadline = Clock::now() + kPatience;
    std::size_t size = shown_.size();
    auto still = Clock::now();
    while (Clock::now() - still < quiet && Clock::now() < deadline && Read(milliseconds(10))) {
      if (shown_.size() != size) {
        size = shown_.size();
        still = Clock::now();
      }
    }
    std::string fresh = shown_.substr(from_);
    from_ = shown_.size();
    return fresh;
  }

  // What the door sends next: waits for it within a step's patience, then until it settles.
  std::string Reply() {
    const auto deadline = Clock::now() + kStep;
    while (shown_.size() == from_)
      if (Clock::now() > deadline || !Read(milliseconds(20))) break;
    return Settled();
  }

  void Type(std::string_view keys) const { Put(fd_, keys); }

  // Everything shown so far, and every byte that came, telnet commands included.
  const std::string& Shown() const { return shown_; }
  const std::string& Raw() const { return raw_; }
  // The telnet commands that came (IAC and the two bytes after it), in order.
  const std::vector<std::string>& Commands() const { return commands_; }

 private:
  void Decode(std::string_view bytes) {
    if (!telnet_) {
      shown_.append(bytes);
      return;
    }
    for (const char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      switch (state_) {
        case State::kData:
          if (b == 255)
            state_ = State::kCommand;
          else
            shown_.push_back(c);
          break;
        case State::kCommand:
          if (b == 255) {
            shown_.push_back(c);
            state_ = State::kData;
          } else if (b >= 251) {  // WILL, WONT, DO, DONT and an option
            command_ = b;
            state_ = State::kOption;
          } else if (b == 250) {  // SB ... IAC SE
            state_ = State::kSubnegotiation;
          } else {
            commands_.push_back({'\xff', c});
            state_ = State::kData;
          }
          break;
        case State::kOption:
          commands_.push_back({'\xff', static_cast<char>(command_), c});
          state_ = State::kData;
          break;
        case State::kSubnegotiation:
          if (b == 255) state_ = State::kSubnegotiationIac;
          break;
        case State::kSubnegotiationIac:
          state_ = b == 240 ? State::kData : State::kSubnegotiation;
          break;
      }
    }
  }

  void AnswerCursorRequests() {
    const std::string request = "\x1b[6n";
    for (;;) {
      const std::size_t at = shown_.find(request, answered_);
      if (at == std::string::npos) break;
      if (firstRequest_ == std::string::npos) firstRequest_ = at + request.size();
      // The bytes drawn since the first request, escape sequences left out.
      int column = 1;
      bool escape = false;
      for (std::size_t i = firstRequest_; i < at; ++i) {
        const char c = shown_[i];
        if (escape) {
          if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) escape = false;
        } else if (c == '\x1b') {
          escape = true;
        } else if (static_cast<unsigned char>(c) >= 32) {
          ++column;
        }
      }
      Type("\x1b[1;" + std::to_string(column) + "R");
      answered_ = at + request.size();
    }
  }

  enum class State { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationIac };

  int fd_;
  bool telnet_;
  int drain_;
  bool ended_ = false;
  std::string raw_;
  std::string shown_;
  std::vector<std::string> commands_;
  State state_ = State::kData;
  unsigned char command_ = 0;
  std::size_t from_ = 0;
  std::size_t answered_ = 0;
  std::size_t firstRequest_ = std::string::npos;
};

// The game's prompts, and what tells the five outcomes of a call apart.
const std::string kDisclaimerPrompt = "Press any key to Continue..........";
const std::string kWelcomePrompt = "Press [Enter] to continue.";
const std::string kStatsPrompt = "Press any key to continue......";
const std::string kQuestionPrompt = "Would you like to call these numbers now?  [Y/n]";
const std::string kFinalPrompt = "Press any key to continue.....";
const std::string kDialling = "Checking for open Modem Line";
const std::string kHuman = "Press any Key to let me know you are a human";
const std::string kFrontEndKey = "Press Any Key To Continue.....";
const std::string kFirstName = "Please Enter your First Name> ";
const std::string kLastName = "Please Enter your Last Name> ";

// ---------------------------------------------------------------------------------------------
// The telnet client as the caller

// A call: the telnet client in a pseudo-terminal of 80 x 25 connects to a listener on loopback,
// and the built door is started with the accepted connection as its standard input and output and
// `--telnet auto`, with a sysop's console on a pseudo-terminal of the test's (DOOR_CONSOLE).
class TelnetCall {
 public:
  explicit TelnetCall(const std::string& dir) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(console_.Master(), TIOCSWINSZ, &size);
    ::fcntl(console_.Master(), F_SETFD, FD_CLOEXEC);
    ::fcntl(console_.Slave(), F_SETFD, FD_CLOEXEC);

    const std::string port = std::to_string(listener_.Port());
    client_ = ::forkpty(&terminal_, nullptr, nullptr, &size);
    if (client_ == 0) {
      CloseOnExecAbove2();
      ::setenv("TERM", "vt100", 1);
      ::setenv("HOME", dir.c_str(), 1);  // no .telnetrc of the user's
      ::execl(kTelnetClient, kTelnetClient, "127.0.0.1", port.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (client_ < 0) return;
    ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    const int line = listener_.Accept();
    if (line < 0) return;

    door_ = ::fork();
    if (door_ == 0) {
      ::dup2(line, STDIN_FILENO);
      ::dup2(line, STDOUT_FILENO);
      const int errors = ::open((dir + "/errors.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (errors >= 0) ::dup2(errors, STDERR_FILENO);
      CloseOnExecAbove2();
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::unsetenv("DOOR_TELNET");
      ::setenv("DOOR_CONSOLE", console_.Path().c_str(), 1);
      ::setenv("DOOR_CONSOLE_TERM", "vt100", 1);
      ::execl(WIREFOX_PROGRAM, WIREFOX_PROGRAM, "--telnet", "auto", "node1.cfg",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(line);
    screen_ = std::make_unique<CallerScreen>(terminal_, false, console_.Master());
  }
  ~TelnetCall() {
    if (client_ > 0) HangUp();
    if (door_ > 0) DoorExitCode();
  }
  TelnetCall(const TelnetCall&) = delete;
  TelnetCall& operator=(const TelnetCall&) = delete;

  bool Started() const { return client_ > 0 && door_ > 0 && screen_ != nullptr; }
  CallerScreen& Screen() { return *screen_; }
  // A key on the sysop's keyboard.
  void SysopTypes(std::string_view keys) const { Put(console_.Master(), keys); }

  // The caller hangs up: the client's terminal goes, and the client with it.
  void HangUp() {
    ::close(terminal_);
    terminal_ = -1;
    ::kill(client_, SIGHUP);
    ExitCode(client_);
    client_ = -1;
  }
  // A door in the game's pauses notices a hang-up within six seconds, and shows the lost carrier
  // on the console for a second before it ends.
  int DoorExitCode() {
    const int code = ExitCode(door_, std::chrono::seconds(15), console_.Master());
    door_ = -1;
    return code;
  }

 private:
  Listener listener_;
  PseudoTerminal console_;
  int terminal_ = -1;
  pid_t client_ = -1;
  pid_t door_ = -1;
  std::unique_ptr<CallerScreen> screen_;
};

class TelnetCaller : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PROGRAM(kTelnetClient);
    test::WriteConfig(dir, "node1.cfg", "DOOR.SYS");
    test::WriteDoorSys(dir, "COM1:");
    // The bundled welcome screen with code page 437's byte 255 (a blank) in it, once alone and
    // once twice in a row: a telnet line sends it as IAC IAC.
    std::string picture = FileText(std::string(WIREFOX_EXAMPLES) + "/welcome.ans");
    const std::size_t name = picture.find("Kettlecrest  BBS");
    const std::size_t third = picture.find("\r\n\r\n ");
    ASSERT_NE(name, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    picture.replace(name, 16,
                    "Kettlecrest\xff\xff"
                    "BBS");
    picture.replace(third, 5, "\r\n\r\n\xff");
    welcome = picture;
    dir.Write("welcome.ans", welcome);
    for (const char* file : {"menu.ans", "goodbye.ans"})
      dir.Write(file, FileText(std::string(WIREFOX_EXAMPLES) + "/" + file));
  }

  std::string Errors() const { return FileText(dir.Path() + "/errors.txt"); }

  test::TempDir dir;
  std::string welcome;
};

// One caller plays into the game's BBS front end, with Debian's telnet client. The five outcomes
// of a call are drawn at random (seeded from the clock) and only one of them shows screen files and
// the questionnaire, so calls are made afresh until that one comes; each costs well under a second,
// because a key on the sysop's keyboard ends the game's pauses (as the sysop may), and the chance
// that 60 calls all miss it is 0.8^60, about one in 650,000.
//
// On the way: the client switches to character mode with the door's echo, so a key reaches the
// door before Return and the caller's terminal shows nothing of it but the door's echo, once;
// DEL edits an answer; byte 255 of a screen file reaches the caller's terminal once.
TEST_F(TelnetCaller, KeysOneAtATimeBackspaceAndByte255) {
  constexpr int kCalls = 60;
  // The calls that drew another outcome: hung up, their doors end meanwhile.
  std::vector<std::unique_ptr<TelnetCall>> missed;
  std::unique_ptr<TelnetCall> telnet;
  for (int call = 1; call <= kCalls && telnet == nullptr; ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    auto next = std::make_unique<TelnetCall>(dir.Path());
    ASSERT_TRUE(next->Started());
    CallerScreen& screen = next->Screen();
    ASSERT_TRUE(screen.Await(kDisclaimerPrompt)) << screen.Shown() << Errors();

    // One key, no Return: it reaches the door, which moves on to the welcome.
    screen.Type("x");
    ASSERT_TRUE(screen.Await(kWelcomePrompt)) << screen.Shown();
    // A key the door does not echo: the caller's terminal shows nothing of it.
    screen.Type("q");
    EXPECT_EQ(screen.Settled(), "") << "no local echo";
    screen.Type("\r");
    ASSERT_TRUE(screen.Await(kStatsPrompt)) << screen.Shown();
    screen.Type("x");
    ASSERT_TRUE(screen.Await(kQuestionPrompt)) << screen.Shown();
    screen.Type("Y");
    ASSERT_TRUE(screen.Await(kDialling)) << screen.Shown();
    next->SysopTypes("x");  // ends the dialling's pauses

    // The outcome: "Standby.." and the caller's speed is only the BBS front end's.
    const int outcome = screen.AwaitAny(
        {"Standby.. 38400 Baud", "BUSY SIGNAL", "NO CARRIER", "Standby..  300", "Standby..."},
        std::chrono::seconds(60));
    ASSERT_GE(outcome, 0) << screen.Shown();
    if (outcome == 0) {
      telnet = std::move(next);
    } else {
      next->HangUp();
      missed.push_back(std::move(next));
    }
  }
  ASSERT_NE(telnet, nullptr) << kCalls << " calls and none reached the BBS front end";
  CallerScreen& screen = telnet->Screen();

  // The sysop's key, when the dialling's pauses left it waiting, answers the front end's first
  // question; otherwise the caller does.
  ASSERT_TRUE(screen.Await(kHuman)) << screen.Shown();
  if (!screen.Arrives("\x1b[2J", milliseconds(1500))) screen.Type("x");
  // The screen file, byte for byte: each 255 shown once.
  ASSERT_TRUE(screen.Await(kFrontEndKey)) << screen.Shown();
  const std::string& shown = screen.Shown();
  EXPECT_NE(shown.find(welcome), std::string::npos) << "the welcome screen as the file has it";
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\xff'), 3);
  EXPECT_EQ(shown.find("\xff\xff\xff"), std::string::npos);

  screen.Type("x");
  ASSERT_TRUE(screen.Await(kFirstName)) << screen.Shown();
  const std::string field = screen.Reply();
  EXPECT_NE(field.find(std::string(30, ' ') + "\x1b[30D"), std::string::npos) << field;
  // Each key typed shows once, as the door echoes it, before Return.
  screen.Type("a");
  EXPECT_EQ(screen.Reply(), "a");
  screen.Type("b");
  EXPECT_EQ(screen.Reply(), "b");
  // DEL, what the Backspace key of a Linux terminal sends, erases a character each time.
  screen.Type("\x7f");
  EXPECT_EQ(screen.Reply(), "\b \b");
  screen.Type("\x7f");
  EXPECT_EQ(screen.Reply(), "\b \b");
  // An empty answer ends the questionnaire: the answer was edited, not just its echo.
  screen.Type("\r");
  EXPECT_EQ(screen.AwaitAny({kFrontEndKey, kLastName}), 0) << screen.Shown();
  telnet->HangUp();
  EXPECT_EQ(telnet->DoorExitCode(), 0) << Errors();
  for (const auto& call : missed)
    EXPECT_EQ(call->DoorExitCode(), 0) << "a door whose caller hung up" << Errors();
  EXPECT_EQ(Errors(), "") << "no door wrote anything on standard error";
}

// ---------------------------------------------------------------------------------------------
// DOOR32.SYS and a socket the BBS leaves open

// The descriptor the "BBS" leaves the door its caller's connection on.
constexpr int kHandle = 5;

// A door started as a BBS starts a socket door: the caller's connection on descriptor 5, named by
// line 2 of DOOR32.SYS (comm type 2, telnet), standard input from /dev/null and standard output a
// pipe the test watches.
class Door32Call : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteConfig(dir, "node1.cfg", "DOOR.SYS");  // --drop-file replaces item 8
    dir.Write("door32.sys", "2\n" + std::to_string(kHandle) +
                                "\n38400\nKettlecrest BBS\n7\nGrace Hopper\namazing\n30\n45\n1\n"
                                "1\n");
    caller = listener.Connect();
    const int line = listener.Accept();
    ASSERT_GE(caller, 0);
    ASSERT_GE(line, 0);
    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    door = ::fork();
    if (door == 0) {
      const int nothing = ::open("/dev/null", O_RDONLY);
      ::dup2(nothing, STDIN_FILENO);
      ::dup2(output[1], STDOUT_FILENO);
      const int errors =
          ::open((dir.Path() + "/errors.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (errors >= 0) ::dup2(errors, STDERR_FILENO);
      ::dup2(line, kHandle);
      CloseOnExecAbove2(kHandle);
      if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
      ::unsetenv("DOOR_TELNET");
      ::unsetenv("DOOR_CONSOLE");
      const std::string drop = dir.Path() + "/door32.sys";
      ::execl(WIREFOX_PROGRAM, WIREFOX_PROGRAM, "--drop-file", drop.c_str(), "node1.cfg",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(line);
    ::close(output[1]);
    standardOutput = output[0];
    screen = std::make_unique<CallerScreen>(caller, true);
  }
  void TearDown() override {
    if (caller >= 0) ::close(caller);
    if (standardOutput >= 0) ::close(standardOutput);
    if (door > 0) ExitCode(door);
  }

  // The door's exit code; nothing went to its standard output, nor to standard error.
  int Finish() {
    const int code = ExitCode(door);
    door = -1;
    EXPECT_EQ(Take(standardOutput, 1), "") << "standard output is not the caller's line";
    EXPECT_EQ(Errors(), "");
    return code;
  }

  // The client asks for what Debian's telnet client agrees to: the door's echo and suppressed
  // go-ahead, and binary both ways.
  void AskForTheOptions() const {
    Put(caller, std::string_view("\xff\xfd\x01\xff\xfd\x03\xff\xfd\x00\xff\xfb\x00", 12));
  }

  std::string Errors() const { return FileText(dir.Path() + "/errors.txt"); }

  test::TempDir dir;
  Listener listener;
  int caller = -1;
  int standardOutput = -1;
  pid_t door = -1;
  std::unique_ptr<CallerScreen> screen;
};

// The caller plays to the door's last screen and leaves with a key: everything went over the
// socket, and the door ends with exit code 0. The connection is one the BBS has negotiated, so the
// door offers nothing; the caller here speaks telnet all the same, and is answered from its
// first command on.
TEST_F(Door32Call, TheCallerPlaysOnTheInheritedSocketAndLeaves) {
  ASSERT_TRUE(screen->Await(kDisclaimerPrompt)) << screen->Shown() << Errors();
  EXPECT_TRUE(screen->Commands().empty()) << "the door made no offer";
  AskForTheOptions();
  Put(caller, "x");
  ASSERT_TRUE(screen->Await(kWelcomePrompt)) << screen->Shown();
  const std::vector<std::string> answers = {
      {"\xff\xfb\x01"}, {"\xff\xfb\x03"}, {"\xff\xfb\x00", 3}, {"\xff\xfd\x00", 3}};
  for (const std::string& answer : answers)
    EXPECT_NE(std::find(screen->Commands().begin(), screen->Commands().end(), answer),
              screen->Commands().end())
        << "IAC " << static_cast<int>(static_cast<unsigned char>(answer[1])) << " "
        << static_cast<int>(answer[2]);
  // Return as a telnet client sends it outside binary mode, CR NUL: one key, Return.
  Put(caller, std::string("\r\0", 2));
  ASSERT_TRUE(screen->Await(kStatsPrompt)) << screen->Shown();
  EXPECT_EQ(screen->Reply(), "\r\n") << "the NUL was no key: the door waits at the statistics";
  Put(caller, "x");
  ASSERT_TRUE(screen->Await(kQuestionPrompt)) << screen->Shown();
  Put(caller, "n");
  ASSERT_TRUE(screen->Await("The preceding program was a test of your intelligence"))
      << screen->Shown();
  ASSERT_TRUE(screen->Await(kFinalPrompt)) << screen->Shown();
  Put(caller, "x");
  EXPECT_EQ(Finish(), 0) << Errors();
}

// The caller hangs up in the middle: the door notices on the socket and ends with exit code 0.
TEST_F(Door32Call, TheDoorLeavesWhenTheCallerHangsUp) {
  ASSERT_TRUE(screen->Await(kDisclaimerPrompt)) << screen->Shown() << Errors();
  ::close(caller);
  caller = -1;
  EXPECT_EQ(Finish(), 0) << Errors();
}

}  // namespace
}  // namespace wirefox
