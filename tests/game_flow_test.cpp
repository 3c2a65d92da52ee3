// The game's script steps in virtual time: the pause, the type-outs, the 6-second Esc watcher
// served between steps, and the random numbers.
#include "game/game_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/game_random.h"
#include "game/game_state.h"
#include "tests/support/call_fixture.h"
#include "tests/support/game_fixture.h"
#include "wirefox/input/keys.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/event_timer.h"
#include "wirefox/pc/clock.h"

namespace wirefox {
namespace {

const std::string kDropMessage = "You have dropped carrier from this call! Another close one?";

class GameScript : public test::CallTest {
 protected:
  // A caller with graphics, the periodic event armed now (so it falls due 6 seconds from here).
  void Start() {
    OpenCall(1);
    SetAnsiAttributeStrings("1");
    ArmEventTimer(6);
  }
  // Ticks of the simulation since `since`.
  std::uint64_t TicksSince(std::uint64_t since) const { return sim.Elapsed() - since; }
  // Runs `step`; true when the Esc watcher dropped it.
  static bool Dropped(const std::function<void()>& step) {
    try {
      step();
    } catch (const DropToMenu&) {
      return true;
    }
    return false;
  }
};

// 6 seconds of the PC clock are 109.2 ticks: the event falls due at the 110th tick after arming.
constexpr std::uint64_t kPeriodTicks = 110;

// A pause lasts its seconds at 18.2 ticks a second, the welcome's 2 seconds as 36 ticks, unless
// a key on the sysop's keyboard ends it (the key stays for the next read); the caller's input
// does not end it.
TEST_F(GameScript, APauseEndsAtItsTimeOrAtALocalKey) {
  struct Case {
    const char* what;
    int seconds;
    std::optional<std::uint64_t> consoleKeyAt, callerKeyAt;
    std::uint64_t lasts;
  };
  const Case cases[] = {
      {"1 second", 1, {}, {}, 18},
      {"2 seconds", 2, {}, {}, 36},
      {"5 seconds", 5, {}, {}, 91},
      {"0 seconds", 0, {}, {}, 0},
      {"a local key at tick 7", 5, 7, {}, 7},
      {"the caller's key does not end it", 5, {}, 7, 91},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReopenCall(1);
    EventTimer.On = 0;  // no watcher: the pause alone
    const std::uint64_t start = sim.Elapsed();
    if (c.consoleKeyAt)
      sim.At(start + *c.consoleKeyAt, [](pc::SimPlatform& s) { s.PressKeys("k"); });
    if (c.callerKeyAt)
      sim.At(start + *c.callerKeyAt, [](pc::SimPlatform& s) { s.CallerSends("q"); });
    GamePause(c.seconds);
    EXPECT_EQ(TicksSince(start), c.lasts);
    if (c.consoleKeyAt) {
      EXPECT_EQ(ReadKey(), "k") << "the key stays in the buffer";
    }
    sim.TakeSent();
  }
}

// A pause or a type-out begun just before midnight lasts its full length: the tick counter
// restarting at 0 ends no wait early and none late.
TEST_F(GameScript, PausesAndTypeOutsAcrossMidnight) {
  const std::string forty(40, '.');
  struct Case {
    const char* what;
    std::function<void()> step;
    std::uint64_t lasts;
  };
  const Case cases[] = {
      {"a pause of 3 seconds", [] { GamePause(3); }, 55},
      {"a type-out: two ticks a character", [&forty] { TypeOut(forty); }, 80},
      {"a fast type-out: one tick a character", [&forty] { TypeOutFast(forty); }, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.SetTimeOfDay(23, 59, 59);
    ReopenCall(1);
    EventTimer.On = 0;
    const std::uint64_t start = sim.Elapsed();
    c.step();
    EXPECT_EQ(TicksSince(start), c.lasts);
    EXPECT_LT(BiosTicks(), 100u) << "midnight has passed";
  }
}

// Every character of a type-out is sent on its own.
TEST_F(GameScript, ATypeOutSendsOneCharacterAtATime) {
  Start();
  EventTimer.On = 0;
  std::vector<std::pair<std::uint64_t, std::string>> sends;
  sim.EveryWait([&sends](pc::SimPlatform& s) {
    const std::string sent = s.TakeSent();
    if (!sent.empty()) sends.emplace_back(s.Elapsed(), sent);
  });
  const std::uint64_t start = sim.Elapsed();
  TypeOut(AnsiRed + "ab");
  ASSERT_EQ(sends.size(), 7u) << "ESC [ 3 1 m a b, one character a send";
  for (std::size_t i = 0; i < sends.size(); ++i) {
    EXPECT_EQ(sends[i].second.size(), 1u);
    EXPECT_EQ(sends[i].first, start + 1 + 2 * i) << "seen at the first wait after the send";
  }
}

// The watcher runs every 6 seconds of the PC clock from arming, at the first step boundary after
// the period falls due. A pending key other than Esc is thrown away with all other input, and the
// script goes on.
TEST_F(GameScript, TheWatcherThrowsAwayAnyKeyButEsc) {
  Start();
  const std::uint64_t start = sim.Elapsed();
  sim.At(start + 20, [](pc::SimPlatform& s) { s.CallerSends("xyz"); });
  const int purges = sim.InputPurges();
  EXPECT_FALSE(Dropped([] {
    GamePause(15);
    GameSend("after");
  }));
  EXPECT_EQ(TicksSince(start), kPeriodTicks) << "the due event cut the pause short";
  EXPECT_EQ(sim.InputPurges() - purges, 1);
  EXPECT_EQ(sim.PendingCallerBytes(), 0u) << "the rest of the caller's input went too";
  const std::string sent = sim.TakeSent();
  EXPECT_EQ(sent.find(kDropMessage), std::string::npos);
  EXPECT_NE(sent.find("after"), std::string::npos) << "the script goes on";
}

// Esc from the caller (or the first byte of a cursor key), or on the sysop's keyboard, during a
// pause or a type-out: within 6 seconds the drop message, a key, and the step is abandoned.
TEST_F(GameScript, EscDropsThePretendedCall) {
  struct Case {
    const char* what;
    bool typeOut;
    bool console;
    std::string keys;
  };
  const Case cases[] = {
      {"Esc from the caller during a pause", false, false, "\x1b"},
      {"a cursor key from the caller during a pause", false, false, "\x1b[A"},
      {"Esc on the sysop's keyboard during a type-out", true, true, "\x1b"},
      {"Esc from the caller during a type-out", true, false, "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReopenCall(1);
    SetAnsiAttributeStrings("1");
    ArmEventTimer(6);
    const std::uint64_t start = sim.Elapsed();
    sim.At(start + 40, [&c](pc::SimPlatform& s) {
      if (c.console)
        s.PressKeys(c.keys);
      else
        s.CallerSends(c.keys);
    });
    std::uint64_t dropShown = 0;
    sim.WhenSent("Press any key to continue.....\r\n", [&dropShown](pc::SimPlatform& s) {
      dropShown = s.Elapsed();
      s.After(5, [](pc::SimPlatform& t) { t.CallerSends(" "); });
    });
    const bool dropped = Dropped([&c] {
      if (c.typeOut)
        TypeOut(std::string(200, '.'));
      else
        GamePause(15);
      GameSend("never sent");
    });
    EXPECT_TRUE(dropped);
    EXPECT_EQ(dropShown, start + kPeriodTicks) << "the watcher's first run";
    const std::string sent = sim.TakeSent();
    EXPECT_NE(sent.find("\r\n\r\n\x1b[32m" + kDropMessage +
                        "\r\n\r\nPress any key to continue....."
                        "\r\n"),
              std::string::npos)
        << sent;
    EXPECT_EQ(sent.find("never sent"), std::string::npos);
    EXPECT_EQ(sim.PendingCallerBytes(), 0u) << "the rest of the sequence is flushed";
  }
}

// In a local run the sysop is the caller: a key on the console during a pause is looked at by the
// watcher at once. Esc drops the pretended call there and then; any other key is thrown away,
// so the pauses after it last their time instead of each ending at once on the key left behind.
TEST_F(GameScript, InALocalRunAConsoleKeyDuringAPauseIsTheCallersKey) {
  struct Case {
    const char* what;
    std::string key;
    bool dropped;
  };
  const Case cases[] = {
      {"Esc drops the call at once", "\x1b", true},
      {"another key is thrown away", "k", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReopenCall(2, true);
    ArmEventTimer(6);
    const std::uint64_t start = sim.Elapsed();
    sim.At(start + 40, [&c](pc::SimPlatform& s) { s.PressKeys(c.key); });
    // The key that the drop message waits for (on the console: nothing goes to a line).
    if (c.dropped) sim.At(start + 45, [](pc::SimPlatform& s) { s.PressKeys(" "); });
    const bool dropped = Dropped([] {
      GamePause(5);
      GamePause(2);
    });
    EXPECT_EQ(dropped, c.dropped);
    if (c.dropped) {
      EXPECT_NE(sim.ScreenText().find(kDropMessage), std::string::npos);
      EXPECT_EQ(TicksSince(start), 45u) << "the drop message came with the key, not 6 s later";
    } else {
      EXPECT_EQ(TicksSince(start), 40u + 36u) << "the next pause lasts its 2 seconds";
      EXPECT_EQ(sim.PendingKeys(), 0u) << "the key is gone";
    }
    sim.TakeSent();
  }
}

// A period that falls due while the library waits for a key is served once, at the first step
// boundary after the wait, however many periods passed.
TEST_F(GameScript, APeriodDueInsideTheLibraryIsServedOnceAfterIt) {
  Start();
  sim.At(sim.Elapsed() + 500, [](pc::SimPlatform& s) { s.CallerSends("\x1b"); });
  const int purges = sim.InputPurges();
  EXPECT_EQ(GameWaitKey(), "\x1b") << "Esc at a wait for a key is that wait's key";
  EXPECT_EQ(sim.InputPurges() - purges, 1) << "four periods passed, one run of the watcher";
  EXPECT_EQ(sim.TakeSent().find(kDropMessage), std::string::npos);
}

// The watcher's own wait holds the event; a period that falls due meanwhile is served once,
// right after: on the Esc path that is the first step boundary of whatever follows.
TEST_F(GameScript, ThePeriodIsHeldWhileTheWatcherWaits) {
  Start();
  const std::uint64_t start = sim.Elapsed();
  sim.At(start + 50, [](pc::SimPlatform& s) { s.CallerSends("\x1b"); });
  sim.WhenSent("Press any key to continue.....\r\n", [](pc::SimPlatform& s) {
    s.After(300, [](pc::SimPlatform& t) { t.CallerSends(" "); });
  });
  EXPECT_TRUE(Dropped([] { GamePause(15); }));
  EXPECT_FALSE(EscWatch.running) << "the event is switched on again";
  // Two periods fell due during the drop message: served once, at the next step boundary.
  int purges = sim.InputPurges();
  const std::uint64_t back = sim.Elapsed();
  EXPECT_FALSE(Dropped([] { GamePause(1); }));
  EXPECT_EQ(sim.Elapsed(), back) << "the pending event ends the pause at once";
  EXPECT_EQ(sim.InputPurges() - purges, 1);
  // The schedule stayed the clock's: the next run is at the fourth period from arming.
  purges = sim.InputPurges();
  EXPECT_FALSE(Dropped([] { GamePause(15); }));
  EXPECT_EQ(TicksSince(start), 437u);
  EXPECT_EQ(sim.InputPurges() - purges, 1);
}

// The schedule belongs to the clock, not to the watcher's runs: due every 6 seconds from arming,
// midnight or not.
TEST_F(GameScript, TheWatcherKeepsItsScheduleAcrossMidnight) {
  sim.SetTimeOfDay(23, 59, 50);
  Start();
  const std::uint64_t start = sim.Elapsed();
  std::vector<std::uint64_t> runs;
  int purges = sim.InputPurges();
  for (int pauses = 0; pauses < 20 && runs.size() < 5; ++pauses) {
    GamePause(6);
    if (sim.InputPurges() != purges) runs.push_back(TicksSince(start));
    purges = sim.InputPurges();
  }
  // 6 seconds are 109.24 ticks: the k-th period falls due at the first tick past k * 109.24.
  EXPECT_EQ(runs, (std::vector<std::uint64_t>{110, 219, 328, 437, 547}));
}

// --- Random numbers -----------------------------------------------------------------------------

TEST_F(GameScript, RandomNumbersAreUniformAndReseedsWithinATickStillDiffer) {
  Start();
  sim.SetSpinLimit(1'000'000);  // every re-seed reads the clock, and no draw waits
  ReseedRandom();
  std::set<double> seen;
  double sum = 0;
  int buckets[10] = {};
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    ReseedRandom();  // the same tick every time: the time of day alone would repeat
    const double r = RandomNumber();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    seen.insert(r);
    sum += r;
    ++buckets[static_cast<int>(r * 10)];
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDraws)) << "no two draws alike";
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
  for (int b : buckets)
    EXPECT_NEAR(b, kDraws / 10, kDraws / 100) << "each tenth of [0, 1) about as often";
  for (int i = 0; i < 1000; ++i) {
    const int n = RandomFrom1To(5);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 5);
  }
}

// Games started at different moments draw different numbers.
TEST_F(GameScript, TheTimeOfDaySeedsTheNumbers) {
  Start();
  std::set<double> firsts;
  for (int tick = 0; tick < 50; ++tick) {
    GameRandom = GameRandomRecord{};
    ReseedRandom();
    firsts.insert(RandomNumber());
    pc::Current().Wait();
  }
  EXPECT_EQ(firsts.size(), 50u);
}

}  // namespace
}  // namespace wirefox

