// Files that misbehave: a FIFO where the log or a data file should be, a disk that fills up in the
// middle of a line, descriptors used up, and names and values full of control bytes. The door
// must never wait on a file, never leave part of a line behind, and say what happened in words
// that cannot act on the sysop's terminal.
//
// What could hang (a FIFO) or end the process runs in a forked child with an alarm as its bounded
// patience; limits (file size, descriptors) are lowered there only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/door_files.h"
#include "tests/support/sim_fixture.h"
#include "wirefox/door/door_log.h"
#include "wirefox/main/program.h"
#include "wirefox/main/startup.h"
#include "wirefox/pc/dos_files.h"
#include "wirefox/pc/file_lock.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs `child` in a forked process that an alarm ends after `seconds`; what it returned, or why
// it did not return.
std::string InChild(const std::function<std::string()>& child, unsigned seconds = 10) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(seconds);
    std::string text;
    try {
      text = child();
    } catch (const std::exception& e) {
      text = std::string("child threw: ") + e.what();
    } catch (...) {
      text = "child threw";
    }
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fds[1], text.data() + at, text.size() - at);
      if (n <= 0) _exit(3);
      at += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) {
    return "child ended by signal " + std::to_string(WTERMSIG(status)) +
           (WTERMSIG(status) == SIGALRM ? " (it hung)" : "");
  }
  return text;
}

// Whether `text` holds a byte that could act on a terminal: a control byte other than the line
// feed, or one above ASCII.
bool HasRawControlBytes(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte >= 0x7F) return true;
  }
  return false;
}

using UnrulyFiles = test::SimTest;

// --- A FIFO in a file's place -------------------------------------------------------------------

TEST_F(UnrulyFiles, AFifoNamedAsTheLogIsRefusedAndTheDoorGoesOnWithoutWaitingForIt) {
  test::WriteConfig(dir, "wirefox.cfg", "LOCAL");
  const std::string fifo = dir.Path() + "/wirefox.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No reader (open would wait for one), then a reader that never reads (writes would wait once
  // the pipe is full).
  for (const bool reader : {false, true}) {
    const std::string result = InChild([&] {
      const int readEnd = reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      sim.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
      std::string out;
      const int code = RunProgramWithArguments({"--log", "wirefox.log", "wirefox.cfg"}, out);
      if (readEnd >= 0) ::close(readEnd);
      return std::to_string(code) + " " + sim.Errors();
    });
    EXPECT_EQ(result,
              "0 wirefox: cannot open the log wirefox.log: not a regular file (a FIFO); going on "
              "without it\n")
        << (reader ? "with" : "without") << " a reader";
  }
}

TEST_F(UnrulyFiles, ACharacterDeviceServesAsALog) {
  std::string error;
  EXPECT_TRUE(OpenDoorLog("/dev/null", error)) << error;
  LogEvent("into the void");
  CloseDoorLog();
}

TEST_F(UnrulyFiles, AFifoNamedAsADataFileIsRefusedByNameWithoutWaiting) {
  const std::string fifo = dir.Path() + "/WALL.TXT";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string result = InChild([&] {
    std::string seen;
    pc::LockedFile locked;
    const pc::LockResult lockResult = locked.TryOpen("WALL.TXT", true);
    seen += "locked file: " + std::to_string(static_cast<int>(lockResult)) + " " + locked.Error() +
            "\n";
    if (lockResult == pc::LockResult::kLocked) {
      // What the old door did next: a pipe nobody reads fills up and the write waits.
      const std::string line(100000, 'x');
      locked.Append(line);
    }
    pc::InputFile input;
    seen += std::string("input file: ") + (input.Open("wall.txt") ? "opened" : "refused") + " " +
            input.Error() + "\n";
    return seen;
  });
  EXPECT_EQ(result, "locked file: 2 " + fifo + ": not a regular file\ninput file: refused " + fifo +
                        " is not a regular file\n");
}

