// What a door tells the library's start-up about itself: its name and version, its text for
// --help, how it is configured, and the options and configuration keys of its own.
//
// RunDoor (main/run_door.h) speaks of the door by these names everywhere: the usage and --help,
// --version, every message for the sysop ("hello_door: DOOR.SYS not found"), the log and the
// status banner of the sysop's console.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wirefox/door/door_hooks.h"

namespace wirefox {

// How the door is configured by the file named on its command line (CONFIG).
enum class DoorConfigKind : std::int16_t {
  // A keyword file, `key = value` a line (main/keyword_config.h), with the library's keys and the
  // door's own. CONFIG is optional: with --drop-file or --local on the command line a door needs no
  // configuration file at all.
  kKeywords = 0,
  // The ten free-format items (main/config_file.h), as the Wirefox game reads them. CONFIG may be
  // left out only with --drop-file or --local (the ten items then keep their built-in values).
  kTenItems = 1,
};

// An option of the door's own, taken on the command line beside the library's (--drop-file, --log
// and the rest). `apply` is called with the option's value once the configuration file (if any)
// has been read, so an option given on the command line wins over the same setting in the file.
// It returns "" when the value is good and otherwise what is wrong with it ("not a number"): the
// door then ends with exit code 2 and its usage, as for any bad option.
struct DoorOption {
  std::string longName;   // "--fortunes": two dashes and the name
  char shortName = 0;     // 'f' for -f; 0 when the option has no short form
  std::string valueName;  // "FILE" for an option with a value; "" for a flag (apply gets "")
  std::string help;       // its line in --help: "the file of sayings (default: FORTUNES.TXT)"
  std::function<std::string(const std::string& value)> apply;
};

// A key of the door's own in its keyword file. `apply` returns "" for a good value, otherwise what
// is wrong with it; the error then names the file and the line (exit code 1).
struct DoorKeyword {
  std::string key;   // "fortunes": matched without regard to letter case, '-' the same as '_'
  std::string help;  // for the door's own documentation: what the value is
  std::function<std::string(const std::string& value)> apply;
};

struct DoorInfo {
  // The program's name as it is run: the first word of every message for the sysop, of the usage
  // and of --version ("hello_door").
  std::string programName = "door";
  std::string version = "0";
  // One or more lines for --help, after the usage and before the options (each ending in "\n").
  std::string description;
  // The door's title in the sysop's status banner ("Hello door"); programName when empty.
  std::string title;
  // The placeholder for the configuration file's name in the usage ("CONFIG", "HELLO.CFG").
  std::string configName = "CONFIG";
  DoorConfigKind config = DoorConfigKind::kKeywords;
  // The folder screen files are looked up in when neither --screens nor the keyword file names
  // one ("" is the working directory).
  std::string screenFolder;
  // The character set the door assumes when neither --charset nor the keyword file says: 0 CP437,
  // 1 UTF-8, 2 ask an ANSI caller's terminal while the door opens.
  std::int16_t callerCharset = 2;
  std::vector<DoorOption> options;
  std::vector<DoorKeyword> keywords;
  // Lines for --help after the options (each ending in "\n"); the library's own (exit codes) when
  // empty.
  std::string helpEpilogue;
  // What the door runs around the sysop's chat and shell and before leaving, and its own sysop
  // hot keys (door/door_hooks.h), put into DoorHooks when the door starts. The standard hooks give
  // an ANSI or AVATAR caller back the screen the chat or shell drew over; DoorHooksRecord{} runs
  // nothing of the door's own.
  DoorHooksRecord hooks = StandardDoorHooks();
};

}  // namespace wirefox
