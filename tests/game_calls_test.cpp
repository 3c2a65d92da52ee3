// The calls of the game: dialling, the outcome drawn among those not played yet, the busy signal
// and no carrier, the three remote systems, the Esc watcher dropping a call, and the door ending
// in the middle of a call. In virtual time on the simulated platform.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/game_script.h"
#include "game/game_state.h"
#include "tests/support/call_fixture.h"
#include "tests/support/game_fixture.h"
#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/main/door_state.h"
#include "wirefox/main/drop_files.h"
#include "wirefox/main/event_timer.h"

namespace wirefox {
namespace {

using test::Count;

constexpr std::uint64_t kSixSeconds = 110;  // 6 seconds are 109.2 ticks
const std::string kDropLine = "You have dropped carrier from this call! Another close one?";

class Calls : public test::CallTest {
 protected:
  // A call afresh (also for one case of a table): graphics for emulation 1 and up, plain text for
  // 0, with the game's colour sequences to match; a 60-minute call; the caller's speed as the drop
  // file gave it; the periodic event armed from now; `modems` modems found, the first dialled next.
  void StartCall(int emulation = 1, int modems = 5, bool local = false) {
    sim.SetCarrier(true);
    ReopenCall(emulation, local);
    DoorText[MinutesText] = "60";
    StartCallClock();
    SetAnsiAttributeStrings(emulation >= 1 ? "1" : "0");
    CallerInfo.CallerSpeed = "38400 Baud";
    GameState = GameStateRecord{};
    GameState.modemCount = static_cast<std::int16_t>(modems);
    GameState.dialNumber = 1;
    EscWatch = EscWatchRecord{};
    ArmEventTimer(6);
  }

  // Every outcome but `outcome` has been played already, so the next call draws it.
  static void OnlyLeft(int outcome) {
    for (int o = 1; o <= 5; ++o)
      GameState.outcomeUsed[o] = o == outcome ? 0 : 1;
  }

  struct CallEnd {
    GameScreen next;
    bool dropped;
  };
  // One call as the game's loop plays it: the screen that follows, or the menu after a drop.
  static CallEnd Dial() {
    try {
      return {DialCall(), false};
    } catch (const DropToMenu&) {
      return {GameScreen::kMenu, true};
    }
  }

  // The caller answers the next `times` appearances of `prompt` (after skipping `skip` of them)
  // with `keys`, `delay` ticks after the prompt was sent: by then the door waits for them.
  void Answer(std::string prompt, std::string keys, int times = 1, std::uint64_t delay = 1,
              int skip = 0) {
    if (times <= 0) return;
    sim.WhenSent(prompt, [=, this](pc::SimPlatform& s) {
      if (skip == 0) s.After(delay, [keys](pc::SimPlatform& later) { later.CallerSends(keys); });
      // Looks for the next appearance from the next wait on, not in what was just sent.
      s.After(0, [=, this](pc::SimPlatform&) {
        Answer(prompt, keys, skip == 0 ? times - 1 : times, delay, skip == 0 ? 0 : skip - 1);
      });
    });
  }

  // A caller who presses Return whenever the door has sent nothing for 20 ticks and the last key
  // has been read: every wait for a key ends, every question gets an empty answer, and what
  // arrives during pauses is thrown away by the watcher.
  void ImpatientCaller() {
    sim.EveryWait([this](pc::SimPlatform& s) {
      if (s.Sent().size() != quietSince_) {
        quietSince_ = s.Sent().size();
        quietTicks_ = 0;
        return;
      }
      if (++quietTicks_ >= 20 && s.PendingCallerBytes() == 0) {
        s.CallerSends("\r");
        quietTicks_ = 0;
      }
    });
  }

  // What was sent after the first `part`, or nothing when it was not sent.
  std::string SentAfter(const std::string& part) const {
    const std::string& all = sim.Sent();
    const auto at = all.find(part);
    return at == std::string::npos ? std::string() : all.substr(at + part.size());
  }

