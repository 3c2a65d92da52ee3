// Fault injection in virtual time: one whole scripted game, played again and again with a fault
// put at its k-th event (a send to the caller, or a poll of the keyboard or the line), for every k
// from the first event to the last. Whatever the fault and wherever it falls, the door must end
// the orderly way: exit code 0, the line closed, the sysop's console given back, no file written,
// and soon after the fault.
//
// The same game is played against each other peer the door talks to: the sysop's console whose
// terminal stalls or stops taking output (ConsoleFaults), and the files, where the disk fills,
// descriptors run out or reads fail at the k-th file operation (FileFaultShards).
//
// Every game runs in a child process of its own, forked from a test process that never played
// one, so each starts from fresh shared records exactly as a test case does. The child reports
// what it saw through a pipe; the parent checks it and the working directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "tests/support/game_fixture.h"
#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/pc/console_output.h"
#include "wirefox/pc/sim_platform.h"

namespace wirefox {
namespace {

// What is done to the door at the k-th event.
enum class Fault {
  kCarrierDrops,  // the caller hangs up: no carrier from then on
  kTimeRunsOut,   // the call's time is used up from then on
  kLineRefuses,   // the line takes no more output (a caller who stops reading)
};

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kCarrierDrops:
      return "CarrierDrops";
    case Fault::kTimeRunsOut:
      return "TimeRunsOut";
    case Fault::kLineRefuses:
      return "LineRefuses";
  }
  return "?";
}

// 18.2 ticks a second. A fault must end the door within 60 seconds (the longest a door goes on
// with a line that takes nothing before it counts the caller as gone) and a little slack: 70
// seconds.
constexpr std::uint64_t kBoundTicks = 70 * 182 / 10;

const std::string kConsole = "/dev/tty2";

const std::string kMenuPrompt = " Use Arrow Keys or SPACE bar and press Return/Enter: ";

// The screens of the game, each known by the first text it sends. A fault's screen is the last of
// these sent before it.
const std::vector<std::pair<std::string, std::string>> kScreens = {
    {"disclaimer", "Opening Rem screen"},
    {"welcome", test::kWelcomePrompt},
    {"statistics", test::kStatsPrompt},
    {"notice", test::kQuestionPrompt},
    {"dialling", "Stand by, dialing number"},
    {"drop message", "You have dropped carrier from this call!"},
    {"menu", kMenuPrompt},
    {"uucp system", "System Link Federal Bureau"},
    {"busy signal", "* BUSY SIGNAL *"},
    {"no carrier", "* NO CARRIER SIGNAL *"},
    {"news uplink", "Welcome to the World News Net"},
    {"bbs front end", "Front End Mailer"},
    {"welcome back", "Welcome back to the Wirefox!"},
    {"all modems", "That's all the modems The Wirefox discovered last night!"},
    {"final", "The preceding program was a test"},
};

// Every regular file below `directory` with its size and modification time.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Snapshot(
    const std::string& directory) {
  std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    files[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0,
                                    entry.last_write_time()};
  }
  return files;
}

// Runs `child` in a forked process and returns what it wrote, with its exit status. The child
// leaves with _exit, so nothing of the test (the scratch directory above all) is torn down twice.
struct ChildOutput {
  std::string text;
  int status = -1;
};
ChildOutput InChild(const std::function<std::string()>& child) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    close(fds[0]);
    std::string text;
    try {
      text = child();
    } catch (...) {
      text = "child threw\n";
    }
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = write(fds[1], text.data() + at, text.size() - at);
      if (n <= 0) _exit(3);
      at += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  ChildOutput out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  waitpid(pid, &out.status, 0);
  return out;
}

// What one game showed.
struct Outcome {
  int exitCode = -1;
  int lineCloses = 0;
  bool lineOpen = true;
  bool consoleOpenAtFault = false;  // the sysop's console was shown when the fault came
  bool consoleOpenAtEnd = true;
  bool consoleShown = false;  // the console was on its terminal when the game asked its question
  std::uint64_t events = 0;   // events of the whole run
  bool faultReached = false;
  std::uint64_t faultAt = 0;  // the tick of the fault
  std::uint64_t endedAt = 0;  // the tick the door ended at
  bool expiredSent = false;   // the caller was told the time is used up
  std::string errors;         // what went to standard error
  std::vector<std::pair<std::uint64_t, std::string>> screens;  // each screen shown, from its event
};

