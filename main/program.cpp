#include "main/program.h"

#include <exception>
#include <string>

#include "main/startup.h"
#include "pc/platform.h"
#include "pc/program_exit.h"

namespace wirefox {

int RunProgram(std::string_view commandTail) {
  try {
    StartUp(commandTail);
    // The door's set-up and the game follow start-up here; until they are built, a successful
    // start-up ends the program as the door would end a call.
    return pc::kExitNormal;
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  } catch (const std::exception& error) {
    pc::Current().WriteError(std::string("wirefox: internal error: ") + error.what() + "\n");
    return pc::kExitInternalError;
  }
}

}  // namespace wirefox
