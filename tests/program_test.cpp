// The built door itself, started as a BBS starts it: the caller on a socket as standard input and
// output (a door started by inetd or socat), a DOOR.SYS naming COM1.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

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

TEST_F(Program, OnASocketTheDoorLeavesWithExitCode0WhenTheCallerHangsUp) {
  int caller = -1;
  const pid_t door = StartDoor(dir.Path(), caller);
  ASSERT_GT(door, 0);
  const std::string opening = "\x1b[0m\x1b[2JWirefox: press any key to return to the BBS.\r\n";
  EXPECT_EQ(Take(caller, opening.size()), opening) << "the caller gets the door's bytes only";
  ::shutdown(caller, SHUT_WR);  // the caller hangs up
  EXPECT_EQ(Finish(door), 0);
  EXPECT_EQ(Take(caller, 1000), "\x1b[0m") << "nothing more than the colour reset of leaving";
  ::close(caller);
}

TEST_F(Program, AKeyFromTheCallerEndsTheCallWithTheColourReset) {
  int caller = -1;
  const pid_t door = StartDoor(dir.Path(), caller);
  ASSERT_GT(door, 0);
  const std::string opening = "\x1b[0m\x1b[2JWirefox: press any key to return to the BBS.\r\n";
  ASSERT_EQ(Take(caller, opening.size()), opening);
  Put(caller, "x");
  EXPECT_EQ(Finish(door), 0);
  EXPECT_EQ(Take(caller, 4), "\x1b[0m");
  ::close(caller);
}

}  // namespace
}  // namespace wirefox
