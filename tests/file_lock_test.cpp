// A file locked by one node at a time: opening, creating, contention in one process and between
// processes, and the bounded wait in virtual time.
#include "wirefox/pc/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sim_fixture.h"
#include "wirefox/pc/dos_files.h"

namespace wirefox {
namespace {

using pc::LockedFile;
using pc::LockResult;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

using FileLock = test::SimTest;

TEST_F(FileLock, OpensCaseBlindAndCreatesAMissingFileOnlyWhenAsked) {
  const std::string existing = dir.Write("data/Wall.Txt", "first\n");
  LockedFile file;
  ASSERT_EQ(file.TryOpen("DATA\\WALL.TXT", false), LockResult::kLocked) << file.Error();
  EXPECT_EQ(file.Path(), existing);
  EXPECT_TRUE(file.Append("second\n"));
  file.Close();
  EXPECT_EQ(ReadFile(existing), "first\nsecond\n");

  EXPECT_EQ(file.TryOpen("SCORES.DAT", false), LockResult::kFailed);
  EXPECT_EQ(file.Error(), "SCORES.DAT: no such file");
  EXPECT_EQ(FEXIST("SCORES.DAT"), 0);
  ASSERT_EQ(file.TryOpen("SCORES.DAT", true), LockResult::kLocked) << file.Error();
  EXPECT_EQ(file.Path(), dir.Path() + "/SCORES.DAT");
  EXPECT_TRUE(file.Append(""));
  file.Close();
  EXPECT_EQ(FEXIST("SCORES.DAT"), 1);
  EXPECT_FALSE(file.Append("x")) << "a closed file takes nothing";
}

TEST_F(FileLock, AFileThatCannotBeOpenedIsNamedWithTheReason) {
  dir.MakeDir("WALL.TXT");  // a directory where the file should be
  LockedFile file;
  EXPECT_EQ(file.TryOpen("WALL.TXT", true), LockResult::kFailed);
  EXPECT_EQ(file.Error(), dir.Path() + "/WALL.TXT: Is a directory");
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.TryOpen("C:\\WALL.TXT", true), LockResult::kFailed) << "a drive means nothing";
}

TEST_F(FileLock, ASecondHolderWaitsUntilTheFirstClosesEvenWhileTheFileIsReadMeanwhile) {
  dir.Write("WALL.TXT", "a line\n");
  LockedFile first, second;
  ASSERT_EQ(first.TryOpen("WALL.TXT", false), LockResult::kLocked);
  EXPECT_EQ(second.TryOpen("WALL.TXT", false), LockResult::kBusy);
  EXPECT_FALSE(second.IsOpen());
  {
    // Reading through another descriptor and closing it must not drop the lock, as a lock that
    // belongs to the process (fcntl's) would.
    pc::InputFile reader;
    ASSERT_TRUE(reader.Open("WALL.TXT"));
    std::string line;
    EXPECT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "a line");
  }
  EXPECT_EQ(second.TryOpen("WALL.TXT", false), LockResult::kBusy);
  first.Close();
  EXPECT_EQ(second.TryOpen("WALL.TXT", false), LockResult::kLocked);
}

TEST_F(FileLock, TheWaitRunsInTheDoorsOwnPassesAndEndsWhenTheLockIsFreed) {
  dir.Write("WALL.TXT", "");
  auto holder = std::make_shared<LockedFile>();
  ASSERT_EQ(holder->TryOpen("WALL.TXT", false), LockResult::kLocked);
  sim.At(40, [holder](pc::SimPlatform&) { holder->Close(); });
  int passes = 0;
  LockedFile file;
  EXPECT_EQ(file.Open("WALL.TXT", false, 100,
                      [&] {
                        ++passes;
                        pc::Current().Wait();
                      }),
            LockResult::kLocked);
  EXPECT_EQ(sim.Elapsed(), 40u);
  EXPECT_EQ(passes, 40);
}

TEST_F(FileLock, PatienceIsBoundedInTicksAndTheDefaultWaitIsThePlatformsWait) {
  dir.Write("WALL.TXT", "");
  LockedFile holder, file;
  ASSERT_EQ(holder.TryOpen("WALL.TXT", false), LockResult::kLocked);
  EXPECT_EQ(file.Open("WALL.TXT", false, 91), LockResult::kBusy);
  EXPECT_EQ(sim.Elapsed(), 91u);
  EXPECT_EQ(sim.Waits(), 91u);
  EXPECT_EQ(file.Error(), dir.Path() + "/WALL.TXT: still in use by another node");
  EXPECT_FALSE(file.IsOpen());
  // A free file is taken at once, without a wait.
  holder.Close();
  EXPECT_EQ(file.Open("WALL.TXT", false, 91), LockResult::kLocked);
  EXPECT_EQ(sim.Waits(), 91u);
}

// Several processes count lines into one file: each, under the lock, reads how many lines there
// are and appends the next number after a pause. Without the lock two of them read the same count
// and a number comes twice; with it the file holds 0, 1, 2 ... in order. Real processes and real
// time, so the wait between tries sleeps a millisecond, and the run has a bounded patience.
TEST_F(FileLock, ProcessesContendingForTheFileNeverLoseOrInterleaveLines) {
  constexpr int kProcesses = 4, kLinesEach = 25;
  const std::string path = dir.Write("COUNT.TXT", "");
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      for (int i = 0; i < kLinesEach && status == 0; ++i) {
        LockedFile file;
        const LockResult result = file.Open(path, false, 20 * 18 * 60, [] {
          ::usleep(1000);
          pc::Current().Wait();
        });
        if (result != LockResult::kLocked) {
          status = 1;
          break;
        }
        int lines = 0;
        pc::InputFile reader;
        std::string line;
        if (reader.Open(path))
          while (reader.ReadLine(line))
            ++lines;
        reader.Close();
        ::usleep(300);
        if (!file.Append(std::to_string(lines) + "\n")) status = 2;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (pid_t pid : children) {
    int status = -1;
    while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (std::chrono::steady_clock::now() >= deadline) {
      for (pid_t other : children)
        ::kill(other, SIGKILL);
      FAIL() << "the processes did not finish within a minute";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  std::string expected;
  for (int n = 0; n < kProcesses * kLinesEach; ++n)
    expected += std::to_string(n) + "\n";
  EXPECT_EQ(ReadFile(path), expected);
}

}  // namespace
}  // namespace wirefox
