// Dialling a found modem: the pretended second port, the announcement, the row of progress marks,
// and one of the five ways the call can go, drawn among those not played yet. The two short ones,
// the busy signal and no carrier, are here; the three remote systems are in remote_systems.cpp.
//
// An outcome marks itself used as its last step before the end of the call, so an outcome that
// the Esc watcher abandons stays unused and can be drawn again by a later call.
#include <string>

#include "game/game_random.h"
#include "game/game_script.h"
#include "game/game_state.h"
#include "wirefox/main/door_state.h"

namespace wirefox {

namespace {

// The two short outcomes share their script; only the banner and the reason differ.
GameScreen ShortOutcome(const char* banner, const char* reason, CallOutcome outcome) {
  GameLineEnds(2);
  GameSend(AnsiBlink);
  GameLine(AnsiWhite + banner);
  GameSend(AnsiReset);
  GameLineEnds(2);
  GameSend(AnsiBold);
  GameLine(AnsiWhite + reason);
  GameLineEnds(2);
  GameLine("Press any key to continue.....");
  GameWaitKey();
  GameState.outcomeUsed[outcome] = 1;
  return EndOfCall();
}

}  // namespace

GameScreen DialCall() {
  GameClearScreen();
  GameLine(AnsiBold);
  GameLine(AnsiCyan + "Checking for open Modem Line and Com Port......");
  GamePause(2);
  GameLineEnds(1);
  GameLine("Ok.....Second Com Port successfully opened!");
  GameLineEnds(1);
  GamePause(2);
  // The number counts as dialled from the moment it is announced: it is increased before the
  // line goes out, so the watcher, which runs only after the line, never sees the announcement
  // without its increase.
  const int number = GameState.dialNumber++;
  GameLine(AnsiWhite + "Stand by, dialing number" + AnsiYellow + FigureText(number) + AnsiWhite +
           " of" + AnsiYellow + FigureText(GameState.modemCount));
  GameLineEnds(1);
  for (int mark = 1; mark <= 10; ++mark) {
    GamePause(2);
    GameSend("* ");
  }
  return PlayOutcome(PickOutcome());
}

// Each outcome not used yet is equally likely: draws that hit a used one are thrown away.
//
// Every outcome can already be used only when the caller escaped to the menu before agreeing to
// call (dialNumber was still 0 and the caller gets one call more than there are modems). Such a
// call plays the busy signal again, without drawing: there is nothing left to draw from.
int PickOutcome() {
  bool anyUnused = false;
  for (int outcome = kUucpSystem; outcome <= kBbsFrontEnd; ++outcome)
    if (GameState.outcomeUsed[outcome] == 0) anyUnused = true;
  if (!anyUnused) return kBusySignal;
  for (;;) {
    ReseedRandom();
    const int outcome = RandomFrom1To(5);
    if (GameState.outcomeUsed[outcome] == 0) return outcome;
  }
}

GameScreen PlayOutcome(int outcome) {
  switch (outcome) {
    case kUucpSystem:
      return UucpSystem();
    case kBusySignal:
      return BusyOutcome();
    case kNoCarrier:
      return NoCarrierOutcome();
    case kNewsUplink:
      return NewsUplink();
    case kBbsFrontEnd:
      return BbsFrontEnd();
    default:
      return EndOfCall();
  }
}

GameScreen BusyOutcome() {
  return ShortOutcome("* BUSY SIGNAL *", "You will have to try again later........", kBusySignal);
}

GameScreen NoCarrierOutcome() {
  return ShortOutcome("* NO CARRIER SIGNAL *",
                      "THis system is either down or the modem is not not answering.", kNoCarrier);
}

GameScreen EndOfCall() {
  if (GameState.modemCount < GameState.dialNumber) return GameScreen::kAllModems;
  return GameScreen::kMenu;
}

}  // namespace wirefox