// --- Whole games --------------------------------------------------------------------------------

namespace wirefox {
namespace {

const std::string kMenuPrompt = " Use Arrow Keys or SPACE bar and press Return/Enter: ";
const std::string kDropPrompt = kDropMessage + "\r\n\r\nPress any key to continue.....\r\n";

// Every file of the directory with its size and modification time.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Snapshot(
    const std::string& directory) {
  std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file())
      files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
  }
  return files;
}

class WholeGame : public test::GameTest {};

// A thousand escapes from the progress row in one run of the door: each lands on the menu, which
// dials again; the game's stack is as deep at the thousandth drop as at the first (the state loop
// unwinds every abandoned screen), and the game still ends normally.
TEST_F(WholeGame, AThousandEscapesUseNoMoreStackThanOne) {
  Configure();
  // Time enough for a thousand calls: a caller with a day's minutes.
  test::WriteDoorSys(dir, "COM1:", "GR", "1440");
  constexpr int kEscapes = 1000;
  auto replies = test::ToTheFirstCall();
  replies.push_back({"Stand by, dialing number", "\x1b", kEscapes});
  replies.push_back({kDropPrompt, "x", kEscapes});
  replies.push_back({kMenuPrompt, "\r", kEscapes - 1});  // Dial Next Number
  replies.push_back({kMenuPrompt, "7\r", 1});            // then Home: QUIT
  Replies(replies);
  // How deep the stack is while the drop message waits for its key, at every drop.
  std::vector<std::uintptr_t> depthAtDrop;
  std::size_t lastSize = 0;
  sim.EveryWait([&depthAtDrop, &lastSize](pc::SimPlatform& s) {
    const std::string& all = s.Sent();
    if (all.size() == lastSize) return;
    lastSize = all.size();
    if (all.ends_with(kDropPrompt)) {
      volatile char here = 0;
      depthAtDrop.push_back(reinterpret_cast<std::uintptr_t>(&here));
    }
  });
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(Sent(kDropMessage), kEscapes);
  EXPECT_EQ(Sent("The preceding program was a test"), 1);
  ASSERT_EQ(depthAtDrop.size(), static_cast<std::size_t>(kEscapes));
  EXPECT_EQ(depthAtDrop.front(), depthAtDrop.back()) << "the stack did not grow";
}

