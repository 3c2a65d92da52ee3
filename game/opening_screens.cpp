// The opening screens: the warning to the sysop and the animated welcome.
#include <cmath>
#include <string>

#include "game/game_random.h"
#include "game/game_script.h"
#include "game/game_state.h"
#include "wirefox/input/boxes.h"
#include "wirefox/main/door_state.h"
#include "wirefox/output/colour_cursor.h"
#include "wirefox/output/output_primitives.h"

namespace wirefox {

// Plays the two opening screens as script steps. DisclaimerScreen shows the warning, waits for any
// key, clears the screen and seeds the random numbers. WelcomeScreen then uses those numbers to
// scatter 200 phrases before drawing the welcome box and waiting for Enter. Each returns the next
// state for RunGame's loop.
GameScreen DisclaimerScreen() {
  GameClearScreen();
  GameSend(AnsiBold);
  GameLine(AnsiWhite + "Opening Rem screen to hopefully cover my butt!");
  GameLineEnds(1);
  GameLine(AnsiYellow + "Remember to be very careful with whom you pass this program to!");
  GameLine(AnsiYellow +
           "You should never give a copy of this program to someone whom you do not know");
  GameLine(AnsiYellow + "and trust! This program is for System Operators only!");
  GameLine(AnsiYellow +
           "The Author will remain anonymous but can be contacted through the SysOp of");
  GameLine(AnsiYellow + "The Tarnwick BBS 555-555-0100. Leave a message to the sysop");
  GameLine(AnsiYellow + "concerning the 'Wirefox Project' and he will forward it to me.");
  GameLineEnds(1);
  GameLine(AnsiRed + AnsiBlink +
           "This program and data files should NEVER be released to the General Public!");
  GameLineEnds(1);
  GameLine(AnsiBold);
  GameLine(AnsiReset);
  GameLine(AnsiBold);
  GameLine(AnsiCyan + "For those of you who never read docs: The Wirefox can be started from");
  GameLine(AnsiCyan + "the command line with the /D option to have Wirefox dial random phone");
  GameLine(AnsiCyan + "numbers in the area code you enter in the setup file.");
  GameLineEnds(2);
  GameLine(AnsiWhite + "Press any key to Continue..........");
  GameWaitKey();
  GameClearScreen();
  GameSend(AnsiBold);
  // Seeding after the caller's key means the mixed-in tick count depends on when the key came, and
  // WelcomeScreen draws from this state next.
  ReseedRandom();
  return GameScreen::kWelcome;
}

GameScreen WelcomeScreen() {
  // 200 phrases in every colour, the background number running on to 100 as the animation was
  // always drawn: SetColor folds it into what the caller's terminal can show.
  std::size_t title = 1;
  for (int i = 1; i <= 200; ++i) {
    SetColor(i % 15 + 1, i % 100 + 1);
    const double r1 = RandomNumber();
    const double r2 = RandomNumber();
    // Nearest whole number, halves to the even one (the default rounding mode).
    const int row = static_cast<int>(std::nearbyint(r1 * 19 + 3));
    const int column = static_cast<int>(std::nearbyint(r2 * 65 + 1));
    MoveCursor(row, column);
    SendText(ScatterTitles[title]);
    title = title == 8 ? 1 : title + 1;
    // SetColor, MoveCursor and SendText are not steps themselves, so each phrase is one step and
    // the watcher runs only between whole phrases.
    StepBoundary();
  }
  GameColours(11, 3);
  DrawBox(10, 10, 70, 14, kBoxDoubleHorizontal, 1);
  // DrawBox is a library call rather than a step, so the boundary is marked by hand.
  StepBoundary();
  GameColours(15, 3);
  GameCursorTo(11, 19);
  GameLine("Welcome to The Wirefox Version  1.4");
  GameCursorTo(12, 19);
  GameLine("It ain't pretty but it gets the job done!");
  GameColours(14, 3);
  GameCursorTo(13, 26);
  GameSend("Press [Enter] to continue.");
  // Only a carriage return leaves; any other key is read, dropped and counted as a step.
  while (GameWaitKey() != "\r") {
  }
  return GameScreen::kStatistics;
}

}  // namespace wirefox
