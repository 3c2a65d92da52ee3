// A door built from outside the tree against the installed kit with nothing but the compiler and
// pkg-config: it writes a configuration file for a local call, runs a whole call on the simulated
// platform (start-up, set-up, one line to the caller, leaving) and reports what the sysop's console
// shows. Exit code 0 when the greeting reached the console and the door left with code 0.
#include <fstream>
#include <iostream>
#include <string>

#include "wirefox/door/leaving.h"
#include "wirefox/main/setup.h"
#include "wirefox/main/startup.h"
#include "wirefox/output/output_primitives.h"
#include "wirefox/pc/program_exit.h"
#include "wirefox/pc/sim_platform.h"

int main() {
  std::ofstream("TINY.CFG") << "Ada\r\nLovelace\r\n\r\n\r\n0\r\n\r\nNO\r\nLOCAL\r\n0\r\n0\r\n";
  wirefox::pc::SimPlatform sim(".");
  wirefox::pc::ScopedPlatform installed(sim);
  int code = -1;
  std::string shown;  // the console before leaving, which clears it
  try {
    wirefox::StartUp("TINY.CFG");
    wirefox::SetUpDoor();
    wirefox::SendLine("Hello from the installed kit");
    shown = sim.ScreenText();
    wirefox::LeaveDoor();
  } catch (const wirefox::pc::ProgramExit& exit) {
    code = exit.code;
  }
  bool greeted = shown.find("Hello from the installed kit") != std::string::npos;
  std::cout << "tiny door: exit code " << code
            << (greeted ? ", greeting shown\n" : ", no greeting\n");
  return code == 0 && greeted ? 0 : 1;
}
