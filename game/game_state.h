// The game: a prank about dialling modems, played as one script of screens with a loop over calls.
//
// The game's only record is GameState, which lives for the call and starts at zero. The screens
// share the conventions of game_script.h (every output, pause and wait is a step, and the Esc
// watcher runs between steps) and are run by RunGame as a loop over states: a screen returns the
// state that follows it, so a thousand calls or escapes in one run of the door use no more stack
// than one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace wirefox {

struct GameStateRecord {
  std::int16_t callsMade = 0;     // "Phone calls made", 300 to 500
  std::int16_t modemCount = 0;    // "Modem Connections", 1 to 5: also the calls the caller may dial
  std::int16_t busySignals = 0;   // "Busy Signals", 10 to 30
  std::int16_t noCarriers = 0;    // "No Carriers", 17 to 50
  std::int16_t connections = 0;   // callsMade - busySignals - noCarriers
  std::int16_t angryAnswers = 0;  // connections - modemCount
  std::int16_t dialNumber = 0;    // the number the next "Stand by, dialing number" line shows
  std::array<std::int16_t, 6> outcomeUsed{};  // 1 to 5: that outcome has played to its end
  friend bool operator==(const GameStateRecord&, const GameStateRecord&) = default;
};
extern GameStateRecord GameState;

// The game's records (GameState, EscWatch, GameRandom) as a fresh process has them, for a
// further game in the same process (a test binary running its cases in one).
void ResetGameRecords();

// The phrases the welcome screen scatters, 1 to 8 (index 0 unused).
extern const std::array<std::string, 9> ScatterTitles;

// The screens of the game, as states of the loop in RunGame.
enum class GameScreen {
  kDisclaimer,
  kWelcome,
  kStatistics,
  kNotice,
  kDialling,
  kEndOfCall,
  kMenu,
  kAllModems,
  kFinal,
};

// The five ways a call can go, as PickOutcome numbers them.
enum CallOutcome : int {
  kUucpSystem = 1,
  kBusySignal = 2,
  kNoCarrier = 3,
  kNewsUplink = 4,
  kBbsFrontEnd = 5,
};

// Plays the game from the disclaimer to the reveal, then leaves the door. Never returns: every way
// out of the game, and of the call, ends in LeaveDoor (pc::ProgramExit).
[[noreturn]] void RunGame();

// --- The screens. Each returns the screen that follows it. -----------------------------------

// Opening screens.
GameScreen DisclaimerScreen();  // a warning to the sysop, then any key; seeds the random numbers
GameScreen WelcomeScreen();     // 200 scattered phrases, the welcome panel, then Enter

// The night's figures and the question whether to call.
GameScreen StatsScreen();   // draws and shows the figures, then any key
GameScreen NoticeScreen();  // "N" or "n": the final screen; any other key: the first call
void DrawFigures();         // the figures of the night into GameState

// Calls.
GameScreen DialCall();  // the progress row, then an outcome drawn by PickOutcome
int PickOutcome();      // an outcome 1 to 5 not yet used
GameScreen PlayOutcome(int outcome);
GameScreen BusyOutcome();
GameScreen NoCarrierOutcome();
GameScreen EndOfCall();  // the closing screens after the last allowed call, else the menu
GameScreen UucpSystem();
GameScreen NewsUplink();
GameScreen BbsFrontEnd();
GameScreen WelcomeBack();  // the last screen of UucpSystem and BbsFrontEnd

// Between and after the calls.
GameScreen FoundNumbersMenu();    // QUIT: the final screen; Dial Next Number: the next call
GameScreen AllModemsScreen();     // after the last allowed call
[[noreturn]] void FinalScreen();  // the reveal; then LeaveDoor

}  // namespace wirefox