TEST_F(UnrulyFiles, AFifoNamedAsTheConfigurationOrTheDropFileIsToldAsSuch) {
  ASSERT_EQ(::mkfifo((dir.Path() + "/WIREFOX.CFG").c_str(), 0600), 0);
  test::WriteConfig(dir, "node1.cfg", "DOOR.SYS");
  ASSERT_EQ(::mkfifo((dir.Path() + "/DOOR.SYS").c_str(), 0600), 0);
  struct Case {
    std::string config;
    std::string said;
  } cases[] = {
      {"wirefox.cfg",
       "wirefox: wirefox.cfg: " + dir.Path() + "/WIREFOX.CFG is not a regular file\n"},
      {"node1.cfg", "wirefox: DOOR.SYS: " + dir.Path() + "/DOOR.SYS is not a regular file\n"},
  };
  for (const Case& c : cases) {
    const std::string result = InChild([&] {
      int code = -1;
      try {
        StartUp(c.config);
      } catch (const pc::ProgramExit& exit) {
        code = exit.code;
      }
      return std::to_string(code) + " " + sim.Errors();
    });
    EXPECT_EQ(result, "1 " + c.said) << c.config;
  }
}

// --- A disk that fills up in the middle of a line -----------------------------------------------

// In a child whose files may grow to `limit` bytes (SIGXFSZ ignored, so that a write past the
// limit fails with EFBIG, as one on a full disk fails with ENOSPC): `append` writes a line longer
// than what is left, then a short one that fits. Returns the file's bytes and what was said.
std::string FillUp(rlim_t limit, const std::function<std::string(const std::string&)>& append) {
  return InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return std::string("no limit");
    std::string said = append(std::string(80, 'L') + "\n");
    said += "|" + append("ok\n");
    return said;
  });
}

TEST_F(UnrulyFiles, ALineThatDoesNotFitLeavesNothingOfItselfAndTheNextLineStartsClean) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> append;
  };
  const std::string wall = dir.Path() + "/WALL.TXT";
  const std::string log = dir.Path() + "/wirefox.log";
  const Case cases[] = {
      {"the log",
       [&](const std::string& line) {
         std::string error;
         if (!DoorLog.file.IsOpen() && !OpenDoorLog("wirefox.log", error)) return error;
         const std::size_t before = sim.Errors().size();
         LogEvent(line.substr(0, line.size() - 1));
         return sim.Errors().substr(before);
       }},
      {"a locked file",
       [&](const std::string& line) {
         pc::LockedFile file;
         if (file.TryOpen("WALL.TXT", true) != pc::LockResult::kLocked) return file.Error();
         return file.Append(line) ? std::string("appended") : "refused: " + file.Error();
       }},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(c.what) == "the log" ? log : wall;
    // The log's lines carry a stamp of 28 bytes ("2026-12-12 00:00:00 node -: ").
    const std::string start = "first line\n";
    dir.Write(path.substr(dir.Path().size() + 1), start);
    const std::string said = FillUp(60, c.append);
    const std::string bytes = ReadFile(path);
    SCOPED_TRACE(std::string(c.what) + ": " + said);
    ASSERT_EQ(bytes.substr(0, start.size()), start);
    // Whole lines only: the long one is not there at all, the short one right after the first.
    EXPECT_EQ(bytes.find('L'), std::string::npos) << bytes;
    const std::string rest = bytes.substr(start.size());
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << bytes;
    EXPECT_TRUE(rest.size() >= 3 && rest.substr(rest.size() - 3) == "ok\n")
        << "the short line follows the first whole: " << bytes;
    EXPECT_NE(said.find("File too large"), std::string::npos)
        << "the system's reason is given: " << said;
  }
}

// --- Descriptors used up
// --------------------------------------------------------------------------

TEST_F(UnrulyFiles, WithNoDescriptorLeftAFileThatIsThereIsNeverCalledMissing) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime opens a pipe of its own to check an object's type before a virtual
  // call; with no descriptor left it reports a fault that is not there. The plain build runs this.
  GTEST_SKIP() << "needs descriptors the sanitizers' runtime would take";
