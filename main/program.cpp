#include "main/program.h"

#include <exception>
#include <string>

#include "door/leaving.h"
#include "input/keys.h"
#include "main/setup.h"
#include "main/startup.h"
#include "output/output_primitives.h"
#include "pc/platform.h"
#include "pc/program_exit.h"

namespace wirefox {

int RunProgram(std::string_view commandTail) {
  try {
    StartUp(commandTail);
    SetUpDoor();
    // The game follows here. Until it is built, the door waits for one key from either side
    // (serving the sysop's keys, the clock and the time-outs meanwhile) and leaves as at the
    // end of a game.
    SendLine("Wirefox: press any key to return to the BBS.");
    WaitKey();
    LeaveDoor();
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  } catch (const std::exception& error) {
    pc::Current().CloseConsole();  // the sysop's terminal back first, then the message on it
    pc::Current().WriteError(std::string("wirefox: internal error: ") + error.what() + "\n");
    return pc::kExitInternalError;
  }
}

}  // namespace wirefox
