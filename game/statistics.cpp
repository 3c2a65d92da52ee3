// The night's figures: drawn at random, shown with today's date, and the question whether to call
// the modems found.
#include <array>
#include <cstdio>
#include <string>

#include "game/game_random.h"
#include "game/game_script.h"
#include "game/game_state.h"
#include "wirefox/main/door_state.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

// Re-seeds from the time of day, then floor(r * n) + 1.
std::int16_t FreshDraw(int n) {
  ReseedRandom();
  return static_cast<std::int16_t>(RandomFrom1To(n));
}

// Today's date as MM-DD-YYYY.
std::string DateText() {
  const pc::CalendarDate today = pc::Current().Today();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", today.month, today.day, today.year);
  return text;
}

// One figure line: label and arrow together are 67 characters, so every figure's sign place
// stands in column 68.
void FigureLine(const std::string& label, const std::string& arrow, int value,
                const std::string& tail = "") {
  GameLine(AnsiCyan + label + AnsiMagenta + arrow + AnsiYellow + FigureText(value) + tail);
}

}  // namespace

void DrawFigures() {
  // A failed test throws every figure away and starts over, so that each comes out uniform over
  // its range and independent of the others.
  for (;;) {
    GameState.callsMade = FreshDraw(500);
    if (GameState.callsMade < 300) continue;
    GameState.modemCount = FreshDraw(5);
    if (GameState.modemCount < 1) continue;
    GameState.busySignals = FreshDraw(30);
    if (GameState.busySignals < 10) continue;
    GameState.noCarriers = FreshDraw(50);
    if (GameState.noCarriers < 17) continue;
    break;
  }
  GameState.connections =
      static_cast<std::int16_t>(GameState.callsMade - GameState.busySignals - GameState.noCarriers);
  GameState.angryAnswers = static_cast<std::int16_t>(GameState.connections - GameState.modemCount);
}

GameScreen StatsScreen() {
  GameClearScreen();
  GameLine(AnsiBold);
  GameLine(AnsiBlackBack);
  GameLine(CenterText(AnsiCyan + "Stats since Midnight of " + AnsiYellow + DateText()));
  GameLineEnds(1);
  GameLine(AnsiWhite + "Using Setup data file, all calls made to the" + AnsiYellow + " 202 " +
           AnsiWhite + "Area code." + AnsiYellow + " Washington D.C. ");
  GameLineEnds(2);
  DrawFigures();
  FigureLine("Phone calls made", " ------------------------------------------------> ",
             GameState.callsMade);
  FigureLine("Connections", "  ----------------------------------------------------> ",
             GameState.connections);
  FigureLine("Modem Connections", " -----------------------------------------------> ",
             GameState.modemCount);
  FigureLine("Busy Signals", "  ---------------------------------------------------> ",
             GameState.busySignals);
  FigureLine("No Carriers", "  ----------------------------------------------------> ",
             GameState.noCarriers);
  FigureLine("Pissed off people answering a modem call signal after midnight! ", "-> ",
             GameState.angryAnswers, AnsiCyan + " He he...");
  GameLineEnds(2);
  GameLine(AnsiWhite + "Press any key to continue......");
  GameWaitKey();
  return GameScreen::kNotice;
}

GameScreen NoticeScreen() {
  GameClearScreen();
  GameLine(AnsiBold);
  GameLine(AnsiYellow + "Actual modem connect phone numbers are saved in a txt file called");
  GameLine(AnsiYellow + "NUMBERS.TXT if you need to view them.");
  GameLineEnds(2);
  GameLine(AnsiGreen +
           "This program is not designed to be a full featured Term program. You can drop");
  GameLine(AnsiGreen +
           "carrier if you get into trouble by pressing the Esc key! Wirefox will take");
  GameLine(AnsiGreen + "A few seconds after you press the key and then drop the carrier.");
  GameLineEnds(2);
  GameLine(AnsiCyan + "Would you like to call these numbers now?  [Y/n]");
  const std::string key = GameWaitKey();
  if (key == "N" || key == "n") return GameScreen::kFinal;
  GameState.dialNumber = 1;
  return GameScreen::kDialling;
}

}  // namespace wirefox