std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '\\')
      out.push_back(static_cast<char>(c));
    else
      out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
  }
  return out;
}

std::string Encode(const Outcome& o) {
  std::ostringstream out;
  out << o.exitCode << ' ' << o.lineCloses << ' ' << o.lineOpen << ' ' << o.consoleOpenAtFault
      << ' ' << o.consoleOpenAtEnd << ' ' << o.faultReached << ' ' << o.events << ' ' << o.faultAt
      << ' ' << o.endedAt << ' ' << o.expiredSent << ' ' << o.consoleShown << ' '
      << o.screens.size() << '\n';
  for (const auto& [at, screen] : o.screens)
    out << at << ' ' << screen << '\n';
  out << Escaped(o.errors) << '\n';
  return out.str();
}

bool Decode(const std::string& text, Outcome& o) {
  std::istringstream in(text);
  std::size_t screens = 0;
  if (!(in >> o.exitCode >> o.lineCloses >> o.lineOpen >> o.consoleOpenAtFault >>
        o.consoleOpenAtEnd >> o.faultReached >> o.events >> o.faultAt >> o.endedAt >>
        o.expiredSent >> o.consoleShown >> screens))
    return false;
  for (std::size_t i = 0; i < screens; ++i) {
    std::uint64_t at = 0;
    std::string screen;
    in >> at >> std::ws;
    std::getline(in, screen);
    o.screens.emplace_back(at, screen);
  }
  in >> std::ws;  // the end of the last line read, also when no screen was shown
  std::getline(in, o.errors);
  return static_cast<bool>(in) || in.eof();
}

class FaultInjection : public test::GameTest {
 protected:
  // Plays the scripted game with `fault` at event `k` (0: no fault) and reports what it showed.
  // Runs in the child, in the directory Configure() (in the parent) set up.
  Outcome PlayWithFault(Fault fault, std::uint64_t k, bool withLog = false) {
    // The sysop watches on a terminal of their own, so there is a console to give back.
    sim.SetEnvironment("DOOR_CONSOLE", kConsole);
    // The scripted game passes every screen: the opening screens, six calls (the first dropped
    // with Esc during its progress row, so the drop message and the menu show; the other five
    // play every outcome to its end), the menu between calls, and the closing screens.
    auto replies = test::ToTheFirstCall();
    replies.push_back({"Stand by, dialing number", "\x1b", 1});
    replies.push_back(
        {"You have dropped carrier from this call! Another close one?\r\n\r\nPress any key "
         "to continue.....\r\n",
         "x", 1});
    // Return to every wait for a key and every question of the calls. The questions are told
    // by their own prompts, not by "> " alone, which the statistics' lines also send: a key
    // typed there would still be waiting at the first call, where the Esc watcher throws it
    // away together with the Esc behind it.
    for (const test::Reply& reply : test::ThroughEveryCall())
      if (reply.prompt != "> ") replies.push_back(reply);
    replies.push_back({"Name> ", "\r"});
    replies.push_back({"\n> ", "\r"});
    replies.push_back({kMenuPrompt, "\r"});  // dial the next number, every time
    Replies(replies);
    Outcome outcome;
    // Six calls allowed (one more than the statistics ever find), drawn when the statistics
    // were shown: after the dropped one, the five outcomes all play.
    sim.WhenSent(test::kQuestionPrompt, [&outcome](pc::SimPlatform& s) {
      GameState.modemCount = 6;
      outcome.consoleShown = s.ConsoleDevice() == kConsole;
    });
    MarkScreens(outcome);
    if (k > 0) {
      sim.OnSendOrPoll([&outcome, fault, k](pc::SimPlatform& s) {
        if (s.SendsAndPolls() < k) return;
        if (s.SendsAndPolls() == k) {
          outcome.faultReached = true;
          outcome.faultAt = s.Elapsed();
          outcome.consoleOpenAtFault = s.ConsoleDevice().has_value();
        }
        switch (fault) {
          case Fault::kCarrierDrops:
            s.SetCarrier(false);
            break;
          case Fault::kTimeRunsOut:
            // Held at "used up" from the fault on: a clock started later starts used up too.
            DoorSession.TimeLimitSeconds = 0;
            break;
          case Fault::kLineRefuses:
            if (s.SendsAndPolls() == k) s.SetLineAccepting(false);
            break;
        }
      });
    }
    // The door starts every call from the library's first state: a log is opened by the door,
    // from its command line.
    std::string printed;
    outcome.exitCode =
        withLog ? RunProgramWithArguments({"--log", "wirefox.log", "wirefox.cfg"}, printed) : Play();
    outcome.events = sim.SendsAndPolls();
    outcome.endedAt = sim.Elapsed();
    outcome.lineCloses = sim.LineCloseCount();
    outcome.lineOpen = sim.LineOpen();
    outcome.consoleOpenAtEnd = sim.ConsoleDevice().has_value();
    outcome.errors = sim.Errors();
    outcome.expiredSent = sim.Sent().find("Time Limit Exceeded") != std::string::npos;
    return outcome;
  }