// A period that falls due while the drop message waits is served as soon as the watcher is on
// again: a second Esc typed with the key that closes the message drops again at once, before
// anything of the menu is drawn.
TEST_F(WholeGame, APeriodHeldByTheDropMessageIsServedBeforeTheMenu) {
  Configure();
  auto replies = test::ToTheFirstCall();
  replies.push_back({"Stand by, dialing number", "\x1b", 1});
  replies.push_back({kMenuPrompt, "7\r", 1});  // QUIT
  Replies(replies);
  int answered = 0;
  std::uint64_t shownAt = 0;
  std::size_t lastSize = 0;
  sim.EveryWait([&](pc::SimPlatform& s) {
    const std::string& all = s.Sent();
    if (all.size() == lastSize) return;
    lastSize = all.size();
    if (!all.ends_with(kDropPrompt)) return;
    shownAt = s.Elapsed();
  });
  sim.EveryWait([&](pc::SimPlatform& s) {
    // The first drop message stays up 150 ticks; then its key and another Esc together.
    if (shownAt != 0 && answered == 0 && s.Elapsed() == shownAt + 150) {
      ++answered;
      s.CallerSends(" \x1b");
    } else if (answered == 1 && Sent(kDropMessage) == 2 && s.Sent().ends_with(kDropPrompt)) {
      ++answered;
      s.CallerSends(" ");
    }
  });
  EXPECT_EQ(Play(), 0);
  const std::string& all = sim.Sent();
  const auto first = all.find(kDropMessage);
  const auto second = all.find(kDropMessage, first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(all.substr(first, second - first).find("\x1b[2J"), std::string::npos)
      << "nothing of the menu between the two drop messages";
  EXPECT_LT(second, all.find(kMenuPrompt));
  EXPECT_EQ(Sent(kMenuPrompt), 1);
}

// A game played through midnight: started at 23:58, it dials, drops a call after midnight within
// six seconds, and ends as any other.
TEST_F(WholeGame, AGamePlayedThroughMidnight) {
  sim.SetTimeOfDay(23, 58, 0);
  Configure();
  auto replies = test::ToTheFirstCall();
  for (const test::Reply& reply : test::ThroughEveryCall())
    replies.push_back(reply);
  replies.push_back({kMenuPrompt, "\r"});  // dial the next number, every time
  Replies(replies);
  // The third call is dropped: Esc a moment after it is announced.
  std::uint64_t escAt = 0;
  std::uint64_t dropAt = 0;
  sim.EveryWait([&](pc::SimPlatform& s) {
    if (escAt == 0 && Sent("Stand by, dialing number") == 3) {
      escAt = s.Elapsed();
      s.CallerSends("\x1b");
    }
    if (dropAt == 0 && Sent(kDropMessage) == 1) dropAt = s.Elapsed();
  });
  EXPECT_EQ(Play(), 0);
  EXPECT_GT(sim.Elapsed(), 2u * 60 * 18) << "the game ran past midnight";
  ASSERT_GT(escAt, 0u);
  ASSERT_GT(dropAt, escAt);
  EXPECT_LE(dropAt - escAt, 111u) << "the watcher ran within six seconds";
  EXPECT_EQ(Sent("The preceding program was a test"), 1);
}

// A whole game changes no file: no NUMBERS.TXT, nothing written beside the program.
TEST_F(WholeGame, NoFileIsCreatedOrChanged) {
  Configure();
  dir.Write("welcome.ans", "\x1b[0m\x1b[2Jwelcome\r\n");
  const auto before = Snapshot(dir.Path());
  auto replies = test::ToTheFirstCall();
  for (const test::Reply& reply : test::ThroughEveryCall())
    replies.push_back(reply);
  replies.push_back({kMenuPrompt, "\r"});
  Replies(replies);
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

}  // namespace
}  // namespace wirefox