 private:
  std::size_t quietSince_ = 0;
  int quietTicks_ = 0;
};

// --- How many calls, and which outcomes ------------------------------------------------------

TEST_F(Calls, EveryModemIsCalledOnceWithEveryOutcomeOnceThenTheClosingScreens) {
  ImpatientCaller();
  std::set<std::vector<int>> orders;
  // Starts at different times of day seed the draws differently.
  const std::array<int, 6> startMinutes = {0, 7, 13, 29, 41, 58};
  for (int modems : {1, 5}) {
    for (int minute : startMinutes) {
      SCOPED_TRACE("modems " + std::to_string(modems) + ", minute " + std::to_string(minute));
      sim.SetTimeOfDay(9, minute, 0);
      StartCall(1, modems);
      std::vector<int> order;
      for (int call = 1; call <= modems; ++call) {
        const auto before = GameState.outcomeUsed;
        const CallEnd end = Dial();
        ASSERT_FALSE(end.dropped);
        EXPECT_EQ(end.next, call < modems ? GameScreen::kMenu : GameScreen::kAllModems);
        int played = 0;
        for (int o = 1; o <= 5; ++o) {
          if (GameState.outcomeUsed[o] == before[o]) continue;
          EXPECT_EQ(before[o], 0) << "outcome " << o << " played twice";
          played = o;
          order.push_back(o);
        }
        EXPECT_NE(played, 0) << "call " << call << " played no outcome to its end";
        EXPECT_EQ(GameState.dialNumber, call + 1);
      }
      EXPECT_EQ(static_cast<int>(order.size()), modems);
      if (modems == 5) orders.insert(order);
    }
  }
  EXPECT_GE(orders.size(), 2u) << "the same order of outcomes for every start";
}

TEST_F(Calls, TheAnnouncementShowsTheNumberAndTheModemsThenTenProgressMarks) {
  Answer("Press any key to continue.....", " ");
  StartCall(1, 3);
  GameState.dialNumber = 2;
  OnlyLeft(kBusySignal);
  EXPECT_EQ(Dial().next, GameScreen::kMenu);
  EXPECT_EQ(GameState.dialNumber, 3);
  const std::string white = "\x1b[37m", yellow = "\x1b[33m";
  EXPECT_EQ(Count(sim.Sent(), white + "Stand by, dialing number" + yellow + " 2" + white + " of" +
                                  yellow + " 3\r\n\r\n* * * * * * * * * * \r\n\r\n\x1b[5m" + white +
                                  "* BUSY SIGNAL *\r\n\x1b[0m\r\n\r\n\x1b[1m" + white +
                                  "You will have to try again later........\r\n\r\n\r\n"
                                  "Press any key to continue.....\r\n"),
            1);
}

TEST_F(Calls, PickOutcomeDrawsOnlyOutcomesNotPlayedYet) {
  StartCall();
  // Bit o - 1 set: outcome o has been played.
  for (int played : {0b00000, 0b00001, 0b01010, 0b10110, 0b11101, 0b01111}) {
    SCOPED_TRACE("played " + std::to_string(played));
    for (int o = 1; o <= 5; ++o)
      GameState.outcomeUsed[o] = (played >> (o - 1)) & 1;
    std::set<int> drawn;
    for (int i = 0; i < 200; ++i) {
      const int outcome = PickOutcome();
      ASSERT_GE(outcome, 1);
      ASSERT_LE(outcome, 5);
      EXPECT_EQ(GameState.outcomeUsed[outcome], 0) << "drew outcome " << outcome;
      drawn.insert(outcome);
    }
    EXPECT_EQ(static_cast<int>(drawn.size()), 5 - __builtin_popcount(played));
  }
}

TEST_F(Calls, WithEveryOutcomePlayedTheCallPlaysTheBusySignalAgainAndEnds) {
  // The caller escaped to the menu before agreeing to call: dialNumber stayed 0, and the sixth
  // call of five modems finds every outcome played.
  Answer("Press any key to continue.....", " ");
  StartCall(1, 5);
  GameState.dialNumber = 5;
  for (int o = 1; o <= 5; ++o)
    GameState.outcomeUsed[o] = 1;
  EXPECT_EQ(PickOutcome(), kBusySignal);
  const CallEnd end = Dial();
  EXPECT_FALSE(end.dropped);
  EXPECT_EQ(end.next, GameScreen::kAllModems);
  EXPECT_EQ(Count(sim.Sent(), "* BUSY SIGNAL *"), 1);
}

TEST_F(Calls, EndOfCallGoesToTheClosingScreensOnceEveryModemWasCalled) {
  StartCall();
  struct Case {
    int modems, dialNumber;
    GameScreen next;
  };
  for (const Case& c : {Case{1, 1, GameScreen::kMenu}, Case{1, 2, GameScreen::kAllModems},
                        Case{5, 5, GameScreen::kMenu}, Case{5, 6, GameScreen::kAllModems},
                        Case{0, 1, GameScreen::kAllModems}, Case{0, 0, GameScreen::kMenu}}) {
    GameState.modemCount = static_cast<std::int16_t>(c.modems);
    GameState.dialNumber = static_cast<std::int16_t>(c.dialNumber);
    EXPECT_EQ(EndOfCall(), c.next) << c.modems << " modems, next number " << c.dialNumber;
  }
}

// --- The Esc watcher during a call --------------------------------------------------------------

TEST_F(Calls, EscDuringAPauseOrTypeOutDropsTheCallWithinSixSeconds) {
  struct Case {
    const char* name;
    int outcome;         // the outcome left to draw
    const char* during;  // the key comes as soon as this is sent
    const char* keys;
    const char* afterwards;  // what the script sends later, never after a drop
  };
  const Case cases[] = {
      {"progress row", kBusySignal, "* ", "\x1b", "* BUSY SIGNAL *"},
      {"uplink's pause", kNewsUplink, "Please Standby.", "\x1b", "Not receiving your Transfer?"},
      {"type-out", kUucpSystem, "This is a closed", "\x1b", "This is an outdated password."},
      {"caller's cursor key in a pause", kNewsUplink, "Please Standby.", "\x1b[A",
       "Not receiving your Transfer?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall(1, 5);
    OnlyLeft(c.outcome);
    std::optional<std::uint64_t> keyAt, dropAt;
    sim.WhenSent(c.during, [&, keys = std::string(c.keys)](pc::SimPlatform& s) {
      keyAt = s.Elapsed();
      s.CallerSends(keys);
    });
    // The drop message waits for a key of its own: the rest of a cursor key must not be it.
    sim.WhenSent(kDropLine, [&](pc::SimPlatform& s) {
      dropAt = s.Elapsed();
      s.After(30, [](pc::SimPlatform& later) { later.CallerSends(" "); });
    });
    const CallEnd end = Dial();
    EXPECT_TRUE(end.dropped);
    EXPECT_EQ(end.next, GameScreen::kMenu);
    ASSERT_TRUE(keyAt && dropAt);
    EXPECT_LE(*dropAt - *keyAt, kSixSeconds + 2);
    EXPECT_GE(sim.Elapsed(), *dropAt + 30) << "the drop message took a key typed before it";
    EXPECT_EQ(GameState.outcomeUsed[c.outcome], 0);
    EXPECT_EQ(GameState.dialNumber, 2);  // the number was announced: it counts as dialled
    EXPECT_EQ(SentAfter(kDropLine), "\r\n\r\nPress any key to continue.....\r\n");
    EXPECT_EQ(Count(sim.Sent(), c.afterwards), 0);
    EXPECT_EQ(sim.PendingCallerBytes(), 0u);
  }
}

TEST_F(Calls, AnOutcomeAbandonedByTheEscCanBeDrawnAgainAndPlayedToItsEnd) {
  StartCall(1, 5);
  OnlyLeft(kNewsUplink);
  Answer("Please Standby.", "\x1b");
  Answer(kDropLine, " ");
  EXPECT_TRUE(Dial().dropped);
  EXPECT_EQ(GameState.outcomeUsed[kNewsUplink], 0);
  const CallEnd second = Dial();
  EXPECT_FALSE(second.dropped);
  EXPECT_EQ(second.next, GameScreen::kMenu);
  EXPECT_EQ(GameState.outcomeUsed[kNewsUplink], 1);
  EXPECT_EQ(GameState.dialNumber, 3);
  EXPECT_EQ(Count(sim.Sent(), "Logging you off this system."), 1);
}

TEST_F(Calls, AKeyOtherThanEscIsThrownAwayAndTheCallGoesOn) {
  StartCall(1, 5);
  OnlyLeft(kBusySignal);
  // Typed during the progress row: by the time the busy signal waits for a key, the watcher has
  // thrown it away, so the wait takes only the key typed after the prompt.
  Answer("* ", "x");
  std::optional<std::uint64_t> promptAt;
  sim.WhenSent("You will have to try again later", [&](pc::SimPlatform& s) {
    promptAt = s.Elapsed();
    s.After(40, [](pc::SimPlatform& later) { later.CallerSends(" "); });
  });
  const CallEnd end = Dial();
  EXPECT_FALSE(end.dropped);
  EXPECT_EQ(end.next, GameScreen::kMenu);
  EXPECT_EQ(GameState.outcomeUsed[kBusySignal], 1);
  EXPECT_EQ(Count(sim.Sent(), kDropLine), 0);
  ASSERT_TRUE(promptAt);
  EXPECT_GE(sim.Elapsed(), *promptAt + 40);
}

// --- Timed output ------------------------------------------------------------------------------

TEST_F(Calls, TypeOutTakesTwoTicksACharacterAndTypeOutFastOneAcrossMidnight) {
  // At every wait: how many bytes had been sent.
  std::vector<std::size_t> sentAtWait;
  sim.EveryWait([&](pc::SimPlatform& s) { sentAtWait.push_back(s.Sent().size()); });
  const std::string text = "This is a closed system......" + AnsiRed + "!";
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "TypeOutFast" : "TypeOut");
    sim.SetTimeOfDay(23, 59, 59);  // 18 ticks before midnight
    StartCall(0);
    sentAtWait.clear();
    const std::uint64_t start = sim.Elapsed();
    if (fast)
      TypeOutFast(text);
    else
      TypeOut(text);
    const std::size_t n = text.size();
    EXPECT_EQ(sim.Elapsed() - start, (fast ? 1 : 2) * n);
    EXPECT_EQ(sim.TakeSent(), text);
    // One character before the first wait, then the next after every one (fast) or every second.
    ASSERT_EQ(sentAtWait.size(), (fast ? 1 : 2) * n);
    for (std::size_t k = 0; k < sentAtWait.size(); ++k)
      EXPECT_EQ(sentAtWait[k], fast ? k + 1 : k / 2 + 1) << "wait " << k + 1;
  }
}

// --- The remote systems ------------------------------------------------------------------------

// The questionnaire's prompts, in order.
const std::array<const char*, 21> kQuestions = {
    "Please Enter your First Name> ",
    "Please Enter your Last Name> ",
    "Please Enter your Middle Name> ",
    "Please Enter your Street Address> ",
    "Please Enter your City> ",
    "Please Enter your Zip-Code> ",
    "Please Enter your Home Phone Number> ",
    "Please Enter your Business Number> ",
    "Please Enter your Modem Line Number> ",
    "Please Enter a Password> ",
    "Please Re-Enter Password for Verication> ",
    "Please Enter your Mothers Maiden Name> ",
    "Please Enter your SEX> ",
    "Please Enter your Birth Date> ",
    "Please Enter your Height> ",
    "Please Enter your Weight> ",
    "Please Enter your Hair Color> ",
    "Please Enter your Eye Color> ",
    "Please Enter your Race> ",
    "Are you new to bbsing [YES/NO] > ",
    "Have you ever called here before [YES/NO] > ",
};

// Where `part` was first sent, or npos.
std::size_t Where(const std::string& all, const std::string& part) {
  return all.find(part);
}

TEST_F(Calls, TheFrontEndsQuestionnaire) {
  // Small pictures for the three screen files, each one piece of the display.
  dir.Write("welcome.ans", "[WELCOME]");
  dir.Write("MENU.ANS", "[MENU]");
  dir.Write("Goodbye.Ans", "[GOODBYE]");
  std::vector<std::string> twenty;
  for (int q = 1; q <= 20; ++q)
    twenty.push_back("a" + std::to_string(q));
  const auto then = [&twenty](const std::string& last) {
    std::vector<std::string> all = twenty;
    all.push_back(last);
    return all;
  };
  std::vector<std::string> emptyTwentieth(twenty.begin(), twenty.end() - 1);
  emptyTwentieth.push_back("");
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // to the questions in order, each ended by Return
    bool whole;                        // the questionnaire runs to its end
  };
  const Case cases[] = {
      {"empty first name", {""}, false},
      {"empty answer to question 20", emptyTwentieth, false},
      {"empty answer to question 21", then(""), true},
      {"answers that are not YES or NO", then("xyz"), true},
      {"an answer too long for its field", then("maybe"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartCall(1, 5);
    OnlyLeft(kBbsFrontEnd);
    Answer("Press any Key to let me know you are a human", " ");
    Answer("Press Any Key To Continue.....", " ", 2);
    Answer("[MENU]", " ");
    Answer("Welcome back to the Wirefox!", " ");
    for (std::size_t q = 0; q < c.answers.size(); ++q)
      Answer(kQuestions[q], c.answers[q] + "\r");
    const CallEnd end = Dial();
    EXPECT_FALSE(end.dropped);
    EXPECT_EQ(end.next, GameScreen::kMenu);
    EXPECT_EQ(GameState.outcomeUsed[kBbsFrontEnd], 1);
    const std::string all = sim.Sent();
    // Each question asked at most once, in yellow, in a red-on-blue field; none after an
    // empty answer that ends the questionnaire.
    const std::size_t asked = c.answers.size();
    for (std::size_t q = 0; q < kQuestions.size(); ++q)
      EXPECT_EQ(Count(all, std::string("\x1b[33m") + kQuestions[q] + "\x1b[0m\x1b[31m\x1b[44m"),
                q < asked ? 1 : 0)
          << kQuestions[q];
    const int whole = c.whole ? 1 : 0;
    EXPECT_EQ(Count(all, "Please standby while I check users file against your info....."), whole);
    EXPECT_EQ(Count(all, "Ok, you're all set! Standby while the BBS loads......"), whole);
    EXPECT_EQ(Count(all, "Loading Kettlecrest"), whole);
    EXPECT_EQ(Count(all, "[MENU]"), whole);
    EXPECT_EQ(Count(all, "I'm Sorry, New user time is up! Please call back tommorro........"),
              whole);
    // The way out is the same for all: goodbye, a key, the carrier "dropped", welcome back.
    EXPECT_EQ(Count(all, "[WELCOME]"), 1);
    EXPECT_EQ(Count(all, "Data file not found."), 0);
    const std::size_t goodbye = Where(all, "[GOODBYE]");
    const std::size_t dropping = Where(all, "\r\n\r\nDropping Carrier....................\r\n");
    const std::size_t back = Where(all, "Welcome back to the Wirefox! Did you find anything good?");
    ASSERT_NE(goodbye, std::string::npos);
    EXPECT_LT(goodbye, Where(all, "\x1b[23;1H\x1b[37mPress Any Key To Continue....."));
    EXPECT_LT(goodbye, dropping);
    EXPECT_LT(dropping, back);
    EXPECT_NE(back, std::string::npos);
    if (c.answers.back() == "maybe") {
      EXPECT_EQ(Count(all, "may"), 1);
      EXPECT_EQ(Count(all, "mayb"), 0);
    }
  }
}

TEST_F(Calls, TheFrontEndShowsTheCallersSpeedAsTheDropFileGaveIt) {
  ImpatientCaller();
  for (const std::string speed : {"38400 Baud", "2400 BAUD,N,8,1", ""}) {
    SCOPED_TRACE(speed);
    StartCall();
    CallerInfo.CallerSpeed = speed;
    DoorText[CallerSpeed] = "9600 Baud (Fossil)";  // what the status row shows: not this
    OnlyLeft(kBbsFrontEnd);
    EXPECT_FALSE(Dial().dropped);
    EXPECT_EQ(Count(sim.TakeSent(),
                    "CONNECT Handshaking in progress Standby.. " + speed + "\x1b[0m\x1b[2J\x1b[H"),
              1);
  }
}

TEST_F(Calls, MissingScreenFilesShowTheMessageAndTheScriptGoesOn) {
  StartCall(1, 5);
  OnlyLeft(kBbsFrontEnd);
  Answer("Press any Key to let me know you are a human", " ");
  Answer("Press Any Key To Continue.....", " ", 2);
  for (std::size_t q = 0; q < kQuestions.size(); ++q)
    Answer(kQuestions[q], "y\r");
  // The menu picture is followed by a wait without a prompt: the key comes once the message has
  // had its time (72 ticks).
  Answer("Data file not found.", " ", 1, 90, 1);
  Answer("Welcome back to the Wirefox!", " ");
  const CallEnd end = Dial();
  EXPECT_FALSE(end.dropped);
  EXPECT_EQ(GameState.outcomeUsed[kBbsFrontEnd], 1);
  const std::string all = sim.Sent();
  EXPECT_EQ(Count(all, texts.missingFile), 3);
  EXPECT_EQ(Count(all, "Loading Kettlecrest\r\n" + texts.missingFile), 1);
  EXPECT_EQ(Count(all, "Dropping Carrier...................."), 1);
}

TEST_F(Calls, TheGovernmentSystemTakesAnyPasswordAndEndsWithWelcomeBack) {
  for (const std::string password : {"", "secret"}) {
    SCOPED_TRACE("password \"" + password + "\"");
    StartCall(1, 5);
    OnlyLeft(kUucpSystem);
    Answer("> ", password + "\r");
    Answer("Welcome back to the Wirefox!", " ");
    const CallEnd end = Dial();
    EXPECT_FALSE(end.dropped);
    EXPECT_EQ(end.next, GameScreen::kMenu);
    EXPECT_EQ(GameState.outcomeUsed[kUucpSystem], 1);
    const std::string all = sim.TakeSent();
    EXPECT_EQ(Count(all, "\r\n\r\nCONNECT Handshaking in progress Standby..  300 Baud  N,8,1\r\n"),
              1);
    // Black on blue, 8 wide; whatever was typed, the same answer follows.
    EXPECT_EQ(Count(all,
                    "Please enter system logon password\r\n> \x1b[0m\x1b[30m\x1b[44m        "
                    "\x1b[8D" +
                        password +
                        "\x1b[1m\x1b[37m\x1b[40m\r\n\r\n\r\n"
                        "This is an outdated password.\r\n"),
              1);
    EXPECT_EQ(Count(all, "DO NOT drop carrier.\r\n..............." + std::string("\r\n\r\n")), 1);
    EXPECT_EQ(Count(all, "\x1b[5m\r\n\x1b[31m** WARNING **\x1b[0m\r\n\x1b[1m\x1b[37m*****"), 1);
    EXPECT_EQ(Count(all, "immediatly!\r\n\r\nDropping carrier...............\x1b[40m\r\n\r\n"), 1);
    EXPECT_EQ(Count(all,
                    "Welcome back to the Wirefox! Did you find anything good?\r\n\r\n"
                    "Press any key to continue.....\r\n"),
              1);
  }
}

TEST_F(Calls, TheNewsUplinkWaitsInVainAndLogsOff) {
  StartCall(1, 5);
  OnlyLeft(kNewsUplink);
  const CallEnd end = Dial();
  EXPECT_FALSE(end.dropped);
  EXPECT_EQ(end.next, GameScreen::kMenu);
  EXPECT_EQ(GameState.outcomeUsed[kNewsUplink], 1);
  const std::string all = sim.Sent();
  EXPECT_EQ(Count(all, "CONNECT Handshaking in progress Standby... 1200 Baud  N,8,1\r\n\r\n"), 1);
  EXPECT_EQ(Count(all, "System Ready to receive transfer. Begin your NEWS File upload now."), 2);
  EXPECT_EQ(Count(all, "TcIp203 Transfer proticol issued to your Agency.\r\n\r\nSystem Ready"), 1);
  EXPECT_EQ(Count(all, "Logging you off this system.\r\n"), 1);
  EXPECT_EQ(Count(all, "Welcome back"), 0);
}

// `text` without the text fields' cursor moves back (ESC [ digits D).
std::string WithoutFieldMoves(const std::string& text) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\x1b[") == 0) {
      std::size_t end = i + 2;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
      if (end > i + 2 && end < text.size() && text[end] == 'D') {
        i = end;
        continue;
      }
    }
    kept += text[i];
  }
  return kept;
}