  // Notes, at every wait, each screen whose text was sent since the last wait, with the events
  // counted by then.
  void MarkScreens(Outcome& outcome) {
    std::size_t longest = 0;
    for (const auto& screen : kScreens)
      longest = std::max(longest, screen.second.size());
    sim.EveryWait([&outcome, longest, from = std::size_t{0}](pc::SimPlatform& s) mutable {
      const std::string& all = s.Sent();
      std::vector<std::pair<std::size_t, std::string>> found;
      for (const auto& [screen, text] : kScreens) {
        for (std::size_t at = all.find(text, from); at != std::string::npos;
             at = all.find(text, at + 1))
          found.emplace_back(at, screen);
      }
      std::sort(found.begin(), found.end());
      for (const auto& [at, screen] : found)
        outcome.screens.emplace_back(s.SendsAndPolls(), screen);
      // A text not yet sent whole starts no further back than the longest text's length; one
      // already noted is not looked at again.
      if (all.size() > from + longest) from = all.size() - longest + 1;
      if (!found.empty()) from = std::max(from, found.back().first + 1);
    });
  }

  Outcome PlayInChild(Fault fault, std::uint64_t k) {
    const ChildOutput out = InChild([&] { return Encode(PlayWithFault(fault, k)); });
    Outcome outcome;
    EXPECT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0)
        << "the game's process ended abnormally (status " << out.status << ")";
    EXPECT_TRUE(Decode(out.text, outcome)) << out.text;
    return outcome;
  }

  // The screen of the game at event k of the clean run.
  static std::string ScreenAt(const Outcome& clean, std::uint64_t k) {
    std::string name = "set-up";
    std::uint64_t best = 0;
    for (const auto& [at, screen] : clean.screens) {
      if (at <= k && at >= best) {
        best = at;
        name = screen;
      }
    }
    return name;
  }
};

// The scripted game itself, without a fault: it passes every screen and ends normally, so the
// fault runs below start from a game that covers them all.
TEST_F(FaultInjection, TheCleanGamePassesEveryScreen) {
  Configure();
  const auto before = Snapshot(dir.Path());
  const Outcome clean = PlayInChild(Fault::kCarrierDrops, 0);
  EXPECT_EQ(clean.exitCode, 0) << clean.errors;
  EXPECT_EQ(clean.lineCloses, 1);
  EXPECT_FALSE(clean.lineOpen);
  EXPECT_FALSE(clean.consoleOpenAtEnd);
  EXPECT_TRUE(clean.consoleShown);
  for (const auto& [screen, text] : kScreens) {
    EXPECT_TRUE(std::any_of(clean.screens.begin(), clean.screens.end(),
                            [&screen](const auto& shown) { return shown.second == screen; }))
        << screen << " was not shown";
  }
  EXPECT_EQ(Snapshot(dir.Path()), before);
  std::cout << "clean game: " << clean.events << " sends and polls, " << clean.endedAt
            << " ticks\n";
}

// One shard of the runs: the faults at every k with k % shards == shard, k from 1 to the last
// event of the clean game.
struct Shard {
  Fault fault;
  int shard;
  int shards;
};

