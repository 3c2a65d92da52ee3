// The game's state loop: each screen returns the one that follows it, and the Esc watcher's drop
// lands on the found-numbers menu from wherever it happened.
#include "wirefox/door/leaving.h"
#include "game/game_script.h"
#include "game/game_state.h"

namespace wirefox {

namespace {

GameScreen Play(GameScreen screen) {
  switch (screen) {
    case GameScreen::kDisclaimer:
      return DisclaimerScreen();
    case GameScreen::kWelcome:
      return WelcomeScreen();
    case GameScreen::kStatistics:
      return StatsScreen();
    case GameScreen::kNotice:
      return NoticeScreen();
    case GameScreen::kDialling:
      return DialCall();
    case GameScreen::kEndOfCall:
      return EndOfCall();
    case GameScreen::kMenu:
      return FoundNumbersMenu();
    case GameScreen::kAllModems:
      return AllModemsScreen();
    case GameScreen::kFinal:
      break;
  }
  FinalScreen();
}

}  // namespace

void RunGame() {
  GameScreen screen = GameScreen::kDisclaimer;
  bool dropped = false;
  for (;;) {
    try {
      // A period that fell due while the drop message waited is served as soon as the watcher
      // is switched on again, before anything of the menu.
      if (dropped) {
        dropped = false;
        StepBoundary();
      }
      screen = Play(screen);
    } catch (const DropToMenu&) {
      screen = GameScreen::kMenu;  // the interrupted screen is abandoned, never resumed
      dropped = true;
    }
  }
}

}  // namespace wirefox
