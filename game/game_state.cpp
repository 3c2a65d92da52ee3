#include "game/game_state.h"

namespace wirefox {

GameStateRecord GameState;

const std::array<std::string, 9> ScatterTitles = {
    "",          " * Hackers! * ", " Hangup! ",   " Line Trace ",  " Enter Password ",
    " Wirefox ", " Verified ",     " Call back ", " I love At&T ",
};

}  // namespace wirefox