class FaultShards : public FaultInjection, public ::testing::WithParamInterface<Shard> {};

TEST_P(FaultShards, EveryRunEndsTheOrderlyWay) {
  const Shard p = GetParam();
  Configure();
  const auto before = Snapshot(dir.Path());
  const auto started = std::chrono::steady_clock::now();
  const Outcome clean = PlayInChild(p.fault, 0);
  ASSERT_EQ(clean.exitCode, 0) << clean.errors;
  ASSERT_GT(clean.events, 0u);
  int runs = 0, failures = 0, consoleShown = 0, cutShort = 0, expired = 0;
  std::uint64_t longest = 0, longestAt = 0;
  for (std::uint64_t k = static_cast<std::uint64_t>(p.shard == 0 ? p.shards : p.shard);
       k <= clean.events; k += static_cast<std::uint64_t>(p.shards)) {
    const Outcome o = PlayInChild(p.fault, k);
    ++runs;
    consoleShown += o.consoleOpenAtFault;
    cutShort += o.endedAt < clean.endedAt;
    expired += o.expiredSent;
    const std::uint64_t took = o.endedAt - o.faultAt;
    const bool ok = o.exitCode == 0 && o.lineCloses == 1 && !o.lineOpen && !o.consoleOpenAtEnd &&
                    o.faultReached && took <= kBoundTicks && Snapshot(dir.Path()) == before;
    if (o.faultReached && took > longest) {
      longest = took;
      longestAt = k;
    }
    if (ok) continue;
    // Report the first few faults precisely; count the rest.
    if (++failures > 5) continue;
    ADD_FAILURE() << FaultName(p.fault) << " at event " << k << " of " << clean.events << " ("
                  << ScreenAt(clean, k) << "): exit code " << o.exitCode << ", line closed "
                  << o.lineCloses << " times" << (o.lineOpen ? " and left open" : "")
                  << ", console " << (o.consoleOpenAtEnd ? "still open" : "given back")
                  << (o.consoleOpenAtFault ? "" : " (it was not open at the fault)")
                  << (o.faultReached ? "" : ", the fault never came") << ", fault at tick "
                  << o.faultAt << ", ended at tick " << o.endedAt
                  << (Snapshot(dir.Path()) == before ? "" : ", files changed")
                  << ", stderr: " << o.errors;
  }
  EXPECT_EQ(failures, 0) << "runs that did not end as they must";
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << FaultName(p.fault) << " shard " << p.shard << "/" << p.shards << ": " << runs
            << " runs of " << clean.events << " events, longest from fault to end " << longest
            << " ticks (event " << longestAt << ", " << ScreenAt(clean, longestAt) << "); "
            << consoleShown << " with the console shown at the fault, " << cutShort
            << " ended before the clean game's end, " << expired
            << " told the caller the time was up; " << seconds << " s\n";
}

// Faults of the sysop's console: its terminal stops taking what is drawn at the k-th event. The
// console is a mirror: the caller must get exactly what the clean game sent, at the same moments,
// the console's output must stay within its bound, and the console must be given back (or given up
// after its minute without taking anything).
enum class ConsoleFault {
  kConsoleStalls,   // takes nothing for 20 seconds, then takes again (a stopped terminal resumed)
  kConsoleRefuses,  // takes nothing from then on
};

const char* ConsoleFaultName(ConsoleFault fault) {
  return fault == ConsoleFault::kConsoleStalls ? "ConsoleStalls" : "ConsoleRefuses";
}

constexpr std::uint64_t kConsoleStallTicks = 20 * 182 / 10;

// Each fault's runs are split into this many test cases (k modulo kConsoleShards), so that
// `ctest -j2` runs them side by side and no case nears the test time-out in a sanitizer build.
constexpr int kConsoleShards = 8;

// A sanitizer build forks and plays each run several times slower: it plays every fourth k of
// each case, the plain build every one.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kConsoleSanitizerStride = 4;
#else
constexpr int kConsoleSanitizerStride = 1;
#endif

struct ConsoleOutcome {
  Outcome game;
  std::size_t sentHash = 0;
  std::size_t sentSize = 0;
  int giveUps = 0;
  std::uint64_t givenUpAt = 0;
  std::size_t mostWaiting = 0;
  std::uint64_t drops = 0;
  bool caughtUp = false;
  std::uint64_t resumedAt = 0;  // the tick the terminal took again (kConsoleStalls), 0: never
};

