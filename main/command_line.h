// A door's command line: `NAME [OPTIONS] CONFIG`, the same standard options for every door built
// on the library (--drop-file, --local, --log, ...) and the door's own (DoorInfo::options).
//
// Options come before the configuration file's name, GNU style: `--name VALUE` or `--name=VALUE`,
// or the short form `-x VALUE` or `-xVALUE`; `--` ends them. With `--drop-file` or `--local` the
// configuration's name may be left out (a door configured by keywords may always leave it out). The
// first argument that is not an option starts the configuration name, and it and every argument
// after it, joined by single blanks, are the command tail that names the configuration file,
// exactly as a command line without options always was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wirefox/main/door_info.h"

namespace wirefox {

// The caller's terminal language asked for with --emulation (the drop file's graphics value is
// replaced by "", "1" or "2").
enum class EmulationChoice : std::int16_t { kAscii = 0, kAnsi = 1, kAvatar = 2 };

struct ProgramOptions {
  std::string commandTail;              // names the configuration file
  std::optional<std::string> dropFile;  // --drop-file: in place of configuration item 8
  std::optional<EmulationChoice> emulation;
  std::optional<std::int16_t> charset;  // --charset: 0 cp437, 1 utf8, 2 auto (DoorSession values)
  std::optional<std::int16_t> telnet;   // --telnet: 0 auto, 1 on, 2 off (DoorSession values)
  std::optional<std::string> logFile;   // --log
  std::optional<std::string> node;      // --node: the node number shown in the log
  std::optional<std::string> screenFolder;  // --screens: where the screen files are
  bool local = false;                       // --local: a local run, whatever the drop file says
  std::optional<std::int32_t> connectPort;  // --connect: the BBS's port on 127.0.0.1
  std::optional<std::string> consoleDir;    // --console-dir: where the console's socket goes
  bool help = false;
  bool version = false;
  // The door's own options as given, in order: the index in DoorInfo::options and the value ("" for
  // a flag). They are applied after the configuration file has been read.
  std::vector<std::pair<std::size_t, std::string>> doorOptions;
};

struct ParsedCommandLine {
  ProgramOptions options;
  std::string error;  // empty when the command line is good: "unknown option '--x'"
};

// Reads the arguments after the program's name, for the door `door` describes. A door option
// whose long or short name is one of the standard options' is never reached: the standard one is
// taken.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments, const DoorInfo& door);

// The values --emulation, --charset and --telnet (and DOOR_TELNET) take; nothing for any other
// text.
std::optional<EmulationChoice> EmulationValue(const std::string& text);
std::optional<std::int16_t> CharsetValue(const std::string& text);
std::optional<std::int16_t> TelnetValue(const std::string& text);

// "usage: hello_door [OPTIONS] --drop-file PATH|--local [CONFIG]\n   or: ...\n"
std::string UsageText(const DoorInfo& door);
// The usage, the door's description and every option (the standard ones and the door's), for
// --help.
std::string HelpText(const DoorInfo& door);
// "hello_door 1.0\n"
std::string VersionText(const DoorInfo& door);

}  // namespace wirefox
