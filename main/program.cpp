#include "main/program.h"

#include <exception>
#include <string>

#include "game/game_state.h"
#include "main/setup.h"
#include "main/startup.h"
#include "pc/platform.h"
#include "pc/program_exit.h"

namespace wirefox {

int RunProgram(std::string_view commandTail) {
  try {
    StartUp(commandTail);
    SetUpDoor();
    RunGame();  // never returns: the game ends by leaving the door
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  } catch (const std::exception& error) {
    pc::Current().CloseConsole();  // the sysop's terminal back first, then the message on it
    pc::Current().WriteError(std::string("wirefox: internal error: ") + error.what() + "\n");
    return pc::kExitInternalError;
  }
}

}  // namespace wirefox