class ConsoleFaults : public FaultInjection,
                      public ::testing::WithParamInterface<std::pair<ConsoleFault, int>> {
 protected:
  ConsoleOutcome PlayWithConsoleFault(ConsoleFault fault, std::uint64_t k) {
    ConsoleOutcome result;
    if (k > 0) {
      sim.OnSendOrPoll([&result, fault, k](pc::SimPlatform& s) {
        if (s.SendsAndPolls() != k) return;
        result.game.faultReached = true;
        result.game.faultAt = s.Elapsed();
        result.game.consoleOpenAtFault = s.ConsoleDevice().has_value();
        s.SetConsoleTerminal(pc::SimPlatform::ConsoleTerminal::kStalls);
        if (fault == ConsoleFault::kConsoleStalls) {
          s.After(kConsoleStallTicks, [&result](pc::SimPlatform& t) {
            t.SetConsoleTerminal(pc::SimPlatform::ConsoleTerminal::kTakes);
            result.resumedAt = t.Elapsed();
          });
        }
      });
    }
    const Outcome game = PlayWithFault(Fault::kCarrierDrops, 0);  // no fault of the line's
    result.game.exitCode = game.exitCode;
    result.game.events = game.events;
    result.game.endedAt = game.endedAt;
    result.game.lineCloses = game.lineCloses;
    result.game.lineOpen = game.lineOpen;
    result.game.consoleOpenAtEnd = game.consoleOpenAtEnd;
    result.game.errors = game.errors;
    result.sentHash = std::hash<std::string>{}(sim.Sent());
    result.sentSize = sim.Sent().size();
    result.giveUps = sim.ConsoleGiveUps();
    result.givenUpAt = sim.ConsoleGivenUpAt();
    result.mostWaiting = sim.ConsoleOutputState().MostWaiting();
    result.drops = sim.ConsoleOutputState().Drops();
    result.caughtUp = sim.ConsoleCaughtUpAtClose();
    return result;
  }

  ConsoleOutcome PlayConsoleInChild(ConsoleFault fault, std::uint64_t k) {
    const ChildOutput out = InChild([&] {
      const ConsoleOutcome o = PlayWithConsoleFault(fault, k);
      std::ostringstream text;
      text << o.sentHash << ' ' << o.sentSize << ' ' << o.giveUps << ' ' << o.givenUpAt << ' '
           << o.mostWaiting << ' ' << o.drops << ' ' << o.caughtUp << ' ' << o.resumedAt << ' '
           << o.game.faultReached << ' ' << o.game.faultAt << ' ' << o.game.consoleOpenAtFault
           << '\n'
           << Encode(o.game);
      return text.str();
    });
    ConsoleOutcome o;
    EXPECT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0)
        << "the game's process ended abnormally (status " << out.status << ")";
    const std::size_t lineEnd = out.text.find('\n');
    std::istringstream head(out.text.substr(0, lineEnd));
    bool reached = false, openAtFault = false;
    std::uint64_t faultAt = 0;
    head >> o.sentHash >> o.sentSize >> o.giveUps >> o.givenUpAt >> o.mostWaiting >> o.drops >>
        o.caughtUp >> o.resumedAt >> reached >> faultAt >> openAtFault;
    EXPECT_TRUE(lineEnd != std::string::npos && Decode(out.text.substr(lineEnd + 1), o.game))
        << out.text;
    o.game.faultReached = reached;
    o.game.faultAt = faultAt;
    o.game.consoleOpenAtFault = openAtFault;
    return o;
  }
};

