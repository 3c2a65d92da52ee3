// The "message of the day" door: the sysop's text file, page by page, then back to the BBS.
//
// It needs no configuration file: the BBS starts it with the drop file on the command line, and
// the text file is the door's own option or key (`--motd FILE`, or `motd = FILE` in a keyword file
// named on the command line), MOTD.TXT in the working directory when neither says.
#pragma once

#include <string>
#include <vector>

#include "wirefox/main/door_info.h"

namespace motd {

struct Settings {
  std::string file = "MOTD.TXT";  // the text shown
  bool wait = true;               // wait for a key after the text (--no-wait: not)
};

// The settings of this run, filled by the door's option and key while the door starts.
extern Settings settings;

// The door's name, version, option and key for the library's start-up.
const wirefox::DoorInfo& Info();

// The door's work, once the library has opened it.
void ShowMessage();

// The whole door on the platform already installed (a test's simulated one), from the arguments
// after the program's name to the exit code; what --help prints goes into `output` when given.
int RunMotdDoor(const std::vector<std::string>& arguments, std::string* output = nullptr);

}  // namespace motd
