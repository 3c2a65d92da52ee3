// The built door itself, started as a BBS starts it: the caller on a socket as standard input and
// output (a door started by inetd or socat), a DOOR.SYS naming COM1.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "tests/support/door_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_io.h"

namespace wirefox {
namespace {

// Starts the built door in `dir` with the caller's end of a socket pair returned in `caller`.
pid_t StartDoor(const std::string& dir, int& caller) {
  return ForkDoorOnSocket(caller, [&dir] {
    if (::chdir(dir.c_str()) != 0) return 126;
    ::unsetenv("DOOR_CONSOLE");
    ::execl(WIREFOX_PROGRAM, WIREFOX_PROGRAM, "node1.cfg", static_cast<char*>(nullptr));
    return 127;
  });
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteConfig(dir, "node1.cfg", "DOOR.SYS");
    test::WriteDoorSys(dir, "COM1:");
  }
  int Finish(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  test::TempDir dir;
};

// What the caller has been sent up to and including `marker`, read within the bounded patience;
// everything read when the marker never came.
std::string TakeThrough(int fd, const std::string& marker) {
  std::string got;
  while (got.find(marker) == std::string::npos) {
    const std::string more = Take(fd, 1);
    if (more.empty()) break;
    got += more;
  }
  return got;
}

TEST_F(Program, OnASocketTheDoorLeavesWithExitCode0WhenTheCallerHangsUp) {
  int caller = -1;
  const pid_t door = StartDoor(dir.Path(), caller);
  ASSERT_GT(door, 0);
  // The question for the caller's character set (a socket never answers it, and the door goes
  // on in CP437 after a second), then set-up's clear and the game's clear.
  const std::string opening = "\r\x1b[6n\r\x1b[K\x1b[0m\x1b[2J\x1b[H\x1b[0m\x1b[2J\x1b[H";
  EXPECT_EQ(Take(caller, opening.size()), opening) << "the caller gets the door's bytes only";
  const std::string prompt = "Press any key to Continue..........\r\n";
  const std::string disclaimer = TakeThrough(caller, prompt);
  ASSERT_NE(disclaimer.find(prompt), std::string::npos) << disclaimer;
  ::shutdown(caller, SHUT_WR);  // the caller hangs up
  EXPECT_EQ(Finish(door), 0);
  EXPECT_EQ(Take(caller, 1000), "\x1b[0m") << "nothing more than the colour reset of leaving";
  ::close(caller);
}

// A key from the caller moves the game on: the welcome screen follows the disclaimer.
TEST_F(Program, TheCallerPlaysTheGame) {
  int caller = -1;
  const pid_t door = StartDoor(dir.Path(), caller);
  ASSERT_GT(door, 0);
  ASSERT_NE(TakeThrough(caller, "Press any key to Continue..........").find("Continue"),
            std::string::npos);
  Put(caller, "x");
  const std::string welcome = TakeThrough(caller, "Press [Enter] to continue.");
  EXPECT_NE(welcome.find("Welcome to The Wirefox Version  1.4"), std::string::npos) << welcome;
  ::shutdown(caller, SHUT_WR);
  EXPECT_EQ(Finish(door), 0);
  ::close(caller);
}

// SIGTERM in the middle of the game's pauses (the progress row of a call): the door notices it at
// the next run of the Esc watcher, within six seconds, and leaves the normal way.
TEST_F(Program, SigtermDuringAPauseEndsTheDoorWithinSixSeconds) {
  int caller = -1;
  const pid_t door = StartDoor(dir.Path(), caller);
  ASSERT_GT(door, 0);
  const std::pair<const char*, const char*> answers[] = {
      {"Press any key to Continue..........", "x"},
      {"Press [Enter] to continue.", "\r"},
      {"Press any key to continue......", "x"},
      {"Would you like to call these numbers now?  [Y/n]", "Y"},
  };
  for (const auto& [prompt, key] : answers) {
    ASSERT_NE(TakeThrough(caller, prompt).find(prompt), std::string::npos) << prompt;
    Put(caller, key);
  }
  ASSERT_NE(TakeThrough(caller, "Checking for open Modem Line").find("Modem Line"),
            std::string::npos);
  const auto asked = std::chrono::steady_clock::now();
  ::kill(door, SIGTERM);
  EXPECT_EQ(Finish(door), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(8))
      << "six seconds and a margin";
  ::close(caller);
}

// wirefox-preview without a terminal runs headless and ends at once; --save writes what the
// console would show.
TEST(Preview, SavesTheScreenAFileMakes) {
  test::TempDir dir;
  const std::string in = dir.Write("hello.ans", "\x1b[2J\x1b[3;5H\x1b[1;33mHello\xfe");
  const std::string out = dir.Path() + "/saved.ans";
  const std::string command = std::string(WIREFOX_PREVIEW) + " --save " + out + " " + in +
                              " </dev/null >/dev/null 2>" + dir.Path() + "/errors.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream saved(out, std::ios::binary);
  const std::string picture{std::istreambuf_iterator<char>(saved),
                            std::istreambuf_iterator<char>()};
  const std::string start = "\x1b[0m\r\n\r\n    \x1b[0;1;33;40mHello\xfe";
  EXPECT_EQ(picture.substr(0, start.size()), start);

  const std::string missing =
      std::string(WIREFOX_PREVIEW) + " " + dir.Path() + "/none.ans 2>" + dir.Path() + "/errors.txt";
  EXPECT_EQ(WEXITSTATUS(std::system(missing.c_str())), 1);
  std::ifstream errors(dir.Path() + "/errors.txt");
  std::string line;
  std::getline(errors, line);
  EXPECT_EQ(line, "wirefox-preview: " + dir.Path() + "/none.ans: cannot be read");
}

}  // namespace
}  // namespace wirefox