#endif
  // The configuration is named in capitals, its file is not: finding it reads the folder.
  test::WriteConfig(dir, "wirefox.cfg", "DOOR.SYS");
  test::WriteDoorSys(dir, "COM1:");
  dir.Write("welcome.ans", "hello\r\n");
  const std::string result = InChild([&] {
    // Every descriptor but the few that are open now taken.
    const rlimit few{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return std::string("no limit");
    while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
    }
    std::string said;
    pc::InputFile screen;
    said += std::string(screen.Open("WELCOME.ANS") ? "opened" : screen.Error()) + "\n";
    int code = -1;
    try {
      StartUp("WIREFOX.CFG");
    } catch (const pc::ProgramExit& exit) {
      code = exit.code;
    }
    return said + std::to_string(code) + " " + sim.Errors();
  });
  const std::string reason = std::strerror(EMFILE);
  EXPECT_EQ(result, "cannot read the folder " + dir.Path() + ": " + reason +
                        "\n1 wirefox: WIREFOX.CFG: cannot read the folder " + dir.Path() + ": " +
                        reason + "\n");
  EXPECT_EQ(result.find("not found"), std::string::npos) << result;
}

// --- Control bytes in what the sysop is told
// ------------------------------------------------------

TEST_F(UnrulyFiles, ValuesFromOutsideAreQuotedPrintableInEveryMessage) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string telnetSetting;  // DOOR_TELNET, "" for none
    std::string mustSay;        // the value, as the message shows it
  };
  test::WriteConfig(dir, "wirefox.cfg", "LOCAL");
  const Case cases[] = {
      {"an unknown option", {"--\x1b[2J", "wirefox.cfg"}, "", "'--\\x1B[2J'"},
      {"an unknown short option", {"-\x07", "wirefox.cfg"}, "", "'-\\x07'"},
      {"an option's value",
       {"--emulation", "ansi\x1b]0;owned\x07", "wirefox.cfg"},
       "",
       "'ansi\\x1B]0;owned\\x07'"},
      {"a joined short value",
       {"-tno\x9b"
        "2J",
        "wirefox.cfg"},
       "",
       "'no\\x9B2J'"},
      {"the log's path",
       {"--log", "no/such/\x1b[31mred.log", "--local"},
       "",
       "no/such/\\x1B[31mred.log"},
      {"DOOR_TELNET", {"wirefox.cfg"}, "on\x1b[2J", "DOOR_TELNET=on\\x1B[2J"},
      {"the configuration's name", {"cfg\x1b[2J"}, "", "cfg\\x1B[2J"},
      {"a line end in a value",
       {"--charset", "utf8\nwirefox: all is well", "wirefox.cfg"},
       "",
       "'utf8\\x0Awirefox: all is well'"},
  };
  for (const Case& c : cases) {
    const std::string result = InChild([&] {
      sim.SetEnvironment("DOOR_CONSOLE", "/dev/tty9");
      if (!c.telnetSetting.empty()) sim.SetEnvironment("DOOR_TELNET", c.telnetSetting);
      sim.After(20, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanX)); });
      std::string out;
      RunProgramWithArguments(c.arguments, out);
      return sim.Errors() + "\x01" + sim.TerminalWrites();
    });
    const std::size_t split = result.find('\x01');
    ASSERT_NE(split, std::string::npos) << c.what << ": " << result;
    const std::string errors = result.substr(0, split);
    const std::string terminal = result.substr(split + 1);
    EXPECT_NE(errors.find(c.mustSay), std::string::npos) << c.what << ": " << errors;
    EXPECT_FALSE(HasRawControlBytes(errors)) << c.what << ": " << errors;
    EXPECT_FALSE(HasRawControlBytes(terminal)) << c.what << ": " << terminal;
  }
}

}  // namespace
}  // namespace wirefox
