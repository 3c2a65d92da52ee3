// Between and after the calls: the menu of found numbers, the end of the night's modems, and the
// reveal.
#include "wirefox/door/door_log.h"
#include "wirefox/door/leaving.h"
#include "game/game_script.h"
#include "game/game_state.h"
#include "wirefox/input/keys.h"
#include "wirefox/input/menus.h"
#include "wirefox/main/door_state.h"

namespace wirefox {

GameScreen FoundNumbersMenu() {
  GameClearScreen();
  GameLine(AnsiBold);
  GameSend(AnsiBold);
  GameColours(14, 0);
  GameCursorTo(16, 1);
  GameLine(" Use Arrow Keys or SPACE bar and press Return/Enter: ");
  GameLineEnds(1);
  int choice = 2;
  SelectMenu("QUIT;Dial Next Number", 2, choice);
  StepBoundary();
  return choice == 1 ? GameScreen::kFinal : GameScreen::kDialling;
}

GameScreen AllModemsScreen() {
  GameClearScreen();
  GameLine(AnsiBold);
  GameLine(AnsiYellow + "That's all the modems The Wirefox discovered last night!");
  GameLineEnds(1);
  GameLine(AnsiYellow + "Remember to leave this program running tonight so we can find some more");
  GameLineEnds(1);
  GameLine(AnsiYellow + "modems to call!!!!!!");
  GameLineEnds(1);
  GameLine("Press any key to continue.....");
  GameWaitKey();
  return GameScreen::kFinal;
}

void FinalScreen() {
  GameClearScreen();
  GameLine(AnsiBold);
  GameLineEnds(3);
  GameLine(AnsiGreen + "The preceding program was a test of your intelligence brought to you by");
  GameLine(AnsiGreen + "Quillmore, The Tarnwick and " + CallerInfo.SysopFirstName + " " +
           CallerInfo.SysopLastName + ".");
  GameLineEnds(1);
  GameLine(AnsiCyan + "If you dropped carrier and quit to get to this screen, you PASSED!");
  GameLine(AnsiCyan + "If not, you should give up the life of a HACKER as you failed miserably");
  GameLineEnds(4);
  GameLine(AnsiCyan + "Press any key to continue.....");
  // The key ends the door: no step of the game follows it, so no boundary either.
  WaitKey();
  SetLeaveReason("the caller finished the game");
  LeaveDoor();
}

}  // namespace wirefox