// --- A plain-text caller ---------------------------------------------------------------------

TEST_F(Calls, APlainTextCallerGetsTheSameCallsWithoutColour) {
  ImpatientCaller();
  StartCall(0, 5);
  for (int call = 1; call <= 5; ++call)
    EXPECT_FALSE(Dial().dropped);
  for (int o = 1; o <= 5; ++o)
    EXPECT_EQ(GameState.outcomeUsed[o], 1);
  const std::string all = sim.Sent();
  for (int call = 1; call <= 5; ++call)
    EXPECT_EQ(Count(all, "Stand by, dialing number " + std::to_string(call) +
                             " of 5\r\n\r\n* * * * * * * * * * "),
              1);
  // The only escape sequences are the text fields' own cursor moves, sent in every emulation.
  const std::string withoutFields = WithoutFieldMoves(all);
  EXPECT_EQ(withoutFields.find('\x1b'), std::string::npos);
  EXPECT_EQ(Count(all, "\r\n\r\n* BUSY SIGNAL *\r\n\r\n\r\nYou will have to try again later"), 1);
  EXPECT_EQ(Count(all, "** WARNING **\r\n*****"), 1);
}

// --- The door ends in the middle of a call --------------------------------------------------

TEST_F(Calls, CarrierLossTimeLimitAndIdleCallerEndTheDoorFromACall) {
  // Carrier lost during the progress row: no wait for input follows for a long time, so only the
  // watcher's poll notices it.
  {
    SCOPED_TRACE("carrier lost");
    StartCall(1, 5);
    OnlyLeft(kNewsUplink);
    int marksWhenLost = 0;
    sim.WhenSent("* ", [&](pc::SimPlatform& s) {
      s.SetCarrier(false);
      marksWhenLost = Count(s.Sent(), "* ");
    });
    EXPECT_EQ(RunDoor([] { Dial(); }), 0);
    EXPECT_LE(Count(sim.Sent(), "* "), marksWhenLost + 3);  // 3 pauses are 6 seconds
    EXPECT_EQ(Count(sim.Sent(), "CONNECT"), 0);
    EXPECT_FALSE(sim.LineOpen());
  }
  // A minute left: the uplink's long pauses run past it, and the next output ends the call.
  {
    SCOPED_TRACE("time limit");
    StartCall(1, 5);
    DoorText[MinutesText] = "1";
    StartCallClock();
    OnlyLeft(kNewsUplink);
    EXPECT_EQ(RunDoor([] { Dial(); }), 0);
    EXPECT_EQ(Count(sim.Sent(), texts.expired), 1);
    EXPECT_EQ(GameState.outcomeUsed[kNewsUplink], 0);
    EXPECT_FALSE(sim.LineOpen());
  }
  // Nobody answers the busy signal's prompt.
  {
    SCOPED_TRACE("idle caller");
    StartCall(1, 5);
    OnlyLeft(kBusySignal);
    EXPECT_EQ(RunDoor([] { Dial(); }), 0);
    EXPECT_EQ(Count(sim.Sent(), texts.idleHangup), 1);
    EXPECT_EQ(GameState.outcomeUsed[kBusySignal], 0);
    EXPECT_FALSE(sim.LineOpen());
  }
}

