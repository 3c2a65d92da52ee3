// wirefox-preview, the built program, given what is not a screen file: a directory, a FIFO with
// no writer, a device that never ends. Each is refused at once with a message and exit code 1; a
// screen file larger than one read is still shown whole.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace wirefox {
namespace {

struct Outcome {
  int code = -1;  // the exit code; -1 when it had to be stopped
  std::string errors;
};

// Runs the preview on `file` (headless: standard input /dev/null, standard output thrown away),
// within a bounded patience; a preview still running then is stopped and reported as code -1.
Outcome RunPreview(const test::TempDir& dir, const std::string& file,
                   const std::string& save = "") {
  const std::string errorsPath = dir.Path() + "/preview-errors.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::string program = WIREFOX_PREVIEW;
  std::string saveOption = "--save";
  std::string saveFile = save;
  std::string fileArgument = file;
  char* withSave[] = {program.data(), saveOption.data(), saveFile.data(), fileArgument.data(),
                      nullptr};
  char* withoutSave[] = {program.data(), fileArgument.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr,
                                  save.empty() ? withoutSave : withSave, environ);
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return outcome;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) {
      outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream errors(errorsPath, std::ios::binary);
  outcome.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
  return outcome;
}

TEST(PreviewRefuses, WhatIsNotARegularFilePromptlyWithAMessage) {
  test::TempDir dir;
  const std::string directory = dir.MakeDir("screens");
  const std::string fifo = dir.Path() + "/screen.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string file;
    std::string kind;
  } cases[] = {
      {directory, "a directory"},
      {fifo, "a FIFO"},  // nobody writes to it: opening it must not wait for a writer
      {"/dev/zero", "a character device"},  // never ends: reading it whole would never end
  };
  for (const auto& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const Outcome outcome = RunPreview(dir, c.file);
    EXPECT_EQ(outcome.code, 1) << c.file;
    EXPECT_EQ(outcome.errors,
              "wirefox-preview: " + c.file + ": not a regular file (" + c.kind + ")\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.file;
  }
}

// The file is read a block at a time: a screen larger than a block, with an escape sequence across
// the boundary of two blocks, shows as it does when read whole.
TEST(PreviewRefuses, NothingThatIsAScreenFileHoweverLarge) {
  test::TempDir dir;
  std::string screen = "\x1b[2J";
  for (int k = 0; k < 1021; ++k)
    screen += "\x1b[0m";
  screen += "\x1b[m\x1b[m";                  // 4094 bytes so far
  screen += "\x1b[3;5H\x1b[1;33mHello\xfe";  // the first sequence begins two bytes before 4096
  while (screen.size() < 20000)
    screen += "\x1b[0m";  // draws nothing
  const std::string in = dir.Write("large.ans", screen);
  const std::string out = dir.Path() + "/saved.ans";
  const Outcome outcome = RunPreview(dir, in, out);
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.errors, "");
  std::ifstream saved(out, std::ios::binary);
  const std::string picture{std::istreambuf_iterator<char>(saved),
                            std::istreambuf_iterator<char>()};
  const std::string start = "\x1b[0m\r\n\r\n    \x1b[0;1;33;40mHello\xfe";
  EXPECT_EQ(picture.substr(0, start.size()), start);
}

}  // namespace
}  // namespace wirefox
