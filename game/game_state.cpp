/*
 * Defines the game's global records and the scattered phrases, and resets all three records to
 * their defaults together.
 */
#include "game/game_state.h"

#include "game/game_random.h"
#include "game/game_script.h"

namespace wirefox {

GameStateRecord GameState;

// Index 0 stays empty, and WelcomeScreen cycles through entries 1 to 8.
const std::array<std::string, 9> ScatterTitles = {
    "",          " * Hackers! * ", " Hangup! ",   " Line Trace ",  " Enter Password ",
    " Wirefox ", " Verified ",     " Call back ", " I love At&T ",
};

void ResetGameRecords() {
  GameState = GameStateRecord{};
  EscWatch = EscWatchRecord{};
  GameRandom = GameRandomRecord{};
}

}  // namespace wirefox