TEST_F(Calls, InLocalModeTheFrontEndShowsTheLocalSpeedText) {
  StartCall(1, 5, true);
  SetLocalCallerData();
  OnlyLeft(kBbsFrontEnd);
  // The console is the only screen: the sysop answers each prompt once it shows there.
  const std::vector<std::string> prompts = {"Press any Key to let me know", "Press Any Key To",
                                            "Please Enter your First Name>", "Press Any Key To",
                                            "Welcome back to the Wirefox!"};
  std::size_t answered = 0;
  bool shown = false;
  sim.EveryWait([&](pc::SimPlatform& s) {
    const std::string screen = s.ScreenText();
    if (screen.find("CONNECT Handshaking in progress Standby.. 0 BAUD,N,8,1") != std::string::npos)
      shown = true;
    if (answered < prompts.size() && screen.find(prompts[answered]) != std::string::npos &&
        s.PendingKeys() == 0) {
      s.PressKeys("\r");
      ++answered;
    }
  });
  std::optional<CallEnd> end;
  EXPECT_EQ(RunDoor([&end] { end = Dial(); }), std::nullopt);
  EXPECT_TRUE(shown);
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->dropped);
  EXPECT_EQ(GameState.outcomeUsed[kBbsFrontEnd], 1);
  EXPECT_EQ(sim.Sent(), "");
}

