// The game's opening screens, the night's figures with the question, the found-numbers menu and
// the closing screens: single screens on an open call (exact bytes and console cells), and whole
// games played by a scripted caller, all in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/game_random.h"
#include "game/game_state.h"
#include "tests/support/call_fixture.h"
#include "tests/support/game_fixture.h"
#include "wirefox/main/door_state.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/pc/clock.h"
#include "wirefox/pc/video.h"

namespace wirefox {
namespace {

using test::AltKey;
using test::Count;
using test::kScanX;

const std::string kReset = "\x1b[0m", kBlink = "\x1b[5m", kBold = "\x1b[1m", kRed = "\x1b[31m",
                  kGreen = "\x1b[32m", kYellow = "\x1b[33m", kMagenta = "\x1b[35m",
                  kCyan = "\x1b[36m", kWhite = "\x1b[37m";
const std::string kAnsiClear = "\x1b[0m\x1b[2J\x1b[H";

// The prompts of the screens, as the caller sees them.
using test::kDisclaimerPrompt;
using test::kStatsPrompt;
using test::kWelcomePrompt;
const std::string kQuestion = "Would you like to call these numbers now?  [Y/n]";
const std::string kMenuPrompt = " Use Arrow Keys or SPACE bar and press Return/Enter: ";
const std::string kDropMessage = "You have dropped carrier from this call! Another close one?";

// The ticks of the PC clock in `seconds` seconds, rounded up.
std::uint64_t TicksIn(double seconds) {
  return static_cast<std::uint64_t>(std::ceil(seconds * pc::kTicksPerDay / 86400.0));
}

// Moves the PC clock `seconds` forward, as the time it takes a slow line to carry the output sent
// meanwhile (the simulated line carries it at once).
void ClockForward(pc::SimPlatform& s, int seconds) {
  const std::uint64_t now = s.Ticks();
  const auto secondOfDay = static_cast<int>(now * 86400 / pc::kTicksPerDay);
  s.SetTimeOfDay(0, 0, secondOfDay + seconds + 1);
}

// --- Single screens on an open call ------------------------------------------------------------

class Screens : public test::CallTest {
 protected:
  // Opens the call afresh for `emulation` (also for each case of a table), with the game's colour
  // strings for that caller and the game's record back at zero.
  void Open(int emulation = 1) {
    ReopenCall(emulation);
    SetAnsiAttributeStrings(emulation >= 1 ? "1" : "0");
    GameState = GameStateRecord{};
    pc::ClearPage(sim.Video());
  }
  // The caller sends `keys` as soon as `prompt` has been sent.
  void AnswerWhenSent(const std::string& prompt, const std::string& keys) {
    sim.WhenSent(prompt, [keys](pc::SimPlatform& s) { s.CallerSends(keys); });
  }
  std::string Cells(int row, int column, int length) const {
    return sim.RowText(row).substr(static_cast<std::size_t>(column - 1),
                                   static_cast<std::size_t>(length));
  }
  std::uint8_t Attr(int row, int column) { return sim.Video().AttrAt(row, column); }
};

// The disclaimer with the colour strings of one kind of caller: empty for plain text.
std::string DisclaimerText(bool graphics, const std::string& clear) {
  const auto a = [graphics](const std::string& sequence) {
    return graphics ? sequence : std::string();
  };
  return clear + a(kBold) + a(kWhite) + "Opening Rem screen to hopefully cover my butt!\r\n" +
         "\r\n" + a(kYellow) +
         "Remember to be very careful with whom you pass this program to!\r\n" + a(kYellow) +
         "You should never give a copy of this program to someone whom you do not know\r\n" +
         a(kYellow) + "and trust! This program is for System Operators only!\r\n" + a(kYellow) +
         "The Author will remain anonymous but can be contacted through the SysOp of\r\n" +
         a(kYellow) + "The Tarnwick BBS 555-555-0100. Leave a message to the sysop\r\n" +
         a(kYellow) + "concerning the 'Wirefox Project' and he will forward it to me.\r\n" +
         "\r\n" + a(kRed) + a(kBlink) +
         "This program and data files should NEVER be released to the General Public!\r\n" +
         "\r\n" + a(kBold) + "\r\n" + a(kReset) + "\r\n" + a(kBold) + "\r\n" + a(kCyan) +
         "For those of you who never read docs: The Wirefox can be started from\r\n" + a(kCyan) +
         "the command line with the /D option to have Wirefox dial random phone\r\n" + a(kCyan) +
         "numbers in the area code you enter in the setup file.\r\n" + "\r\n\r\n" + a(kWhite) +
         kDisclaimerPrompt + "\r\n";
}

TEST_F(Screens, DisclaimerIsSentExactlyAndWaitsForAnyKey) {
  struct Case {
    int emulation;
    std::string clear;
  };
  for (const Case& c : {Case{1, kAnsiClear}, Case{0, "\x0c"}}) {
    SCOPED_TRACE(c.emulation);
    Open(c.emulation);
    sim.WhenSent(kDisclaimerPrompt, [](pc::SimPlatform& s) {
      s.After(40, [](pc::SimPlatform& t) { t.PressKeys("q"); });
    });
    const std::uint64_t start = sim.Elapsed();
    EXPECT_EQ(DisclaimerScreen(), GameScreen::kWelcome);
    EXPECT_GE(sim.Elapsed(), start + 40);  // the screen waited for the key
    const std::string sent = sim.TakeSent();
    const std::string before = DisclaimerText(c.emulation >= 1, c.clear);
    ASSERT_EQ(sent.substr(0, before.size()), before);
    // After the key: the screen cleared and bold sent for what follows.
    EXPECT_EQ(sent.substr(before.size()), c.clear + (c.emulation >= 1 ? kBold : ""));
    if (c.emulation == 0) {
      // The three lines of bold, reset and bold are three empty lines, and no escape at all.
      EXPECT_NE(sent.find("General Public!\r\n\r\n\r\n\r\n\r\nFor those"), std::string::npos);
      EXPECT_EQ(sent.find('\x1b'), std::string::npos);
    }
  }
}

TEST_F(Screens, PlainTextCallerIsSentNoEscapeByTheseScreens) {
  Open(0);
  CallerInfo.SysopFirstName = "Grace";
  CallerInfo.SysopLastName = "Hopper";
  AnswerWhenSent(kDisclaimerPrompt, "x");
  AnswerWhenSent(kWelcomePrompt, "\x1b\r");
  AnswerWhenSent(kStatsPrompt, "x");
  AnswerWhenSent(kQuestion, "Y");
  EXPECT_EQ(DisclaimerScreen(), GameScreen::kWelcome);
  EXPECT_EQ(WelcomeScreen(), GameScreen::kStatistics);
  EXPECT_EQ(StatsScreen(), GameScreen::kNotice);
  EXPECT_EQ(NoticeScreen(), GameScreen::kDialling);
  AnswerWhenSent("Press any key to continue.....\r\n", "x");
  EXPECT_EQ(AllModemsScreen(), GameScreen::kFinal);
  AnswerWhenSent("Press any key to continue.....\r\n", "x");
  EXPECT_EQ(RunDoor([] { FinalScreen(); }), 0);
  const std::string sent = sim.TakeSent();
  const std::size_t leaving = sent.rfind("Press any key to continue.....\r\n");
  ASSERT_NE(leaving, std::string::npos);
  EXPECT_EQ(sent.substr(0, leaving).find('\x1b'), std::string::npos);
  EXPECT_EQ(Count(sent, "Quillmore, The Tarnwick and Grace Hopper.\r\n"), 1);
  EXPECT_EQ(Count(sent, "Stats since Midnight of "), 1);
}

// One turn of the animation as an AVATAR caller is sent it: the attribute, the position, the
// phrase.
std::string AvatarTurn(int attribute, int row, int column, const std::string& phrase) {
  std::string turn = "\x16\x01";
  turn += static_cast<char>(attribute);
  turn += "\x16\x08";
  turn += static_cast<char>(row);
  turn += static_cast<char>(column);
  return turn + phrase;
}

TEST_F(Screens, WelcomeAnimationSendsEveryTurnAsDrawn) {
  // An AVATAR caller is sent the attribute byte itself: background * 16 + foreground, cut to a
  // byte, so the background number's run up to 100 shows in it.
  Open(2);
  GameRandom.state = 0x0123456789ABCDEFull;
  std::vector<double> draws;
  for (int i = 0; i < 400; ++i)
    draws.push_back(RandomNumber());
  GameRandom.state = 0x0123456789ABCDEFull;
  std::string expected;
  for (int i = 1; i <= 200; ++i) {
    const int attribute = ((i % 100 + 1) * 16 + i % 15 + 1) & 255;
    const double r1 = draws[static_cast<std::size_t>(2 * (i - 1))];
    const double r2 = draws[static_cast<std::size_t>(2 * (i - 1) + 1)];
    const int row = static_cast<int>(std::nearbyint(r1 * 19 + 3));
    const int column = static_cast<int>(std::nearbyint(r2 * 65 + 1));
    expected += AvatarTurn(attribute, row, column,
                           ScatterTitles[static_cast<std::size_t>((i - 1) % 8 + 1)]);
  }
  AnswerWhenSent(kWelcomePrompt, "\r");
  EXPECT_EQ(WelcomeScreen(), GameScreen::kStatistics);
  const std::string sent = sim.TakeSent();
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(sent.substr(0, expected.size()), expected);
  // The panel follows: 11 on 3 for the box, whose frame starts right after the last phrase.
  EXPECT_EQ(sent.substr(expected.size(), 3), std::string("\x16\x01\x3b"));
}

// A text sent after a cursor move ESC [ row ; column H, up to the next escape.
struct Placed {
  int row = 0;
  int column = 0;
  std::string text;
};
std::vector<Placed> PlacedTexts(const std::string& sent) {
  std::vector<Placed> found;
  const auto number = [&sent](std::size_t& at) {
    int value = 0;
    const std::size_t first = at;
    while (at < sent.size() && sent[at] >= '0' && sent[at] <= '9')
      value = value * 10 + (sent[at++] - '0');
    return at > first ? value : -1;
  };
  for (std::size_t at = sent.find("\x1b["); at != std::string::npos; at = sent.find("\x1b[", at)) {
    at += 2;
    Placed placed;
    placed.row = number(at);
    if (placed.row < 0 || at >= sent.size() || sent[at] != ';') continue;
    ++at;
    placed.column = number(at);
    if (placed.column < 0 || at >= sent.size() || sent[at] != 'H') continue;
    ++at;
    const std::size_t end = std::min(sent.find('\x1b', at), sent.size());
    placed.text = sent.substr(at, end - at);
    found.push_back(placed);
  }
  return found;
}

TEST_F(Screens, WelcomeAnimationCyclesThePhrasesOverRowsThreeToTwentyTwo) {
  Open(1);
  int lowestRow = 99, highestRow = 0, lowestColumn = 99, highestColumn = 0;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    GameRandom.state = seed * 0xD1B54A32D192ED03ull;  // twelve unrelated sequences
    AnswerWhenSent(kWelcomePrompt, "\r");
    ASSERT_EQ(WelcomeScreen(), GameScreen::kStatistics);
    const std::string sent = sim.TakeSent();
    // The animation ends where the box begins, at its top left corner.
    const std::string animation = sent.substr(0, sent.find("\x1b[10;10H\xd5"));
    std::vector<std::string> phrases;
    for (const Placed& placed : PlacedTexts(animation)) {
      lowestRow = std::min(lowestRow, placed.row);
      highestRow = std::max(highestRow, placed.row);
      lowestColumn = std::min(lowestColumn, placed.column);
      highestColumn = std::max(highestColumn, placed.column);
      phrases.push_back(placed.text);
    }
    ASSERT_EQ(phrases.size(), 200u);
    for (std::size_t k = 0; k < phrases.size(); ++k)
      ASSERT_EQ(phrases[k], ScatterTitles[k % 8 + 1]) << "phrase " << k + 1;
    EXPECT_EQ(std::count(phrases.begin(), phrases.end(), ScatterTitles[1]), 25);
    EXPECT_EQ(phrases.back(), ScatterTitles[8]);
  }
  // Rounded to the nearest, not cut: both ends of the ranges are reached and never passed.
  EXPECT_EQ(lowestRow, 3);
  EXPECT_EQ(highestRow, 22);
  EXPECT_EQ(lowestColumn, 1);
  EXPECT_EQ(highestColumn, 66);
}

TEST_F(Screens, WelcomePanelWaitsForEnterAndIgnoresOtherKeys) {
  Open(1);
  sim.WhenSent(kWelcomePrompt, [](pc::SimPlatform& s) {
    s.CallerSends("\x1b aQ");
    s.PressKeys("z ");
    s.After(100, [](pc::SimPlatform& t) { t.CallerSends("\r"); });
  });
  const std::uint64_t start = sim.Elapsed();
  EXPECT_EQ(WelcomeScreen(), GameScreen::kStatistics);
  EXPECT_GE(sim.Elapsed(), start + 100);  // nothing before the Enter ended the wait
  EXPECT_EQ(sim.PendingCallerBytes(), 0u);
  EXPECT_EQ(sim.PendingKeys(), 0u);
  // The panel: a box of double horizontal lines in 11 on 3 from (10, 10) to (14, 70), and the
  // texts in 15 on 3 and 14 on 3; none of the ignored keys shows.
  EXPECT_EQ(sim.Video().CharAt(10, 10), 0xD5);
  EXPECT_EQ(Attr(10, 10), 0x3B);
  EXPECT_EQ(sim.Video().CharAt(14, 70), 0xBE);
  EXPECT_EQ(Cells(11, 19, 35), "Welcome to The Wirefox Version  1.4");
  EXPECT_EQ(Attr(11, 19), 0x3F);
  EXPECT_EQ(Cells(12, 19, 41), "It ain't pretty but it gets the job done!");
  EXPECT_EQ(Cells(13, 26, 27), "Press [Enter] to continue. ");
  EXPECT_EQ(Attr(13, 26), 0x3E);
  const std::string sent = sim.TakeSent();
  EXPECT_NE(sent.find("\x1b[11;19HWelcome to The Wirefox Version  1.4\r\n"), std::string::npos);
  const std::string last = "\x1b[13;26HPress [Enter] to continue.";
  ASSERT_GE(sent.size(), last.size());
  EXPECT_EQ(sent.substr(sent.size() - last.size()), last);  // the last thing sent
}

// --- The night's figures -------------------------------------------------------------------

struct FigureRow {
  std::string label;
  std::string arrow;
  std::int16_t GameStateRecord::*field;
};
const std::vector<FigureRow>& FigureRows() {
  static const std::vector<FigureRow> rows = {
      {"Phone calls made", " ------------------------------------------------> ",
       &GameStateRecord::callsMade},
      {"Connections", "  ----------------------------------------------------> ",
       &GameStateRecord::connections},
      {"Modem Connections", " -----------------------------------------------> ",
       &GameStateRecord::modemCount},
      {"Busy Signals", "  ---------------------------------------------------> ",
       &GameStateRecord::busySignals},
      {"No Carriers", "  ----------------------------------------------------> ",
       &GameStateRecord::noCarriers},
      {"Pissed off people answering a modem call signal after midnight! ", "-> ",
       &GameStateRecord::angryAnswers},
  };
  return rows;
}

TEST_F(Screens, StatisticsShowTodaysDateAndTheFiguresInColumnSixtyEight) {
  struct Case {
    pc::CalendarDate date;
    std::string text;
  };
  for (const Case& c : {Case{{2027, 1, 5}, "01-05-2027"}, Case{{1999, 12, 31}, "12-31-1999"}}) {
    SCOPED_TRACE(c.text);
    Open(1);
    sim.SetDate(c.date);
    AnswerWhenSent(kStatsPrompt, "x");
    EXPECT_EQ(StatsScreen(), GameScreen::kNotice);
    const std::string sent = sim.TakeSent();
    // The title is centred with its two colour sequences counted: 44 characters, 17 to the right.
    EXPECT_NE(sent.find(kAnsiClear + kBold + "\r\n\x1b[40m\r\n\x1b[17C" + kCyan +
                        "Stats since Midnight of " + kYellow + c.text + "\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(Cells(3, 18, 34), "Stats since Midnight of " + c.text);
    const std::string area =
        "Using Setup data file, all calls made to the 202 Area code. Washington D.C. ";
    EXPECT_EQ(Cells(5, 1, static_cast<int>(area.size())), area);
    EXPECT_NE(
        sent.find(kWhite + "Using Setup data file, all calls made to the" + kYellow + " 202 " +
                  kWhite + "Area code." + kYellow + " Washington D.C. \r\n\r\n\r\n"),
        std::string::npos);
    for (std::size_t k = 0; k < FigureRows().size(); ++k) {
      const FigureRow& figure = FigureRows()[k];
      SCOPED_TRACE(figure.label);
      ASSERT_EQ((figure.label + figure.arrow).size(), 67u);
      const std::string digits = NumText(GameState.*figure.field);
      const std::string tail = k == 5 ? kCyan + " He he..." : "";
      EXPECT_EQ(Count(sent, kCyan + figure.label + kMagenta + figure.arrow + kYellow + " " +
                                digits + tail + "\r\n"),
                1);
      const int row = 8 + static_cast<int>(k);
      EXPECT_EQ(Cells(row, 1, 67), figure.label + figure.arrow);
      EXPECT_EQ(Cells(row, 68, 1 + static_cast<int>(digits.size())), " " + digits);
      EXPECT_EQ(Attr(row, 69), 0x0E);  // bright yellow on black
    }
    EXPECT_NE(sent.find("\r\n\r\n" + kWhite + kStatsPrompt + "\r\n"), std::string::npos);
  }
}

TEST_F(Screens, FiguresStayInTheirRangesAndAddUp) {
  Open(1);
  sim.SetSpinLimit(1u << 30);  // thousands of draws without a wait in between
  struct Seen {
    int low = 32767, high = -32768;
    void Add(int value) {
      low = std::min(low, value);
      high = std::max(high, value);
    }
  } calls, modems, busy, noCarriers, angry;
  for (int k = 0; k < 3000; ++k) {
    sim.SetTimeOfDay(k / 3600 % 24, k / 60 % 60, k % 60);
    DrawFigures();
    const GameStateRecord& g = GameState;
    ASSERT_GE(g.callsMade, 300);
    ASSERT_LE(g.callsMade, 500);
    ASSERT_GE(g.modemCount, 1);
    ASSERT_LE(g.modemCount, 5);
    ASSERT_GE(g.busySignals, 10);
    ASSERT_LE(g.busySignals, 30);
    ASSERT_GE(g.noCarriers, 17);
    ASSERT_LE(g.noCarriers, 50);
    ASSERT_EQ(g.connections, g.callsMade - g.busySignals - g.noCarriers);
    ASSERT_EQ(g.angryAnswers, g.connections - g.modemCount);
    ASSERT_EQ(g.dialNumber, 0);
    calls.Add(g.callsMade);
    modems.Add(g.modemCount);
    busy.Add(g.busySignals);
    noCarriers.Add(g.noCarriers);
    angry.Add(g.angryAnswers);
  }
  // Every end of every range turns up.
  EXPECT_EQ(calls.low, 300);
  EXPECT_EQ(calls.high, 500);
  EXPECT_EQ(modems.low, 1);
  EXPECT_EQ(modems.high, 5);
  EXPECT_EQ(busy.low, 10);
  EXPECT_EQ(busy.high, 30);
  EXPECT_EQ(noCarriers.low, 17);
  EXPECT_EQ(noCarriers.high, 50);
  EXPECT_GE(angry.low, 215);
  EXPECT_LE(angry.high, 472);
}

TEST_F(Screens, FiguresFollowTheTimeOfDay) {
  // The same state of the generator at two times of day gives other figures: the draws are
  // re-seeded from the clock.
  Open(1);
  int differing = 0;
  for (int k = 0; k < 20; ++k) {
    GameRandom.state = 42;
    sim.SetTimeOfDay(1, 0, k);
    DrawFigures();
    const GameStateRecord first = GameState;
    GameRandom.state = 42;
    sim.SetTimeOfDay(2, 0, k);
    DrawFigures();
    if (first.callsMade != GameState.callsMade || first.modemCount != GameState.modemCount ||
        first.busySignals != GameState.busySignals || first.noCarriers != GameState.noCarriers)
      ++differing;
  }
  EXPECT_EQ(differing, 20);
}

// --- The menu and the closing screens --------------------------------------------------------

TEST_F(Screens, MenuPromptOnRowSixteenAndTheChoice) {
  struct Case {
    std::string keys;
    GameScreen next;
  };
  const std::vector<Case> cases = {
      {"\r", GameScreen::kDialling},     // opens on "Dial Next Number"
      {"\x1b[D\r", GameScreen::kFinal},  // left to "QUIT"
      {" \r", GameScreen::kFinal},       // the space bar wraps round to "QUIT"
      {"  \r", GameScreen::kDialling},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    Open(1);
    AnswerWhenSent("Dial Next Number", c.keys);
    EXPECT_EQ(FoundNumbersMenu(), c.next);
    const std::string sent = sim.TakeSent();
    const std::string opening = kAnsiClear + kBold + "\r\n" + kBold;
    EXPECT_EQ(sent.substr(0, opening.size()), opening);
    EXPECT_EQ(Count(sent, "\x1b[16;1H" + kMenuPrompt + "\r\n\r\n"), 1);
    EXPECT_EQ(Cells(16, 1, 53), kMenuPrompt);
    EXPECT_EQ(Attr(16, 2), 0x0E);  // 14 on 0
    EXPECT_NE(sim.RowText(18).find("QUIT"), std::string::npos);
    EXPECT_NE(sim.RowText(18).find("Dial Next Number"), std::string::npos);
  }
}

TEST_F(Screens, AllModemsScreenIsSentExactly) {
  Open(1);
  sim.WhenSent("Press any key to continue.....\r\n", [](pc::SimPlatform& s) {
    s.After(30, [](pc::SimPlatform& t) { t.CallerSends("k"); });
  });
  const std::uint64_t start = sim.Elapsed();
  EXPECT_EQ(AllModemsScreen(), GameScreen::kFinal);
  EXPECT_GE(sim.Elapsed(), start + 30);
  EXPECT_EQ(sim.TakeSent(),
            kAnsiClear + kBold + "\r\n" + kYellow +
                "That's all the modems The Wirefox discovered last night!\r\n\r\n" + kYellow +
                "Remember to leave this program running tonight so we can find some more\r\n\r\n" +
                kYellow + "modems to call!!!!!!\r\n\r\nPress any key to continue.....\r\n");
}

TEST_F(Screens, FinalScreenNamesTheSysopThenLeavesAtAKey) {
  struct Case {
    std::string first, last, line;
  };
  const std::vector<Case> cases = {
      {"Grace", "Hopper", "Quillmore, The Tarnwick and Grace Hopper."},
      {"", "", "Quillmore, The Tarnwick and  ."},
      {"de la", "Cruz-O'Hara ", "Quillmore, The Tarnwick and de la Cruz-O'Hara ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Open(1);
    CallerInfo.SysopFirstName = c.first;
    CallerInfo.SysopLastName = c.last;
    sim.WhenSent("Press any key to continue.....\r\n", [](pc::SimPlatform& s) {
      s.After(30, [](pc::SimPlatform& t) { t.CallerSends("k"); });
    });
    const std::uint64_t start = sim.Elapsed();
    EXPECT_EQ(RunDoor([] { FinalScreen(); }), 0);
    EXPECT_GE(sim.Elapsed(), start + 30);
    const std::string expected =
        kAnsiClear + kBold + "\r\n\r\n\r\n\r\n" + kGreen +
        "The preceding program was a test of your intelligence brought to you by\r\n" + kGreen +
        c.line + "\r\n\r\n" + kCyan +
        "If you dropped carrier and quit to get to this screen, you PASSED!\r\n" + kCyan +
        "If not, you should give up the life of a HACKER as you failed miserably\r\n" +
        "\r\n\r\n\r\n\r\n" + kCyan + "Press any key to continue.....\r\n";
    const std::string sent = sim.TakeSent();
    EXPECT_EQ(sent.substr(0, expected.size()), expected);
    EXPECT_FALSE(sim.LineOpen());  // left the door
  }
}

// --- Whole games ---------------------------------------------------------------------------

class Games : public test::GameTest {
 protected:
  // The sysop sends the caller back to the BBS as soon as a call is announced.
  void SysopEndsTheGameAtTheFirstCall() {
    sim.WhenSent("Stand by, dialing number",
                 [](pc::SimPlatform& s) { s.PressKey(AltKey(kScanX)); });
  }
};

class Answers : public Games, public testing::WithParamInterface<const char*> {};

TEST_P(Answers, NoGoesToTheFinalScreen) {
  ConfigureSysop("Grace", "Hopper");
  auto replies = test::OpeningReplies();
  replies.push_back({kQuestion, GetParam(), 1});
  Replies(replies);
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(Sent(kGreen + "Quillmore, The Tarnwick and Grace Hopper.\r\n"), 1);
  EXPECT_EQ(Sent("Stand by, dialing number"), 0);
  EXPECT_EQ(GameState.dialNumber, 0);
  EXPECT_GE(GameState.callsMade, 300);  // the figures were drawn and kept
}
INSTANTIATE_TEST_SUITE_P(Screens, Answers, testing::Values("N", "n"));

TEST_F(Games, EmptySysopNamesLeaveABlankAndAFullStop) {
  ConfigureSysop("", "");
  auto replies = test::OpeningReplies();
  replies.push_back({kQuestion, "N", 1});
  Replies(replies);
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(Sent(kGreen + "Quillmore, The Tarnwick and  .\r\n"), 1);
}

class CallAnswers : public Games, public testing::WithParamInterface<const char*> {};

TEST_P(CallAnswers, AnyOtherKeyStartsTheCalls) {
  Configure();
  auto replies = test::OpeningReplies();
  replies.push_back({kQuestion, GetParam(), 1});
  Replies(replies);
  SysopEndsTheGameAtTheFirstCall();
  EXPECT_EQ(Play(), 0);
  // The first number of the night's modems is announced.
  EXPECT_EQ(Sent("Stand by, dialing number" + kYellow + " 1" + kWhite + " of" + kYellow + " " +
                 NumText(GameState.modemCount) + "\r\n"),
            1);
  EXPECT_EQ(Sent("Quillmore"), 0);
  EXPECT_EQ(Sent(kDropMessage), 0);  // an Esc answering the question never reaches the watcher
}
INSTANTIATE_TEST_SUITE_P(Screens, CallAnswers, testing::Values("Y", "y", "\r", " ", "\x1b", "j"));

TEST_F(Games, EscDuringTheWelcomeAnimationDropsToTheMenuBeforeTheFigures) {
  Configure();
  auto replies = test::OpeningReplies();
  replies.push_back({kDropMessage + "\r\n\r\nPress any key to continue.....\r\n", "x", 1});
  replies.push_back({kMenuPrompt, "\r", 1});  // Dial Next Number
  Replies(replies);
  std::uint64_t escTick = 0, dropTick = 0;
  std::optional<GameStateRecord> atMenu;
  // The Esc arrives while the fourth phrase goes out, and the output of the animation goes on
  // until the watcher's period falls due.
  sim.WhenSent(ScatterTitles[4], [&escTick](pc::SimPlatform& s) {
    s.CallerSends("\x1b");
    escTick = s.Ticks();
    ClockForward(s, 6);
  });
  sim.WhenSent(kDropMessage, [&dropTick](pc::SimPlatform& s) { dropTick = s.Ticks(); });
  sim.WhenSent(kMenuPrompt, [&atMenu](pc::SimPlatform&) { atMenu = GameState; });
  SysopEndsTheGameAtTheFirstCall();
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(Sent(kGreen + kDropMessage + "\r\n\r\nPress any key to continue.....\r\n"), 1);
  EXPECT_LE(dropTick - escTick, TicksIn(7));
  // The animation was abandoned at the end of its turn, and the figures never shown.
  EXPECT_EQ(Sent(ScatterTitles[4]), 1);
  EXPECT_EQ(Sent(ScatterTitles[6]), 0);  // (phrase 5 is a word of the disclaimer too)
  EXPECT_EQ(Sent(ScatterTitles[8]), 0);
  EXPECT_EQ(Sent(kWelcomePrompt), 0);
  EXPECT_EQ(Sent("Stats since Midnight"), 0);
  ASSERT_TRUE(atMenu.has_value());
  EXPECT_EQ(atMenu->callsMade, 0);
  EXPECT_EQ(atMenu->modemCount, 0);
  EXPECT_EQ(atMenu->busySignals, 0);
  EXPECT_EQ(atMenu->noCarriers, 0);
  EXPECT_EQ(atMenu->connections, 0);
  EXPECT_EQ(atMenu->angryAnswers, 0);
  EXPECT_EQ(atMenu->dialNumber, 0);
  // Dial Next Number announces number 0 of 0.
  EXPECT_EQ(Sent("Stand by, dialing number" + kYellow + " 0" + kWhite + " of" + kYellow + " 0\r\n"),
            1);
}

}  // namespace
}  // namespace wirefox
