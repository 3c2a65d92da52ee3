#include "wirefox/door/call_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/call_fixture.h"
#include "tests/support/door_fixture.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/housekeeping.h"
#include "wirefox/input/sysop_keys.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/clock.h"
#include "wirefox/pc/program_exit.h"
#include "wirefox/pc/sim_platform.h"

namespace wirefox {
namespace {

std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// `text` placed on a row of 80 blanks from `column` on, cut at column 80.
std::string RowWith(std::string_view text, int column) {
  std::string row = Blanks(80);
  const std::size_t at = static_cast<std::size_t>(column - 1);
  row.replace(at, std::min(text.size(), 80 - at), text.substr(0, 80 - at));
  return row;
}

// The caller's status row with the fixture's texts and a minutes field.
std::string StatusRow(std::string_view field, std::string_view speed = "38400 Baud",
                      int speedColumn = 42) {
  std::string row = RowWith("Ada Lovelace", 2);
  row.replace(static_cast<std::size_t>(speedColumn - 1), speed.size(), speed);
  row.replace(71, std::min<std::size_t>(field.size(), 9), field.substr(0, 9));
  return row;
}

const std::string kAttr27(80, 27);

class CallClock : public test::DoorTest {
 protected:
  // Opens the door for one case of a table: the session back to its first values, the whole
  // screen (status rows too) covered with '.' in attribute 7 so that every cell written shows,
  // and nothing sent yet.
  void OpenAfresh(int emulation = 1, bool local = false) {
    CallerLine.Close();
    DoorSession = DoorSessionRecord{};
    OpenDoorForTest(emulation, local);
    pc::VideoMemory& video = sim.Video();
    for (std::size_t i = 0; i < pc::kPageBytes; i += 2) {
      video.bytes[i] = '.';
      video.bytes[i + 1] = 7;
    }
    sim.TakeSent();
  }
  // Leaves the call `seconds` from now.
  void LeaveSeconds(std::int32_t seconds) {
    DoorSession.TimeLimitSeconds += seconds - SecondsLeft();
  }
  std::string RowAttributes(int row) {
    std::string attributes;
    for (int column = 1; column <= 80; ++column)
      attributes.push_back(static_cast<char>(sim.Video().AttrAt(row, column)));
    return attributes;
  }
  // The nine cells of the minutes field, columns 72 to 80 of row 25.
  std::string Field() const { return sim.RowText(25).substr(71); }
  // A door that steps the clock once a tick until the call ends; the exit code.
  int StepUntilTheCallEnds() {
    try {
      for (;;) {
        StatusUpdate(0);
        sim.Wait();
      }
    } catch (const pc::ProgramExit& exit) {
      return exit.code;
    }
  }
  std::string Warning() const { return "\x07\r\n" + DoorText[LowTimeText] + "\r\n"; }
  std::string ExpirySent(int emulation) const {
    return "\x07" + DoorText[ExpiredText] + (emulation != 0 ? "\x1b[0m" : "");
  }
};

// --- The clock -------------------------------------------------------------------------------

TEST(ClockSecond, IsTheTickCountDividedBy18) {
  const std::pair<std::uint32_t, std::int32_t> cases[] = {
      {0, 0},           {17, 0},          {18, 1},          {786520, 43695},
      {1573037, 87390}, {1573038, 87391}, {1573039, 87391},  // the last second has 2 ticks
  };
  for (const auto& [ticks, second] : cases) {
    pc::SimPlatform sim(".", ticks);
    pc::ScopedPlatform installed(sim);
    EXPECT_EQ(BiosTicks(), ticks);
    EXPECT_EQ(ClockSecond(), second) << ticks;
  }
  pc::SimPlatform sim(".", 1573039);
  pc::ScopedPlatform installed(sim);
  sim.Wait();
  EXPECT_EQ(BiosTicks(), 0u);  // midnight
  EXPECT_EQ(ClockSecond(), 0);
}

// TickDelay waits |n| ticks and does nothing else meanwhile: no clock step (so a used-up time
// does not end the call inside it), nothing sent, nothing on the status rows.
TEST_F(CallClock, TickDelayWaitsTicksAndNothingElse) {
  struct Case {
    int hour, minute, second;
    int n;
    std::uint64_t ticks;
  };
  const Case cases[] = {
      {12, 0, 0, 0, 0},    {12, 0, 0, 1, 1},     {12, 0, 0, 18, 18},
      {12, 0, 0, -18, 18}, {12, 0, 0, 300, 300}, {23, 59, 59, 30, 30},  // across midnight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    OpenAfresh();
    sim.SetTimeOfDay(c.hour, c.minute, c.second);
    DoorSession.TimeLimitSeconds = 0;
    const std::uint64_t start = sim.Elapsed();
    TickDelay(c.n);
    EXPECT_EQ(sim.Elapsed() - start, c.ticks);
    EXPECT_EQ(sim.Sent(), "");
    EXPECT_EQ(sim.RowText(25), std::string(80, '.'));
  }
}

TEST_F(CallClock, StartCallClockTakesTheMinutesText) {
  struct Case {
    const char* minutes;
    std::int32_t limit;
    const char* field;  // after one clock step; nullptr where that step would end the call
  };
  const Case cases[] = {
      {"10", 600, " 10 min. "},
      {"180", 10800, " 180 min."},  // the field's last blank falls off the screen
      {" 5", 300, " 5 min. "},
      {"7 min", 420, " 7 min. "},
      {"&H1E", 1800, " 30 min. "},
      {"40000000", std::numeric_limits<std::int32_t>::max(), " 35791395"},  // held, not wrapped
      {"0", 0, nullptr},
      {"", 0, nullptr},
      {"-3", -180, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    OpenAfresh();
    sim.SetTimeOfDay(12, 0, 0);
    DoorText[MinutesText] = c.minutes;
    StartCallClock();
    EXPECT_EQ(DoorSession.TimeLimitSeconds, c.limit);
    EXPECT_EQ(ClockSecond(), 43695);
    EXPECT_EQ(DoorSession.StartSecond, 43694);  // one second back
    if (c.field == nullptr) {
      EXPECT_LE(SecondsLeft(), 0);
      continue;
    }
    StatusUpdate(0);
    const std::string field = c.field;
    EXPECT_EQ(Field().substr(0, field.size()), field);
  }
}

// The minutes field: whole minutes left plus one, with a leading blank, then the suffix; a
// clock that is not running (anything but 1) shows the paused mark instead.
TEST_F(CallClock, TheMinutesFieldCountsWholeMinutesLeftPlusOne) {
  struct Case {
    int clockRunning;
    std::int32_t left;
    std::string field;  // as much of it as fits in columns 72 to 80
  };
  const Case cases[] = {
      {1, 10799, " 180 min."}, {1, 5999, " 100 min."}, {1, 5940, " 100 min."},
      {1, 5939, " 99 min. "},  {1, 179, " 3 min. "},   {1, 120, " 3 min. "},
      {1, 119, " 2 min. "},    {1, 60, " 2 min. "},    {1, 59, " 1 min. "},
      {1, 1, " 1 min. "},      {0, 600, " Paused  "},  {2, 600, " Paused  "},
      {-1, 600, " Paused  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.clockRunning << ", " << c.left << " s left");
    OpenAfresh();
    DoorState[ClockRunning] = static_cast<std::int16_t>(c.clockRunning);
    LeaveSeconds(c.left);
    StatusUpdate(0);
    EXPECT_EQ(Field().substr(0, c.field.size()), c.field);
    EXPECT_EQ(RowAttributes(25).substr(71, c.field.size()), kAttr27.substr(0, c.field.size()));
  }
}

// MinutesLeft gives the figure the status row shows, at every step of a whole call: from the
// first minute to the last one and the step that ends the call, and at once after the sysop's
// minute keys.
TEST_F(CallClock, MinutesLeftIsTheFigureTheStatusRowShows) {
  OpenAfresh();
  DoorState[AllowTimeAdjust] = 1;
  DoorState[LowTimeWarnSeconds] = 0;
  const std::uint64_t second = 18;
  // Mid-minute presses: one minute taken, later two given.
  sim.At(100 * second + 9, [](pc::SimPlatform& s) { s.PressKey(test::AltKey(test::kScanMinus)); });
  sim.At(300 * second + 9, [](pc::SimPlatform& s) {
    s.PressKey(test::AltKey(test::kScanEquals));
    s.PressKey(test::AltKey(test::kScanEquals));
  });
  std::vector<std::int32_t> shown;  // the row's figure, once a step
  std::vector<std::int32_t> counted;
  std::int32_t atTheEnd = 0;
  const int code = [&]() {
    try {
      for (;;) {
        CheckSysopKeys();
        StatusUpdate(0);
        shown.push_back(std::stoi(Field().substr(0, 4)));
        counted.push_back(MinutesLeft());
        sim.Wait();
      }
    } catch (const pc::ProgramExit& exit) {
      atTheEnd = MinutesLeft();
      return exit.code;
    }
  }();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(counted, shown);
  ASSERT_GT(shown.size(), 100 * second);
  EXPECT_EQ(shown.front(), 10);
  EXPECT_EQ(shown.back(), 1) << "the last minute";
  EXPECT_EQ(atTheEnd, 1) << "the step that ended the call";
  // The keys count at once: the minutes given show as rises from one step to the next, the minute
  // taken in the length of the whole call.
  std::vector<std::int32_t> jumps;
  for (std::size_t i = 1; i < shown.size(); ++i) {
    if (shown[i] != shown[i - 1] - 1 && shown[i] != shown[i - 1])
      jumps.push_back(shown[i] - shown[i - 1]);
  }
  EXPECT_EQ(jumps, (std::vector<std::int32_t>{1, 1})) << "each Alt-= at the step that serves it";
  // The whole call: 600 seconds, one taken and two given: 660, the first second included.
  EXPECT_NEAR(static_cast<double>(shown.size()) / second, 660, 2);
}

// --- The low-time warning --------------------------------------------------------------------

// The warning comes once fewer seconds than LowTimeWarnSeconds are left, not at exactly that
// many, and never with 0 or less; two steps send it once.
TEST_F(CallClock, TheLowTimeWarningComesOnceBelowItsTime) {
  struct Case {
    int warnAt;
    std::int32_t left;
    bool warns;
  };
  const Case cases[] = {
      {120, 121, false}, {120, 120, false}, {120, 119, true}, {120, 1, true},   {0, 1, false},
      {-5, 1, false},    {1, 1, false},     {2, 1, true},     {600, 599, true}, {32767, 599, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.warnAt << ", " << c.left << " s left");
    OpenAfresh();
    DoorState[LowTimeWarnSeconds] = static_cast<std::int16_t>(c.warnAt);
    LeaveSeconds(c.left);
    StatusUpdate(0);
    StatusUpdate(0);
    EXPECT_EQ(sim.TakeSent(), c.warns ? Warning() : "");
    EXPECT_EQ(DoorSession.LowTimeWarned, c.warns ? 1 : 0);
  }
}

TEST_F(CallClock, WarnsOnceBelowTheWarningTimeAndShowsTheMinutes) {
  OpenDoorForTest(1);
  DoorText[MinutesText] = "3";
  StartCallClock();
  StatusUpdate(1);
  // 179 s left (the start counts one second back): the whole minutes left, plus 1.
  EXPECT_EQ(sim.RowText(25).substr(71, 8), " 3 min. ");
  EXPECT_EQ(sim.RowText(24), DoorText[StatusBanner]);
  EXPECT_EQ(sim.RowText(25).substr(1, 12), "Ada Lovelace");
  // 120 s left: no warning yet; 119 s: the warning, once.
  while (SecondsLeft() > 120)
    sim.Wait();
  StatusUpdate(0);
  EXPECT_EQ(sim.Sent().find("Warning"), std::string::npos);
  while (SecondsLeft() > 119)
    sim.Wait();
  StatusUpdate(0);
  StatusUpdate(0);
  const std::string sent = sim.TakeSent();
  EXPECT_EQ(sent, "\x07\r\n" + DoorText[LowTimeText] + "\r\n");
  EXPECT_EQ(sim.RowText(25).substr(71, 8), " 2 min. ");
}

// The warning travels behind the text whose clock step found the time low, and shows on the
// console too.
TEST_F(CallClock, TheWarningFollowsTheTextThatFoundTheTimeLow) {
  OpenAfresh();
  LeaveSeconds(100);
  SendText("Dialling");
  EXPECT_EQ(sim.TakeSent(), "Dialling" + Warning());
  EXPECT_EQ(sim.RowText(1).substr(0, 9), "Dialling.");
  EXPECT_EQ(sim.RowText(3).substr(0, 12), "**** Warning");
}

// --- A whole call in virtual time ------------------------------------------------------------

// A five-minute call, stepped once a tick, warns about 180 clock seconds after its start and
// ends about 300 seconds after it, wherever midnight falls: clock seconds are 18 ticks, the
// start counts one second back, and the day's last second is 2 ticks long.
struct ClockRun {
  const char* name;
  int hour, minute, second;
  int extraTicks;  // ticks waited after that time of day, before the start
  int warnAt;
  int clockRunning;
  int statusLineOn;
  bool warns;
  std::string fieldAtWarning;  // columns 72 to 79 when the warning goes out
};

void PrintTo(const ClockRun& run, std::ostream* out) {
  *out << run.name;
}

class CallClockRun : public CallClock, public ::testing::WithParamInterface<ClockRun> {};

TEST_P(CallClockRun, WarnsAndExpiresOnTime) {
  const ClockRun& run = GetParam();
  OpenAfresh(1);
  sim.SetTimeOfDay(run.hour, run.minute, run.second);
  for (int i = 0; i < run.extraTicks; ++i)
    sim.Wait();
  DoorText[MinutesText] = "5";
  DoorState[LowTimeWarnSeconds] = static_cast<std::int16_t>(run.warnAt);
  DoorState[ClockRunning] = static_cast<std::int16_t>(run.clockRunning);
  DoorState[StatusLineOn] = static_cast<std::int16_t>(run.statusLineOn);
  StartCallClock();
  StatusUpdate(1);
  const std::uint64_t start = sim.Elapsed();
  std::uint64_t warned = 0, expired = 0;
  std::string fieldAtWarning;
  sim.WhenSent("Warning: Less", [&](pc::SimPlatform& s) {
    warned = s.Elapsed();
    fieldAtWarning = s.RowText(25).substr(71, 8);
  });
  sim.WhenSent("Time Limit Exceeded", [&](pc::SimPlatform& s) { expired = s.Elapsed(); });

  EXPECT_EQ(StepUntilTheCallEnds(), 0);

  if (run.warns) {
    EXPECT_GE(warned - start, 180u * 18 - 17);
    EXPECT_LE(warned - start, 180u * 18 + 2);
    EXPECT_EQ(fieldAtWarning, run.fieldAtWarning);
  }
  EXPECT_GE(expired - start, 299u * 18 - 17);
  EXPECT_LE(expired - start, 299u * 18 + 2);
  EXPECT_EQ(sim.Sent(), (run.warns ? Warning() : "") + ExpirySent(1));
  // Whatever StatusLineOn says, the expiry marks the status rows, and the hang-up holds DTR low
  // for HangupDropTicks before the line is given back.
  EXPECT_EQ(sim.RowText(24).substr(69, 10), "Exceeded  ");
  EXPECT_EQ(RowAttributes(24).substr(69, 10), kAttr27.substr(0, 10));
  EXPECT_EQ(sim.RowText(25), RowWith(DoorText[ReturnText], 29));
  ASSERT_EQ(sim.DtrChanges().size(), 2u);
  EXPECT_FALSE(sim.DtrChanges()[0].second);
  EXPECT_EQ(sim.DtrChanges()[1].first - sim.DtrChanges()[0].first, 55u);
  EXPECT_FALSE(sim.LineOpen());
}

INSTANTIATE_TEST_SUITE_P(
    FiveMinutes, CallClockRun,
    ::testing::Values(ClockRun{"StartedAtNoon", 12, 0, 0, 0, 120, 1, 1, true, " 2 min. "},
                      ClockRun{"StartedAt2358", 23, 58, 0, 0, 120, 1, 1, true, " 2 min. "},
                      ClockRun{"WarnedAtMidnight", 23, 57, 0, 0, 120, 1, 1, true, " 2 min. "},
                      ClockRun{"StartedInTheShortLastSecond", 23, 59, 59, 16, 120, 1, 1, true,
                               " 2 min. "},
                      ClockRun{"StartedAtMidnight", 0, 0, 0, 0, 120, 1, 1, true, " 2 min. "},
                      ClockRun{"NoWarningTime", 23, 58, 0, 0, 0, 1, 1, false, ""},
                      ClockRun{"NegativeWarningTime", 23, 58, 0, 0, -5, 1, 1, false, ""},
                      ClockRun{"Paused", 23, 58, 0, 0, 120, 0, 1, true, " Paused "},
                      ClockRun{"StatusRowsOff", 23, 58, 0, 0, 120, 1, 0, true, "........"}),
    [](const ::testing::TestParamInfo<ClockRun>& info) { return std::string(info.param.name); });

// --- Expiry ----------------------------------------------------------------------------------

struct ExpiryCase {
  const char* name;
  int emulation;
  bool local;
};

void PrintTo(const ExpiryCase& c, std::ostream* out) {
  *out << c.name;
}

class Expiry : public CallClock, public ::testing::WithParamInterface<ExpiryCase> {};

// The caller hears the bell and reads the expiry text; a caller with colours ends in normal
// colours; the line is hung up and given back. A local call sends nothing, touches no line and
// leaves a cleared screen with the cursor at the top left.
TEST_P(Expiry, EndsTheCall) {
  const ExpiryCase& c = GetParam();
  OpenAfresh(c.emulation, c.local);
  StatusUpdate(1);
  LeaveSeconds(0);
  try {
    StatusUpdate(0);
    ADD_FAILURE() << "the call did not end";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  if (c.local) {
    EXPECT_EQ(sim.Sent(), "");
    EXPECT_TRUE(sim.DtrChanges().empty());
    EXPECT_EQ(sim.LineCloseCount(), 0);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(sim.RowText(row), Blanks(80)) << row;
      EXPECT_EQ(RowAttributes(row), std::string(80, 7)) << row;
    }
    EXPECT_EQ(sim.Video().cursorRow, 1);
    EXPECT_EQ(sim.Video().cursorColumn, 1);
    return;
  }
  EXPECT_EQ(sim.Sent(), ExpirySent(c.emulation));
  EXPECT_EQ(sim.RowText(3).substr(0, 50), "**** Time Limit Exceeded. Call Back Tomorrow ****.");
  EXPECT_EQ(ConsoleState.Attribute, 7);
  std::string marked = DoorText[StatusBanner];
  marked.replace(69, 10, "Exceeded  ");
  EXPECT_EQ(sim.RowText(24), marked);
  EXPECT_EQ(RowAttributes(24), kAttr27);
  EXPECT_EQ(sim.RowText(25), RowWith(DoorText[ReturnText], 29));
  EXPECT_EQ(RowAttributes(25), kAttr27);
  ASSERT_EQ(sim.DtrChanges().size(), 2u);
  EXPECT_EQ(sim.DtrChanges()[1].first - sim.DtrChanges()[0].first, 55u);
  EXPECT_EQ(sim.LineCloseCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, Expiry,
    ::testing::Values(ExpiryCase{"Ascii", 0, false}, ExpiryCase{"Ansi", 1, false},
                      ExpiryCase{"Avatar", 2, false}, ExpiryCase{"Local", 2, true}),
    [](const ::testing::TestParamInfo<ExpiryCase>& info) { return std::string(info.param.name); });

TEST_F(CallClock, APausedClockStillExpires) {
  OpenDoorForTest(1);
  DoorState[ClockRunning] = 0;
  DoorState[AllowTimeAdjust] = 1;
  DoorText[MinutesText] = "1";
  StartCallClock();
  StatusUpdate(1);
  EXPECT_EQ(sim.RowText(25).substr(71, 9), " Paused  ");  // the tenth character falls off
  AdjustCallMinutes(+1);  // the minute keys do nothing while the clock is paused
  EXPECT_LE(SecondsLeft(), 60);
  EXPECT_THROW(
      {
        for (;;) {
          StatusUpdate(0);
          sim.Wait();
        }
      },
      pc::ProgramExit);
  EXPECT_NE(sim.Sent().find("Time Limit Exceeded"), std::string::npos);
}

// --- The status rows -------------------------------------------------------------------------

// The redraw blanks every row below the caller's window and writes the name, the speed (or the
// local mark) and the minutes on row 25 and the banner on the first status row, all in
// StatusAttr; the window's rows stay as they were.
TEST_F(CallClock, TheRedrawLaysOutTheStatusRows) {
  struct Case {
    const char* what;
    int windowBottom;
    bool local;
    int speedColumn;
    std::string row25;
    std::string bannerRow;  // empty when no row holds the banner
  };
  const std::string banner = std::string(73, '=') + " (DOS) ";
  const Case cases[] = {
      {"the usual window", 23, false, 42, StatusRow(" 10 min. "), banner},
      {"local", 23, true, 42, StatusRow(" 10 min. ", "Local Mode"), banner},
      {"speed at column 60", 23, false, 60, StatusRow(" 10 min. ", "38400 Baud", 60), banner},
      {"a window of 22 rows", 22, false, 42, StatusRow(" 10 min. "), banner},
      {"a window of 24 rows", 24, false, 42, StatusRow(" 10 min. "), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenAfresh(1, c.local);
    DoorSession.WindowBottomRow = static_cast<std::int16_t>(c.windowBottom);
    DoorState[WindowBottomRow] = static_cast<std::int16_t>(c.windowBottom);
    DoorState[SpeedColumn] = static_cast<std::int16_t>(c.speedColumn);
    StatusUpdate(1);
    for (int row = 1; row <= c.windowBottom; ++row) {
      ASSERT_EQ(sim.RowText(row), std::string(80, '.')) << row;
      ASSERT_EQ(RowAttributes(row), std::string(80, 7)) << row;
    }
    for (int row = c.windowBottom + 1; row <= 25; ++row) {
      std::string expected = Blanks(80);
      if (row == 25) expected = c.row25;
      if (row == c.windowBottom + 1 && !c.bannerRow.empty()) expected = c.bannerRow;
      EXPECT_EQ(sim.RowText(row), expected) << row;
      EXPECT_EQ(RowAttributes(row), kAttr27) << row;
    }
  }
}

// Modes other than 0 and 1 do nothing at all: no drawing, and no clock step even when the time
// is used up.
TEST_F(CallClock, StatusUpdateIgnoresOtherModes) {
  for (int mode : {-1, 2, 3, 100}) {
    SCOPED_TRACE(mode);
    OpenAfresh();
    DoorSession.TimeLimitSeconds = 0;
    StatusUpdate(mode);
    EXPECT_EQ(sim.RowText(24), std::string(80, '.'));
    EXPECT_EQ(sim.RowText(25), std::string(80, '.'));
    EXPECT_EQ(sim.Sent(), "");
  }
}

// With StatusLineOn 0 the clock leaves the status rows alone (redraw, clearing, minutes), yet
// the caller is still warned; any other value draws them. Status messages show either way.
TEST_F(CallClock, StatusLineOnDecidesWhetherTheClockDrawsTheRows) {
  for (int statusLineOn : {1, 0, -1, 2}) {
    SCOPED_TRACE(statusLineOn);
    const bool drawn = statusLineOn != 0;
    OpenAfresh();
    DoorState[StatusLineOn] = static_cast<std::int16_t>(statusLineOn);
    LeaveSeconds(119);
    StatusUpdate(1);
    EXPECT_EQ(sim.TakeSent(), Warning());
    EXPECT_EQ(sim.RowText(24), drawn ? DoorText[StatusBanner] : std::string(80, '.'));
    EXPECT_EQ(sim.RowText(25), drawn ? StatusRow(" 2 min. ") : std::string(80, '.'));
    ClearStatusRows();
    EXPECT_EQ(sim.RowText(24), drawn ? Blanks(80) : std::string(80, '.'));
    StatusUpdate(0);
    EXPECT_EQ(sim.RowText(25), drawn ? RowWith(" 2 min. ", 72) : std::string(80, '.'));
    StatusMessage("Hello");
    EXPECT_EQ(sim.RowText(25), RowWith("Hello", 37));
    EXPECT_EQ(RowAttributes(25), kAttr27);
  }
}

// A status message blanks row 25 and centres the text on it, at column (80 - length) / 2. A text
// of 79 characters or more starts in column 1 and is cut at column 80, so nothing reaches row 24
// or the memory behind the page. Nothing else changes: not the console, not the line.
TEST_F(CallClock, StatusMessageCentresItsTextOnTheLastRow) {
  struct Case {
    std::string text;
    int column;
  };
  const Case cases[] = {
      {"", 40},
      {"x", 39},
      {" Hanging Up...", 33},
      {"No Carrier, Communication Lost.", 24},
      {std::string(78, 'm'), 1},
      {std::string(79, 'm'), 1},
      {std::string(80, 'm'), 1},
      {std::string(40, 'a') + std::string(40, 'b') + std::string(20, 'c'), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    OpenAfresh();
    ConsoleWrite("\x1b[3;4H");
    StatusMessage(c.text);
    EXPECT_EQ(sim.RowText(25), RowWith(c.text, c.column));
    EXPECT_EQ(RowAttributes(25), kAttr27);
    EXPECT_EQ(sim.RowText(24), std::string(80, '.'));
    const auto& bytes = sim.Video().bytes;
    EXPECT_TRUE(std::all_of(bytes.begin() + pc::kPageBytes, bytes.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(ConsoleState.CursorRow, 3);
    EXPECT_EQ(ConsoleState.CursorColumn, 4);
    EXPECT_EQ(sim.Video().cursorRow, 3);
    EXPECT_EQ(sim.Video().cursorColumn, 4);
    EXPECT_EQ(sim.Sent(), "");
  }
}

// The bell goes to the caller only: the console would show byte 7 as a glyph.
TEST_F(CallClock, BeepRingsTheCallersBellOnly) {
  OpenAfresh();
  Beep();
  EXPECT_EQ(sim.TakeSent(), "\x07");
  EXPECT_EQ(sim.RowText(1), std::string(80, '.'));
  EXPECT_EQ(ConsoleState.CursorColumn, 1);
  OpenAfresh(1, /*local=*/true);
  Beep();
  EXPECT_EQ(sim.Sent(), "");
  EXPECT_EQ(sim.RowText(1), std::string(80, '.'));
}

// --- The sysop's minute keys -----------------------------------------------------------------

// They work only while AllowTimeAdjust is 1 and the clock is not stopped (ClockRunning 0); a
// given minute moves the start forward and re-arms the warning once the start lies past 60.
TEST_F(CallClock, TheMinuteKeysMoveTheStart) {
  struct Case {
    int allow, running, minutes;
    std::int32_t start;
    std::int32_t moved;
    int warnedAfter;
  };
  const Case cases[] = {
      {0, 1, +1, 1000, 0, 1},   {0, 1, -1, 1000, 0, 1},  {2, 1, +1, 1000, 0, 1},
      {1, 0, +1, 1000, 0, 1},   {1, 0, -1, 1000, 0, 1},  {1, 1, +1, 1000, 60, 0},
      {1, 1, -1, 1000, -60, 1}, {1, 2, +1, 1000, 60, 0}, {1, -1, -1, 1000, -60, 1},
      {1, 1, +1, 0, 60, 1},     {1, 1, +1, 1, 60, 0},    {1, 1, -1, 30, -60, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "allow " << c.allow << ", running " << c.running << ", "
                                      << c.minutes << " from " << c.start);
    OpenAfresh();
    DoorState[AllowTimeAdjust] = static_cast<std::int16_t>(c.allow);
    DoorState[ClockRunning] = static_cast<std::int16_t>(c.running);
    DoorSession.StartSecond = c.start;
    DoorSession.LowTimeWarned = 1;
    AdjustCallMinutes(c.minutes);
    EXPECT_EQ(DoorSession.StartSecond, c.start + c.moved);
    EXPECT_EQ(DoorSession.LowTimeWarned, c.warnedAfter);
  }
}

// A minute given after the warning shows at the next step and lets the warning come again once
// the time runs low anew; a minute taken away brings the end nearer without a third warning.
TEST_F(CallClock, AGivenMinuteBringsTheWarningBack) {
  OpenAfresh();
  sim.SetTimeOfDay(15, 0, 0);
  DoorState[AllowTimeAdjust] = 1;
  DoorText[MinutesText] = "3";
  StartCallClock();
  while (DoorSession.LowTimeWarned == 0) {
    StatusUpdate(0);
    sim.Wait();
  }
  EXPECT_EQ(sim.TakeSent(), Warning());
  AdjustCallMinutes(+1);
  StatusUpdate(0);
  EXPECT_EQ(Field().substr(0, 8), " 3 min. ");  // 179 s left
  EXPECT_EQ(sim.Sent(), "");
  const std::uint64_t given = sim.Elapsed();
  while (DoorSession.LowTimeWarned == 0) {
    StatusUpdate(0);
    sim.Wait();
  }
  EXPECT_NEAR(static_cast<double>(sim.Elapsed() - given), 60.0 * 18, 18.0);
  EXPECT_EQ(sim.TakeSent(), Warning());
  AdjustCallMinutes(-1);
  StatusUpdate(0);
  EXPECT_EQ(Field().substr(0, 8), " 1 min. ");  // 59 s left
  const std::uint64_t taken = sim.Elapsed();
  std::uint64_t expired = 0;
  sim.WhenSent("Time Limit Exceeded", [&](pc::SimPlatform& s) { expired = s.Elapsed(); });
  EXPECT_EQ(StepUntilTheCallEnds(), 0);
  EXPECT_NEAR(static_cast<double>(expired - taken), 59.0 * 18, 18.0);
  EXPECT_EQ(sim.Sent(), ExpirySent(1));
}

TEST_F(CallClock, AStartMovedAheadIsNotTakenForMidnight) {
  OpenDoorForTest(1);
  DoorState[AllowTimeAdjust] = 1;
  DoorText[MinutesText] = "1";
  StartCallClock();
  for (int i = 0; i < 5; ++i)
    AdjustCallMinutes(+1);  // the start now lies 5 minutes ahead
  EXPECT_GT(SecondsLeft(), 300);
  StatusUpdate(0);                                       // does not end the call
  EXPECT_EQ(sim.RowText(25).substr(71, 8), " 6 min. ");  // 359 s left
}

}  // namespace
}  // namespace wirefox

// --- Clock steps ------------------------------------------------------------------------------

namespace wirefox {
namespace {

constexpr std::int64_t kTicksPerHour = 65543;  // 3600 s at 18.2065 ticks a second

// The wall clock stepped during a call (by the sysop, a time daemon, a change to or from summer
// time) neither ends the call nor gives or takes time: the call lasts its minutes of real time.
// The shown date and time of day follow the step.
struct ClockStep {
  const char* name;
  int hour, minute, second;    // the wall clock when the call starts
  int minutes;                 // the call's limit
  std::uint64_t stepAfter;     // ticks into the call
  std::int64_t step;           // ticks the wall clock is moved by (back when negative)
  pc::CalendarDate dateAfter;  // the wall clock's date right after the step
  bool runToTheEnd;            // wait for the limit (else look a few minutes on)
};

void PrintTo(const ClockStep& step, std::ostream* out) {
  *out << step.name;
}

class CallClockStep : public CallClock, public ::testing::WithParamInterface<ClockStep> {};

TEST_P(CallClockStep, TheCallLastsItsMinutesOfRealTime) {
  const ClockStep& c = GetParam();
  OpenAfresh(1);
  sim.SetDate(pc::CalendarDate{2026, 10, 25});
  sim.SetTimeOfDay(c.hour, c.minute, c.second);
  DoorText[MinutesText] = std::to_string(c.minutes);
  StartCallClock();
  StatusUpdate(1);
  const std::uint64_t start = sim.Elapsed();
  std::uint64_t expired = 0;
  sim.WhenSent("Time Limit Exceeded", [&](pc::SimPlatform& s) { expired = s.Elapsed(); });
  const std::uint32_t before = sim.Ticks();
  sim.At(start + c.stepAfter, [&](pc::SimPlatform& s) {
    s.StepWallClock(c.step);
    EXPECT_EQ(s.Today(), c.dateAfter);
  });
  const std::int32_t limit = c.minutes * 60;
  // Seconds used by the call, as 18 ticks each (the clock second is ticks / 18).
  const auto used = [&] { return static_cast<std::int32_t>((sim.Elapsed() - start) / 18); };
  if (!c.runToTheEnd) {
    for (std::uint64_t t = 0; t < c.stepAfter + 5 * 60 * 18; ++t) {
      StatusUpdate(0);
      sim.Wait();
      ASSERT_NEAR(SecondsLeft(), limit - 1 - used(), 1) << "tick " << t;
    }
    EXPECT_EQ(sim.Sent().find("Time Limit"), std::string::npos);
    // The time of day has moved by the step (and the ticks waited).
    const std::int64_t moved = static_cast<std::int64_t>(sim.Ticks()) - before -
                               static_cast<std::int64_t>(sim.Elapsed() - start);
    EXPECT_EQ((moved - c.step) % static_cast<std::int64_t>(pc::kTicksPerDay), 0);
    return;
  }
  EXPECT_EQ(StepUntilTheCallEnds(), 0);
  const std::uint64_t ticks = static_cast<std::uint64_t>(limit - 1) * 18;
  EXPECT_GE(expired - start, ticks - 17);
  EXPECT_LE(expired - start, ticks + 2);
  EXPECT_EQ(sim.Sent(), Warning() + ExpirySent(1));
}

INSTANTIATE_TEST_SUITE_P(
    WallClock, CallClockStep,
    ::testing::Values(
        ClockStep{"BackAnHour", 12, 0, 0, 5, 60 * 18, -kTicksPerHour, {2026, 10, 25}, true},
        ClockStep{"ForwardAnHour", 12, 0, 0, 5, 60 * 18, kTicksPerHour, {2026, 10, 25}, true},
        // Summer time ends at 03:00, which becomes 02:00; it begins at 02:00, which becomes 03:00.
        ClockStep{"SummerTimeEnds", 2, 58, 0, 5, 2 * 60 * 18, -kTicksPerHour, {2026, 10, 25}, true},
        ClockStep{
            "SummerTimeBegins", 1, 58, 0, 5, 2 * 60 * 18, kTicksPerHour, {2026, 10, 25}, true},
        ClockStep{"BackAcrossMidnight", 0, 0, 30, 5, 60 * 18, -kTicksPerHour, {2026, 10, 24}, true},
        ClockStep{
            "ForwardAcrossMidnight", 23, 30, 0, 5, 60 * 18, kTicksPerHour, {2026, 10, 26}, true},
        ClockStep{"BackADay",
                  12,
                  0,
                  0,
                  5,
                  60 * 18,
                  -static_cast<std::int64_t>(pc::kTicksPerDay),
                  {2026, 10, 24},
                  true},
        // A long limit loses no day to a clock set back, nor gains one from a clock set forward.
        ClockStep{"LongLimitBackAnHour",
                  12,
                  0,
                  0,
                  1440,
                  10 * 60 * 18,
                  -kTicksPerHour,
                  {2026, 10, 25},
                  false},
        ClockStep{"LongLimitBackAcrossMidnight",
                  0,
                  10,
                  0,
                  1440,
                  5 * 60 * 18,
                  -kTicksPerHour,
                  {2026, 10, 24},
                  false},
        ClockStep{"LongLimitForwardTwelveHours",
                  12,
                  0,
                  0,
                  1440,
                  10 * 60 * 18,
                  12 * kTicksPerHour,
                  {2026, 10, 26},
                  false}),
    [](const ::testing::TestParamInfo<ClockStep>& info) { return std::string(info.param.name); });

// The inactivity time-out measures real time as well: a caller who answers within it is not hung
// up because the wall clock was stepped while the door waited.
TEST_F(CallClock, AClockStepDoesNotTimeTheCallerOut) {
  const std::pair<const char*, std::int64_t> steps[] = {
      {"back an hour", -kTicksPerHour},
      {"forward an hour", kTicksPerHour},
      {"back a day", -static_cast<std::int64_t>(pc::kTicksPerDay)},
      {"forward across midnight", 12 * kTicksPerHour},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    OpenAfresh(1);
    CallerLine.PurgeInput();  // the last case's key
    sim.SetTimeOfDay(12, 0, 0);
    DoorText[MinutesText] = "60";
    StartCallClock();
    const std::uint64_t start = sim.Elapsed();
    sim.At(start + 60 * 18, [step = step](pc::SimPlatform& s) { s.StepWallClock(step); });
    sim.At(start + 200 * 18, [](pc::SimPlatform& s) { s.CallerSends("x"); });
    try {
      EXPECT_EQ(IdleTick(), 1);
    } catch (const pc::ProgramExit&) {
      ADD_FAILURE() << "the caller was hung up";
    }
    EXPECT_EQ(sim.Elapsed() - start, 200u * 18);
    EXPECT_EQ(sim.Sent(), "");  // no idle warning either
    EXPECT_GT(SecondsLeft(), 3300);
  }
}

// A call that runs past midnight still rolls over as one call, with a wall clock set back in it:
// the steady clock's midnight is counted as the tick counter's was.
TEST_F(CallClock, ACallAcrossMidnightWithTheClockSetBackEndsOnTime) {
  OpenAfresh(1);
  sim.SetTimeOfDay(23, 55, 0);
  DoorText[MinutesText] = "10";
  StartCallClock();
  const std::uint64_t start = sim.Elapsed();
  std::uint64_t expired = 0;
  sim.WhenSent("Time Limit Exceeded", [&](pc::SimPlatform& s) { expired = s.Elapsed(); });
  sim.At(start + 7 * 60 * 18, [](pc::SimPlatform& s) { s.StepWallClock(-kTicksPerHour); });
  EXPECT_EQ(StepUntilTheCallEnds(), 0);
  EXPECT_GE(expired - start, 599u * 18 - 17);
  EXPECT_LE(expired - start, 599u * 18 + 2);
}

}  // namespace
}  // namespace wirefox