// --- Whole games -------------------------------------------------------------------------------

const std::string kMenuPrompt = " Use Arrow Keys or SPACE bar and press Return/Enter: ";

class CallGames : public test::GameTest {};

TEST_F(CallGames, EscDuringTheProgressRowDropsToTheMenu) {
  Configure();
  auto replies = test::ToTheFirstCall();
  replies.push_back({"Stand by, dialing number", "\x1b", 1});  // in the progress row's pause
  replies.push_back({kDropLine + "\r\n\r\nPress any key to continue.....\r\n", "x", 1});
  replies.push_back({kMenuPrompt, "7\r", 1});  // Home: QUIT
  Replies(replies);
  EXPECT_EQ(Play(), 0);
  const std::string& all = sim.Sent();
  const auto drop = all.find(kDropLine);
  ASSERT_NE(drop, std::string::npos);
  EXPECT_EQ(Count(all, "Stand by, dialing number"), 1);
  EXPECT_LT(all.find("Stand by, dialing number"), drop);
  EXPECT_LT(drop, all.find(kMenuPrompt));
  EXPECT_LT(all.find(kMenuPrompt), all.find("The preceding program was a test"));
  EXPECT_EQ(Count(all, "CONNECT"), 0);
  EXPECT_EQ(GameState.dialNumber, 2);
  for (int o = 1; o <= 5; ++o)
    EXPECT_EQ(GameState.outcomeUsed[o], 0);
}

TEST_F(CallGames, OneModemOneCallThenTheClosingScreens) {
  Configure();
  auto replies = test::ToTheFirstCall();
  // Whatever the outcome: every wait for a key and every question gets Return.
  for (const test::Reply& reply : test::ThroughEveryCall())
    replies.push_back(reply);
  Replies(replies);
  // The figures are drawn when the statistics appear; one modem is found.
  sim.WhenSent(test::kQuestionPrompt, [](pc::SimPlatform&) { GameState.modemCount = 1; });
  EXPECT_EQ(Play(), 0);
  const std::string& all = sim.Sent();
  EXPECT_EQ(Count(all, "Stand by, dialing number\x1b[33m 1\x1b[37m of\x1b[33m 1\r\n"), 1);
  EXPECT_EQ(Count(all, "That's all the modems The Wirefox discovered last night!"), 1);
  EXPECT_EQ(Count(all, kMenuPrompt), 0);
  EXPECT_EQ(Count(all, "The preceding program was a test"), 1);
  int played = 0;
  for (int o = 1; o <= 5; ++o)
    played += GameState.outcomeUsed[o];
  EXPECT_EQ(played, 1);
}

}  // namespace
}  // namespace wirefox
