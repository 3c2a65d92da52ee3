#include <gtest/gtest.h>

#include "door/call_clock.h"
#include "output/colour_cursor.h"
#include "output/output_primitives.h"
#include "pc/program_exit.h"
#include "tests/support/door_fixture.h"

namespace wirefox {
namespace {

using Output = test::DoorTest;

TEST_F(Output, SetColorSendsOnlyWhatChanges) {
  struct Case {
    int emulation;
    int startAttribute;
    int foreground, background;
    std::string sent;
    int attributeAfter;
  };
  const Case cases[] = {
      {1, 0x07, 14, 1, "\x1b[1m\x1b[33m\x1b[44m", 0x1E},
      {1, 0x1E, 2, 0, "\x1b[0m\x1b[32m", 0x02},
      {1, 0x1E, 2, 1, "\x1b[0m\x1b[32m\x1b[44m", 0x12},
      {1, 0x07, 7, 0, "", 0x07},
      {1, 0x87, 7, 0, "\x1b[40m", 0x87},    // blinking: the background is always sent
      {1, 0x07, 7, 100, "\x1b[41m", 0x47},  // a background above 7: its low bits, 4 (red)
      {2, 0x07, 15, 4, std::string("\x16\x01\x4f", 3), 0x4F},
      {2, 0x4F, 15, 4, "", 0x4F},
      {0, 0x07, 14, 1, "", 0x07},
  };
  for (const Case& c : cases) {
    OpenDoorForTest(c.emulation);
    ConsoleState.Attribute = static_cast<std::int16_t>(c.startAttribute);
    sim.TakeSent();
    SetColor(c.foreground, c.background);
    EXPECT_EQ(sim.TakeSent(), c.sent) << c.emulation << " " << c.foreground << "," << c.background;
    EXPECT_EQ(ConsoleState.Attribute, c.attributeAfter) << c.foreground << "," << c.background;
  }
}

TEST_F(Output, MoveCursorInEachEmulation) {
  OpenDoorForTest(1);
  MoveCursor(5, 10);
  EXPECT_EQ(sim.TakeSent(), "\x1b[5;10H");
  OpenDoorForTest(2);
  sim.TakeSent();
  MoveCursor(5, 10);
  EXPECT_EQ(sim.TakeSent(), std::string("\x16\x08\x05\x0a", 4));
  // ASCII: line ends and blanks only, never backwards.
  OpenDoorForTest(0);
  sim.TakeSent();
  SendText(std::string(11, '\n') + std::string(29, ' '));  // row 12, column 30
  sim.TakeSent();
  MoveCursor(17, 1);
  EXPECT_EQ(sim.TakeSent(), "\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(ConsoleState.CursorRow, 17);
  EXPECT_EQ(ConsoleState.CursorColumn, 1);
  MoveCursor(3, 4);
  EXPECT_EQ(sim.TakeSent(), "   ");
}

TEST_F(Output, CenterTextAndNumbers) {
  OpenDoorForTest(1);
  const std::string text(20, 'x');
  EXPECT_EQ(CenterText(text), "\x1b[29C" + text);
  OpenDoorForTest(0);
  EXPECT_EQ(CenterText(text), "\r" + std::string(30, ' ') + text);
  EXPECT_EQ(NumText(-12), "-12");
  EXPECT_EQ(NumText(0), "0");
}

TEST_F(Output, LinesBlankLinesAndClearScreen) {
  OpenDoorForTest(2);
  sim.TakeSent();
  SendLine("");
  EXPECT_EQ(sim.TakeSent(), "\r\n");
  SendBlankLines(0);
  SendBlankLines(-3);
  EXPECT_EQ(sim.TakeSent(), "");
  ClearScreen();
  EXPECT_EQ(sim.TakeSent(), "\x0c");
  EXPECT_EQ(ConsoleState.Attribute, 3);
}

TEST_F(Output, LocalModeShowsTextOnTheConsoleOnly) {
  OpenDoorForTest(2, /*local=*/true);
  SendText("Hello");
  EXPECT_EQ(sim.Sent(), "");
  EXPECT_EQ(sim.RowText(1).substr(0, 5), "Hello");
  EXPECT_EQ(sim.Video().cursorColumn, 6);  // the hardware cursor follows the text
}

TEST_F(Output, PutConsoleTextRunsOnIntoTheNextRowAndNeverOutsideMemory) {
  OpenDoorForTest(1);
  PutConsoleText("abcde", 24, 78, 0x1B);
  EXPECT_EQ(sim.RowText(24).substr(77), "abc");
  EXPECT_EQ(sim.RowText(25).substr(0, 2), "de");
  EXPECT_EQ(sim.Video().AttrAt(25, 2), 0x1B);
  PutConsoleText(std::string(500, '#'), 25, 1, 7);  // far past the page: dropped, no crash
  PutConsoleText("x", -3, -7, 7);
  EXPECT_EQ(sim.RowText(25), std::string(80, '#'));
}

using CallClock = test::DoorTest;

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

TEST_F(CallClock, ExpiresAcrossMidnightAboutFiveMinutesAfterTheStart) {
  OpenDoorForTest(1);
  sim.SetTimeOfDay(23, 58, 0);
  DoorText[MinutesText] = "5";
  StartCallClock();
  const std::uint64_t start = sim.Elapsed();
  std::uint64_t expired = 0;
  sim.WhenSent("Time Limit Exceeded", [&](pc::SimPlatform& s) { expired = s.Elapsed(); });
  try {
    for (;;) {
      StatusUpdate(0);
      sim.Wait();
    }
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  // 299 more clock seconds of about 18 ticks (the start counts one second back), give or take
  // the start's place within its second and the longer last second of the day.
  EXPECT_GE(expired - start, 299u * 18 - 18);
  EXPECT_LE(expired - start, 299u * 18 + 2);
  EXPECT_EQ(sim.RowText(24).substr(69, 10), "Exceeded  ");
  EXPECT_EQ(sim.DtrChanges().size(), 2u);  // hung up: DTR low, then raised again
  EXPECT_FALSE(sim.LineOpen());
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

}  // namespace
}  // namespace wirefox