TEST_P(ConsoleFaults, TheCallerNeverNotices) {
  const auto [fault, shard] = GetParam();
  constexpr int kShards = kConsoleShards;
  Configure();
  const auto before = Snapshot(dir.Path());
  const ConsoleOutcome clean = PlayConsoleInChild(fault, 0);
  ASSERT_EQ(clean.game.exitCode, 0) << clean.game.errors;
  ASSERT_TRUE(clean.caughtUp);
  int runs = 0, failures = 0, givenUp = 0, dropped = 0, caughtUp = 0;
  std::size_t most = 0;
  for (std::uint64_t k = static_cast<std::uint64_t>(shard == 0 ? kShards : shard);
       k <= clean.game.events; k += kShards * kConsoleSanitizerStride) {
    const ConsoleOutcome o = PlayConsoleInChild(fault, k);
    ++runs;
    givenUp += o.giveUps > 0;
    dropped += o.drops > 0;
    caughtUp += o.caughtUp;
    most = std::max(most, o.mostWaiting);
    const Outcome& g = o.game;
    // Given up a minute after bytes began to wait for the terminal, never sooner: once the game
    // went on for 20 seconds more than that (it draws more meanwhile); never for a terminal that
    // took again within the minute.
    const bool shown = g.consoleOpenAtFault;
    const bool longEnough = g.endedAt >= g.faultAt + pc::ConsoleOutput::kGiveUpTicks + 364;
    const bool giveUpRight =
        fault == ConsoleFault::kConsoleStalls
            ? o.giveUps == 0
            : o.giveUps <= 1 &&
                  (o.giveUps == 0 || o.givenUpAt >= g.faultAt + pc::ConsoleOutput::kGiveUpTicks) &&
                  (!shown || !longEnough || o.giveUps == 1);
    // A terminal that took again well before the end shows the page as it is.
    const bool caughtUpRight = fault == ConsoleFault::kConsoleRefuses || !shown ||
                               o.resumedAt == 0 || o.resumedAt + 4 > g.endedAt || o.caughtUp;
    const bool ok = g.exitCode == 0 && g.lineCloses == 1 && !g.lineOpen && !g.consoleOpenAtEnd &&
                    g.faultReached && g.endedAt == clean.game.endedAt &&
                    o.sentHash == clean.sentHash && o.sentSize == clean.sentSize &&
                    o.mostWaiting <= pc::SimPlatform::kConsoleCapacity && giveUpRight &&
                    caughtUpRight && Snapshot(dir.Path()) == before;
    if (ok) continue;
    if (++failures > 5) continue;
    ADD_FAILURE() << ConsoleFaultName(fault) << " at event " << k << " of " << clean.game.events
                  << ": exit code " << g.exitCode << ", ended at tick " << g.endedAt << " (clean "
                  << clean.game.endedAt << "), caller got " << o.sentSize << " bytes (clean "
                  << clean.sentSize << (o.sentHash == clean.sentHash ? ", same" : ", different")
                  << "), console " << (g.consoleOpenAtEnd ? "still open" : "given back")
                  << ", given up " << o.giveUps << " times at tick " << o.givenUpAt << " (fault at "
                  << g.faultAt << "), most waiting " << o.mostWaiting << ", caught up "
                  << o.caughtUp << " (resumed at " << o.resumedAt << ")";
  }
  EXPECT_EQ(failures, 0) << "runs in which the console's fault reached the caller";
  std::cout << ConsoleFaultName(fault) << " shard " << shard << "/" << kShards << ": " << runs
            << " runs, " << givenUp << " given up, " << dropped << " with drops, " << caughtUp
            << " caught up at the end; most bytes waiting " << most << "\n";
}

std::vector<std::pair<ConsoleFault, int>> AllConsoleShards() {
  std::vector<std::pair<ConsoleFault, int>> shards;
  for (ConsoleFault fault : {ConsoleFault::kConsoleStalls, ConsoleFault::kConsoleRefuses})
    for (int s = 0; s < kConsoleShards; ++s)
      shards.emplace_back(fault, s);
  return shards;
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleFaults, ::testing::ValuesIn(AllConsoleShards()),
                         [](const auto& info) {
                           return std::string(ConsoleFaultName(info.param.first)) + "_" +
                                  std::to_string(info.param.second);
                         });

std::vector<Shard> AllShards() {
  std::vector<Shard> shards;
  constexpr int kShards = 8;
  for (Fault fault : {Fault::kCarrierDrops, Fault::kTimeRunsOut, Fault::kLineRefuses})
    for (int s = 0; s < kShards; ++s)
      shards.push_back({fault, s, kShards});
  return shards;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultShards, ::testing::ValuesIn(AllShards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                           return std::string(FaultName(info.param.fault)) + "_" +
                                  std::to_string(info.param.shard);
                         });

// --- Faults of the files ------------------------------------------------------------------------
//
// The same game with the sysop's log open, and from the k-th file operation on (opening a data
// file or the log, reading a data file, appending to the log) the system failing one kind of
// them, for every k from the first file operation of the game to the last. The door must still
// end the orderly way (exit code 0, or 1 with a message when start-up itself could not read its
// files), give the terminals back, take no longer than the clean game and an inactivity
// time-out, and leave nothing torn: the log holds whole lines only, and every line it refused
// went to standard error instead.

enum class FileFaultKind {
  kDiskFills,      // every append fails with ENOSPC, the first after writing part of its line
  kNoDescriptors,  // every open fails with EMFILE
  kReadsFail,      // every read fails with EIO
};

const char* FileFaultName(FileFaultKind kind) {
  switch (kind) {
    case FileFaultKind::kDiskFills:
      return "DiskFills";
    case FileFaultKind::kNoDescriptors:
      return "NoDescriptors";
    case FileFaultKind::kReadsFail:
      return "ReadsFail";
  }
  return "?";
}

// The clean game's length and an inactivity time-out (300 seconds), and the slack of kBoundTicks:
// a file that cannot be read may cost the caller a prompt the script answers, and then the
// time-out ends the call.
constexpr std::uint64_t kInactivityTicks = 300 * 182 / 10;

struct FileShard {
  FileFaultKind kind;
  int shard;
  int shards;
};

struct FileRun {
  Outcome game;
  bool faultReached = false;
  std::uint64_t faultAt = 0;
  std::uint64_t fileCalls = 0;
};

class FileFaultShards : public FaultInjection, public ::testing::WithParamInterface<FileShard> {
 protected:
  // Plays the game with the log open and `kind` from the k-th file operation on (0: no fault).
  FileRun PlayWithFileFault(FileFaultKind kind, std::uint64_t k) {
    FileRun run;
    if (k > 0) {
      sim.OnFileCall([&run, kind, k, partial = true](pc::SimPlatform& s, pc::FileCall call,
                                                     const std::string&) mutable {
        if (s.FileCalls() < k) return pc::FileFault{};
        if (s.FileCalls() == k) {
          run.faultReached = true;
          run.faultAt = s.Elapsed();
        }
        switch (kind) {
          case FileFaultKind::kDiskFills:
            if (call != pc::FileCall::kAppend) return pc::FileFault{};
            return pc::FileFault{ENOSPC, std::exchange(partial, false)};
          case FileFaultKind::kNoDescriptors:
            return call == pc::FileCall::kOpen ? pc::FileFault{EMFILE} : pc::FileFault{};
          case FileFaultKind::kReadsFail:
            return call == pc::FileCall::kRead ? pc::FileFault{EIO} : pc::FileFault{};
        }
        return pc::FileFault{};
      });
    }
    run.game = PlayWithFault(Fault::kCarrierDrops, 0, true);
    run.fileCalls = sim.FileCalls();
    return run;
  }

  FileRun PlayInChild(FileFaultKind kind, std::uint64_t k) {
    const ChildOutput out = InChild([&] {
      const FileRun run = PlayWithFileFault(kind, k);
      std::ostringstream extra;
      extra << run.faultReached << ' ' << run.faultAt << ' ' << run.fileCalls << '\n';
      return extra.str() + Encode(run.game);
    });
    FileRun run;
    EXPECT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0)
        << "the game's process ended abnormally (status " << out.status << ")";
    const std::size_t first = out.text.find('\n');
    std::istringstream extra(out.text.substr(0, first));
    extra >> run.faultReached >> run.faultAt >> run.fileCalls;
    EXPECT_TRUE(first != std::string::npos && Decode(out.text.substr(first + 1), run.game))
        << out.text;
    return run;
  }

  // The log's lines, and whether each is whole: ended by a line feed and stamped.
  static bool WholeLines(const std::string& log, int& lines) {
    lines = 0;
    if (!log.empty() && log.back() != '\n') return false;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line); ++lines) {
      if (line.size() < 26 || line[4] != '-' || line[10] != ' ' || line.substr(19, 6) != " node ")
        return false;
    }
    return true;
  }

  std::string TakeLog() {
    const std::string path = dir.Path() + "/wirefox.log";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::filesystem::remove(path);
    return bytes.str();
  }
};

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST_P(FileFaultShards, EveryRunEndsTheOrderlyWayWithNothingTorn) {
  const FileShard p = GetParam();
  Configure();
  const auto before = Snapshot(dir.Path());
  const auto started = std::chrono::steady_clock::now();
  const FileRun clean = PlayInChild(p.kind, 0);
  ASSERT_EQ(clean.game.exitCode, 0) << clean.game.errors;
  int cleanLines = 0;
  ASSERT_TRUE(WholeLines(TakeLog(), cleanLines));
  ASSERT_GT(cleanLines, 1);
  ASSERT_GT(clean.fileCalls, 0u);
  int runs = 0, failures = 0, startFailures = 0, refused = 0;
  std::uint64_t longest = 0;
  for (std::uint64_t k = static_cast<std::uint64_t>(p.shard == 0 ? p.shards : p.shard);
       k <= clean.fileCalls; k += static_cast<std::uint64_t>(p.shards)) {
    const FileRun r = PlayInChild(p.kind, k);
    const Outcome& o = r.game;
    ++runs;
    int lines = 0;
    const std::string log = TakeLog();
    const bool whole = WholeLines(log, lines);
    const int lost = Count(o.errors, "cannot write the log");
    refused += lost;
    const bool startFailed = o.exitCode == 1 && o.lineCloses == 0 && !o.errors.empty();
    startFailures += startFailed;
    const bool ended = (o.exitCode == 0 && o.lineCloses == 1) || startFailed;
    const std::uint64_t took = o.endedAt - r.faultAt;
    if (r.faultReached) longest = std::max(longest, took);
    const bool ok = ended && !o.lineOpen && !o.consoleOpenAtEnd && r.faultReached &&
                    o.endedAt <= clean.game.endedAt + kInactivityTicks + kBoundTicks && whole &&
                    (p.kind != FileFaultKind::kDiskFills || lines + lost == cleanLines) &&
                    Snapshot(dir.Path()) == before;
    if (ok) continue;
    if (++failures > 5) continue;
    ADD_FAILURE() << FileFaultName(p.kind) << " from file operation " << k << " of "
                  << clean.fileCalls << ": exit code " << o.exitCode << ", line closed "
                  << o.lineCloses << " times" << (o.lineOpen ? " and left open" : "")
                  << ", console " << (o.consoleOpenAtEnd ? "still open" : "given back")
                  << (r.faultReached ? "" : ", the fault never came") << ", fault at tick "
                  << r.faultAt << ", ended at tick " << o.endedAt << (whole ? "" : ", a torn log")
                  << ", " << lines << " log lines and " << lost << " refused of " << cleanLines
                  << (Snapshot(dir.Path()) == before ? "" : ", files changed")
                  << ", stderr: " << o.errors;
  }
  EXPECT_EQ(failures, 0) << "runs that did not end as they must";
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << FileFaultName(p.kind) << " shard " << p.shard << "/" << p.shards << ": " << runs
            << " runs of " << clean.fileCalls << " file operations, longest from fault to end "
            << longest << " ticks; " << startFailures << " ended at start-up, " << refused
            << " log lines refused and told on standard error; " << seconds << " s\n";
}

std::vector<FileShard> AllFileShards() {
  std::vector<FileShard> shards;
  constexpr int kShards = 4;
  for (FileFaultKind kind :
       {FileFaultKind::kDiskFills, FileFaultKind::kNoDescriptors, FileFaultKind::kReadsFail})
    for (int s = 0; s < kShards; ++s)
      shards.push_back({kind, s, kShards});
  return shards;
}

INSTANTIATE_TEST_SUITE_P(FileFaults, FileFaultShards, ::testing::ValuesIn(AllFileShards()),
                         [](const ::testing::TestParamInfo<FileShard>& info) {
                           return std::string(FileFaultName(info.param.kind)) + "_" +
                                  std::to_string(info.param.shard);
                         });

}  // namespace
}  // namespace wirefox
